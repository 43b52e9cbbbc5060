// The loader's message listeners: registration, removal, the loader's own lines and the plug-ins'.

#include "raytrace/loader/TestPlugins.h"

#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ka::testing {
namespace {

struct Received
{
    std::string source;
    std::string text;
    void* user;
};

std::vector<Received> g_first;
std::vector<Received> g_second;

void FirstListener(const char* source, const char* text, void* user)
{
    g_first.push_back({source, text, user});
}

void SecondListener(const char* source, const char* text, void* user)
{
    g_second.push_back({source, text, user});
}

class LoaderMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadTestLibrariesOnce();
        g_first.clear();
        g_second.clear();
    }
    void TearDown() override
    {
        lu::RemoveMessageFunction(&FirstListener);
        lu::RemoveMessageFunction(&SecondListener);
    }
    int a = 0, b = 0, c = 0;
};

TEST_F(LoaderMessageTest, ASecondRegistrationKeepsTheFirstUserPointer)
{
    lu::AddMessageFunction(&FirstListener, &a);
    lu::AddMessageFunction(&FirstListener, &b);
    lu::AddMessageFunction(&SecondListener, &c);
    lu::LogMessage("Library %s %d", "Test", 3);
    ASSERT_EQ(g_first.size(), 1u);
    EXPECT_EQ(g_first[0].user, &a);
    EXPECT_EQ(g_first[0].source, "Quillfin");
    EXPECT_EQ(g_first[0].text, "Library Test 3");
    ASSERT_EQ(g_second.size(), 1u);
    EXPECT_EQ(g_second[0].user, &c);
}

TEST_F(LoaderMessageTest, RemovedListenersHearNothing)
{
    lu::AddMessageFunction(&FirstListener, &a);
    lu::AddMessageFunction(&SecondListener, &b);
    lu::RemoveMessageFunction(&FirstListener);
    lu::RemoveMessageFunction(&FirstListener); // not registered any more: nothing happens
    lu::LogMessage("after removal");
    EXPECT_TRUE(g_first.empty());
    ASSERT_EQ(g_second.size(), 1u);
    EXPECT_EQ(g_second[0].text, "after removal");
}

TEST_F(LoaderMessageTest, PluginMessagesAndLongLinesReachEveryListener)
{
    lu::AddMessageFunction(&FirstListener, &a);
    lu::AddMessageFunction(&SecondListener, &b);
    // The plug-in reports through the dispatcher the loader gave it, with its own source.
    lu::SetLibraryParameter(kCompleteId, "test:say", "hello from the renderer");
    const std::string long3000(3000, 'x');
    lu::LogMessage("%s", long3000.c_str());
    for (const std::vector<Received>* received : {&g_first, &g_second}) {
        ASSERT_EQ(received->size(), 2u);
        EXPECT_EQ((*received)[0].source, "Recording");
        EXPECT_EQ((*received)[0].text, "hello from the renderer");
        EXPECT_EQ((*received)[1].source, "Quillfin");
        EXPECT_EQ((*received)[1].text, std::string(lu::kLogMessageBufferSize - 1, 'x'));
    }
    EXPECT_EQ(g_first[0].user, &a);
    EXPECT_EQ(g_second[0].user, &b);
}

} // namespace
} // namespace ka::testing
