// The debugger's reset with an E.V. board on the printer port, through the emulator link's own connect and the
// board's row of the dispatch: the session opens on the board, which is set up and given the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "debugger/ice_board_session_fixture.h"
#include "ice/connect/ice_connect.h"
#include "ice/base/ice_dispatch.h"
#include "ice/command/ice_t0_command.h"
#include "ice/t0/ice_t0_kind.h"
#include "support/ice_attached_board.h"

namespace {

constexpr uint32_t kImageWords = 0x40;

// The code RAM of an older board as the link reads it back: a block read from word 0 (the address register one
// below it, then data 5), four strobed nibbles a word, ended by the clock pulses. Over the port driver the writes
// before it are sent first, so this is what the board holds once the link speaks to it again.
std::vector<uint16_t> ReadCodeRamThroughTheLink(uint32_t words)
{
    IceT0SetAddress32(0);
    IceT0Data(5);
    std::vector<uint16_t> read;
    for (uint32_t i = 0; i < words; ++i)
        read.push_back(static_cast<uint16_t>(IceT0ReadWordStrobed()));
    IceT0PulseClock();
    return read;
}

class IceResetTest : public IceBoardSessionFixture {
protected:
    IceResetTest() : IceBoardSessionFixture(kImageWords) {}
    void SetUp() override
    {
        IceBoardSessionFixture::SetUp();
        FillImage(0x2000);
    }
    // The program: word a is first + a.
    static void FillImage(uint16_t first)
    {
        for (uint32_t a = 0; a < kImageWords; ++a)
            g_CodeWords[a] = static_cast<uint16_t>(first + a);
    }
    // Every word of the program is in the code RAM, both as the link reads it back and as the board holds it.
    void ExpectProgramInCodeRam(uint16_t first)
    {
        const std::vector<uint16_t> read = ReadCodeRamThroughTheLink(kImageWords);
        ASSERT_EQ(read.size(), kImageWords);
        for (uint32_t a = 0; a < kImageWords; ++a) {
            EXPECT_EQ(read[a], first + a) << a;
            EXPECT_EQ(attached.board.CodeWord(a), first + a) << a;
        }
    }
};

TEST_F(IceResetTest, TheSessionOpensOnTheBoard)
{
    DbgResetTarget();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(g_IceAttached, 1);
    EXPECT_EQ(g_Ice.Type(), kIcePrinterPort0);
    EXPECT_EQ(g_Ice.link.activePort, 0x378);
    EXPECT_EQ(g_DebugSessionOpen, 1);
    EXPECT_EQ(g_TargetAttached, 1);
    // The download began on the board (command 9 with 2 opens it) after the set-up's last command (17).
    const auto& sent = attached.board.commands;
    const auto setupEnd = std::find(sent.begin(), sent.end(), IceEvBoardModel::Command{17, 0, 0, 0});
    ASSERT_NE(setupEnd, sent.end());
    EXPECT_NE(std::find(setupEnd, sent.end(), IceEvBoardModel::Command{9, 2, 2, 2}), sent.end());
    // The first words too, where the buffer RAM's test of the same download left its own bytes (0x55 at byte 0,
    // then 0x0A, 0xF5, 0xA0, 0x5F from each address line on).
    ExpectProgramInCodeRam(0x2000);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceResetTest, ADownloadOnTheOpenSessionReplacesEveryWord)
{
    DbgResetTarget();
    ASSERT_EQ(g_IceAttached, 1);
    // Its RAM test writes over words the first download put there; the new program must take every place.
    FillImage(0x3100);
    ASSERT_EQ(IceDownloadCodeImage(), 1);
    ExpectProgramInCodeRam(0x3100);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
