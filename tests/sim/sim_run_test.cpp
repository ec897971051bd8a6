// The run routines on a worker thread, as the debugger runs them: where Step Into, Step Over, Step Out, Run to
// Cursor and Go stop, Break from another thread, breakpoints and count triggers, error stops and their texts, the
// stop on an address without code (which takes the instruction back whole), the finish through code without
// source lines, the chip reset, and programs whose timer interrupt and watchdog are checked to the cycle.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "asm/asm_globals.h"
#include "asm/report.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "chip/chip_select.h"
#include "ice/ice_services.h"
#include "platform/ide_services.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "sim/run_services.h"
#include "sim/sim_clock.h"
#include "sim/sim_clock_fixture.h"
#include "sim/sim_exec_fixture.h"
#include "sim/sim_run.h"
#include "support/asm_fixture.h"
#include "support/param_names.h"
#include "support/program_runner.h"
#include "support/sim_run_harness.h"

namespace {

// Program words by the instruction table's opcodes.
constexpr uint16_t Nop() { return 0x0000; }
constexpr uint16_t MovAI(uint8_t i) { return static_cast<uint16_t>(0x2D00 | i); }
constexpr uint16_t B0MovMA(uint8_t m) { return static_cast<uint16_t>(0x2F00 | m); }
constexpr uint16_t B0Bset(uint8_t m, int bit) { return static_cast<uint16_t>(0x6800 | bit << 8 | m); }
constexpr uint16_t B0Bclr(uint8_t m, int bit) { return static_cast<uint16_t>(0x6000 | bit << 8 | m); }
constexpr uint16_t Incms(uint8_t m) { return static_cast<uint16_t>(0x1600 | m); }
constexpr uint16_t Decms(uint8_t m) { return static_cast<uint16_t>(0x2600 | m); }
constexpr uint16_t Jmp(uint16_t target) { return static_cast<uint16_t>(0x8000 | target); }
constexpr uint16_t Call(uint16_t target) { return static_cast<uint16_t>(0xC000 | target); }
constexpr uint16_t Ret() { return 0x0E00; }
constexpr uint16_t Reti() { return 0x0F00; }
constexpr uint16_t DebugCommand() { return 0x001F; }

constexpr uint32_t kFile = 1;
constexpr uint8_t kBreakMark = 4;

class SimRunFixture : public SimExecFixture {
protected:
    void SetUp() override
    {
        SimExecFixture::SetUp();
        clock_.Apply();
        g_SimRunHooks = SimRunHooks{};
        g_DbgCountTriggerHook = nullptr;
        g_DbgCursorTarget = DbgSourcePosition{};
        g_DbgCurrentPosition = DbgSourcePosition{};
        Reset();
    }

    void TearDown() override
    {
        g_SimRunHooks = SimRunHooks{};
        g_DbgCountTriggerHook = nullptr;
        clock_.Restore();
        g_RunState = 0;
        g_TargetBusy = 0;
        g_StopRequest = 0;
        SimExecFixture::TearDown();
    }

    // The debug session's chip reset, on the run thread as the debugger makes it.
    void Reset()
    {
        ASSERT_TRUE(harness.Run(SimResetChip));
        g_StopRequest = 0;
    }

    // Places words from `at` on, as instruction starts with consecutive lines from `line` on.
    static void Code(uint32_t at, std::initializer_list<uint16_t> words, uint32_t line)
    {
        for (uint16_t w : words) {
            g_CodeWords[at] = w;
            g_SourceRecords[at].Set(kFile, line++);
            ++at;
        }
    }
    static void MarkBreakpoint(uint32_t at) { g_SourceRecords[at].state = kBreakMark; }

    bool Run(SimRunHarness::Routine routine) { return harness.Run(routine); }

    static uint32_t Pc() { return g_SimCpu.pc; }
    static uint32_t Cycles() { return g_SimCpu.cycleCount; }

