#include "raytrace/plugin/core/LumoSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace ka::lumo {

namespace {
sockaddr_in Endpoint(std::uint32_t address, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    return a;
}

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }
} // namespace

LumoSocket& LumoSocket::operator=(LumoSocket&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void LumoSocket::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

LumoSocket LumoSocket::Connect(std::uint32_t address, int port, int timeoutMs, std::string* error)
{
    LumoSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.Valid()) {
        *error = Reason("socket");
        return {};
    }
    const sockaddr_in a = Endpoint(address, port);
    if (::connect(s.fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        if (errno != EINPROGRESS) {
            *error = Reason("connect");
            return {};
        }
        pollfd p{s.fd_, POLLOUT, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready == 0) {
            *error = "no answer within " + std::to_string(timeoutMs) + " ms";
            return {};
        }
        int code = 0;
        socklen_t length = sizeof code;
        if (ready < 0 || ::getsockopt(s.fd_, SOL_SOCKET, SO_ERROR, &code, &length) != 0 || code != 0) {
            errno = code ? code : errno;
            *error = Reason("connect");
            return {};
        }
    }
    const int one = 1;
    ::setsockopt(s.fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

LumoSocket LumoSocket::Listen(std::uint32_t address, int port, std::string* error)
{
    LumoSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.Valid()) {
        *error = Reason("socket");
        return {};
    }
    const int one = 1;
    ::setsockopt(s.fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in a = Endpoint(address, port);
    if (::bind(s.fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        *error = Reason("bind");
        return {};
    }
    if (::listen(s.fd_, 8) != 0) {
        *error = Reason("listen");
        return {};
    }
    return s;
}

LumoSocket LumoSocket::Accept(std::uint32_t* peer, int* peerPort) const
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    LumoSocket s(::accept4(fd_, reinterpret_cast<sockaddr*>(&a), &length, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (s.Valid()) {
        *peer = ntohl(a.sin_addr.s_addr);
        *peerPort = ntohs(a.sin_port);
        const int one = 1;
        ::setsockopt(s.fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return s;
}

int LumoSocket::LocalPort() const
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return 0;
    return ntohs(a.sin_port);
}

bool LumoSocket::Send(const std::vector<unsigned char>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The peer reads slowly; a peer that reads nothing for a minute is gone.
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 60000) > 0 && !(p.revents & (POLLERR | POLLHUP)))
                continue;
        }
        return false;
    }
    return true;
}

long LumoSocket::ReadSome(MessageFramer& framer, int timeoutMs)
{
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready == 0)
        return 0;
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    unsigned char chunk[65536];
    long total = 0;
    for (;;) {
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            framer.Feed(chunk, static_cast<std::size_t>(n));
            total += n;
            if (static_cast<std::size_t>(n) < sizeof chunk)
                return total;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return total;
        return total > 0 ? total : -1;
    }
}

int LumoSocket::Receive(MessageFramer& framer, MessageFramer::Message* message, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (framer.Next(message))
            return 1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const long read = ReadSome(framer, static_cast<int>(std::max<long long>(0, left.count())));
        if (read < 0)
            return framer.Next(message) ? 1 : -1;
        if (read == 0 && left.count() <= 0)
            return 0;
    }
}

} // namespace ka::lumo
