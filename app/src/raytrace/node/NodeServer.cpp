#include "raytrace/node/NodeServer.h"

#include "raytrace/node/NodeSession.h"
#include "raytrace/node/PassWorker.h"
#include "raytrace/plugin/core/LumoAddress.h"
#include "raytrace/plugin/core/LumoDevice.h"
#include "raytrace/plugin/core/LumoLog.h"
#include "raytrace/plugin/core/LumoSocket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <list>
#include <memory>

namespace ka::lumo {

namespace {
using Clock = std::chrono::steady_clock;
/// Bytes read from one peer before the loop turns to the others.
constexpr std::size_t kReadSlice = 8u << 20;
/// Bytes of results waiting in one peer's queue before the render thread is made to wait.
constexpr std::size_t kMaxOutbox = 32u << 20;
/// How long a served client may send nothing between its greeting and a scene that counts before it
/// gives way to a client that asks for the node. Shorter than the plug-in's 4 s of asking a busy
/// node again, so that a ready client is served while a silent one holds the node.
constexpr int kHandshakeSeconds = 3;

/// Logs with a stamp to the millisecond: how long a peer was held shows in the log to well under
/// the rules' windows.
void Say(const std::string& text)
{
    char stamp[32];
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    std::fprintf(stderr, "%s.%03dZ zuno-render-node: %s\n", stamp, static_cast<int>(ms), text.c_str());
    std::fflush(stderr);
}

void CoreMessage(const char*, const char* text, void*) { Say(text); }

std::string Peer(std::uint32_t address, int port) { return FormatIpv4(address) + ":" + std::to_string(port); }

/// The bytes of scene a whole message brings: its records or texels, without the count or serial
/// in front of them (an empty upload brings none).
std::size_t SceneBytes(const MessageFramer::Message& message)
{
    constexpr std::size_t kRecordsHead = 4, kTexelsHead = 8 + 4;
    const std::size_t size = message.payload.size();
    switch (message.type) {
    case wire::Type::Upload: return size > kRecordsHead ? size - kRecordsHead : 0;
    case wire::Type::Texels: return size > kTexelsHead ? size - kTexelsHead : 0;
    default: return 0;
    }
}

/// Bytes that came in, by when, in slices of a tenth of a rate window, the oldest first.
struct Arrivals {
    std::deque<std::pair<Clock::time_point, std::size_t>> slices;

