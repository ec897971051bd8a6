// The register window's state on a built program: the flow of items across the width (A, PCL and PCH in 17
// columns), items past column 255, the caret's keys, a digit typed over a value, and the scroll positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/built_program_fixture.h"
#include "debugger/register_view_state.h"
#include "debugger/target_values.h"
#include "platform/run_state.h"
#include "sim/sim_state.h"

namespace {

constexpr int kCw = 8, kLh = 16;

class RegViewStateTest : public BuiltProgramFixture {
protected:
    void SetUp() override
    {
        SetUpProgram("REGS.ASM");
        BuildSource("        CHIP    QL3P7077\n.CODE\n        ORG     0\n        JMP     start\n"
                    "        ORG     8\nstart:  JMP     start\n");
        ClearRunSnapshot();
        g_DebugSessionOpen = 1;
        names = {"A", "PCL", "PCH"};
        // PCL and PCH stand for two 8-bit registers; plain RAM bytes here, so that no write moves the PC.
        addresses = {TargetAddressOf(kSpaceAccumulator, 0), 0x20, 0x21};
        state.names = &names;
        state.addresses = &addresses;
        g_SimCpu.a = 0x3C;
    }

    // Lays the page out `columns` characters wide and `rows` rows high.
    bool LayOut(int columns, int rows = 4) { return state.Layout(columns * kCw, rows * kLh, kCw, kLh); }

