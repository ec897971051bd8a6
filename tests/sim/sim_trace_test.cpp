// The trace ring and back-step: a program run forward step by step, taken back step by step to the state it had
// at each step (RAM, registers, flags, stack, ports, cycle count and the clock's counters), then replayed forward
// through the same states; the cycles each kind of instruction gives back; the ring's positions before and after
// it wraps; that a backward walk never reads a record that is not valid; that replay never writes into the ring;
// and the replay run routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/run_state.h"
#include "sim/register_effects.h"
#include "debugger/run_services.h"
#include "sim/sim_host.h"
#include "sim/sim_clock.h"
#include "sim/sim_clock_fixture.h"
#include "sim/sim_exec_fixture.h"
#include "sim/sim_run.h"
#include "sim/sim_trace.h"
#include "debugger/debugger_sim_host.h"
#include "support/param_names.h"
#include "support/sim_test_host.h"

namespace {

// Program words by the instruction table's opcodes.
constexpr uint16_t Op(uint16_t opcode, uint8_t operand) { return static_cast<uint16_t>(opcode << 8 | operand); }
constexpr uint16_t Nop() { return 0x0000; }
constexpr uint16_t MovAI(uint8_t i) { return Op(0x2D, i); }
constexpr uint16_t MovMA(uint8_t m) { return Op(0x1F, m); }
constexpr uint16_t MovAM(uint8_t m) { return Op(0x1E, m); }
constexpr uint16_t AddMA(uint8_t m) { return Op(0x13, m); }
constexpr uint16_t AdcAM(uint8_t m) { return Op(0x10, m); }
constexpr uint16_t SubMA(uint8_t m) { return Op(0x23, m); }
constexpr uint16_t Xch(uint8_t m) { return Op(0x2C, m); }
constexpr uint16_t B0Xch(uint8_t m) { return Op(0x02, m); }
constexpr uint16_t B0Add(uint8_t m) { return Op(0x03, m); }
constexpr uint16_t Incms(uint8_t m) { return Op(0x16, m); }
constexpr uint16_t Decms(uint8_t m) { return Op(0x26, m); }
constexpr uint16_t Incs(uint8_t m) { return Op(0x15, m); }
constexpr uint16_t Rrcm(uint8_t m) { return Op(0x09, m); }
constexpr uint16_t Rlc(uint8_t m) { return Op(0x0A, m); }
constexpr uint16_t Swapm(uint8_t m) { return Op(0x27, m); }
constexpr uint16_t Clr(uint8_t m) { return Op(0x2B, m); }
constexpr uint16_t Daa() { return 0x0C66; }
constexpr uint16_t CmprsAI(uint8_t i) { return Op(0x06, i); }
constexpr uint16_t B0MovAM(uint8_t m) { return Op(0x2E, m); }
constexpr uint16_t B0MovMA(uint8_t m) { return Op(0x2F, m); }
constexpr uint16_t B0MovMI(uint8_t reg, uint8_t i) { return Op(static_cast<uint16_t>(0x30 | (reg & 7)), i); }
constexpr uint16_t Bset(uint8_t m, int bit) { return Op(static_cast<uint16_t>(0x48 | bit), m); }
constexpr uint16_t Bclr(uint8_t m, int bit) { return Op(static_cast<uint16_t>(0x40 | bit), m); }
constexpr uint16_t Bts0(uint8_t m, int bit) { return Op(static_cast<uint16_t>(0x50 | bit), m); }
constexpr uint16_t Bts1(uint8_t m, int bit) { return Op(static_cast<uint16_t>(0x58 | bit), m); }
constexpr uint16_t B0Bset(uint8_t m, int bit) { return Op(static_cast<uint16_t>(0x68 | bit), m); }
constexpr uint16_t B0Bclr(uint8_t m, int bit) { return Op(static_cast<uint16_t>(0x60 | bit), m); }
constexpr uint16_t Push() { return 0x0400; }
constexpr uint16_t Pop() { return 0x0500; }
constexpr uint16_t Movc() { return 0x0D00; }
constexpr uint16_t Ret() { return 0x0E00; }
constexpr uint16_t Reti() { return 0x0F00; }
constexpr uint16_t Jmp(uint16_t target) { return static_cast<uint16_t>(0x8000 | target); }
constexpr uint16_t Call(uint16_t target) { return static_cast<uint16_t>(0xC000 | target); }

constexpr uint32_t kRamSize = 0x200;

// Everything an instruction can change that back-step restores.
struct MachineState {
    std::vector<uint32_t> ram;
    uint32_t a = 0, pc = 0, cycles = 0, bankOffset = 0, jumpPageBase = 0, milliseconds = 0;
    uint32_t shadow[8] = {};
    uint32_t latches[8] = {};
    uint32_t prescalers[3] = {};
    uint32_t timeBase = 0, msAccumulator = 0;

    static MachineState Take()
    {
        SimClockSync();
        MachineState s;
        s.ram.assign(g_SimRam, g_SimRam + kRamSize);
        s.a = g_SimCpu.a;
        s.pc = g_SimCpu.pc;
        s.cycles = g_SimCpu.cycleCount;
        s.bankOffset = g_SimCpu.bankOffset;
        s.jumpPageBase = g_SimCpu.jumpPageBase;
        s.milliseconds = g_SimMilliseconds;
        std::memcpy(s.shadow, g_SimShadowBank, sizeof s.shadow);
        std::memcpy(s.latches, g_SimSpecial.outputLatch, sizeof s.latches);
        std::memcpy(s.prescalers, g_SimClock.prescaler, sizeof s.prescalers);
        s.timeBase = g_SimClock.timeBase;
        s.msAccumulator = g_SimOscillator.msAccumulator;
        return s;
    }

