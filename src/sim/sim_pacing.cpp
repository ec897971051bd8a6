#include "sim/sim_pacing.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/ide_settings.h"
#include "platform/notify.h"
#include "sim/sim_clock.h"
#include "sim/sim_exec.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"

SimPacingState g_SimPacing;
std::atomic<int> g_SimMeasuredRate{0};
SimPacingHooks g_SimPacingHooks;

namespace {

// The account is settled this many times per simulated second: the simulator runs at most this long ahead of
// real time before it waits.
constexpr uint32_t kSettlementsPerSecond = 250;
// The part of a wait that is spun instead of slept (in units of a second), for the sleep's late wake-ups.
constexpr int64_t kSpinFraction = 6000;  // 1/6000 s, about 0.17 ms
constexpr int64_t kMaximumLagSeconds = 8;
constexpr uint32_t kDefaultClockRate = 1000000;
constexpr uint64_t kRateLimit = 10000000;

int64_t Counter()
{
    return g_SimPacingHooks.counter();
}

int64_t Frequency()
{
    return g_SimPacingHooks.frequency();
}

void Sleep(int64_t ticks)
{
    g_SimPacingHooks.sleepTicks(ticks);
}

// The rate at which cycles are owed: the clock that drives the instruction cycles now.
uint32_t CurrentRate()
{
    const SimPacingState& p = g_SimPacing;
    if (g_SimOscillator.clockBase == 1)
        return std::max(g_Cfg.lowClock, 1u);
    return std::max(p.clockRate, 1u);
}

void Notify()
{
    if (void (*show)() = g_SimPacingHooks.showRunRate)
        show();
    if (int (*minimised)() = g_SimPacingHooks.mainWindowMinimised; minimised && minimised())
        return;
    IdePostNotify(NotifyTarget::MainFrame, kNotifyRunRate);
}

// At the measure mark: the cycles since the last measurement over the time since, at most once per real second
// (the marks are whole seconds from the run's start). Nothing is measured while no time has passed.
void MeasureIfDue(int64_t now)
{
    SimPacingState& p = g_SimPacing;
    if (now < p.nextMeasure)
        return;
    const int64_t elapsed = now - p.lastMeasureTime;
    if (elapsed <= 0)
        return;
    p.nextMeasure = p.runStart + ((now - p.runStart) / p.frequency + 1) * p.frequency;
    const uint32_t cycles = g_SimCpu.cycleCount - p.lastMeasureCycles;
    uint64_t rate = static_cast<uint64_t>(static_cast<unsigned __int128>(cycles) *
                                          static_cast<uint64_t>(p.frequency) / static_cast<uint64_t>(elapsed));
    if (rate > kRateLimit)
        rate = kSimMeasuredRateCap;
    g_SimMeasuredRate.store(static_cast<int>(rate));
    p.lastMeasureCycles = g_SimCpu.cycleCount;
    p.lastMeasureTime = now;
    Notify();
}

// True when the counter has passed the deadline by more than the maximum lag (the process was held up): the
// deadline then follows, so that at most that much simulated time is caught up at full speed.
bool LagClamped(int64_t now)
{
    SimPacingState& p = g_SimPacing;
    if (now - p.deadline <= p.maximumLag)
        return false;
    p.deadline = now - p.maximumLag;
    return true;
}

// Waits until the deadline: sleeps all but the spin fraction, then spins on the counter.
void WaitForDeadline(int64_t now)
{
    SimPacingState& p = g_SimPacing;
    const int64_t spin = std::max<int64_t>(p.frequency / kSpinFraction, 1);
    for (;;) {
        const int64_t remaining = p.deadline - now;
        if (remaining <= 0)
            return;
        if (remaining > spin)
            Sleep(remaining - spin);
        now = Counter();
        MeasureIfDue(now);
        if (LagClamped(now))
            return;
    }
}

// The cycles owed since the last settlement become counter ticks on the deadline (by division: one settlement
// whatever the number of cycles), at the rate they were counted at; then the wait, when the simulator is ahead.
void Settle()
{
    SimPacingState& p = g_SimPacing;
    const uint32_t rate = p.settleRate != 0 ? p.settleRate : CurrentRate();
    const unsigned __int128 owed =
        static_cast<unsigned __int128>(p.owedCycles) * static_cast<uint64_t>(p.frequency) + p.tickRemainder;
    p.deadline += static_cast<int64_t>(owed / rate);
    p.tickRemainder = static_cast<uint64_t>(owed % rate);
    p.owedCycles = 0;
    // The instruction clock changed (or this is the run's first settlement): the cycles from here on are owed at
    // the new rate, and settled as often.
    p.settleBase = g_SimOscillator.clockBase;
    if (const uint32_t now = CurrentRate(); now != rate || p.settleRate == 0) {
        p.settleRate = now;
        p.settleCycles = std::max(now / kSettlementsPerSecond, 1u);
        p.tickRemainder = 0;
    }

    const int64_t now = Counter();
    if (now >= p.deadline) {
        // Behind: no wait. The rate is still measured, so that a simulator slower than its clock shows its rate.
        MeasureIfDue(now);
        LagClamped(now);
        return;
    }
    WaitForDeadline(now);
}

}  // namespace