    SimRunHarness harness;

private:
    SimTestClockSettings clock_;
};

// ---- single steps --------------------------------------------------------------------------------------------------

TEST_F(SimRunFixture, StepIntoExecutesOneInstruction)
{
    Code(0, {MovAI(5), Nop()}, 10);
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(g_SimCpu.a, 5u);
    EXPECT_EQ(Pc(), 1u);
    EXPECT_EQ(Cycles(), 1u);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
    EXPECT_EQ(g_DbgCurrentPosition.line, 11u);
    EXPECT_EQ(g_DbgCurrentPosition.file, kFile);
    EXPECT_EQ(g_TargetBusy.load(), 0);
    // The PC is mirrored into PCL and PCH for the views.
    EXPECT_EQ(g_SimRam[kRegPcl], 1u);
    EXPECT_EQ(g_SimRam[kRegPch], 0u);
}

TEST_F(SimRunFixture, StepIntoAtAHaltedCpuRunsOneHaltCycleAndNoInstruction)
{
    Code(0, {MovAI(5), Nop()}, 1);
    g_SimRam[kRegP0] = 0xFF;  // no pin asks to wake the CPU
    g_RunState = kRunHaltStopped;
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(g_SimCpu.a, 0u);
    EXPECT_EQ(Pc(), 0u);
    EXPECT_EQ(Cycles(), 1u);
    EXPECT_EQ(g_RunState.load(), kRunHaltStopped);
}

TEST_F(SimRunFixture, HaltedCpuWakesOnATimerRequest)
{
    // T0 at its fastest rate from 0xFF: the second halt cycle wraps it; the request wakes the CPU.
    Masks(kRegT0m, 0xFF, 0xFF);
    Masks(kRegInten, 0xFF, 0xFF);
    g_SimRam[kRegInten] = 0x10;
    Write(kRegT0m, 0xF0);
    g_SimRam[kRegT0c] = 0xFF;
    g_SimRam[kRegP0] = 0xFF;
    Code(0, {MovAI(5), Nop()}, 1);
    g_RunState = kRunHaltStopped;
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(g_RunState.load(), kRunHaltStopped);
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(Cycles(), 2u);
    EXPECT_NE(g_SimRam[kRegIntrq] & 0x10, 0u);
    EXPECT_EQ(g_RunState.load(), kRunStopped);  // awake: the next step runs an instruction
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(g_SimCpu.a, 5u);
}

// ---- Step Over and Step Out ----------------------------------------------------------------------------------------

class SimStepOverTest : public SimRunFixture {
protected:
    void SetUp() override
    {
        SimRunFixture::SetUp();
        Code(0, {Call(0x10), Nop(), Nop()}, 1);
        Code(0x10, {Nop(), Nop(), Ret()}, 20);
    }
};

TEST_F(SimStepOverTest, StopsAtTheLineAfterTheCall)
{
    ASSERT_TRUE(Run(SimStepOver));
    EXPECT_EQ(Pc(), 1u);
    EXPECT_EQ(Cycles(), 2u + 1 + 1 + 2);
    EXPECT_EQ(g_SimRam[kRegStkp] & 0x0F, 0x0Fu);
    EXPECT_EQ(g_DbgCurrentPosition.line, 2u);
}

TEST_F(SimStepOverTest, StopsAtABreakpointInTheRoutine)
{
    MarkBreakpoint(0x11);
    ASSERT_TRUE(Run(SimStepOver));
    EXPECT_EQ(Pc(), 0x11u);
    EXPECT_EQ(g_SimRunControl.breakpointResult, 1);
    EXPECT_EQ(g_SimRam[kRegStkp] & 0x0F, 0x0Eu);
}

TEST_F(SimStepOverTest, OverAPlainInstructionIsOneStep)
{
    ASSERT_TRUE(Run(SimStepOver));
    ASSERT_TRUE(Run(SimStepOver));
    EXPECT_EQ(Pc(), 2u);
    EXPECT_EQ(Cycles(), 7u);
}

TEST_F(SimRunFixture, StepOutReturnsToTheCallerOfTheCurrentRoutine)
{
    Code(0, {Call(0x10), Nop()}, 1);
    Code(0x10, {Call(0x20), Nop(), Ret()}, 10);
    Code(0x20, {Nop(), Nop(), Nop(), Ret()}, 20);
    ASSERT_TRUE(Run(SimStepInto));
    ASSERT_TRUE(Run(SimStepInto));
    ASSERT_EQ(Pc(), 0x20u);
    ASSERT_TRUE(Run(SimStepOut));
    EXPECT_EQ(Pc(), 0x11u);
    EXPECT_EQ(g_SimRunControl.stepOutDone, 1);
    EXPECT_EQ(g_SimRam[kRegStkp] & 0x0F, 0x0Eu);
    ASSERT_TRUE(Run(SimStepOut));
    EXPECT_EQ(Pc(), 1u);
}

TEST_F(SimRunFixture, StepOutStopsAtABreakpointFirst)
{
    Code(0, {Call(0x10), Nop()}, 1);
    Code(0x10, {Nop(), Nop(), Ret()}, 10);
    MarkBreakpoint(0x11);
    ASSERT_TRUE(Run(SimStepInto));
    ASSERT_TRUE(Run(SimStepOut));
    EXPECT_EQ(Pc(), 0x11u);
    EXPECT_EQ(g_SimRunControl.stepOutDone, 0);
}

// ---- Run to Cursor and Go ------------------------------------------------------------------------------------------

TEST_F(SimRunFixture, RunToCursorStopsAtTheCursorLine)
{
    Code(0, {Nop(), Nop(), Nop(), Nop(), Nop(), Jmp(0)}, 1);
    g_DbgCursorTarget = {4, kFile};
    ASSERT_TRUE(Run(SimRunToCursor));
    EXPECT_EQ(Pc(), 3u);
    EXPECT_EQ(Cycles(), 3u);
}

TEST_F(SimRunFixture, GoStopsAtABreakpoint)
{
    Code(0, {Nop(), Nop(), Nop(), Nop(), Jmp(0)}, 1);
    MarkBreakpoint(3);
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 3u);
    EXPECT_EQ(Cycles(), 3u);
    EXPECT_EQ(g_SimGoFlag, 0);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
}

