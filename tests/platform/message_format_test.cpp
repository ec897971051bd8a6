// Message texts rendered with their arguments: conversions take the arguments in order, whatever their kind, and a
// replacement text's field widths cannot make a message cost more than a page of padding.
#include "platform/message_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FormatWithArgs, ConversionsTakeTheArgumentsInOrder)
{
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        const char* shown;
    };
    const Case cases[] = {
        {"%5s|%-4d|", {FormatArg::Text("ab"), FormatArg::Number(7)}, "   ab|7   |"},
        {"%08X %x", {FormatArg::Number(-1), FormatArg::Number(255)}, "FFFFFFFF ff"},
        {"%d", {FormatArg::Text("name")}, "name"},
        {"%s", {FormatArg::Number(-7)}, "-7"},
        {"%c%c", {FormatArg::Number('o'), FormatArg::Number('k')}, "ok"},
        {"%d and %s", {FormatArg::Number(3)}, "3 and "},
        {"100%% %", {}, "100% %"},
        {"%q%d", {FormatArg::Number(4)}, "4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatWithArgs(c.format, c.args), c.shown) << c.format;
}

TEST(FormatWithArgs, AWidthOrPrecisionAbove65536IsNotHonoured)
{
    struct Case {
        const char* format;
        FormatArg arg;
        const char* shown;
    };
    const Case cases[] = {
        {"[%2001000001s]", FormatArg::Text("ab"), "[ab]"},
        {"[%00000000200100000001s]", FormatArg::Text("ab"), "[ab]"},
        {"[%2001000001d]", FormatArg::Number(5), "[5]"},
        {"[%-070000x]", FormatArg::Number(255), "[ff]"},
        {"[%.2001000001d]", FormatArg::Number(5), "[5]"},
        {"[%4.99999999999ld]", FormatArg::Number(-5), "[-5]"},
        {"[%65537s]", FormatArg::Text("ab"), "[ab]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatWithArgs(c.format, {c.arg}), c.shown) << c.format;
    // Up to 65536 the width holds.
    const std::string padded = FormatWithArgs("%65536s", {FormatArg::Text("ab")});
    EXPECT_EQ(padded.size(), 65536u);
    EXPECT_EQ(padded.substr(65534), "ab");
}

}  // namespace
