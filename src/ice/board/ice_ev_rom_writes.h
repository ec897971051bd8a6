// The target's own writes to its program ROM, which the E.V. board cannot perform: the target leaves a request in a
// RAM mailbox and stops; the link applies it to the code image and, while an emulator is attached, to the board's
// code RAM.
#pragma once

// Applies the mailbox's request. Writes beyond the ROM size (g_ChipRecord.romSize) are ignored.
void IceEvApplyRomWrites();