TEST_F(SimRunFixture, GoRunsUntilBreak)
{
    Code(0, {Nop(), Jmp(0)}, 1);
    harness.Start(SimGo);
    ASSERT_TRUE(harness.WaitUntilRunning());
    harness.Break();
    ASSERT_TRUE(harness.Wait());
    EXPECT_LE(Pc(), 1u);
    EXPECT_GT(Cycles(), 0u);
    EXPECT_EQ(g_SimRunControl.errorStop, 0);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
}

TEST_F(SimRunFixture, GoStopsAfterAQueuedBreakCommand)
{
    g_SimExecHooks.runSimulatorCommand = [](uint32_t) { g_SimRunControl.breakpointResult = 1; };
    Code(0, {Nop(), Nop(), DebugCommand(), Jmp(3)}, 1);
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 3u);
    EXPECT_EQ(Cycles(), 3u);
}

TEST_F(SimRunFixture, CountTriggerBreaksWhenItsCountIsReached)
{
    static int calls;
    calls = 0;
    g_DbgCountTriggerHook = [](int slot) { return slot == 2 && ++calls == 3 ? 1 : 0; };
    Code(0, {Nop(), Jmp(0)}, 1);
    g_SourceRecords[0].state = kDbgCountTriggerBase + 2;
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 0u);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Cycles(), 9u);
}

TEST_F(SimRunFixture, CallOverflowDuringGoStopsOnTheCall)
{
    Code(0, {Nop(), Call(1)}, 1);
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 1u);
    EXPECT_EQ(g_SimRunControl.stopReason, kSimStopReasonHardError);
    EXPECT_STREQ(SimGetErrorText(), "Stack Over Range !!!");
    EXPECT_EQ(g_SimRam[kRegStkp] & 0x0F, 7u);  // eight levels pushed, the ninth refused
    EXPECT_EQ(Cycles(), 1u + 8 * 2);
    EXPECT_EQ(g_DbgCurrentPosition.line, 0u);
    EXPECT_EQ(g_DbgCurrentPosition.file, 0u);
}

TEST_F(SimRunFixture, HookedServicesAreCalledAroundTheRun)
{
    static std::vector<std::string> log;
    log.clear();
    g_SimRunHooks.startPacing = [] { log.push_back("pace-start"); };
    g_SimRunHooks.resetDebugOutput = [] { log.push_back("output-reset"); };
    g_SimRunHooks.closeDebugOutput = [] { log.push_back("output-close"); };
    g_SimRunHooks.enableSound = [](int on) { log.push_back(on ? "sound-on" : "sound-off"); };
    g_SimRunHooks.releaseHeldKeys = [] { log.push_back("release"); };
    Code(0, {Nop(), Nop()}, 1);
    MarkBreakpoint(1);
    ASSERT_TRUE(Run(SimGo));
    const std::vector<std::string> expected = {"output-reset", "pace-start", "sound-on", "sound-off", "release",
                                               "output-close"};
    EXPECT_EQ(log, expected);
}

