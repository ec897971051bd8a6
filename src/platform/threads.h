// Threads: the worker threads are std::thread; this header gives the events that they wait on.
//
// Flags that threads share between threads without locks (stop requests, "thread is busy", "keep running",
// the run state and the like) are std::atomic<int> here, not plain ints: a plain int written by one thread and
// read by another is a data race in C++ (undefined behaviour, and the compiler may hoist the read out of a
// polling loop). Declare them as SharedFlag (or std::atomic<int>); loads and stores are then sequentially
// consistent, which is what the "set the flag, then signal the event" sequences expect.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

using SharedFlag = std::atomic<int>;

// The timeout that waits without limit.
constexpr int kWaitInfinite = -1;

// An event on a mutex and a condition variable, with the two kinds the program uses:
// - manual reset: Set releases every waiter and the event stays signalled until Reset;
// - auto reset: Set releases one waiter and the event resets itself as that waiter is released; with no waiter
//   it stays signalled until the next Wait, which then returns at once and resets it.
class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySignalled = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Waits until the event is signalled: true when it was (an auto-reset event is then reset), false when the
    // timeout in milliseconds passed first. kWaitInfinite (any negative value) waits without limit; 0 only polls.
    bool Wait(int timeoutMs = kWaitInfinite);
    // Whether the event is signalled now (does not reset it).
    bool IsSet() const;
    bool manualReset() const { return m_manual; }

private:
    const bool m_manual;
    bool m_signalled;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
};
