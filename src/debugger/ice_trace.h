// Trace playback on the E.V. board: the board records the PC of every executed instruction in a trace of 1024
// records; after a stop the debugger can step back through them and forward again (run state 5, "/Trace") with its
// own Step Into, Step Over, Step Out, Go and Run to Cursor, which move a read position instead of the target.
//
// A position has the form of the board's write pointer: bits 0-9 an index, bit 10 set once the records wrapped.
#pragma once

#include <cstdint>

struct IceTraceState {
    int write = 0;            // the write pointer read at the last stop
    int read = 0;             // the read position (bit 10 copied from the write pointer)
    uint32_t savedPc = 0;     // the live PC while playback runs
    int lastWord = 0xFFFF;    // the newest record read at the stop (0xFFFF: none)
    int callDepth = 0;        // calls still open while a call is skipped
    int returnTarget = -1;    // where the call being stepped over returns to
    uint32_t lastCycles = 0;  // the cycle counter of the last run
};
extern IceTraceState g_IceTrace;

constexpr int kIceTraceIndexMask = 0x3FF;
constexpr int kIceTraceWrapped = 0x400;

// After every stop of an emulator run (the emulator link's stop latch calls it): the trace pointers and the cycle
// counter of the stop. On the USB emulator both pointers become 0.
void DbgLatchIceStopState();
// The board's write pointer, sent back as the read position; the newest record is kept in lastWord.
int DbgReadIceTraceCount();
// Sends the read position; position 0 outside playback also clears both pointers.
void DbgSetIceTracePointer(int position);
// Moves the read position by step records (negative: back). Leaving the newest record starts playback (the live
// PC is saved, run state 5); reaching it again ends it (the PC restored, run state 1). In playback the PC becomes
// the record's address; records whose address has no source line are skipped forward.
void DbgStepIceTrace(int step);
// Whether a step in that direction can move.
int DbgIceTraceCanStep(int forward);
// For the status text: read position << 16 plus the write index (1023 once wrapped, the position then counted
// from the oldest record).
int DbgIceTracePosition();

// The emulator target's trace playback of the run commands.
void DbgIceTraceStepInto();
void DbgIceTraceStepOver();
void DbgIceTraceStepOut();
void DbgIceTraceGo();
void DbgIceTraceRunToCursor();

// Fills the trace commands' steps and the session's trace walk.
void DbgInstallIceTrace();
