// The family-17 block writer against the board model: the buffer RAM equals the image after the download, the
// rolling-code words take their place (bounded to the ROM), and the read-back repairs a lost word or gives up.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/t0/ice_t0_buffer_ram.h"
#include "ice_t0_download_fixture.h"
#include "support/test_files.h"

namespace {

TEST_F(IceDownloadTest, BlockWriteFillsTheBufferRamWithAndWithoutReadBack)
{
    for (int load : {0, 1, 2, 3}) {
        g_Cfg.iceLoad = load;
        std::fill(board.buffer.begin(), board.buffer.end(), 0);
        board.commands.clear();
        g_IceAttached = 0;
        ASSERT_EQ(IceT0WriteImageWords(g_CodeWords, 0, 0x1000), 1) << load;
        EXPECT_EQ(FirstDifference(0x1000), -1) << load;
        EXPECT_EQ(board.CodeWord(0x1000), 0) << "nothing past the block";
        EXPECT_EQ(g_IceAttached, 1);
        // The read-back ends its block with command 5 (0x5A, 0xA5, 0xF0).
        const bool checked = !board.commands.empty() && board.commands.back() == IceEvBoardModel::Command{5, 0x5A, 0xA5, 0xF0};
        EXPECT_EQ(checked, (load & 1) != 0) << load;
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(IceT0WriteImageWords(g_CodeWords, 0, 0), 1);
}

TEST_F(IceDownloadTest, ABlockFromAnAddressLandsThere)
{
    ASSERT_EQ(IceT0WriteImageWords(g_CodeWords + 0x100, 0x100, 5), 1);
    for (uint32_t i = 0x100; i < 0x105; ++i)
        EXPECT_EQ(board.CodeWord(i), g_CodeWords[i]) << i;
    EXPECT_EQ(board.CodeWord(0xFF), 0);
    EXPECT_EQ(board.CodeWord(0x105), 0);
}

TEST_F(IceDownloadTest, RollingCodeWordsReplaceTheImageWithinTheRom)
{
    const std::string dir = MakeTempDir();
    g_TestHost.targetPath = dir + "/main.asm";
    WriteFileBytes(dir + "/main.INI", "[Rolling Code]\nAddress=0x20\nWord_Length=2\nCount=1111 2222\n");
    // Both paths, command cycles and EPP, send the same words.
    const uint16_t image20 = g_CodeWords[0x20];
    const uint16_t image21 = g_CodeWords[0x21];
    for (bool epp : {false, true}) {
        SCOPED_TRACE(epp ? "EPP" : "command cycles");
        UseEpp(epp);
        std::fill(board.buffer.begin(), board.buffer.end(), 0);
        g_CodeWords[0x20] = image20;
        g_CodeWords[0x21] = image21;
        ASSERT_EQ(IceT0WriteImageWords(g_CodeWords, 0, 0x100), 1);
        EXPECT_EQ(board.CodeWord(0x20), 0x2222);
        EXPECT_EQ(board.CodeWord(0x21), 0x1111);
        EXPECT_EQ(g_CodeWords[0x20], 0x2222);
        EXPECT_EQ(g_CodeWords[0x21], 0x1111);
        EXPECT_EQ(FirstDifference(0x100), -1);
    }
    UseEpp(false);

    // An area that reaches past the ROM keeps the words beyond it as the image has them.
    g_ChipRecord.romSize = 0x81;
    WriteFileBytes(dir + "/main.INI", "[Rolling Code]\nAddress=0x80\nWord_Length=2\nCount=3333 4444\n");
    const uint16_t beyond = g_CodeWords[0x81];
    ASSERT_EQ(IceT0WriteImageWords(g_CodeWords, 0, 0x100), 1);
    EXPECT_EQ(board.CodeWord(0x80), 0x4444);
    EXPECT_EQ(board.CodeWord(0x81), beyond);
    EXPECT_EQ(g_CodeWords[0x81], beyond);
}

TEST_F(IceDownloadTest, ReadBackRepairsALostWordAndGivesUpOnARepeatedFailure)
{
    struct Case {
        int lost;            // buffer writes lost from the start of the block on
        int result;
        const char* box;
    } const cases[] = {
        {0, 1, nullptr},
        {1, 0, "Write RAM fail : Adr 0 [5A0F] -> [0000] !!!"},  // the first word cannot be repaired
    };
    for (const Case& c : cases) {
        std::fill(board.buffer.begin(), board.buffer.end(), 0);
        boxes.clear();
        board.writesToFail = c.lost;
        EXPECT_EQ(IceT0WriteImageWords(g_CodeWords, 0, 0x40), c.result);
        ExpectBox(c.box);
    }
    // A word lost in the middle is written again on its own and the check goes on from it.
    struct Lost {
        std::set<uint32_t> words;
        int result;
        const char* box;
    } const lost[] = {
        {{0x10}, 1, nullptr},
        {{0x10, 0x30}, 1, nullptr},
        {{0x10, 0x11}, 0, "The RAM is unstable from Adr 11 !!!"},
    };
    for (const Lost& c : lost) {
        std::fill(board.buffer.begin(), board.buffer.end(), 0);
        boxes.clear();
        board.commands.clear();
        board.loseOnce.clear();
        g_StopRequest = 0;  // a failure ends the session and asks for a stop
        for (uint32_t w : c.words)
            board.loseOnce.insert(2 * w);
        EXPECT_EQ(IceT0WriteImageWords(g_CodeWords, 0, 0x40), c.result);
        const uint16_t w10 = g_CodeWords[0x10];
        EXPECT_TRUE(std::find(board.commands.begin(), board.commands.end(),
                              IceEvBoardModel::Command{6, w10 & 0xFF, w10 >> 8, 4}) != board.commands.end());
        ExpectBox(c.box);
        if (!c.box) {
            EXPECT_EQ(FirstDifference(0x40), -1);
        }
    }
}

}  // namespace

namespace {

class IceWholeDownloadTest : public IceDownloadTest {
protected:
    void Board(int f17)
    {
        g_IceRun.family17 = f17;
        board.family17 = f17 != 0;
        savedFamily_ = g_Ice.family;
        g_Ice.family = f17 ? 17 : 1;
        // The kind's chips, all working and empty.
        const IceBufferRamKind& k = k_IceBufferRamKinds[k_IceFamilyTable[g_Ice.family].board];
        board.ramBase = f17 ? 2 * k.base : k.base;
        board.ramSpan = k.chipBytes;
        board.ramChips.assign(static_cast<size_t>(k.chips), {});
        for (IceEvBoardModel::RamChip& c : board.ramChips)
            c.size = k.chipBytes;
    }
    void TearDown() override
    {
        g_Ice.family = savedFamily_;
        IceDownloadTest::TearDown();
    }
    int savedFamily_ = 0;
};

TEST_F(IceWholeDownloadTest, TheBufferRamHoldsTheImageAfterEveryDownload)
{
    g_ChipRecord.romSize = 0x1000;
    g_ChipPostAssembly.usedSize = 0x345;
    for (int f17 : {0, 1}) {
        for (int load : {0, 1, 2, 3}) {
            Board(f17);
            g_Cfg.iceLoad = load;
            g_IceAttached = 0;
            board.commands.clear();
            g_TestHost.waitCursor.clear();
            ASSERT_EQ(IceT0DownloadImage(), 1) << f17 << load;
            EXPECT_EQ(g_TestHost.waitCursor, (std::vector<int>{1, 0}));
            const int words = (load & 2) ? 0x1000 : 0x345;
            EXPECT_EQ(FirstDifference(words), -1) << f17 << load;
            EXPECT_EQ(g_IceAttached, 1);
            // Command 9 (2) before, command 9 (0) after; the end command gets the ROM (image) size minus 1.
            ASSERT_FALSE(board.commands.empty());
            EXPECT_EQ(board.commands.front(), (IceEvBoardModel::Command{9, 2, 2, 2}));
            EXPECT_EQ(board.commands.back(), (IceEvBoardModel::Command{9, 0, 0, 0}));
            EXPECT_NE(std::find(board.commands.begin(), board.commands.end(),
                                IceEvBoardModel::Command{16, 0xFF, 0x0F, 0x00}),
                      board.commands.end());
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceWholeDownloadTest, OlderBoardsFrameEveryByteByItsBit7)
{
    Board(0);
    g_ChipRecord.romSize = 0x1000;
    g_ChipPostAssembly.usedSize = 2;
    g_Cfg.iceLoad = 0;
    g_CodeWords[0] = 0x8005;  // 05 after nothing (bit 7 clear), then 80 after 05
    g_CodeWords[1] = 0x1290;  // 90 after 80, then 12 after 90
    for (int i = 2; i < 32; ++i)
        g_CodeWords[i] = 0;
    recorder.accesses.clear();
    ASSERT_EQ(IceT0DownloadImage(), 1);
    std::vector<std::string> trace = Trace();
    // The words begin where the data register is given 4 after the address 0xFFFFFFFF.
    const std::vector<std::string> expected = Words("D04 C5 D85 D05 C7 C6 D80 C4 C5 D10 D90 C7 C6 D12 D92 D12 C4 C5 D80 D00");
    auto at = std::search(trace.begin(), trace.end(), expected.begin(), expected.end());
    std::string text;
    for (const std::string& w : trace)
        text += w + " ";
    EXPECT_NE(at, trace.end()) << text;
    EXPECT_EQ(board.CodeWord(0), 0x8005);
    EXPECT_EQ(board.CodeWord(1), 0x1290);
}

TEST_F(IceWholeDownloadTest, OlderBoardVerificationRepairsAWord)
{
    Board(0);
    g_ChipRecord.romSize = 0x1000;
    g_ChipPostAssembly.usedSize = 0x40;
    g_Cfg.iceLoad = 1;
    // The low byte of word 0x30 (byte 0x60, which the RAM test's address walk leaves alone) is lost once.
    board.loseOnce = {2 * 0x30};
    ASSERT_EQ(IceT0DownloadImage(), 1);
    EXPECT_EQ(FirstDifference(0x40), -1);
    const uint16_t w = g_CodeWords[0x30];
    EXPECT_NE(std::find(board.commands.begin(), board.commands.end(),
                        IceEvBoardModel::Command{6, w & 0xFF, w & 0xFF, (w & 0xFF) ^ 1}),
              board.commands.end())
        << "the word was written again on its own";
    EXPECT_TRUE(boxes.empty());

    // The first word's high byte cannot be written: nothing to repair from.
    Board(0);
    board.stuckBytes = {{1, 0x00}};
    g_TestHost.waitCursor.clear();
    EXPECT_EQ(IceT0DownloadImage(), 0);
    EXPECT_EQ(g_TestHost.waitCursor, (std::vector<int>{1, 0})) << "taken away after a failure too";
    EXPECT_EQ(g_IceAttached, 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"Write RAM fail : Adr 0 [5A0F] -> [000F] !!!", kMbIconQuestion}}));
}

}  // namespace
