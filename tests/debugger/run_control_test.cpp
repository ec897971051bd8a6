// Run control on the simulator with a program built by the build driver: the first command opens the session,
// then the program is stepped, run to a breakpoint, run and broken, traced back and forward, run to the cursor,
// its PC moved, and the session stopped. The program is built once for every case; each case starts from a
// reset of its own. Also: the target that playback replays on, the 50 ms rule of the launcher, Stop Debugging's
// retries, the keyboard filter and the scripted run.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "asm/base/report.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "debugger/built_program_fixture.h"
#include "debugger/source_lines.h"
#include "debugger/trace_commands.h"
#include "platform/command_ids.h"
#include "platform/ide_services.h"
#include "platform/paths.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"
#include "support/ice_dispatch_fake.h"
#include "support/param_names.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace {

// The program's lines and their code addresses (the jump at 0, then from 8 on).
const char kProgram[] = "        CHIP    QL3P7077\n"     // 1
                        "        JMP     start\n"        // 2   address 0
                        "        ORG     8\n"            // 3
                        "start:  MOV     A, #0x11\n"     // 4   8
                        "        B0MOV   0x20, A\n"      // 5   9
                        "        CALL    helper\n"       // 6   10
                        "loop:   B0MOV   0x21, A\n"      // 7   11
                        "        JMP     loop\n"         // 8   12
                        "helper: MOV     A, #0x22\n"     // 9   13
                        "        RET\n";                 // 10  14

class RunControlProgramTest : public BuiltProgramFixture {
protected:
    void SetUp() override
    {
        SetUpProgram("RUNCTL.ASM");
        BuildSource(kProgram);
        ASSERT_EQ(DbgFindLineAddress(0, 4), 8);
    }

    // The first command of a session only resets.
    void OpenSession()
    {
        DbgStartRunCommand(kRowStepInto);
        ASSERT_EQ(g_DebugSessionOpen, 1);
        ASSERT_EQ(g_SimCpu.pc, 0u);
        frame.Take();
    }

    unsigned Line() const { return g_PcSourcePos.line; }
};

TEST_F(RunControlProgramTest, TheFirstStepOpensTheSessionAndOnlyResets)
{
    g_SimCpu.pc = 0x123;
    DbgStartRunCommand(kRowStepInto);
    EXPECT_EQ(g_DebugSessionOpen, 1);
    EXPECT_EQ(g_TargetAttached, 1);
    EXPECT_EQ(g_SimCpu.pc, 0u);
    EXPECT_EQ(g_RunState, kRunStopped);
    // The flags of a finished reset, and what the windows were asked.
    EXPECT_EQ(g_TargetBusy, 0);
    EXPECT_EQ(g_RunThreadActive, 0);
    EXPECT_EQ(g_RunRefreshPending, 0);
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{"debugLayout", "guard", "afterRun", "show 2:0", "refresh"}));
    EXPECT_TRUE(boxes.empty());

    DbgStartRunCommand(kRowStepInto);  // the second one steps
    EXPECT_EQ(g_SimCpu.pc, 8u);
    EXPECT_EQ(Line(), 4u);
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{"guard", "show 4:0", "refresh", "afterRun"}));
}

struct StepCase {
    const char* name;
    std::vector<int> rows;  // the commands after the session opened
    uint32_t pc;
    unsigned line;
};

