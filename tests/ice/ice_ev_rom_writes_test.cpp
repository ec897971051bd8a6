// The target's ROM writes through its RAM mailbox: word writes that can only clear bits, page erases, the "QL3P"
// chips' single word, the bound of the ROM size, and the stop analysis that applies them on a family-17 board.
#include <gtest/gtest.h>

#include <string>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_ev_rom_writes.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice_t0_fixture.h"

namespace {

class IceRomWritesTest : public IceT0Test {
protected:
    void SetUp() override
    {
        IceT0Test::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        savedName_ = g_CurrentChip.name;
        savedRom_ = g_ChipRecord.romSize;
        savedChip_ = g_IceEv.chip;
        savedAttached_ = g_IceAttached;
        g_IceT0Board.context = {};
        g_CurrentChip.name = "QL3K7001";
        g_ChipRecord.romSize = 0x1000;
        g_IceEv.chip = {};
        g_IceAttached = 0;
        for (uint32_t i = 0; i < 0x10000; ++i)
            g_CodeWords[i] = 0xFFFF;
    }
    void TearDown() override
    {
        g_CurrentChip.name = savedName_;
        g_ChipRecord.romSize = savedRom_;
        g_IceEv.chip = savedChip_;
        g_IceAttached = savedAttached_;
        g_IceEv.romWriteStop = 0;
        IceT0Test::TearDown();
    }
    // Start address at a/a+1, count-1 and the source's bank bits in b, the source's low byte at b-1.
    void Mailbox(int a, int b, int marker, int start, int count, int source)
    {
        board.ram[186] = static_cast<uint8_t>(marker);
        board.ram[a] = static_cast<uint8_t>(start & 0xFF);
        board.ram[a + 1] = static_cast<uint8_t>(start >> 8);
        board.ram[b] = static_cast<uint8_t>((count - 1) << 3 | (source >> 8 & 3));
        board.ram[b - 1] = static_cast<uint8_t>(source & 0xFF);
    }

private:
    std::string savedName_;
    uint32_t savedRom_ = 0;
    IceEvChipTraits savedChip_;
    int savedAttached_ = 0;
};

TEST_F(IceRomWritesTest, WordWritesClearBitsFromTheMailbox)
{
    // Two words from RAM 0x140: 0x1234 and 0xF0F0 into ROM 0x200 and 0x201, over 0xFFFF and 0x0FFF.
    Mailbox(187, 190, 'Z', 0x200, 2, 0x140);
    board.ram[0x140] = 0x34;
    board.ram[0x141] = 0x12;
    board.ram[0x142] = 0xF0;
    board.ram[0x143] = 0xF0;
    g_CodeWords[0x201] = 0x0FFF;
    g_IceAttached = 1;
    IceEvApplyRomWrites();
    EXPECT_EQ(g_CodeWords[0x1FF], 0xFFFF);
    EXPECT_EQ(g_CodeWords[0x200], 0x1234);
    EXPECT_EQ(g_CodeWords[0x201], 0x00F0);
    EXPECT_EQ(g_CodeWords[0x202], 0xFFFF);
    EXPECT_EQ(board.CodeWord(0x200), 0x1234);
    EXPECT_EQ(board.CodeWord(0x201), 0x00F0);

    // Count field 0 copies exactly one word; the alternative mailbox reads 131/132 and 129/128.
    g_IceEv.chip.altRomMailbox = 1;
    Mailbox(131, 129, 'Z', 0x300, 1, 0x150);
    board.ram[0x150] = 0x00;
    board.ram[0x151] = 0x7F;
    board.ram[0x152] = 0x00;
    IceEvApplyRomWrites();
    EXPECT_EQ(g_CodeWords[0x300], 0x7F00);
    EXPECT_EQ(g_CodeWords[0x301], 0xFFFF);
}

TEST_F(IceRomWritesTest, PageErasesSetAPageToOnes)
{
    for (uint32_t i = 0x400; i < 0x600; ++i)
        g_CodeWords[i] = 0;
    Mailbox(187, 190, 0xC3, 0x4A5, 1, 0);
    IceEvApplyRomWrites();
    EXPECT_EQ(g_CodeWords[0x47F], 0);
    EXPECT_EQ(g_CodeWords[0x480], 0xFFFF);
    EXPECT_EQ(g_CodeWords[0x4FF], 0xFFFF);
    EXPECT_EQ(g_CodeWords[0x500], 0);

    // The alternative mailbox erases the 256 words from its high byte on.
    g_IceEv.chip.altRomMailbox = 1;
    Mailbox(131, 129, 0xC3, 0x5A5, 1, 0);
    IceEvApplyRomWrites();
    EXPECT_EQ(g_CodeWords[0x500], 0xFFFF);
    EXPECT_EQ(g_CodeWords[0x5FF], 0xFFFF);
    EXPECT_EQ(g_CodeWords[0x4FF], 0xFFFF);
}

TEST_F(IceRomWritesTest, WritesBeyondTheRomAreIgnored)
{
    g_ChipRecord.romSize = 0x200;
    g_IceAttached = 1;
    Mailbox(187, 190, 'Z', 0x1FF, 32, 0x100);  // 32 words from 0x1FF: only the first is inside the ROM
    IceEvApplyRomWrites();
    EXPECT_EQ(g_CodeWords[0x1FF], 0x0000);
    EXPECT_EQ(g_CodeWords[0x200], 0xFFFF);
    EXPECT_EQ(g_CodeWords[0x21E], 0xFFFF);
    Mailbox(187, 190, 0xC3, 0xFF80, 1, 0);
    IceEvApplyRomWrites();
    EXPECT_EQ(g_CodeWords[0xFF80], 0xFFFF);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceRomWritesTest, Ql3pChipsWriteOneWordMaskedToTheRom)
{
    g_CurrentChip.name = "QL3P7756";
    board.ram[160] = 0x12;  // 0x1234 & 0x0FFF = 0x234
    board.ram[161] = 0x34;
    board.ram[162] = 0x5A;
    board.ram[163] = 0xA5;
    IceEvApplyRomWrites();
    EXPECT_EQ(g_CodeWords[0x234], 0x5AA5);
    EXPECT_EQ(g_CodeWords[0x1234], 0xFFFF);
}

TEST_F(IceRomWritesTest, Family17StopAppliesTheWriteAndMarksTheStop)
{
    g_IceRun.family17 = 1;
    board.idWord = 0x8822;
    board.stopLines = 0;
    board.afterReset = true;
    board.boardWords[0x8005] = 0x10;
    board.boardWords[186] = 'Z';
    board.boardWords[187] = 0x10;
    board.boardWords[190] = 0;  // one word from 0x000 + RAM 189
    board.boardWords[189] = 0x40;
    board.boardWords[0x40] = 0x00;
    board.boardWords[0x41] = 0x3C;
    g_IceEv.chip.romWrites = 1;
    EXPECT_EQ(IceT0CheckStop(), 1);
    EXPECT_EQ(g_CodeWords[0x10], 0x3C00);
    EXPECT_EQ(g_IceEv.romWriteStop, 1);
    // 0x8004 is written with the flags and bit 4, then with the flags alone.
    int marks = 0;
    for (const IceEvBoardModel::Command& c : board.commands)
        if (c.command == 1 && c.op1 == 0)
            marks = marks * 16 + (c.op2 == 0x10 ? 1 : c.op2 == 0 ? 2 : 3);
    EXPECT_EQ(marks & 0xFF, 0x12);

    // Without the chip's attribute nothing is applied.
    g_IceEv.chip.romWrites = 0;
    g_CodeWords[0x10] = 0xFFFF;
    EXPECT_EQ(IceT0CheckStop(), 1);
    EXPECT_EQ(g_CodeWords[0x10], 0xFFFF);
    EXPECT_EQ(g_IceEv.romWriteStop, 0);
}

}  // namespace
