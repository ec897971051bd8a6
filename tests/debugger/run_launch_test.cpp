// The launcher of run control with the recording emulator: the active debug target, the Run window of a
// run that goes on past 50 ms, Stop Debugging's retries, and the keyboard filter of simulator runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "debugger/dbg_core_fixture.h"
#include "sim/sim_state.h"
#include "support/ice_dispatch_fake.h"
#include "support/param_names.h"

namespace {

// Starts runs through the launcher and checks which target gets the command, whether the Run
// window appears and which flags remain. Each case begins with the PC on a code line at address 0,
// since a run refuses to start otherwise. The command then passes to a run thread, which calls a
// fake emulator or a recording target. A run that is still going must be broken before it is
// joined. The Stop Debugging and keyboard cases start no run and set the shared flags by hand.
class RunLaunchTest : public DbgCoreFixture {
protected:
    void SetUp() override
    {
        DbgCoreFixture::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        // The record belongs to the shared image, so it is copied before the next line overwrites
        // it; TearDown puts the copy back.
        saved_ = *ImgGetSourceRecord(0);
        ImgGetSourceRecord(0)->Set(0, 2);  // the PC on a code line
        g_SimCpu.pc = 0;
        // A plain run clears this position, so a test that starts several runs must set it again
        // before each one.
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
        // The result is dropped here; tests that must know whether a run started call
        // DbgStartTargetRun themselves.
        DbgStartTargetRun(DbgRunOpOfRow(row));
    }

    AddressSourceRecord saved_{};
};

struct TargetCase {
    const char* name;
    int iceAttached;
    int runState;
    bool emulator;
};

class ActiveTargetTest : public RunLaunchTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(ActiveTargetTest, FollowsTheAttachedEmulatorWhateverThePlayback)
{
    g_IceAttached = GetParam().iceAttached;
    AppSetRunState(GetParam().runState);
    // The addresses are compared, so the very object must match. The run state must not matter:
    // with kRunTrace, iceAttached 0 still gives the simulator and 1 the emulator.
    EXPECT_EQ(&DbgActiveTarget(), GetParam().emulator ? g_DbgTargets.emulator : g_DbgTargets.simulator);
}

INSTANTIATE_TEST_SUITE_P(Targets, ActiveTargetTest,
                         ::testing::Values(TargetCase{"Simulator", 0, kRunStopped, false},
                                           TargetCase{"SimulatorHalted", 0, kRunHaltStopped, false},
                                           TargetCase{"Emulator", 1, kRunStopped, true},
                                           TargetCase{"SimulatorPlayback", 0, kRunTrace, false},
                                           TargetCase{"EmulatorPlayback", 1, kRunTrace, true}),
                         CaseNamed{});

// A target that records the commands it is given.
class RecordingTarget final : public DebugTarget {
public:
    explicit RecordingTarget(std::string name) : name_(std::move(name)) {}
    void Run(DbgRunOp op) override { Record("run", op); }
    void Playback(DbgRunOp op) override { Record("playback", op); }
    // From here on the overrides do nothing or return a fixed value, so only Run and Playback
    // leave an entry in calls.
    void RequestStop() override {}
    void Reset() override {}
    int DownloadImage() override { return 1; }
    void RestartTrace() override {}
    int ReadRamByte(int) override { return 0; }
    void WriteRamByte(int, int) override {}
    int ReadRamBlock(int, int) override { return 0; }
    void WriteCodeWord(int, int) override {}
    void RestoreCodeWord(int) override {}
    void SendRegisterBreak(int, int, int) override {}
    int RomHoldsOddWordsOnly() override { return 0; }
    int CallLengthAt(int) override { return 0; }
    int IsReturnAt(int) override { return 0; }
    void DisableWatchdogStop() override {}
    int HasTraceBuffer() override { return 0; }
    int ReadTracePointer() override { return 0; }
    void SetTracePointer(int) override {}
    int ReadTraceRecord() override { return 0; }
    uint32_t ReadCycleCounter() override { return 0; }
    void EndStopReads() override {}
    int ReadStopCounters(int*, uint32_t*) override { return 0; }
    // A reference has to name a real object, so the link's own slots are handed out.
    DbgBreakSlots& Breaks() override { return DbgLinkBreakSlots(); }

