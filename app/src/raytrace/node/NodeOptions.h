#pragma once

#include "raytrace/node/AllowList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ka::lumo {

/// The render node's command line:
///   zuno-render-node [--listen ADDRESS:PORT] [--name NAME] [--allow CIDR[,CIDR...]] [--threads N]
/// listening on 127.0.0.1:6789 for loopback peers with all cores unless told otherwise; the name
/// defaults to the host's name.
struct NodeOptions {
    std::uint32_t address = 0x7f000001u;
    int port = 6789;
    std::string name;
    AllowList allow;
    /// 0: all cores.
    int threads = 0;

    /// False, with the reason, for an unknown option, a missing value or a value out of range.
    bool Parse(const std::vector<std::string>& arguments, std::string* error);
    static const char* Usage();
};

} // namespace ka::lumo
