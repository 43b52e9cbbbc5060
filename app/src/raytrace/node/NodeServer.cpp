#include "raytrace/node/NodeServer.h"

#include "raytrace/node/NodeSession.h"
#include "raytrace/plugin/core/LumoAddress.h"
#include "raytrace/plugin/core/LumoDevice.h"
#include "raytrace/plugin/core/LumoLog.h"
#include "raytrace/plugin/core/LumoSocket.h"

#include <poll.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace ka::lumo {

namespace {
void Say(const std::string& text)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::fprintf(stderr, "%s zuno-render-node: %s\n", stamp, text.c_str());
    std::fflush(stderr);
}

void CoreMessage(const char*, const char* text, void*) { Say(text); }

std::string Peer(std::uint32_t address, int port) { return FormatIpv4(address) + ":" + std::to_string(port); }

/// Answers the greeting of a connection that is not served (the node is busy), within a moment.
void AnswerAside(LumoSocket socket, const NodeSession& session)
{
    MessageFramer framer;
    MessageFramer::Message hello;
    try {
        if (socket.Receive(framer, &hello, 2000) == 1 && hello.type == wire::Type::Hello)
            socket.Send(session.Welcome());
    } catch (const WireError&) {
    }
}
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
    Say("\"" + options_.name + "\" listening on " + Peer(options_.address, listener.LocalPort()) + ", allowing " +
        options_.allow.Text() + ", " + std::to_string(threads) + " threads");

    LumoSocket client;
    std::string clientName;
    std::unique_ptr<NodeSession> session;
    MessageFramer framer;
    auto closeClient = [&](const std::string& why) {
        Say("client " + clientName + " " + why);
        client.Close();
        session.reset();
        framer = MessageFramer();
    };
    const NodeSession greeter(options_.name, device, threads, {}, [](const std::string&) {});

    while (!stop) {
        pollfd polls[2] = {{listener.Fd(), POLLIN, 0}, {client.Fd(), POLLIN, 0}};
        const int ready = ::poll(polls, client.Valid() ? 2 : 1, 200);
        if (ready <= 0)
            continue;
        if (polls[0].revents & POLLIN) {
            std::uint32_t peer = 0;
            int peerPort = 0;
            LumoSocket incoming = listener.Accept(&peer, &peerPort);
            if (incoming.Valid()) {
                if (!options_.allow.Allows(peer)) {
                    Say("refused peer " + Peer(peer, peerPort) + ": outside the allow list " + options_.allow.Text());
                } else if (client.Valid()) {
                    Say("answered " + Peer(peer, peerPort) + " aside: busy with " + clientName);
                    AnswerAside(std::move(incoming), greeter);
                } else {
                    client = std::move(incoming);
                    clientName = Peer(peer, peerPort);
                    session = std::make_unique<NodeSession>(options_.name, device, threads, NodeSession::Limits{}, Say);
                    Say("client " + clientName + " connected");
                }
            }
        }
        if (!client.Valid() || !(polls[1].revents & (POLLIN | POLLERR | POLLHUP)))
            continue;
        const long read = client.ReadSome(framer, 0);
        try {
            MessageFramer::Message message;
            std::vector<std::vector<unsigned char>> replies;
            while (framer.Next(&message)) {
                session->Handle(message, replies);
                for (const auto& reply : replies)
                    if (!client.Send(reply))
                        throw WireError("the answer did not reach it");
                replies.clear();
            }
        } catch (const WireError& e) {
            WireWriter out;
            out.Text(e.what());
            client.Send(out.Frame(wire::Type::Error));
            closeClient(std::string("closed: ") + e.what());
            continue;
        }
        if (read < 0)
            closeClient("disconnected");
    }
    session.reset();
    rtcReleaseDevice(device);
    Say("stopped");
    return 0;
}

} // namespace ka::lumo
