// The debugger's side of a simulator run: the breakpoint test, the stack depth, the RAM snapshot taken at a run's
// start and the PC mirrored into PCL/PCH at its end, the ring of recently accessed RAM and the reset of the trace.
// The simulator calls them through its host (sim/sim_host.h, debugger_sim_host.h): the run thread calls them
// between a run's steps, the user-interface thread reads their results after the run ended.
#pragma once

#include <cstdint>

// The breakpoint test at the PC: by the break byte (state) of the PC's source record, 3 no break, 78 + k a
// count-trigger slot k (the count hook decides; without one the slot breaks), any other value breaks. Non-zero
// to stop.
int DbgShouldBreakAtPc();
// The count-trigger slots' test: non-zero when slot k has counted up to its trigger.
extern int (*g_DbgCountTriggerHook)(int slot);
constexpr int kDbgCountTriggerBase = 78;

// The current stack level from STKP (its low 3 bits on the wide core, else its low 4 bits).
int DbgGetStackDepth();

// At a run's start: the RAM image, A and the PC, kept for the views' change marks.
void DbgSnapshotRam();
extern uint32_t g_DbgRamSnapshot[];
extern uint32_t g_DbgSnapshotA;
extern uint32_t g_DbgSnapshotPc;
// At a run's end: the PC copied into PCL and PCH (and its bits 16-17 into 0xCD on the wide core).
void DbgMirrorPcToRam();

// The ring of the 64 most recently accessed RAM addresses (encoded as the simulator feeds them); -1 is ignored.
constexpr int kDbgRamAccessRingSize = 64;
void DbgRecordRamAccess(uint32_t address);
void DbgClearRamAccessRing();
// The ring's entries from the oldest to the newest.
int DbgRamAccessCount();
uint32_t DbgRamAccessAt(int index);

// The trace restarted: the simulator's trace ring emptied and the RAM-access ring emptied.
void DbgResetSimTrace();

// The simulated time in milliseconds: the cycle counter at the pacing's clock rate (1,000,000 cycles per second
// while no rate is set).
long DbgSimulatedMilliseconds();