// ---- the stop without code -----------------------------------------------------------------------------------------

struct NoCodeCase {
    const char* name;
    std::vector<uint16_t> words;  // from address 0, one line each
    SimRunHarness::Routine routine;
    uint32_t stopPc;              // the instruction that left the code
    uint32_t noCodePc;            // where it went
    uint32_t cyclesBefore;        // cycles of the instructions before it
};

class SimNoCodeTest : public SimRunFixture, public ::testing::WithParamInterface<NoCodeCase> {};

// The instruction that went where there is no code is taken back whole: the PC, the stack, the data memory and the
// cycles are as before it, and stepping it again applies it once.
TEST_P(SimNoCodeTest, StopTakesTheInstructionBackWhole)
{
    const NoCodeCase& c = GetParam();
    uint32_t at = 0;
    for (uint16_t w : c.words) {
        Code(at, {w}, at + 1);
        ++at;
    }
    ASSERT_TRUE(Run(c.routine));
    EXPECT_EQ(Pc(), c.stopPc);
    EXPECT_EQ(g_SimRunControl.noCodePc, c.noCodePc);
    EXPECT_EQ(Cycles(), c.cyclesBefore);
    EXPECT_EQ(g_SimRam[kRegStkp], 0x7Fu);
    EXPECT_EQ(g_SimRam[0xFE], 0u);
    EXPECT_EQ(g_SimRam[0x10], 0u);
    EXPECT_EQ(g_StopRequest.load(), 1);
    EXPECT_STREQ(SimGetErrorText(), "No Code Here, please check PFLAG state !!!");
    EXPECT_EQ(g_RunState.load(), kRunStopped);
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, SimNoCodeTest,
    ::testing::Values(NoCodeCase{"CallStepped", {Call(0x100)}, SimStepInto, 0, 0x100, 0},
                      NoCodeCase{"CallInGo", {Nop(), Call(0x100)}, SimGo, 1, 0x100, 1},
                      NoCodeCase{"JumpStepped", {Jmp(0x200)}, SimStepInto, 0, 0x200, 0},
                      NoCodeCase{"IncrementFallingOffTheCode", {Nop(), Incms(0x10)}, SimGo, 1, 2, 1},
                      NoCodeCase{"IncrementSteppedOver", {Incms(0x10)}, SimStepOver, 0, 1, 0}),
    CaseNamed{});

TEST_F(SimRunFixture, CallSteppedAgainAfterTheFixPushesOnce)
{
    Code(0, {Call(0x100)}, 1);
    ASSERT_TRUE(Run(SimStepInto));
    ASSERT_EQ(Pc(), 0u);
    Code(0x100, {Nop()}, 50);
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(Pc(), 0x100u);
    EXPECT_EQ(g_SimRam[kRegStkp], 0x7Eu);
    EXPECT_EQ(g_SimRam[0xFE], 1u);  // the one return address
    EXPECT_EQ(g_SimRam[0xFF], 0u);
    EXPECT_EQ(Cycles(), 2u);
    EXPECT_EQ(g_DbgCurrentPosition.line, 50u);
}

// ---- code without source lines ---------------------------------------------------------------------------------

TEST_F(SimRunFixture, StepCarriesThroughCodeWithoutSourceLines)
{
    g_DebugSessionOpen = 1;
    Code(0, {MovAI(1), Nop(), Nop(), Nop()}, 10);
    g_SourceRecords[1].line = 0xFFFFFFFFu;
    g_SourceRecords[2].line = 0xFFFFFFFEu;
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(Pc(), 3u);
    EXPECT_EQ(Cycles(), 3u);
    EXPECT_EQ(g_DbgCurrentPosition.line, 13u);
    EXPECT_EQ(g_StopRequest.load(), 0);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
}

TEST_F(SimRunFixture, WithoutASessionTheMarkerLineIsWhereTheStepStops)
{
    Code(0, {MovAI(1), Nop(), Nop()}, 10);
    g_SourceRecords[1].line = 0xFFFFFFFFu;
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(Pc(), 1u);
    EXPECT_EQ(g_DbgCurrentPosition.line, 0xFFFFFFFFu);
}

