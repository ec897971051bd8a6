// Runs the simulator's run routines as the debugger does: each on a worker thread of its own, with the target
// marked busy and the stop request cleared before it starts; Break comes from the calling thread. Everything the
// routine changed may be read once Wait has returned true (the worker has been joined).
#pragma once

#include <thread>

#include "platform/threads.h"

class SimRunHarness {
public:
    using Routine = void (*)();

    SimRunHarness() = default;
    ~SimRunHarness();
    SimRunHarness(const SimRunHarness&) = delete;
    SimRunHarness& operator=(const SimRunHarness&) = delete;

    // Starts the routine on a worker thread (a routine still running is waited for first).
    void Start(Routine routine);
    // Waits until the routine has returned (true) or the timeout has passed (false; the routine is still running).
    bool Wait(int timeoutMs = kDefaultTimeoutMs);
    // Start and Wait. A routine that does not end in time is asked to stop, so that the test fails instead of
    // hanging; false then.
    bool Run(Routine routine, int timeoutMs = kDefaultTimeoutMs);
    // Waits until the started routine has begun its run (the run state left "Stop"/idle, or it already ended).
    bool WaitUntilRunning(int timeoutMs = kDefaultTimeoutMs);
    // Break: the debugger's stop command.
    void Break();

    static constexpr int kDefaultTimeoutMs = 20000;

private:
    void Join();

    std::thread worker_;
    Event done_{true, false};
};
