/*
 * Decodes a write or erase request from mailbox cells in the target's RAM and carries it out on
 * the code image, and on the board while one is attached. Changes pass through Put, which drops
 * addresses beyond the ROM. Programming goes by way of AndInto, while an erase stores 0xFFFF
 * directly, since it has to set bits again.
 */
#include "ice/board/ice_ev_rom_writes.h"

#include <cstdint>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/command/ice_t0_code_ram.h"
#include "ice/board/ice_t0_ram.h"
#include "platform/run_state.h"

namespace {

constexpr uint32_t kCodeWords = 0x10000;
constexpr int kMarker = 186;
constexpr int kMarkWrite = 'Z';
constexpr int kMarkErase = 0xC3;
constexpr uint32_t kPageWords = 128;
constexpr uint32_t kAltPageWords = 256;

int Byte(int address)
{
    const int v = IceT0ReadRamByte(address);
    return v == kIceReadFailed ? 0 : v;
}

uint32_t RomWords()
{
    const uint32_t rom = g_ChipRecord.romSize;
    return rom < kCodeWords ? rom : kCodeWords;
}

// The image word at a ROM address becomes `word` there and on the board.
void Put(uint32_t address, uint16_t word)
{
    if (address >= RomWords() || !g_CodeWords)
        return;
    g_CodeWords[address] = word;
    if (g_IceAttached)
        IceT0WriteCodeWord(address, word);
}

void AndInto(uint32_t address, uint16_t word)
{
    if (address < RomWords() && g_CodeWords)
        Put(address, static_cast<uint16_t>(g_CodeWords[address] & word));  // a ROM write can only clear bits
}

}  // namespace

void IceEvApplyRomWrites()
{
    if (g_CurrentChip.name.compare(0, 4, "QL3P") == 0) {
        const uint32_t rom = RomWords();
        if (rom == 0)
            return;
        // With a power-of-two ROM size the mask wraps the address into the ROM: for 0x1000 words,
        // 0x1234 becomes 0x0234. A size of 0 has to leave first, because rom - 1 would then mask
        // nothing.
        const auto address = static_cast<uint32_t>(Byte(160) << 8 | Byte(161)) & (rom - 1);
        AndInto(address, static_cast<uint16_t>(Byte(162) << 8 | Byte(163)));
        return;
    }
    const bool alt = g_IceEv.chip.altRomMailbox != 0;
    const int a = alt ? 131 : 187;
    const int b = alt ? 129 : 190;
    const int byteB = Byte(b);
    const int marker = Byte(kMarker);
    uint32_t start = static_cast<uint32_t>(Byte(a + 1) << 8 | Byte(a));
    if (marker == kMarkWrite) {
        // One byte holds both the count and the top of the source address. For 0x0A the upper five
        // bits give 1 + 1 = 2 words and the low two bits give 0x200, so with 0x40 in the cell
        // below, the words come from RAM 0x240 on, low byte first.
        const int count = (byteB >> 3 & 0x1F) + 1;
        int source = (byteB << 8 & 0x3FF) | Byte(b - 1);
        for (int i = 0; i < count; ++i, source += 2, ++start)
            AndInto(start, static_cast<uint16_t>(Byte(source) | Byte(source + 1) << 8));
    } else if (marker == kMarkErase) {
        // The erased page is the one that contains the address. From 0x12C5 the 128-word form
        // clears 0x1280 to 0x12FF; the alternative form uses the high byte alone and clears 0x1200
        // to 0x12FF.
        const uint32_t first = alt ? static_cast<uint32_t>(Byte(a + 1)) << 8 : start & ~(kPageWords - 1);
        const uint32_t words = alt ? kAltPageWords : kPageWords;
        for (uint32_t i = 0; i < words; ++i)
            Put(first + i, 0xFFFF);
    }
}
