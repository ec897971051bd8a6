// The debug session: its opening (connect, download, breakpoints; without an emulator the simulator), the stop
// handling after every run, and the emulator's stop checks.
//
// With no emulator detected the session opens on the simulator: the chip's opcode table filled again from its
// keyword tables, the pin stimulus and LCD model beside the target loaded, the chip reset, run state "Stop" and
// the main frame told once. A board that was detected but could not be connected or loaded keeps its own message
// and the session ends.
#pragma once

#include <atomic>
#include <cstdint>

#include "chip/program_image.h"

extern std::atomic<int> g_IceImageCurrent;  // the emulator holds the current image: the next Reset may be quick
extern std::atomic<int> g_TargetReady;      // reset since the last invalidation (initially 1)
extern int64_t g_LastResetClock;            // steady-clock milliseconds of the last completed reset
constexpr int64_t kQuickResetIntervalMs = 1500;

// The main frame's notification codes that the session sends.
enum : int { kNotifyTargetStop = 1, kNotifySessionOpened = 3 };

// Services of parts built elsewhere: the ROM patches taken back, the breakpoints applied again, the symbol scope
// cache cleared, the emulator's trace stepped (by a signed count) and asked whether it can move in a direction
// (0 back, 1 forward), and the version query of the About box. Each may be left null: the step is skipped, and
// the trace cannot move.
struct DbgSessionHooks {
    void (*revertRomPatches)() = nullptr;
    void (*reapplyBreakpoints)() = nullptr;
    void (*clearSymbolScopeCache)() = nullptr;
    int (*iceTraceCanStep)(int direction) = nullptr;
    void (*stepIceTrace)(int count) = nullptr;
    void (*versionQuery)() = nullptr;
};
extern DbgSessionHooks g_DbgSessionHooks;

// The emulator identified for the About box, without a session: one connect under the query flags.
void DbgQueryEmulatorVersion();
// Opens or refreshes the session (the reset thread, the session check of Run to Cursor and PC to Cursor).
void DbgResetTarget();

// Code 1: the checks and messages after a stop, the PC's line shown, then code 2.
void DbgHandleTargetStop();
// The emulator's checks after a stop on a marked line (type 0 only, never in trace playback).
void DbgCheckIceStopState();
// After a stop outside the source on the emulator: the report of the jump that left it; 0 when the trace tells
// nothing.
int DbgReportUndefinedJump();
int DbgFindLastIceTraceEntry();

// The session opened: the main frame is told once per session.
void DbgNotifySessionOpenedOnce();
// The PC's source position (g_PcSourcePos) taken from the PC's source record.
void DbgTakePositionFromPc();
