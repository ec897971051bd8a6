// The memory dump's geometry, editing and row texts over a page callback of the test's own and over file bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/mem_dump_doc.h"
#include "debugger/mem_dump_layout.h"

namespace {

// A page of bytes (or words) with a change state per unit; every request is recorded.
struct FakePage {
    std::vector<uint32_t> units;
    std::vector<int> states;  // 0 unreadable, 1, 2 changed
    // The format's number is the count of hexadecimal digits in a unit, so half of it is the
    // unit's size in bytes: 4 digits, 2 bytes for kDumpShorts.
    int format = kDumpBytes;
    // Handed back as the code of a kPageRefresh request: after a 1 the model reads with
    // kPageReadChecked, after a 0 with kPageRead.
    int refreshAnswer = 0;
    std::vector<std::pair<int, uint32_t>> requests;  // code, index
    intptr_t refreshCount = 0;
};
// Global because the callback is a plain function with no context argument to carry the page.
FakePage g_page;

// The code is request and answer in one: it comes in as the kind of request and goes out as the
// size in bytes, the refresh answer or the unit's state.
void FakeCallback(uint32_t index, intptr_t* value, int* code)
{
    // Recorded before the switch, which overwrites *code with the answer.
    g_page.requests.push_back({*code, index});
    const int bytesPerUnit = g_page.format / 2;
    switch (*code) {
    case kPageSize:
        *code = static_cast<int>(g_page.units.size()) * bytesPerUnit;
        *value = g_page.format;
        break;
    case kPageRefresh:
        g_page.refreshCount = *value;
        *code = g_page.refreshAnswer;
        break;
    // Both kinds of read get the same answer, so a test tells them apart only by the recorded
    // code. An index past the end reads as value 0 in state 0, unreadable.
    case kPageRead:
    case kPageReadChecked:
        *value = index < g_page.units.size() ? g_page.units[index] : 0;
        *code = index < g_page.units.size() ? g_page.states[index] : 0;
        break;
    // A write past the end is dropped, and one that lands leaves the unit's state as it was.
    case kPageWrite:
        if (index < g_page.units.size())
            g_page.units[index] = static_cast<uint32_t>(*value);
        break;
    default: break;
    }
}

class DumpTest : public ::testing::Test {
protected:
    // The model works on this same view: tests set its fields directly and the model's next call
    // sees them. The view is therefore declared before the model, so that it is constructed first
    // and destroyed last.
    DumpTest() : model(view) {}

    // A page of n units of the format, each unit's value its index, all readable and unchanged; one character is
    // one pixel wide and high.
    void Page(int n, int format = kDumpBytes)
    {
        // A whole new page also drops the requests, states and refresh answer of an earlier test.
        g_page = FakePage{};
        g_page.format = format;
        for (int i = 0; i < n; ++i) {
            g_page.units.push_back(static_cast<uint32_t>(i));
            g_page.states.push_back(1);
        }
        view.charWidth = 1;
        view.lineHeight = 1;
        // The units are in place by now, because the size the callback reports is counted from
        // them.
        model.SetCallback(&FakeCallback);
        model.ReloadFromSource();
    }

    // A row as the window shows it: the address column, then the units from the first one scrolled to.
    std::string RowText(int screenRow)
    {
        const int row = view.topRow + screenRow;
        std::string text = model.AddressText(row);
        for (int k = view.firstUnit; k < model.UnitsPerRow(); ++k) {
            // Units are numbered through the whole page, row after row: with 11 a row, the third
            // unit of row 2 is 2 * 11 + 2 = 24.
            const int index = row * model.UnitsPerRow() + k;
            // The last row may be short; it ends with the last unit and is not padded.
            if (index >= model.UnitCount())
                break;
            bool changed = false;
            text += model.UnitText(index, &changed);
        }
        return text;
    }