void SimInstallPacingHooks()
{
    SimRunHooks& run = g_SimRunHooks;
    run.startPacing = &SimStartPacing;
    run.paceStep = &SimPaceStep;
    run.paceHaltedCycle = &SimPaceHaltedCycle;
    // The pacer follows the high clock whenever the settings change it (the settings are loaded after this).
    g_SettingsChangeHooks.highClockChanged = &SimSetClockRate;
    SimSetClockRate(g_Cfg.highClock);
}

void SimSetClockRate(uint32_t cyclesPerSecond)
{
    SimPacingState& p = g_SimPacing;
    if (Frequency() <= 0) {
        p.mode = kSimPaceFreeRunning;
        return;
    }
    if (cyclesPerSecond == 0) {
        cyclesPerSecond = kDefaultClockRate;
        g_Cfg.highClock = kDefaultClockRate;
    }
    p.clockRate = cyclesPerSecond;
}

void SimStartPacing()
{
    SimPacingState& p = g_SimPacing;
    p.frequency = Frequency();
    p.lastCycles = p.lastMeasureCycles = g_SimCpu.cycleCount;
    const int64_t now = Counter();
    p.deadline = p.lastMeasureTime = p.runStart = now;
    // The first wait of a run measures at once.
    p.nextMeasure = now;
    p.maximumLag = kMaximumLagSeconds * p.frequency;
    p.tickRemainder = 0;
    p.owedCycles = 0;
    p.settleRate = 0;
    p.settleCycles = 1;
    p.settleBase = g_SimOscillator.clockBase;
    p.freeAccumulator = 0;
}

void SimPaceStep()
{
    if (g_SimPacing.mode == kSimPaceFreeRunning)
        SimPaceFreeRunning();
    else
        SimPaceFixedRate();
}

void SimPaceFixedRate()
{
    SimPacingState& p = g_SimPacing;
    if (p.frequency <= 0)
        return;
    const uint32_t cycles = g_SimCpu.cycleCount;
    p.owedCycles += cycles - p.lastCycles;
    p.lastCycles = cycles;
    if (p.owedCycles >= p.settleCycles || g_SimOscillator.clockBase != p.settleBase)
        Settle();
}

void SimPaceFreeRunning()
{
    SimPacingState& p = g_SimPacing;
    p.freeAccumulator += p.speed;
    if (p.freeAccumulator <= 4095)
        return;
    int32_t before = p.freeAccumulator;
    p.freeAccumulator -= 4096;
    if (before == 4096 || p.freeAccumulator < 0)
        return;
    do {
        SleepMs(0);
        before = p.freeAccumulator;
        p.freeAccumulator -= 4096;
    } while (before >= 4097);
}

void SimPaceHaltedCycle()
{
    uint32_t& cycles = g_SimCpu.cycleCount;
    const uint32_t old = cycles;
    cycles = old - 1;
    g_SimPacing.lastCycles = old - 2;
    SimPaceFixedRate();
}

void SimSetSoundEnabled(int on)
{
    g_SimGoFlag = on;
    if (void (*sound)(int) = g_SimRunHooks.enableSound)
        sound(on);
}
