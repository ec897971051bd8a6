// The MOVC check after a stop, a code file loaded into the image, and the LCD RAM refresh on the E.V. board.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "chip/register_model.h"
#include "ice/breaks/ice_stop_cause.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/t0/ice_t0_target.h"
#include "ice_t0_fixture.h"
#include "support/test_files.h"

namespace {

// Keeps the chip's global settings in one array of unsigned words. The order in SetUp and the
// indexes in TearDown must stay in step, or a value is restored into the wrong global.
class IceT0TargetTest : public IceT0Test {
protected:
    void SetUp() override
    {
        IceT0Test::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        const uint32_t saved[] = {g_ChipRegisterModel.romAddrHighMask, g_ChipPostAssembly.usedSize,
                                  g_ChipRecord.romSize, ChipAttributes::LcdSize, ChipAttributes::LcdStart,
                                  static_cast<uint32_t>(ChipAttributes::LcdStartGiven)};
        std::copy(std::begin(saved), std::end(saved), saved_);
        g_IceT0Board.context = {};
        // No byte value equals -1, so a test can tell whether A was set at all.
        g_TestHost.a = -1;
    }
    void TearDown() override
    {
        g_ChipRegisterModel.romAddrHighMask = saved_[0];
        g_ChipPostAssembly.usedSize = saved_[1];
        g_ChipRecord.romSize = saved_[2];
        ChipAttributes::LcdSize = saved_[3];
        ChipAttributes::LcdStart = saved_[4];
        ChipAttributes::LcdStartGiven = static_cast<int32_t>(saved_[5]);
        IceT0Test::TearDown();
    }

private:
    uint32_t saved_[6] = {};
};

// The table word 0xBEEF is split as the instruction leaves it: the low byte 0xEF goes to A and the
// high byte 0xBE to register 130. This happens just when the record at the masked table address
// holds 77.
TEST_F(IceT0TargetTest, MovcPutsTheTableWordInPlaceOfABreakWord)
{
    g_ChipRegisterModel.romAddrHighMask = 0x0F;  // PC mask 0x0FFF
    g_CodeWords[0x50] = 0x0D00;
    board.ram[131] = 0x34;
    board.ram[132] = 0x52;  // table address 0x5234 & 0x0FFF = 0x234
    g_CodeWords[0x234] = 0xBEEF;
    struct Case {
        uint8_t breakByte;
        int a;
        int reg130;
    } const cases[] = {
        {77, 0xEF, 0xBE},  // a software breakpoint's word was read: the image word stands in
        {76, -1, 0x00},    // no break word there: the value read stands
        {3, -1, 0x00},
    };
    for (const Case& c : cases) {
        g_SourceRecords[0x234].state = c.breakByte;
        // Both destinations are reset before each case. The cases without a break word expect to
        // find exactly these values again, which proves that the check wrote nothing.
        g_TestHost.a = -1;
        board.ram[130] = 0;
        EXPECT_EQ(IceT0CheckMovc(0x50), 1);
        EXPECT_EQ(g_TestHost.a, c.a) << int{c.breakByte};
        EXPECT_EQ(board.ram[130], c.reg130) << int{c.breakByte};
    }
    g_SourceRecords[0x234].state = 3;
    EXPECT_TRUE(boxes.empty());

    // With 0x2D00 at the address asked about, the check returns 0 and shows the box. The word
    // before it, at 0x50, is still 0x0D00.
    g_CodeWords[0x51] = 0x2D00;
    EXPECT_EQ(IceT0CheckMovc(0x51), 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"The prev command : MOVC\nmaybe point to a S/W Breakpoint,\nand will "
                                             "read an invalid value.\n",
                                             kMbIconQuestion}}));
}

// The 256 filler bytes must be skipped, or word 0 would read 0x6868. Word 299 is stored as 0x2B,
// 0x81 and must come back as 0x812B. Both sizes count words, so 600 data bytes give 300.
TEST_F(IceT0TargetTest, ImageFileLoadsLittleEndianWordsFromTheOffset)
{
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/a.ql3";
    std::string bytes(256, 'h');
    for (int i = 0; i < 300; ++i) {
        bytes += static_cast<char>(i & 0xFF);
        bytes += static_cast<char>(0x80 | i >> 8);
    }
    bytes += '\x7F';  // an odd last byte is no word
    WriteFileBytes(path, bytes);
    ASSERT_EQ(IceLoadImageFile(path, 256), 1);
    EXPECT_EQ(g_ChipPostAssembly.usedSize, 300u);
    EXPECT_EQ(g_ChipRecord.romSize, 300u);
    EXPECT_EQ(g_CodeWords[0], 0x8000);
    EXPECT_EQ(g_CodeWords[255], 0x80FF);
    EXPECT_EQ(g_CodeWords[256], 0x8100);
    EXPECT_EQ(g_CodeWords[299], 0x812B);

    // The box list is compared whole, so this also shows that the successful load above raised no
    // box.
    EXPECT_EQ(IceLoadImageFile(dir + "/none.ql3", 256), 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"Can't open the .QL3/.BIN file !!", kMbIconQuestion}}));
}

// The file holds 0x20000 bytes, or 65536 words, plus one word more. The load fails with one box,
// yet the words that fit stay in the image and are counted in the used size.
TEST_F(IceT0TargetTest, AFileLongerThanTheImageIsRefusedWithoutRunningPastIt)
{
    const std::string path = MakeTempDir() + "/big.bin";
    WriteFileBytes(path, std::string(0x20000, '\x11') + "\x22\x22");
    EXPECT_EQ(IceLoadImageFile(path, 0), 0);
    EXPECT_EQ(g_ChipPostAssembly.usedSize, 0x10000u);
    EXPECT_EQ(g_CodeWords[0xFFFF], 0x1111);
    EXPECT_EQ(boxes.size(), 1u);

    // Exactly 64K words fit.
    boxes.clear();
    WriteFileBytes(path, std::string(0x20000, '\x33'));
    // A full image is not an error in itself; the load may fail just when another word follows the
    // last one that fits.
    EXPECT_EQ(IceLoadImageFile(path, 0), 1);
    EXPECT_TRUE(boxes.empty());
}

// With no start given, the LCD RAM is read from 0xF00; otherwise LcdStart applies. The two areas
// hold different patterns, 0xA0 and 0xB0 upwards, so a read from the wrong one shows up.
TEST_F(IceT0TargetTest, LcdRamIsReadIntoTheRamImage)
{
    ChipAttributes::LcdSize = 3;
    ChipAttributes::LcdStartGiven = 0;
    for (int i = 0; i < 3; ++i) {
        board.ram[0xF00 + i] = static_cast<uint8_t>(0xA0 + i);
        board.ram[0x400 + i] = static_cast<uint8_t>(0xB0 + i);
        // The image is cleared first, so the values checked later must have come from the board.
        g_SimRam[0xF00 + i] = 0;
        g_SimRam[0x400 + i] = 0;
    }
    ASSERT_EQ(IceT0ReadLcdRam(), 1);
    EXPECT_EQ(g_SimRam[0xF02], 0xA2u);
    ChipAttributes::LcdStartGiven = 1;
    ChipAttributes::LcdStart = 0x400;
    ASSERT_EQ(IceT0ReadLcdRam(), 1);
    EXPECT_EQ(g_SimRam[0x400], 0xB0u);
    EXPECT_EQ(g_SimRam[0x402], 0xB2u);
    EXPECT_EQ(g_SimRam[0x403], 0u);
}

}  // namespace