    // The first difference, or the empty text.
    std::string Diff(const MachineState& o) const
    {
        char text[96];
        for (uint32_t i = 0; i < kRamSize; ++i) {
            if (ram[i] != o.ram[i]) {
                std::snprintf(text, sizeof text, "RAM 0x%03X: 0x%02X, expected 0x%02X", i, ram[i], o.ram[i]);
                return text;
            }
        }
        auto field = [&text](const char* name, uint32_t got, uint32_t want) -> std::string {
            if (got == want)
                return "";
            std::snprintf(text, sizeof text, "%s: 0x%X, expected 0x%X", name, got, want);
            return text;
        };
        for (const std::string& d :
             {field("A", a, o.a), field("PC", pc, o.pc), field("cycles", cycles, o.cycles),
              field("bank offset", bankOffset, o.bankOffset), field("page base", jumpPageBase, o.jumpPageBase),
              field("milliseconds", milliseconds, o.milliseconds), field("time base", timeBase, o.timeBase),
              field("ms accumulator", msAccumulator, o.msAccumulator)})
            if (!d.empty())
                return d;
        for (int i = 0; i < 8; ++i) {
            if (std::string d = field("shadow bank", shadow[i], o.shadow[i]); !d.empty())
                return d;
            if (std::string d = field("port latch", latches[i], o.latches[i]); !d.empty())
                return d;
        }
        for (int i = 0; i < 3; ++i)
            if (std::string d = field("prescaler", prescalers[i], o.prescalers[i]); !d.empty())
                return d;
        return "";
    }
};

class SimTraceFixture : public SimExecFixture {
protected:
    void SetUp() override
    {
        SimExecFixture::SetUp();
        clock_.Apply();
        g_SimRunHooks = SimRunHooks{};
        // The debugger as the host: a run's end mirrors the PC into PCL and PCH, as in a debug session.
        hostBefore_ = SimSetHost(&DbgSimHost());
        g_ChipRegisterModel.masksLoaded = 1;
        // The A/D mode register is declared too, so that the reset starts no conversion (whose end back-step does
        // not take back).
        for (uint32_t reg : {kRegT0m, kRegTc0m, kRegTc0r, kRegIntrq, kRegInten, kRegAdm})
            Masks(reg, 0xFF, 0xFF);
        SimResetChip();
        g_SimClock.watchdogEnable = 0;
        g_StopRequest = 0;
        g_DebuggerMode = 1;
        g_DebugSessionOpen = 1;
    }

    void TearDown() override
    {
        g_SimRunHooks = SimRunHooks{};
        SimSetHost(hostBefore_);
        g_SimChipHooks.undo = nullptr;
        SimTraceReset();
        clock_.Restore();
        g_RunState = 0;
        g_IceAttached = 0;
        SimExecFixture::TearDown();
    }

    // Places words from `at` on, each an instruction start with a line of its own.
    static void Code(uint32_t at, std::initializer_list<uint16_t> words)
    {
        for (uint16_t w : words) {
            g_CodeWords[at] = w;
            g_SourceRecords[at].Set(1, at + 1);
            ++at;
        }
    }

    // Steps as the debugger's Step Into does, keeping the state after each.
    static std::vector<MachineState> StepForward(int n)
    {
        std::vector<MachineState> states;
        for (int i = 0; i < n; ++i) {
            SimStepInto();
            states.push_back(MachineState::Take());
        }
        return states;
    }

    static void Back(int n = 1) { SimTraceStepCommand(0, n); }
    static void Forward(int n = 1) { SimTraceStepCommand(1, n); }
    static uint32_t Position() { return SimTraceGetPosition() >> 16; }
    static uint32_t Count() { return SimTraceGetPosition() & 0xFFFF; }
    static uint32_t Cycles() { return g_SimCpu.cycleCount; }

private:
    SimTestClockSettings clock_;
    SimHost* hostBefore_ = nullptr;
};

// ---- the whole state, back and forth --------------------------------------------------------------------------------

// A loop with every kind of instruction that undo treats apart: reads, writes of cells and registers, skips taken
// and not, a call and its return, PUSH and POP, MOVC, port writes, a bank selected through a bank-relative
// operand and back, PFLAG written as a register and its flags read after, and a timer interrupt whose service
// routine returns with RETI.
class SimTraceProgramTest : public SimTraceFixture {
protected:
    void SetUp() override
    {
        SimTraceFixture::SetUp();
        Code(0, {Jmp(0x10)});
        Code(8, {B0Bclr(kRegIntrq, 4), Reti()});
        Code(0x10, {MovAI(0xF0), B0MovMA(kRegT0m), MovAI(0x10), B0MovMA(kRegInten), B0Bset(kRegStkp, 7),
                    MovAI(0xFF), B0MovMA(0xC2), MovAI(0x01), B0MovMA(kRegY), MovAI(0x00), B0MovMA(kRegZ)});
        constexpr uint16_t kLoop = 0x1B;
        Code(kLoop, {MovAI(0x35), MovMA(0x20), AddMA(0x20), AdcAM(0x21), SubMA(0x21), Xch(0x22), B0Xch(0x23),
                     Incms(0x24), Nop(), Decms(0x25), Nop(), Bset(0x26, 3), Bclr(0x26, 1), Bts1(0x26, 3), Nop(),
                     CmprsAI(0x35), Nop(), MovAI(0x5A), B0MovMA(kRegL), Push(), MovAI(0xA5), B0MovMA(kRegL), Pop(),
                     Call(0x60), Movc(), MovMA(0xD2), MovAM(0x20), MovMA(0xD2), MovAI(0x01), MovMA(kRegRbank),
                     MovMA(0x30), Clr(0x31), MovAI(0x00), B0MovMA(kRegRbank), Rrcm(0x27), Rlc(0x27), Swapm(0x28),
                     Daa(), B0MovMI(kRegH, 0x12), MovAI(0x07), B0MovMA(kRegPflag), AdcAM(0x21),
                     B0Bclr(kRegPflag, 2), Rlc(0x27), Jmp(kLoop)});
        Code(0x60, {Incs(0x29), Nop(), Ret()});
        LoadData(0x100, 0x1234);
        Start();
    }