    Text2ViewState view;
    MemDumpLayout model;
};

// Of 40 columns the address takes 5 and a byte unit 3, so 11 units fill 38 and a twelfth would
// need 41. Without scrolling a row holds those 11, and 256 units need 24 rows. With scrolling 11
// is rounded up to 12, which gives 22 rows and leaves 12 - 11 = 1 unit to scroll.
TEST_F(DumpTest, FortyCharactersHoldElevenByteUnitsAndTwelveWithHorizontalScrolling)
{
    Page(256);
    EXPECT_EQ(view.fixedColumns, 5);
    model.SetUseHorzScroll(false);
    model.Resize(40, 10);
    EXPECT_EQ(view.unitsPerPage, 11);
    EXPECT_EQ(model.UnitsPerRow(), 11);
    EXPECT_EQ(view.rowCount, 24);
    EXPECT_EQ(view.lastFirstUnit, 0);
    model.SetUseHorzScroll(true);
    model.Relayout();
    EXPECT_EQ(view.unitsPerPage, 11);
    EXPECT_EQ(model.UnitsPerRow(), 12);
    EXPECT_EQ(view.unitCount, 12);
    EXPECT_EQ(view.rowCount, 22);
    // The bar scrolls by one unit.
    EXPECT_EQ(view.lastFirstUnit, 1);
    EXPECT_EQ(view.HScrollTarget(kScrollLineDown, 0), 1);
}

// The steps are 2, 4, 8, 12, 16, 24, 32 and 48. A count that is a step stays as it is, and nothing
// fitting at all still gives 2, so a row is never empty.
TEST_F(DumpTest, FittingUnitsRoundUpToFixedSteps)
{
    const std::pair<int, int> cases[] = {{0, 2},   {1, 2},   {2, 2},   {3, 4},   {4, 4},   {5, 8},   {8, 8},
                                         {9, 12},  {12, 12}, {13, 16}, {16, 16}, {17, 24}, {24, 24}, {25, 32},
                                         {32, 32}, {33, 48}};
    for (const auto& [fitting, perRow] : cases)
        EXPECT_EQ(MemDumpLayout::RoundUnitsPerRow(fitting), perRow) << fitting;
}

TEST_F(DumpTest, ANarrowWindowStillShowsOneUnit)
{
    Page(16);
    model.Resize(6, 4);  // the address and one character of data
    EXPECT_EQ(view.unitsPerPage, 1);
    EXPECT_EQ(view.visibleDataColumns, 1);
    // Three columns are fewer than the address needs; the data width stops at 0 instead of going
    // to -2.
    model.Resize(3, 4);
    EXPECT_EQ(view.visibleDataColumns, 0);
}

// Addresses count units, not bytes, and the last one sets the width: 0x10000 units end at FFFF and
// need 4 digits, one more unit needs 5. Four digits is also the least, as the 0x100 case shows.
// 0x20000 bytes of shorts are 0x10000 units, so again 4.
TEST_F(DumpTest, AddressDigitsFollowTheUnitCount)
{
    struct Case {
        int bytes, format, digits, units;
    } cases[] = {{0x100, kDumpBytes, 4, 0x100},       {0x10000, kDumpBytes, 4, 0x10000},
                 {0x10001, kDumpBytes, 5, 0x10001},   {0x200000, kDumpBytes, 6, 0x200000},
                 {0x1000000, kDumpBytes, 6, 0x1000000}, {0x20000, kDumpShorts, 4, 0x10000},
                 {0x40000, kDumpLongs, 4, 0x10000},   {0x80004, kDumpLongs, 5, 0x20001}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(static_cast<size_t>(c.bytes));
        model.SetData(bytes.data(), bytes.size());
        model.SetFormat(0, c.format);
        EXPECT_EQ(model.AddressDigits(), c.digits) << c.bytes;
        EXPECT_EQ(model.UnitCount(), c.units) << c.bytes;
        EXPECT_EQ(view.fixedColumns, c.digits + 1);
        EXPECT_EQ(view.unitWidth, c.format + 1);
    }
    // No unit format: only a given address width changes anything.
    model.SetFormat(0, 0);
    // The 5 digits and the unit width 9 below are left from the table's last case, longs with
    // 0x20001 units.
    EXPECT_EQ(model.AddressDigits(), 5);
    model.SetFormat(6, 0);
    EXPECT_EQ(model.AddressDigits(), 6);
    EXPECT_EQ(view.unitWidth, 9);
}

// A typed digit replaces the nibble under the caret and moves the caret on, over the blank between
// units. Of the refused characters, '/', ':', '@', 'G', '`' and 'g' are the direct neighbours of
// the three digit ranges in ASCII, where a wrong bound would show.
TEST_F(DumpTest, TypedDigitsOverwriteAByteNibbleByNibble)
{
    Page(64);
    model.Resize(40, 10);
    g_page.units[1] = 0x3C;
    model.GoToAddress(1);
    view.hasFocus = 1;
    // Five address columns, three for unit 0, then the blank of unit 1: its first digit is in
    // column 9.
    EXPECT_EQ(view.caretColumn, 5 + 3 + 1);
    EXPECT_TRUE(model.TypeChar('7'));
    EXPECT_EQ(g_page.units[1], 0x7Cu);
    EXPECT_EQ(view.caretColumn, 10);
    EXPECT_TRUE(model.TypeChar('a'));
    EXPECT_EQ(g_page.units[1], 0x7Au);
    EXPECT_EQ(view.caretColumn, 12);  // the first digit of the next byte
    EXPECT_EQ(model.CaretUnit(), 2);
    // Characters that are no hexadecimal digits change nothing.
    for (char c : {'g', 'G', ' ', 'x', '/', ':', '@', '`'})
        EXPECT_FALSE(model.TypeChar(c)) << c;
    EXPECT_EQ(g_page.units[2], 2u);
    EXPECT_EQ(view.caretColumn, 12);
}

// Unit 10 is the last of row 0, so its second digit sends the caret to column 6 of row 1, the
// first digit of unit 11. Unit 23 has no successor: the caret stays on its second digit, number 1.
TEST_F(DumpTest, TheLastDigitOfARowGoesOnToTheNextRowAndTheLastUnitStays)
{
    Page(24);
    model.SetUseHorzScroll(false);
    model.Resize(40, 10);  // 11 a row
    model.GoToAddress(10);
    EXPECT_TRUE(model.TypeChar('F'));
    EXPECT_TRUE(model.TypeChar('F'));
    EXPECT_EQ(g_page.units[10], 0xFFu);
    EXPECT_EQ(view.currentRow, 1);
    EXPECT_EQ(view.caretColumn, 6);
    EXPECT_EQ(model.CaretUnit(), 11);
    model.GoToAddress(23);
    EXPECT_TRUE(model.TypeChar('1'));
    EXPECT_TRUE(model.TypeChar('2'));
    EXPECT_EQ(g_page.units[23], 0x12u);
    int digit = -1;
    EXPECT_EQ(model.CaretUnit(&digit), 23);
    EXPECT_EQ(digit, 1);
}

// Digit 0 is the highest nibble. Typing A, then B turns 0x1234 into 0xA234 and 0xAB34, and the
// fourth digit moves the caret to the next unit.
TEST_F(DumpTest, WordDigitsCountFromTheMostSignificantNibble)
{
    Page(8, kDumpShorts);
    model.Resize(40, 10);
    g_page.units[0] = 0x1234;
    model.GoToAddress(0);
    const char typed[] = "ABCD";
    const uint32_t after[] = {0xA234, 0xAB34, 0xABC4, 0xABCD};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(model.TypeChar(typed[i]));
        EXPECT_EQ(g_page.units[0], after[i]) << i;
    }
    EXPECT_EQ(model.CaretUnit(), 1);
}

