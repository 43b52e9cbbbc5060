#pragma once

#include <cstdint>
#include <string>

namespace ka::lumo {

/// Strict address texts: four decimal parts 0-255 of at most three digits joined by ".", nothing
/// before, after or between (so "1.2.3.4;port=1" is no address). The address in host order.
bool ParseIpv4(const std::string& text, std::uint32_t* address);
/// Decimal digits only, 1 to 65535.
bool ParsePort(const std::string& text, int* port);
std::string FormatIpv4(std::uint32_t address);

} // namespace ka::lumo
