#pragma once

#include "raytrace/loader/FrameLimits.h"
#include "raytrace/plugin/core/LumoDevice.h"
#include "raytrace/plugin/core/LumoReplica.h"
#include "raytrace/plugin/core/LumoWire.h"

#include <embree3/rtcore.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ka::lumo {

/// One client of a render node: the messages it sends, in order, and the answers. Greeting first,
/// then uploads, frame set-ups, passes and cancels; anything out of order, malformed or above the
/// node's limits throws WireError (the server answers with the reason and closes the connection).
/// Passes are not rendered here: Handle hands them back as jobs, and Render renders one (on the
/// server's render thread) while the server goes on reading and answering.
class NodeSession {
public:
    struct Limits {
        /// Sides and pixels of one frame (results go back in row bands, so any frame the program
        /// renders fits).
        int maxSide = lu::kMaxFrameSide;
        std::size_t maxPixels = lu::kMaxFramePixels;
        /// Samples of one pass.
        int maxPassSamples = wire::kMaxPassSamples;
    };
    /// A range of sample indices over a band of rows, of one frame generation.
    struct Job {
        std::uint32_t generation = 0;
        std::uint32_t first = 0, count = 0;
        int row0 = 0, rows = 0;
    };
    /// What a message asks of the server beyond its answers.
    enum class Action { None, Render, Cancel };
    /// A greeting as it arrived.
    struct Greeting {
        wire::Purpose purpose = wire::Purpose::Query;
        std::string secret;
    };
    using LogFunction = std::function<void(const std::string&)>;

    NodeSession(std::string name, RTCDevice device, int threads, Limits limits, LogFunction log);

    /// Reads a Hello's payload; throws for another protocol or version.
    static Greeting ReadGreeting(const MessageFramer::Message& message);
    /// The framed answer to a greeting: served, or turned aside because the node is busy (with the
    /// peer named by busyWith).
    std::vector<unsigned char> Welcome(bool served, const std::string& busyWith = {}) const;

    /// Handles one message after the greeting and appends the framed answers to replies. A pass
    /// comes back as Action::Render with its job, a cancel as Action::Cancel with the generation
    /// it ends. Messages that change the scene or the frame need the render thread idle.
    Action Handle(const MessageFramer::Message& message, std::vector<std::vector<unsigned char>>& replies, Job* job);
    static bool ChangesScene(wire::Type type) { return type != wire::Type::Pass && type != wire::Type::Cancel; }
    /// The bytes of scene the node holds for the client: its records and the texels they took (what
    /// each upload's log line gives; after a Commit, what the Commit kept).
    std::uint64_t HeldBytes() const { return replica_->Bytes(); }

    /// Renders a job band by band, handing each framed PassResult to emit (which returns false to
    /// stop); stops between tiles when stop says so.
    void Render(const Job& job, const LumoDevice::StopCheck& stop,
                const std::function<bool(std::vector<unsigned char>&&)>& emit) const;
    /// Rows of one band of results for the current frame.
    int BandRows() const;

private:
    void Frame(WireReader& in);

    std::string name_;
    RTCDevice device_;
    int threads_;
    Limits limits_;
    LogFunction log_;
    std::unique_ptr<LumoReplica> replica_;
    bool framed_ = false;
    std::uint32_t generation_ = 0;
    int width_ = 0, height_ = 0, strategy_ = 2;
    unsigned seed_ = 0;
};

} // namespace ka::lumo