    void Add(Clock::time_point now, Clock::duration window, std::size_t bytes)
    {
        if (!slices.empty() && now - slices.back().first < window / 10)
            slices.back().second += bytes;
        else
            slices.emplace_back(now, bytes);
    }
    /// Whether the bytes of the last window come to under floor a second (older slices are let go).
    bool UnderFloor(Clock::time_point now, Clock::duration window, int windowSeconds, int floor)
    {
        while (!slices.empty() && now - slices.front().first > window)
            slices.pop_front();
        std::size_t bytes = 0;
        for (const auto& slice : slices)
            bytes += slice.second;
        return bytes < static_cast<std::size_t>(floor) * static_cast<std::size_t>(windowSeconds);
    }
    void Clear() { slices.clear(); }
};

/// Compares in time that does not depend on where the texts differ.
bool SameSecret(const std::string& a, const std::string& b)
{
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

/// One peer: what it sent that is not handled yet, what it is owed, and when it last moved.
struct Connection {
    enum class State { Greeting, Served, Closing };
    LumoSocket socket;
    std::string peer;
    State state = State::Greeting;
    MessageFramer framer;
    std::deque<std::vector<unsigned char>> outbox;
    std::size_t sentOfFront = 0, outBytes = 0;
    Clock::time_point lastRead = Clock::now(), lastWrite = Clock::now(), closing{};
    /// When a served client last asked for something or brought scene: its greeting, an upload that
    /// held records or texels, or, once its scene counts, a commit, a frame or a pass. Empty uploads,
    /// cancels and whatever it sends before its scene counts restart nothing.
    Clock::time_point lastUse = Clock::now();
    /// Whether a commit of it left the node holding the scene bytes that count (CountUse): until
    /// then the scene rule and the greeting rule hold, however many commits came.
    bool hasScene = false;
    bool gone = false;
    /// While a message is unfinished: when it began and the bytes that came since.
    bool messageOpen = false;
    Clock::time_point messageBegun{};
    Arrivals arrivals;
    std::size_t readBytes = 0; // by the last Read
    /// While served and before its scene counts: when the client was served, and the bytes of scene
    /// its whole messages brought since.
    Clock::time_point servedSince{};
    Arrivals sceneArrivals;

    /// Notes what the last Read brought while a message was unfinished before or after it.
    void CountArrivals(Clock::time_point now, Clock::duration window)
    {
        if (!messageOpen && readBytes > 0) {
            messageBegun = now;
            arrivals.Clear();
        }
        if (readBytes > 0)
            arrivals.Add(now, window, readBytes);
        messageOpen = framer.Buffered() > 0;
        if (!messageOpen)
            arrivals.Clear();
    }
    /// Whether an unfinished message came in at under floor bytes a second over the last window.
    bool Trickles(Clock::time_point now, Clock::duration window, int windowSeconds, int floor)
    {
        return messageOpen && now - messageBegun >= window && arrivals.UnderFloor(now, window, windowSeconds, floor);
    }

    /// Notes a whole message this served client sent and its session took; heldScene is the scene,
    /// in bytes, the node holds for it once the message is taken, and sceneThatCounts the least that
    /// a commit must leave to end the rules of a client without a scene.
    void CountUse(const MessageFramer::Message& message, Clock::time_point now, Clock::duration window,
                  std::uint64_t heldScene, std::size_t sceneThatCounts)
    {
        // Until the commit an upload's bytes count as they come, so that a large texture on a slow
        // link keeps its client while it uploads; at the commit only what the node kept counts (the
        // records and the texels they took), not texels no record claimed nor records it released.
        const std::size_t bytes = SceneBytes(message);
        if (!hasScene && bytes > 0)
            sceneArrivals.Add(now, window, bytes);
        if (message.type == wire::Type::Commit)
            hasScene = hasScene || heldScene >= sceneThatCounts;
        const bool asksForWork = message.type == wire::Type::Commit || message.type == wire::Type::Frame ||
                                 message.type == wire::Type::Pass;
        if (bytes > 0 || (hasScene && asksForWork))
            lastUse = now;
    }
    /// Whether a served client whose scene does not count yet brought, in its whole messages over
    /// the last window, under floor bytes of scene a second. A message under way is left to the
    /// rate rule of unfinished messages, and a client the node renders for (working) to its passes.
    bool BringsNoScene(Clock::time_point now, Clock::duration window, int windowSeconds, int floor, bool working)
    {
        return state == State::Served && !hasScene && !messageOpen && !working && outbox.empty() &&
               now - servedSince >= window && sceneArrivals.UnderFloor(now, window, windowSeconds, floor);
    }

    void Queue(std::vector<unsigned char>&& bytes)
    {
        if (outbox.empty())
            lastWrite = Clock::now(); // the time to read it starts now
        outBytes += bytes.size();
        outbox.push_back(std::move(bytes));
    }
    /// Sends what the socket takes now; false when the peer is gone.
    bool Flush()
    {
        while (!outbox.empty()) {
            const std::vector<unsigned char>& front = outbox.front();
            const ssize_t n = ::send(socket.Fd(), front.data() + sentOfFront, front.size() - sentOfFront, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            if (n <= 0)
                return false;
            lastWrite = Clock::now();
            sentOfFront += static_cast<std::size_t>(n);
            if (sentOfFront == front.size()) {
                outBytes -= front.size();
                outbox.pop_front();
                sentOfFront = 0;
            }
        }
        return true;
    }
    /// Reads up to a slice; false when the peer closed or failed.
    bool Read()
    {
        unsigned char chunk[65536];
        std::size_t& total = readBytes;
        total = 0;
        while (total < kReadSlice) {
            const ssize_t n = ::recv(socket.Fd(), chunk, sizeof chunk, 0);
            if (n > 0) {
                framer.Feed(chunk, static_cast<std::size_t>(n));
                total += static_cast<std::size_t>(n);
                lastRead = Clock::now();
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            return false;
        }
        return true;
    }
    /// Whether the peer has hung up, without reading what it sent.
    bool HungUp() const
    {
        char byte;
        const ssize_t n = ::recv(socket.Fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
    void CloseAfterFlush()
    {
        state = State::Closing;
        closing = Clock::now();
        ::shutdown(socket.Fd(), SHUT_RD);
    }
};
} // namespace

int NodeServer::Run(const std::atomic<bool>& stop)
{
    SetMessageFunction(CoreMessage, nullptr);
    std::string error;
    LumoSocket listener = LumoSocket::Listen(options_.address, options_.port, &error);
    if (!listener.Valid()) {
        Say("cannot listen on " + Peer(options_.address, options_.port) + ": " + error);
        return 1;
    }
    RTCDevice device = LumoDevice::NewEmbreeDevice();
    if (!device)
        return 1;
    const int threads = options_.threads > 0 ? options_.threads : LumoDevice::Threads(100);
    const auto idle = std::chrono::seconds(options_.idleSeconds);
    const auto rateWindow = std::chrono::seconds(options_.rateWindowSeconds);
    Say("\"" + options_.name + "\" listening on " + Peer(options_.address, listener.LocalPort()) + ", allowing " +
        options_.allow.Text() + ", " + std::to_string(threads) + " threads" +
        (options_.secret.empty() ? "" : ", with a secret"));

    const NodeSession greeter(options_.name, device, threads, NodeSession::Limits{}, [](const std::string&) {});
    std::list<Connection> connections;
    Connection* served = nullptr;
    std::unique_ptr<NodeSession> session;
    {
        PassWorker worker(stop);

        auto retire = [&](Connection& c, const std::string& why) {
            Say("client " + c.peer + " " + why);
            if (&c == served) {
                worker.Idle();
                worker.Serve(nullptr);
                session.reset();
                served = nullptr;
            }
            c.gone = true;
        };
        auto refuse = [&](Connection& c, const std::string& why) {
            WireWriter out;
            out.Text(why);
            c.Queue(out.Frame(wire::Type::Error));
            if (&c == served) {
                worker.Idle();
                worker.Serve(nullptr);
                session.reset();
                served = nullptr;
            }
            Say("client " + c.peer + " closed: " + why);
            c.CloseAfterFlush();
        };
        auto serve = [&](Connection& c) {
            // Logged before its deadlines start, so that the log never shows one running out early.
            Say("client " + c.peer + " connected");
            c.state = Connection::State::Served;
            c.servedSince = c.lastUse = Clock::now();
            served = &c;
            session = std::make_unique<NodeSession>(options_.name, device, threads, NodeSession::Limits{}, Say);
            worker.Serve(session.get());
            c.Queue(session->Welcome(true));
        };
        // A client that rendered nothing and asked for nothing for the idle time-out (empty uploads,
        // cancels and the commits, frames and passes of a scene that does not count restart nothing).
        auto servedIdle = [&](Clock::time_point now) {
            return served && served->outbox.empty() && served->framer.Buffered() == 0 && !worker.Busy() &&
                   now - served->lastUse > idle && now - served->lastWrite > idle;
        };
        // A client that greeted and then, before its scene counts and while nothing renders for it,
        // sent nothing (not even the rest of a message it began) for the handshake's seconds.
        auto servedSilent = [&](Clock::time_point now) {
            return served && !served->hasScene && served->outbox.empty() && !worker.Busy() &&
                   now - served->lastRead > std::chrono::seconds(kHandshakeSeconds);
        };
        const std::string noScene = "brought under " + std::to_string(options_.rateFloor) +
                                    " bytes of scene a second for " + std::to_string(options_.rateWindowSeconds) +
                                    " s and has committed under " + std::to_string(options_.rateFloor) +
                                    " bytes of scene";
        // The scene that counts: a commit left the node holding the floor's bytes of one second of
        // it. A commit of nothing, of a byte, or of what the node does not keep asks for no work that
        // holds the node for its client.
        const std::size_t sceneThatCounts = static_cast<std::size_t>(options_.rateFloor);
        auto greet = [&](Connection& c, const MessageFramer::Message& message) {
            const NodeSession::Greeting g = NodeSession::ReadGreeting(message);
            if (!SameSecret(g.secret, options_.secret))
                throw WireError(options_.secret.empty() ? "this node takes no secret"
                                                        : "the secret is missing or wrong");
            if (g.purpose == wire::Purpose::Query) {
                c.Queue(greeter.Welcome(false));
                c.CloseAfterFlush();
                return;
            }
            // A client that has gone, or sat idle past the time-out, makes way before the
            // newcomer would be turned aside.
            if (served && served->HungUp())
                retire(*served, "disconnected");
            else if (servedIdle(Clock::now()))
                retire(*served, "dropped: idle for " + std::to_string(options_.idleSeconds) + " s");
            else if (servedSilent(Clock::now()))
                retire(*served, "dropped for " + c.peer + ": sent no scene within " +
                                    std::to_string(kHandshakeSeconds) + " s of its greeting");
            else if (served && served->BringsNoScene(Clock::now(), rateWindow, options_.rateWindowSeconds,
                                                     options_.rateFloor, worker.Busy()))
                retire(*served, "dropped for " + c.peer + ": " + noScene);
            if (!served) {
                serve(c);
                return;
            }
            Say("answered " + c.peer + " aside: busy with " + served->peer);
            c.Queue(greeter.Welcome(false, served->peer));
            c.CloseAfterFlush();
        };
        auto handle = [&](Connection& c, const MessageFramer::Message& message) {
            if (c.state == Connection::State::Greeting) {
                greet(c, message);
                return;
            }
            if (NodeSession::ChangesScene(message.type))
                worker.Idle();
            std::vector<std::vector<unsigned char>> replies;
            NodeSession::Job job;
            switch (session->Handle(message, replies, &job)) {
            case NodeSession::Action::Render: worker.Add(job); break;
            case NodeSession::Action::Cancel: worker.Cancel(job.generation); break;
            case NodeSession::Action::None: break;
            }
            c.CountUse(message, Clock::now(), rateWindow, session->HeldBytes(), sceneThatCounts);
            for (auto& reply : replies)
                c.Queue(std::move(reply));
        };

        std::vector<pollfd> polls;
        std::vector<Connection*> polled;
        while (!stop) {
            polls.assign({{listener.Fd(), POLLIN, 0}, {worker.WakeFd(), POLLIN, 0}});
            polled.clear();
            for (Connection& c : connections) {
                short events = c.state == Connection::State::Closing ? 0 : POLLIN;
                if (!c.outbox.empty())
                    events |= POLLOUT;
                polls.push_back({c.socket.Fd(), events, 0});
                polled.push_back(&c);
            }
            ::poll(polls.data(), polls.size(), 200);
            const Clock::time_point now = Clock::now();

            if (polls[1].revents & POLLIN && served) {
                std::deque<std::vector<unsigned char>> results;
                worker.Take(results, served->outBytes < kMaxOutbox ? kMaxOutbox - served->outBytes : 0);
                for (auto& r : results)
                    served->Queue(std::move(r));
            } else if (polls[1].revents & POLLIN) {
                std::deque<std::vector<unsigned char>> dropped;
                worker.Take(dropped, ~std::size_t(0));
            }

            for (std::size_t i = 0; i < polled.size(); ++i) {
                Connection& c = *polled[i];
                const short revents = polls[i + 2].revents;
                if (c.gone)
                    continue;
                if (revents & POLLOUT && !c.Flush()) {
                    retire(c, "disconnected");
                    continue;
                }
                if (c.state == Connection::State::Closing || !(revents & (POLLIN | POLLERR | POLLHUP)))
                    continue;
                const bool open = c.Read();
                try {
                    MessageFramer::Message message;
                    while (c.state != Connection::State::Closing && c.framer.Next(&message))
                        handle(c, message);
                } catch (const WireError& e) {
                    refuse(c, e.what());
                }
                c.CountArrivals(now, rateWindow);
                if (!open && !c.gone && c.state != Connection::State::Closing)
                    retire(c, "disconnected");
                else if (!open && c.state == Connection::State::Closing)
                    c.gone = c.outbox.empty();
            }
            // Results the loop held back while the peer's queue was full.
            if (served && served->outBytes < kMaxOutbox / 2) {
                std::deque<std::vector<unsigned char>> results;
                worker.Take(results, kMaxOutbox - served->outBytes);
                for (auto& r : results)
                    served->Queue(std::move(r));
            }
            for (Connection& c : connections)
                if (!c.gone && !c.outbox.empty() && !c.Flush())
                    retire(c, "disconnected");

            if (polls[0].revents & POLLIN) {
                std::uint32_t peer = 0;
                int peerPort = 0;
                for (LumoSocket incoming = listener.Accept(&peer, &peerPort); incoming.Valid();
                     incoming = listener.Accept(&peer, &peerPort)) {
                    if (!options_.allow.Allows(peer)) {
                        Say("refused peer " + Peer(peer, peerPort) + ": outside the allow list " +
                            options_.allow.Text());
                        continue;
                    }
                    connections.emplace_back();
                    connections.back().socket = std::move(incoming);
                    connections.back().peer = Peer(peer, peerPort);
                }
            }

            // Time-outs: a greeting that does not come, a message that stops half way or trickles
            // in, a peer that reads nothing it is sent, a served client that does nothing at all.
            for (Connection& c : connections) {
                if (c.gone)
                    continue;
                if (c.state == Connection::State::Closing) {
                    if (c.outbox.empty() || now - c.closing > std::chrono::seconds(2))
                        c.gone = true;
                } else if (!c.outbox.empty() && now - c.lastWrite > idle) {
                    retire(c, "dropped: read nothing for " + std::to_string(options_.idleSeconds) + " s");
                } else if (c.state == Connection::State::Greeting && now - c.lastRead > idle) {
                    retire(c, "dropped: no greeting within " + std::to_string(options_.idleSeconds) + " s");
                } else if (c.framer.Buffered() > 0 && now - c.lastRead > idle) {
                    retire(c, "dropped: a message stopped half way for " + std::to_string(options_.idleSeconds) +
                                  " s");
                } else if (c.Trickles(now, rateWindow, options_.rateWindowSeconds, options_.rateFloor)) {
                    retire(c, "dropped: sent a message at under " + std::to_string(options_.rateFloor) +
                                  " bytes a second for " + std::to_string(options_.rateWindowSeconds) + " s");
                } else if (c.BringsNoScene(now, rateWindow, options_.rateWindowSeconds, options_.rateFloor,
                                           &c == served && worker.Busy())) {
                    retire(c, "dropped: " + noScene);
                } else if (&c == served && servedIdle(now)) {
                    retire(c, "dropped: idle for " + std::to_string(options_.idleSeconds) + " s");
                }
            }
            connections.remove_if([](const Connection& c) { return c.gone; });
        }
        worker.Idle();
        worker.Serve(nullptr);
        session.reset();
    }
    connections.clear();
    rtcReleaseDevice(device);
    Say("stopped");
    return 0;
}

} // namespace ka::lumo
