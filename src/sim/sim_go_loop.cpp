// Go's loop: the steps of the run loops with the instructions inline (see sim_step_rules.h for what the run
// loops share, and sim_go_steps.h for the loop itself). Here: which of the loop's instantiations runs, and when
// the loop may run at all.
#include "sim/sim_go_steps.h"

namespace sim_step {
namespace go {

uint32_t g_fastRamLimit = 0;
uint8_t g_fastPlainCells[kSimRamCells] = {};

void SetFastRamLimit(uint32_t limit)
{
    if (limit == g_fastRamLimit)
        return;
    g_fastRamLimit = limit;
    for (uint32_t address = 0; address < kSimRamCells; ++address)
        g_fastPlainCells[address] = address < limit && (address < 0x80 || address >= 0x100) ? 1 : 0;
}
uint32_t g_fastTraceFlags = 0;
FastOscm g_fastOscm = FastOscm::Slow;

PolicyKind SelectPolicy()
{
    const SimExecHooks& h = g_SimExecHooks;
    const bool clock = h.clockTick == &SimClockTick;
    const bool trace = h.traceAppendStep == &SimTraceAppendStep && h.traceSaveCell == &SimTraceSaveCell &&
                       h.traceAppendSpecial == &SimTraceAppendSpecial &&
                       h.traceMarkInterruptEntry == &SimTraceMarkInterruptEntry;
    const bool noTrace =
        !h.traceAppendStep && !h.traceSaveCell && !h.traceAppendSpecial && !h.traceMarkInterruptEntry;
    // The loop's own policies feed no ring of RAM accesses.
    const bool ring = SimCurrentHost() && !g_SimGoFlag;
    if ((!clock && h.clockTick) || (!trace && !noTrace) || ring)
        return PolicyKind::Hooked;
    if (clock)
        return trace ? PolicyKind::ClockTrace : PolicyKind::Clock;
    return trace ? PolicyKind::Trace : PolicyKind::Bare;
}

}  // namespace go

namespace {

// A key event of the pin stimulus is for the other loops' step (a stimulus without a way to tell is polled by it
// on every step).
bool StimulusKeyWaits()
{
    if (int (*pending)() = g_SimRunHooks.stimulusKeyPending)
        return pending() != 0;
    return g_SimRunHooks.processStimulusKey != nullptr;
}

}  // namespace

// The loop takes a running CPU without a pending interrupt, without a waiting key of the pin stimulus or the
// per-step service of the sound sampler, outside trace replay.
bool FusedUsable()
{
    return g_RunState.load(std::memory_order_relaxed) == kRunRunning && !StimulusKeyWaits() &&
           !g_SimRunHooks.feedSound && !SimTraceReplaying() && !InterruptPending();
}

GoEnd RunFused(uint64_t& budget)
{
    switch (go::SelectPolicy()) {
    case go::PolicyKind::Bare:
        return go::FusedSteps<go::FastPolicy<false, false>>(budget);
    case go::PolicyKind::Clock:
        return go::FusedSteps<go::FastPolicy<true, false>>(budget);
    case go::PolicyKind::Trace:
        return go::FusedSteps<go::FastPolicy<false, true>>(budget);
    case go::PolicyKind::ClockTrace:
        return go::FusedSteps<go::FastPolicy<true, true>>(budget);
    case go::PolicyKind::Hooked:
        break;
    }
    return go::FusedSteps<go::HookedGoPolicy>(budget);
}

}  // namespace sim_step
