// Simulated time: the millisecond counter at several clock rates, the timers' rates, overflows, reloads and
// requests, the time base, the watchdog's periods and its clear, the A/D countdown, the change of the
// instruction clock, OSCM's CPU modes and halts, and the cycle taken back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/run_state.h"
#include "sim/sim_clock_fixture.h"
#include "support/param_names.h"

namespace {

// ---- milliseconds ----------------------------------------------------------------------------------------------

struct MillisecondCase {
    unsigned rate;     // instruction cycles per second
    uint32_t cycles;   // cycles run
};

class SimMillisecondTest : public SimClockFixture, public ::testing::WithParamInterface<MillisecondCase> {};

TEST_P(SimMillisecondTest, CountsWholeMillisecondsOfSimulatedTime)
{
    g_Cfg.highClock = GetParam().rate;
    Reset();
    for (uint32_t n = 1; n <= GetParam().cycles; ++n) {
        SimClockTick();
        SimClockSync();
        const uint64_t expected = uint64_t{n} * 1000 / GetParam().rate;
        ASSERT_EQ(g_SimMilliseconds, expected) << "after cycle " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, SimMillisecondTest,
                         ::testing::Values(MillisecondCase{1000000, 3000}, MillisecondCase{895000, 3000},
                                           MillisecondCase{8192, 100}, MillisecondCase{400, 10}));

TEST_F(SimClockFixture, FourMegahertzOscillatorCountsOneMillisecondPerThousandCycles)
{
    Ticks(999);
    EXPECT_EQ(g_SimMilliseconds, 0u);
    Ticks(1);
    EXPECT_EQ(g_SimMilliseconds, 1u);
    EXPECT_EQ(Cycles(), 1000u);
}

// A clock setting of 0 would make the payout of every cycle endless; such a clock runs at one cycle per second.
TEST_F(SimClockFixture, ZeroClockSettingsRunAtOneCyclePerSecond)
{
    g_Cfg.highClock = 0;
    g_Cfg.lowClock = 0;
    Reset();
    EXPECT_EQ(g_SimOscillator.cycleRate, 1u);
    Ticks(3);
    EXPECT_EQ(g_SimMilliseconds, 3000u);
    Masks(kRegOscm, 0xFF, 0xFF);
    g_ChipRegisterModel.masksLoaded = 1;
    Write(kRegOscm, 0x04);
    EXPECT_EQ(g_SimOscillator.clockBase, 1u);
    Ticks(2);
    EXPECT_EQ(g_SimMilliseconds, 5000u);
}

// ---- T0 --------------------------------------------------------------------------------------------------------

struct T0RateCase {
    uint32_t rate;     // T0M bits 4-6
    uint32_t period;   // cycles per count: 2^(8 - rate)
};

class SimT0RateTest : public SimClockFixture, public ::testing::WithParamInterface<T0RateCase> {};

// The prescaler mask is 2^(8 - rate) - 1, so the fastest rate counts every second cycle.
TEST_P(SimT0RateTest, CountsOncePerPrescalerPeriod)
{
    DeclareTimers();
    Write(kRegT0m, 0x80 | GetParam().rate << 4);
    const uint32_t period = GetParam().period;
    Ticks(period - 1);
    EXPECT_EQ(Reg(kRegT0c), 0u);
    Ticks(1);
    EXPECT_EQ(Reg(kRegT0c), 1u);
    Ticks(period * 9);
    EXPECT_EQ(Reg(kRegT0c), 10u);
}

INSTANTIATE_TEST_SUITE_P(Rates, SimT0RateTest,
                         ::testing::Values(T0RateCase{0, 256}, T0RateCase{3, 32}, T0RateCase{6, 4},
                                           T0RateCase{7, 2}));

TEST_F(SimClockFixture, T0StandsStillWhileDisabledOrNotWritable)
{
    DeclareTimers();
    Write(kRegT0m, 0x70);  // rate 7, enable bit clear
    Ticks(100);
    EXPECT_EQ(Reg(kRegT0c), 0u);
    Masks(kRegT0m, 0xFF, 0x7F);  // the enable bit is not writable on this chip
    Write(kRegT0m, 0xF0);
    Ticks(100);
    EXPECT_EQ(Reg(kRegT0c), 0u);
}

struct T0RequestCase {
    const char* name;
    int masksLoaded;
    uint32_t inten;
    bool requested;
};

class SimT0RequestTest : public SimClockFixture, public ::testing::WithParamInterface<T0RequestCase> {};

TEST_P(SimT0RequestTest, OverflowRaisesTheRequestAtTheWrap)
{
    DeclareTimers();
    g_ChipRegisterModel.masksLoaded = GetParam().masksLoaded;
    g_SimRam[kRegInten] = GetParam().inten;
    Write(kRegT0m, 0xF0);
    g_SimRam[kRegT0c] = 0xFE;
    Ticks(2);
    EXPECT_EQ(Reg(kRegT0c), 0xFFu);
    EXPECT_EQ(Reg(kRegIntrq) & 0x10, 0u);
    EXPECT_EQ(g_SimClock.eventFlag, 0u);
    Ticks(2);
    EXPECT_EQ(Reg(kRegT0c), 0u);
    EXPECT_EQ((Reg(kRegIntrq) & 0x10) != 0, GetParam().requested);
    EXPECT_EQ(g_SimClock.eventFlag, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, SimT0RequestTest,
    ::testing::Values(T0RequestCase{"MasksLoaded", 1, 0x00, true}, T0RequestCase{"Enabled", 0, 0x10, true},
                      T0RequestCase{"NeitherMasksNorEnable", 0, 0x00, false}),
    CaseNamed{});

// ---- TC0 and TC1 -----------------------------------------------------------------------------------------------

struct ReloadTimerCase {
    const char* name;
    uint32_t modeReg, counterReg, reloadReg, intBit, matchBits;
};

class SimReloadTimerTest : public SimClockFixture, public ::testing::WithParamInterface<ReloadTimerCase> {
protected:
    struct Special {
        uint32_t cycle, word0, word1, kind;
    };
    static inline std::vector<Special> specials;

    void SetUp() override
    {
        SimClockFixture::SetUp();
        specials.clear();
        g_SimExecHooks.traceAppendSpecial = [](uint32_t w0, uint32_t w1, uint32_t kind) {
            specials.push_back({g_SimCpu.cycleCount, w0, w1, kind});
        };
        DeclareTimers();
        Masks(GetParam().reloadReg, 0xFF, 0xFF);
        g_SimRam[kRegInten] = 0x60;  // without the chip's masks a request needs its enable
    }
};

// Counting every second cycle from 0 with a reload value of 0xF0: the counter reaches 0xF0 (a compare match,
// recorded) at count 240, wraps at count 256 (request, reload), and from then on overflows every 16 counts.
TEST_P(SimReloadTimerTest, AutoReloadOverflowsEverySixteenCountsAfterTheFirstWrap)
{
    const ReloadTimerCase& c = GetParam();
    g_SimRam[c.reloadReg] = 0xF0;
    Write(c.modeReg, 0x80 | 0x70 | 0x04);
    Ticks(479);
    EXPECT_TRUE(specials.empty());
    Ticks(1);
    ASSERT_EQ(specials.size(), 1u);
    EXPECT_EQ(specials[0].cycle, 480u);
    EXPECT_EQ(specials[0].word0, c.matchBits);
    EXPECT_EQ(specials[0].word1, 0u);
    EXPECT_EQ(specials[0].kind, kSimTraceKindCompare);

    Ticks(31);
    EXPECT_EQ(Reg(kRegIntrq) & c.intBit, 0u);
    Ticks(1);  // cycle 512: the wrap
    EXPECT_NE(Reg(kRegIntrq) & c.intBit, 0u);
    EXPECT_EQ(Reg(c.counterReg), 0xF0u);
    g_SimRam[kRegIntrq] = 0;
    Ticks(31);
    EXPECT_EQ(Reg(kRegIntrq) & c.intBit, 0u);
    EXPECT_EQ(Reg(c.counterReg), 0xFFu);
    Ticks(1);  // cycle 544
    EXPECT_NE(Reg(kRegIntrq) & c.intBit, 0u);
    EXPECT_EQ(Reg(c.counterReg), 0xF0u);
    EXPECT_EQ(specials.size(), 1u);
}

TEST_P(SimReloadTimerTest, WithoutAutoReloadWrapsToZero)
{
    const ReloadTimerCase& c = GetParam();
    g_SimRam[c.reloadReg] = 0xF0;
    Write(c.modeReg, 0x80 | 0x70);
    Ticks(512);
    EXPECT_NE(Reg(kRegIntrq) & c.intBit, 0u);
    EXPECT_EQ(Reg(c.counterReg), 0u);
    EXPECT_TRUE(specials.empty());
}

TEST_P(SimReloadTimerTest, ExternalClockStopsTheInternalCount)
{
    const ReloadTimerCase& c = GetParam();
    Write(c.modeReg, 0x80 | 0x70 | 0x08);
    Ticks(600);
    EXPECT_EQ(Reg(c.counterReg), 0u);
    EXPECT_EQ(Reg(kRegIntrq) & c.intBit, 0u);
}

// A standard-core chip reloads timer/counter 0 from TC0R as the chip reset leaves it: two bits, the others read 1.
// The register is the wide core's: chip masks that name it do not make it a register of the standard core.
TEST_F(SimClockFixture, StandardCoreReloadsFromTheResetValue)
{
    DeclareTimers();
    EXPECT_EQ(Reg(kRegTc0r), 0xFCu);
    Write(kRegTc0m, 0x80 | 0x70 | 0x04);
    g_SimRam[kRegTc0c] = 0xFF;
    Ticks(2);  // rate 7 counts every second cycle
    EXPECT_EQ(Reg(kRegTc0c), 0xFCu);

    Masks(kRegTc0r, 0xFF, 0xFF);
    Reset();
    EXPECT_EQ(Reg(kRegTc0r), 0xFCu);
    Write(kRegTc0r, 0x10);
    EXPECT_EQ(Reg(kRegTc0r), 0xFCu);
}

INSTANTIATE_TEST_SUITE_P(
    Timers, SimReloadTimerTest,
    ::testing::Values(ReloadTimerCase{"TC0", kRegTc0m, kRegTc0c, kRegTc0r, 0x20, kSimCompareMatchTc0},
                      ReloadTimerCase{"TC1", kRegTc1m, kRegTc1c, kRegTc1r, 0x40, kSimCompareMatchTc1}),
    CaseNamed{});

// ---- time base -------------------------------------------------------------------------------------------------

struct TimeBaseCase {
    const char* name;
    uint32_t inten, intenWriteMask;
    bool requested;
};

class SimTimeBaseTest : public SimClockFixture, public ::testing::WithParamInterface<TimeBaseCase> {};

// Without register masks OSCM 0 clocks the watchdog from the high clock, the instruction clock: the time base
// counts once per cycle and passes 4095 at cycle 4096.
TEST_P(SimTimeBaseTest, RequestAfter4096CountsOnlyWhenEnabledAndWritable)
{
    Masks(kRegIntrq, 0xFF, 0xFF);
    Masks(kRegInten, 0xFF, GetParam().intenWriteMask);
    Reset();
    g_SimRam[kRegInten] = GetParam().inten;
    Ticks(4095);
    EXPECT_EQ(Reg(kRegIntrq) & 0x80, 0u);
    EXPECT_EQ(g_SimClock.timeBase, 4095u);
    Ticks(1);
    EXPECT_EQ((Reg(kRegIntrq) & 0x80) != 0, GetParam().requested);
    EXPECT_EQ(g_SimClock.timeBase, 0u);
    EXPECT_EQ(g_SimClock.eventFlag != 0, GetParam().requested);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, SimTimeBaseTest,
    ::testing::Values(TimeBaseCase{"Enabled", 0x80, 0xFF, true}, TimeBaseCase{"NotEnabled", 0x00, 0xFF, false},
                      TimeBaseCase{"NotWritable", 0x80, 0x7F, false}),
    CaseNamed{});

// ---- watchdog --------------------------------------------------------------------------------------------------

struct WatchdogPeriodCase {
    uint32_t oscm;     // OSCM written on a chip without register masks (bit 7 clear: the high clock)
    uint32_t period;
};

class SimWatchdogPeriodTest : public SimClockFixture, public ::testing::WithParamInterface<WatchdogPeriodCase> {};

// The watchdog clock is the instruction clock here, so its prescaler counts once per cycle and the 16th overflow
// count comes at 16 periods.
TEST_P(SimWatchdogPeriodTest, FiresAfterSixteenPeriods)
{
    Write(kRegOscm, GetParam().oscm);
    ASSERT_EQ(g_SimClock.watchdogEnable, 1u);
    const uint32_t fire = 16 * GetParam().period;
    Ticks(fire - 1);
    EXPECT_EQ(g_StopRequest.load(), 0);
    EXPECT_EQ(g_SimClock.watchdogOverflows, 15u);
    Ticks(1);
    EXPECT_EQ(g_StopRequest.load(), 1);
    EXPECT_EQ(g_SimRunControl.errorStop, 1);
    EXPECT_EQ(g_SimRunControl.stopReason, kSimStopReasonHardError);
    EXPECT_STREQ(SimGetErrorText(), "Watch dog overflow !!!");
}

INSTANTIATE_TEST_SUITE_P(Periods, SimWatchdogPeriodTest,
                         ::testing::Values(WatchdogPeriodCase{0x00, 0x20000}, WatchdogPeriodCase{0x10, 0x10000},
                                           WatchdogPeriodCase{0x20, 0x4000}, WatchdogPeriodCase{0x30, 0x2000},
                                           WatchdogPeriodCase{0x04, 0x20000}, WatchdogPeriodCase{0x40, 0x20000}));

struct SlowWatchdogCase {
    uint32_t oscm;     // bit 7 set: the low clock
    uint32_t period;
};

class SimSlowWatchdogTest : public SimClockFixture, public ::testing::WithParamInterface<SlowWatchdogCase> {};

// With bit 7 the watchdog counts the low clock: 8,192 counts per second against 1,000,000 cycles, one count when
// the accumulator passes a million, so count k comes at cycle ceil(k * 1,000,000 / 8,192).
TEST_P(SimSlowWatchdogTest, CountsTheLowClock)
{
    Write(kRegOscm, GetParam().oscm);
    const uint64_t counts = 16ull * GetParam().period;
    const uint32_t fire = static_cast<uint32_t>((counts * 1000000 + 8191) / 8192);
    Ticks(fire - 1);
    EXPECT_EQ(g_StopRequest.load(), 0);
    Ticks(1);
    EXPECT_EQ(g_SimRunControl.errorType, kSimErrWatchdog);
}

INSTANTIATE_TEST_SUITE_P(Periods, SimSlowWatchdogTest,
                         ::testing::Values(SlowWatchdogCase{0x80, 0x400}, SlowWatchdogCase{0x90, 0x200},
                                           SlowWatchdogCase{0xA0, 0x80}, SlowWatchdogCase{0xB0, 0x40}));

// The wide core's reset leaves the watchdog to OSCM, whose reset value 0 (bit 0 clear) enables it.
TEST_F(SimClockFixture, WideCoreWatchdogFollowsOscmBit0)
{
    g_ChipRegisterModel.wideCore = 1;
    Reset();
    EXPECT_EQ(g_SimClock.watchdogEnable, 1u);
    Write(kRegOscm, 0x01);
    EXPECT_EQ(g_SimClock.watchdogEnable, 0u);
    Ticks(16 * 0x20000);
    EXPECT_EQ(g_StopRequest.load(), 0);
    Write(kRegOscm, 0xB0);
    EXPECT_EQ(g_SimClock.watchdogEnable, 1u);
    Ticks(16 * 0x40 * 1000000 / 8192 + 1);
    EXPECT_EQ(g_SimRunControl.errorType, kSimErrWatchdog);
}

// The standard core with its register masks: OSCM bit 7 selects the internal slow clock of 32 counts per
// second with a period of 1, so the watchdog fires at the 16th count: every 31,250 cycles at 1,000,000 cycles
// per second, cycle 500,000.
class SimStandardWatchdogTest : public SimClockFixture {
protected:
    void SetUp() override
    {
        SimClockFixture::SetUp();
        g_ChipRegisterModel.masksLoaded = 1;
        Masks(kRegOscm, 0xFF, 0xFF);
        Reset();
        ASSERT_EQ(g_SimClock.watchdogEnable, 1u);
    }
};

TEST_F(SimStandardWatchdogTest, SlowClockFiresAtTheSixteenthCount)
{
    Write(kRegOscm, 0x80);
    Ticks(499999);
    EXPECT_EQ(g_SimClock.watchdogOverflows, 15u);
    EXPECT_EQ(g_StopRequest.load(), 0);
    Ticks(1);
    EXPECT_EQ(g_SimRunControl.errorType, kSimErrWatchdog);
    EXPECT_EQ(g_SimClock.eventFlag, 1u);
}

TEST_F(SimStandardWatchdogTest, ClearBitRestartsTheCountAndReadsBackClear)
{
    Write(kRegOscm, 0x80);
    Ticks(400000);  // twelve counts so far
    Write(kRegOscm, 0xC0);
    EXPECT_EQ(Reg(kRegOscm) & 0x40, 0u);
    EXPECT_EQ(g_SimClock.watchdogOverflows, 0u);
    Ticks(100000);
    EXPECT_EQ(g_StopRequest.load(), 0);
    // Sixteen counts after the clear: the 28th count of the clock, at cycle 875,000.
    Ticks(374999);
    EXPECT_EQ(g_StopRequest.load(), 0);
    Ticks(1);
    EXPECT_EQ(g_SimRunControl.errorType, kSimErrWatchdog);
}

struct InstructionWatchdogCase {
    uint32_t writeMask;
    uint32_t oscm;
    uint32_t period;
};

class SimInstructionWatchdogTest : public SimStandardWatchdogTest,
                                   public ::testing::WithParamInterface<InstructionWatchdogCase> {};

// Bit 7 clear: the watchdog counts instruction cycles, with the short period only when bit 5 is writable and set.
TEST_P(SimInstructionWatchdogTest, CountsCyclesWithThePeriodOfBit5)
{
    Masks(kRegOscm, 0xFF, GetParam().writeMask);
    Write(kRegOscm, GetParam().oscm);
    const uint32_t fire = 16 * GetParam().period;
    Ticks(fire - 1);
    EXPECT_EQ(g_StopRequest.load(), 0);
    Ticks(1);
    EXPECT_EQ(g_SimRunControl.errorType, kSimErrWatchdog);
}

INSTANTIATE_TEST_SUITE_P(Periods, SimInstructionWatchdogTest,
                         ::testing::Values(InstructionWatchdogCase{0xFF, 0x00, 0x4000},
                                           InstructionWatchdogCase{0xFF, 0x20, 0x100},
                                           InstructionWatchdogCase{0xDF, 0x20, 0x4000}));

TEST_F(SimClockFixture, DisabledWatchdogNeverFires)
{
    g_SimClock.watchdogEnable = 0;
    SimClockSync();
    Ticks(16 * 0x20000 + 10);
    EXPECT_EQ(g_StopRequest.load(), 0);
}

// ---- A/D conversion ----------------------------------------------------------------------------------------------

struct ConversionCase {
    uint32_t adr;
    uint32_t cycles;
};

class SimConversionTest : public SimClockFixture, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(SimConversionTest, StartedConversionEndsAfterItsCycles)
{
    DeclareTimers();
    Write(0xB3, GetParam().adr);
    Write(0xB1, 0xC0);
    Ticks(GetParam().cycles - 1);
    EXPECT_EQ(Reg(0xB1) & 0x60, 0x40u);
    Ticks(1);
    EXPECT_EQ(Reg(0xB1) & 0x60, 0x20u);
    EXPECT_EQ(g_SimClock.conversionCountdown, 0u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SimConversionTest,
                         ::testing::Values(ConversionCase{0x00, 13}, ConversionCase{0x20, 17}));

// ---- the instruction clock ---------------------------------------------------------------------------------------

class SimClockSelectTest : public SimClockFixture {
protected:
    void SetUp() override
    {
        SimClockFixture::SetUp();
        g_ChipRegisterModel.masksLoaded = 1;
        Masks(kRegOscm, 0xFF, 0xFF);
        Reset();
        g_SimClock.watchdogEnable = 0;
        SimClockSync();
        g_SimRam[kRegP0] = 0xFF;  // no pin asks to wake the CPU
    }
};

// Half a millisecond at the high clock is 4,096 of the low clock's 8,192 units: five low cycles (5,000 units)
// complete the millisecond. Back on the high clock the 904 units left are 110,351 of a million (the remainder kept),
// and the next millisecond needs 890 more cycles.
TEST_F(SimClockSelectTest, ChangingTheClockKeepsTheFractionOfAMillisecond)
{
    Ticks(500);
    Write(kRegOscm, 0x04);
    EXPECT_EQ(g_SimOscillator.clockBase, 1u);
    EXPECT_EQ(g_SimOscillator.cycleRate, 8192u);
    Ticks(4);
    EXPECT_EQ(g_SimMilliseconds, 0u);
    Ticks(1);
    EXPECT_EQ(g_SimMilliseconds, 1u);
    Write(kRegOscm, 0x00);
    EXPECT_EQ(g_SimOscillator.clockBase, 0u);
    EXPECT_EQ(g_SimOscillator.cycleRate, 1000000u);
    Ticks(889);
    EXPECT_EQ(g_SimMilliseconds, 1u);
    Ticks(1);
    EXPECT_EQ(g_SimMilliseconds, 2u);
}

TEST_F(SimClockSelectTest, LowClockNeedsAWritableBit2)
{
    Masks(kRegOscm, 0xFF, 0xFB);
    Write(kRegOscm, 0x04);
    EXPECT_EQ(g_SimOscillator.clockBase, 0u);
}

// On the low clock the time base counts the high clock's ticks that fall in each cycle (1,000,000 / 8,192 per
// cycle); the watchdog's source (instruction cycles) differs from the base.
TEST_F(SimClockSelectTest, TimeBaseCountsTheOtherClockOnTheLowBase)
{
    Write(kRegOscm, 0x04);
    g_SimClock.timeBase = 0;
    SimClockSync();
    Ticks(8192);
    EXPECT_EQ(g_SimClock.timeBase, 1000000u % 4096u);
}

TEST_F(SimClockSelectTest, ReservedCpuModeStops)
{
    Write(kRegOscm, 0x18);
    EXPECT_EQ(g_SimRunControl.errorStop, 1);
    EXPECT_STREQ(SimGetErrorText(), "CPU be set at reserved status !!!");
}

struct CpuStopCase {
    const char* name;
    uint32_t oscm;      // the value written
    int busy;
    int stateBefore;
    uint32_t p0;        // pin levels of P0 (a 0 asks to wake)
    int stateAfter;
    int warning;
};

class SimCpuStopTest : public SimClockSelectTest, public ::testing::WithParamInterface<CpuStopCase> {};

TEST_P(SimCpuStopTest, StopModesHaltOrReportThePortWakeUp)
{
    const CpuStopCase& c = GetParam();
    g_TargetBusy = c.busy;
    g_RunState = c.stateBefore;
    g_SimRam[kRegP0] = c.p0;
    Write(kRegOscm, c.oscm);
    EXPECT_EQ(g_RunState.load(), c.stateAfter);
    EXPECT_EQ(g_SimRunControl.warningStop, c.warning);
    if (c.warning) {
        EXPECT_STREQ(SimGetErrorText(), "Clock can't stop, because port wake up !!!");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SimCpuStopTest,
    ::testing::Values(
        CpuStopCase{"SleepWhileRunningHalts", 0x08, 1, kRunRunning, 0xFF, kRunHalted, 0},
        CpuStopCase{"GreenModeWhileRunningHalts", 0x10, 1, kRunRunning, 0xFF, kRunHalted, 0},
        CpuStopCase{"SleepWhileStoppedHaltStops", 0x08, 0, kRunStopped, 0xFF, kRunHaltStopped, 0},
        CpuStopCase{"LowPinRefusesTheStop", 0x08, 1, kRunRunning, 0xFE, kRunRunning, 1},
        CpuStopCase{"NormalModeLeavesHalt", 0x00, 1, kRunHalted, 0xFF, kRunRunning, 0},
        CpuStopCase{"NormalModeLeavesHaltStop", 0x00, 0, kRunHaltStopped, 0xFF, kRunStopped, 0}),
    CaseNamed{});

// A stop refused for a pending port wake-up wakes the chip: OSCM's stop bits are cleared (a stopped oscillator runs
// again), so the next write that leaves them alone (a watchdog clear by a bit write) does not try to stop again.
TEST_F(SimClockSelectTest, RefusedStopClearsTheStopBits)
{
    struct {
        const char* name;
        int masksLoaded;
        uint32_t oscm;
    } cases[] = {
        {"SleepMode", 1, 0x08},
        {"HighOscillatorStopWithoutMasks", 0, 0x02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_ChipRegisterModel.masksLoaded = c.masksLoaded;
        Reset();
        g_TargetBusy = 1;
        g_RunState = kRunRunning;
        g_SimRam[kRegP0] = 0xFE;
        Write(kRegOscm, c.oscm);
        EXPECT_EQ(g_SimRunControl.warningStop, 1);
        EXPECT_STREQ(SimGetErrorText(), "Clock can't stop, because port wake up !!!");
        EXPECT_EQ(Reg(kRegOscm) & c.oscm, 0u);
        EXPECT_EQ(g_SimClock.highOscillatorOn, 1u);
        EXPECT_EQ(g_RunState.load(), kRunRunning);

        g_SimRunControl = SimRunControl{};
        g_StopRequest = 0;
        Write(kRegOscm, Reg(kRegOscm) | 0x40);
        EXPECT_EQ(g_SimRunControl.warningStop, 0);
        EXPECT_EQ(g_StopRequest.load(), 0);
        EXPECT_EQ(g_RunState.load(), kRunRunning);
    }
    g_TargetBusy = 0;
}

// OSCM's write is stored whole, then merged into itself: a bit the chip does not let a program write takes the
// written value all the same, as the clock selection did.
TEST_F(SimClockSelectTest, OscmMergesTheWrittenValueIntoItself)
{
    struct {
        uint32_t read, write, before, written, expect;
        uint32_t highOn;
    } cases[] = {
        {0xFF, 0xFD, 0x00, 0x02, 0x02, 0},
        {0xFF, 0xFD, 0x02, 0x00, 0x00, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written + 0x100 * c.write + 0x10000 * c.read);
        Masks(kRegOscm, c.read, c.write);
        g_SimRam[kRegOscm] = c.before;
        Write(kRegOscm, c.written);
        EXPECT_EQ(Reg(kRegOscm), c.expect);
        EXPECT_EQ(g_SimClock.highOscillatorOn, c.highOn);
    }
}

// A write of the value that OSCM holds acts on everything the value selects, not only on the watchdog's clear:
// it wakes a halted CPU whose clock runs, stops the CPU again in a sleep mode, and switches to the low clock when
// the clock base has been set back to the high one.
TEST_F(SimClockFixture, RewritingOscmStillActsOnWhatItSelects)
{
    g_SimRam[kRegP0] = 0xFF;  // no port asks to wake the CPU
    g_TargetBusy = 1;

    g_RunState = kRunHalted;
    Write(kRegOscm, Reg(kRegOscm));
    EXPECT_EQ(g_RunState.load(), kRunRunning);

    g_ChipRegisterModel.masksLoaded = 1;
    Masks(kRegOscm, 0xFF, 0xFF);
    Write(kRegOscm, 0x00);
    ASSERT_EQ(g_RunState.load(), kRunRunning);
    g_SimRam[kRegOscm] = 0x08;  // the sleep mode, as the debugger may have left it
    Write(kRegOscm, 0x08);
    EXPECT_EQ(g_RunState.load(), kRunHalted);

    g_ChipRegisterModel.masksLoaded = 0;
    Write(kRegOscm, 0x04);
    ASSERT_EQ(g_SimOscillator.clockBase, 1u);
    SimResetClockScaling();
    ASSERT_EQ(g_SimOscillator.clockBase, 0u);
    Write(kRegOscm, 0x04);
    EXPECT_EQ(g_SimOscillator.clockBase, 1u);
    EXPECT_EQ(g_SimOscillator.cycleRate, 8192u);
    g_TargetBusy = 0;
}

// The watchdog's clear bit on a value that selects nothing new: the count restarts, the bit reads back clear, and
// the clock keeps its plan (the next count still comes at its cycle).
TEST_F(SimStandardWatchdogTest, ClearOfAnUnchangedSelectionOnlyRestartsTheCount)
{
    Write(kRegOscm, 0x80);
    Ticks(62500);  // two counts
    ASSERT_EQ(g_SimClock.watchdogOverflows, 2u);
    g_SimSpecial.oscmHold = 0xC0;
    EXPECT_TRUE(SimOscmQuietPostWrite());
    EXPECT_EQ(Reg(kRegOscm), 0x80u);
    EXPECT_EQ(g_SimClock.watchdogOverflows, 0u);
    Ticks(31249);
    EXPECT_EQ(g_SimClock.watchdogOverflows, 0u);
    Ticks(1);
    EXPECT_EQ(g_SimClock.watchdogOverflows, 1u);

    // A value that selects something else is the whole post-write's, and nothing is done here.
    g_SimSpecial.oscmHold = 0x40;
    EXPECT_FALSE(SimOscmQuietPostWrite());
    EXPECT_EQ(Reg(kRegOscm), 0x80u);
    EXPECT_EQ(g_SimClock.watchdogOverflows, 1u);
}

// Without register masks, stopping the high oscillator stops the CPU running from it.
TEST_F(SimClockFixture, StoppingTheBaseOscillatorHalts)
{
    g_SimRam[kRegP0] = 0xFF;
    g_TargetBusy = 1;
    g_RunState = kRunRunning;
    Write(kRegOscm, 0x02);
    EXPECT_EQ(g_SimClock.highOscillatorOn, 0u);
    EXPECT_EQ(g_RunState.load(), kRunHalted);
    g_TargetBusy = 0;
}

TEST_F(SimClockFixture, StoppingTheOtherOscillatorStopsItsTicks)
{
    EXPECT_EQ(g_SimOscillator.otherRate, 8192u);
    Write(kRegOscm, 0x08);
    EXPECT_EQ(g_SimClock.lowOscillatorOn, 0u);
    EXPECT_EQ(g_SimOscillator.otherRate, 0u);
}

TEST_F(SimClockFixture, OscmChangesWakeTheLcd)
{
    InstallRecordingHooks();
    SimInstallClockHooks();
    g_SimRam[kRegP0] = 0xFF;
    Write(kRegOscm, 0x01);
    EXPECT_TRUE(g_simHookLog.redraws.empty());
    Write(kRegOscm, 0x09);
    ASSERT_EQ(g_simHookLog.redraws.size(), 1u);
    EXPECT_EQ(g_simHookLog.redraws[0], 0);
}

// ---- halt delay --------------------------------------------------------------------------------------------------

TEST_F(SimClockFixture, HaltDelayOutsideARunOnlyCountsItsMilliseconds)
{
    g_RunState = kRunStopped;
    SimEnterHalt(0);
    EXPECT_EQ(g_RunState.load(), kRunHaltStopped);
    SimEnterHalt(500);
    EXPECT_EQ(g_SimMilliseconds, 500u);
    EXPECT_EQ(g_RunState.load(), kRunHaltStopped);
}

TEST_F(SimClockFixture, HaltDuringReplayKeepsTheTraceState)
{
    g_TargetBusy = 1;
    g_RunState = kRunTrace;
    SimEnterHalt(0);
    EXPECT_EQ(g_RunState.load(), kRunTrace);
    g_TargetBusy = 0;
}

// ---- a cycle back ------------------------------------------------------------------------------------------------

struct ClockSnapshot {
    uint32_t cycles, ms, msAcc, otherAcc, timeBase, watchdog, t0c, tc0c, tc1c;
    uint32_t prescaler[3];

    static ClockSnapshot Take()
    {
        SimClockSync();
        const SimOscillatorState& o = g_SimOscillator;
        const SimClockState& c = g_SimClock;
        return {g_SimCpu.cycleCount, g_SimMilliseconds, o.msAccumulator, o.otherAccumulator, c.timeBase,
                c.watchdogPrescaler, g_SimRam[kRegT0c], g_SimRam[kRegTc0c], g_SimRam[kRegTc1c],
                {c.prescaler[0], c.prescaler[1], c.prescaler[2]}};
    }
    bool operator==(const ClockSnapshot&) const = default;
};

// Every cycle taken back restores the state before it, including a reloading timer that wrapped (counter back to
// 0xFF) and one that only counted up to its reload value (the compare-match record says so).
TEST_F(SimClockFixture, UntickRetracesEveryTick)
{
    DeclareTimers();
    g_SimClock.watchdogEnable = 0;
    SimClockSync();
    g_SimRam[kRegTc0r] = 0xF0;
    g_SimRam[kRegTc1r] = 0xFC;
    Masks(kRegTc1r, 0xFF, 0xFF);
    Write(kRegT0m, 0xE0);         // rate 6
    Write(kRegTc0m, 0xF4);        // rate 7, auto-reload
    Write(kRegTc1m, 0xF4);
    g_SimRam[kRegT0c] = 0xF0;

    static std::vector<uint32_t> matches;
    matches.clear();
    g_SimExecHooks.traceAppendSpecial = [](uint32_t w0, uint32_t, uint32_t) {
        matches.resize(g_SimCpu.cycleCount + 1, 0);
        matches[g_SimCpu.cycleCount] = w0;
    };

    std::vector<ClockSnapshot> before;
    const uint32_t kCycles = 1200;
    for (uint32_t i = 0; i < kCycles; ++i) {
        before.push_back(ClockSnapshot::Take());
        SimClockTick();
    }
    matches.resize(kCycles + 1, 0);
    ASSERT_NE(matches[480], 0u);  // both timers reached their reload values on the way
    for (uint32_t i = kCycles; i-- > 0;) {
        g_SimUntickCompareMatch = matches[g_SimCpu.cycleCount];
        SimClockUntick();
        g_SimUntickCompareMatch = 0;
        ASSERT_TRUE(ClockSnapshot::Take() == before[i]) << "cycle " << i;
    }
}

// ---- the plan against a cycle-by-cycle model ---------------------------------------------------------------------

// The clock's algorithm cycle by cycle, as simple as it can be written, on its own copy of the state. The clock
// under test plans ahead and counts quiet cycles in one step; both must agree on every register cell, request and
// error at every cycle, and on every counter whenever the clock is brought up to date.
struct ReferenceClock {
    // configuration
    uint32_t rate, otherRate, source, base, watchdogRate, period, watchdogEnable;
    uint32_t enable[3], external[3], mask[3], reload[3], autoReload[3];
    uint32_t inten, intenWrite, masksLoaded;
    // counters
    uint32_t ms, msAcc, otherAcc, timeBase, watchdogAcc, watchdogPrescaler, overflows, prescaler[3], conversion;
    // cells
    uint32_t counter[3], intrq, adm;
    bool fired = false;

    static ReferenceClock FromLive()
    {
        SimClockSync();
        const SimOscillatorState& o = g_SimOscillator;
        const SimClockState& c = g_SimClock;
        ReferenceClock r{};
        r.rate = o.cycleRate, r.otherRate = o.otherRate, r.source = o.watchdogSource, r.base = o.clockBase;
        r.watchdogRate = o.watchdogRate, r.period = o.watchdogPeriod, r.watchdogEnable = c.watchdogEnable;
        for (int t = 0; t < 3; ++t) {
            r.enable[t] = c.enable[t], r.external[t] = t == 0 ? 0 : c.externalClock[t];
            r.mask[t] = c.prescalerMask[t], r.prescaler[t] = c.prescaler[t], r.autoReload[t] = c.autoReload[t];
        }
        r.reload[1] = g_SimRam[kRegTc0r] & 0xFF, r.reload[2] = g_SimRam[kRegTc1r] & 0xFF;
        r.inten = g_SimRam[kRegInten] & 0xFF, r.intenWrite = RegisterWriteMask[kRegInten - 0x80];
        r.masksLoaded = g_ChipRegisterModel.masksLoaded;
        r.ms = g_SimMilliseconds, r.msAcc = o.msAccumulator, r.otherAcc = o.otherAccumulator;
        r.timeBase = c.timeBase, r.watchdogAcc = o.watchdogAccumulator, r.watchdogPrescaler = c.watchdogPrescaler;
        r.overflows = c.watchdogOverflows, r.conversion = c.conversionCountdown;
        r.counter[0] = g_SimRam[kRegT0c] & 0xFF, r.counter[1] = g_SimRam[kRegTc0c] & 0xFF;
        r.counter[2] = g_SimRam[kRegTc1c] & 0xFF;
        r.intrq = g_SimRam[kRegIntrq] & 0xFF, r.adm = g_SimRam[0xB1] & 0xFF;
        return r;
    }

    void Tick()
    {
        msAcc += 1000;
        while (msAcc >= rate)
            msAcc -= rate, ++ms;
        otherAcc += otherRate;
        uint32_t n = 0;
        while (otherAcc >= rate)
            otherAcc -= rate, ++n;
        timeBase += source == base ? 1 : n;
        bool step = true;
        if (source == 2 || (source < 2 && source != base)) {
            watchdogAcc += watchdogRate;
            step = false;
            while (watchdogAcc >= rate)
                watchdogAcc -= rate, ++watchdogPrescaler, step = true;
        } else {
            ++watchdogPrescaler;
        }
        static const uint32_t kIntBit[3] = {0x10, 0x20, 0x40};
        for (int t = 0; t < 3; ++t) {
            if (!enable[t] || external[t])
                continue;
            if ((++prescaler[t] & mask[t]) != 0)
                continue;
            counter[t] = (counter[t] + 1) & 0xFF;
            if (counter[t] == 0) {
                if (masksLoaded || (inten & kIntBit[t]))
                    intrq |= kIntBit[t];
                if (autoReload[t])
                    counter[t] = reload[t];
            }
        }
        if (timeBase > 4095) {
            timeBase &= 0xFFF;
            if (inten & intenWrite & 0x80)
                intrq |= 0x80;
        }
        if (watchdogEnable && step && ((period - 1) & watchdogPrescaler) == 0 && ++overflows > 15)
            fired = true;
        if (conversion != 0 && --conversion == 0)
            adm = (adm & ~0x40u) | 0x20u;
    }
};

struct PlanCase {
    const char* name;
    int wide;
    int masksLoaded;
    unsigned high, low;
    uint32_t oscm, t0m, tc0m, tc1m, tc0r, tc1r, inten, adm;
    uint32_t cycles;
};

class SimClockPlanTest : public SimClockFixture, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(SimClockPlanTest, QuietCyclesCountedInOneStepMatchTheCycleByCycleModel)
{
    const PlanCase& c = GetParam();
    g_ChipRegisterModel.wideCore = c.wide;
    g_Cfg.highClock = c.high;
    g_Cfg.lowClock = c.low;
    g_ChipRegisterModel.masksLoaded = c.masksLoaded;
    Masks(kRegOscm, 0xFF, 0xFF);
    Masks(kRegTc1r, 0xFF, 0xFF);
    DeclareTimers();
    g_SimRam[kRegP0] = 0xFF;
    g_SimRam[kRegTc0r] = c.tc0r;
    g_SimRam[kRegTc1r] = c.tc1r;
    g_SimRam[kRegInten] = c.inten;
    Write(kRegOscm, c.oscm);
    Write(kRegT0m, c.t0m);
    Write(kRegTc0m, c.tc0m);
    Write(kRegTc1m, c.tc1m);
    Write(0xB1, c.adm);

    ReferenceClock ref = ReferenceClock::FromLive();
    for (uint32_t n = 1; n <= c.cycles; ++n) {
        SimClockTick();
        ref.Tick();
        ASSERT_EQ(Reg(kRegT0c), ref.counter[0]) << "cycle " << n;
        ASSERT_EQ(Reg(kRegTc0c), ref.counter[1]) << "cycle " << n;
        ASSERT_EQ(Reg(kRegTc1c), ref.counter[2]) << "cycle " << n;
        ASSERT_EQ(Reg(kRegIntrq), ref.intrq) << "cycle " << n;
        ASSERT_EQ(Reg(0xB1), ref.adm) << "cycle " << n;
        ASSERT_EQ(g_SimRunControl.errorStop != 0, ref.fired) << "cycle " << n;
        if (n % 997 == 0 || n == c.cycles) {
            SimClockSync();
            ASSERT_EQ(g_SimMilliseconds, ref.ms) << "cycle " << n;
            ASSERT_EQ(g_SimOscillator.msAccumulator, ref.msAcc) << "cycle " << n;
            ASSERT_EQ(g_SimOscillator.otherAccumulator, ref.otherAcc) << "cycle " << n;
            ASSERT_EQ(g_SimOscillator.watchdogAccumulator, ref.watchdogAcc) << "cycle " << n;
            ASSERT_EQ(g_SimClock.timeBase, ref.timeBase) << "cycle " << n;
            ASSERT_EQ(g_SimClock.watchdogPrescaler, ref.watchdogPrescaler) << "cycle " << n;
            ASSERT_EQ(g_SimClock.watchdogOverflows, std::min(ref.overflows, 16u)) << "cycle " << n;
            ASSERT_EQ(g_SimClock.conversionCountdown, ref.conversion) << "cycle " << n;
            for (int t = 0; t < 3; ++t)
                ASSERT_EQ(g_SimClock.prescaler[t], ref.prescaler[t]) << "timer " << t << " cycle " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, SimClockPlanTest,
    ::testing::Values(
        // Nothing but the clock: the time base passes 4095 every 4,096 cycles, the watchdog counts cycles.
        PlanCase{"Idle", 0, 0, 895000, 8192, 0x00, 0x00, 0x00, 0x00, 0, 0, 0x80, 0x00, 60000},
        // Every timer at a different rate, reloads with compare matches, a conversion, requests by enable.
        PlanCase{"TimersRunning", 0, 0, 1000000, 8192, 0x00, 0xB0, 0xF4, 0x84, 0xF0, 0xFA, 0xF0, 0xC0, 60000},
        // The chip's masks: the watchdog on its slow clock fires; requests without enables.
        PlanCase{"SlowWatchdog", 0, 1, 3200, 8192, 0x80, 0x90, 0xE4, 0x00, 0x10, 0, 0x00, 0x00, 3000},
        // The low clock as the instruction clock: the time base counts the high clock's ticks.
        PlanCase{"LowClockBase", 0, 1, 1000000, 8192, 0x04, 0xF0, 0x00, 0xA4, 0, 0xC0, 0x80, 0x00, 60000},
        // The external clock stops TC0; the watchdog counts the low clock (a chip without masks).
        PlanCase{"LowWatchdogClock", 0, 0, 2000000, 32768, 0xB0, 0x00, 0xCC, 0x80, 0x80, 0, 0x00, 0x00, 300000},
        // The wide core on the low clock with the watchdog on the high clock: about 122 counts per cycle, tested
        // only at each cycle's end, and a short period that the counts sometimes pass without ending on it.
        PlanCase{"ManyWatchdogCountsPerCycle", 1, 1, 1000000, 8192, 0x34, 0xA0, 0x00, 0x00, 0, 0, 0x00, 0x00,
                 200000}),
    CaseNamed{});

// A clock that has never planned (a fresh plan) plans at its first cycle and counts that cycle.
TEST_F(SimClockFixture, FreshPlanCountsFromTheFirstCycle)
{
    DeclareTimers();
    Write(kRegT0m, 0xF0);
    g_SimClockPlan = SimClockPlan{};
    SimClockTick();
    EXPECT_EQ(Reg(kRegT0c), 0u);
    SimClockTick();
    EXPECT_EQ(Reg(kRegT0c), 1u);
    SimClockSync();
    EXPECT_EQ(g_SimClock.prescaler[kSimT0], 2u);
    EXPECT_EQ(g_SimClock.timeBase, 2u);
}

// A mode register written between planned cycles takes effect at the next cycle.
TEST_F(SimClockFixture, ModeWriteBetweenPlannedCyclesTakesEffectAtOnce)
{
    DeclareTimers();
    Write(kRegT0m, 0x80);  // rate 0: a count every 256 cycles
    for (int i = 0; i < 10; ++i)
        SimClockTick();
    Write(kRegT0m, 0xF0);  // rate 7: the prescaler (10) is even, so the next count is two cycles away
    SimClockTick();
    EXPECT_EQ(Reg(kRegT0c), 0u);
    SimClockTick();
    EXPECT_EQ(Reg(kRegT0c), 1u);
    SimClockTick();
    SimClockTick();
    EXPECT_EQ(Reg(kRegT0c), 2u);
}

}  // namespace