class RunControlStepTest : public RunControlProgramTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(RunControlStepTest, EndsOnItsLine)
{
    OpenSession();
    for (int row : GetParam().rows)
        DbgStartRunCommand(row);
    EXPECT_EQ(g_SimCpu.pc, GetParam().pc);
    EXPECT_EQ(Line(), GetParam().line);
    EXPECT_EQ(g_RunState, kRunStopped);
    EXPECT_EQ(g_TargetBusy, 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RunControlStepTest,
    ::testing::Values(StepCase{"IntoTheCall", {0, 0, 0, 0}, 13, 9},
                      StepCase{"OverTheCall", {0, 0, 0, 1}, 11, 7},
                      StepCase{"OutOfTheCall", {0, 0, 0, 0, 2}, 11, 7}),
    CaseNamed{});

TEST_F(RunControlProgramTest, GoRunsToABreakpointAndBreakStopsAnEndlessGo)
{
    OpenSession();
    g_SourceRecords[13].state = 77;  // a software breakpoint in sub
    DbgStartRunCommand(kRowGo);
    g_SourceRecords[13].state = 3;
    EXPECT_EQ(g_SimCpu.pc, 13u);
    EXPECT_EQ(Line(), 9u);

    // The loop never ends by itself: the launcher shows the Run window, and Break stops the run.
    g_DbgRunWindowDelayMs = 0;
    DbgStartRunCommand(kRowGo);
    EXPECT_EQ(g_TargetBusy, 1);
    EXPECT_EQ(g_RunKeyboardHook, 1);
    EXPECT_TRUE(frame.Has("runWindow"));
    // Break once the program is in its loop (it stores what the called routine left in A).
    const volatile uint32_t* cell = &g_SimRam[0x21];
    for (int i = 0; i < 20000 && (*cell & 0xFF) != 0x22; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    DbgGoOrBreak();  // F5 while busy breaks
    DbgJoinWorkers();
    EXPECT_EQ(g_TargetBusy, 0);
    EXPECT_EQ(g_RunKeyboardHook, 0);
    EXPECT_EQ(g_RunState, kRunStopped);
    EXPECT_TRUE(g_SimCpu.pc == 11 || g_SimCpu.pc == 12) << g_SimCpu.pc;
    EXPECT_EQ(g_SimRam[0x21] & 0xFF, 0x22u);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(RunControlProgramTest, TheTraceStepsBackAndPlaybackRunsOnTheCallingThread)
{
    OpenSession();
    for (int i = 0; i < 3; ++i)
        DbgStartRunCommand(kRowStepInto);  // 8, 9, 10
    ASSERT_EQ(g_SimCpu.pc, 10u);
    EXPECT_FALSE(DbgTraceCommandEnabled(kCmdTraceNext));
    ASSERT_TRUE(DbgTraceCommandEnabled(kCmdTracePrevSingle));
    DbgRunTraceCommand(kCmdTracePrevSingle);
    EXPECT_EQ(g_SimCpu.pc, 9u);
    EXPECT_EQ(g_RunState, kRunTrace);
    EXPECT_EQ(Line(), 5u);
    EXPECT_TRUE(DbgTraceCommandEnabled(kCmdTraceNext));
    frame.Take();

    // Step Into in playback: no worker, no Run window; the newest record ends playback.
    EXPECT_EQ(&DbgActiveTarget(), g_DbgTargets.simulator);
    DbgStartRunCommand(kRowStepInto);
    EXPECT_EQ(g_SimCpu.pc, 10u);
    EXPECT_NE(g_RunState, kRunTrace);
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{"show 6:0", "refresh"}));
}

TEST_F(RunControlProgramTest, RunToCursorAndPcToCursor)
{
    OpenSession();
    DbgRunToCursor(path_.c_str(), 9);
    EXPECT_EQ(g_SimCpu.pc, 13u);
    EXPECT_EQ(Line(), 9u);

    DbgSetPcToCursor(path_.c_str(), 5);
    EXPECT_EQ(g_SimCpu.pc, 9u);
    EXPECT_EQ(Line(), 5u);
    EXPECT_TRUE(boxes.empty());

    // A line without code, and a file that is not part of the build.
    DbgRunToCursor(path_.c_str(), 3);
    DbgSetPcToCursor(path_.c_str(), 3);
    DbgSetPcToCursor("/nowhere/OTHER.ASM", 4);
    DbgRunToCursor("/nowhere/OTHER.ASM", 4);  // silently
    EXPECT_EQ(boxes, (std::vector<std::string>{"Can't run to here !!!", "Can't change PC to here !!!",
                                               "Can't change PC to the file !!!"}));
    EXPECT_EQ(g_SimCpu.pc, 9u);
}

TEST_F(RunControlProgramTest, StopDebuggingEndsTheSession)
{
    OpenSession();
    EXPECT_TRUE(DbgStopDebugging());
    EXPECT_EQ(g_DebugSessionOpen, 0);
    EXPECT_EQ(g_RunState, kRunIdle);
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{"editorLayout"}));
}

TEST_F(RunControlProgramTest, AnimateStepsUntilABreakpoint)
{
    OpenSession();
    DbgStartRunCommand(kRowStepInto);  // 8
    g_SourceRecords[13].state = 77;    // in the called routine: Step Over's run over the call stops there
    DbgStartAnimate(0);
    EXPECT_EQ(g_AutoRunActive, 1);
    DbgJoinWorkers();
    g_SourceRecords[13].state = 3;
    EXPECT_EQ(g_AutoRunActive, 0);
    EXPECT_EQ(g_TargetBusy, 0);
    EXPECT_EQ(g_SimCpu.pc, 13u);
    EXPECT_FALSE(frame.Has("runWindow"));  // an animated run never shows the Run window
}

// ---- the scripted run ----------------------------------------------------------------------------------------------

TEST_F(RunControlProgramTest, AScriptedRunCommandWithNothingStartedDoesNotWait)
{
    OpenSession();
    g_PcSourcePos.Clear();  // the PC on no code line: no run starts
    EXPECT_FALSE(DbgScriptedRunCommand(kRowGo));
    EXPECT_EQ(g_TargetBusy, 0);
}

struct ScriptCase {
    const char* name;
    const char* command;  // the program's run command after its first instruction
    bool closes;
};

class ScriptedRunTest : public RunControlProgramTest, public ::testing::WithParamInterface<ScriptCase> {};

// `/r`: reset and go; the program's QUIT_ASM closes the main window, its BREAK ends the script.
TEST_P(ScriptedRunTest, RunsTheProgramUntilItsCommand)
{
    const std::string source = std::string("        CHIP    QL3P7077\n"
                                           "        JMP     start\n"
                                           "        ORG     8\n"
                                           "start:  MOV     A, #1\n"
                                           "        .DBG_CMD ") +
                               GetParam().command +
                               "\n"
                               "loop:   JMP     loop\n";
    const std::string script = program_->workFolder() + "/SCRIPT.ASM";
    WriteFileBytes(script, source);
    g_TargetPath = script;
    BuildAssemble(1, 1, 0);
    ASSERT_EQ(g_LastBuildOk, 1) << ::testing::PrintToString(PaneTextsOf(ui));
    frame.Take();

    DbgStartScriptedRun(kScriptResetGo);
    // The script ends by itself: joining its thread waits for the end.
    DbgJoinWorkers();
    EXPECT_EQ(g_ScriptedRunActive, 0);
    EXPECT_EQ(g_AutoRunActive, 0);
    EXPECT_EQ(g_TargetBusy, 0);
    EXPECT_EQ(g_DebugSessionOpen, 1);
    EXPECT_EQ(frame.Has("close"), GetParam().closes);
    EXPECT_FALSE(frame.Has("runWindow"));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptedRunTest,
                         ::testing::Values(ScriptCase{"QuitClosesTheProgram", "QUIT_ASM", true},
                                           ScriptCase{"BreakEndsTheScript", "BREAK", false}),
                         CaseNamed{});

}  // namespace
