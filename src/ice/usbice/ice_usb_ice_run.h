// Running the target on the USB emulator: the free run with its polling, the analysis of every stop (sleep and
// wake-up, the stop reasons with their questions, a ROM rewritten by the target), the step primitives, and the
// commands behind the dispatchers (Step Into, Step Over, Step Out, Go, Run to Cursor). They run on the debugger's
// run thread and return 1 when the run may go on or reached its end, 0 when it stopped at a breakpoint or failed.
#pragma once

// The last stop analysis asked for a reset of the target (the stack question answered No, the STKP message): that
// stop ends the run command, and the session's ready flag (through the link's host) is cleared so
// that the next run command resets the target first.
extern int g_IceUsbResetRequest;
// The collected stop flags of the last stop analysis (bit 0 stack, bit 1 watchdog, bit 2 STKP).
extern int g_IceUsbStopFlags;
// The emulator could not be reached during the last step (reopen or power check failed).
extern int g_IceUsbUnreachable;

int IceUsbCheckStop();
// Polls the started target until it stops (two status reads with bit 0) or a stop is requested.
int IceUsbRun();
int IceUsbStepOnce();
int IceUsbStepSourceLine();
int IceUsbStepStatement();
int IceUsbStartRun();
int IceUsbRunUntil();
int IceUsbRunToTarget();
int IceUsbRunToStart();
int IceUsbGoFromHere();

int IceUsbStepInto();
int IceUsbStepOver();
int IceUsbStepOut();
int IceUsbGo();
int IceUsbRunToCursor();
