// Events (manual and auto reset) and the high-resolution counter.
#include "platform/clock.h"
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Waits (polling) until pred holds or about two seconds pass.
template <typename Pred>
bool Eventually(Pred pred)
{
    // A steady clock is used so that a change of the system time can neither shorten nor stretch
    // the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The condition is tested before the clock, so one that already holds returns at once, and one
    // that turns true during the last sleep still counts.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    Event e(true);
    EXPECT_TRUE(e.manualReset());
    EXPECT_FALSE(e.IsSet());
    // A zero timeout makes Wait a poll: it reports the state without blocking.
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.IsSet());
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, AutoResetReleasesOneWaitThenResets)
{
    Event e(false);
    EXPECT_FALSE(e.manualReset());
    e.Set();
    e.Set();  // setting a signalled event does not count twice
    EXPECT_TRUE(e.IsSet());
    EXPECT_TRUE(e.Wait(0));
    // The successful Wait above took the signal, so the two Sets left nothing for a second wait.
    EXPECT_FALSE(e.IsSet());
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, InitialState)
{
    // The second argument is the initial state. Both start signalled, but only the manual event
    // satisfies two waits in a row.
    Event manual(true, true), automatic(false, true);
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));
}

TEST(Event, TimeoutReturnsFalseAfterTheTime)
{
    Event e(false);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(e.Wait(60));
    auto elapsed = std::chrono::steady_clock::now() - start;
    // Only the lower bound is checked, so a slow machine cannot fail the test by waking late.
    EXPECT_GE(elapsed, std::chrono::milliseconds(60));
}

TEST(Event, CrossThreadSetWakesAWaiter)
{
    Event e(false);
    // -1 means the wait has not returned, 0 that it timed out and 1 that it was signalled.
    std::atomic<int> result{-1};
    std::thread t([&] { result = e.Wait(kWaitInfinite) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result.load(), -1);  // still waiting
    e.Set();
    t.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_FALSE(e.IsSet());  // the released waiter reset it
}

TEST(Event, CrossThreadWaitWithTimeoutIsSignalledInTime)
{
    Event e(true);
    std::atomic<int> result{-1};
    std::thread t([&] { result = e.Wait(10000) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    e.Set();
    t.join();
    EXPECT_EQ(result.load(), 1);
}

TEST(Event, ManualResetReleasesEveryWaiter)
{
    Event e(true);
    std::atomic<int> released{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (e.Wait())
                ++released;
        });
    // The pause lets the threads block first. One that arrives late still passes, because a manual
    // event stays set.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    e.Set();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(released.load(), 4);
    EXPECT_TRUE(e.IsSet());
}

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    Event e(false);
    std::atomic<int> released{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            if (e.Wait())
                ++released;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Each Set must be consumed before the next, since Sets on a signalled event merge into one.
    // The pause after the count is reached gives a surplus release time to show: with expected 1,
    // a count of 2 fails.
    for (int expected = 1; expected <= 3; ++expected) {
        e.Set();
        EXPECT_TRUE(Eventually([&] { return released.load() >= expected; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(released.load(), expected);
    }
    for (auto& t : threads)
        t.join();
}

TEST(Event, PingPongBetweenThreads)
{
    // Both events reset themselves, so each Set pays for one Wait and the threads strictly
    // alternate.
    Event ping(false), pong(false);
    constexpr int kRounds = 2000;
    int counter = 0;  // handed over by the events: no data race
    std::thread t([&] {
        for (int i = 0; i < kRounds; ++i) {
            ping.Wait();
            ++counter;
            pong.Set();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ping.Set();
        ASSERT_TRUE(pong.Wait(10000));
        // The worker is back in ping.Wait or on its way there, so the read is stable: round i = 0
        // must see 1.
        EXPECT_EQ(counter, i + 1);
    }
    t.join();
}

// The pattern of the LCD thread: keep-running flag shared without a lock, and a wake event.
TEST(Event, KeepRunningFlagAndWakeEvent)
{
    SharedFlag keepRunning{1};
    Event wake(false);
    std::atomic<int> passes{0};
    std::thread t([&] {
        while (keepRunning.load()) {
            ++passes;
            wake.Wait(1000);
        }
    });
    EXPECT_TRUE(Eventually([&] { return passes.load() >= 1; }));
    // The flag is cleared before the event is set. The other way round, the thread could use up
    // the wake, still see 1 and sleep for up to another second.
    keepRunning = 0;
    wake.Set();
    t.join();
    SUCCEED();
}

TEST(Clock, CounterAndSleep)
{
    EXPECT_GE(PerfFrequency(), 1000000);
    std::int64_t a = PerfCounter();
    std::int64_t ms0 = MilliCounter();
    SleepMs(20);
    std::int64_t b = PerfCounter();
    // Ticks for 20 ms: at 1000000 ticks a second, 1000000 * 20 / 1000 = 20000. Multiplying first
    // keeps the integer division from losing precision.
    EXPECT_GE(b - a, PerfFrequency() * 20 / 1000);
    EXPECT_GE(MilliCounter() - ms0, 20);
    SleepMs(0);  // only yields
    SleepMs(-5);
    // Neither the zero nor the negative sleep may hang, and the counter must not run backwards.
    EXPECT_GE(PerfCounter(), b);
}

}  // namespace
