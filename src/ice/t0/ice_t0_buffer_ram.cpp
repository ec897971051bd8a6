/*
 * Measures the usable buffer RAM and checks that the code fits before a download.
 * IceT0SetRamBounds picks the board kind from the connected family and runs IceT0RamTest, which
 * passes one chip at a time to TestWordChip on family 17 or to TestByteChip elsewhere. The result
 * lands in g_IceT0.ramBufferSize, in bytes, so the test must come before the size comparison. The
 * block bounds are stored and sent once both have passed.
 */
#include "ice/t0/ice_t0_buffer_ram.h"

#include <cstdio>

#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/base/ice_report.h"
#include "ice/command/ice_t0_command.h"
#include "ice/t0/ice_t0_state.h"
#include "platform/message_box.h"

namespace {

// The board's U numbers: the four byte-wide chips, the word pairs, the word-wide chip.
constexpr int kPartsByte[] = {7, 8, 9, 10};
// TestWordChip takes these in twos, low byte first: U12 and U13 for chip 0, U2 and U3 for chip 1.
constexpr int kPartsPair[] = {12, 13, 2, 3};
constexpr int kPartsWord[] = {1};

// The pins of the address lines (for the message only): word-wide chips, and byte chips.
constexpr int kPins16[16] = {5, 4, 3, 2, 1, 44, 43, 42, 27, 26, 25, 24, 21, 20, 19, 18};
constexpr int kPins19[19] = {3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 26, 27, 28, 29, 30, 38, 39, 40, 41};

constexpr int kPatterns[3] = {0x55, 0xAA, 0x5A};
constexpr int kWriteCommand = 6;
constexpr int kWindowCommand = 12;

enum class Chip { Passed, Absent, Faulty };

Chip Faulty(int part, int line, const int* pins, int pinCount)
{
    char text[96];
    std::snprintf(text, sizeof text, "The RAM U%d : A%d [Pin %d] has question !!!", part, line,
                  line < pinCount ? pins[line] : 0);
    IceReportError(text, kMbIconQuestion);
    return Chip::Faulty;
}

int ReadWindowWord()
{
    IceT0SendCommand(kWindowCommand, 0, 0x20, 1);
    const int v = IceT0ReadNibbles(4);
    IceT0SendCommand(kWindowCommand, 0, 0x20, 0);
    return v;
}

Chip TestWordChip(const IceBufferRamKind& k, int r, uint32_t b)
{
    // Chip 0 gets 0xAA55 and chip 1 gets 0x5AAA. Neither half equals that of 0x5FA0, the last
    // value written below, so an overwritten start shows in both halves.
    const int p = kPatterns[(r + 1) % 3] * 256 + kPatterns[r % 3];
    IceT0SetAddress32(b);
    IceT0SendCommand(kWriteCommand, p & 0xFF, p >> 8, 4);
    int line = 0;
    for (uint32_t s = 2; s < k.chipBytes; s <<= 1, ++line) {
        IceT0SetAddress32(b + s);
        IceT0SendCommand(kWriteCommand, 0xF5, 0x0A, 4);
        IceT0SendCommand(kWriteCommand, 0xA0, 0x5F, 4);
        IceT0SetAddress32(b);
        const int d = ReadWindowWord() ^ p;
        if (d == 0)
            continue;
        // In a pair, both halves wrong at the first step count as no chips fitted; one wrong half
        // names a single chip.
        if (k.width == 2) {
            if (s == 2 && (d & 0xFF) && (d & 0xFF00))
                return Chip::Absent;
            if (d & 0xFF)
                return Faulty(k.partNumbers[2 * r], line, kPins19, 19);
            return Faulty(k.partNumbers[2 * r + 1], line, kPins19, 19);
        }
        if (s == 2)
            return Chip::Absent;
        return Faulty(k.partNumbers[r], line, kPins16, 16);
    }
    return Chip::Passed;
}

Chip TestByteChip(const IceBufferRamKind& k, int r, uint32_t b)
{
    const int p = kPatterns[r % 3];
    IceT0SetAddress32(b);
    IceT0SendCommand(kWriteCommand, p, kIceNoOperand, kIceNoOperand);
    int line = 0;
    for (uint32_t s = 1; s < k.chipBytes; s <<= 1, ++line) {
        IceT0SetAddress32(b + s);
        for (int byte : {0x0A, 0xF5, 0xA0, 0x5F})
            IceT0SendCommand(kWriteCommand, byte, kIceNoOperand, byte ^ 1);
        IceT0SetAddress32(b);
        if (IceT0ReadNibbles(2) == p)
            continue;
        if (s == 1)
            return Chip::Absent;
        return Faulty(k.partNumbers[k.width == 2 ? 2 * r : r], line, kPins19, 19);
    }
    return Chip::Passed;
}

int RoundUp(int value, int block) { return (value + block - 1) / block * block; }

// Start of the 1024-word block that holds the last word: 2048 words give 0x400, 2049 give 0x800.
int BlockLast(int words) { return words > 0 ? (words - 1) & ~0x3FF : 0; }

void SendBlock(int command, int value)
{
    IceT0SendCommand(command, value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF);
}

}  // namespace

