#pragma once

#include "raytrace/node/NodeSession.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace ka::lumo {

/// The render node's render thread: renders the passes of the served client one after another and
/// queues their result bands for the server loop, which it wakes through a descriptor. Between
/// tiles it checks for a cancel of the pass's generation, for Idle (the client left, or the scene
/// is about to change) and for the node's stop (SIGTERM). At most kMaxQueued bytes of results wait
/// for the loop; past that it waits too, so a client that stops reading holds no more.
class PassWorker {
public:
    static constexpr std::size_t kMaxQueued = 64u << 20;

    explicit PassWorker(const std::atomic<bool>& stop);
    ~PassWorker();
    PassWorker(const PassWorker&) = delete;
    PassWorker& operator=(const PassWorker&) = delete;

    /// Readable when results are queued (the loop polls it and calls Take).
    int WakeFd() const { return wakeFd_; }
    /// The session whose passes follow (null: none); only while idle. The cancels of the client
    /// before end no pass of the next one.
    void Serve(const NodeSession* session);
    void Add(const NodeSession::Job& job);
    /// Ends every pass of that generation and before: queued ones go, the running one stops at its
    /// next tile, and their results are not sent.
    void Cancel(std::uint32_t generation);
    /// Drops the queue, stops the running pass and waits until the thread renders nothing.
    void Idle();
    /// True while a pass is queued or rendering.
    bool Busy();
    /// Moves queued results out (at most about maxBytes; the loop takes the rest when its peer has
    /// read more).
    void Take(std::deque<std::vector<unsigned char>>& out, std::size_t maxBytes);

private:
    void Loop();
    bool Ended(std::uint32_t generation) const;

    const std::atomic<bool>& stop_;
    int wakeFd_ = -1;
    const NodeSession* session_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<NodeSession::Job> jobs_;
    std::deque<std::vector<unsigned char>> results_;
    std::size_t queued_ = 0;
    bool rendering_ = false;
    bool quit_ = false;
    std::atomic<bool> idle_{false};
    std::atomic<bool> cancelledAny_{false};
    std::atomic<std::uint32_t> cancelled_{0};
    std::thread thread_;
};

} // namespace ka::lumo
