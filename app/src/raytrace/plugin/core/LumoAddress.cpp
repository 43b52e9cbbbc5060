/*
 * Converts IPv4 and port texts to numbers and IPv4 numbers back to text. Both parsers move one
 * cursor through the text with the shared digit reader and then require it to stand at the end, so
 * trailing characters fail.
 */
#include "raytrace/plugin/core/LumoAddress.h"

namespace ka::lumo {

namespace {
/// Digits of text from position i up to the first non-digit; false for none or more than max.
bool Number(const std::string& text, std::size_t* i, std::size_t maxDigits, unsigned long* value)
{
    std::size_t n = 0;
    *value = 0;
    while (*i < text.size() && text[*i] >= '0' && text[*i] <= '9') {
        // The cap also keeps the value from overflowing; with a maximum of 3, the fourth digit
        // fails.
        if (++n > maxDigits)
            return false;
        *value = *value * 10 + static_cast<unsigned long>(text[*i] - '0');
        ++*i;
    }
    return n > 0;
}
} // namespace

bool ParseIpv4(const std::string& text, std::uint32_t* address)
{
    std::size_t i = 0;
    std::uint32_t result = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.')
                return false;
            ++i;
        }
        unsigned long v = 0;
        if (!Number(text, &i, 3, &v) || v > 255)
            return false;
        result = result << 8 | static_cast<std::uint32_t>(v);
    }
    if (i != text.size())
        return false;
    // Written only after the whole text passed; a null pointer just checks the text.
    if (address)
        *address = result;
    return true;
}

bool ParsePort(const std::string& text, int* port)
{
    std::size_t i = 0;
    unsigned long v = 0;
    // Leading zeros count as digits: "00080" is 80, "000080" is refused.
    if (!Number(text, &i, 5, &v) || i != text.size() || v < 1 || v > 65535)
        return false;
    if (port)
        *port = static_cast<int>(v);
    return true;
}

std::string FormatIpv4(std::uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 255) + "." +
           std::to_string(address >> 8 & 255) + "." + std::to_string(address & 255);
}

} // namespace ka::lumo
