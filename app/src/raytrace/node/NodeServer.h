#pragma once

#include "raytrace/node/NodeOptions.h"

#include <atomic>

namespace ka::lumo {

/// The render node's loop: serves one client at a time with all cores; a peer outside the allow
/// list is refused and logged; while a client is served, another connection gets the node's name
/// in answer to its greeting and is closed (that is how the program tests a node). Logs to stderr.
class NodeServer {
public:
    explicit NodeServer(const NodeOptions& options) : options_(options) {}
    /// Returns when stop is set (checked several times a second), 1 when it cannot listen.
    int Run(const std::atomic<bool>& stop);

private:
    NodeOptions options_;
};

} // namespace ka::lumo
