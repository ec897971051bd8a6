// The run routines on a worker thread, as the debugger runs them: where Step Into, Step Over, Step Out, Run to
// Cursor and Go stop, Break from another thread, breakpoints and count triggers, error stops and their texts, the
// stop on an address without code (which takes the instruction back whole), the finish through code without
// source lines, the chip reset, and programs whose timer interrupts and watchdog are checked to the cycle.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/run_state.h"
#include "debugger/run_services.h"
#include "sim/sim_host.h"
#include "sim/sim_clock.h"
#include "sim/sim_run.h"
#include "sim/sim_run_fixture.h"
#include "support/param_names.h"
#include "support/sim_test_host.h"

namespace {

// ---- single steps --------------------------------------------------------------------------------------------------

TEST_F(SimRunFixture, StepIntoExecutesOneInstruction)
{
    Code(0, {MovAI(5), Nop()}, 10);
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(g_SimCpu.a, 5u);
    EXPECT_EQ(Pc(), 1u);
    EXPECT_EQ(Cycles(), 1u);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
    EXPECT_EQ(g_PcSourcePos.line, 11u);
    EXPECT_EQ(g_PcSourcePos.file, kFile);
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
    EXPECT_EQ(g_PcSourcePos.line, 2u);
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
    g_PcSourcePos.Set(kFile, 4);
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

// Go stops at a breakpoint whatever kind of step reaches it: the next word, a write, a skip taken or not, a jump, a
// call and a return.
struct GoBreakCase {
    const char* name;
    std::vector<uint16_t> words;  // from address 0, one line each
    uint32_t counter;             // the byte at 0x10 before the run
    uint32_t breakAt;
    uint32_t cycles;              // when the run stops there
};

class SimGoBreakTest : public SimRunFixture, public ::testing::WithParamInterface<GoBreakCase> {};

TEST_P(SimGoBreakTest, StopsOnTheBreakpoint)
{
    const GoBreakCase& c = GetParam();
    CodeFromZero(c.words);
    g_SimRam[0x10] = c.counter;
    MarkBreakpoint(c.breakAt);
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), c.breakAt);
    EXPECT_EQ(Cycles(), c.cycles);
    EXPECT_EQ(g_SimRunControl.breakpointResult, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SimGoBreakTest,
    ::testing::Values(GoBreakCase{"NextWord", {MovAI(1), MovAI(2), MovAI(3), Jmp(0)}, 0, 2, 2},
                      GoBreakCase{"Write", {MovAI(1), B0MovMA(0x11), Nop(), Jmp(0)}, 0, 2, 2},
                      GoBreakCase{"SkipTaken", {Nop(), Incms(0x10), Nop(), Nop(), Jmp(0)}, 0xFF, 3, 3},
                      GoBreakCase{"SkipNotTaken", {Nop(), Incms(0x10), Nop(), Nop(), Jmp(0)}, 0, 2, 2},
                      GoBreakCase{"Jump", {Nop(), Jmp(4), Nop(), Nop(), Nop(), Jmp(0)}, 0, 4, 3},
                      GoBreakCase{"Call", {Nop(), Call(4), Nop(), Nop(), Nop(), Ret()}, 0, 4, 3},
                      GoBreakCase{"Return", {Nop(), Call(4), Nop(), Jmp(0), Ret()}, 0, 2, 5}),
    CaseNamed{});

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
    SimCommandHost host([](uint32_t) { g_SimRunControl.breakpointResult = 1; });
    SimHostScope scope(&host);
    Code(0, {Nop(), Nop(), DebugCommand(), Jmp(3)}, 1);
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 3u);
    EXPECT_EQ(Cycles(), 3u);
}

// A debug-output block: the marker, the JMP over the operand words, and the operand words, data addresses that are
// no instructions (0x0100 does not decode).
class SimDebugBlockTest : public SimRunFixture {
protected:
    void SetUp() override
    {
        SimRunFixture::SetUp();
        outputs = 0;
        g_SimExecHooks.debugOutput = [](int, uint32_t address, uint32_t target) {
            ++outputs;
            EXPECT_EQ(address, 2u);
            EXPECT_EQ(target, 4u);
        };
        hostBefore_ = SimSetHost(&host_);
        Code(0, {0x0012, Jmp(4)}, 1);
        for (uint32_t at : {2u, 3u}) {
            g_CodeWords[at] = static_cast<uint16_t>(0x0100 + at);
            g_SourceRecords[at].state = 1;
        }
        Code(4, {DebugCommand(), Jmp(5)}, 3);
    }
    void TearDown() override
    {
        SimSetHost(hostBefore_);
        SimRunFixture::TearDown();
    }
    static inline int outputs = 0;
    SimCommandHost host_{[](uint32_t) { g_SimRunControl.breakpointResult = 1; }};
    SimHost* hostBefore_ = nullptr;
};