TEST_F(DumpTest, EditsThatCannotLandAreIgnored)
{
    Page(20);
    model.Resize(40, 10);
    g_page.states[3] = 0;
    model.GoToAddress(3);
    EXPECT_FALSE(model.TypeChar('5'));  // unreadable
    EXPECT_EQ(g_page.units[3], 3u);
    // A click below the last row selects no unit.
    view.Click(5 * 1 + 1, 8);
    EXPECT_EQ(model.CaretUnit(), -1);
    EXPECT_FALSE(model.TypeChar('5'));
    // The caret on a unit's blank, in the address, or on a row off the page.
    model.GoToAddress(4);
    // The first digit of unit 4 is in column 5 + 4 * 3 + 1 = 18; column 17 is its blank.
    view.caretColumn -= 1;
    EXPECT_FALSE(model.TypeChar('5'));
    view.caretColumn = 2;
    EXPECT_FALSE(model.TypeChar('5'));
    // Page() gave each unit its index as value, so any write that slipped through would show here.
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(g_page.units[i], i);
}

// Data set with SetData() has no callback to write to, so even a valid digit on a readable unit is
// refused.
TEST_F(DumpTest, FileWindowsAreNotEdited)
{
    const uint8_t bytes[4] = {1, 2, 3, 4};
    model.SetData(bytes, sizeof bytes);
    view.charWidth = view.lineHeight = 1;
    model.SetFormat(0, kDumpBytes);
    model.Resize(40, 4);
    model.GoToAddress(0);
    EXPECT_FALSE(model.TypeChar('7'));
    EXPECT_EQ(bytes[0], 1);
}

