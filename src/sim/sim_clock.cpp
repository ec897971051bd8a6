#include "sim/sim_clock.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/ide_settings.h"
#include "platform/run_state.h"
#include "sim/register_effects.h"
#include "sim/sim_exec.h"
#include "sim/sim_state.h"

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
    if (g_ChipRegisterModel.masksLoaded || (Reg(kRegInten) & bit) != 0)
        Reg(kRegIntrq) |= bit;
    g_SimClock.eventFlag = 1;
    SimSignalAttention();
}

// The three timers: counter, reload register, request bit and compare-match bit.
struct TimerRegisters {
    uint32_t counter, reload, request, match;
};
constexpr TimerRegisters k_Timers[kSimTimerCount] = {
    {kRegT0c, 0, kIntT0, 0},
    {kRegTc0c, kRegTc0r, kIntTc0, kSimCompareMatchTc0},
    {kRegTc1c, kRegTc1r, kIntTc1, kSimCompareMatchTc1},
};

inline bool TimerRuns(const SimClockState& c, int timer)
{
    return c.enable[timer] && (timer == kSimT0 || !c.externalClock[timer]);
}

// One count of a timer (its prescaler has just reached a multiple of its period): the counter advances; with
// auto-reload, reaching the reload value is a compare match; the wrap to 0 requests the interrupt and reloads.
// Returns the compare-match bit (or 0).
inline uint32_t CountTimer(int timer)
{
    const TimerRegisters& r = k_Timers[timer];
    const uint32_t autoReload = g_SimClock.autoReload[timer];
    uint32_t& counter = Reg(r.counter);
    counter = (counter + 1) & 0xFF;
    if (counter != 0)
        return (autoReload && counter == (Reg(r.reload) & 0xFF)) ? r.match : 0;
    RaiseTimerRequest(r.request);
    if (autoReload)
        counter = Reg(r.reload) & 0xFF;
    return 0;
}

