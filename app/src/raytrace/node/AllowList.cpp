/*
 * Turns a comma-separated list of IPv4 networks into masked address and prefix pairs, then tests
 * peers against them. Parse must succeed before Allows matches any address, since an empty list
 * matches none.
 */
#include "raytrace/node/AllowList.h"

#include "raytrace/plugin/core/LumoAddress.h"

namespace ka::lumo {

namespace {
// A shift by 32 is undefined for a 32-bit value, so /0 is answered apart; 8 gives 0xff000000.
std::uint32_t Mask(int bits) { return bits == 0 ? 0u : ~0u << (32 - bits); }
} // namespace

bool AllowList::Parse(const std::string& text, std::string* error)
{
    std::vector<Network> parsed;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t slash = piece.find('/');
        Network n{0, 32};
        bool ok = ParseIpv4(piece.substr(0, slash), &n.address);
        if (ok && slash != std::string::npos) {
            const std::string bits = piece.substr(slash + 1);
            // The checks run left to right, so std::stoi sees only one or two digits and cannot
            // throw.
            ok = !bits.empty() && bits.size() <= 2 && bits.find_first_not_of("0123456789") == std::string::npos &&
                 std::stoi(bits) <= 32;
            if (ok)
                n.bits = std::stoi(bits);
        }
        if (!ok) {
            *error = "\"" + piece + "\" is no network (four parts 0-255, optionally /0 to /32)";
            return false;
        }
        n.address &= Mask(n.bits);
        parsed.push_back(n);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Replaced only once every piece has passed, so a failed Parse leaves the earlier list in
    // force.
    networks_ = std::move(parsed);
    return true;
}

bool AllowList::Allows(std::uint32_t address) const
{
    for (const Network& n : networks_)
        if ((address & Mask(n.bits)) == n.address)
            return true;
    return false;
}

std::string AllowList::Text() const
{
    std::string text;
    for (const Network& n : networks_) {
        if (!text.empty())
            text += ",";
        text += FormatIpv4(n.address) + "/" + std::to_string(n.bits);
    }
    return text;
}

} // namespace ka::lumo
