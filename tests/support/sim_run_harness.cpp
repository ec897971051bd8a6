/*
 * Runs one routine at a time on a worker thread while the calling thread waits for it, stops it or
 * watches its state. The worker sets the done event as its last step, which is what the timed
 * waits look at. A joinable worker_ means a run that has not been collected yet.
 */
#include "support/sim_run_harness.h"

#include "platform/clock.h"
#include "platform/run_state.h"
#include "sim/sim_run.h"

SimRunHarness::~SimRunHarness()
{
    // Destroying a joinable std::thread ends the process, so a leftover run is stopped and joined
    // first.
    if (worker_.joinable()) {
        SimRequestStop();
        Join();
    }
}

void SimRunHarness::Join()
{
    if (worker_.joinable())
        worker_.join();
}

void SimRunHarness::Start(Routine routine)
{
    if (worker_.joinable()) {
        done_.Wait();
        Join();
    }
    // Reset before the thread exists; afterwards it could wipe out the signal of a quick routine.
    done_.Reset();
    // The debugger clears the stop request and marks the target busy before it starts a run.
    g_StopRequest.store(0);
    g_TargetBusy.store(1);
    worker_ = std::thread([this, routine] {
        routine();
        g_TargetBusy.store(0);
        done_.Set();
    });
}

bool SimRunHarness::Wait(int timeoutMs)
{
    if (!worker_.joinable())
        return true;
    if (!done_.Wait(timeoutMs))
        return false;
    Join();
    return true;
}

bool SimRunHarness::Run(Routine routine, int timeoutMs)
{
    Start(routine);
    if (Wait(timeoutMs))
        return true;
    Break();
    Wait(kWaitInfinite);
    return false;
}

bool SimRunHarness::WaitUntilRunning(int timeoutMs)
{
    const std::int64_t end = MilliCounter() + timeoutMs;
    while (MilliCounter() < end) {
        const int state = g_RunState.load();
        if (state == kRunRunning || state == kRunHalted || done_.IsSet())
            return true;
        SleepMs(1);
    }
    return false;
}

void SimRunHarness::Break()
{
    SimRequestStop();
}