// The reverse of one count: a counter standing at its reload value had wrapped and reloaded unless the record says
// it counted up to it (compare match).
inline void UncountTimer(int timer)
{
    const TimerRegisters& r = k_Timers[timer];
    SimClockState& c = g_SimClock;
    if ((c.prescaler[timer] & c.prescalerMask[timer]) == 0) {
        uint32_t& counter = Reg(r.counter);
        const uint32_t before = counter & 0xFF;
        counter = (before - 1) & 0xFF;
        if (c.autoReload[timer] && before == (Reg(r.reload) & 0xFF) && (g_SimUntickCompareMatch & r.match) == 0)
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

// Adds `add` to an accumulator and pays out whole units of `rate`: the number of units.
inline uint64_t PayOut(uint32_t& accumulator, uint64_t add, uint32_t rate)
{
    const uint64_t t = accumulator + add;
    if (t < rate) {
        accumulator = static_cast<uint32_t>(t);
        return 0;
    }
    if (t < uint64_t{2} * rate) {
        accumulator = static_cast<uint32_t>(t - rate);
        return 1;
    }
    accumulator = static_cast<uint32_t>(t % rate);
    return t / rate;
}

// ---- the plan ----------------------------------------------------------------------------------------------------
// The parts of the clock that have cycles with work, each with the cycles left to its next one.
enum PlanPart : int { kPartT0, kPartTc0, kPartTc1, kPartTimeBase, kPartWatchdog, kPartConversion, kPartCount };
constexpr uint32_t kNoEvent = 0x40000000;

static_assert(kPartCount == kSimClockPartCount);

inline uint64_t CeilDiv(uint64_t a, uint64_t b)
{
    return (a + b - 1) / b;
}

// Cycles until the time base passes 4095.
uint32_t TimeBaseDistance(const SimOscillatorState& o, const SimClockState& c)
{
    if (c.timeBase > kTimeBaseMask)
        return 1;
    const uint32_t counts = kTimeBaseMask + 1 - c.timeBase;
    if (o.watchdogSource == o.clockBase)
        return counts;
    if (o.otherRate == 0)
        return kNoEvent;
    const uint64_t needed = uint64_t{counts} * o.cycleRate;
    if (needed <= o.otherAccumulator)
        return 1;
    return static_cast<uint32_t>(std::min<uint64_t>(CeilDiv(needed - o.otherAccumulator, o.otherRate), kNoEvent));
}

// Cycles until the watchdog's prescaler reaches the next multiple of its period. With several counts in one cycle
// that cycle may pass the multiple without ending on it; it then has nothing to do, and the plan goes on from there.
uint32_t WatchdogDistance(const SimOscillatorState& o, const SimClockState& c)
{
    if (!c.watchdogEnable)
        return kNoEvent;
    const uint32_t period = o.watchdogPeriod;
    const uint32_t steps = period - (c.watchdogPrescaler & (period - 1));
    if (!WatchdogHasOwnClock(o))
        return steps;
    if (o.watchdogRate == 0)
        return kNoEvent;
    const uint64_t needed = uint64_t{steps} * o.cycleRate;
    if (needed <= o.watchdogAccumulator)
        return 1;
    return static_cast<uint32_t>(std::min<uint64_t>(CeilDiv(needed - o.watchdogAccumulator, o.watchdogRate), kNoEvent));
}

uint32_t TimerDistance(const SimClockState& c, int timer)
{
    if (!g_SimClockPlan.timerRuns[timer])
        return kNoEvent;
    const uint32_t mask = c.prescalerMask[timer];
    return mask + 1 - (c.prescaler[timer] & mask);
}

uint32_t PartDistance(int part)
{
    const SimOscillatorState& o = g_SimOscillator;
    const SimClockState& c = g_SimClock;
    switch (part) {
    case kPartT0:
    case kPartTc0:
    case kPartTc1:
        return TimerDistance(c, part);
    case kPartTimeBase:
        return TimeBaseDistance(o, c);
    case kPartWatchdog:
        return WatchdogDistance(o, c);
    default:
        return c.conversionCountdown != 0 ? c.conversionCountdown : kNoEvent;
    }
}

// The counters as they stand, to tell a later change from outside.
void PublishTimers()
{
    SimClockPlan& p = g_SimClockPlan;
    for (int t = 0; t < kSimTimerCount; ++t)
        p.prescaler[t] = g_SimClock.prescaler[t];
}

void PublishSlow()
{
    SimClockPlan& p = g_SimClockPlan;
    const SimClockState& c = g_SimClock;
    p.timeBase = c.timeBase;
    p.watchdogPrescaler = c.watchdogPrescaler;
    p.conversionCountdown = c.conversionCountdown;
}

void Publish()
{
    PublishTimers();
    PublishSlow();
}

// Arms the countdown for the nearest part.
inline void Arm(uint32_t next)
{
    SimClockPlan& p = g_SimClockPlan;
    p.planned = p.countdown = next == 0 ? 1 : next;
}

// Plans every part from the state as it stands.
void Plan()
{
    SimClockPlan& p = g_SimClockPlan;
    for (int t = 0; t < kSimTimerCount; ++t)
        p.timerRuns[t] = TimerRuns(g_SimClock, t) ? 1 : 0;
    uint32_t next = kNoEvent;
    uint32_t slowNext = kNoEvent;
    for (int part = 0; part < kPartCount; ++part) {
        const uint32_t left = PartDistance(part);
        p.left[part] = left;
        next = std::min(next, left);
        if (part >= kPartTimeBase)
            slowNext = std::min(slowNext, left);
    }
    p.slowNext = slowNext;
    p.ready = 1;
    Arm(next);
}

// Counting cycles in, with the configuration of the plan (when the planned cycle is the last of them, its work is
// left to the caller). A counter that was set from outside since the plan keeps the value it was set to.
void AdvanceTimers(uint32_t k)
{
    const SimClockPlan& p = g_SimClockPlan;
    SimClockState& c = g_SimClock;
    for (int t = 0; t < kSimTimerCount; ++t)
        if (p.timerRuns[t] && c.prescaler[t] == p.prescaler[t])
            c.prescaler[t] += k;
}

void AdvanceSlow(uint32_t k)
{
    if (k == 0)
        return;
    const SimClockPlan& p = g_SimClockPlan;
    SimOscillatorState& o = g_SimOscillator;
    SimClockState& c = g_SimClock;
    const uint32_t rate = o.cycleRate;

    g_SimMilliseconds += static_cast<uint32_t>(PayOut(o.msAccumulator, uint64_t{1000} * k, rate));
    const uint64_t otherTicks = PayOut(o.otherAccumulator, uint64_t{o.otherRate} * k, rate);
    if (c.timeBase == p.timeBase)
        c.timeBase += o.watchdogSource == o.clockBase ? k : static_cast<uint32_t>(otherTicks);

    uint64_t watchdogSteps = k;
    if (WatchdogHasOwnClock(o))
        watchdogSteps = PayOut(o.watchdogAccumulator, uint64_t{o.watchdogRate} * k, rate);
    if (c.watchdogPrescaler == p.watchdogPrescaler)
        c.watchdogPrescaler += static_cast<uint32_t>(watchdogSteps);

    if (c.conversionCountdown != 0 && c.conversionCountdown == p.conversionCountdown)
        c.conversionCountdown -= std::min(k, c.conversionCountdown);
}

// The planned cycle: the cycles up to it counted in, then the work of each part whose cycle it is, in the order of
// the cycle-by-cycle model (the timers, their compare record, the time base, the watchdog, the conversion), then
// the next plan. Parts whose cycle it is not only come nearer. The slow counters are brought up to date only when
// one of their parts has work here; until then their cycles wait in slowPending.
void PlannedCycle()
{
    SimClockPlan& p = g_SimClockPlan;
    if (!p.ready) {
        // Nothing was planned yet (a fresh plan): plan from the state before this cycle, which then counts.
        Plan();
        if (--p.countdown != 0)
            return;
    }
    SimOscillatorState& o = g_SimOscillator;
    SimClockState& c = g_SimClock;
    uint32_t* left = p.left;
    const uint32_t k = p.planned;
    uint32_t next = kNoEvent;

    uint32_t match = 0;
    for (int t = 0; t < kSimTimerCount; ++t) {
        uint32_t l = left[t];
        if (l == k) {
            match |= CountTimer(t);
            l = c.prescalerMask[t] + 1;
        } else if (l != kNoEvent) {
            l -= k;
        }
        left[t] = l;
        next = std::min(next, l);
    }
    p.timerPending += k;
    if (match != 0) {
        if (void (*append)(uint32_t, uint32_t, uint32_t) = g_SimExecHooks.traceAppendSpecial)
            append(match, 0, kSimTraceKindCompare);
    }

    const uint32_t since = p.slowPending + k;
    if (since < p.slowNext) {
        p.slowPending = since;
        Arm(std::min(next, p.slowNext - since));
        return;
    }

    AdvanceSlow(since);
    p.slowPending = 0;
    auto due = [&](int part) { return left[part] == since && left[part] != kNoEvent; };
    auto rebase = [&](int part) {
        if (left[part] != kNoEvent)
            left[part] -= std::min(since, left[part]);
    };

    if (due(kPartTimeBase)) {
        if (c.timeBase > kTimeBaseMask) {
            c.timeBase &= kTimeBaseMask;
            if ((Reg(kRegInten) & SimWriteMaskOf(kRegInten) & kIntTimeBase) != 0) {
                Reg(kRegIntrq) |= kIntTimeBase;
                c.eventFlag = 1;
                SimSignalAttention();
            }
        }
        left[kPartTimeBase] = TimeBaseDistance(o, c);
    } else {
        rebase(kPartTimeBase);
    }

    if (due(kPartWatchdog)) {
        // Planned as the first cycle that reaches the multiple, so it had a count; it may have passed it.
        if (c.watchdogEnable && ((o.watchdogPeriod - 1) & c.watchdogPrescaler) == 0) {
            if (c.watchdogOverflows <= kSimWatchdogOverflowLimit)
                ++c.watchdogOverflows;
            if (c.watchdogOverflows > kSimWatchdogOverflowLimit) {
                SimRaiseError(kSimErrWatchdog);
                c.eventFlag = 1;
            }
        }
        left[kPartWatchdog] = WatchdogDistance(o, c);
    } else {
        rebase(kPartWatchdog);
    }

    if (due(kPartConversion)) {
        if (c.conversionCountdown == 0)
            Reg(kRegAdm) = (Reg(kRegAdm) & ~0x40u) | 0x20u;
        left[kPartConversion] = PartDistance(kPartConversion);
    } else {
        rebase(kPartConversion);
    }

    uint32_t slowNext = kNoEvent;
    for (int part = kPartTimeBase; part < kPartCount; ++part)
        slowNext = std::min(slowNext, left[part]);
    p.slowNext = slowNext;
    PublishSlow();
    Arm(std::min(next, slowNext));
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
    if (!g_ChipRegisterModel.wideCore) {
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

// A stop while a port pin asks to wake the CPU: the soft error, and the chip wakes at once (OSCM's stop bits
// cleared), so that no later write of OSCM finds them still set and stops after all. True when refused.
bool RefuseStopForPortWakeUp()
{
    if (!SimPortWakeUpPending())
        return false;
    SimWakeUp();
    SimStopWithWarning(kSimErrPortWakeUp);
    return true;
}

// Brings the counters up to the cycles counted so far and plans from there.
void CatchUp()
{
    SimClockPlan& p = g_SimClockPlan;
    const uint32_t counted = p.planned - p.countdown;
    AdvanceTimers(p.timerPending + counted);
    AdvanceSlow(p.slowPending + counted);
    p.timerPending = 0;
    p.slowPending = 0;
    Publish();
    Plan();
}

}  // namespace

SimClockPlan g_SimClockPlan;

// ---- one cycle -------------------------------------------------------------------------------------------------

void SimClockTick()
{
    SimClockTickInline();
}

void SimClockPlannedCycle()
{
    PlannedCycle();
}

void SimClockSync()
{
    CatchUp();
}

void SimClockConfigChanged()
{
    CatchUp();
}

void SimClockUntick()
{
    CatchUp();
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
        UncountTimer(kSimTc0);
    if (c.enable[kSimTc1] && !c.externalClock[kSimTc1])
        UncountTimer(kSimTc1);

    --g_SimCpu.cycleCount;
    Publish();
    Plan();
}

// ---- clock scaling ---------------------------------------------------------------------------------------------

namespace {

// Makes the high (base 0) or the low (base 1) clock the one that drives the cycles, and rescales the pending
// accumulators from the other clock's rate to its rate.
void RescaleToBase(uint32_t base)
{
    SimOscillatorState& o = g_SimOscillator;
    const uint32_t high = Rate(g_Cfg.highClock);
    const uint32_t low = Rate(g_Cfg.lowClock);
    const uint32_t to = base ? low : high;
    const uint32_t from = base ? high : low;
    o.clockBase = base;
    o.cycleRate = to;
    RescaleAccumulators(to, from);
}

void RescaleToHigh()
{
    RescaleToBase(0);
}

void RescaleToLow()
{
    RescaleToBase(1);
}

void SelectClocks()
{
    SimOscillatorState& o = g_SimOscillator;
    SimClockState& c = g_SimClock;
    const uint32_t oscm = Reg(kRegOscm);
    c.highOscillatorOn = (oscm & kOscmHighStop) == 0 ? 1 : 0;
    c.lowOscillatorOn = (g_ChipRegisterModel.masksLoaded || (oscm & kOscmLowStop) == 0) ? 1 : 0;
    if (o.clockBase == 0)
        o.otherRate = c.lowOscillatorOn ? Rate(g_Cfg.lowClock) : 0;
    else
        o.otherRate = c.highOscillatorOn ? Rate(g_Cfg.highClock) : 0;
}

}  // namespace

void SimResetClockScaling()
{
    CatchUp();
    SimOscillatorState& o = g_SimOscillator;
    o.clockBase = 0;
    o.cycleRate = Rate(g_Cfg.highClock);
    g_SimMilliseconds = 0;
    o.msAccumulator = o.msRemainder = 0;
    o.otherAccumulator = o.otherRemainder = 0;
    o.watchdogAccumulator = o.watchdogRemainder = 0;
    Plan();
}

void SimUpdateClockSelect()
{
    CatchUp();
    SelectClocks();
    Plan();
}

// ---- OSCM ------------------------------------------------------------------------------------------------------

namespace {

// What an OSCM value selects: the watchdog's clock, rate and period, a switch of the clock base, the two
// oscillators, the watchdog enable and the other clock's rate.
struct OscmSelection {
    uint32_t watchdogSource;
    uint32_t watchdogRate;
    uint32_t watchdogPeriod;
    bool toHigh;
    bool toLow;
    uint32_t highOn;
    uint32_t lowOn;
    uint32_t watchdogEnable;
    uint32_t otherRate;
};

OscmSelection SelectionOf(uint32_t value, uint32_t writeMask)
{
    const SimOscillatorState& o = g_SimOscillator;
    const SimClockState& c = g_SimClock;
    OscmSelection s{};
    if (g_ChipRegisterModel.wideCore || !g_ChipRegisterModel.masksLoaded) {
        if (value & kOscmWatchdogSlow) {
            s.watchdogSource = 1;
            s.watchdogRate = Rate(g_Cfg.lowClock);
        } else {
            s.watchdogSource = 0;
            s.watchdogRate = Rate(g_Cfg.highClock);
        }
        s.watchdogPeriod = WideWatchdogPeriod(value);
    } else if (value & kOscmWatchdogSlow) {
        s.watchdogSource = 2;
        s.watchdogRate = kSimSlowClockRate;
        s.watchdogPeriod = 1;
    } else {
        // Counting instruction cycles, the watchdog has no rate of its own: the one it had stays.
        s.watchdogSource = 3;
        s.watchdogRate = o.watchdogRate;
        s.watchdogPeriod = (writeMask & value & kOscmWatchdogShort) ? 0x100 : 0x4000;
    }
    s.toHigh = o.clockBase == 1 && (value & kOscmLowBase) == 0;
    s.toLow = o.clockBase == 0 && (value & writeMask & kOscmLowBase) != 0;
    s.highOn = (value & kOscmHighStop) == 0 ? 1 : 0;
    s.lowOn = (g_ChipRegisterModel.masksLoaded || (value & kOscmLowStop) == 0) ? 1 : 0;
    s.watchdogEnable = g_ChipRegisterModel.wideCore ? ((value & kOscmWatchdogSelect) == 0 ? 1 : 0) : c.watchdogEnable;
    s.otherRate = o.clockBase == 0 ? (s.lowOn ? Rate(g_Cfg.lowClock) : 0) : (s.highOn ? Rate(g_Cfg.highClock) : 0);
    return s;
}

// Whether the selection differs from what is selected now.
bool SelectionChanges(const OscmSelection& s)
{
    const SimOscillatorState& o = g_SimOscillator;
    const SimClockState& c = g_SimClock;
    return s.toHigh || s.toLow || s.highOn != c.highOscillatorOn || s.lowOn != c.lowOscillatorOn ||
           s.otherRate != o.otherRate || s.watchdogEnable != c.watchdogEnable || s.watchdogSource != o.watchdogSource ||
           s.watchdogRate != o.watchdogRate || s.watchdogPeriod != o.watchdogPeriod;
}

// Whether the clock base's oscillator runs, so that the CPU has a clock.
bool BaseRuns()
{
    const SimClockState& c = g_SimClock;
    return g_SimOscillator.clockBase == 1 ? c.lowOscillatorOn != 0 : c.highOscillatorOn != 0;
}

}  // namespace

bool SimOscmQuietPostWrite()
{
    const uint32_t written = g_SimSpecial.oscmHold & 0xFF;
    const uint32_t newValue = written & ~kSimOscmWatchdogClear;
    // The same value again (the LCD is not woken), selecting what is selected already (the plan stands) ...
    if (newValue != Reg(kRegOscm))
        return false;
    const uint32_t writeMask = SimWriteMaskOf(kRegOscm);
    if (SelectionChanges(SelectionOf(newValue, writeMask)))
        return false;
    // ... the cell already agreeing with its merge into itself, no CPU mode that stops or is reserved ...
    if (g_ChipRegisterModel.masksLoaded &&
        (SimMergeMasked(kRegOscm, newValue, newValue) != newValue || ((newValue & writeMask) & 0x18) != 0))
        return false;
    // ... and a CPU with a clock that is not halted: nothing changes but the watchdog's clear.
    if (!BaseRuns())
        return false;
    const int state = g_RunState.load(std::memory_order_relaxed);
    if (state == kRunHalted || state == kRunHaltStopped)
        return false;
    if (written & kSimOscmWatchdogClear)
        g_SimClock.watchdogOverflows = 0;
    return true;
}

void SimOscmPostWrite()
{
    if (SimOscmQuietPostWrite())
        return;
    SimOscillatorState& o = g_SimOscillator;
    SimClockState& c = g_SimClock;
    uint32_t& cell = Reg(kRegOscm);
    const uint32_t oldValue = cell & 0xFF;
    uint32_t newValue = g_SimSpecial.oscmHold & 0xFF;
    const uint32_t writeMask = SimWriteMaskOf(kRegOscm);

    WakeLcdForOscm(oldValue, newValue);

    // The watchdog-clear bit acts once and never stays set.
    if (newValue & kSimOscmWatchdogClear) {
        newValue &= ~kSimOscmWatchdogClear;
        c.watchdogOverflows = 0;
    }
    cell = newValue;

    // The clock configuration that the value selects. When it is what is selected already the plan stands;
    // otherwise the counters are brought up to date under the old configuration before it changes.
    const OscmSelection next = SelectionOf(newValue, writeMask);
    if (SelectionChanges(next)) {
        CatchUp();
        o.watchdogSource = next.watchdogSource;
        o.watchdogRate = next.watchdogRate;
        o.watchdogPeriod = next.watchdogPeriod;
        if (next.toHigh)
            RescaleToHigh();
        else if (next.toLow)
            RescaleToLow();
        SelectClocks();
        c.watchdogEnable = next.watchdogEnable;
        Plan();
    }

    if (g_ChipRegisterModel.masksLoaded) {
        // The value stored above is merged into itself: the cell keeps agreeing with the clock selection the
        // written value made; only bits the chip can neither read nor write read 1.
        cell = SimMergeMasked(kRegOscm, newValue, newValue);
        const uint32_t cpuMode = ((cell & writeMask) >> 3) & 3;
        if (cpuMode == 1 || cpuMode == 2) {
            if (!RefuseStopForPortWakeUp())
                SimEnterHalt(0);
            return;
        }
        if (cpuMode == 3) {
            SimRaiseError(kSimErrReservedCpuMode);
            return;
        }
    }

    if (BaseRuns()) {
        const int state = g_RunState.load();
        if (state == kRunHalted)
            SetRunState(kRunRunning);
        else if (state == kRunHaltStopped)
            SetRunState(kRunStopped);
        return;
    }
    // The CPU clock stopped.
    if (RefuseStopForPortWakeUp())
        return;
    if (g_ChipRegisterModel.wideCore && c.lowOscillatorOn && (Reg(kRegP7m) & 0x02) != 0) {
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
    SimClockSync();
    g_SimExecHooks.clockTick = &SimClockTick;
    g_SimPeripheralHooks.oscmPostWrite = &SimOscmPostWrite;
}
