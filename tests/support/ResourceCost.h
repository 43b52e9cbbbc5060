#pragma once

#include <QtGlobal>

#include <functional>

namespace ka::testing {

/// What running a piece of code cost the process.
struct Cost
{
    qint64 ms = 0;     ///< processor time (user and system), in milliseconds
    qint64 peakKb = 0; ///< peak resident memory above what the process held before, -1 when unknown
};

/// Processor time of the process so far, in milliseconds: what a load costs, whatever else the
/// machine runs at the same time.
qint64 ProcessorMs();

/// Runs f and measures its processor time and its peak memory (the kernel's high-water mark is
/// reset to the current size first).
Cost Measure(const std::function<void()>& f);

} // namespace ka::testing
