// Running the target on the older printer-port emulator (type 1): the chip is halted and its context (A, the flag
// and bank registers, the PC) read back by spooling; before every run the context is loaded again. The run
// primitives, and the commands behind the emulator dispatch (Step Into, Step Over, Step Out, Go, Run to Cursor).
//
// The commands run on the debugger's run thread; the user-interface thread only sets g_StopRequest. The primitives
// answer 1 when the run may go on, 0 when it failed (after a reported time-out) or stopped at a breakpoint.
#pragma once

// Halts the chip (waking it when it sleeps or hangs in a spool state) and reads its context: A, the flag and bank
// caches, the PC. 1 when every step succeeded.
int IceT1Halt();
// Loads the context (bank, flags, PC, A) into the halted chip and latches the first instruction of the run.
int IceT1LoadContext();
// One instruction on the board, then the halt.
int IceT1StepHw();
// Runs until the board stops at a breakpoint that is not a consumed debug pseudo-instruction, or a stop is
// requested; yields between polls.
int IceT1Run();
// One instruction past a breakpoint at the PC (its own word in place meanwhile): 1 when the new PC has none.
int IceT1StepInstruction();
int IceT1GoFromPc();
// Runs over the call at the PC with a temporary breakpoint after it: 1 when the PC reached that address.
int IceT1StepOverCall();

int IceT1StepIntoCommand();
int IceT1StepOverCommand();
int IceT1StepOutCommand();
int IceT1GoCommand();
int IceT1RunToCursorCommand();
