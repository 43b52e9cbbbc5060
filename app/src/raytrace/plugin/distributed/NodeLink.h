#pragma once

#include "raytrace/plugin/core/LumoCodec.h"
#include "raytrace/plugin/core/LumoSocket.h"
#include "raytrace/plugin/core/LumoWire.h"
#include "raytrace/plugin/distributed/NodeList.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ka::lumo {

/// The distributed ray tracer's connection to one render node: the greeting, the uploads (only
/// the records the node does not hold yet, by their hashes), the frame set-up and the passes it
/// has been given and not yet answered.
class NodeLink {
public:
    static constexpr int kConnectMs = 2000;
    static constexpr int kAnswerMs = 5000;

    explicit NodeLink(const NodeAddress& node) : node_(node) {}

    /// Connects and greets; the node's name, or false with the reason.
    bool Open(std::string* name, std::string* error);
    /// Sends the records the node lacks and the list of those it keeps; waits for its receipt.
    bool Upload(const std::vector<SceneRecord>& records, std::string* error);
    bool SendFrame(const std::vector<unsigned char>& frame);
    bool SendPass(int first, int count);
    /// Reads what arrived; a finished pass comes back as true with its range and sums. The
    /// framer's WireError passes through.
    int ReceiveResult(int timeoutMs, int* first, int* count, std::vector<float>* sums, std::string* error);

    const NodeAddress& Node() const { return node_; }
    int Fd() const { return socket_.Fd(); }
    bool Connected() const { return socket_.Valid(); }
    void Close();
    std::deque<std::pair<int, int>>& Outstanding() { return outstanding_; }

    /// Asks the node at node for its name over a connection of its own.
    static bool QueryName(const NodeAddress& node, std::string* name, std::string* error);

private:
    NodeAddress node_;
    LumoSocket socket_;
    MessageFramer framer_;
    std::map<std::uint64_t, std::uint64_t> held_; // serial -> hash of what the node holds
    std::deque<std::pair<int, int>> outstanding_;
};

} // namespace ka::lumo
