// Breakpoints on source lines as the target sees them: the code addresses of a line found in the program image,
// marked with break bytes (5 + r range slot r, 69 + s single-address slot s, 77 software breakpoint, 78 + k counted
// slot k), the slot pools, and the rules that say which kind of breakpoint can be used. With no emulator attached
// every breakpoint is a software one that the simulator finds by its break byte; with a board attached its range
// and single-address slots (as many as its family has) are allocated here and programmed through
// ice_break_board.h.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ice/base/ice_break_bytes.h"

constexpr int kIceCountedSlots = 32;  // slot numbers 1 to 31; bit 0 is never used
constexpr uint32_t kIceCountedSlotsFull = 0xFFFFFFFEu;

struct IceBreakPools {
    uint64_t rangeSlotMask = 0;        // range slots in use (bit 0 never used)
    int32_t rangeStart[64] = {};
    int32_t rangeEnd[64] = {};
    uint8_t rangeNext[64] = {};        // next slot of the same breakpoint, 255 ends the chain
    uint32_t hwSlotMask = 0;           // single-address slots in use (bit 0 never used)
    int32_t hwSlotAddress[32] = {};
    uint32_t countedSlotMask = 0;      // counted software slots in use, 1 to 31
    // The first address that the last classification found: the address a single-address slot is given.
    int runTarget = -1;
};
extern IceBreakPools g_IceBreakPools;

// The end of every scan: set by the debugger (the lower of the used code size and the chip's ROM size); without
// it the whole image is scanned.
extern uint32_t (*g_IceScanLimitHook)();

// While many lines are armed at once (a reset arms every row): their addresses found in one pass over the image,
// so that each line's scan visits only its own addresses; dropped again when the arming is done. A line that the
// index does not hold is scanned as always.
void IceIndexLines(const std::vector<std::pair<int, int>>& lines);
void IceDropLineIndex();

// Availability: the two hardware pools answer only with an emulator of type 0 or 4 attached.
int IceHasFreeBreakRange();
int IceHasFreeHwBreakSlot();
// With no emulator attached software breakpoints are allowed: 0 then, else NOT g_IceBreakPolicy.swBreaksAllowed.
int IceAreSwBreaksDisabled();
int IceCanUseSwBreaks();
int IceCanUseCountedBreak();

// 0 no code on the line; 3 one address (or one contiguous run while software breakpoints are disabled); 2 more.
int IceClassifyLineCode(int file, int line);
// Marks every code address of the line with the break byte while software breakpoints are possible; returns the
// number of contiguous runs (0 when none, or when a run would need hardware that is not allowed).
int IceMarkLineBreak(int file, int line, int breakByte, int hardwareAllowed);
// Every code address of the line back to break byte 3 (and its own word back into an attached emulator).
void IceUnmarkLineBreak(int file, int line);

// The arming routines: 1 armed, 0 not possible; *slot as each describes (bit 31: the other kind of resource).
int IceArmLineBreak(int file, int line, int* slot);
int IceArmHwLineBreak(int file, int line, int* slot);
int IceArmCountedLineBreak(int file, int line, int* slot);
int IceArmCountedHwLineBreak(int file, int line, int* slot);
// The pass counter of the single-address slot at the classified address: count - 1 passes are let through.
void IceSetBreakPassCount(int count);
// The run target that a scan found: its first address (-1: none) and the last address of its run (-1: one
// address).
struct IceScanTarget {
    int start = -1;
    int end = -1;
};
// The scan of Run to Cursor and of a hardware breakpoint with software breakpoints allowed: every match but the
// last kept run becomes a software breakpoint; with `window` set (Run to Cursor) each match is kept as a run over
// its contiguous addresses, the last one handed back in *found. Without software breakpoints only the first run is
// kept, as a window when the board steps in one (g_IceBreakPolicy.windowStep). The target is the last run kept, even
// when a later match planted it. The number of matches, or 0 when the line cannot be caught this way (its marks then
// undone when it had more than one match).
int IceScanLineBreak(int file, int line, int window, IceScanTarget* found);
// Run to Cursor's arming of the cursor line: the scan above, its target kept as the run's (g_IceRun.runTarget and
// runTargetEnd). The number of matches, 0 when the line cannot be armed.
int IceArmCursorLine(int file, int line, int window);

// Frees a chain of range slots from its head, a single-address slot, a counted slot (0 frees them all).
void IceClearBreakRangeChain(int firstSlot);
void IceFreeHwBreakSlot(int slot);
void IceFreeCountedSlot(int slot);
// Empties the board's break state (command 9 with 2 for all, else 0) and, with `all`, the slot pools, the board's
// slot selection and the pass counter.
void IceResetBreakHardware(int all);
// A stop that the debugger's checks let pass (a count not yet due, a register breakpoint whose test fails): set, the
// run goes on over the break with one step (g_IceBreakPolicy.swBreakResume); cleared, it stays stopped.
void IceResumeAfterStop(int on);
