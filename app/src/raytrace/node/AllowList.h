#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ka::lumo {

/// The peers a render node serves: networks in CIDR form ("127.0.0.1/32", "10.0.0.0/8"; an address
/// without "/bits" is one host).
class AllowList {
public:
    /// Comma-separated networks; false, with the offending piece, when one is not strictly one.
    bool Parse(const std::string& text, std::string* error);
    bool Allows(std::uint32_t address) const;
    std::string Text() const;

private:
    struct Network {
        std::uint32_t address;
        int bits;
    };
    std::vector<Network> networks_;
};

} // namespace ka::lumo