// The caret is kept by unit and digit, not by screen position: unit 30 is in row 2 with 12 a row
// and in row 1 with 24.
TEST_F(DumpTest, ResizingKeepsTheCaretsUnitAndDigit)
{
    Page(256);
    model.Resize(40, 10);  // 12 a row
    model.GoToAddress(30);
    model.TypeChar('3');   // now on its second digit
    EXPECT_EQ(view.currentRow, 2);
    model.Resize(70, 10);  // 21 fit: 24 a row
    int digit = -1;
    EXPECT_EQ(model.CaretUnit(&digit), 30);
    EXPECT_EQ(digit, 1);
    EXPECT_EQ(view.currentRow, 1);
    model.Resize(20, 10);  // 5 fit: 8 a row
    EXPECT_EQ(model.CaretUnit(&digit), 30);
    EXPECT_EQ(digit, 1);
    // The caret's unit is still on the screen.
    int x = 0, y = 0;
    // With 8 units a row, unit 30 is number 6 of row 3, but only 5 fit. It can be visible only if
    // the view also scrolled sideways.
    view.hasFocus = 1;
    EXPECT_TRUE(view.CaretPosition(&x, &y));
}

TEST_F(DumpTest, RowsShowTheAddressAndTheUnitsWithTheirColours)
{
    Page(20);
    model.SetUseHorzScroll(false);
    model.Resize(17, 10);  // 4 a row
    g_page.units[5] = 0xAB;
    g_page.states[5] = 2;
    g_page.states[6] = 2;
    g_page.states[7] = 0;
    model.BeginPaint();
    EXPECT_EQ(RowText(0), "0000  00 01 02 03");
    EXPECT_EQ(RowText(1), "0004  04 AB 06 --");
    // Units 5 and 6 changed since the last stop; an unreadable unit is not marked.
    const struct {
        int unit;
        const char* text;
        bool changed;
    } units[] = {{4, " 04", false}, {5, " AB", true}, {6, " 06", true}, {7, " --", false}};
    for (const auto& u : units) {
        // Starts as the opposite of the expected answer, so UnitText() has to set it in both
        // cases.
        bool changed = !u.changed;
        EXPECT_EQ(model.UnitText(u.unit, &changed), u.text) << u.unit;
        EXPECT_EQ(changed, u.changed) << u.unit;
    }
    // Addresses are hexadecimal: row 4 begins with unit 16, shown as 0010.
    EXPECT_EQ(RowText(4), "0010  10 11 12 13");
}

