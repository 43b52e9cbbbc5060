#include "model/LiveModelCount.h"
#include "model/Model.h"

#include <gtest/gtest.h>

#include <QVector>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using ka::LiveModelCount;
using ka::Model;

std::atomic<int> g_attached{0};
std::atomic<int> g_attachCalls{0};
std::atomic<int> g_detachCalls{0};

void CountAttach()
{
    ++g_attached;
    ++g_attachCalls;
}

void CountDetach()
{
    --g_attached;
    ++g_detachCalls;
}

struct HookReset
{
    ~HookReset() { LiveModelCount::SetLogStreamHooks(nullptr, nullptr); }
};

TEST(LiveModelCountTest, ModelsAreCountedByEveryConstructor)
{
    const int base = LiveModelCount::Value();
    {
        Model a;
        EXPECT_EQ(LiveModelCount::Value(), base + 1);
        Model b = a;
        QVector<Model> list{a, b};
        EXPECT_EQ(LiveModelCount::Value(), base + 4);
        b = a;
        a.CopyFrom(b);
        EXPECT_EQ(LiveModelCount::Value(), base + 4);
        list.clear();
        EXPECT_EQ(LiveModelCount::Value(), base + 2);
    }
    EXPECT_EQ(LiveModelCount::Value(), base);
}

// The log stream is attached when the first model comes and detached when the last one goes,
// once each, also when models come and go on many threads at once.
TEST(LiveModelCountTest, TheLogStreamFollowsTheFirstAndLastModel)
{
    ASSERT_EQ(LiveModelCount::Value(), 0) << "a model outlives its test";
    HookReset reset;
    g_attached = g_attachCalls = g_detachCalls = 0;
    LiveModelCount::SetLogStreamHooks(&CountAttach, &CountDetach);
    EXPECT_EQ(g_attachCalls, 0);
    {
        Model first;
        EXPECT_EQ(g_attachCalls, 1);
        { Model second; }
        EXPECT_EQ(g_attachCalls, 1);
        EXPECT_EQ(g_detachCalls, 0);
    }
    EXPECT_EQ(g_attachCalls, 1);
    EXPECT_EQ(g_detachCalls, 1);
    EXPECT_EQ(g_attached, 0);

    // Hooks installed while a model lives attach at once.
    {
        Model alive;
        LiveModelCount::SetLogStreamHooks(&CountAttach, &CountDetach);
        EXPECT_EQ(g_attached, 1);
    }
    EXPECT_EQ(g_attached, 0);

    {
        Model held;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([] {
                for (int i = 0; i < 200; ++i) {
                    Model model;
                    Model copy = model;
                    EXPECT_EQ(g_attached, 1);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(g_attached, 1);
    }
    EXPECT_EQ(g_attached, 0);
    EXPECT_EQ(LiveModelCount::Value(), 0);
}

} // namespace
