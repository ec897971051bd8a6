/*
 * Reads steady_clock for the counters and the system's calendar time for the log line.
 * PerfCounter, PerfFrequency and SleepTicks share the clock's own tick, so their values can be
 * combined directly.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

std::int64_t PerfCounter()
{
    return static_cast<std::int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::int64_t PerfFrequency()
{
    using Period = std::chrono::steady_clock::period;
    // A period of 1/1,000,000,000 second gives 1,000,000,000 / 1 ticks per second.
    return static_cast<std::int64_t>(Period::den / Period::num);
}

std::int64_t MilliCounter()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string LocalDateTimeLine()
{
    const std::time_t now = std::time(nullptr);
    char text[64] = "";
    // ctime_r needs at least 26 bytes and ends its text with a newline, so both returns end the
    // line.
    if (!ctime_r(&now, text))
        return "\n";
    return text;
}

void SleepMs(int ms)
{
    if (ms <= 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SleepTicks(std::int64_t ticks)
{
    if (ticks > 0)
        std::this_thread::sleep_for(std::chrono::steady_clock::duration(ticks));
}
