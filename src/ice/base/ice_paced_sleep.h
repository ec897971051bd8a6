// A wait that paces a polling loop: each poll starts a fixed time after the previous one, however long the poll
// itself took. One paced loop at a time (the reference point is shared).
#pragma once

#include <cstdint>

// ms <= 0 starts a period: the reference becomes now; returns the counter ticks per millisecond. ms > 0: sleeps
// what is left of ms since the reference and moves the reference to the end of the sleep; returns the
// milliseconds that had passed.
std::int64_t IcePacedSleep(int ms);

// The counter and the sleep it uses (the platform's unless a test installs others).
struct IcePacedClock {
    std::int64_t (*now)();
    std::int64_t (*frequency)();
    void (*sleepMs)(int ms);
};
extern IcePacedClock g_IcePacedClock;
