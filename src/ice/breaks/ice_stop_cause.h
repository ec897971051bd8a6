// Why an E.V. board stopped on its own: the stop reasons enabled in the shared run state's control flags, read from
// the board after a run or a step by every emulator kind that runs the program on such a board, and the software
// breakpoint's pattern that a MOVC read instead of the program's table word.
#pragma once

// 1 when the board reports a stop reason enabled in g_IceRun.controlFlags (the PC of the stop becomes the target's
// PC). A MOVC that read the software breakpoint's word is put right and, after its one warning, lets the run go on
// (g_IceBreakPolicy.swBreakResume).
int IceT0ReadStopCause(int unused);

// After a stop at `address`: when the word there is MOVC, puts the image word of its table address in place of what
// the target read (low byte into A, high byte into register 130) if that table word holds a breakpoint; 1. Otherwise
// the warning that the previous instruction's value may be invalid, and 0.
int IceT0CheckMovc(int address);
