// The launcher of run control with the recording emulator: the column of the run-command table, the Run window of a
// run that goes on past 50 ms, Stop Debugging's retries, and the keyboard filter of simulator runs.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "debugger/dbg_core_fixture.h"
#include "sim/sim_state.h"
#include "support/ice_dispatch_fake.h"
#include "support/param_names.h"

namespace {

class RunLaunchTest : public DbgCoreFixture {
protected:
    void SetUp() override
    {
        DbgCoreFixture::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        saved_ = *ImgGetSourceRecord(0);
        ImgGetSourceRecord(0)->Set(0, 2);  // the PC on a code line
        g_SimCpu.pc = 0;
        g_PcSourcePos.Set(0, 2);
    }
    void TearDown() override
    {
        DbgCoreFixture::TearDown();
        *ImgGetSourceRecord(0) = saved_;
    }

    // Starts a row as a live run command does (the session is taken as open).
    void StartRow(int row)
    {
        DbgStartLiveRoutine(k_RunCommandTable[row][DbgRunColumn()]);
    }

    AddressSourceRecord saved_{};
};

struct ColumnCase {
    const char* name;
    int iceAttached;
    int runState;
    int column;
};

class RunColumnTest : public RunLaunchTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(RunColumnTest, FollowsTheTargetAndThePlayback)
{
    g_IceAttached = GetParam().iceAttached;
    AppSetRunState(GetParam().runState);
    EXPECT_EQ(DbgRunColumn(), GetParam().column);
}

INSTANTIATE_TEST_SUITE_P(Columns, RunColumnTest,
                         ::testing::Values(ColumnCase{"Simulator", 0, kRunStopped, kColSimulator},
                                           ColumnCase{"SimulatorHalted", 0, kRunHaltStopped, kColSimulator},
                                           ColumnCase{"Emulator", 1, kRunStopped, kColEmulator},
                                           ColumnCase{"SimulatorPlayback", 0, kRunTrace, kColSimTrace},
                                           ColumnCase{"EmulatorPlayback", 1, kRunTrace, kColIceTrace}),
                         CaseNamed{});

TEST_F(RunLaunchTest, TheEmulatorColumnCallsTheDispatchers)
{
    FakeIceDispatch fake;
    fake.Attach();
    for (int row : {kRowStepInto, kRowStepOver, kRowStepOut, kRowGo}) {
        g_PcSourcePos.Set(0, 2);
        StartRow(row);
    }
    EXPECT_EQ(fake.Take(), (std::vector<std::string>{"stepInto", "stepOver", "stepOut", "go"}));
    // An emulator run leaves the keyboard alone.
    EXPECT_EQ(g_RunKeyboardHook, 0);
}

TEST_F(RunLaunchTest, NothingStartsWhenThePcIsOnNoCodeLine)
{
    FakeIceDispatch fake;
    fake.Attach();
    g_PcSourcePos.Clear();
    ImgGetSourceRecord(0)->state = 1;
    EXPECT_FALSE(DbgStartLiveRoutine(IceGo));
    EXPECT_TRUE(fake.Take().empty());
    EXPECT_EQ(g_TargetBusy, 0);
    EXPECT_TRUE(frame.Take().empty());
}

// The fake's Go runs until it is asked to stop.
void RunUntilStopped()
{
    while (!g_StopRequest.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(RunLaunchTest, ARunThatGoesOnShowsTheRunWindow)
{
    FakeIceDispatch fake;
    fake.onRun = RunUntilStopped;
    fake.Attach();
    g_DbgRunWindowDelayMs = kRunWindowDelayMs;
    StartRow(kRowGo);
    EXPECT_EQ(g_TargetBusy, 1);
    EXPECT_TRUE(frame.Has("runWindow"));
    DbgBreakExecution();
    DbgJoinWorkers();
    EXPECT_EQ(g_TargetBusy, 0);
    EXPECT_EQ(g_RunRefreshPending, 0);
}

TEST_F(RunLaunchTest, ARunThatEndsInTimeShowsNoRunWindow)
{
    FakeIceDispatch fake;
    fake.Attach();
    StartRow(kRowStepInto);  // the launcher's wait outlasts the step
    EXPECT_FALSE(frame.Has("runWindow"));
    EXPECT_EQ(g_TargetBusy, 0);
    EXPECT_EQ(g_RunThreadActive, 0);
    EXPECT_EQ(g_RunRefreshPending, 0);
}

TEST_F(RunLaunchTest, AnAnimatedRunShowsNoRunWindow)
{
    FakeIceDispatch fake;
    fake.onRun = RunUntilStopped;
    fake.Attach();
    g_AutoRunActive = 1;
    g_DbgRunWindowDelayMs = 0;
    StartRow(kRowGo);
    DbgBreakExecution();
    DbgJoinWorkers();
    EXPECT_FALSE(frame.Has("runWindow"));
    EXPECT_EQ(g_TargetBusy, 1);  // the animation keeps the target busy until it ends
}

// ---- Stop Debugging ----------------------------------------------------------------------------------------------

TEST_F(RunLaunchTest, StopDebuggingAsksWhileTheTargetStaysBusyAndCancelKeepsTheSession)
{
    g_DebugSessionOpen = 1;
    g_TargetBusy = 1;  // a routine that does not react
    answers = {kIdRetry, kIdCancel};
    EXPECT_FALSE(DbgStopDebugging());
    EXPECT_EQ(g_DebugSessionOpen, 1);
    EXPECT_EQ(boxes, (std::vector<std::string>(2, "Simulate not stop, do you want to retry.")));
    EXPECT_EQ(boxTypes[0], kMbRetryCancel | kMbIconQuestion);
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{"sleep 100", "sleep 1000", "sleep 1000"}));
    EXPECT_EQ(g_StopRequest, 1);
}

TEST_F(RunLaunchTest, StopDebuggingEndsTheSessionOnceTheTargetStops)
{
    g_DebugSessionOpen = 1;
    g_TargetBusy = 1;
    frame.onSleep = [] {
        if (g_StopRequest.load())
            g_TargetBusy = 0;  // the routine saw the stop request
    };
    EXPECT_TRUE(DbgStopDebugging());
    EXPECT_EQ(g_DebugSessionOpen, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{"sleep 100", "editorLayout"}));
}

// ---- keyboard filter -----------------------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    int hook;
    bool press;
    bool autoRepeat;
    bool drops;
};

class RunKeyboardTest : public RunLaunchTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(RunKeyboardTest, DropsOnlyRepeatedPressesDuringASimulatorRun)
{
    g_RunKeyboardHook = GetParam().hook;
    EXPECT_EQ(DbgRunKeyboardDrops(GetParam().press, GetParam().autoRepeat), GetParam().drops);
}

INSTANTIATE_TEST_SUITE_P(Keys, RunKeyboardTest,
                         ::testing::Values(KeyCase{"RepeatedPressDuringRun", 1, true, true, true},
                                           KeyCase{"FirstPressDuringRun", 1, true, false, false},
                                           KeyCase{"ReleaseDuringRun", 1, false, true, false},
                                           KeyCase{"RepeatedPressWithoutRun", 0, true, true, false}),
                         CaseNamed{});

}  // namespace
