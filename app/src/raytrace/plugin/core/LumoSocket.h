#pragma once

#include "raytrace/plugin/core/LumoWire.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ka::lumo {

/// One TCP connection (or listening socket) of the distributed ray tracer and the render node,
/// closed with its owner. Every wait is bounded by a timeout.
class LumoSocket {
public:
    LumoSocket() = default;
    explicit LumoSocket(int fd) : fd_(fd) {}
    ~LumoSocket() { Close(); }
    LumoSocket(LumoSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    LumoSocket& operator=(LumoSocket&& other) noexcept;
    LumoSocket(const LumoSocket&) = delete;
    LumoSocket& operator=(const LumoSocket&) = delete;

    /// A connection to address:port (host order) within timeoutMs; invalid, with the reason, otherwise.
    static LumoSocket Connect(std::uint32_t address, int port, int timeoutMs, std::string* error);
    /// A socket listening on address:port; invalid, with the reason, when it cannot bind.
    static LumoSocket Listen(std::uint32_t address, int port, std::string* error);
    /// The next connection waiting on a listening socket, and its peer (host order, port).
    LumoSocket Accept(std::uint32_t* peer, int* peerPort) const;

    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Close();
    /// The port a listening socket was given (for port 0).
    int LocalPort() const;

    /// All bytes, or false when the peer is gone.
    bool Send(const std::vector<unsigned char>& bytes);
    /// Reads what has arrived into the framer, waiting at most timeoutMs for the first byte: the
    /// count read, 0 on timeout, -1 when the peer closed or failed.
    long ReadSome(MessageFramer& framer, int timeoutMs);
    /// The next whole message within timeoutMs: 1, 0 on timeout, -1 when the peer closed; the
    /// framer's WireError passes through.
    int Receive(MessageFramer& framer, MessageFramer::Message* message, int timeoutMs);

private:
    int fd_ = -1;
};

} // namespace ka::lumo
