// The target's own writes to its program ROM, which the E.V. board cannot perform: the target leaves a request in a
// RAM mailbox and stops; the link applies it to the code image and, while an emulator is attached, to the board's
// code RAM.
#pragma once

// Set by the stop analysis when it applied a ROM write: the run goes on instead of stopping.
extern int g_IceRomWriteStop;

// Applies the mailbox's request. Writes beyond the ROM size (g_ChipRecord.romSize) are ignored.
void IceEvApplyRomWrites();
