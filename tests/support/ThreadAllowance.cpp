#include "support/ThreadAllowance.h"

#include <algorithm>
#include <cassert>
#include <thread>

namespace ka::testing {

namespace {

// The cap of the process while no allowance lives.
std::unique_ptr<tbb::global_control>& ProcessCap()
{
    static std::unique_ptr<tbb::global_control> cap;
    return cap;
}

bool g_allowanceLives = false;

} // namespace

void ThreadAllowance::CapProcess()
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    ProcessCap() = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                         std::min(cores, kProcessThreads));
}

void ThreadAllowance::ReleaseProcess()
{
    ProcessCap().reset();
}

// TBB takes the smallest cap of all live controls: the process's goes while the allowance lives.
ThreadAllowance::ThreadAllowance(std::size_t threads)
{
    assert(!g_allowanceLives);
    g_allowanceLives = true;
    m_restoreCap = ProcessCap() != nullptr;
    ProcessCap().reset();
    m_control = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, threads);
}

ThreadAllowance::~ThreadAllowance()
{
    m_control.reset();
    if (m_restoreCap)
        CapProcess();
    g_allowanceLives = false;
}

} // namespace ka::testing
