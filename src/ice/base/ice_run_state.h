// The run state that every emulator kind running the program on a board shares: the address a run is to reach, the
// stop reasons the board is programmed with, what the set-up found the board can do, the download amount of the
// session and the MOVC pattern warning. The type-0 E.V. board and the USB emulator both set it up and run with it;
// the board's command layer reads the family-17 flag for its encodings.
#pragma once

#include "ice/base/ice_shared_int.h"

// The connect and the kind's set-up (the UI thread or the session's reset thread) write these while no run is under
// way; the run commands on the debugger's run thread read and write them while the session is busy, so the UI's
// commands keep off them. The one field the UI thread may change during a run is controlFlags (the software-breakpoint
// setting takes effect at once on an attached emulator): it is atomic. A reset is an assignment of IceRunState{}.
struct IceRunState {
    // The address a run is to reach (the return address of a call being stepped over, the end of a step out, the Run
    // to Cursor target, a temporary break); -1 when none. With runTargetEnd >= 0 the target is the range
    // runTarget..runTargetEnd.
    int runTarget = -1;
    int runTargetEnd = -1;
    // The stop reasons the board is programmed with: bit 0 the board's own stop (boards of generation 4 on), bit 1
    // the watchdog overflow, bit 2 a read of the software breakpoint's word. A stop for a reason set here is analysed
    // after every run and step.
    IceSharedInt controlFlags = 0;
    // Nonzero when the family's board has a register breakpoint (the family table's flag).
    int regBreakSupported = 0;
    // The download amount for this session (-1: the user's ICE_Load setting). A family-17 set-up sets "All" (2) here
    // and leaves the setting itself as the user chose it.
    int sessionLoad = -1;
    // The board is a family-17 E.V. board (the type-0 board or the USB emulator): its commands and its RAM take the
    // family-17 forms.
    int family17 = 0;
    // The warning that a ROM read matched the software breakpoint's pattern is still to be shown (once per set-up).
    int swBreakWarnOnce = 0;
    // The fast-translate channel: nothing in the system requests it, so its request stays 0 and it never runs.
    int fastTranslateRequest = 0;
    int fastTranslateActive = 0;
};
extern IceRunState g_IceRun;
