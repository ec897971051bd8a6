// The E.V. board's EPP data path: bytes, words and double words written to the printer port's EPP data register
// (base + 4), the one test per program run that the buffer RAM takes what arrives there, and the block writer's EPP
// form, which moves two code words per port access and lets the board check every 4096 words.
#pragma once

#include <cstdint>

// Writes to the EPP data register (port table slots 3, 5 and 6), only while the E.V.-board emulator is in use.
void IceT0EppWriteByte(int byte);
void IceT0EppWriteWord(uint16_t word);
void IceT0EppWriteDword(uint32_t value);

// Opens the EPP path for a block write from code address `start`. The EPP check must pass; the first call of the
// program run also writes a pattern through EPP and reads it back (three attempts; when all fail the path is given
// up for the run after "Use EPP mode will run faster, please modify your BIOS !!!"). 1 with the board in EPP mode 1
// at start x 2 and the EPP switch on.
int IceT0PrepareEppWrite(uint32_t start);

// Writes n words (n even) from code address `address` through the path that IceT0PrepareEppWrite opened: once in
// mode 1, the first three checked ("RAM 0 all fail !!" when word 1 or 2 did not arrive), then again in mode 0, in
// which the board checks each 4096-word block; a failed block is written once more in mode 1 and checked again
// ("Read RAM fail : Adr %0X !!!" when it fails again, or at once for the first block). Sets g_IceAttached; leaves
// the EPP switch off; 1 on success.
int IceT0EppWriteWords(const uint16_t* words, uint32_t address, int n);
