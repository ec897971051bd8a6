// The matching rules of the searches as a table: case, whole word with its word bytes, the start of a forward
// search and the end limit of a backward one.
#include <gtest/gtest.h>

#include <string>

#include "editor/find_match.h"

namespace {

// Pins the search inside one line, forward from an offset and backward from a limit, and the test
// of which bytes belong to a word. Results are zero-based byte offsets of the match's first byte,
// or -1, so a tab counts as one byte here, not as cells. The last test compares the word-byte
// predicate with a written-out set over all 256 values, then checks the yes-or-no query.
TEST(FindMatch, ForwardMatchesByTheRules)
{
    struct Row {
        const char* why;
        std::string line, text;
        int from;
        bool matchCase, wholeWord;
        int expected;
    };
    // A refused whole-word candidate must not end the search: in "COUNTER = COUNT" the one at 0 is
    // followed by E, a word byte, so the scan goes on to 10. In "A+B A+ B" the B refuses offset 0
    // although + is no word byte, which leaves 4.
    const Row rows[] = {
        {"letters ignore case", "\tMOV A,B", "mov", 0, false, false, 1},
        {"match case refuses another case", "\tMOV A,B", "mov", 0, true, false, -1},
        {"match case takes the same case", "\tmov A,Mov", "Mov", 0, true, false, 7},
        {"only A-Z and a-z fold", "\xC0X \xE0x", "\xE0X", 0, false, false, 3},
        {"brackets are not letters", "[x] {x}", "{X}", 0, false, false, 4},
        {"from skips earlier matches", "ab ab", "ab", 1, false, false, 3},
        {"from at the line's end", "ab", "ab", 2, false, false, -1},
        {"empty text never matches", "abc", "", 0, false, false, -1},
        {"text longer than the line", "ab", "abc", 0, false, false, -1},
        {"whole word alone", "COUNT = 1", "count", 0, false, true, 0},
        {"whole word at the end", "X = COUNT", "COUNT", 0, false, true, 4},
        {"start of a longer word", "COUNTER = 1", "COUNT", 0, false, true, -1},
        {"end of a longer word", "XCOUNT = 1", "COUNT", 0, false, true, -1},
        {"longer word first, alone later", "COUNTER = COUNT", "COUNT", 0, false, true, 10},
        {"digits are word bytes", "COUNT1 COUNT", "COUNT", 0, false, true, 7},
        {"underscore", "_COUNT COUNT_ COUNT", "COUNT", 0, false, true, 14},
        {"at sign", "@COUNT COUNT@", "COUNT", 0, false, true, -1},
        {"hash, backquote, dollar", "#COUNT `COUNT $COUNT", "COUNT", 0, false, true, -1},
        {"dot", "A.COUNT COUNT.B", "COUNT", 0, false, true, -1},
        {"quotes", "'COUNT' \"COUNT\"", "COUNT", 0, false, true, -1},
        {"brackets and operators end words", "(COUNT)+[COUNT]-COUNT,", "COUNT", 0, false, true, 1},
        {"a tab ends a word", "\tCOUNT\t", "COUNT", 0, false, true, 1},
        {"whole word from inside a match", "COUNT COUNT", "COUNT", 1, false, true, 6},
        {"whole word with case", "count COUNT", "COUNT", 0, true, true, 6},
        {"the byte after the match decides, whatever the text ends in", "A+B A+ B", "A+", 0, false, true, 4},
    };
    // The flags are positional bools, case first, so swapping them would still compile.
    for (const Row& r : rows)
        EXPECT_EQ(EditFindInLine(r.line, r.text, r.from, {r.matchCase, r.wholeWord}), r.expected) << r.why;
}

TEST(FindMatch, BackwardFindsTheLastMatchEndingByTheLimit)
{
    struct Row {
        const char* why;
        std::string line, text;
        // Bounds where a match ends, not where it starts: for "ab" a limit of 7 refuses offset 6,
        // since 6 + 2 is 8, and leaves 3.
        int endLimit;
        bool wholeWord;
        int expected;
    };
    const Row rows[] = {
        {"the last one", "ab ab ab", "ab", 8, false, 6},
        {"a match ending past the limit is left", "ab ab ab", "ab", 7, false, 3},
        {"ending exactly at the limit", "ab ab ab", "ab", 5, false, 3},
        {"nothing before", "ab ab ab", "ab", 1, false, -1},
        {"limit beyond the line", "xab", "AB", 100, false, 1},
        {"whole word skips the longer word", "COUNT COUNTER", "COUNT", 13, true, 0},
        {"whole word, none", "XCOUNT", "COUNT", 6, true, -1},
    };
    // Case is ignored throughout, which the "AB" row relies on.
    for (const Row& r : rows)
        EXPECT_EQ(EditFindInLineBackward(r.line, r.text, r.endLimit, {false, r.wholeWord}), r.expected) << r.why;
}

TEST(FindMatch, WordBytes)
{
    // An int can reach 256 and end the loop; an unsigned char would wrap to 0 after 255.
    for (int c = 0; c < 256; ++c) {
        const bool expected = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '_' || c == '@' || c == '#' || c == '`' || c == '$' || c == '.' || c == '\'' ||
                              c == '"';
        EXPECT_EQ(EditIsSearchWordChar(static_cast<unsigned char>(c)), expected) << c;
    }
    // COUNTER at 2 is refused, COUNT at 10 is accepted.
    EXPECT_TRUE(EditLineHasMatch("x COUNTER COUNT", "COUNT", {false, true}));
    EXPECT_FALSE(EditLineHasMatch("x COUNTER", "COUNT", {false, true}));
}

}  // namespace
