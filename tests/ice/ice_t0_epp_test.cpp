// The EPP data path against the board model: the writes to the EPP data register, the one write test per program
// run, and the family-17 block writer's EPP form (the minimum of six words, the first three words read back, the
// board's check per 4096-word block with one rewrite). The rolling code on this path is tested with the other path's.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ice/t0/ice_t0_state.h"
#include "ice_t0_download_fixture.h"

namespace {

using Command = IceEvBoardModel::Command;
constexpr int kEppPort = 0x378 + 4;

class IceEppTest : public IceDownloadTest {
protected:
    void SetUp() override
    {
        IceDownloadTest::SetUp();
        UseEpp(true);
        g_ChipRecord.romSize = 0x4000;
        for (uint32_t i = 0; i < 0x4000; ++i)
            g_CodeWords[i] = static_cast<uint16_t>(i * 0x0301 ^ 0xA50F);
    }
    // The values written through one port-table slot, in order.
    std::vector<uint32_t> Written(int slot) const
    {
        std::vector<uint32_t> out;
        for (const IcePortAccess& a : recorder.accesses)
            if (a.slot == slot)
                out.push_back(a.value);
        return out;
    }
    long CountOf(const Command& c) const { return std::count(board.commands.begin(), board.commands.end(), c); }
    int FirstDifferenceFrom(uint32_t start, int count)
    {
        for (int i = 0; i < count; ++i)
            if (board.CodeWord(start + static_cast<uint32_t>(i)) != g_CodeWords[start + static_cast<uint32_t>(i)])
                return i;
        return -1;
    }
};

TEST_F(IceEppTest, EppWritesReachTheDataRegisterThroughTheirSlots)
{
    IceT0EppWriteByte(0x5A);
    IceT0EppWriteWord(0x1234);
    IceT0EppWriteDword(0x89ABCDEF);
    EXPECT_EQ(recorder.accesses, (std::vector<IcePortAccess>{
                                     {3, kEppPort, 0x5A}, {5, kEppPort, 0x1234}, {6, kEppPort, 0x89ABCDEF}}));
    // The older printer-port emulator has no EPP path.
    recorder.accesses.clear();
    IceUseKind(kIcePrinterPort1);
    IceT0EppWriteByte(0);
    IceT0EppWriteWord(0);
    IceT0EppWriteDword(0);
    EXPECT_TRUE(recorder.accesses.empty());
}

TEST_F(IceEppTest, TheFirstPreparationTestsThePathOnceThenOpensModeOneAtTheStart)
{
    g_IceT0.eppState = 0;
    g_IceT0.eppFirstCheck = 1;
    ASSERT_EQ(IceT0PrepareEppWrite(0x40), 1);
    EXPECT_EQ(g_IceT0.eppState, 1);
    EXPECT_EQ(g_IceT0.eppFirstCheck, 0);
    // The buffer RAM was cleared by a block write, then took the pattern through EPP.
    EXPECT_EQ(CountOf({4, 4, 4, 4}), 1);
    EXPECT_EQ(Written(6), (std::vector<uint32_t>{0xA55A55AA, 0x00005AA5}));
    EXPECT_EQ(board.CodeWord(0), 0x55AA);
    EXPECT_EQ(board.CodeWord(1), 0xA55A);
    EXPECT_EQ(board.CodeWord(2), 0x5AA5);
    // Open: the address register at twice the start, mode 1.
    ASSERT_GE(board.commands.size(), 3u);
    const std::vector<Command> open(board.commands.end() - 3, board.commands.end());
    EXPECT_EQ(open, (std::vector<Command>{{2, 2, 0x80, 0x00}, {3, 3, 0x00, 0x00}, {31, 1, 1, 1}}));
    EXPECT_EQ(board.eppMode, 1);
    EXPECT_TRUE(boxes.empty());

    // Later preparations only open the path.
    board.commands.clear();
    recorder.accesses.clear();
    ASSERT_EQ(IceT0PrepareEppWrite(0), 1);
    EXPECT_EQ(CountOf({4, 4, 4, 4}), 0);
    EXPECT_TRUE(Written(6).empty());
    EXPECT_EQ(board.commands.back(), (Command{31, 1, 1, 1}));
}

TEST_F(IceEppTest, AWriteTestThatFailsThreeTimesGivesThePathUpForTheRun)
{
    struct Case {
        int losses;  // writes lost at word 1 (the block write's and the EPP write's of each attempt)
        int result;
        const char* box;
    } const cases[] = {
        {2, 1, nullptr},  // the second attempt passes
        {4, 1, nullptr},  // the third
        {6, 0, "Use EPP mode will run faster, please modify your BIOS !!!"},
    };
    for (const Case& c : cases) {
        g_IceT0.eppState = 0;
        g_IceT0.eppFirstCheck = 1;
        boxes.clear();
        board.commands.clear();
        std::fill(board.buffer.begin(), board.buffer.end(), 0);
        board.loseTimes = {{2, c.losses}};
        EXPECT_EQ(IceT0PrepareEppWrite(0), c.result) << c.losses;
        EXPECT_EQ(g_IceT0.eppState, c.result ? 1 : -1);
        EXPECT_EQ(CountOf({4, 4, 4, 4}), c.losses / 2 + c.result) << "one clearing per attempt";
        if (c.box) {
            EXPECT_EQ(boxes, (std::vector<ShownBox>{{c.box, kMbIconInformation}}));
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(g_TestHost.ended, 0) << "the download goes on without EPP";
    }
    // Given up: no port access at all from then on.
    recorder.accesses.clear();
    EXPECT_EQ(IceT0PrepareEppWrite(0), 0);
    EXPECT_TRUE(recorder.accesses.empty());

    // A kind without EPP wiring, or a port without EPP, never opens it; no message.
    boxes.clear();
    g_IceEv.kindFlags = 0;
    g_IceT0.eppState = 0;
    EXPECT_EQ(IceT0PrepareEppWrite(0), 0);
    g_IceEv.kindFlags = 0x400;
    board.eppWorks = false;
    EXPECT_EQ(IceT0PrepareEppWrite(0), 0);
    EXPECT_EQ(g_IceT0.eppState, -1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceEppTest, TheBlockWriterFallsBackToCommandCyclesWhenEppIsGivenUp)
{
    g_IceT0.eppState = 0;
    g_IceT0.eppFirstCheck = 1;
    board.loseTimes = {{2, 6}};
    ASSERT_EQ(IceT0WriteImageWords(g_CodeWords, 0, 0x100), 1);
    EXPECT_EQ(FirstDifferenceFrom(0, 0x100), -1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(g_IceAttached, 1);
}

TEST_F(IceEppTest, ThreeWordsGoAsSixInPairs)
{
    ASSERT_EQ(IceT0WriteImageWords(g_CodeWords, 0, 3), 1);
    const std::vector<uint32_t> pairs = Written(6);
    ASSERT_EQ(pairs.size(), 6u) << "three pairs, then the same three checked";
    EXPECT_EQ(pairs[0], g_CodeWords[0] | static_cast<uint32_t>(g_CodeWords[1]) << 16);
    EXPECT_EQ(pairs[2], g_CodeWords[4] | static_cast<uint32_t>(g_CodeWords[5]) << 16);
    EXPECT_EQ(FirstDifferenceFrom(0, 6), -1);
    EXPECT_EQ(board.CodeWord(6), 0);
    // Each pass ends with an EPP byte 0 or not at all, and the checked pass ran in mode 0.
    EXPECT_EQ(CountOf({31, 0, 0, 0}), 1);
    EXPECT_EQ(board.eppMode, -1) << "the path is closed";
    EXPECT_EQ(g_IceAttached, 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceEppTest, EachBlockIsCheckedAndWrittenAgainOnce)
{
    struct Case {
        uint32_t start;
        uint32_t word;  // the code word whose writes are lost
        int losses;     // first pass, checked pass, rewrite, checked again
        int result;
        int rewrites;
        const char* box;
    } const cases[] = {
        {0, 0, 0, 1, 0, nullptr},
        {0, 0, 1, 1, 0, nullptr},  // word 0 alone: the checked pass writes it again
        {0, 1, 1, 0, 0, "RAM 0 all fail !!"},
        {0, 2, 1, 0, 0, "RAM 0 all fail !!"},
        {0, 0x10, 2, 0, 0, "Read RAM fail : Adr 0 !!!"},  // the first block is not written again
        {0, 0x1010, 1, 1, 0, nullptr},
        {0, 0x1010, 2, 1, 1, nullptr},
        {0, 0x2FFF, 3, 1, 1, nullptr},
        {0, 0x1010, 4, 0, 1, "Read RAM fail : Adr 1000 !!!"},
        {0x100, 0x1110, 4, 0, 1, "Read RAM fail : Adr 1100 !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << c.word << " lost " << c.losses);
        std::fill(board.buffer.begin(), board.buffer.end(), 0);
        board.commands.clear();
        board.loseTimes = {{2 * c.word, c.losses}};
        boxes.clear();
        g_StopRequest = 0;
        g_IceAttached = 0;
        EXPECT_EQ(IceT0WriteImageWords(g_CodeWords + c.start, c.start, 0x3000), c.result);
        EXPECT_EQ(g_IceAttached, c.result);
        EXPECT_EQ(CountOf({31, 1, 1, 1}), 1 + c.rewrites);
        ExpectBox(c.box);
        if (c.result) {
            EXPECT_EQ(FirstDifferenceFrom(c.start, 0x3000), -1);
        }
        EXPECT_EQ(board.eppMode, -1) << "the path is closed";
    }
}

}  // namespace
