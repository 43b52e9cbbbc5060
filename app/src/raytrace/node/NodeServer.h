#pragma once

#include "raytrace/node/NodeOptions.h"

#include <atomic>

namespace ka::lumo {

/// The render node's loop: renders for one client at a time with all cores, on a render thread of
/// its own, while this loop goes on reading and answering every connection (greetings, name
/// queries, cancels) without blocking on any of them. A peer outside the allow list is refused and
/// logged; a greeting without the node's secret (when it has one) is refused; while a client is
/// served, another that asks to render is told the node is busy, and a name query is answered. A
/// peer that sends nothing, or stops reading what it is sent, for the idle time-out is dropped, and
/// so is one whose unfinished message comes in at under the rate floor over a rate window, and one
/// that has gone, checked before a newcomer is turned aside. The node counts scene, not messages:
/// until a commit of a served client leaves the node holding the floor's bytes of one second of its
/// scene (records and the texels they took), it must keep bringing scene at the floor and its
/// commits, frames and passes restart no idle time-out (PROTOCOL.md). Logs to stderr, stamped to
/// the millisecond.
class NodeServer {
public:
    explicit NodeServer(const NodeOptions& options) : options_(options) {}
    /// Returns when stop is set (checked several times a second, and by the render thread between
    /// tiles), 1 when it cannot listen.
    int Run(const std::atomic<bool>& stop);

private:
    NodeOptions options_;
};

} // namespace ka::lumo
