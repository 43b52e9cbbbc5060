// The device's thread count follows the cores the process may run on, not the machine's.

#include "raytrace/plugin/core/LumoDevice.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

namespace ka::testing {
namespace {

using ka::lumo::LumoDevice;

TEST(LumoDevice, ThreadsFollowTheCoresTheProcessMayUse)
{
    cpu_set_t original;
    CPU_ZERO(&original);
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    const int allowed = CPU_COUNT(&original);
    ASSERT_GE(allowed, 1);
    EXPECT_EQ(LumoDevice::Threads(100), allowed);

    // Down to the first two cores this thread may use (or one, on a single core): what a
    // "taskset -c 0,1" start gives the renderer.
    cpu_set_t two;
    CPU_ZERO(&two);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
        if (CPU_ISSET(cpu, &original)) {
            CPU_SET(cpu, &two);
            ++kept;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
    const int limited = LumoDevice::Threads(100), half = LumoDevice::Threads(50), least = LumoDevice::Threads(1);
    ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
    EXPECT_EQ(limited, kept);
    EXPECT_EQ(half, std::max(1, kept / 2));
    EXPECT_EQ(least, 1);
    if (int(std::thread::hardware_concurrency()) > kept)
        EXPECT_LT(limited, int(std::thread::hardware_concurrency()));
}

} // namespace
} // namespace ka::testing