TEST_F(SimDebugBlockTest, GoRunsOverTheBlock)
{
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(g_SimRunControl.errorStop, 0);
    EXPECT_EQ(outputs, 1);
    EXPECT_EQ(Pc(), 5u);
    EXPECT_EQ(Cycles(), 1u + 2 + 1);
}

TEST_F(SimDebugBlockTest, StepIntoStopsOnTheJumpThenLeavesTheBlock)
{
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(Pc(), 1u);
    EXPECT_EQ(g_PcSourcePos.line, 2u);
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(Pc(), 4u);
    EXPECT_EQ(g_PcSourcePos.line, 3u);
    EXPECT_EQ(outputs, 1);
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
    EXPECT_EQ(g_PcSourcePos.line, 0u);
    EXPECT_EQ(g_PcSourcePos.file, 0u);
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
    CodeFromZero(c.words);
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
                      NoCodeCase{"JumpInGo", {Nop(), Jmp(0x200)}, SimGo, 1, 0x200, 1},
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
    EXPECT_EQ(g_PcSourcePos.line, 50u);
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
    EXPECT_EQ(g_PcSourcePos.line, 13u);
    EXPECT_EQ(g_StopRequest.load(), 0);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
}

TEST_F(SimRunFixture, WithoutASessionTheMarkerLineIsWhereTheStepStops)
{
    Code(0, {MovAI(1), Nop(), Nop()}, 10);
    g_SourceRecords[1].line = 0xFFFFFFFFu;
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(Pc(), 1u);
    EXPECT_EQ(g_PcSourcePos.line, 0xFFFFFFFFu);
}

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
    EXPECT_EQ(g_PcSourcePos.line, 1u);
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
        g_ChipRegisterModel.masksLoaded = 1;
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
    EXPECT_EQ(g_PcSourcePos.line, 20u);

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

// The watchdog on its slow clock (32 counts per second) at 3,200 cycles per second counts every 100 cycles from
// OSCM's write at cycle 2 on; its 16th count, at cycle 1,601, stops the run on the JMP that was running.
class SimWatchdogRunTest : public SimRunFixture {
protected:
    void SetUp() override
    {
        SimRunFixture::SetUp();
        g_Cfg.highClock = 3200;
        g_ChipRegisterModel.masksLoaded = 1;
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

// The watchdog cleared by setting OSCM's clear bit on every turn of the loop (a bit set on OSCM costs a cycle
// more: 3 cycles before the loop, 7 per turn, 6 for the last): the loop ends at cycle 1,794 with the bit reading
// back clear. Stepped one instruction at a time, the program ends in the same state.
TEST_F(SimWatchdogRunTest, ClearBitSetOnEveryTurnActsAsInSteps)
{
    Code(0, {MovAI(0x80), B0MovMA(kRegOscm), B0Bset(kRegOscm, 6), Nop(), Nop(), Decms(0x10), Jmp(2), Nop()}, 1);
    MarkBreakpoint(7);
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(g_SimRunControl.errorStop, 0);
    EXPECT_EQ(Pc(), 7u);
    EXPECT_EQ(Cycles(), 1794u);
    EXPECT_EQ(g_SimRam[kRegOscm] & 0xFF, 0x80u);
    const SimClockState afterGo = g_SimClock;

    // OSCM and its holding copy keep their upper bits through the chip reset: the steps start from the value the
    // run started from.
    g_SimRam[kRegOscm] = 0;
    g_SimSpecial.oscmHold = 0;
    Reset();
    ASSERT_EQ(g_SimRam[0x10], 0u);
    for (int steps = 0; Pc() != 7 && steps < 2000; ++steps)
        ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(g_SimRunControl.errorStop, 0);
    EXPECT_EQ(Pc(), 7u);
    EXPECT_EQ(Cycles(), 1794u);
    EXPECT_EQ(g_SimRam[kRegOscm] & 0xFF, 0x80u);
    EXPECT_EQ(g_SimClock.watchdogOverflows, afterGo.watchdogOverflows);
    EXPECT_EQ(g_SimClock.watchdogPrescaler, afterGo.watchdogPrescaler);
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
