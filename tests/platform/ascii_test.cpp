// The letter-case-blind comparisons on ASCII texts.
#include "platform/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiEndsWithNoCase, Cases)
{
    struct Case {
        const char* text;
        const char* suffix;
        bool result;
    };
    // Only the letters A to Z fold: the bytes E4 and C4, one letter in two cases in Latin-1, stay
    // different. Other characters must match exactly, a text shorter than the suffix fails, and an
    // empty suffix fits even an empty text.
    const Case cases[] = {
        {"MAIN.ASM", ".ASM", true},  {"main.asm", ".ASM", true},  {"Main.AsM", ".asm", true},
        {".asm", ".ASM", true},      {"MAIN.AS", ".ASM", false},  {"MAIN.ASMX", ".ASM", false},
        {"ASM", ".ASM", false},      {"", ".ASM", false},         {"", "", true},
        {"MAIN_ASM", ".ASM", false}, {"x.\xE4sm", ".\xC4SM", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AsciiEndsWithNoCase(c.text, c.suffix), c.result) << '"' << c.text << "\" \"" << c.suffix << '"';
}

}  // namespace
