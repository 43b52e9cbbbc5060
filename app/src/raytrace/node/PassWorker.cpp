#include "raytrace/node/PassWorker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

namespace ka::lumo {

PassWorker::PassWorker(const std::atomic<bool>& stop)
    : stop_(stop), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread_([this] { Loop(); })
{
}

PassWorker::~PassWorker()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        idle_ = true;
    }
    changed_.notify_all();
    thread_.join();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

bool PassWorker::Ended(std::uint32_t generation) const
{
    // Generations only grow (modulo 2^32): a cancel ends its own and every earlier one.
    return cancelledAny_ && static_cast<std::int32_t>(generation - cancelled_.load()) <= 0;
}

void PassWorker::Add(const NodeSession::Job& job)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(job);
    }
    changed_.notify_all();
}

void PassWorker::Serve(const NodeSession* session)
{
    std::lock_guard<std::mutex> lock(mutex_);
    session_ = session;
    cancelledAny_ = false;
}

void PassWorker::Cancel(std::uint32_t generation)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = generation;
        cancelledAny_ = true;
        while (!jobs_.empty() && Ended(jobs_.front().generation))
            jobs_.pop_front();
        for (auto it = results_.begin(); it != results_.end();) {
            // A result starts with its length, type and generation.
            std::uint32_t g = 0;
            for (int i = 0; i < 4; ++i)
                g |= static_cast<std::uint32_t>((*it)[5 + i]) << (8 * i);
            if (Ended(g)) {
                queued_ -= it->size();
                it = results_.erase(it);
            } else {
                ++it;
            }
        }
    }
    changed_.notify_all();
}

void PassWorker::Idle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    jobs_.clear();
    results_.clear();
    queued_ = 0;
    idle_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !rendering_; });
    idle_ = false;
}

bool PassWorker::Busy()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return rendering_ || !jobs_.empty();
}

void PassWorker::Take(std::deque<std::vector<unsigned char>>& out, std::size_t maxBytes)
{
    std::uint64_t count = 0;
    (void)!::read(wakeFd_, &count, sizeof count);
    std::size_t moved = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!results_.empty() && moved < maxBytes) {
            moved += results_.front().size();
            queued_ -= results_.front().size();
            out.push_back(std::move(results_.front()));
            results_.pop_front();
        }
    }
    changed_.notify_all();
}

void PassWorker::Loop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || (!jobs_.empty() && session_ && !idle_); });
        if (quit_)
            return;
        const NodeSession::Job job = jobs_.front();
        jobs_.pop_front();
        if (Ended(job.generation))
            continue;
        rendering_ = true;
        const NodeSession* session = session_;
        lock.unlock();
        const LumoDevice::StopCheck stop = [this, &job] { return idle_ || stop_ || Ended(job.generation); };
        session->Render(job, stop, [this, &stop](std::vector<unsigned char>&& result) {
            std::unique_lock<std::mutex> hold(mutex_);
            while (queued_ >= kMaxQueued && !stop())
                changed_.wait_for(hold, std::chrono::milliseconds(50));
            if (stop())
                return false;
            queued_ += result.size();
            results_.push_back(std::move(result));
            const std::uint64_t one = 1;
            (void)!::write(wakeFd_, &one, sizeof one);
            return true;
        });
        lock.lock();
        rendering_ = false;
        changed_.notify_all();
    }
}

} // namespace ka::lumo
