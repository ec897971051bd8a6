// Widths and lexical states of lines, and the downward re-scan after edits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/line_measure.h"
#include "editor_fixture.h"

namespace {

// Checks how a line's width in cells and its lexical state are worked out, and how a changed state
// travels down a list of lines. A line record stores the state in which the line begins, so the
// state a line ends in is what the next record must hold. The table drives single lines through
// EditMeasureLine, which updates the state in place. The list tests first call EditMeasureAllLines
// to get correct stored states, because the re-scan under test stops once a stored state already
// agrees.
constexpr uint32_t S = kLineInString;
constexpr uint32_t C = kLineInBlockComment;
constexpr uint32_t G = kLineInGeneratedBlock;

struct MeasureCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string text;
    uint32_t in;
    int tab;
    int width;
    uint32_t out;
};

// Widths are columns reached, not bytes: in "abc\tX" the tab moves column 3 to 8 and X makes 9,
// while a tab already on a stop, as after "abcdefgh", advances a full 8 to 16.
const MeasureCase kMeasureCases[] = {
    {"Empty", "", 0, 8, 0, 0},
    {"PlainText", "MOV A,B", 0, 8, 7, 0},
    {"TabAtColumnThreeGoesToEight", "abc\tX", 0, 8, 9, 0},
    {"TabAtColumnZero", "\t", 0, 8, 8, 0},
    {"TabWidthFour", "a\tb\t", 0, 4, 8, 0},
    {"TabOnAStop", "abcdefgh\t", 0, 8, 16, 0},
    {"DoubleByteCountsTwo", "a\x81\x40z", 0, 8, 4, 0},
    {"LeadByteLastAddsTwoAndEnds", "ab\x81", 0, 8, 4, 0},
    {"TrailByteIsNotLexical", "\x81\x22x", 0, 8, 3, 0},  // 0x22 is a double quote when alone
    {"SemicolonInQuotesOpensNothing", "DB \";\" ; c", 0, 8, 10, 0},
    {"UnclosedQuoteStaysOpen", "DB \"abc", 0, 8, 7, S},
    {"QuoteAfterSemicolonOpensNothing", "NOP ; \"x", 0, 8, 8, 0},
    {"QuoteAfterSlashesOpensNothing", "NOP // \"x", 0, 8, 9, 0},
    {"StringClosedOnTheNextLine", "abc\" x", S, 8, 6, 0},
    {"SemicolonInsideOpenString", ";\"", S, 8, 2, 0},
    {"BlockCommentOpens", "NOP /* x", 0, 8, 8, C},
    {"BlockCommentOpenAndClosed", "/* x */ NOP", 0, 8, 11, 0},
    {"BlockCommentCloses", "x */ \"", C, 8, 6, S},
    {"QuoteInBlockCommentIsNothing", "\" ;", C, 8, 3, C},
    {"StarWithoutSlashInBlockComment", "a * b */ c", C, 8, 10, 0},
    {"TabInsideBlockComment", "a\t*/", C, 8, 10, 0},
    {"TabInsideString", "\"a\tb\"", 0, 8, 10, 0},
    {"SlashStarAfterSemicolonIsComment", "; /*", 0, 8, 4, 0},
    {"OpenMarkerAfterBlanks", "    //{{QUELT_CODE_OPTION", 0, 8, 25, G},
    {"OpenMarkerAfterTab", "\t//{{QUELT_X", 0, 8, 19, G},
    {"CloseMarker", "//}}QUELT_CODE_OPTION", G, 8, 21, 0},
    {"MarkerAfterOtherTextOpensNothing", "x //{{QUELT_X", 0, 8, 13, 0},
    {"MarkerAfterOtherTextClosesNothing", "NOP //}}QUELT_X", G, 8, 15, G},
    {"ShortMarkerIsNothing", "//{{QUELT", 0, 8, 9, 0},
    {"GeneratedBlockKeptThroughOrdinaryLines", "MOV A,B", G, 8, 7, G},
    {"AllStatesTogether", "\"", G | C, 8, 1, G | C},
};

class MeasureTest : public ::testing::TestWithParam<MeasureCase> {
protected:
    // Lives as long as each test's fixture and makes 0x81 a lead byte; the MeasureTest2 tests have
    // no such member.
    LeadBytesForTest leadBytes;
};

