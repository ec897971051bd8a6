// Finding the E.V.-board emulator on a port: the board identification (resynchronise, test the data path, read
// the family id word and look it up in the E.V. kinds), the port opener built on it, and the interactive latch
// check that helps a technician find a broken latch on the board.
#pragma once

// The data path test over the port table: each of the 256 data values j + 16 i must come back on the status lines
// as the nibble i XOR j. 1 when all 256 do; 0 outside the type-0 emulator.
int IceAdapterTestLink();

// 0 unless the type-0 emulator is in use, else IceT0IdentifyBoard without report.
int IceT0Identify();
// Identifies the board: on success g_Ice.family and g_IceEv.kindFlags hold the kind's family and flags word and the
// result is 1. An id that no kind serves fails; with `report` set the user is told that the .BIT file must be
// updated.
int IceT0IdentifyBoard(int report);
// Sets the port base and identifies the board there: 1 when it answers.
int IceT0OpenPort(int base);
// Three yes/no questions about the board's latches, each after the data lines were set for it; No ends at once.
void IceT0LatchSelfTest();
