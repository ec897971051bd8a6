/*
 * Holds the shared state flags and the single listener slot. Only the two setters here report to
 * the listener; code that stores into g_RunState or g_CommLinkUp directly changes them silently.
 */
#include "platform/run_state.h"

std::atomic<int> g_DebugSessionOpen{0};
std::atomic<int> g_DebuggerMode{0};
std::atomic<int> g_IceAttached{0};
std::atomic<int> g_TargetAttached{0};
std::atomic<int> g_AttachNotified{0};
std::atomic<int> g_TargetBusy{0};
std::atomic<int> g_StopRequest{0};
std::atomic<int> g_AutoRunActive{0};
std::atomic<int> g_RunRefreshPending{0};
std::atomic<int> g_BreakpointsUnbound{1};
std::atomic<int> g_DebugInfoLoaded{0};
std::atomic<int> g_CommLinkUp{0};
std::atomic<int> g_RunState{0};

namespace {

std::atomic<void (*)()> g_runStateListener{nullptr};

// Stores the value and tells the listener when it changed.
void StoreAndTell(std::atomic<int>& flag, int value)
{
    // The exchange swaps and compares in one step, so of two threads storing the same new value
    // only one calls the listener.
    if (flag.exchange(value) == value)
        return;
    if (void (*listener)() = g_runStateListener.load())
        listener();
}

}  // namespace

void AppSetRunState(int state)
{
    StoreAndTell(g_RunState, state);
}

void AppSetCommLinkUp(int up)
{
    StoreAndTell(g_CommLinkUp, up);
}

void SetRunStateListener(void (*listener)())
{
    g_runStateListener.store(listener);
}
