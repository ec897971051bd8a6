// Pacing: keeps simulated time in step with real time while the simulator runs, and measures the achieved rate in
// cycles per second for the debugger's Run window. Also the Go flag, which turns off per-access bookkeeping
// while Go runs.
//
// The fixed-rate pacer owes real time for every cycle at the rate of the current instruction clock (the high
// clock, or the low clock once the program switched to it). It settles its account with the counter only every
// few simulated milliseconds: between two settlements the simulator runs free, so that a step costs a counter
// comparison, and a settlement that finds the simulator ahead waits for the difference. It waits by sleeping for
// all but the last fraction of a millisecond and spins only that rest, so that a paced run of an idle target
// leaves the core to others.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

enum SimPacingMode : int {
    kSimPaceFreeRunning = 0,  // no waiting (the machine has no high-resolution counter)
    kSimPaceAdaptive = 1,     // selected by nothing; runs as fixed rate
    kSimPaceFixedRate = 2,
};

struct SimPacingState {
    int mode = kSimPaceFixedRate;
    int32_t speed = 4096;              // the free-running accumulator's step
    int32_t freeAccumulator = 0;
    uint32_t clockRate = 1000000;      // cycles per second of the high clock for pacing
    int64_t frequency = 0;             // counter ticks per second
    uint64_t tickRemainder = 0;        // counter ticks owed, in units of 1 / rate, not yet added to the deadline
    int64_t deadline = 0;              // counter value by which the cycles counted so far are due
    int64_t maximumLag = 0;            // 8 seconds of counter ticks
    uint32_t lastCycles = 0;           // cycleCount when the cycles were last counted in
    uint32_t owedCycles = 0;           // cycles counted in since the last settlement
    uint32_t settleCycles = 1;         // cycles between two settlements
    uint32_t settleRate = 0;           // the rate the owed cycles are counted at (0 before the first settlement)
    uint32_t settleBase = 0;           // the clock base of that rate
    int64_t runStart = 0;              // the counter at the run's start
    int64_t nextMeasure = 0;           // the counter value of the next measurement
    int64_t lastMeasureTime = 0;
    uint32_t lastMeasureCycles = 0;
};
extern SimPacingState g_SimPacing;

// The measured rate (cycles per second, at most 9,999,999), read by the debugger after the notification.
extern std::atomic<int> g_SimMeasuredRate;
constexpr int kSimMeasuredRateCap = 9999999;
// The main frame's notification code for a changed measured rate.
constexpr int kNotifyRunRate = 5;

// Services of the neighbouring parts. The counter, its frequency and the sleep are the platform's (steady_clock and
// a thread sleep) unless a test replaces them; the Run window's two may be left null: it is then not told.
struct SimPacingHooks {
    int64_t (*counter)() = PerfCounter;        // the high-resolution counter now
    int64_t (*frequency)() = PerfFrequency;    // its ticks per second (0: there is no such counter)
    void (*sleepTicks)(int64_t ticks) = SleepTicks;
    // The Run window switches to its rate display (before the notification is posted).
    void (*showRunRate)() = nullptr;
    // 1 while the main window is minimised: no notification is posted then.
    int (*mainWindowMinimised)() = nullptr;
};
extern SimPacingHooks g_SimPacingHooks;

// Installs the pacer into the run loops (pacing start, the step's and the halted cycle's pacing) and as the
// follower of the high-clock setting, and sets the clock rate from the configured high clock.
void SimInstallPacingHooks();

// Without a high-resolution counter the pacing mode becomes free running; otherwise the rate is stored (a rate of
// 0 becomes 1,000,000, and so does the high-clock setting).
void SimSetClockRate(uint32_t cyclesPerSecond);
// At every run's start and at the run clock's reset: the account opened at the current cycle count and counter.
void SimStartPacing();
// One pacing step of a prepared step, by the pacing mode.
void SimPaceStep();
void SimPaceFixedRate();
void SimPaceFreeRunning();
// A halted cycle: it is not counted (cycleCount stays), but one cycle of real time passes.
void SimPaceHaltedCycle();

// The Go flag on or off, then the sound output on or off.
void SimSetSoundEnabled(int on);
