// Target data memory on the older printer-port emulator: a byte is read by spooling a load into A and a store of A
// into the PC's low cell, where the host reads it; the flag and bank registers and the PC's cells answer from the
// layer's caches and the debugger's PC without a port access.
#pragma once

// The byte at a data address (0-255), also kept in the simulator's RAM image; kIceReadFailed (-1) after a failed
// spool or wait, with the image's cell left as it was.
int IceT1ReadRam(int address);
// Writes a byte: 1, or 0 when a spool or wait failed.
int IceT1WriteRam(int address, int value);