    // The chip reset and the program's data, as before a run.
    static void Start()
    {
        std::memset(g_SimRam, 0, kRamSize * sizeof g_SimRam[0]);
        g_SimCpu.a = 0;
        SimResetChip();
        g_SimClock.watchdogEnable = 0;
        g_StopRequest = 0;
        g_SimRam[0x24] = 0xFE;
        g_SimRam[0x25] = 0x03;
        g_SimRam[0x27] = 0x81;
        g_SimRam[0x28] = 0x3C;
        g_SimRam[0x29] = 0xFE;
    }
};

// Go runs its steps in a loop of its own; they are the steps that Step Into takes one at a time, to the cycle and
// the trace record.
TEST_F(SimTraceProgramTest, GoTakesTheStepsThatStepIntoTakes)
{
    constexpr uint64_t kSteps = 9000;
    const std::vector<MachineState> stepped = StepForward(static_cast<int>(kSteps));
    ASSERT_TRUE(g_SimTrace.wrapped);
    const std::vector<uint32_t> ring(g_SimTraceRing, g_SimTraceRing + kSimTraceWords);
    const SimTraceState trace = g_SimTrace;

    // Budgets that end inside, at and around the loop's looks at the stop flags, and around the ring's first wrap
    // (the ring fills up and wraps inside Go's batches of steps as it does one step at a time).
    for (uint64_t n : {1u, 2u, 17u, 1023u, 1024u, 1025u, 2049u, 4095u, 4096u, 4097u, 5000u}) {
        Start();
        SimRunBegin();
        ASSERT_EQ(SimGoSteps(n), n);
        SimRunEnd();
        ASSERT_EQ(MachineState::Take().Diff(stepped[n - 1]), "") << "after " << n << " steps";
    }
    Start();
    SimRunBegin();
    ASSERT_EQ(SimGoSteps(kSteps), kSteps);
    SimRunEnd();
    EXPECT_EQ(MachineState::Take().Diff(stepped.back()), "");
    EXPECT_EQ(g_SimTrace.head, trace.head);
    EXPECT_EQ(g_SimTrace.cursor, trace.cursor);
    EXPECT_EQ(g_SimTrace.wrapped, trace.wrapped);
    EXPECT_TRUE(std::vector<uint32_t>(g_SimTraceRing, g_SimTraceRing + kSimTraceWords) == ring);
}

// ---- Go against Step Into ------------------------------------------------------------------------------------------

// Words placed from an address, one line each.
struct CodeBlock {
    uint32_t at;
    std::vector<uint16_t> words;
};

// A program (the rest of the image without code), run for up to `steps` steps.
struct GoAgainstStepsCase {
    const char* name;
    std::vector<CodeBlock> code;
    uint64_t steps;
    bool stops;  // the program stops itself (a hard error) within the steps
};

class SimGoAgainstStepsTest : public SimTraceFixture, public ::testing::WithParamInterface<GoAgainstStepsCase> {
protected:
    void SetUp() override
    {
        SimTraceFixture::SetUp();
        for (const CodeBlock& block : GetParam().code) {
            uint32_t at = block.at;
            for (uint16_t w : block.words) {
                g_CodeWords[at] = w;
                g_SourceRecords[at].Set(1, at + 1);
                ++at;
            }
        }
        // OSCM as a chip declares it, with the watchdog running.
        Masks(kRegOscm, 0xFF, 0xFF);
    }

    static void Start()
    {
        // OSCM's holding copy keeps its bits through the chip reset.
        std::memset(g_SimRam, 0, kRamSize * sizeof g_SimRam[0]);
        g_SimSpecial.oscmHold = 0;
        g_SimCpu.a = 0;
        SimResetChip();
        g_StopRequest = 0;
        g_SimRunControl.errorType = 0;
    }