TEST_P(MeasureTest, WidthAndStateAtTheEnd)
{
    const MeasureCase& c = GetParam();
    // Bits outside the lexical state pass through untouched.
    const uint32_t others = kLineBookmark | 0x123;
    uint32_t state = c.in | others;
    EXPECT_EQ(EditMeasureLine(c.text, &state, c.tab), c.width);
    // Compares the whole word, so a lost bookmark or other foreign bit fails as well as a wrong
    // lexical state.
    EXPECT_EQ(state, c.out | others);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeasureTest, ::testing::ValuesIn(kMeasureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeasureTest2, WithoutLeadBytesHighBytesAreSingleCells)
{
    uint32_t state = 0;
    EXPECT_EQ(EditMeasureLine(std::string("a\x81\x22"), &state, 8), 3);
    // The width is 3 with or without lead bytes (1 + 1 + 1 or 1 + 2), so only the state tells the
    // two readings apart.
    EXPECT_EQ(state, S);  // the quote counts when 0x81 is no lead byte
}

TEST(MeasureTest2, TabWidthZeroDoesNotDivideByZero)
{
    uint32_t state = 0;
    // With no tab stops each tab counts as one cell.
    EXPECT_EQ(EditMeasureLine(std::string("\t\t"), &state, 0), 2);
}

std::vector<uint32_t> StatesOf(const CLineList& lines)
{
    std::vector<uint32_t> out;
    for (const LineRecord& l : lines)
        out.push_back(l.state & kLineLexMask);
    // Masked so that bookmarks and other bits do not disturb the comparison.
    return out;
}

TEST(PropagateTest, GeneratedBlockFromOpeningToClosingLine)
{
    CLineList lines = MakeLines({"x", "    //{{QUELT_CODE_OPTION", "a", "b", "//}}QUELT_CODE_OPTION", "c"});
    EditMeasureAllLines(lines, 8);
    // The closing line still begins inside the block, so G clears only from "c" on.
    EXPECT_EQ(StatesOf(lines), (std::vector<uint32_t>{0, 0, G, G, G, 0}));
}

TEST(PropagateTest, TypingAndDeletingABlockCommentAtTheTop)
{
    CLineList lines = MakeLines({"NOP", "a", "b", "c */ d", "e", "f"});
    EditMeasureAllLines(lines, 8);
    // Set after the full measuring, which would have cleared it.
    lines.front().state |= kLineBookmark;
    // Type "/*" at the top: every line down to the one with "*/" begins inside the comment.
    lines.front().text = "/*NOP";
    int measured = EditPropagateLexState(lines, lines.begin(), 0, 8);
    EXPECT_EQ(StatesOf(lines), (std::vector<uint32_t>{0, C, C, C, 0, 0}));
    EXPECT_EQ(measured, 4);  // the re-scan stops at "e", whose state was already right
    EXPECT_EQ(lines.front().width, 5);
    EXPECT_TRUE(lines.front().state & kLineBookmark);
    // Delete it again: the states clear and the re-scan stops at the same place.
    lines.front().text = "NOP";
    measured = EditPropagateLexState(lines, lines.begin(), 0, 8);
    EXPECT_EQ(StatesOf(lines), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(measured, 4);
}

TEST(PropagateTest, InLineEditMeasuresOneLineAndTheNextWhenNothingChanges)
{
    CLineList lines = MakeLines({"a", "b", "c", "d"});
    EditMeasureAllLines(lines, 8);
    auto second = std::next(lines.begin());
    second->text = "bbbb";
    // The edited line still ends in state 0, which "c" already holds, so the count is 1.
    EXPECT_EQ(EditPropagateLexState(lines, second, 0, 8), 1);
    EXPECT_EQ(second->width, 4);
}

TEST(PropagateTest, ExtraLinesAreAlwaysMeasured)
{
    CLineList lines = MakeLines({"a", "b", "c", "d", "e"});
    EditMeasureAllLines(lines, 8);
    auto second = std::next(lines.begin());
    std::next(second)->text = "cc";
    std::next(second, 2)->text = "ddd";
    // Line "b" plus two extra lines makes 3. Without the extras the scan would stop after "b", as
    // the states agree, and the width of "ddd" would stay at 1.
    EXPECT_EQ(EditPropagateLexState(lines, second, 2, 8), 3);
    EXPECT_EQ(std::next(second, 2)->width, 3);
}

TEST(PropagateTest, StateComesFromTheLineAbove)
{
    CLineList lines = MakeLines({"DB \"open", "x", "y"});
    EditMeasureAllLines(lines, 8);
    EXPECT_EQ(StatesOf(lines), (std::vector<uint32_t>{0, S, S}));
    // Close the string on the second line; re-scan from it: the third line leaves the string.
    auto second = std::next(lines.begin());
    second->text = "x\"";
    // The second line keeps S, which it gets from the open quote above; only its end state
    // changes, and that reaches "y".
    EditPropagateLexState(lines, second, 0, 8);
    EXPECT_EQ(StatesOf(lines), (std::vector<uint32_t>{0, S, 0}));
}

TEST(PropagateTest, MeasureAllClearsMarkersAndBookmarks)
{
    CLineList lines = MakeLines({"a", "b"});
    for (LineRecord& l : lines)
        l.state = kLineBookmark | 7;
    // Unlike EditMeasureLine, this resets the whole state word, so bookmarks and markers have to
    // be set afterwards.
    EditMeasureAllLines(lines, 8);
    for (const LineRecord& l : lines)
        EXPECT_EQ(l.state, 0u);
}

}  // namespace
