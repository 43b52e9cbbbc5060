#pragma once

// Measures what running code costs the process; Qt Core only, so that the benchmarks use it too.

#include <QtGlobal>

#include <functional>

namespace ka::testing {

/// What running a piece of code cost the process.
struct Cost
{
    qint64 ms = 0;     ///< processor time (user and system), in milliseconds
    qint64 peakKb = 0; ///< peak resident memory above what the process held before, -1 when unknown
    qint64 written = 0; ///< bytes handed to write calls, files and pipes, -1 when unknown
};

/// Bytes the process has handed to write calls so far ("wchar" of /proc/self/io), or -1.
qint64 WrittenBytes();

/// Processor time of the process so far, in milliseconds: what a load costs, whatever else the
/// machine runs at the same time.
qint64 ProcessorMs();

/// Processor time of the calling thread so far, in nanoseconds: for timing short single-threaded
/// steps that must not depend on how busy the machine is.
qint64 ThreadProcessorNs();

/// Runs f and measures its processor time, its peak memory (the kernel's high-water mark is
/// reset to the current size first) and what it wrote.
Cost Measure(const std::function<void()>& f);

} // namespace ka::testing
