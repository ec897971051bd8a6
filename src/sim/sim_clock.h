// Simulated time: the machine-cycle counter, the simulated millisecond counter, the oscillator model (a high and a
// low clock, selected through OSCM), the three timers T0, TC0 and TC1, the time base, the watchdog and the A/D
// conversion countdown. SimClockTick runs once per machine cycle (the instruction handlers call it through
// g_SimExecHooks.clockTick); SimClockUntick takes one cycle back for the trace's back-step.
//
// Fractions of a millisecond and of the other clock's period are kept as accumulators in units of the current
// cycle rate: each cycle adds the other quantity's rate and pays out whole units. A change of the instruction
// clock rescales the accumulators (with a remainder, so that no fraction is lost) instead of resetting them.
//
// Hot path: most cycles change nothing that anyone can see: a timer counts only once per prescaler period, the
// time base and the watchdog act only when they pass their marks, a conversion ends only once. The clock therefore
// plans ahead: it computes how many cycles pass before the next one that has work (a timer's count, a conversion's
// end, the time base passing 4095, the watchdog reaching its period), and every cycle before it only counts down.
// The counters that quiet cycles advance (the millisecond counter and the accumulators, the prescalers, the time
// base, the watchdog's prescaler, the conversion countdown) are brought up to date in one step when a part that
// depends on them has work, or whenever anything reads or changes the clock's state: SimClockSync. A cycle's
// visible effects (register cells, requests, errors, trace records) come at exactly the cycle at which a
// cycle-by-cycle model makes them. A counting-down cycle is an increment, a decrement and a test.
//
// Whatever changes the configuration that the plan rests on calls SimClockSync (or SimClockConfigChanged)
// afterwards: the timers' mode registers and the A/D start do, and so do the clock's own entry points (OSCM, the
// clock selection, the rescaling, the untick, the run frame). Code that sets g_SimClock, g_SimOscillator or
// g_SimMilliseconds directly (a test, the debugger) calls SimClockSync before and after. The chip reset
// clears the counters while nothing is pending: the run frame has synchronised the clock before it.
#pragma once

#include <cstdint>

#include "sim/sim_state.h"

// The oscillator and the clocks derived from it. The timer prescalers, the time base, the watchdog counters and
// the conversion countdown are g_SimClock's (sim_state.h).
struct SimOscillatorState {
    uint32_t clockBase = 0;        // 0 the instruction clock is the high clock, 1 the low clock
    uint32_t cycleRate = 1;        // instruction cycles per second of the current base (never 0)
    uint32_t msAccumulator = 0;    // + 1000 per cycle, pays out simulated milliseconds
    uint32_t msRemainder = 0;
    uint32_t otherAccumulator = 0;  // + the other clock's rate per cycle, pays out other-clock ticks
    uint32_t otherRemainder = 0;
    uint32_t watchdogAccumulator = 0;  // + the watchdog clock's rate per cycle, pays out watchdog counts
    uint32_t watchdogRemainder = 0;
    uint32_t otherRate = 0;        // rate of the clock that is not the base, 0 while that oscillator is stopped
    uint32_t watchdogSource = 0;   // 0 high clock, 1 low clock, 2 internal slow clock, 3 instruction cycles
    uint32_t watchdogRate = 0;     // counts per second of sources 0-2
    uint32_t watchdogPeriod = 0x20000;  // watchdog-clock counts per overflow count (a power of two)
};
extern SimOscillatorState g_SimOscillator;

// The simulated millisecond counter.
extern uint32_t g_SimMilliseconds;

// The counts per second of the internal slow clock (watchdog source 2).
constexpr uint32_t kSimSlowClockRate = 32;
// Overflow counts after which the watchdog stops the run.
constexpr uint32_t kSimWatchdogOverflowLimit = 15;

// The compare-match bits (1 TC1, 2 TC0) of the timer record that belongs to the instruction being taken back; the
// back-step sets it before it unticks and clears it afterwards. A reloading timer whose counter stands at its
// reload value is then known to have counted up to it rather than wrapped.
extern uint32_t g_SimUntickCompareMatch;
constexpr uint32_t kSimCompareMatchTc1 = 1;
constexpr uint32_t kSimCompareMatchTc0 = 2;
// The kind of the trace's special record of a compare match.
constexpr uint32_t kSimTraceKindCompare = 4;

