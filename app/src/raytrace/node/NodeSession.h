#pragma once

#include "raytrace/plugin/core/LumoReplica.h"
#include "raytrace/plugin/core/LumoWire.h"

#include <embree3/rtcore.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ka::lumo {

/// One client of a render node: the messages it sends, in order, and the answers. Greeting first,
/// then uploads, frame set-ups and passes; anything out of order, malformed or above the node's
/// limits throws WireError (the server answers with the reason and closes the connection).
class NodeSession {
public:
    struct Limits {
        /// Pixels of one frame (the sums of a pass are 12 bytes each).
        std::size_t maxPixels = 8192u * 8192u;
        /// Samples of one pass.
        int maxPassSamples = 4096;
    };
    using LogFunction = std::function<void(const std::string&)>;

    NodeSession(std::string name, RTCDevice device, int threads, Limits limits, LogFunction log);

    /// Handles one message and appends the framed answers to replies.
    void Handle(const MessageFramer::Message& message, std::vector<std::vector<unsigned char>>& replies);
    /// The framed answer to a greeting, for a connection that is not served (the node is busy).
    std::vector<unsigned char> Welcome() const;

private:
    void Frame(WireReader& in);
    void Pass(WireReader& in, std::vector<std::vector<unsigned char>>& replies);

    std::string name_;
    RTCDevice device_;
    int threads_;
    Limits limits_;
    LogFunction log_;
    bool greeted_ = false;
    std::unique_ptr<LumoReplica> replica_;
    bool framed_ = false;
    int width_ = 0, height_ = 0, strategy_ = 2;
    unsigned seed_ = 0;
    std::atomic<bool> never_{false};
};

} // namespace ka::lumo