// Row 2 with 4 units a row starts at unit 8, and 3 rows make 12 units: the refresh carries 8 as
// its index and 12 as its value. The answer decides how the units are then read.
TEST_F(DumpTest, APaintAsksForTheVisibleUnitsFirst)
{
    Page(100);
    model.SetUseHorzScroll(false);
    model.Resize(17, 3);  // 4 a row, 3 rows
    view.topRow = 2;
    g_page.refreshAnswer = 1;
    model.BeginPaint();
    ASSERT_FALSE(g_page.requests.empty());
    EXPECT_EQ(g_page.requests.back(), std::make_pair(int(kPageRefresh), 8u));
    EXPECT_EQ(g_page.refreshCount, 12);
    EXPECT_TRUE(model.CachedReads());
    // Emptied so that the front of the list is the first read of the row.
    g_page.requests.clear();
    RowText(0);
    EXPECT_EQ(g_page.requests.front(), std::make_pair(int(kPageReadChecked), 8u));
    g_page.refreshAnswer = 0;
    model.BeginPaint();
    g_page.requests.clear();
    RowText(0);
    EXPECT_EQ(g_page.requests.front(), std::make_pair(int(kPageRead), 8u));
}

// The lowest address holds the lowest digits: 01 02 reads as 0201. Nine bytes give four shorts or
// two longs, and the bytes left over form no unit.
TEST_F(DumpTest, FileUnitsAreLittleEndian)
{
    const uint8_t bytes[9] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    model.SetData(bytes, sizeof bytes);
    view.charWidth = view.lineHeight = 1;
    model.SetUseHorzScroll(false);
    const std::pair<int, std::string> cases[] = {
        {kDumpBytes, "0000  01 02 03 04 05 06 07 08 09"},
        {kDumpShorts, "0000  0201 0403 0605 0807"},
        {kDumpLongs, "0000  04030201 08070605"},
    };
    for (const auto& [format, text] : cases) {
        model.SetFormat(0, format);
        // The layout is redone after each format, since the units that fit depend on their width.
        model.Resize(80, 4);
        EXPECT_EQ(RowText(0), text) << format;
    }
}

// Multiples of 16 get 0x804000, other multiples of 8 get 0xA0A000, the remaining multiples of 4
// get 0xE0E080. Unit 0 has no mark although it is a multiple of 16, because nothing stands before
// it.
TEST(DumpGroupMarks, StandBeforeEveryFourthUnitOfARowInThreeColours)
{
    const std::pair<int, uint32_t> cases[] = {{0, 0},         {1, 0},         {3, 0},         {4, 0xE0E080},
                                              {8, 0xA0A000},  {12, 0xE0E080}, {16, 0x804000}, {20, 0xE0E080},
                                              {24, 0xA0A000}, {32, 0x804000}, {33, 0}};
    for (const auto& [unit, rgb] : cases)
        EXPECT_EQ(MemDumpLayout::GroupMarkColour(unit), rgb) << unit;
}

// The size stays in bytes while count and addresses go by words: 32 words are 64 bytes, and row 1
// with 4 a row starts at address 4.
TEST_F(DumpTest, ARomPageShowsOneCodeWordPerUnit)
{
    Page(32, kDumpShorts);
    EXPECT_EQ(model.UnitCount(), 32);
    EXPECT_EQ(model.Size(), 64);
    EXPECT_EQ(view.unitWidth, 5);
    model.SetUseHorzScroll(false);
    model.Resize(5 + 5 * 4, 4);
    EXPECT_EQ(RowText(1), "0004  0004 0005 0006 0007");
}

// Only the last extension counts, it needs its dot, and a name must stand before it: ".BIN" alone
// is refused.
TEST(MemDumpPath, TheBinExtensionInAnyCaseNamesABinaryFile)
{
    EXPECT_TRUE(DbgIsMemDumpPath("/p/ROM.BIN"));
    EXPECT_TRUE(DbgIsMemDumpPath("/p/rom.bin"));
    EXPECT_TRUE(DbgIsMemDumpPath("x.Bin"));
    EXPECT_FALSE(DbgIsMemDumpPath(".BIN"));
    EXPECT_FALSE(DbgIsMemDumpPath("/p/ROM.BIN.ASM"));
    EXPECT_FALSE(DbgIsMemDumpPath("/p/ROMBIN"));
    EXPECT_FALSE(DbgIsMemDumpPath(""));
}

}  // namespace