struct EmulatorFinishCase {
    const char* name;
    void (*emulatorRun)();  // the emulator's run to a source line
    uint32_t pc;             // where the finish leaves the PC
    uint32_t line;
};

class SimEmulatorFinishTest : public SimRunFixture, public ::testing::WithParamInterface<EmulatorFinishCase> {
protected:
    void TearDown() override
    {
        g_IceRunToSourceLine = nullptr;
        g_IceAttached = 0;
        SimRunFixture::TearDown();
    }
};

// With an emulator attached the finish lets the emulator run to the next line; an emulator that does not move
// ends the finish instead of holding the run thread.
TEST_P(SimEmulatorFinishTest, FinishRunsTheEmulator)
{
    g_DebugSessionOpen = 1;
    Code(0, {MovAI(1), Nop(), Nop(), Nop()}, 10);
    g_SourceRecords[1].line = 0xFFFFFFFFu;
    g_SourceRecords[2].line = 0xFFFFFFFFu;
    g_IceRunToSourceLine = GetParam().emulatorRun;
    g_IceAttached = 1;
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(Pc(), GetParam().pc);
    EXPECT_EQ(g_DbgCurrentPosition.line, GetParam().line);
    EXPECT_EQ(Cycles(), 1u);  // the simulator itself ran only the stepped instruction
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, SimEmulatorFinishTest,
    ::testing::Values(EmulatorFinishCase{"RunsToTheNextLine", [] { g_SimCpu.pc = 3; }, 3, 13},
                      EmulatorFinishCase{"StandsStill", [] {}, 1, 0xFFFFFFFFu},
                      EmulatorFinishCase{"NoEmulatorLink", nullptr, 1, 0xFFFFFFFFu}),
    CaseNamed{});

// ---- the debugger's services -----------------------------------------------------------------------------------

TEST(DbgRamAccessRingTest, KeepsTheLast64AddressesAndIgnoresMinusOne)
{
    DbgClearRamAccessRing();
    DbgRecordRamAccess(0xFFFFFFFFu);
    EXPECT_EQ(DbgRamAccessCount(), 0);
    for (uint32_t a = 1; a <= 70; ++a)
        DbgRecordRamAccess(a);
    ASSERT_EQ(DbgRamAccessCount(), kDbgRamAccessRingSize);
    EXPECT_EQ(DbgRamAccessAt(0), 7u);
    EXPECT_EQ(DbgRamAccessAt(63), 70u);
    EXPECT_EQ(DbgRamAccessAt(64), 0xFFFFFFFFu);
    DbgClearRamAccessRing();
    EXPECT_EQ(DbgRamAccessCount(), 0);
}

// ---- chip reset ----------------------------------------------------------------------------------------------------

TEST_F(SimRunFixture, ChipResetStartsTheClockAndTheRegistersAgain)
{
    Code(0, {MovAI(3), Call(0x10), Nop()}, 1);
    Code(0x10, {Nop()}, 10);
    ASSERT_TRUE(Run(SimStepInto));
    ASSERT_TRUE(Run(SimStepInto));
    ASSERT_EQ(Pc(), 0x10u);
    DbgRecordRamAccess(0x10);
    ASSERT_TRUE(Run(SimResetChip));
    EXPECT_EQ(Pc(), 0u);
    EXPECT_EQ(Cycles(), 0u);
    EXPECT_EQ(g_SimMilliseconds, 0u);
    EXPECT_EQ(g_SimRam[kRegStkp], 0x7Fu);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
    EXPECT_EQ(g_DbgCurrentPosition.line, 1u);
    EXPECT_EQ(DbgRamAccessCount(), 0);
}

// ---- programs driven by the timers -----------------------------------------------------------------------------

