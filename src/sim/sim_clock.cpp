#include "sim/sim_clock.h"

#include "debugger/dbg_state.h"
#include "platform/clock.h"
#include "platform/ide_settings.h"
#include "sim/sim_exec.h"
#include "sim/sim_state.h"
#include "sim/special_registers.h"

SimOscillatorState g_SimOscillator;
uint32_t g_SimMilliseconds = 0;
uint32_t g_SimUntickCompareMatch = 0;

namespace {

// OSCM bits.
constexpr uint32_t kOscmWatchdogSelect = 0x01;  // wide core: 1 disables the watchdog
constexpr uint32_t kOscmHighStop = 0x02;        // 1 stops the high oscillator
constexpr uint32_t kOscmLowBase = 0x04;         // 1 runs the CPU from the low clock
constexpr uint32_t kOscmLowStop = 0x08;         // without masks: 1 stops the low oscillator; CPU mode bit 0
constexpr uint32_t kOscmWatchdogShort = 0x20;   // standard core: the short watchdog period
constexpr uint32_t kOscmWatchdogClear = 0x40;
constexpr uint32_t kOscmWatchdogSlow = 0x80;

// INTRQ and INTEN bits of the timers and the time base.
constexpr uint32_t kIntT0 = 0x10;
constexpr uint32_t kIntTc0 = 0x20;
constexpr uint32_t kIntTc1 = 0x40;
constexpr uint32_t kIntTimeBase = 0x80;

constexpr uint32_t kTimeBaseMask = 0xFFF;

// A clock setting of 0 would make every payout loop forever; such a clock runs at one cycle per second instead.
inline uint32_t Rate(unsigned configured)
{
    return configured != 0 ? configured : 1;
}

inline uint32_t& Reg(uint32_t address)
{
    return g_SimRam[address];
}

// The request of a timer: with the chip's masks loaded always, else only while its interrupt is enabled.
inline void RaiseTimerRequest(uint32_t bit)
{
    if (g_SimRegisterMasksLoaded || (Reg(kRegInten) & bit) != 0)
        Reg(kRegIntrq) |= bit;
    g_SimClock.eventFlag = 1;
}

// One count of TC0 or TC1: the counter advances; reaching the reload value is a compare match, the wrap to 0 is an
// overflow that requests the interrupt and reloads. Returns the compare-match bit (or 0).
inline uint32_t CountReloadTimer(int timer, uint32_t counterReg, uint32_t reloadReg, uint32_t intBit, uint32_t match)
{
    SimClockState& c = g_SimClock;
    if ((++c.prescaler[timer] & c.prescalerMask[timer]) != 0)
        return 0;
    uint32_t& counter = Reg(counterReg);
    counter = (counter + 1) & 0xFF;
    const uint32_t reload = Reg(reloadReg) & 0xFF;
    if (counter != 0)
        return (counter == reload && c.autoReload[timer]) ? match : 0;
    RaiseTimerRequest(intBit);
    if (c.autoReload[timer])
        counter = reload;
    return 0;
}

// The reverse of one count: a counter standing at its reload value had wrapped and reloaded unless the record says
// it counted up to it (compare match).
inline void UncountReloadTimer(int timer, uint32_t counterReg, uint32_t reloadReg, uint32_t match)
{
    SimClockState& c = g_SimClock;
    if ((c.prescaler[timer] & c.prescalerMask[timer]) == 0) {
        uint32_t& counter = Reg(counterReg);
        const uint32_t before = counter & 0xFF;
        counter = (before - 1) & 0xFF;
        if (c.autoReload[timer] && before == (Reg(reloadReg) & 0xFF) && (g_SimUntickCompareMatch & match) == 0)
            counter = 0xFF;
    }
    --c.prescaler[timer];
}

// Rescales the three accumulator pairs from clock `from` to clock `to`: acc = (acc * to + rem) / from.
void RescaleAccumulators(uint32_t to, uint32_t from)
{
    SimOscillatorState& o = g_SimOscillator;
    struct Pair {
        uint32_t& acc;
        uint32_t& rem;
    };
    const Pair pairs[] = {{o.msAccumulator, o.msRemainder},
                          {o.otherAccumulator, o.otherRemainder},
                          {o.watchdogAccumulator, o.watchdogRemainder}};
    for (const Pair& p : pairs) {
        const uint64_t t = uint64_t{p.acc} * to + p.rem;
        p.acc = static_cast<uint32_t>(t / from);
        p.rem = static_cast<uint32_t>(t % from);
    }
}

// Whether the watchdog counts through its own accumulator (a clock of its own) or once per cycle.
inline bool WatchdogHasOwnClock(const SimOscillatorState& o)
{
    return o.watchdogSource == 2 || (o.watchdogSource < 2 && o.watchdogSource != o.clockBase);
}

// The watchdog period of the wide core (and of any chip without register masks) by OSCM & 0xB0.
uint32_t WideWatchdogPeriod(uint32_t oscm)
{
    switch (oscm & 0xB0) {
    case 0x10: return 0x10000;
    case 0x20: return 0x4000;
    case 0x30: return 0x2000;
    case 0x80: return 0x400;
    case 0x90: return 0x200;
    case 0xA0: return 0x80;
    case 0xB0: return 0x40;
    default: return 0x20000;
    }
}

void WakeLcdForOscm(uint32_t oldValue, uint32_t newValue)
{
    bool wake;
    if (!g_SimWideCore) {
        wake = ((oldValue ^ newValue) & kOscmLowStop) != 0;
    } else {
        const uint32_t both = kOscmHighStop | kOscmLowStop;
        wake = ((oldValue ^ newValue) & both) != 0 && ((oldValue & both) == 0 || (newValue & both) == 0);
    }
    if (wake && g_SimPeripheralHooks.requestLcdRedraw)
        g_SimPeripheralHooks.requestLcdRedraw(0);
}

void SetRunState(int state)
{
    AppSetRunState(state);
}

}  // namespace

