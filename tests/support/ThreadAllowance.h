#pragma once

#include <tbb/global_control.h>

#include <cstddef>
#include <memory>

namespace ka::testing {

/// \brief The number of worker threads a test process may use.
///
/// CTest runs the test processes side by side, one per core: the shared test main lets each use
/// two worker threads (as many as CI's machine has cores), so that the parallel loops of one
/// process do not wait for cores the other processes hold. A case that runs code with a given
/// number of threads makes an allowance for that number; the process's cap is back when it ends.
class ThreadAllowance
{
public:
    /// The process's cap, set by the shared test main for the whole run.
    static constexpr std::size_t kProcessThreads = 2;
    static void CapProcess();
    static void ReleaseProcess();

    /// At most threads worker threads (the process's cap lifted for them) while this lives; one
    /// allowance at a time.
    explicit ThreadAllowance(std::size_t threads);
    ~ThreadAllowance();
    ThreadAllowance(const ThreadAllowance&) = delete;
    ThreadAllowance& operator=(const ThreadAllowance&) = delete;

private:
    std::unique_ptr<tbb::global_control> m_control;
    bool m_restoreCap = false;
};

} // namespace ka::testing
