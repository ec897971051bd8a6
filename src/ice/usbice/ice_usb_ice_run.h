// Running the target on the USB emulator: the free run with its polling, the analysis of every stop (sleep and
// wake-up, the stop reasons with their questions, a ROM rewritten by the target), the step primitives, and the
// commands behind the dispatchers (Step Into, Step Over, Step Out, Go, Run to Cursor). They run on the debugger's
// run thread and return 1 when the run may go on or reached its end, 0 when it stopped at a breakpoint or failed.
#pragma once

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