// ---- one cycle -------------------------------------------------------------------------------------------------

void SimClockTick()
{
    SimOscillatorState& o = g_SimOscillator;
    SimClockState& c = g_SimClock;
    const uint32_t rate = o.cycleRate;

    ++g_SimCpu.cycleCount;

    o.msAccumulator += 1000;
    if (o.msAccumulator >= rate) {
        const uint32_t n = o.msAccumulator / rate;
        o.msAccumulator -= n * rate;
        g_SimMilliseconds += n;
    }

    uint32_t otherTicks = 0;
    o.otherAccumulator += o.otherRate;
    if (o.otherAccumulator >= rate) {
        otherTicks = o.otherAccumulator / rate;
        o.otherAccumulator -= otherTicks * rate;
    }

    c.timeBase += o.watchdogSource == o.clockBase ? 1 : otherTicks;

    uint32_t watchdogSteps = 1;
    if (WatchdogHasOwnClock(o)) {
        o.watchdogAccumulator += o.watchdogRate;
        watchdogSteps = 0;
        if (o.watchdogAccumulator >= rate) {
            watchdogSteps = o.watchdogAccumulator / rate;
            o.watchdogAccumulator -= watchdogSteps * rate;
        }
    }
    c.watchdogPrescaler += watchdogSteps;

    if (c.enable[kSimT0] && (++c.prescaler[kSimT0] & c.prescalerMask[kSimT0]) == 0) {
        uint32_t& t0c = Reg(kRegT0c);
        t0c = (t0c + 1) & 0xFF;
        if (t0c == 0)
            RaiseTimerRequest(kIntT0);
    }
    uint32_t match = 0;
    if (c.enable[kSimTc0] && !c.externalClock[kSimTc0])
        match |= CountReloadTimer(kSimTc0, kRegTc0c, kRegTc0r, kIntTc0, kSimCompareMatchTc0);
    if (c.enable[kSimTc1] && !c.externalClock[kSimTc1])
        match |= CountReloadTimer(kSimTc1, kRegTc1c, kRegTc1r, kIntTc1, kSimCompareMatchTc1);
    if (match != 0) {
        if (void (*append)(uint32_t, uint32_t, uint32_t) = g_SimExecHooks.traceAppendSpecial)
            append(match, 0, kSimTraceKindCompare);
    }

    if (c.timeBase > kTimeBaseMask) {
        c.timeBase &= kTimeBaseMask;
        if ((Reg(kRegInten) & SimWriteMaskOf(kRegInten) & kIntTimeBase) != 0) {
            Reg(kRegIntrq) |= kIntTimeBase;
            c.eventFlag = 1;
        }
    }

    if (c.watchdogEnable && watchdogSteps != 0 && ((o.watchdogPeriod - 1) & c.watchdogPrescaler) == 0) {
        if (c.watchdogOverflows <= kSimWatchdogOverflowLimit)
            ++c.watchdogOverflows;
        if (c.watchdogOverflows > kSimWatchdogOverflowLimit) {
            SimRaiseError(kSimErrWatchdog);
            c.eventFlag = 1;
        }
    }

    if (c.conversionCountdown != 0 && --c.conversionCountdown == 0)
        Reg(kRegAdm) = (Reg(kRegAdm) & ~0x40u) | 0x20u;
}

