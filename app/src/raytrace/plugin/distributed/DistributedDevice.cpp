/*
 * Renders a frame by sharing its sample passes among remote nodes and adding up the pixel sums
 * they return. Accumulate packs the scene, has Connect bring the links up, uploads to the
 * connected nodes, then loops: hand out ranges, poll the sockets, merge bands. The queue there and
 * the links' outstanding lists together hold the work not yet merged; Drop moves a lost link's
 * part back into the queue. Texts for the user gather in two member lists during the frame, and
 * Fail or Notice turns them into strings shared by all devices of the process.
 */
#include "raytrace/plugin/distributed/DistributedDevice.h"

#include "raytrace/plugin/core/LumoCodec.h"
#include "raytrace/plugin/core/LumoLog.h"
#include "raytrace/plugin/core/LumoScene.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace ka::lumo {

namespace {
/// Passes a node is given ahead, so that it never waits for the next request.
constexpr std::size_t kAhead = 2;

// Guards both strings below. They belong to no single device, so the static getters can read them
// without one.
std::mutex gFailureMutex;
std::string gFailure;
std::string gNotice;
} // namespace

// Returns null when the Embree device cannot be made, so callers have to check the result.
DistributedDevice* DistributedDevice::Create(int resourcePercent)
{
    RTCDevice device = NewEmbreeDevice();
    return device ? new DistributedDevice(device, Threads(resourcePercent)) : nullptr;
}

std::string DistributedDevice::LastFailure()
{
    // The copy to return is made while the lock is held, so a frame that starts meanwhile cannot
    // change the string under the reader.
    std::lock_guard<std::mutex> lock(gFailureMutex);
    return gFailure;
}

std::string DistributedDevice::LastNotice()
{
    std::lock_guard<std::mutex> lock(gFailureMutex);
    return gNotice;
}

void DistributedDevice::Notice()
{
    // With nothing missing, the notice stays empty, as Accumulate left it at the start of the
    // frame.
    if (missing_.empty())
        return;
    std::string text;
    for (const std::string& m : missing_)
        text += (text.empty() ? "" : "; ") + m;
    text += missing_.size() == 1 ? "; its share went to the other nodes" : "; their shares went to the other nodes";
    std::lock_guard<std::mutex> lock(gFailureMutex);
    gNotice = text;
}

// Joins the headline and one line per entry of failures_, so the entries must be complete before
// the call.
void DistributedDevice::Fail(const std::string& headline)
{
    std::string text = headline;
    for (const std::string& f : failures_)
        text += "\n" + f;
    // Passed as an argument, not as the format: the text holds words sent by nodes, which may
    // contain percent signs.
    Log("%s", text.c_str());
    std::lock_guard<std::mutex> lock(gFailureMutex);
    gFailure = text;
}

