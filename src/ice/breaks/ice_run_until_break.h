// Go until something stops the target for the user, shared by the emulators that run the program on the board: a
// pass counter that has not run out, a software breakpoint the run must step off and a debug pseudo-instruction
// that was consumed let the run go on; a stop request, a breakpoint, a stop cause, the run target or the register
// breakpoint end it.
#pragma once

#include "ice/base/ice_host.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_t0_run_host.h"
#include "ice/breaks/ice_break_policy.h"
#include "ice/breaks/ice_stop_cause.h"
#include "platform/run_state.h"

namespace ice_run {

// `start` starts the target and waits for its stop (false: the emulator failed); `runsOn` says whether this stop
// (the target's own ROM writes) lets the run go on; `stepOff` steps off the software breakpoint the run stopped on
// (false: the emulator failed); `finish` ends an ordinary stop. 1 when the run ended where the user expects it to,
// 0 when it failed or stopped at a break.
template <class Start, class RunsOn, class StepOff, class Finish>
int RunUntilBreak(Start start, RunsOn runsOn, StepOff stepOff, Finish finish)
{
    g_IceBreakPolicy.swBreakResume = 0;
    while (start()) {
        if (!IcePassCounterDone())
            continue;
        if (g_StopRequest || Pc() >= kNoAddress)
            return 1;
        if (ShouldBreakAtPc() || (g_IceRun.controlFlags && IceT0ReadStopCause(0)))
            return 0;
        if (Pc() == g_IceRun.runTarget)
            return 1;
        if (g_IceRun.regBreakSupported && RegisterBreak(1))
            return 0;
        if (DebugNopConsumed()) {
            g_IceBreakPolicy.swBreakResume = 0;
            IceHost* host = IceCurrentHost();
            if (host && host->DebugNopBreakResult())
                return 1;
            continue;
        }
        if (runsOn())
            continue;
        if (g_IceBreakPolicy.swBreakResume) {
            g_IceBreakPolicy.swBreakResume = 0;
            if (!stepOff())
                return 0;
            if (Pc() == g_IceRun.runTarget)
                return 1;
            continue;
        }
        finish();
        return 1;
    }
    return 0;
}

}  // namespace ice_run
