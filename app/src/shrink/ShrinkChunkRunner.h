#pragma once

#include <functional>

namespace ka {

/// \brief Runs the chunks of a shrink pass that wait on one another on several threads, all in
/// one parallel region, instead of a parallel loop (and a wait for every thread) per round.
///
/// Each thread takes whichever unfinished chunk no other thread holds, from a chunk of its own on,
/// and asks advance to take it as far as it can go; a thread that finds nothing to move on spins a
/// while, then gives its core away. advance is called for one chunk by one thread at a time, so a
/// chunk's own progress needs no lock; what it reads of other chunks' progress must be atomic. The
/// run never depends on how many threads the scheduler hands out, as long as some unfinished chunk
/// can always move on (the chunk furthest behind, when every wait is on work before it).
class ShrinkChunkRunner
{
public:
    enum Progress { Waits, Moved, Finished };

    /// The threads a parallel loop can be handed now: the arena's, within the cap the process set.
    static int Threads();

    /// Runs chunks 0 to chunks - 1 on up to threads threads until advance has reported each of
    /// them Finished (once; a finished chunk is not asked again).
    static void Run(int chunks, int threads, const std::function<Progress(int chunk)>& advance);
};

} // namespace ka
