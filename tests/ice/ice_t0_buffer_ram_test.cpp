// The buffer RAM test against the board's chips (present, absent, a stuck address line, a chip smaller than its
// place), on family-17 boards (word writes) and older ones (byte writes), and the bounds given before a download.
#include <gtest/gtest.h>

#include <algorithm>

#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/t0/ice_t0_buffer_ram.h"
#include "ice/t0/ice_t0_state.h"
#include "ice_t0_fixture.h"

namespace {

using Command = IceEvBoardModel::Command;
using RamChip = IceEvBoardModel::RamChip;

class IceBufferRamTest : public IceT0Test {
protected:
    void SetUp() override
    {
        IceT0Test::SetUp();
        g_IceT0.ramBufferSize = -1;
    }
    // The board's chips as the kind's row places them.
    void Chips(int kind, std::vector<RamChip> chips)
    {
        const IceBufferRamKind& k = k_IceBufferRamKinds[kind];
        board.family17 = g_IceRun.family17 != 0;
        board.ramBase = board.family17 ? 2 * k.base : k.base;
        board.ramSpan = k.chipBytes;
        for (RamChip& c : chips)
            if (c.size == 0x20000)
                c.size = k.chipBytes;
        board.ramChips = std::move(chips);
    }
    bool Sent(const Command& c) const
    {
        return std::find(board.commands.begin(), board.commands.end(), c) != board.commands.end();
    }
};

RamChip Chip(bool present = true, int line = -1, int half = -1, uint32_t size = 0x20000)
{
    RamChip c;
    c.present = present;
    c.faultyLine = line;
    c.half = half;
    c.size = size;
    return c;
}

TEST_F(IceBufferRamTest, Family17WordChip)
{
    g_IceRun.family17 = 1;
    struct Case {
        RamChip chip;
        int result;
        int size;
        const char* box;
    } const cases[] = {
        {Chip(), 1, 0x20000, nullptr},
        {Chip(false), 0, 0, "No detect any RAM !!!"},
        {Chip(true, 5), 0, 0, "The RAM U1 : A5 [Pin 44] has question !!!"},
        {Chip(true, 15), 0, 0, "The RAM U1 : A15 [Pin 18] has question !!!"},
        // A chip of 32K bytes in a 128K place repeats itself from byte 0x8000 on: line 14 looks stuck.
        {Chip(true, -1, -1, 0x8000), 0, 0, "The RAM U1 : A14 [Pin 19] has question !!!"},
        // Line 0 stuck reads as no chip at all.
        {Chip(true, 0), 0, 0, "No detect any RAM !!!"},
    };
    for (const Case& c : cases) {
        Chips(10, {c.chip});
        boxes.clear();
        EXPECT_EQ(IceT0RamTest(10), c.result) << (c.box ? c.box : "");
        EXPECT_EQ(g_IceT0.ramBufferSize, c.size) << (c.box ? c.box : "");
        ExpectBox(c.box);
    }
    // The first pattern word: 0xAA55 for chip 0, then the walk's two words.
    EXPECT_TRUE(Sent({6, 0x55, 0xAA, 4}));
    EXPECT_TRUE(Sent({6, 0xF5, 0x0A, 4}));
    EXPECT_TRUE(Sent({6, 0xA0, 0x5F, 4}));
}

TEST_F(IceBufferRamTest, Family17WordOfTwoByteChipsNamesTheFaultyHalf)
{
    g_IceRun.family17 = 1;
    struct Case {
        RamChip chip;
        const char* box;
    } const cases[] = {
        {Chip(true, 4, 0), "The RAM U12 : A4 [Pin 7] has question !!!"},
        {Chip(true, 4, 1), "The RAM U13 : A4 [Pin 7] has question !!!"},
        {Chip(false), "No detect any RAM !!!"},
    };
    for (const Case& c : cases) {
        Chips(2, {c.chip});
        boxes.clear();
        EXPECT_EQ(IceT0RamTest(2), 0) << c.box;
        EXPECT_EQ(boxes, (std::vector<ShownBox>{{c.box, kMbIconQuestion}}));
    }
    Chips(2, {Chip()});
    EXPECT_EQ(IceT0RamTest(2), 1);
    EXPECT_EQ(g_IceT0.ramBufferSize, 0x100000);
}

TEST_F(IceBufferRamTest, OlderBoardCountsTheChipsUntilOneIsMissingOrFaulty)
{
    struct Case {
        std::vector<RamChip> chips;
        int result;
        int size;
        const char* box;
    } const cases[] = {
        {{Chip(), Chip(), Chip(), Chip()}, 1, 0x200000, nullptr},
        {{Chip(), Chip(), Chip(false), Chip()}, 1, 0x100000, nullptr},
        // A faulty later chip ends the count as if it were missing; a faulty first one fails.
        {{Chip(), Chip(true, 3), Chip(), Chip()}, 1, 0x80000, "The RAM U8 : A3 [Pin 6] has question !!!"},
        {{Chip(true, 18)}, 0, 0, "The RAM U7 : A18 [Pin 41] has question !!!"},
        {{Chip(false)}, 0, 0, "No detect any RAM !!!"},
    };
    for (const Case& c : cases) {
        Chips(0, c.chips);
        boxes.clear();
        EXPECT_EQ(IceT0RamTest(0), c.result) << c.size;
        EXPECT_EQ(g_IceT0.ramBufferSize, c.size);
        ExpectBox(c.box);
    }
    // Chip r's pattern byte is pattern[r mod 3]; the walk's bytes are marked with op3 = byte XOR 1.
    EXPECT_TRUE(Sent({6, 0x55, 0x55, 0x55}));
    EXPECT_TRUE(Sent({6, 0x0A, 0x0A, 0x0B}));
    EXPECT_TRUE(Sent({6, 0x5F, 0x5F, 0x5E}));
}

TEST_F(IceBufferRamTest, BoundsRoundTheCountAndSendTheLastBlocks)
{
    const int savedFamily = g_Ice.family;
    struct Case {
        int f17;
        int family;
        int count;
        int rom;
        int rounded;
        Command code;
        Command rom24;
    } const cases[] = {
        {1, 17, 3000, 0x1000, 3072, {23, 0x00, 0x08, 0x00}, {24, 0x00, 0x0C, 0x00}},
        {0, 1, 33, 0x2000, 64, {23, 0x00, 0x00, 0x00}, {24, 0x00, 0x1C, 0x00}},
        {0, 1, 0, 0, 0, {23, 0, 0, 0}, {24, 0, 0, 0}},
        {0, 1, 0x10000, 0x10000, 0x10000, {23, 0x00, 0xFC, 0x00}, {24, 0x00, 0xFC, 0x00}},
    };
    for (const Case& c : cases) {
        g_IceRun.family17 = c.f17;
        g_Ice.family = c.family;
        Chips(k_IceFamilyTable[c.family].board, {Chip(), Chip()});
        board.commands.clear();
        int count = c.count;
        ASSERT_EQ(IceT0SetRamBounds(&count, c.rom), 1) << c.count;
        EXPECT_EQ(count, c.rounded);
        ASSERT_GE(board.commands.size(), 2u);
        EXPECT_EQ(board.commands[board.commands.size() - 2], c.code);
        EXPECT_EQ(board.commands.back(), c.rom24);
    }
    // 0x10001 words round up to 0x10400: 0x20800 bytes do not fit the family-17 board's 0x20000.
    g_IceRun.family17 = 1;
    g_Ice.family = 17;
    Chips(10, {Chip()});
    int count = 0x10001;
    boxes.clear();
    EXPECT_EQ(IceT0SetRamBounds(&count, 0x10000), 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"The code is larger than RAM buffer !!!", kMbIconQuestion}}));
    g_Ice.family = savedFamily;
}

}  // namespace