// T0 at its fastest rate (a count every second cycle) requests its interrupt every 512 cycles; the service routine
// at 8 clears the request and returns. The prologue (cycles 1-5) enables T0 at cycle 2, so the first wrap comes
// at cycle 2 + 511 = 513, in the second cycle of a JMP; the entry takes cycles 514-516.
class SimTimerInterruptTest : public SimRunFixture {
protected:
    void SetUp() override
    {
        SimRunFixture::SetUp();
        g_SimRegisterMasksLoaded = 1;
        for (uint32_t reg : {kRegT0m, kRegIntrq, kRegInten})
            Masks(reg, 0xFF, 0xFF);
        Reset();
        g_SimClock.watchdogEnable = 0;
        Code(0, {MovAI(0xF0), B0MovMA(kRegT0m), MovAI(0x10), B0MovMA(kRegInten), B0Bset(kRegStkp, 7), Jmp(5)}, 1);
        Code(8, {B0Bclr(kRegIntrq, 4), Reti()}, 20);
        MarkBreakpoint(8);
    }
};

TEST_F(SimTimerInterruptTest, InterruptsAreTakenAtTheirCycles)
{
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 8u);
    EXPECT_EQ(Cycles(), 516u);
    EXPECT_EQ(g_SimRam[kRegStkp] & 0x80, 0u);  // GIE cleared by the entry
    EXPECT_EQ(g_SimRam[0xFE], 5u);             // the return address: the JMP
    EXPECT_EQ(g_SimRam[kRegT0c], 1u);          // counting went on through the entry
    EXPECT_EQ(g_DbgCurrentPosition.line, 20u);

    // Cleared, returned (cycles 517-519); the second wrap comes 512 cycles after the first, at 1025, again in a
    // JMP's second cycle.
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 8u);
    EXPECT_EQ(Cycles(), 1028u);
    EXPECT_EQ(g_SimRam[kRegStkp] & 0x0F, 0x0Eu);
}

TEST_F(SimTimerInterruptTest, NoInterruptWhileGieIsClear)
{
    g_CodeWords[4] = Nop();  // GIE stays clear
    // A count trigger on the JMP stops the run at its 400th pass (cycle 5 + 399 * 2), long after three wraps: the
    // request stays pending and nothing is entered.
    static int passes;
    passes = 0;
    g_DbgCountTriggerHook = [](int) { return ++passes == 400 ? 1 : 0; };
    g_SourceRecords[5].state = kDbgCountTriggerBase;
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 5u);
    EXPECT_EQ(Cycles(), 803u);
    EXPECT_NE(g_SimRam[kRegIntrq] & 0x10, 0u);
    EXPECT_EQ(g_SimRam[kRegStkp] & 0x0F, 0x0Fu);
}

// The same timer program written as a source and built by the assembler for the QL3P7077 as we ship it: a jump
// over the vectors, seven NOPs, the service routine at 8, then the prologue and the loop. Its description declares
// no timer registers yet, so the test gives T0M, INTRQ and INTEN their masks as a description would. The jump takes
// cycles 1-2 and T0 starts with the write at cycle 4, so its first wrap comes at cycle 3 + 512 = 515, in a loop
// JMP's second cycle, and the entry ends at cycle 518; the second comes 512 cycles later.
class SimAssembledProgramTest : public SimRunFixture {
protected:
    void SetUp() override
    {
        SimRunFixture::SetUp();
        SetIdeUiServices(&ui);
        AsmResetReporting();
        g_BuildLinesPosted = g_WarningCount = g_ErrorCount = 0;
        AppSetProgramFolder(program.folder());
    }

    void TearDown() override
    {
        AppSetProgramFolder("");
        SetIdeUiServices(nullptr);
        g_TargetPath.clear();
        ChipResetAttributes();
        SimRunFixture::TearDown();
    }

    // Builds the source in the program's work folder; true when the build succeeded.
    bool Build(const std::string& name, const std::string& source)
    {
        const std::string path = program.workFolder() + "/" + name;
        WriteFileBytes(path, source);
        g_TargetPath = path;
        return BuildAssembleTarget(path) == 1;
    }

    std::vector<std::string> PaneTexts() const { return PaneTextsOf(ui); }

    HeadlessIdeUi ui;
    ProgramFolderCopy program;
};

