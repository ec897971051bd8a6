// Pacing against a counter of the test's own (a nanosecond counter that moves only when the pacer sleeps or reads
// it): simulated time follows real time at the rate of the current instruction clock, waits are slept but for a
// fraction, the rate is measured (and capped, and never divided by a zero time), a held-up process catches up at
// most eight seconds, a halted cycle keeps the cycle count and still takes its time, free running never waits, and
// the Go flag and the halt delay.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/ide_settings.h"
#include "platform/notify.h"
#include "platform/run_state.h"
#include "sim/sim_clock.h"
#include "sim/sim_clock_fixture.h"
#include "sim/sim_exec.h"
#include "sim/sim_pacing.h"
#include "sim/sim_run.h"

namespace {

constexpr int64_t kSecond = 1000000000;

struct FakeCounter {
    int64_t now = 5 * kSecond;
    int64_t readStep = 1000;     // a read moves the counter by 1 us (the time the pacer spends spinning)
    int64_t nextSleepExtra = 0;  // added to the next sleep only (the process held up)
    int64_t frequency = kSecond;
    int reads = 0;
    int sleeps = 0;
    int64_t slept = 0;
};
FakeCounter g_fake;
std::vector<int> g_rates;  // the measured rate at each code-5 notification

class SimPacingFixture : public SimClockFixture {
protected:
    void SetUp() override
    {
        SimClockFixture::SetUp();
        savedPacing_ = g_SimPacing;
        savedRunHooks_ = g_SimRunHooks;
        g_fake = FakeCounter{};
        g_rates.clear();
        g_SimPacingHooks = SimPacingHooks{};
        g_SimPacingHooks.counter = [] {
            ++g_fake.reads;
            g_fake.now += g_fake.readStep;
            return g_fake.now;
        };
        g_SimPacingHooks.frequency = [] { return g_fake.frequency; };
        g_SimPacingHooks.sleepTicks = [](int64_t ticks) {
            ++g_fake.sleeps;
            g_fake.slept += ticks;
            g_fake.now += ticks + g_fake.nextSleepExtra;
            g_fake.nextSleepExtra = 0;
        };
        savedHandler_ = SetNotifyHandler(NotifyTarget::MainFrame, [](const Notification& n) {
            if (n.code == kNotifyRunRate)
                g_rates.push_back(g_SimMeasuredRate.load());
            return std::intptr_t{0};
        });
        g_SimPacing = SimPacingState{};
        g_SimMeasuredRate = 0;
        SimInstallPacingHooks();
    }

    void TearDown() override
    {
        SetNotifyHandler(NotifyTarget::MainFrame, savedHandler_);
        g_SimPacingHooks = SimPacingHooks{};
        g_SimPacing = savedPacing_;
        g_SimRunHooks = savedRunHooks_;
        g_SimGoFlag = 0;
        SimClockFixture::TearDown();
    }

    // n cycles, each followed by the step's pacing, as the run loop makes them.
    static void Run(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i) {
            ++g_SimCpu.cycleCount;
            SimPaceStep();
        }
    }

    static int64_t Elapsed(int64_t since) { return g_fake.now - since; }

private:
    SimPacingState savedPacing_;
    SimRunHooks savedRunHooks_;
    NotifyHandler savedHandler_;
};

TEST_F(SimPacingFixture, AMillionCyclesAtAMillionPerSecondTakeOneSecondMostlySlept)
{
    ASSERT_EQ(g_SimPacing.clockRate, 1000000u);
    SimStartPacing();
    const int64_t start = g_fake.now;
    Run(1000000);
    // Simulated time runs at most one settlement (4 ms) ahead of the counter.
    EXPECT_GE(Elapsed(start), kSecond - 5000000);
    EXPECT_LE(Elapsed(start), kSecond + 1000000);
    // Waiting was sleeping, but for a fraction of a millisecond per wait.
    EXPECT_GE(g_fake.slept, kSecond * 9 / 10);
    // The first wait measured at once, then each whole second.
    ASSERT_GE(g_rates.size(), 1u);
    EXPECT_LE(g_rates.size(), 2u);
    for (int rate : g_rates) {
        EXPECT_GT(rate, 990000);
        EXPECT_LT(rate, 1010000);
    }
}