void SimClockUntick()
{
    SimOscillatorState& o = g_SimOscillator;
    SimClockState& c = g_SimClock;
    const uint32_t rate = o.cycleRate;

    while (o.msAccumulator < 1000) {
        o.msAccumulator += rate;
        --g_SimMilliseconds;
    }
    o.msAccumulator -= 1000;

    uint32_t otherTicks = 0;
    while (o.otherAccumulator < o.otherRate) {
        o.otherAccumulator += rate;
        ++otherTicks;
    }
    o.otherAccumulator -= o.otherRate;

    const uint32_t back = o.watchdogSource == o.clockBase ? 1 : otherTicks;
    c.timeBase = (c.timeBase - back) & kTimeBaseMask;
    c.watchdogPrescaler -= back;

    if (c.enable[kSimT0]) {
        if ((c.prescaler[kSimT0] & c.prescalerMask[kSimT0]) == 0)
            Reg(kRegT0c) = (Reg(kRegT0c) - 1) & 0xFF;
        --c.prescaler[kSimT0];
    }
    if (c.enable[kSimTc0] && !c.externalClock[kSimTc0])
        UncountReloadTimer(kSimTc0, kRegTc0c, kRegTc0r, kSimCompareMatchTc0);
    if (c.enable[kSimTc1] && !c.externalClock[kSimTc1])
        UncountReloadTimer(kSimTc1, kRegTc1c, kRegTc1r, kSimCompareMatchTc1);

    --g_SimCpu.cycleCount;
}

// ---- clock scaling ---------------------------------------------------------------------------------------------

void SimRescaleTimersToHighClock()
{
    SimOscillatorState& o = g_SimOscillator;
    const uint32_t high = Rate(g_CfgHighClock);
    const uint32_t low = Rate(g_CfgLowClock);
    o.clockBase = 0;
    o.cycleRate = high;
    RescaleAccumulators(high, low);
}

void SimRescaleTimersToLowClock()
{
    SimOscillatorState& o = g_SimOscillator;
    const uint32_t high = Rate(g_CfgHighClock);
    const uint32_t low = Rate(g_CfgLowClock);
    o.clockBase = 1;
    o.cycleRate = low;
    RescaleAccumulators(low, high);
}

void SimResetClockScaling()
{
    SimOscillatorState& o = g_SimOscillator;
    o.clockBase = 0;
    o.cycleRate = Rate(g_CfgHighClock);
    g_SimMilliseconds = 0;
    o.msAccumulator = o.msRemainder = 0;
    o.otherAccumulator = o.otherRemainder = 0;
    o.watchdogAccumulator = o.watchdogRemainder = 0;
}

void SimUpdateClockSelect()
{
    SimOscillatorState& o = g_SimOscillator;
    SimClockState& c = g_SimClock;
    const uint32_t oscm = Reg(kRegOscm);
    c.highOscillatorOn = (oscm & kOscmHighStop) == 0 ? 1 : 0;
    c.lowOscillatorOn = (g_SimRegisterMasksLoaded || (oscm & kOscmLowStop) == 0) ? 1 : 0;
    if (o.clockBase == 0)
        o.otherRate = c.lowOscillatorOn ? Rate(g_CfgLowClock) : 0;
    else
        o.otherRate = c.highOscillatorOn ? Rate(g_CfgHighClock) : 0;
}

// ---- OSCM ------------------------------------------------------------------------------------------------------

