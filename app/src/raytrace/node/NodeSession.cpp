#include "raytrace/node/NodeSession.h"

#include "raytrace/plugin/core/LumoDevice.h"
#include "raytrace/plugin/core/LumoIntegrator.h"
#include "raytrace/plugin/core/LumoScene.h"

#include <cstring>

namespace ka::lumo {

namespace {
constexpr int kMaxSide = 16384;
/// Sample indices are mixed with the pixel number in 20 bits (LumoDevice::SampleRange).
constexpr std::uint32_t kMaxSampleIndex = 1u << 20;
} // namespace

NodeSession::NodeSession(std::string name, RTCDevice device, int threads, Limits limits, LogFunction log)
    : name_(std::move(name)), device_(device), threads_(threads), limits_(limits), log_(std::move(log))
{
}

std::vector<unsigned char> NodeSession::Welcome() const
{
    WireWriter out;
    out.U32(wire::kVersion);
    out.Text(name_);
    return out.Frame(wire::Type::Welcome);
}

void NodeSession::Handle(const MessageFramer::Message& message, std::vector<std::vector<unsigned char>>& replies)
{
    WireReader in(message.payload.data(), message.payload.size());
    if (!greeted_ && message.type != wire::Type::Hello)
        throw WireError("a message before the greeting");
    switch (message.type) {
    case wire::Type::Hello: {
        if (greeted_)
            throw WireError("a second greeting");
        const std::uint32_t magic = in.U32(), version = in.U32();
        in.End();
        if (magic != wire::kMagic)
            throw WireError("a greeting of another protocol");
        if (version != wire::kVersion)
            throw WireError("protocol version " + std::to_string(version) + " (this node speaks " +
                            std::to_string(wire::kVersion) + ")");
        greeted_ = true;
        replica_ = std::make_unique<LumoReplica>(device_);
        replies.push_back(Welcome());
        return;
    }
    case wire::Type::Upload: {
        const std::string what = replica_->ApplyUpload(in);
        log_("upload: " + what + " (" + std::to_string(replica_->Bytes()) + " scene bytes)");
        framed_ = false;
        WireWriter out;
        out.U32(0);
        replies.push_back(out.Frame(wire::Type::Uploaded));
        return;
    }
    case wire::Type::Frame: Frame(in); return;
    case wire::Type::Pass: Pass(in, replies); return;
    default: throw WireError("unknown message type " + std::to_string(static_cast<int>(message.type)));
    }
}

void NodeSession::Frame(WireReader& in)
{
    replica_->ReadCamera(in);
    const int width = in.I32(), height = in.I32(), strategy = in.I32();
    const unsigned seed = in.U32();
    in.End();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > limits_.maxPixels)
        throw WireError("frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels refused");
    if (strategy < 0 || strategy > 2)
        throw WireError("sampling strategy " + std::to_string(strategy) + " refused");
    width_ = width;
    height_ = height;
    strategy_ = strategy;
    seed_ = seed;
    replica_->Scene().Prepare();
    replica_->Scene().Environment().Prepare();
    framed_ = true;
    log_("frame: " + std::to_string(width) + " x " + std::to_string(height));
}

void NodeSession::Pass(WireReader& in, std::vector<std::vector<unsigned char>>& replies)
{
    const std::uint32_t first = in.U32(), count = in.U32();
    in.End();
    if (!framed_)
        throw WireError("a pass before the frame");
    if (count < 1 || count > static_cast<std::uint32_t>(limits_.maxPassSamples) || first >= kMaxSampleIndex ||
        count > kMaxSampleIndex - first)
        throw WireError("pass of samples " + std::to_string(first) + " + " + std::to_string(count) + " refused");
    std::vector<Vec3> sums(static_cast<std::size_t>(width_) * height_, Vec3(0.0f));
    const LumoIntegrator integrator(replica_->Scene(), replica_->Camera(), strategy_,
                                    static_cast<float>(width_) / height_);
    LumoDevice::SampleRange(integrator, width_, height_, seed_, static_cast<int>(first), static_cast<int>(count),
                            threads_, never_, sums);
    WireWriter out;
    out.U32(first);
    out.U32(count);
    out.Bytes().reserve(8 + sums.size() * 12);
    for (const Vec3& s : sums) {
        out.F32(s.x);
        out.F32(s.y);
        out.F32(s.z);
    }
    replies.push_back(out.Frame(wire::Type::PassResult));
}

} // namespace ka::lumo
