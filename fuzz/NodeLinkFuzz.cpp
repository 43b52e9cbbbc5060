// The plug-in's side of the render-node protocol: what a node sends back to the distributed ray
// tracer. A stand-in node on a loopback port sends the input as its whole stream (and reads what
// the link sends), while `ka::lumo::NodeLink` does what the plug-in does with a node: the greeting
// (its welcome, version, limits, a busy answer), a scene upload (its receipt), one pass of a tiny
// frame and its result bands (sizes, ranges, late results of another generation). A malformed
// stream must end in a failure with a reason, never in a crash or a report.

#include "raytrace/plugin/core/LumoSocket.h"
#include "raytrace/plugin/distributed/NodeLink.h"
#include "raytrace/plugin/distributed/NodeList.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr std::uint32_t kLoopback = 0x7f000001;
ka::lumo::LumoSocket g_listener;

/// Serves one connection: the stream, then the end of it, reading whatever the link sends until
/// it closes.
void Serve(const std::uint8_t* data, std::size_t size)
{
    // The listener does not block: without the wait, an accept that runs before the link has
    // connected finds nothing, the link waits out its greeting time-out, and its connection is
    // left for the next input's accept (each input then costs that time-out).
    pollfd ready{g_listener.Fd(), POLLIN, 0};
    if (::poll(&ready, 1, 10000) != 1)
        return;
    std::uint32_t peer = 0;
    int peerPort = 0;
    ka::lumo::LumoSocket connection = g_listener.Accept(&peer, &peerPort);
    if (!connection.Valid())
        return;
    for (std::size_t at = 0; at < size;) {
        const ssize_t sent = ::send(connection.Fd(), data + at, size - at, MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        at += std::size_t(sent);
    }
    ::shutdown(connection.Fd(), SHUT_WR);
    char sink[4096];
    while (::recv(connection.Fd(), sink, sizeof sink, 0) > 0) {
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::string error;
    g_listener = ka::lumo::LumoSocket::Listen(kLoopback, 0, &error);
    if (!g_listener.Valid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The node list's parameters and name queries, as the program hands them to the plug-in.
    {
        const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 256));
        ka::lumo::NodeAddress node;
        ka::lumo::ParseNameQuery(text, &node);
    }
    std::thread node(Serve, data, size);
    {
        ka::lumo::NodeLink link({kLoopback, g_listener.LocalPort()});
        std::string name, error;
        if (link.Open("", &name, &error) == ka::lumo::NodeLink::Opened::Served && link.Upload({}, &error)) {
            const int width = 4;
            if (link.Takes(width, 2) && link.SendPass(7, {0, 1, 0, 2}, &error)) {
                ka::lumo::NodeLink::Band band;
                for (int i = 0; i < 8; ++i) {
                    const int got = link.ReceiveBand(200, 7, width, &band, &error);
                    if (got <= 0 || band.passDone)
                        break;
                    if (band.sums == nullptr || band.sums->size() != std::size_t(band.rows) * width * 3)
                        std::abort(); // a band the tracer would read past
                }
            }
        }
        link.Close();
    }
    node.join();
    return 0;
}
