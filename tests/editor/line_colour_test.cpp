// Colouring a line for drawing: comments, strings, numbers and keywords, the generated-code block's grey, tabs
// expanded to cells, and the keyword hash's buckets.
#include <gtest/gtest.h>

#include "asm/base/symbols.h"
#include "editor/edit_keywords.h"
#include "editor/line_colour.h"
#include "editor/line_record.h"
#include "editor_fixture.h"

namespace {

// One letter per cell: p plain, c comment, g generated, s string, n number, k keyword.
std::string Classes(const std::string& text, uint32_t state = 0, int tab = 8)
{
    ColouredLine line;
    EditColourLine(text, state, tab, 0, &line);
    std::string out;
    for (uint8_t c : line.classes) {
        switch (c) {
        case kColourPlain: out += 'p'; break;
        case kColourComment: out += 'c'; break;
        case kColourGenerated: out += 'g'; break;
        case kColourString: out += 's'; break;
        case kColourNumber: out += 'n'; break;
        case kColourKeyword: out += 'k'; break;
        default: out += '?'; break;
        }
    }
    return out;
}

class LineColourTest : public ::testing::Test {
protected:
    void SetUp() override { EditBuildKeywordHash(); }
};

struct Case {
    const char* text;
    uint32_t state;
    const char* classes;
};

TEST_F(LineColourTest, ClassesOfTheCells)
{
    const Case cases[] = {
        {"0FFH", 0, "nnnn"},
        {"12", 0, "nn"},
        {"0x1F", 0, "nnnn"},
        {"12h", 0, "nnn"},
        {"FFH", 0, "ppp"},          // a word, not a number
        {"12AB", 0, "pppp"},        // digits followed by letters: plain
        {"0x1FG", 0, "ppppp"},
        {"endm", 0, "kkkk"},        // a keyword in lower case
        {"ENDMX", 0, "ppppp"},      // the same letters inside a longer word
        {"x;c \"", 0, "pcccc"},
        {"a//b", 0, "pccc"},
        {"a/*b*/c", 0, "pcccccp"},
        {"\"a;b\"1", 0, "sssssn"},
        {"b*/ 1", kLineInBlockComment, "cccpn"},
        {"b\" 1", kLineInString, "sspn"},
        {"ENDM 12 ;x", kLineInGeneratedBlock, "ggggggggcc"},
        {"ENDM \"s\"", kLineInGeneratedBlock, "gggggsss"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Classes(c.text, c.state), c.classes) << c.text;
}

TEST_F(LineColourTest, TabsExpandToTheNextStop)
{
    ColouredLine line;
    EditColourLine("ab\t;x", 0, 4, 0, &line);
    EXPECT_EQ(line.cells, "ab  ;x");
    EXPECT_EQ(Classes("ab\t;x", 0, 4), "ppppcc");
}

TEST_F(LineColourTest, DoubleByteCharactersTakeTwoCellsAndAreSkippedAsPairs)
{
    LeadBytesForTest lead;
    // The trail byte is a quote: it must not open a string.
    EXPECT_EQ(Classes("\x81\"1"), "ppn");
    // A lead byte at the line's end still takes two cells.
    ColouredLine line;
    EditColourLine("a\x81", 0, 8, 0, &line);
    EXPECT_EQ(line.cells.size(), 3u);
}

TEST_F(LineColourTest, ColourTableOfSetZero)
{
    EXPECT_EQ(EditColourOf(kColourComment).text, 0x008000u);
    EXPECT_EQ(EditColourOf(kColourSelection).background, 0x000000u);
    EXPECT_EQ(EditColourOf(kColourNumber).text, 0xC08000u);
    EXPECT_EQ(EditColourOf(kColourKeyword).text, 0x0000FFu);
    EXPECT_EQ(EditColourOf(kColourEmphasis).background, 0x80FFFFu);
    EXPECT_EQ(EditColourOf(kColourCurrentEntry).background, 0x000080u);
}

TEST(EditKeywordHash, PairsOfBytesFoldedToTenBits)
{
    EXPECT_EQ(EditKeywordHash("AB"), 0x41);   // 0x4241
    EXPECT_EQ(EditKeywordHash("ABC"), 0x42);  // 0x4241 ^ 0x0043 = 0x4202
    EXPECT_EQ(EditKeywordHash("abc"), EditKeywordHash("ABC"));
}

TEST_F(LineColourTest, TheAssemblersNamesAreKeywords)
{
    // Every name the assembler hands over is found again, whatever its letter case.
    const char* names[kEditKeywordNodeCount] = {};
    int first = kEditKeywordNodeCount;
    AsmCollectKeywordNames(names, &first);
    ASSERT_LT(first, kEditKeywordNodeCount);
    for (int i = first; i < kEditKeywordNodeCount; ++i) {
        std::string lower = names[i];
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch - 'A' + 'a');
        EXPECT_NE(EditFindKeyword(lower, 0), nullptr) << names[i];
        EXPECT_EQ(EditFindKeyword(lower, 1), nullptr) << names[i];
    }
}

}  // namespace
