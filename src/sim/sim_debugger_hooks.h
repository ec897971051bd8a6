// What the simulator's run routines ask of the debugger, which sits above it: the breakpoint test at a marked
// address, the RAM snapshot at a run's start and the PC mirrored into PCL and PCH at its end, the ring of recently
// accessed RAM, and the reset of the trace. The debugger fills the table when the layers are wired; an empty entry
// does the simulator's own minimum (a marked address breaks, nothing is recorded).
//
// The run thread calls them between a run's steps; the user-interface thread reads their results after the run.
#pragma once

#include <cstdint>

#include "chip/program_image.h"

struct SimDebuggerHooks {
    int (*shouldBreakAtPc)() = nullptr;      // non-zero to stop at the PC (its source record is marked)
    void (*snapshotRam)() = nullptr;         // at a run's start
    void (*mirrorPcToRam)() = nullptr;       // at a run's end
    void (*recordRamAccess)(uint32_t address) = nullptr;
    void (*clearRamAccessRing)() = nullptr;  // a trace step moved the replay position
    void (*resetTrace)() = nullptr;          // at every chip reset
};
extern SimDebuggerHooks g_SimDebuggerHooks;

// The source record of the PC: before a live run the position that Run to Cursor runs to (line and file index; both
// 0 for other runs), after a stop the source record of the PC (cleared when the run ended in an error).
extern AddressSourceRecord g_PcSourcePos;