// The plan: the cycles left before the next cycle with work, the cycles left to each part's next one (the three
// timers, the time base, the watchdog, the conversion), and what the counters and the configuration were when it
// was made (a counter found changed since was set from outside and keeps that value). The millisecond counter,
// the accumulators, the time base, the watchdog's prescaler and the conversion countdown are brought up to date
// when the time base, the watchdog or the conversion has work; the prescalers only when the clock is synchronised.
// The run's checkpoint keeps the plan together with the counters.
constexpr int kSimClockPartCount = 6;
struct SimClockPlan {
    uint32_t ready = 0;          // 0 until the first plan: the next cycle then plans first
    uint32_t countdown = 1;      // cycles to go, the planned cycle included (never 0)
    uint32_t planned = 1;        // the countdown as planned: planned - countdown cycles are not yet counted in
    uint32_t timerPending = 0;   // cycles of earlier planned cycles not yet counted into the prescalers
    uint32_t slowPending = 0;    // cycles of earlier planned cycles not yet counted into the slow counters
    // Per part: cycles to its next work, for a timer from the last planned cycle, for the time base, the watchdog
    // and the conversion from the last time the slow counters were brought up to date; the nearest of the latter.
    uint32_t left[kSimClockPartCount] = {};
    uint32_t slowNext = 1;
    uint32_t timerRuns[3] = {};  // per timer: enabled and on the internal clock when planned
    uint32_t prescaler[3] = {};  // the counters as last brought up to date
    uint32_t timeBase = 0;
    uint32_t watchdogPrescaler = 0;
    uint32_t conversionCountdown = 0;
};
extern SimClockPlan g_SimClockPlan;

// One machine cycle: counted, and the planned cycle's work when it has come.
void SimClockTick();
void SimClockPlannedCycle();
inline __attribute__((always_inline)) void SimClockTickInline()
{
    ++g_SimCpu.cycleCount;
    if (--g_SimClockPlan.countdown == 0)
        SimClockPlannedCycle();
}
// Brings every counter up to date and plans again. Runs, the debugger and tests call it before they read the
// counters of g_SimClock, g_SimOscillator or g_SimMilliseconds, and after they change g_SimClock.
void SimClockSync();
// The configuration of the timers or of the A/D conversion changed (their mode registers' post-writes).
void SimClockConfigChanged();
// One machine cycle back: the cycle counter, the millisecond and other-clock accumulators, the time base, the
// watchdog prescaler and the timers. Interrupt requests, the watchdog's overflow count and the conversion countdown
// are not taken back (the trace restores INTRQ).
void SimClockUntick();

// At every chip reset: the high clock, the simulated milliseconds and every accumulator back to 0.
void SimResetClockScaling();
// Re-derives the oscillators' state from OSCM: high oscillator on while bit 1 is clear; low oscillator on with the
// chip's register masks loaded, else while bit 3 is clear; the other clock's rate.
void SimUpdateClockSelect();
// OSCM's post-write (the written value in the holding cell, the old one in the register).
void SimOscmPostWrite();
// OSCM's watchdog-clear bit: it acts once and never stays set.
constexpr uint32_t kSimOscmWatchdogClear = 0x40;
// The post-write of a write that changes nothing but the watchdog: the value the cell holds (the clear bit aside),
// selecting what is selected already, while the CPU has its clock and is not halted. Such a write (a program's
// watchdog clear, above all) only clears the watchdog when asked; true when it was one. False, having changed
// nothing, when the whole post-write must run. SimOscmPostWrite begins with it.
bool SimOscmQuietPostWrite();

// The halt delay: with ms 0 the CPU halts ("Halt !" while a run is in progress, "H-Stop" when stopped); a positive
// ms is simulated (and, during a run, real) time that passes at once.
void SimEnterHalt(int ms);

// Installs SimClockTick as the handlers' clock and SimOscmPostWrite as OSCM's post-write.
void SimInstallClockHooks();