// Rebuilds links_ in the order of the node list. Nodes that cannot be reached end up in failures_
// and missing_ and their links stay unconnected; the method itself reports no error, so Accumulate
// looks at Connected() afterwards.
void DistributedDevice::Connect()
{
    const std::vector<NodeAddress> nodes = NodeList::Instance().Nodes();
    if (nodes.empty())
        failures_.push_back("No render node is set up.");
    const std::string secret = NodeList::Instance().Secret();
    std::vector<std::unique_ptr<NodeLink>> kept;
    for (const NodeAddress& node : nodes) {
        // A link taken over leaves a null pointer behind in links_, hence the test of l. An
        // address listed twice therefore gets a second link of its own.
        auto found = std::find_if(links_.begin(), links_.end(),
                                  [&](const std::unique_ptr<NodeLink>& l) { return l && l->Node() == node; });
        kept.push_back(found != links_.end() ? std::move(*found) : std::make_unique<NodeLink>(node));
    }
    // Links to nodes no longer in the list are destroyed here.
    links_ = std::move(kept);

    // Links the node let go while they sat idle are opened again; a busy node is asked again
    // for a few seconds (a client it served may just be leaving).
    std::vector<NodeLink*> pending;
    for (auto& link : links_) {
        std::string why;
        // The reason is not reported, since the link gets a new try with Open below.
        if (!link->Connected() || !link->Alive(&why))
            pending.push_back(link.get());
    }
    // One deadline for all busy nodes together. With the 200 ms pause per round this allows about
    // 20 rounds (4000 / 200), fewer if opening takes long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMs);
    std::vector<std::pair<NodeLink*, std::string>> busy;
    for (;;) {
        // Holds the answers of the latest round alone, so the messages after the loop name just
        // the nodes that are still busy.
        busy.clear();
        for (NodeLink* link : pending) {
            std::string name, error;
            switch (link->Open(secret, &name, &error)) {
            case NodeLink::Opened::Served: break;
            case NodeLink::Opened::Busy: busy.emplace_back(link, error); break;
            // A failed node is not asked again in this frame; just the busy ones go into the next
            // round.
            case NodeLink::Opened::Failed:
                Log("Render node %s does not answer: %s", link->Node().Text().c_str(), error.c_str());
                failures_.push_back(link->Node().Text() + ": " + error);
                missing_.push_back("render node " + link->Node().Text() + " does not answer (" + error + ")");
                break;
            }
        }
        if (busy.empty() || std::chrono::steady_clock::now() >= deadline || Aborted())
            break;
        pending.clear();
        for (const auto& b : busy)
            pending.push_back(b.first);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (const auto& b : busy) {
        Log("Render node %s is %s", b.first->Node().Text().c_str(), b.second.c_str());
        failures_.push_back(b.first->Node().Text() + ": " + b.second);
        missing_.push_back("render node " + b.first->Node().Text() + " is " + b.second);
    }
}

// Gives up a link for the rest of the frame and puts what it still owed at the back of the queue,
// where it is handed out next. The ranges have to be read before Close, which clears them.
void DistributedDevice::Drop(NodeLink& link, const std::string& why, std::vector<NodeLink::Range>& queue)
{
    if (!link.Outstanding().empty())
        Log("Render node %s dropped (%s): its %zu passes go to the other nodes", link.Node().Text().c_str(),
            why.c_str(), link.Outstanding().size());
    else
        Log("Render node %s dropped (%s)", link.Node().Text().c_str(), why.c_str());
    failures_.push_back(link.Node().Text() + ": " + why);
    missing_.push_back("render node " + link.Node().Text() + " dropped out (" + why + ")");
    // Rows already merged are left out, or they would count twice. A range of 270 rows from row
    // 540 with 100 rows done goes back as 170 rows from row 640.
    for (const NodeLink::Range& r : link.Outstanding())
        queue.push_back({r.first, r.count, r.row0 + r.rowsDone, r.rows - r.rowsDone, 0});
    link.Close();
}

// Returns 0 for a finished frame and also for an aborted one; kNoNode means that no node was left
// to go on, with the reason stored by Fail.
int DistributedDevice::Accumulate(LumoScene& scene, const LumoCamera& camera, int width, int height, unsigned seed)
{
    failures_.clear();
    missing_.clear();
    {
        std::lock_guard<std::mutex> lock(gFailureMutex);
        gFailure.clear();
        gNotice.clear();
    }
    // Skips 0 when the counter wraps: NodeLink uses that value to mean that no frame's results are
    // wanted.
    const std::uint32_t generation = ++generation_ == 0 ? ++generation_ : generation_;
    // The scene is packed before any node is asked: packing a large environment takes seconds
    // (minutes on a loaded machine), and a node would count that silence against the connection
    // it serves and let it go.
    const std::vector<SceneRecord> records = LumoCodec::Encode(scene);
    if (Aborted())
        return 0;
    Connect();
    if (Aborted())
        return 0;
    // Counted before the uploads, so a later failure can tell nodes that were lost from nodes that
    // were never reached.
    const std::size_t connected =
        std::count_if(links_.begin(), links_.end(), [](const std::unique_ptr<NodeLink>& l) { return l->Connected(); });
    std::vector<NodeLink::Range> queue; // ranges still to hand out, the next at the back
    const int samples = NumSamples();
    // Splits the samples into ranges over the full height: 10 samples at 4 per pass give 0-3, 4-7
    // and 8-9. The reversal below puts the first range at the back, where ranges are taken.
    const int perPass = std::min(PerPass(), wire::kMaxPassSamples);
    for (int first = 0; first < samples; first += perPass)
        queue.push_back({first, std::min(perPass, samples - first), 0, height, 0});
    std::reverse(queue.begin(), queue.end());

    WireWriter frame;
    frame.U32(generation);
    LumoCodec::WriteCamera(camera, frame);
    frame.I32(width);
    frame.I32(height);
    frame.I32(SamplingStrategy());
    frame.U32(seed);
    const std::vector<unsigned char> frameMessage = frame.Frame(wire::Type::Frame);
    // Plain pointers into links_; they stay valid because links_ is not changed after Connect.
    std::vector<NodeLink*> active;
    for (auto& link : links_) {
        if (!link->Connected())
            continue;
        if (!link->Takes(width, height)) {
            // Kept connected for the next frame: only this size is beyond it.
            const std::string why = "takes frames up to " + std::to_string(link->MaxSide()) + " pixels a side and " +
                                    std::to_string(link->MaxPixels()) + " pixels, not " + std::to_string(width) +
                                    " x " + std::to_string(height);
            Log("Render node %s %s", link->Node().Text().c_str(), why.c_str());
            failures_.push_back(link->Node().Text() + ": " + why);
            missing_.push_back("render node " + link->Node().Text() + " " + why);
            continue;
        }
        std::string error;
        // The frame message follows only a successful upload, and a link must have taken both
        // before it is given passes.
        if (!link->Upload(records, &error) || !link->Send(frameMessage, &error))
            Drop(*link, error, queue);
        else
            active.push_back(link.get());
    }

    // Samples merged so far for each row. Rows can differ while the frame runs, since bands arrive
    // in pieces and from several nodes.
    std::vector<int> rowSamples(static_cast<std::size_t>(height), 0);
    // Progress is counted in samples times rows: 16 samples over 1080 rows make 17280, and a band
    // of 4 samples over 270 rows adds 1080.
    const std::uint64_t total = static_cast<std::uint64_t>(samples) * static_cast<std::uint64_t>(height);
    std::uint64_t merged = 0;
    std::vector<Vec3>& accumulation = Accumulation();
    auto lastAnswer = std::chrono::steady_clock::now();
    while (merged < total) {
        // The poll below waits at most 50 ms, so the loop comes back to this check even when no
        // node answers.
        if (Aborted()) {
            // The nodes drop what is left of this frame and keep the connection and the scene.
            for (NodeLink* link : active) {
                std::string error;
                // A link that cannot take the cancel is closed, and Connect opens it anew for the
                // next frame.
                if (link->Connected() && !link->SendCancel(generation, &error))
                    link->Close();
            }
            return 0;
        }
        std::vector<pollfd> polls;
        std::vector<NodeLink*> polled;
        for (NodeLink* link : active) {
            while (link->Connected() && !queue.empty() && link->Outstanding().size() < kAhead) {
                const NodeLink::Range range = queue.back();
                queue.pop_back();
                std::string error;
                if (!link->SendPass(generation, range, &error)) {
                    // SendPass records a range only once it is sent, so this one is not among
                    // those Drop returns and goes back by hand. Drop closes the link, which ends
                    // the inner loop.
                    queue.push_back(range);
                    Drop(*link, error, queue);
                }
            }
            // polls and polled are filled together, so an index means the same link in both.
            if (link->Connected() && !link->Outstanding().empty()) {
                polls.push_back({link->Fd(), POLLIN, 0});
                polled.push_back(link);
            }
        }
        // Work remains but no link owes any, which means no connected node is left to take it.
        if (polled.empty()) {
            Fail(connected > 0 ? "The render nodes could not finish the frame (" +
                                                        std::to_string(merged * 100 / std::max<std::uint64_t>(1, total)) +
                                                        "% rendered)."
                                                  : "Unable to connect to any Remote Render Nodes.");
            return kNoNode;
        }
        ::poll(polls.data(), polls.size(), 50);
        for (std::size_t i = 0; i < polled.size(); ++i) {
            NodeLink& link = *polled[i];
            if (!(polls[i].revents & (POLLIN | POLLERR | POLLHUP)))
                continue;
            for (;;) {
                NodeLink::Band band;
                std::string error;
                // With a timeout of 0 this takes what has already arrived; the loop goes on until
                // nothing is left, as one wake-up can bring several bands.
                const int got = link.ReceiveBand(0, generation, width, &band, &error);
                if (got < 0)
                    Drop(link, error, queue);
                if (got <= 0)
                    break;
                lastAnswer = std::chrono::steady_clock::now();
                const std::vector<float>& sums = *band.sums;
                // The sums count pixels from the band's own first row. At width 1920, a band from
                // row 270 starts at pixel 518400 of the frame.
                const std::size_t base = static_cast<std::size_t>(band.row0) * width;
                for (std::size_t p = 0; p < static_cast<std::size_t>(band.rows) * width; ++p)
                    accumulation[base + p] += Vec3(sums[p * 3], sums[p * 3 + 1], sums[p * 3 + 2]);
                for (int y = band.row0; y < band.row0 + band.rows; ++y)
                    rowSamples[static_cast<std::size_t>(y)] += band.count;
                merged += static_cast<std::uint64_t>(band.count) * static_cast<std::uint64_t>(band.rows);
                // The notice is in place before the final frame is reported, so that whoever hears
                // of the frame can ask for it.
                if (merged == total)
                    Notice();
                if (band.passDone || merged == total)
                    MergedRows(scene, camera, rowSamples);
                // Leaves just this link's loop; the check at the top of the outer loop sends the
                // cancels.
                if (Aborted())
                    break;
            }
        }
        // A band from any node restarts this clock, so it runs out when none has delivered for 120
        // s. All links that owe work are then dropped, and nodes that sat idle can take it over.
        if (std::chrono::steady_clock::now() - lastAnswer > std::chrono::milliseconds(kPassMs)) {
            for (NodeLink* link : polled)
                Drop(*link, "no pass came back within " + std::to_string(kPassMs / 1000) + " s", queue);
            // Gives the nodes that take over the full time again.
            lastAnswer = std::chrono::steady_clock::now();
        }
    }
    return 0;
}

} // namespace ka::lumo
