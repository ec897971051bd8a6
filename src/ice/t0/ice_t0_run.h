// Running the target on the E.V. board: the free run with its stop polling, why the board stopped, the step
// primitives (one instruction, a run inside an address window, a go until a break, a run to an address), the
// preamble every run command starts with and the end of a reset, and the run commands behind the emulator
// dispatchers (Step Into, Step Over, Step Out, Go, Run to Cursor) and the simulator's run to a source line.
//
// The commands run on the debugger's run thread; the user-interface thread only sets g_StopRequest. They return 1
// when the run may go on or reached its end, 0 when it stopped at a breakpoint or failed.
#pragma once

#include <cstdint>

#include "ice/breaks/ice_break_policy.h"  // g_IceBreakPolicy.swBreakResume

// ---- the free run and the stop -----------------------------------------------------------------------------------
// Starts the target (the resume state already loaded and command 7 with 0 sent by IceT0Go) and polls it until it
// stops or a stop is requested; then halts it. The result is the stop analysis's. With runFlag 0 the Run window
// shows Halt instead of the PC and cycles.
int IceT0FreeRun(int runFlag);
// The resume state, command 7 with 0 (start) and the free run; 1 when the target stopped normally.
int IceT0Go();
void IceT0DisableWatchdogStop();
void IceT0ApplySwBreakMode();
void IceT0SendRegisterBreak(int a, int b, int c);

// ---- the step primitives -------------------------------------------------------------------------------------------
int IceT0StepInstruction();
int IceT0RunWindow(int start, int end, int overCalls);
// The stepping address window (command 14, or 142 when armed, then command 15), three address bytes low first.
void IceT0SetStepWindow(int start, int end, int armed);
// A temporary breakpoint at one address: the armed window on boards that step by window, else the break word.
void IceT0SetTempBreak(int address, int on);
int IceT0GoUntilBreak();
int IceT0GoFromPc();
int IceT0RunToAddress();
int IceT0RunToAddressExact();
// The code addresses around the PC that share its source line.
void IceLineAddressRange(int* start, int* end);

// ---- the preamble and the reset ----------------------------------------------------------------------------------
// 1 when the board showed a reset (which it then completes): the command ends at once.
int IceT0PrepareRun();
void IceT0FinishReset();
void IceT0ClearCycleCounter();
void IceT0Command9Flag80();
// Command 14 (0, 0, 0), command 15 (0xFF, 0xFF), command 9 with 0x10, no register breakpoint.
void IceT0ClearBreakRegisters();
// Runs to an address as Go would with a temporary breakpoint there; IceT0RunToVector runs to 0x10.
int IceT0RunToBreakAt(int address);
int IceT0RunToVector();

// ---- the commands --------------------------------------------------------------------------------------------------
int IceT0StepInto(int unused);
int IceT0StepOver(int unused);
int IceT0StepOut(int unused);
int IceT0GoCommand(int unused);
int IceT0RunToCursor(int unused);
// Runs until the PC reaches an address with a source line (installed as the simulator's emulator run).
void IceT0RunSourceLineOnBoard();
