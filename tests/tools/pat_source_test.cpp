// Transfer Code: the block it finds and the pattern source it writes.
#include "lcd_edit_fixture.h"
#include "support/test_files.h"
#include "tools/pat_source.h"

namespace {

using PatSource = LcdEditFixture;

// The expected texts are compared character for character, so tabs and blank lines in these macros
// matter. The second macro appears only when a cell lies outside bank 0.
const std::string kLp2dpMacro = "@LP2DP\tmacro\tlp, dp\n\tb0bts0\tdp0x.lp\n\tbset\tdp\n\tendm\n\n";
const std::string kBankMacro = "@SET_RBANK\tmacro\trb\n\tb0mov\trbank, #rb\n\tendm\n\n";

// The callback receives the offset from x0, not the grid column. It is a plain function pointer,
// so the lambdas passed in cannot capture anything.
void Row(LcdEditGrid& grid, int y, int x0, int n, uint32_t (*cell)(int c))
{
    for (int c = 0; c < n; ++c)
        grid.Set(x0 + c, y, cell(c));
}

TEST_F(PatSource, OneBank)
{
    LcdEditGrid grid;
    Row(grid, 3, 2, 10, [](int c) { return LcdCell(c, 0); });
    Row(grid, 4, 2, 10, [](int c) { return LcdCell(c, 9); });
    const LcdTransferBlock block = LcdFindTransferBlock(grid);
    EXPECT_EQ(block.x0, 2);
    // x1 is one past the last column: 2 + 10 = 12.
    EXPECT_EQ(block.x1, 12);
    EXPECT_EQ(block.y0, 3);
    EXPECT_EQ(block.rows, 2);
    // A value of l covers up to eight columns, and each row starts a new one, so ten columns give
    // groups of 8 and 2. The COM modulo 8 becomes the bit number, and COM 8 to 15 add 0x40 to the
    // address: SEG 0 with COM 9 is 0x40.1. Bank 0 is taken as current at the start, so no bank
    // line is written.
    const std::string expected = kLp2dpMacro +
        "\n\tb0mov\tl, #0x00\n"
        "\t@LP2DP\t0, 0x0.0\n\t@LP2DP\t1, 0x1.0\n\t@LP2DP\t2, 0x2.0\n\t@LP2DP\t3, 0x3.0\n"
        "\t@LP2DP\t4, 0x4.0\n\t@LP2DP\t5, 0x5.0\n\t@LP2DP\t6, 0x6.0\n\t@LP2DP\t7, 0x7.0\n"
        "\n\tb0mov\tl, #0x01\n"
        "\t@LP2DP\t0, 0x8.0\n\t@LP2DP\t1, 0x9.0\n"
        "\n\tb0mov\tl, #0x02\n"
        "\t@LP2DP\t0, 0x40.1\n\t@LP2DP\t1, 0x41.1\n\t@LP2DP\t2, 0x42.1\n\t@LP2DP\t3, 0x43.1\n"
        "\t@LP2DP\t4, 0x44.1\n\t@LP2DP\t5, 0x45.1\n\t@LP2DP\t6, 0x46.1\n\t@LP2DP\t7, 0x47.1\n"
        "\n\tb0mov\tl, #0x03\n"
        "\t@LP2DP\t0, 0x48.1\n\t@LP2DP\t1, 0x49.1\n";
    EXPECT_EQ(LcdPatText(grid, block), expected);
}

TEST_F(PatSource, MixedBanksSetTheBankBeforeEachChange)
{
    LcdEditGrid grid;
    // A bank spans 64 SEGs. SEG 65 is bank 1, offset 1; COM 10 adds 0x40 and selects bit 2, giving
    // 0x41.2. The next cell is back in bank 0, which needs a bank line of its own.
    Row(grid, 0, 0, 10, [](int c) { return c == 0 ? LcdCell(65, 10) : LcdCell(1, 0); });
    // The empty last cell writes no line, so the final group holds one entry although the block
    // stays ten columns wide.
    Row(grid, 1, 0, 10, [](int c) { return c == 9 ? kLcdCellEmpty : LcdCell(1, 0); });
    const std::string expected = kLp2dpMacro + kBankMacro +
        "\n\tb0mov\tl, #0x00\n"
        "\t@SET_RBANK\t1\n\t@LP2DP\t0, 0x41.2\n"
        "\t@SET_RBANK\t0\n\t@LP2DP\t1, 0x1.0\n\t@LP2DP\t2, 0x1.0\n\t@LP2DP\t3, 0x1.0\n"
        "\t@LP2DP\t4, 0x1.0\n\t@LP2DP\t5, 0x1.0\n\t@LP2DP\t6, 0x1.0\n\t@LP2DP\t7, 0x1.0\n"
        "\n\tb0mov\tl, #0x01\n"
        "\t@LP2DP\t0, 0x1.0\n\t@LP2DP\t1, 0x1.0\n"
        "\n\tb0mov\tl, #0x02\n"
        "\t@LP2DP\t0, 0x1.0\n\t@LP2DP\t1, 0x1.0\n\t@LP2DP\t2, 0x1.0\n\t@LP2DP\t3, 0x1.0\n"
        "\t@LP2DP\t4, 0x1.0\n\t@LP2DP\t5, 0x1.0\n\t@LP2DP\t6, 0x1.0\n\t@LP2DP\t7, 0x1.0\n"
        "\n\tb0mov\tl, #0x03\n"
        "\t@LP2DP\t0, 0x1.0\n";
    EXPECT_EQ(LcdPatText(grid, LcdFindTransferBlock(grid)), expected);
}

TEST_F(PatSource, ABlockAwayFromBankZeroStillDefinesTheBankMacro)
{
    LcdEditGrid grid;
    // SEG 200 is 3 * 64 + 8, hence bank 3 and address 0x8.
    Row(grid, 0, 0, 10, [](int c) { return LcdCell(200, 0); });
    Row(grid, 1, 0, 10, [](int c) { return LcdCell(200, 0); });
    const std::string text = LcdPatText(grid, LcdFindTransferBlock(grid));
    const std::string start = kLp2dpMacro + kBankMacro +
        "\n\tb0mov\tl, #0x00\n\t@SET_RBANK\t3\n\t@LP2DP\t0, 0x8.0\n\t@LP2DP\t1, 0x8.0\n";
    EXPECT_EQ(text.substr(0, start.size()), start);
    EXPECT_EQ(text.find("@SET_RBANK\t3", start.size()), std::string::npos);  // the bank stays current
}

TEST_F(PatSource, BlocksNeedARunOfTenAndTwoRows)
{
    struct Case {
        int run, rows;
        int found;  // rows of the block found
    };
    // The finder itself accepts a single row of ten; it is LcdTransferCode that turns such a block
    // down, as the transfer test below shows.
    for (const Case& c : {Case{9, 3, 0}, Case{10, 1, 1}, Case{12, 2, 2}}) {
        LcdEditGrid grid;
        for (int r = 0; r < c.rows; ++r)
            Row(grid, 5 + r, 20, c.run, [](int) { return LcdCell(0, 0); });
        EXPECT_EQ(LcdFindTransferBlock(grid).rows, c.found) << c.run << "x" << c.rows;
    }
    // The first row with a run gives the columns; a shorter run above it is passed over.
    LcdEditGrid grid;
    Row(grid, 0, 0, 9, [](int) { return LcdCell(0, 0); });
    Row(grid, 1, 30, 4, [](int) { return LcdCell(0, 0); });
    Row(grid, 1, 35, 11, [](int) { return LcdCell(0, 0); });
    // Once the columns are fixed, a further row needs no run of its own: one filled cell within
    // them is enough to count it.
    Row(grid, 2, 35, 1, [](int) { return LcdCell(0, 0); });
    const LcdTransferBlock block = LcdFindTransferBlock(grid);
    EXPECT_EQ(block.x0, 35);
    EXPECT_EQ(block.x1, 46);
    EXPECT_EQ(block.y0, 1);
    EXPECT_EQ(block.rows, 2);
}

TEST_F(PatSource, TwelveColumnsGiveTwoBytesPerRow)
{
    LcdEditGrid grid;
    Row(grid, 0, 0, 12, [](int) { return LcdCell(0, 0); });
    Row(grid, 1, 0, 12, [](int) { return LcdCell(0, 0); });
    const std::string text = LcdPatText(grid, LcdFindTransferBlock(grid));
    // Twelve columns split into 8 and 4, so the second group ends at entry 3 and the next row
    // opens with l at 2. The last string checks that joint.
    for (const char* line : {"#0x00\n", "#0x01\n", "#0x02\n", "#0x03\n", "\t@LP2DP\t3, 0x0.0\n\n\tb0mov\tl, #0x02"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("#0x04"), std::string::npos);
}

TEST_F(PatSource, TransferWritesBesideTheModelOrSaysWhy)
{
    const std::string dir = MakeTempDir();
    LcdEditGrid grid;
    Row(grid, 0, 0, 12, [](int) { return LcdCell(0, 0); });
    // One filled row is not enough for a transfer, even with a usable path.
    EXPECT_FALSE(LcdTransferCode(grid, dir + "/M.LCD"));
    EXPECT_EQ(boxes, std::vector<std::string>{"Can't find a block to transfer ..."});

    Row(grid, 1, 0, 12, [](int) { return LcdCell(0, 0); });
    // The fixture appends to boxes on every message, so it is emptied before each call to compare
    // that call's message alone.
    boxes.clear();
    EXPECT_FALSE(LcdTransferCode(grid, ""));
    EXPECT_EQ(boxes, std::vector<std::string>{"Please save data before transfer ..."});

    boxes.clear();
    // The block and path are now present, but the NONE directory was not created, so opening the
    // output fails.
    EXPECT_FALSE(LcdTransferCode(grid, dir + "/NONE/M.LCD"));
    EXPECT_EQ(boxes, std::vector<std::string>{"Can't write to transfer file ..."});

    boxes.clear();
    EXPECT_TRUE(LcdTransferCode(grid, dir + "/M.LCD"));
    // The output path is the model's path with its extension replaced by .PAT.
    EXPECT_EQ(boxes, std::vector<std::string>{dir + "/M.PAT be generated ..."});
    EXPECT_EQ(ReadFileBytes(dir + "/M.PAT"), LcdPatText(grid, LcdFindTransferBlock(grid)));
}

}  // namespace
