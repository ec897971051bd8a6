// Connecting the older printer-port emulator (type 1) once the port search has found it: the latch check, the
// reset of the E.V. chip, the detection of its core, the register masks and the first halt.
#pragma once

// The row's `initialise`: 1 when the emulator is attached and its chip halted with its context read, or when the
// last build did not succeed (detected, not prepared); 0 after a reported failure.
int IceT1Connect();
// The connection's steps, each 1 on success and 0 after its message.
int IceT1CheckLatch();
int IceT1ResetChip();
int IceT1DetectCore();
int IceT1ProgramRegisterMasks();
