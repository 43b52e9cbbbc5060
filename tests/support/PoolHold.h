#pragma once

#include <QSemaphore>

namespace ka::testing {

/// Holds every thread of the global pool from its making, so that work started meanwhile waits;
/// LetEverythingEnd lets the held threads go and waits until the pool has no work left. A test of
/// what happens once a worker is done, the window watching it still open, uses it to put the
/// worker's end between its look at the window and its click, whatever the machine's pace.
class PoolHold
{
public:
    /// Holds nothing when hold is false (LetEverythingEnd then only waits).
    explicit PoolHold(bool hold = true);
    ~PoolHold();
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

    /// False when the pool still had work after the hang bound.
    bool LetEverythingEnd();

private:
    QSemaphore m_gate;
    int m_holders = 0;
};

} // namespace ka::testing