TEST_F(SimAssembledProgramTest, TimerInterruptsOfAnAssembledProgramComeAtTheirCycles)
{
    const std::string source = "        CHIP    QL3P7077\n"
                               "        JMP     start\n"
                               "        NOP\n        NOP\n        NOP\n        NOP\n        NOP\n        NOP\n"
                               "        NOP\n"
                               "isr:    B0BCLR  0xC8.4\n"
                               "        RETI\n"
                               "start:  MOV     A, #0xF0\n"
                               "        B0MOV   0xD8, A\n"
                               "        MOV     A, #0x10\n"
                               "        B0MOV   0xC9, A\n"
                               "        B0BSET  0xDF.7\n"
                               "loop:   JMP     loop\n";
    ASSERT_TRUE(Build("TIMER.ASM", source)) << ::testing::PrintToString(PaneTexts());
    ASSERT_EQ(g_CodeWords[8], B0Bclr(kRegIntrq, 4));
    ASSERT_EQ(g_SourceRecords[8].line, 10u);

    g_DebuggerMode = 1;
    SimResetOpcodeMap();
    for (uint32_t reg : {kRegT0m, kRegIntrq, kRegInten})
        Masks(reg, 0xFF, 0xFF);
    Reset();
    MarkBreakpoint(8);

    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 8u);
    EXPECT_EQ(Cycles(), 518u);
    EXPECT_EQ(g_SimRam[0xFE], 15u);  // the return address: the loop's JMP
    EXPECT_EQ(g_DbgCurrentPosition.line, 10u);
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 8u);
    EXPECT_EQ(Cycles(), 1030u);
}

// The watchdog on its slow clock (32 counts per second) at 3,200 cycles per second counts every 100 cycles from
// OSCM's write at cycle 2 on; its 16th count, at cycle 1,601, stops the run on the JMP that was running.
class SimWatchdogRunTest : public SimRunFixture {
protected:
    void SetUp() override
    {
        SimRunFixture::SetUp();
        g_CfgHighClock = 3200;
        g_SimRegisterMasksLoaded = 1;
        Masks(kRegOscm, 0xFF, 0xFF);
        Reset();
        ASSERT_EQ(g_SimClock.watchdogEnable, 1u);
    }
};

TEST_F(SimWatchdogRunTest, OverflowStopsTheRun)
{
    Code(0, {MovAI(0x80), B0MovMA(kRegOscm), Jmp(2)}, 1);
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Cycles(), 1601u);
    EXPECT_EQ(Pc(), 2u);
    EXPECT_EQ(g_SimRunControl.stopReason, kSimStopReasonHardError);
    EXPECT_STREQ(SimGetErrorText(), "Watch dog overflow !!!");
}

// Cleared on every turn of a 256-turn loop of 8 cycles, the watchdog never reaches 16 counts; the loop ends at
// cycle 2,048 on its breakpoint.
TEST_F(SimWatchdogRunTest, ClearedWatchdogLetsTheLoopFinish)
{
    Code(0, {MovAI(0xC0), B0MovMA(kRegOscm), Nop(), Nop(), Nop(), Decms(0x10), Jmp(1), Nop()}, 1);
    MarkBreakpoint(7);
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(g_SimRunControl.errorStop, 0);
    EXPECT_EQ(Pc(), 7u);
    EXPECT_EQ(Cycles(), 2048u);
    EXPECT_EQ(g_SimRam[0x10], 0u);
}

// ---- value formatting ----------------------------------------------------------------------------------------------

struct HexCase {
    uint32_t value, size;
    const char* text;
};

class SimFormatHexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(SimFormatHexTest, DigitsFollowTheBitWidth)
{
    char text[16] = "xxxxxxxxxxxxxxx";
    SimFormatHexByWidth(GetParam().value, GetParam().size, text);
    EXPECT_STREQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Widths, SimFormatHexTest,
                         ::testing::Values(HexCase{0x1ABC, 12 << 16, "ABC"}, HexCase{0x1ABC, 0, ""},
                                           HexCase{0x1ABC, 0x0000FFFF, ""}, HexCase{0x15, 1 << 16, "5"},
                                           HexCase{0x1F5, 8 << 16 | 1, "F5"}, HexCase{0x12345, 16 << 16, "2345"},
                                           HexCase{0x7654321, 25 << 16, "7654321"},
                                           HexCase{0xF7654321, 28 << 16, "7654321"},
                                           HexCase{0xF7654321, 0x1CFFFF, "7654321"},
                                           HexCase{0xF7654321, 0x1D0000, "F7654321"},
                                           HexCase{0x12, 32 << 16, "00000012"}),
    CaseNamedBy<&HexCase::text>{});

}  // namespace