    // Go's run of at most n steps, framed as a run; the steps it took.
    static uint64_t Go(uint64_t n)
    {
        Start();
        SimRunBegin();
        const uint64_t taken = SimGoSteps(n);
        SimRunEnd();
        return taken;
    }
};

// Go ends where Step Into ends, after each number of steps (inside, at and around the loop's own looks at the
// stop flags): the same state, the same trace records, and a program's own stop after the same step.
TEST_P(SimGoAgainstStepsTest, GoEndsWhereStepIntoEnds)
{
    const GoAgainstStepsCase& c = GetParam();
    Start();
    ASSERT_EQ(g_SimClock.watchdogEnable, 1u);
    std::vector<MachineState> stepped;
    while (stepped.size() < c.steps && g_StopRequest.load() == 0) {
        SimStepInto();
        stepped.push_back(MachineState::Take());
    }
    ASSERT_EQ(g_StopRequest.load() != 0, c.stops) << "after " << stepped.size() << " steps";
    const int errorType = g_SimRunControl.errorType;
    const std::vector<uint32_t> ring(g_SimTraceRing, g_SimTraceRing + kSimTraceWords);
    const SimTraceState trace = g_SimTrace;

    for (uint64_t n : {uint64_t{1}, uint64_t{7}, uint64_t{1023}, uint64_t{1024}, uint64_t{1025}, c.steps}) {
        const uint64_t expected = std::min<uint64_t>(n, stepped.size());
        ASSERT_EQ(Go(n), expected) << "a run of " << n << " steps";
        ASSERT_EQ(MachineState::Take().Diff(stepped[expected - 1]), "") << "after " << expected << " steps";
    }
    EXPECT_EQ(g_StopRequest.load() != 0, c.stops);
    EXPECT_EQ(g_SimRunControl.errorType, errorType);
    EXPECT_EQ(g_SimTrace.head, trace.head);
    EXPECT_EQ(g_SimTrace.wrapped, trace.wrapped);
    EXPECT_TRUE(std::vector<uint32_t>(g_SimTraceRing, g_SimTraceRing + kSimTraceWords) == ring);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SimGoAgainstStepsTest,
    ::testing::Values(
        // The watchdog cleared by a write that changes nothing else, again and again, between writes of OSCM that
        // change the watchdog's period and T0 interrupts (every 512 cycles) that come in between.
        GoAgainstStepsCase{"WatchdogClearsBetweenOscmChangesAndInterrupts",
                           {{0, {Jmp(0x10)}},
                            {8, {B0Bclr(kRegIntrq, 4), B0Bset(kRegOscm, 6), Reti()}},
                            {0x10,
                             {MovAI(0xF0), B0MovMA(kRegT0m), MovAI(0x10), B0MovMA(kRegInten), B0Bset(kRegStkp, 7),
                              B0Bset(kRegOscm, 6), B0MovAM(kRegOscm), B0MovMA(kRegOscm), B0Bset(kRegOscm, 6),
                              B0Bset(kRegOscm, 5), B0Bset(kRegOscm, 6), B0Bset(kRegOscm, 6), B0Bclr(kRegOscm, 5),
                              Incms(0x20), Nop(), B0Bset(kRegOscm, 6), Jmp(0x15)}}},
                           5000,
                           false},
        // The bank-relative bit writes on OSCM (bank 0): clears of the watchdog between changes of its period, and a
        // clear of the clear bit itself.
        GoAgainstStepsCase{"BankRelativeBitWritesOfOscm",
                           {{0,
                             {Bset(kRegOscm, 6), Bclr(kRegOscm, 5), Bset(kRegOscm, 6), Bset(kRegOscm, 6), Incms(0x20),
                              Nop(), Bset(kRegOscm, 5), Bset(kRegOscm, 6), Bclr(kRegOscm, 6), Jmp(0)}}},
                           5000,
                           false},
        // A call to itself after a counted loop: the stack overflows on its ninth call, inside a batch of steps.
        GoAgainstStepsCase{"StackOverflowInsideABatch",
                           {{0, {MovAI(100), B0MovMA(0x20), Decms(0x20), Jmp(2), Call(4)}}},
                           3000,
                           true},
        // PFLAG as the target of writes that set the flags too (the store wins), of plain writes and of the bank's
        // copy in and out, each followed by an instruction that adds the carry.
        GoAgainstStepsCase{"WritesThatReachPflag",
                           {{0,
                             {MovAI(0x03), B0Add(kRegPflag), AdcAM(0x20), MovAI(0x01), B0MovMA(kRegPflag),
                              Rrcm(kRegPflag), AdcAM(0x20), B0MovMI(kRegPflag, 0x0C), AdcAM(0x20), Push(),
                              B0Bset(kRegPflag, 2), Xch(kRegPflag), AdcAM(0x20), Pop(), AdcAM(0x20), Incms(0x21),
                              Nop(), Jmp(0)}}},
                           3000,
                           false},
        // The watchdog on its short period, never cleared, overflows.
        GoAgainstStepsCase{"WatchdogOverflow",
                           {{0, {B0Bset(kRegOscm, 5), Nop(), Incms(0x20), Nop(), Jmp(1)}}},
                           200000,
                           true},
        // PC+1 from the last word of the first 16K page to the first of the next: the IP16K warning stops the run
        // after a plain step there, after a skip from the word before it (its second PC+1 crosses) and after a skip
        // from the last word itself (its first PC+1 crosses).
        GoAgainstStepsCase{"APlainStepCrossesSixteenK",
                           {{0, {Jmp(0x3FFA)}},
                            {0x3FFA, {MovAI(1), MovAI(2), Nop(), Nop(), Nop(), Nop(), Nop(), Jmp(0)}}},
                           100,
                           true},
        GoAgainstStepsCase{"ASkipCrossesSixteenKOnItsSecondWord",
                           {{0, {Jmp(0x3FFC)}},
                            {0x3FFC, {MovAI(1), B0MovMA(0x20), Decms(0x20), Nop(), Nop(), Jmp(0)}}},
                           100,
                           true},
        GoAgainstStepsCase{"ASkipCrossesSixteenKOnItsFirstWord",
                           {{0, {Jmp(0x3FFD)}},
                            {0x3FFD, {MovAI(1), B0MovMA(0x20), Decms(0x20), Nop(), Nop(), Jmp(0)}}},
                           100,
                           true}),
    CaseNamed{});

TEST_F(SimTraceProgramTest, BackNStepsRestoresEveryStateThenForwardReplaysThem)
{
    constexpr int kSteps = 1500;
    const MachineState start = MachineState::Take();
    const std::vector<MachineState> states = StepForward(kSteps);
    ASSERT_EQ(g_StopRequest.load(), 0) << SimGetErrorText();
    // The program went through its interrupt and its other bank.
    uint32_t interrupts = 0;
    for (uint32_t i = 0; i + kSimTraceRecordWords <= g_SimTrace.head; i += kSimTraceRecordWords)
        if ((g_SimTraceRing[i + 2] & kSimTraceKindMask) == 0 && (g_SimTraceRing[i + 2] & kSimTraceInterruptEntry))
            ++interrupts;
    EXPECT_GE(interrupts, 2u);
    ASSERT_FALSE(g_SimTrace.wrapped);

    for (int i = kSteps - 1; i >= 0; --i) {
        ASSERT_TRUE(SimTraceCanReplay(0)) << "at step " << i;
        Back();
        const MachineState& want = i > 0 ? states[static_cast<size_t>(i - 1)] : start;
        ASSERT_EQ(MachineState::Take().Diff(want), "") << "back to step " << i;
        ASSERT_EQ(g_RunState.load(), kRunTrace);
    }
    EXPECT_FALSE(SimTraceCanReplay(0));
    EXPECT_EQ(Position(), 0u);

    for (int i = 0; i < kSteps; ++i) {
        ASSERT_TRUE(SimTraceCanReplay(1)) << "at step " << i;
        Forward();
        ASSERT_EQ(MachineState::Take().Diff(states[static_cast<size_t>(i)]), "") << "replaying step " << i + 1;
    }
    EXPECT_FALSE(SimTraceCanReplay(1));
    // Replay ended at the newest record: the run state is what it was before the first back step.
    EXPECT_EQ(g_RunState.load(), kRunStopped);

    // And the program goes on from there as if nothing had happened.
    StepForward(50);
    Back(50);
    ASSERT_EQ(MachineState::Take().Diff(states.back()), "");
}

TEST_F(SimTraceProgramTest, ReplayLeavesTheRingAsItWas)
{
    StepForward(400);
    const std::vector<uint32_t> ring(g_SimTraceRing, g_SimTraceRing + kSimTraceWords);
    const uint32_t head = g_SimTrace.head;
    Back(300);
    Forward(150);
    Back(100);
    Forward(250);
    EXPECT_EQ(g_SimTrace.head, head);
    EXPECT_EQ(g_SimTrace.cursor, head);
    EXPECT_TRUE(std::vector<uint32_t>(g_SimTraceRing, g_SimTraceRing + kSimTraceWords) == ring);
}

TEST_F(SimTraceProgramTest, AWrappedRingGoesBackToItsMarginAndForwardAgain)
{
    const std::vector<MachineState> states = StepForward(5000);
    ASSERT_TRUE(g_SimTrace.wrapped);
    EXPECT_EQ(Count(), 4088u);
    EXPECT_EQ(Position(), 4088u);

    // As far back as the ring allows, in one command: the walk stops before the oldest records.
    Back(5000);
    const uint32_t position = Position();
    EXPECT_EQ(position, 0u);
    EXPECT_FALSE(SimTraceCanReplay(0));
    // Every step back undid one step forward: the state is one of those the run went through.
    int back = 0;
    for (int i = 4999; i >= 0 && back == 0; --i)
        if (MachineState::Take().Diff(states[static_cast<size_t>(i)]).empty())
            back = 4999 - i;
    EXPECT_GT(back, 2000);
    Back();  // nothing moves any more
    ASSERT_EQ(MachineState::Take().Diff(states[static_cast<size_t>(4999 - back)]), "");

    Forward(5000);
    EXPECT_EQ(Position(), 4088u);
    EXPECT_EQ(MachineState::Take().Diff(states.back()), "");
    EXPECT_EQ(g_RunState.load(), kRunStopped);
}

// ---- what one step back gives back ---------------------------------------------------------------------------------

TEST_F(SimTraceFixture, BackOverAWriteRestoresTheCellFlagsAndOneCycle)
{
    Code(0, {AddMA(0x20), Nop()});
    g_SimRam[0x20] = 0xF0;
    g_SimCpu.a = 0x20;
    g_SimRam[kRegIntrq] = 0x10;
    g_SimRam[kRegStkp] |= kStkpGie;
    const MachineState before = MachineState::Take();
    StepForward(1);
    g_SimRam[kRegIntrq] = 0x30;  // a request raised since is taken back with the record too
    ASSERT_EQ(g_SimRam[0x20], 0x10u);
    ASSERT_EQ(g_SimRam[kRegPflag] & kFlagC, kFlagC);
    Back();
    EXPECT_EQ(MachineState::Take().Diff(before), "");
    EXPECT_EQ(g_SimRam[0x20], 0xF0u);
    EXPECT_EQ(g_SimRam[kRegIntrq], 0x10u);
    EXPECT_EQ(g_SimRam[kRegStkp] & kStkpGie, kStkpGie);
    EXPECT_EQ(Cycles(), 0u);
}

// An exchange with PFLAG or INTRQ: the back-step restores those registers from the record before the undo runs,
// and PFLAG's post-write changes what the exchange stored, so A cannot come back from the cell. After the step
// back A and the register hold what they held before.
TEST_F(SimTraceFixture, BackOverAnExchangeGivesAAndTheRegisterBack)
{
    struct Case {
        const char* name;
        uint16_t word;
        uint32_t reg;
        uint32_t value;  // the register before the step
    };
    const Case cases[] = {
        {"B0XCH A,INTRQ", B0Xch(kRegIntrq), kRegIntrq, 0x01},
        {"XCH A,INTRQ", Xch(kRegIntrq), kRegIntrq, 0x04},
        {"XCH A,PFLAG", Xch(kRegPflag), kRegPflag, g_SimRam[kRegPflag] ^ kFlagC},
        {"B0XCH A,PFLAG", B0Xch(kRegPflag), kRegPflag, g_SimRam[kRegPflag] ^ kFlagZ},
        {"XCH A,M", Xch(0x20), 0x20, 0x3C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_SimCpu.pc = 0;
        g_SimRam[kRegPcl] = 0;  // as a run's end leaves it for this PC
        Code(0, {c.word, Nop()});
        g_SimRam[c.reg] = c.value;
        SimAfterRamWrite(c.reg);
        g_SimCpu.a = 0x5A;  // a value that PFLAG's fixed bits do not keep
        const MachineState before = MachineState::Take();
        const MachineState after = StepForward(1).back();
        ASSERT_EQ(after.a, before.ram[c.reg]);
        Back();
        EXPECT_EQ(MachineState::Take().Diff(before), "");
        EXPECT_EQ(g_SimCpu.a, 0x5Au);
        EXPECT_EQ(g_SimRam[c.reg], before.ram[c.reg]);
        // Replayed, the step gives the same state again, and the replay ends at the newest record.
        Forward();
        EXPECT_EQ(MachineState::Take().Diff(after), "");
        ASSERT_FALSE(SimTraceCanReplay(1));
    }
}

struct CycleCase {
    const char* name;
    std::vector<uint16_t> code;
    uint32_t cycles;  // of the first instruction
};

class SimTraceCycleTest : public SimTraceFixture, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(SimTraceCycleTest, BackGivesTheInstructionsCyclesBack)
{
    std::vector<uint16_t> code = GetParam().code;
    uint32_t at = 0;
    for (uint16_t w : code)
        Code(at++, {w});
    Code(0x40, {Nop(), Ret()});
    LoadData(0x100, 0x1234);
    g_SimRam[kRegY] = 0x01;
    g_SimRam[0x20] = 0x01;
    g_SimRam[0xFE] = 0x77;  // the stack entry a call overwrites
    g_SimRam[0xFF] = 0x66;
    const MachineState before = MachineState::Take();
    StepForward(1);
    ASSERT_EQ(Cycles(), GetParam().cycles);
    Back();
    EXPECT_EQ(Cycles(), 0u);
    EXPECT_EQ(MachineState::Take().Diff(before), "");
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, SimTraceCycleTest,
    ::testing::Values(CycleCase{"AddMA", {AddMA(0x20), Nop()}, 1},
                      CycleCase{"Bts0NotTaken", {Bts0(0x20, 0), Nop(), Nop()}, 1},
                      CycleCase{"Bts0Taken", {Bts0(0x20, 1), Nop(), Nop()}, 2},
                      CycleCase{"DecmsTaken", {Decms(0x20), Nop(), Nop()}, 2},
                      CycleCase{"CmprsTaken", {CmprsAI(0x00), Nop(), Nop()}, 2},
                      CycleCase{"Call", {Call(0x40)}, 2},
                      CycleCase{"Jmp", {Jmp(0x40)}, 2},
                      CycleCase{"Movc", {Movc(), Nop()}, 2},
                      CycleCase{"PclWrite", {B0MovMA(kRegPcl)}, 2}),
    [](const ::testing::TestParamInfo<CycleCase>& info) { return std::string(info.param.name); });

TEST_F(SimTraceFixture, BackOverACallRestoresTheStackEntryItOverwrote)
{
    Code(0, {Call(0x40)});
    Code(0x40, {Nop()});
    g_SimRam[0xFE] = 0x77;
    g_SimRam[0xFF] = 0x66;
    StepForward(1);
    ASSERT_EQ(g_SimRam[0xFE], 0x01u);
    ASSERT_EQ(g_SimRam[kRegStkp] & 0x0F, 0x0Eu);
    Back();
    EXPECT_EQ(g_SimRam[0xFE], 0x77u);
    EXPECT_EQ(g_SimRam[0xFF], 0x66u);
    EXPECT_EQ(g_SimRam[kRegStkp] & 0x0F, 0x0Fu);
    EXPECT_EQ(g_SimCpu.pc, 0u);
}

// A return on an empty stack completes without its pop (a hard error keeps the PC on it): back over it, the stack
// pointer stays where it was.
TEST_F(SimTraceFixture, BackOverAReturnOnAnEmptyStackLeavesTheStackPointer)
{
    Code(0, {Ret(), Nop()});
    const MachineState before = MachineState::Take();
    StepForward(1);
    ASSERT_STREQ(SimGetErrorText(), "Stack Under Range !!!");
    ASSERT_EQ(g_SimCpu.pc, 0u);
    ASSERT_EQ(Cycles(), 2u);
    Back();
    EXPECT_EQ(MachineState::Take().Diff(before), "");
}

TEST_F(SimTraceFixture, BackOverAnInterruptEntryGivesThreeCycles)
{
    Code(0, {Nop(), Nop()});
    Code(8, {Nop()});
    g_SimRam[kRegInten] = 0x10;
    g_SimRam[kRegIntrq] = 0x10;
    g_SimRam[kRegStkp] |= kStkpGie;
    const MachineState before = MachineState::Take();
    StepForward(1);
    ASSERT_EQ(g_SimCpu.pc, 8u);
    ASSERT_EQ(Cycles(), 3u);
    Back();
    EXPECT_EQ(MachineState::Take().Diff(before), "");
    Forward();
    EXPECT_EQ(g_SimCpu.pc, 8u);
    EXPECT_EQ(g_SimRam[kRegStkp] & kStkpGie, 0u);
}

// The instruction that enables a pending interrupt is an instruction, not an entry: in the state after it the
// interrupt is pending, which must not make its back-step undo an entry.
TEST_F(SimTraceFixture, TheInstructionThatEnablesAPendingInterruptIsUndoneAsItself)
{
    Code(0, {B0Bset(kRegInten, 4), Nop(), Nop()});
    Code(8, {Nop()});
    g_SimRam[kRegIntrq] = 0x10;
    g_SimRam[kRegStkp] |= kStkpGie;
    const MachineState start = MachineState::Take();
    const std::vector<MachineState> states = StepForward(2);  // the BSET, then the entry
    ASSERT_EQ(g_SimCpu.pc, 8u);
    Back();
    EXPECT_EQ(MachineState::Take().Diff(states[0]), "");
    Back();
    EXPECT_EQ(MachineState::Take().Diff(start), "");
    EXPECT_EQ(g_SimRam[kRegInten] & 0x10, 0u);
    Forward(2);
    EXPECT_EQ(MachineState::Take().Diff(states[1]), "");
}

TEST_F(SimTraceFixture, BackOverAPortWriteRestoresTheLatchAndThePorts)
{
    Code(0, {MovAI(0x0F), B0MovMA(0xC1), MovAI(0x05), B0MovMA(0xD1), Nop()});
    g_SimRam[kRegP0 + 1] = 0x0F;
    g_SimSpecial.outputLatch[1] = 0xFF;
    StepForward(3);
    const MachineState before = MachineState::Take();
    StepForward(1);
    ASSERT_EQ(g_SimSpecial.outputLatch[1], 0xF5u);
    ASSERT_EQ(g_SimRam[kRegP0 + 1] & 0x0F, 0x05u);
    // A stimulus (not traced) changed another port since: the port record of the write brings it back.
    g_SimRam[kRegP0 + 4] = 0x11;
    Back();
    EXPECT_EQ(MachineState::Take().Diff(before), "");
    EXPECT_EQ(g_SimSpecial.outputLatch[1], 0xFFu);
}

TEST_F(SimTraceFixture, ACompareMatchRecordKeepsTheReloadingCounterAtItsDecrementedValue)
{
    // TC0 counting every second cycle with auto-reload from 0xF0: the count from 0xEF to 0xF0 is a compare match, not a
    // wrap, and back-step leaves it at 0xEF instead of making it 0xFF.
    g_SimRam[kRegTc0r] = 0xF0;
    Code(0, {Nop(), Nop(), Nop(), Nop(), Nop()});
    Write(kRegTc0m, 0xF4);
    g_SimRam[kRegTc0c] = 0xEF;
    SimClockSync();
    for (int i = 0; i < 4 && g_SimRam[kRegTc0c] != 0xF0; ++i)
        StepForward(1);
    ASSERT_EQ(g_SimRam[kRegTc0c], 0xF0u);
    ASSERT_EQ(g_SimTraceRing[g_SimTrace.head - 1] & kSimTraceKindMask, static_cast<uint32_t>(kSimTraceCompare));
    Back();
    EXPECT_EQ(g_SimRam[kRegTc0c], 0xEFu);
}

TEST_F(SimTraceFixture, BackAcrossABankSelectedThroughABankRelativeOperand)
{
    g_SimRam[0x187] = 0x5C;
    Code(0, {MovAI(0x01), MovMA(kRegRbank), MovMA(0x87), Nop()});
    const std::vector<MachineState> states = StepForward(3);
    ASSERT_EQ(g_SimCpu.bankOffset, 0x100u);
    ASSERT_EQ(g_SimRam[0x187], 0x01u);
    Back();
    EXPECT_EQ(MachineState::Take().Diff(states[1]), "");
    Back();
    EXPECT_EQ(MachineState::Take().Diff(states[0]), "");
    EXPECT_EQ(g_SimCpu.bankOffset, 0u);
    EXPECT_EQ(g_SimRam[0x187], 0x5Cu);
}

// ---- the ring's bounds ---------------------------------------------------------------------------------------------

TEST_F(SimTraceFixture, AFreshRingOffersNoStep)
{
    EXPECT_EQ(SimTraceGetPosition(), 0u);
    EXPECT_FALSE(SimTraceCanReplay(0));
    EXPECT_FALSE(SimTraceCanReplay(1));
    const MachineState before = MachineState::Take();
    Back();
    EXPECT_EQ(MachineState::Take().Diff(before), "");
    EXPECT_EQ(g_RunState.load(), kRunStopped);
}

TEST_F(SimTraceFixture, WithoutDebuggerModeNothingReplays)
{
    Code(0, {MovAI(1), Nop()});
    StepForward(1);
    g_DebuggerMode = 0;
    EXPECT_EQ(SimTraceGetPosition(), 0u);
    EXPECT_FALSE(SimTraceCanReplay(0));
    Back();
    EXPECT_EQ(g_SimCpu.a, 1u);
}

TEST_F(SimTraceFixture, SpecialRecordsAtTheStartAreNeverWalkedPast)
{
    // A compare record with no instruction before it, as a halted cycle leaves one, then two instructions.
    SimTraceAppendSpecial(kSimCompareMatchTc0, 0, kSimTraceCompare);
    Code(0, {MovAI(1), MovAI(2), Nop()});
    const MachineState start = MachineState::Take();
    StepForward(2);
    Back(10);
    EXPECT_EQ(MachineState::Take().Diff(start), "");
    EXPECT_FALSE(SimTraceCanReplay(0));
    EXPECT_LE(Position(), Count());
    // Stale records of an earlier session beyond the ring's end are never read either.
    g_SimTraceRing[kSimTraceWords - 1] = kSimTraceBefore;
    Back();
    EXPECT_EQ(MachineState::Take().Diff(start), "");
    EXPECT_EQ(g_SimTrace.cursor, kSimTraceRecordWords);
}

TEST_F(SimTraceFixture, PositionCountsRecordsUntilTheRingWraps)
{
    Code(0, {Jmp(0)});
    StepForward(10);
    EXPECT_EQ(Count(), 10u);
    EXPECT_EQ(Position(), 10u);
    Back(4);
    EXPECT_EQ(Position(), 6u);
    EXPECT_EQ(g_RunState.load(), kRunTrace);
    Forward(4);
    EXPECT_EQ(Position(), 10u);
}

TEST_F(SimTraceFixture, ChipResetEmptiesTheRing)
{
    Code(0, {Jmp(0)});
    StepForward(5);
    SimResetChip();
    EXPECT_EQ(g_SimTrace.head, 0u);
    EXPECT_EQ(g_SimTrace.cursor, 0u);
    EXPECT_FALSE(SimTraceCanReplay(0));
}

TEST_F(SimTraceFixture, WithAnEmulatorTheEmulatorsTraceSteps)
{
    SimTestHost host;
    SimHostScope scope(&host);
    g_IceAttached = 1;
    SimTraceStepCommand(1, 64);
    SimTraceStepCommand(0, 64);
    SimTraceStepCommand(0, 1);
    EXPECT_EQ(host.emulatorTraceSteps, (std::vector<int>{64, -64, -1}));
}

// ---- replay run routines -------------------------------------------------------------------------------------------

class SimTraceReplayRunTest : public SimTraceFixture {
protected:
    void SetUp() override
    {
        SimTraceFixture::SetUp();
        Code(0, {MovAI(1), Call(0x10), MovAI(2), MovAI(3), MovAI(4), Nop()});
        Code(0x10, {MovAI(5), MovAI(6), Ret()});
        StepForward(8);  // to the NOP at 5
        ASSERT_EQ(g_SimCpu.pc, 5u);
        Back(8);
        ASSERT_EQ(g_SimCpu.pc, 0u);
    }
};

TEST_F(SimTraceReplayRunTest, StepIntoReplaysOneInstruction)
{
    SimTraceStepInto();
    EXPECT_EQ(g_SimCpu.pc, 1u);
    EXPECT_EQ(g_SimCpu.a, 1u);
    EXPECT_EQ(g_RunState.load(), kRunTrace);
}

TEST_F(SimTraceReplayRunTest, StepOverReplaysTheCallWhole)
{
    SimTraceStepInto();
    SimTraceStepOver();
    EXPECT_EQ(g_SimCpu.pc, 2u);
    EXPECT_EQ(g_SimCpu.a, 6u);
}

TEST_F(SimTraceReplayRunTest, StepOutReplaysToTheReturn)
{
    SimTraceStepCommand(1, 3);  // into the routine
    ASSERT_EQ(g_SimCpu.pc, 0x11u);
    SimTraceStepOut();
    EXPECT_EQ(g_SimCpu.pc, 2u);
}

TEST_F(SimTraceReplayRunTest, GoStopsAtABreakpointOrWhereReplayEnds)
{
    g_SourceRecords[3].state = 4;
    SimTraceGo();
    EXPECT_EQ(g_SimCpu.pc, 3u);
    EXPECT_EQ(g_RunState.load(), kRunTrace);
    g_SourceRecords[3].state = 3;
    SimTraceGo();
    EXPECT_EQ(g_SimCpu.pc, 5u);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
    EXPECT_FALSE(SimTraceCanReplay(1));
}

TEST_F(SimTraceReplayRunTest, RunToCursorStopsAtTheCursorLine)
{
    g_PcSourcePos.Set(1, 4 + 1);
    SimTraceRunToCursor();
    EXPECT_EQ(g_SimCpu.pc, 4u);
    EXPECT_EQ(g_SimCpu.a, 3u);
}

}  // namespace
