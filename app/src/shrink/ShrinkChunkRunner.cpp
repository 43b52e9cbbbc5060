#include "shrink/ShrinkChunkRunner.h"

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace ka {

int ShrinkChunkRunner::Threads()
{
    return int(std::min<size_t>(size_t(tbb::this_task_arena::max_concurrency()),
                                tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)));
}

void ShrinkChunkRunner::Run(int chunks, int threads, const std::function<Progress(int chunk)>& advance)
{
    if (chunks <= 0)
        return;
    threads = std::max(1, std::min(threads, chunks));
    // One cache line a chunk: a thread marking its chunk does not disturb the others' reads.
    struct alignas(64) Chunk
    {
        /// 1 while a thread holds the chunk.
        std::atomic<int> owner{0};
        std::atomic<bool> finished{false};
    };
    std::unique_ptr<Chunk[]> state(new Chunk[size_t(chunks)]);
    std::atomic<int> unfinished{chunks};
    tbb::parallel_for(
        tbb::blocked_range<int>(0, threads, 1),
        [&](const tbb::blocked_range<int>& range) {
            for (int t = range.begin(); t != range.end(); ++t) {
                const int own = int(qint64(t) * chunks / threads);
                int spins = 0;
                while (unfinished.load(std::memory_order_acquire) > 0) {
                    // From the thread's own chunk on, back to it after every move.
                    bool moved = false;
                    for (int k = 0; k < chunks && !moved; ++k) {
                        const int c = (own + k) % chunks;
                        Chunk& chunk = state[size_t(c)];
                        int free = 0;
                        if (chunk.finished.load(std::memory_order_relaxed) || chunk.owner.load(std::memory_order_relaxed)
                            || !chunk.owner.compare_exchange_strong(free, 1, std::memory_order_acquire))
                            continue;
                        if (!chunk.finished.load(std::memory_order_relaxed)) {
                            const Progress progress = advance(c);
                            moved = progress != Waits;
                            if (progress == Finished) {
                                chunk.finished.store(true, std::memory_order_relaxed);
                                unfinished.fetch_sub(1, std::memory_order_acq_rel);
                            }
                        }
                        chunk.owner.store(0, std::memory_order_release);
                    }
                    if (moved)
                        spins = 0;
                    else if (++spins > 64)
                        std::this_thread::yield();
                }
            }
        },
        tbb::simple_partitioner());
}

} // namespace ka