TEST_F(SimPacingFixture, TheLowClockPacesAtItsOwnRate)
{
    SimStartPacing();
    const int64_t start = g_fake.now;
    Run(500000);  // half a second of the high clock
    g_SimOscillator.clockBase = 1;
    Run(g_Cfg.lowClock / 2);  // half a second of the low clock
    EXPECT_GE(Elapsed(start), kSecond - 5000000);
    EXPECT_LE(Elapsed(start), kSecond + 5000000);
}

TEST_F(SimPacingFixture, AHeldUpProcessCatchesUpAtMostEightSeconds)
{
    SimStartPacing();
    Run(10000);
    const int sleeps = g_fake.sleeps;
    ASSERT_GT(sleeps, 0);
    // The process is suspended for 20 s during the next wait.
    g_fake.nextSleepExtra = 20 * kSecond;
    uint32_t cycles = 0;
    while (g_fake.sleeps == sleeps) {
        ++cycles;
        Run(1);
    }
    // Then it runs without waiting for 8 s of simulated time, and only then waits again.
    const int after = g_fake.sleeps;
    uint32_t catchUp = 0;
    while (g_fake.sleeps == after && catchUp < 20000000) {
        ++catchUp;
        Run(1);
    }
    EXPECT_GT(catchUp, 8000000u - 10000);
    EXPECT_LT(catchUp, 8000000u + 10000);
}

struct RateCase {
    const char* name;
    uint32_t cycles;  // counted in exactly one second
    int reported;
};

class SimPacingRateTest : public SimPacingFixture, public ::testing::WithParamInterface<RateCase> {};

TEST_P(SimPacingRateTest, TheMeasuredRateIsCappedBelowTenMillion)
{
    // A clock far faster than the counted cycles, so that the pacer is behind and measures without waiting.
    SimSetClockRate(4000000000u);
    g_fake.readStep = 0;
    SimStartPacing();
    const int64_t start = g_fake.now;
    g_SimCpu.cycleCount += GetParam().cycles;
    g_fake.now = start + kSecond;
    SimPaceFixedRate();
    ASSERT_EQ(g_fake.sleeps, 0);
    ASSERT_EQ(g_rates.size(), 1u);
    EXPECT_EQ(g_rates[0], GetParam().reported);
}

