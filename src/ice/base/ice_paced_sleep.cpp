#include "ice/base/ice_paced_sleep.h"

#include "platform/clock.h"

IcePacedClock g_IcePacedClock = {PerfCounter, PerfFrequency, SleepMs};

namespace {

std::int64_t g_Reference = 0;

// The ticks per millisecond of the clock in use, read at each call (the counter's frequency is a constant read):
// a cached figure would outlive a change of the clock, and a wait that comes before any period start must not
// divide by zero.
std::int64_t TicksPerMs()
{
    const std::int64_t perMs = g_IcePacedClock.frequency() / 1000;
    return perMs > 0 ? perMs : 1;
}

}  // namespace

std::int64_t IcePacedSleep(int ms)
{
    const std::int64_t perMs = TicksPerMs();
    if (ms <= 0) {
        g_Reference = g_IcePacedClock.now();
        return perMs;
    }
    const std::int64_t elapsed = (g_IcePacedClock.now() - g_Reference) / perMs;
    if (elapsed < ms) {
        g_IcePacedClock.sleepMs(static_cast<int>(ms - elapsed));
        g_Reference = g_IcePacedClock.now();
    } else {
        g_Reference = g_IcePacedClock.now();
    }
    return elapsed;
}
