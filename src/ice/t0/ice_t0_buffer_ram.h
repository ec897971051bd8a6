// The E.V. board's buffer RAM, from which the target runs its code: the chips each board kind carries, the test
// that finds how many of them work (with a walk of their address lines), and the bounds of the code and the ROM
// that the board is given before a download.
#pragma once

#include <cstdint>

// One board kind's buffer RAM: the width type (1 byte-wide, 2 a word of two byte chips, 3 word-wide), the number of
// chips, each chip's size in bytes, the chips' part numbers (two per chip for width type 2) and the base address.
struct IceBufferRamKind {
    int width;
    int chips;
    uint32_t chipBytes;
    const int* partNumbers;
    uint32_t base;
};
constexpr int kIceBufferRamKinds = 11;
extern const IceBufferRamKind k_IceBufferRamKinds[kIceBufferRamKinds];

// Tests the chips of a board kind; 1 when at least the first works. Messages: "The RAM U%d : A%d [Pin %d] has
// question !!!" for a faulty chip, "No detect any RAM !!!" when none works.
int IceT0RamTest(int kind);
// Tests the connected family's buffer RAM, rounds *count up to the board's block (1024 words on family 17, else
// 32) and gives the board the last code block and the last ROM block (commands 23 and 24). 1 on success; 0 after
// "The code is larger than RAM buffer !!!" or a failed RAM test.
int IceT0SetRamBounds(int* count, int romSize);
