// What the attached emulator allows the breakpoint slots, kept with the slots so that every emulator kind reaches
// them without the set-up of another kind: each kind's set-up fills in what its board offers; a kind that does not
// fill one in finds what the last set-up left. And the one step over a break that a let-through stop asks for.
#pragma once

#include "ice/base/ice_shared_int.h"

// The kind's set-up (the UI thread or the session's reset thread) fills in the first three while no run is under
// way; the run thread reads them. swBreakResume is set by the stop analysis and the debugger's checks of a stop and
// read by the run loop, all on the debugger's run thread; it stays atomic all the same, as the debugger's count
// triggers that set it are. A reset is an assignment of IceBreakPolicy{}.
struct IceBreakPolicy {
    // Software breakpoints may be used (the software-breakpoint setting is not 0): taken at the set-up with the
    // control flags that the board is programmed with, so a change of the setting takes effect at the next connect.
    int swBreaksAllowed = 0;
    // The family's E.V. board compares ranges itself: the range slots then need no commands on the port.
    int rangeCapableEv = 0;
    // The family's board steps inside an address window: a line's run of addresses is caught as one target.
    int windowStep = 0;
    // The last stop came only from a MOVC that read a software breakpoint's word, or a count trigger let the run go
    // on: the run resumes with one step.
    IceSharedInt swBreakResume = 0;
};
extern IceBreakPolicy g_IceBreakPolicy;
