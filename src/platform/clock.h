// The high-resolution counter and the sleep, in place of QueryPerformanceCounter/QueryPerformanceFrequency and
// Sleep (the simulator's pacing). The counter is std::chrono::steady_clock: monotonic, never set back.
#pragma once

#include <cstdint>
#include <string>

// The counter now, in ticks.
std::int64_t PerfCounter();
// Ticks per second of PerfCounter (1,000,000,000 with the usual nanosecond steady_clock).
std::int64_t PerfFrequency();
// Milliseconds since an arbitrary fixed point (for coarse timing such as the 1500 ms quick-reset window).
std::int64_t MilliCounter();
// Sleeps for about `ticks` counter ticks (at least that long; nothing for 0 or less).
void SleepTicks(std::int64_t ticks);
// The local date and time now as the logs stamp it: the 24-character form "Sun Dec 13 04:28:06 2026" and its
// line end.
std::string LocalDateTimeLine();
// Sleeps for ms milliseconds; 0 (or less) only gives the rest of the time slice to other threads, like Sleep(0).
void SleepMs(int ms);