void SimOscmPostWrite()
{
    SimOscillatorState& o = g_SimOscillator;
    SimClockState& c = g_SimClock;
    uint32_t& cell = Reg(kRegOscm);
    const uint32_t oldValue = cell & 0xFF;
    uint32_t newValue = g_SimSpecial.oscmHold & 0xFF;
    const uint32_t writeMask = SimWriteMaskOf(kRegOscm);

    WakeLcdForOscm(oldValue, newValue);

    // The watchdog-clear bit acts once and never stays set.
    if (newValue & kOscmWatchdogClear) {
        newValue &= ~kOscmWatchdogClear;
        c.watchdogOverflows = 0;
    }
    cell = newValue;

    if (g_SimWideCore || !g_SimRegisterMasksLoaded) {
        if (newValue & kOscmWatchdogSlow) {
            o.watchdogSource = 1;
            o.watchdogRate = Rate(g_CfgLowClock);
        } else {
            o.watchdogSource = 0;
            o.watchdogRate = Rate(g_CfgHighClock);
        }
        o.watchdogPeriod = WideWatchdogPeriod(newValue);
    } else if (newValue & kOscmWatchdogSlow) {
        o.watchdogSource = 2;
        o.watchdogRate = kSimSlowClockRate;
        o.watchdogPeriod = 1;
    } else {
        o.watchdogSource = 3;
        o.watchdogPeriod = (writeMask & newValue & kOscmWatchdogShort) ? 0x100 : 0x4000;
    }

    if (o.clockBase == 1 && (newValue & kOscmLowBase) == 0)
        SimRescaleTimersToHighClock();
    else if (o.clockBase == 0 && (newValue & writeMask & kOscmLowBase) != 0)
        SimRescaleTimersToLowClock();

    SimUpdateClockSelect();

    if (g_SimWideCore)
        c.watchdogEnable = (newValue & kOscmWatchdogSelect) == 0 ? 1 : 0;

    if (g_SimRegisterMasksLoaded) {
        // Bits the chip does not let a program write keep their old value; bits it cannot read read 1.
        cell = SimMergeMasked(kRegOscm, oldValue, newValue);
        const uint32_t cpuMode = ((cell & writeMask) >> 3) & 3;
        if (cpuMode == 1 || cpuMode == 2) {
            if (SimPortWakeUpPending())
                SimStopWithWarning(kSimErrPortWakeUp);
            else
                SimEnterHalt(0);
            return;
        }
        if (cpuMode == 3) {
            SimRaiseError(kSimErrReservedCpuMode);
            return;
        }
    }

    const bool baseRuns = o.clockBase == 1 ? c.lowOscillatorOn != 0 : c.highOscillatorOn != 0;
    if (baseRuns) {
        const int state = g_RunState.load();
        if (state == kRunHalted)
            SetRunState(kRunRunning);
        else if (state == kRunHaltStopped)
            SetRunState(kRunStopped);
        return;
    }
    // The CPU clock stopped.
    if (SimPortWakeUpPending()) {
        SimStopWithWarning(kSimErrPortWakeUp);
        return;
    }
    if (g_SimWideCore && c.lowOscillatorOn && (Reg(kRegP7m) & 0x02) != 0) {
        cell &= ~kOscmHighStop;
        SimUpdateClockSelect();
        SimEnterHalt(500);
        return;
    }
    SimEnterHalt(0);
}

// ---- halt delay ------------------------------------------------------------------------------------------------

void SimEnterHalt(int ms)
{
    if (g_TargetBusy.load() != 0) {
        if (ms <= 0) {
            if (g_RunState.load() != kRunTrace)
                SetRunState(kRunHalted);
            return;
        }
        g_SimMilliseconds += static_cast<uint32_t>(ms);
        SleepMs(ms);
        return;
    }
    if (ms <= 0) {
        if (g_RunState.load() == kRunStopped)
            SetRunState(kRunHaltStopped);
        return;
    }
    g_SimMilliseconds += static_cast<uint32_t>(ms);
}

void SimInstallClockHooks()
{
    g_SimExecHooks.clockTick = &SimClockTick;
    g_SimPeripheralHooks.oscmPostWrite = &SimOscmPostWrite;
}