    std::vector<std::string> names;
    std::vector<uint32_t> addresses;
    RegViewState state;
};

struct Item {
    int lastColumn, digits, row;
    bool first;
    bool operator==(const RegisterItem& r) const
    {
        return lastColumn == r.lastColumn && digits == r.digits && row == r.row && first == r.firstInRow;
    }
};

TEST_F(RegViewStateTest, ItemsFlowAcrossTheWidth)
{
    struct Case {
        int columns;
        std::vector<Item> items;
        int rows, widest;
    };
    const Case cases[] = {
        // A takes 7 columns, PCL and PCH 9 each: in 17 columns A and PCL share row 0 (16 columns).
        {17, {{6, 2, 0, true}, {15, 2, 0, false}, {8, 2, 1, true}}, 2, 17},
        {16, {{6, 2, 0, true}, {15, 2, 0, false}, {8, 2, 1, true}}, 2, 16},
        {15, {{6, 2, 0, true}, {8, 2, 1, true}, {8, 2, 2, true}}, 3, 15},
        {25, {{6, 2, 0, true}, {15, 2, 0, false}, {24, 2, 0, false}}, 1, 25},
        // Narrower than an item: one per row, the widest line the widest item.
        {5, {{6, 2, 0, true}, {8, 2, 1, true}, {8, 2, 2, true}}, 3, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        ASSERT_TRUE(LayOut(c.columns));
        ASSERT_EQ(state.items.size(), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_TRUE(c.items[i] == state.items[i]) << i;
        EXPECT_EQ(state.rowCount, c.rows);
        EXPECT_EQ(state.widestLine, c.widest);
        EXPECT_EQ(state.visibleColumns, c.columns);
    }
    bool changed = true;
    EXPECT_EQ(state.ItemText(0, &changed), " A = 3C");
    EXPECT_TRUE(changed);  // the snapshot holds A = 0
    EXPECT_EQ(state.ItemText(1, nullptr), " PCL = 00");
}

TEST_F(RegViewStateTest, NothingIsLaidOutWithoutASessionNamesOrArea)
{
    ASSERT_TRUE(LayOut(17));
    g_DebugSessionOpen = 0;
    EXPECT_FALSE(LayOut(5));
    EXPECT_EQ(state.items.size(), 3u);  // the last layout stays
    g_DebugSessionOpen = 1;
    EXPECT_FALSE(state.Layout(0, 64, kCw, kLh));
    names.clear();
    EXPECT_FALSE(LayOut(17));
    // An empty layout has no rows and no items.
    RegViewState empty;
    empty.names = &names;
    empty.addresses = &addresses;
    EXPECT_FALSE(empty.Layout(17 * kCw, 4 * kLh, kCw, kLh));
    EXPECT_EQ(empty.rowCount, 0);
    EXPECT_TRUE(empty.items.empty());
}

TEST_F(RegViewStateTest, AnItemMayEndPastColumn255)
{
    names = {"A", std::string(300, 'R')};
    addresses = {TargetAddressOf(kSpaceAccumulator, 0), 0x20};
    ASSERT_TRUE(LayOut(40));
    ASSERT_EQ(state.items.size(), 2u);
    EXPECT_EQ(state.items[1].lastColumn, 305);
    EXPECT_EQ(state.widestLine, 306);
    // A digit typed on its last value digit reaches that register.
    state.Click(0, kLh, kCw, kLh);
    state.caretColumn = 305;
    state.firstColumn = 290;
    EXPECT_TRUE(state.TypeChar('7'));
    EXPECT_EQ(g_SimRam[0x20] & 0x0F, 7u);
}

TEST_F(RegViewStateTest, ADigitTypedOnAValueReplacesThatDigit)
{
    ASSERT_TRUE(LayOut(17));
    struct Case {
        int row, column;
        int c;
        bool written;
        uint32_t a;
        int caretAfter;
    };
    const Case cases[] = {
        {0, 6, '5', true, 0x35, 7},   // the last digit of A's 3C
        {0, 5, 'a', true, 0xA5, 6},   // the first digit, lower case
        {0, 3, '1', false, 0xA5, 3},  // on the "="
        {0, 6, 'g', false, 0xA5, 6},  // not a digit
        {0, 0, '1', false, 0xA5, 0},  // the blank before the name
    };
    for (const Case& c : cases) {
        state.Click(c.column * kCw + 1, c.row * kLh + 1, kCw, kLh);
        EXPECT_EQ(state.TypeChar(c.c), c.written) << c.column << " " << char(c.c);
        EXPECT_EQ(g_SimCpu.a, c.a);
        EXPECT_EQ(state.caretColumn, c.caretAfter);
    }
    // PCL's digits are columns 14 and 15.
    state.Click(14 * kCw, 0, kCw, kLh);
    EXPECT_TRUE(state.TypeChar('C'));
    EXPECT_EQ(g_SimRam[0x20] & 0xF0, 0xC0u);
    // Without a placed caret (the focus went) nothing is typed.
    state.SetFocus(false);
    EXPECT_FALSE(state.TypeChar('1'));
    EXPECT_EQ(state.caretPlaced, 0);
}

TEST_F(RegViewStateTest, TheCaretKeysStayWithinTheLayout)
{
    ASSERT_TRUE(LayOut(17, 1));
    state.Click(3 * kCw, 0, kCw, kLh);
    struct Case {
        int key;
        bool ctrl;
        int column, row, top;
    };
    const Case cases[] = {
        {kRegKeyEnd, false, 17, 0, 0},  {kRegKeyRight, false, 17, 0, 0}, {kRegKeyLeft, false, 16, 0, 0},
        {kRegKeyDown, false, 16, 1, 1}, {kRegKeyDown, false, 16, 1, 1},  {kRegKeyUp, false, 16, 0, 0},
        {kRegKeyUp, false, 16, 0, 0},   {kRegKeyDown, false, 16, 1, 1},  {kRegKeyHome, false, 0, 1, 1},
        {kRegKeyLeft, false, 0, 1, 1},  {kRegKeyHome, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        state.Key(c.key, c.ctrl);
        EXPECT_EQ(state.caretColumn, c.column) << c.key;
        EXPECT_EQ(state.caretRow, c.row) << c.key;
        EXPECT_EQ(state.topRow, c.top) << c.key;
    }
    // End past the visible columns scrolls right.
    ASSERT_TRUE(LayOut(5, 1));
    state.Key(kRegKeyEnd, false);
    EXPECT_EQ(state.caretColumn, 9);
    EXPECT_EQ(state.firstColumn, 4);  // as far as the scroll bar goes
}

TEST_F(RegViewStateTest, ScrollBarsMoveWithinTheirRanges)
{
    names.assign(10, "A");
    addresses.assign(10, TargetAddressOf(kSpaceAccumulator, 0));
    ASSERT_TRUE(LayOut(5, 4));  // ten rows, four on the page; seven columns, five visible
    EXPECT_EQ(state.VerticalMax(), 6);
    EXPECT_EQ(state.HorizontalMax(), 2);
    struct Case {
        bool vertical;
        int code, position, expected;
    };
    const Case cases[] = {
        {true, 1, 0, 1},  {true, 3, 0, 4},  {true, 3, 0, 6}, {true, 2, 0, 3}, {true, 0, 0, 2},
        {true, 6, 0, 0},  {true, 0, 0, 0},  {true, 7, 0, 6}, {true, 5, 9, 6}, {true, 4, 2, 2},
        {false, 1, 0, 1}, {false, 3, 0, 2}, {false, 2, 0, 0}, {false, 7, 0, 2}, {false, 6, 0, 0},
    };
    for (const Case& c : cases) {
        if (c.vertical) {
            state.ScrollVertical(c.code, c.position);
            EXPECT_EQ(state.topRow, c.expected) << c.code;
        } else {
            state.ScrollHorizontal(c.code, c.position);
            EXPECT_EQ(state.firstColumn, c.expected) << c.code;
        }
    }
    // A layout for more rows cuts the top row to the last row.
    state.topRow = 9;
    names.resize(3);
    addresses.resize(3);
    ASSERT_TRUE(LayOut(5, 4));
    EXPECT_EQ(state.topRow, 2);
}

}  // namespace
