// The dot-mode grid: the pen's steps, the block operations, MAX COM removal and the way between grid and dot lists.
#include <gtest/gtest.h>

#include "tools/lcd_edit_grid.h"

namespace {

// The plain Inc and Dec modes step the pen when the button is released and ignore an assigned
// region. The Move modes step on an assigned region and go one step the opposite way on release.
// SEG wraps within 0 to 255, COM within 0 to maxCom - 1.
TEST(LcdPen, StepsOfEachModeWrap)
{
    struct Case {
        int mode, seg, com, maxCom;
        int releaseSeg, releaseCom;  // after a left-button release
        int assignSeg, assignCom;    // after one assigned region
    };
    // Most starts sit on a wrap point: with maxCom 16, COM 15 steps to 0, and with 48, COM 0 steps
    // back to 47.
    const Case cases[] = {
        {kLcdModeSamePoint, 5, 5, 32, 5, 5, 5, 5},
        {kLcdModeIncSeg, 255, 3, 32, 0, 3, 255, 3},
        {kLcdModeIncSeg, 7, 3, 32, 8, 3, 7, 3},
        {kLcdModeDecSeg, 0, 3, 32, 255, 3, 0, 3},
        {kLcdModeIncCom, 1, 31, 32, 1, 0, 1, 31},
        {kLcdModeIncCom, 1, 15, 16, 1, 0, 1, 15},
        {kLcdModeDecCom, 1, 0, 48, 1, 47, 1, 0},
        {kLcdModeMoveIncSeg, 255, 0, 32, 254, 0, 0, 0},
        {kLcdModeMoveDecSeg, 0, 0, 32, 1, 0, 255, 0},
        {kLcdModeMoveIncCom, 0, 2, 3, 0, 1, 0, 0},
        {kLcdModeMoveDecCom, 0, 0, 3, 0, 1, 0, 2},
        {kLcdModeClearBlock, 9, 9, 32, 9, 9, 9, 9},
    };
    for (const Case& c : cases) {
        // Two pens start from the same position, so the result of the release step does not feed
        // into the assign step.
        LcdPen release{c.seg, c.com};
        release.StepOnRelease(c.mode, c.maxCom);
        EXPECT_EQ(release.seg, c.releaseSeg) << c.mode;
        EXPECT_EQ(release.com, c.releaseCom) << c.mode;
        LcdPen assign{c.seg, c.com};
        assign.StepOnAssign(c.mode, c.maxCom);
        EXPECT_EQ(assign.seg, c.assignSeg) << c.mode;
        EXPECT_EQ(assign.com, c.assignCom) << c.mode;
    }
}

TEST(LcdEditGrid, CellsOutsideTheGridAreNeitherSetNorRead)
{
    LcdEditGrid grid;
    EXPECT_TRUE(grid.Set(639, 127, LcdCell(1, 2)));
    EXPECT_FALSE(grid.Set(639, 127, LcdCell(1, 2)));  // unchanged: nothing to repaint
    // SEG sits in the upper 16 bits and COM in the lower 16.
    EXPECT_EQ(grid.At(639, 127), 0x00010002u);
    // Each pair breaks a single bound by one, so the four edges are checked separately.
    for (auto [x, y] : {std::pair{640, 0}, {0, 128}, {-1, 0}, {0, -1}}) {
        EXPECT_FALSE(grid.Set(x, y, 0));
        EXPECT_EQ(grid.At(x, y), kLcdCellEmpty);
    }
}

TEST(LcdEditGrid, DotListsSpreadIntoTheGridAndComeBackInRowOrder)
{
    std::vector<std::optional<std::vector<uint32_t>>> dots(8192);
    dots[(3 << 5) + 4] = std::vector<uint32_t>{(5u << 16) | 7, (0u << 16) | 9, (5u << 16) | 2};
    dots[1] = std::vector<uint32_t>{(127u << 16) | 639, (128u << 16) | 0, (0u << 16) | 640, 0xFFFFFFFF};
    LcdEditGrid grid;
    EXPECT_EQ(grid.LoadDots(dots, 5), 3u);  // three pixels lie outside 640 x 128
    EXPECT_EQ(grid.At(7, 5), LcdCell(3, 4));
    EXPECT_EQ(grid.At(639, 127), LcdCell(0, 1));

    const auto back = grid.ToDots(5);
    ASSERT_EQ(back.size(), 8192u);
    ASSERT_TRUE(back[(3 << 5) + 4]);
    EXPECT_EQ(*back[(3 << 5) + 4], (std::vector<uint32_t>{9, (5u << 16) | 2, (5u << 16) | 7}));
    EXPECT_EQ(*back[1], std::vector<uint32_t>{(127u << 16) | 639});
    // A dot without pixels comes back with no list at all rather than an empty one.
    EXPECT_FALSE(back[0]);

    // Another shift gives 256 << shift elements and moves the dot index.
    const auto wide = grid.ToDots(7);
    ASSERT_EQ(wide.size(), 32768u);
    EXPECT_TRUE(wide[(3 << 7) + 4]);
}

TEST(LcdEditGrid, ClearAndMoveBlocks)
{
    LcdEditGrid grid;
    // Each cell stores its own offset within the 3 x 3 block, so a later read shows which source
    // cell landed there.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            grid.Set(10 + x, 20 + y, LcdCell(x, y));
    grid.ClearBlock(LcdCellRect::Between(11, 21, 10, 20));  // corners in either order, inclusive
    EXPECT_EQ(grid.At(10, 20), kLcdCellEmpty);
    EXPECT_EQ(grid.At(11, 21), kLcdCellEmpty);
    EXPECT_EQ(grid.At(12, 21), LcdCell(2, 1));
    EXPECT_EQ(grid.At(10, 22), LcdCell(0, 2));

    // Overlapping move: the source is cut before the paste.
    grid.MoveBlock(LcdCellRect::Between(10, 20, 12, 22), 11, 21);
    // Everything shifts by one in x and y: (10, 22) lands on (11, 23) and (12, 21) on (13, 22).
    EXPECT_EQ(grid.At(10, 22), kLcdCellEmpty);
    EXPECT_EQ(grid.At(11, 23), LcdCell(0, 2));
    EXPECT_EQ(grid.At(13, 22), LcdCell(2, 1));
    EXPECT_EQ(grid.At(12, 20), kLcdCellEmpty);

    // A paste that runs past the grid's edge keeps what fits.
    grid.MoveBlock(LcdCellRect::Between(11, 21, 13, 23), 637, 126);
    // Column 13 lands on 639, and rows 21 and 22 on 126 and 127. Row 23 would land on 128 and is
    // lost, yet its source cells are still cut.
    EXPECT_EQ(grid.At(639, 126), LcdCell(2, 0));
    EXPECT_EQ(grid.At(639, 127), LcdCell(2, 1));
    EXPECT_EQ(grid.At(637, 127), kLcdCellEmpty);
    EXPECT_EQ(grid.At(13, 23), kLcdCellEmpty);
}

TEST(LcdEditGrid, FillsCountFromTheAnchorTowardsTheRelease)
{
    struct Case {
        int mode, ax, ay, bx, by;
        int x, y;       // a cell of the band
        uint32_t value;  // what it holds
    };
    const LcdPen pen{10, 3};
    // kLcdModeFillXSeg counts SEG along x and COM along y; kLcdModeFillXCom swaps the two. For the
    // cell (8, 6) the offsets are 3 and 1, so the latter gives SEG 10 + 1 and COM 3 + 3.
    const Case cases[] = {
        {kLcdModeFillXSeg, 5, 5, 8, 7, 5, 5, LcdCell(10, 3)},
        {kLcdModeFillXSeg, 5, 5, 8, 7, 8, 7, LcdCell(13, 5)},
        {kLcdModeFillXSeg, 5, 5, 8, 7, 6, 7, LcdCell(11, 5)},
        {kLcdModeFillXCom, 5, 5, 8, 7, 8, 6, LcdCell(11, 6)},
        // Towards the upper left: offsets still count from the anchor.
        {kLcdModeFillXSeg, 5, 5, 2, 3, 2, 3, LcdCell(13, 5)},
        {kLcdModeFillXCom, 5, 5, 2, 3, 4, 5, LcdCell(10, 4)},
    };
    for (const Case& c : cases) {
        LcdEditGrid grid;
        grid.FillBlock(c.mode, c.ax, c.ay, c.bx, c.by, pen, 32);
        EXPECT_EQ(grid.At(c.x, c.y), c.value) << c.mode << " " << c.x << "," << c.y;
    }
}

TEST(LcdEditGrid, FillBandStopsAtSeg255AndTheLastCom)
{
    const LcdPen pen{250, 28};
    int bx = 100, by = 100;
    // bx and by are both input and output: the release corner is pulled in towards the anchor
    // until the last SEG and COM fit.
    LcdEditGrid::LimitFillBand(kLcdModeFillXSeg, 10, 10, bx, by, pen, 32);
    EXPECT_EQ(bx, 15);  // SEG 250 .. 255
    EXPECT_EQ(by, 13);  // COM 28 .. 31
    bx = 0, by = 0;
    // With the axes swapped and the drag going up and left, x has room for 3 more COMs (10 - 3 =
    // 7) and y for 5 more SEGs (10 - 5 = 5).
    LcdEditGrid::LimitFillBand(kLcdModeFillXCom, 10, 10, bx, by, pen, 32);
    EXPECT_EQ(bx, 7);
    EXPECT_EQ(by, 5);

    LcdEditGrid grid;
    // FillBlock applies the same limit itself, so a drag over the whole grid fills only 6 x 4
    // cells.
    grid.FillBlock(kLcdModeFillXSeg, 0, 0, 639, 127, pen, 32);
    EXPECT_EQ(grid.At(5, 3), LcdCell(255, 31));
    EXPECT_EQ(grid.At(6, 3), kLcdCellEmpty);
    EXPECT_EQ(grid.At(5, 4), kLcdCellEmpty);
}

TEST(LcdEditGrid, MaxComRemovalTakesTheCellsAtOrAboveIt)
{
    LcdEditGrid grid;
    grid.Set(0, 0, LcdCell(0, 15));
    grid.Set(1, 0, LcdCell(0, 16));
    grid.Set(2, 0, LcdCell(7, 31));
    // The highest COM here is 31, so the count of 0 also shows that empty cells are not counted.
    EXPECT_EQ(grid.CountComAtOrAbove(32), 0u);
    EXPECT_EQ(grid.CountComAtOrAbove(16), 2u);
    grid.RemoveComAtOrAbove(16);
    EXPECT_EQ(grid.At(0, 0), LcdCell(0, 15));
    EXPECT_EQ(grid.At(1, 0), kLcdCellEmpty);
    EXPECT_EQ(grid.At(2, 0), kLcdCellEmpty);
}

}  // namespace
