// What the debugger windows read of the target besides RAM values: the RAM operand an instruction names, the stack
// from STKP, the ROM words edited during a session (kept as patches and reverted when it ends), and the line
// numbers of the debug information moved when a project source is saved.
#pragma once

#include <cstdint>
#include <vector>

// The space of a target address (bits 29-31).
enum TargetSpace : uint32_t {
    kSpaceRamByte = 0,
    kSpaceRomWord = 1,
    kSpaceRamBits = 2,
    kSpaceRamSymbol = 3,
    kSpaceAccumulator = 4,
    kSpaceBitSymbol = 5,
};
constexpr uint32_t TargetAddressOf(TargetSpace space, uint32_t address) { return space << 29 | address; }
// A RAM bit field: first bit b, width w (1 to 16).
constexpr uint32_t TargetBitField(uint32_t address, int firstBit, int width)
{
    return kSpaceRamBits << 29 | static_cast<uint32_t>(width - 1) << 20 | static_cast<uint32_t>(firstBit) << 16 |
           (address & 0xFFFF);
}

// The RAM operand of the instruction at a code address: a RAM address, a bit field address (space 2) for the bit
// instructions, or -1 (jumps, calls, instructions without a RAM operand).
int DbgDecodeOperandAddress(int codeAddress);

// The RAM address of the newest return address: 0xE2 + 2 x (STKP AND 0x0F).
int DbgStackTopAddress();

// ROM words edited during a session: up to 128 pairs {address, word before the first edit}.
constexpr int kRomPatchPairs = 128;
struct RomPatch {
    uint32_t address;
    uint16_t original;
};
extern std::vector<RomPatch> g_RomPatches;
// Writes a ROM word in the program image (and into an attached emulator's code memory), keeping its first word
// as a patch; a word written back to its first value drops its patch. Refused (false) while the target is busy,
// beyond the ROM, and at the 129th different word ("Too much ROM Code be changed").
bool DbgWriteRomWord(uint32_t address, uint16_t word);
// The change state of a ROM word for the ROM page: 2 patched, 1 other words below the ROM size, 0 beyond.
int DbgRomWordState(uint32_t address);
// Every patched word back in the program image while a session is open; the list emptied. With any patch the
// emulator's image no longer counts as current (the next reset downloads it again) through the hook.
void DbgRevertRomPatches();
extern void (*g_DbgRomImageStaleHook)();

// After a project source was saved: every code address whose source record has this file and an old line below
// the map's size takes the new line, -2 for a line that was deleted (new line 0), while the last build succeeded
// or a build is running. The definition positions of the symbols in that file move the same way, and while a
// build is running so do the lines of their pending references.
void DbgRemapSourceLines(int file, const std::vector<int>& newLine);