const IceBufferRamKind k_IceBufferRamKinds[kIceBufferRamKinds] = {
    {1, 4, 0x80000, kPartsByte, 0},        {2, 2, 0x100000, kPartsPair, 0}, {2, 1, 0x100000, kPartsPair, 0},
    {3, 1, 0x20000, kPartsWord, 0},        {2, 1, 0x100000, kPartsPair, 0x200000},
    {3, 1, 0x20000, kPartsWord, 0},        {2, 1, 0x100000, kPartsPair, 0x200000},
    {2, 2, 0x100000, kPartsPair, 0},       {3, 1, 0x20000, kPartsWord, 0},
    {2, 1, 0x100000, kPartsPair, 0x200000}, {3, 1, 0x20000, kPartsWord, 0},
};

int IceT0RamTest(int kind)
{
    if (kind < 0 || kind >= kIceBufferRamKinds)
        return 0;
    const IceBufferRamKind& k = k_IceBufferRamKinds[kind];
    int passed = 0;
    for (int r = 0; r < k.chips; ++r) {
        const uint32_t b = (g_IceRun.family17 ? 2 * k.base : k.base) + static_cast<uint32_t>(r) * k.chipBytes;
        const Chip result = g_IceRun.family17 ? TestWordChip(k, r, b) : TestByteChip(k, r, b);
        // The fault's message has already been shown, so this returns before the "No detect"
        // message below.
        if (result == Chip::Faulty && r == 0) {
            g_IceT0.ramBufferSize = 0;
            return 0;
        }
        // The size covers an unbroken run from the base, so a bad chip ends the count: two good
        // chips of 0x80000 give 0x100000.
        if (result != Chip::Passed)
            break;
        ++passed;
    }
    g_IceT0.ramBufferSize = passed * static_cast<int>(k.chipBytes);
    if (passed == 0) {
        IceReportError("No detect any RAM !!!", kMbIconQuestion);
        return 0;
    }
    return 1;
}

int IceT0SetRamBounds(int* count, int romSize)
{
    const int family = g_Ice.family >= 0 && g_Ice.family < kIceFamilyCount ? g_Ice.family : 0;
    if (!IceT0RamTest(k_IceFamilyTable[family].board))
        return 0;
    *count = RoundUp(*count, g_IceRun.family17 ? 1024 : 32);
    // *count is in words and the RAM size in bytes, hence the factor 2.
    if (static_cast<long>(g_IceT0.ramBufferSize) < static_cast<long>(*count) * 2) {
        IceReportError("The code is larger than RAM buffer !!!", kMbIconQuestion);
        return 0;
    }
    g_IceT0.codeBlockLast = BlockLast(*count);
    g_IceT0.romBlockLast = BlockLast(romSize);
    SendBlock(23, g_IceT0.codeBlockLast);
    SendBlock(24, g_IceT0.romBlockLast);
    return 1;
}
