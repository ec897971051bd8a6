// The run state's store: the listener hears each change once, from whichever thread made it, and nothing when the
// state stays as it was.
#include "platform/run_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<int> g_heard{0};

class RunStateListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_RunState = kRunIdle;
        g_CommLinkUp = 0;
        g_heard = 0;
        SetRunStateListener([] { ++g_heard; });
    }
    void TearDown() override
    {
        SetRunStateListener(nullptr);
        g_RunState = kRunIdle;
        g_CommLinkUp = 0;
    }
};

TEST_F(RunStateListenerTest, HearsEachChangeOnce)
{
    AppSetRunState(kRunRunning);
    EXPECT_EQ(g_RunState.load(), kRunRunning);
    EXPECT_EQ(g_heard.load(), 1);
    AppSetRunState(kRunRunning);
    EXPECT_EQ(g_heard.load(), 1);
    std::thread([] { AppSetRunState(kRunHalted); }).join();
    EXPECT_EQ(g_RunState.load(), kRunHalted);
    EXPECT_EQ(g_heard.load(), 2);
}

// The register link drops and comes back on the run thread while the run state stays: the listener hears that too.
TEST_F(RunStateListenerTest, HearsTheRegisterLinkComeAndGo)
{
    std::thread([] { AppSetCommLinkUp(1); }).join();
    EXPECT_EQ(g_CommLinkUp.load(), 1);
    EXPECT_EQ(g_heard.load(), 1);
    AppSetCommLinkUp(1);
    EXPECT_EQ(g_heard.load(), 1);
    AppSetCommLinkUp(0);
    EXPECT_EQ(g_CommLinkUp.load(), 0);
    EXPECT_EQ(g_heard.load(), 2);
}

TEST_F(RunStateListenerTest, WithoutAListenerTheStateIsStillStored)
{
    SetRunStateListener(nullptr);
    AppSetRunState(kRunTrace);
    EXPECT_EQ(g_RunState.load(), kRunTrace);
    EXPECT_EQ(g_heard.load(), 0);
}

}  // namespace