    // Filled on the run thread without a lock; read it only after DbgJoinWorkers.
    std::vector<std::string> calls;

private:
    void Record(const char* how, DbgRunOp op)
    {
        // The operation is written as its enum value: Playback(StepOver) on "simulator" gives
        // "simulator playback 1". Renumbering DbgRunOp would therefore break the expected strings.
        calls.push_back(name_ + " " + how + " " + std::to_string(static_cast<int>(op)));
    }
    std::string name_;
};

struct CommandCase {
    const char* name;
    int iceAttached;
    int runState;
    DbgRunOp op;
    const char* call;  // what the chosen target was asked
};

class TargetCommandTest : public RunLaunchTest, public ::testing::WithParamInterface<CommandCase> {
protected:
    void TearDown() override
    {
        // The order matters: a worker may still be using the targets, so it is joined before they
        // are replaced. The recording targets were locals of the test body and are already
        // destroyed, so g_DbgTargets must not keep pointing at them.
        DbgJoinWorkers();
        DbgInstallTargets();
        RunLaunchTest::TearDown();
    }
};

// The run thread gives the command to the target the session chose, replayed from its trace during playback.
TEST_P(TargetCommandTest, TheRunThreadGivesTheCommandToTheActiveTarget)
{
    RecordingTarget simulator("simulator");
    RecordingTarget emulator("emulator");
    g_DbgTargets = {&simulator, &emulator};
    g_IceAttached = GetParam().iceAttached;
    AppSetRunState(GetParam().runState);
    ASSERT_TRUE(DbgStartTargetRun(GetParam().op));
    DbgJoinWorkers();
    std::vector<std::string> calls = simulator.calls;
    // Both lists are joined into one that must hold exactly one entry, so a command sent to the
    // wrong target, to both or twice fails the case.
    calls.insert(calls.end(), emulator.calls.begin(), emulator.calls.end());
    EXPECT_EQ(calls, std::vector<std::string>{GetParam().call});
}

// Attachment picks the target and the run state picks the method. In EmulatorPlaybackGo, 1 selects
// the emulator, kRunTrace selects Playback and Go has the value 3, hence "emulator playback 3".
INSTANTIATE_TEST_SUITE_P(
    Commands, TargetCommandTest,
    ::testing::Values(CommandCase{"SimulatorStepInto", 0, kRunStopped, DbgRunOp::StepInto, "simulator run 0"},
                      CommandCase{"SimulatorGo", 0, kRunStopped, DbgRunOp::Go, "simulator run 3"},
                      CommandCase{"SimulatorRunToCursor", 0, kRunStopped, DbgRunOp::RunToCursor, "simulator run 4"},
                      CommandCase{"SimulatorPlaybackStepOver", 0, kRunTrace, DbgRunOp::StepOver,
                                  "simulator playback 1"},
                      CommandCase{"EmulatorStepOut", 1, kRunStopped, DbgRunOp::StepOut, "emulator run 2"},
                      CommandCase{"EmulatorPlaybackGo", 1, kRunTrace, DbgRunOp::Go, "emulator playback 3"}),
    CaseNamed{});

// A plain run clears the cursor target; Run to Cursor keeps the one it was given.
TEST_F(RunLaunchTest, OnlyRunToCursorKeepsTheCursorTarget)
{
    FakeIceDispatch fake;
    fake.Attach();
    g_PcSourcePos.Set(0, 2);
    ASSERT_TRUE(DbgStartTargetRun(DbgRunOp::RunToCursor));
    EXPECT_EQ(g_PcSourcePos.line, 2u);
    // Set anew, so that the 0 found after Go can only come from Go itself.
    g_PcSourcePos.Set(0, 2);
    ASSERT_TRUE(DbgStartTargetRun(DbgRunOp::Go));
    EXPECT_EQ(g_PcSourcePos.line, 0u);
    EXPECT_EQ(fake.Take(), (std::vector<std::string>{"runToCursor", "go"}));
}

TEST_F(RunLaunchTest, TheEmulatorTargetCallsTheDispatchers)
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
    // Clearing the position is not enough for this case: the record at the PC's address also has
    // to stop marking a code line.
    ImgGetSourceRecord(0)->state = 1;
    EXPECT_FALSE(DbgStartTargetRun(DbgRunOp::Go));
    EXPECT_TRUE(fake.Take().empty());
    EXPECT_EQ(g_TargetBusy, 0);
    EXPECT_TRUE(frame.Take().empty());
}

// A worker that outlasts the launcher's wait and is never joined, as when the main window never closes.
void ABriefRun()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(RunLaunchTest, AProgramThatEndsWithoutClosingItsWindowEndsCleanlyAfterARun)
{
    // The statement runs in a child process, so neither std::exit nor the unjoined worker touches
    // the other tests. With a delay of 0 the launcher returns while the worker still sleeps; a
    // std::thread left joinable at static destruction would call std::terminate, and the exit code
    // would not be 0.
    EXPECT_EXIT(
        {
            g_DbgRunWindowDelayMs = 0;
            DbgLaunchWorkerThread(ABriefRun);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The fake's Go runs until it is asked to stop.
void RunUntilStopped()
{
    // Ends only on a stop request, so a test using this must call DbgBreakExecution before
    // DbgJoinWorkers, or the join never returns.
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
    // StartRow has returned while the worker is still running, so the busy flag is seen set.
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
    // No join comes first: the flags must already be down when the launcher returns.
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
    // With no delay the run surely outlasts the wait, so only g_AutoRunActive can keep the window
    // away.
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
    // One answer for each box: Retry leads to a second question, Cancel gives up.
    answers = {kIdRetry, kIdCancel};
    EXPECT_FALSE(DbgStopDebugging());
    EXPECT_EQ(g_DebugSessionOpen, 1);
    EXPECT_EQ(boxes, (std::vector<std::string>(2, "Simulate not stop, do you want to retry.")));
    EXPECT_EQ(boxTypes[0], kMbRetryCancel | kMbIconQuestion);
    // One short wait, then a long one for each of the two boxes. There is no "editorLayout",
    // because the session stays open.
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{"sleep 100", "sleep 1000", "sleep 1000"}));
    EXPECT_EQ(g_StopRequest, 1);
}

TEST_F(RunLaunchTest, StopDebuggingEndsTheSessionOnceTheTargetStops)
{
    g_DebugSessionOpen = 1;
    g_TargetBusy = 1;
    // The sleep hook plays the target's part. The stop request is already set at the first wait,
    // so the target goes idle there, and neither a long wait nor a box follows.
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

// Only the first row meets all three conditions; each of the others changes just one of them, and
// the key must then pass.
INSTANTIATE_TEST_SUITE_P(Keys, RunKeyboardTest,
                         ::testing::Values(KeyCase{"RepeatedPressDuringRun", 1, true, true, true},
                                           KeyCase{"FirstPressDuringRun", 1, true, false, false},
                                           KeyCase{"ReleaseDuringRun", 1, false, true, false},
                                           KeyCase{"RepeatedPressWithoutRun", 0, true, true, false}),
                         CaseNamed{});

}  // namespace
