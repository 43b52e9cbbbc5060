#include "raytrace/plugin/distributed/DistributedDevice.h"

#include "raytrace/plugin/core/LumoCodec.h"
#include "raytrace/plugin/core/LumoLog.h"
#include "raytrace/plugin/core/LumoScene.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

namespace ka::lumo {

namespace {
/// Passes a node is given ahead, so that it never waits for the next request.
constexpr std::size_t kAhead = 2;
} // namespace

DistributedDevice* DistributedDevice::Create(int resourcePercent)
{
    RTCDevice device = NewEmbreeDevice();
    return device ? new DistributedDevice(device, Threads(resourcePercent)) : nullptr;
}

void DistributedDevice::Connect()
{
    const std::vector<NodeAddress> nodes = NodeList::Instance().Nodes();
    std::vector<std::unique_ptr<NodeLink>> kept;
    for (const NodeAddress& node : nodes) {
        auto found = std::find_if(links_.begin(), links_.end(),
                                  [&](const std::unique_ptr<NodeLink>& l) { return l && l->Node() == node; });
        std::unique_ptr<NodeLink> link = found != links_.end() ? std::move(*found) : std::make_unique<NodeLink>(node);
        if (!link->Connected()) {
            std::string name, error;
            if (!link->Open(&name, &error))
                Log("Render node %s does not answer: %s", node.Text().c_str(), error.c_str());
        }
        kept.push_back(std::move(link));
    }
    links_ = std::move(kept);
}

void DistributedDevice::Drop(NodeLink& link, const std::string& why, std::vector<std::pair<int, int>>& queue)
{
    if (!link.Outstanding().empty())
        Log("Render node %s dropped (%s): its %zu passes go to the other nodes", link.Node().Text().c_str(),
            why.c_str(), link.Outstanding().size());
    else
        Log("Render node %s dropped (%s)", link.Node().Text().c_str(), why.c_str());
    for (const auto& range : link.Outstanding())
        queue.push_back(range);
    link.Close();
}

int DistributedDevice::Accumulate(LumoScene& scene, const LumoCamera& camera, int width, int height, unsigned seed)
{
    Connect();
    std::vector<std::pair<int, int>> queue; // ranges still to hand out, the next at the back
    const int samples = NumSamples();
    for (int first = 0; first < samples; first += PerPass())
        queue.emplace_back(first, std::min(PerPass(), samples - first));
    std::reverse(queue.begin(), queue.end());

    const std::vector<SceneRecord> records = LumoCodec::Encode(scene);
    WireWriter frame;
    LumoCodec::WriteCamera(camera, frame);
    frame.I32(width);
    frame.I32(height);
    frame.I32(SamplingStrategy());
    frame.U32(seed);
    const std::vector<unsigned char> frameMessage = frame.Frame(wire::Type::Frame);
    for (auto& link : links_) {
        if (!link->Connected())
            continue;
        std::string error;
        if (!link->Upload(records, &error) || !link->SendFrame(frameMessage))
            Drop(*link, error.empty() ? "the frame did not reach it" : error, queue);
    }

    std::vector<float> sums(static_cast<std::size_t>(width) * height * 3);
    std::vector<Vec3>& accumulation = Accumulation();
    int done = 0;
    auto lastAnswer = std::chrono::steady_clock::now();
    while (done < samples) {
        if (Aborted()) {
            // The nodes are busy with passes nobody will read: their connections go, the next
            // frame opens new ones.
            for (auto& link : links_)
                link->Close();
            return 0;
        }
        std::vector<pollfd> polls;
        std::vector<NodeLink*> polled;
        for (auto& link : links_) {
            while (link->Connected() && !queue.empty() && link->Outstanding().size() < kAhead) {
                const auto range = queue.back();
                queue.pop_back();
                if (!link->SendPass(range.first, range.second)) {
                    queue.push_back(range);
                    Drop(*link, "the pass request did not reach it", queue);
                }
            }
            if (link->Connected() && !link->Outstanding().empty()) {
                polls.push_back({link->Fd(), POLLIN, 0});
                polled.push_back(link.get());
            }
        }
        if (polled.empty()) {
            Log("No render node answered: %d of %d samples were rendered", done, samples);
            return kNoNode;
        }
        ::poll(polls.data(), polls.size(), 50);
        for (std::size_t i = 0; i < polled.size(); ++i) {
            NodeLink& link = *polled[i];
            if (!(polls[i].revents & (POLLIN | POLLERR | POLLHUP)))
                continue;
            int first = 0, count = 0;
            std::string error;
            int got = 0;
            try {
                got = link.ReceiveResult(0, &first, &count, &sums, &error);
            } catch (const WireError& e) {
                got = -1;
                error = e.what();
            }
            if (got < 0) {
                Drop(link, error, queue);
                continue;
            }
            if (got == 0)
                continue;
            lastAnswer = std::chrono::steady_clock::now();
            for (std::size_t p = 0; p < accumulation.size(); ++p)
                accumulation[p] += Vec3(sums[p * 3], sums[p * 3 + 1], sums[p * 3 + 2]);
            done += count;
            Merged(scene, camera, done);
        }
        if (std::chrono::steady_clock::now() - lastAnswer > std::chrono::milliseconds(kPassMs)) {
            for (NodeLink* link : polled)
                Drop(*link, "no pass came back in time", queue);
            lastAnswer = std::chrono::steady_clock::now();
        }
    }
    return 0;
}

} // namespace ka::lumo
