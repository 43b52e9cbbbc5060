#pragma once

#include "raytrace/node/AllowList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ka::lumo {

/// The render node's command line:
///   zuno-render-node [--listen ADDRESS:PORT] [--name NAME] [--allow CIDR[,CIDR...]] [--threads N]
///                    [--idle SECONDS] [--secret-file FILE] [--rate-window SECONDS] [--rate-floor BYTES]
/// listening on 127.0.0.1:6789 for loopback peers with all cores unless told otherwise; the name
/// defaults to the host's name. The secret is read from a file (its first line) so that it shows
/// in no process list.
struct NodeOptions {
    std::uint32_t address = 0x7f000001u;
    int port = 6789;
    std::string name;
    AllowList allow;
    /// 0: all cores.
    int threads = 0;
    /// How long a peer may send nothing, or read nothing it is sent, before it is dropped.
    int idleSeconds = 120;
    /// Empty: greetings need none.
    std::string secret;
    /// A peer that has begun a message must send at least rateFloor bytes a second over every
    /// rateWindowSeconds while it is unfinished, or it is dropped: a trickle holds the node for
    /// no one else, whatever size the message declared.
    int rateWindowSeconds = 10;
    int rateFloor = 1024;

    /// False, with the reason, for an unknown option, a missing value or a value out of range.
    bool Parse(const std::vector<std::string>& arguments, std::string* error);
    static const char* Usage();
};

} // namespace ka::lumo
