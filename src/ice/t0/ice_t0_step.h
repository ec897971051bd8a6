// Running the halted target on the E.V. board one instruction at a time: the context the target gets back before
// it runs, the single step and the source-line step, and the stack level that the step commands read (the call and
// return tests on the program image are ice_code_classify.h).
#pragma once

// Gives the target its PFLAG, RBANK, PC and A back; 1 on success.
int IceT0LoadResumeState();
// One instruction, then the stop analysis; 1 on success.
int IceT0StepOnce();
// Steps until the PC reaches another source line (family 17) or once (the other families).
int IceT0StepSourceLine();

// The stack level (STKP & 0x0F), or -1 when it could not be read.
int IceT0ReadStackLevel();