INSTANTIATE_TEST_SUITE_P(Rates, SimPacingRateTest,
                         ::testing::Values(RateCase{"Above", 12000000, 9999999}, RateCase{"AtLimit", 10000000, 10000000},
                                           RateCase{"Below", 9000000, 9000000}),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

TEST_F(SimPacingFixture, NothingIsMeasuredWhileNoTimeHasPassed)
{
    g_fake.readStep = 0;
    SimStartPacing();
    g_SimPacing.deadline -= kSecond;  // behind: the pacer reads the counter and does not wait
    g_SimCpu.cycleCount += 5000;
    SimPaceFixedRate();
    EXPECT_TRUE(g_rates.empty());
    g_fake.now += 1000000;  // a millisecond later
    g_SimCpu.cycleCount += 5000;
    SimPaceFixedRate();
    ASSERT_EQ(g_rates.size(), 1u);
    EXPECT_EQ(g_rates[0], 10000000);
}

TEST_F(SimPacingFixture, AMinimisedMainWindowIsNotNotified)
{
    static int shown;
    shown = 0;
    g_SimPacingHooks.showRunRate = [] { ++shown; };
    g_SimPacingHooks.mainWindowMinimised = [] { return 1; };
    SimStartPacing();
    Run(100000);
    EXPECT_GT(shown, 0);
    EXPECT_GT(g_SimMeasuredRate.load(), 0);
    EXPECT_TRUE(g_rates.empty());
}

TEST_F(SimPacingFixture, AHaltedCycleKeepsTheCycleCountAndTakesItsTime)
{
    for (uint32_t reg : {kRegT0m})
        Masks(reg, 0xFF, 0xFF);
    Write(kRegT0m, 0xF0);
    g_SimRam[kRegP0] = 0xFF;  // no pin wakes the CPU
    g_ChipRegisterModel.masksLoaded = 0;
    g_RunState = kRunHalted;
    SimStartPacing();
    const int64_t start = g_fake.now;
    const uint32_t cycles = g_SimCpu.cycleCount;
    for (int i = 0; i < 100000 && g_RunState.load() == kRunHalted; ++i)
        EXPECT_EQ(SimPrepareStep(), 0);
    // T0 woke the CPU after some halted cycles, which all kept the count and were paced.
    EXPECT_EQ(g_RunState.load(), kRunRunning);
    EXPECT_EQ(g_SimCpu.cycleCount, cycles);
    SimClockSync();
    EXPECT_GT(Elapsed(start), 0);
    g_RunState = 0;
}

TEST_F(SimPacingFixture, HaltedCyclesAreRealTime)
{
    g_SimRam[kRegP0] = 0xFF;
    g_RunState = kRunHalted;
    SimStartPacing();
    const int64_t start = g_fake.now;
    for (int i = 0; i < 100000; ++i)
        SimPrepareStep();
    ASSERT_EQ(g_RunState.load(), kRunHalted);
    EXPECT_EQ(g_SimCpu.cycleCount, 0u);
    EXPECT_GE(Elapsed(start), kSecond / 10 - 5000000);
    g_RunState = 0;
}

TEST_F(SimPacingFixture, WithoutACounterThePacerNeverWaits)
{
    g_fake.frequency = 0;
    SimSetClockRate(1000000);
    EXPECT_EQ(g_SimPacing.mode, kSimPaceFreeRunning);
    SimStartPacing();
    const int reads = g_fake.reads;
    Run(1000000);
    EXPECT_EQ(g_fake.sleeps, 0);
    EXPECT_EQ(g_fake.reads, reads);
}

TEST_F(SimPacingFixture, AClockRateOfZeroBecomesAMillion)
{
    SimSetClockRate(0);
    EXPECT_EQ(g_SimPacing.clockRate, 1000000u);
    EXPECT_EQ(g_Cfg.highClock, 1000000u);
}

// A change of the high-clock setting (the settings loader, the clock directive) reaches the pacer.
TEST_F(SimPacingFixture, TheClockRateFollowsTheHighClockSetting)
{
    AppSetHighClock(2000000);
    EXPECT_EQ(g_SimPacing.clockRate, 2000000u);
    SimStartPacing();
    const int64_t start = g_fake.now;
    Run(2000000);
    EXPECT_NEAR(static_cast<double>(Elapsed(start)), static_cast<double>(kSecond), kSecond / 100.0);
}

TEST_F(SimPacingFixture, TheGoFlagFollowsTheSoundSwitch)
{
    static std::vector<int> sound;
    sound.clear();
    g_SimRunHooks.enableSound = [](int on) { sound.push_back(on); };
    SimSetSoundEnabled(1);
    EXPECT_EQ(g_SimGoFlag, 1);
    SimSetSoundEnabled(0);
    EXPECT_EQ(g_SimGoFlag, 0);
    EXPECT_EQ(sound, (std::vector<int>{1, 0}));
}

TEST_F(SimPacingFixture, AHaltDelayDuringARunTakesItsTime)
{
    g_TargetBusy = 1;
    const auto start = std::chrono::steady_clock::now();
    SimEnterHalt(30);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    g_TargetBusy = 0;
    EXPECT_EQ(g_SimMilliseconds, 30u);
    EXPECT_GE(elapsed, std::chrono::milliseconds(30));
}

}  // namespace
