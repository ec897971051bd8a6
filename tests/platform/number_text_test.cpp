// The number reader of the prompts and value editors.
#include "platform/number_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DbgParseNumber, Cases)
{
    // With hexDefault 1, digits without a prefix are read as hexadecimal, so "10" gives 16. Result
    // 0 does not always mean value 0: "12 3" fails but leaves 12. A number beyond 32 bits wraps
    // and still succeeds: 4294967297 gives 1.
    struct Case {
        const char* text;
        int hexDefault;
        int result;
        int value;
    };
    const Case cases[] = {
        {"  0x1f", 0, 1, 31},   {"1F", 0, 0, 0},       {"-0x10", 0, 1, -16}, {"12 ", 0, 1, 12},
        {"12 3", 0, 0, 12},     {"0 ", 0, 1, 0},        {"7\n", 0, 1, 7},     {"0x", 0, 0, 0},
        {"", 0, 0, 0},          {"-", 0, 0, 0},         {"- 5", 0, 0, 0},     {"1F", 1, 1, 31},
        {"10", 1, 1, 16},       {"0", 1, 1, 0},         {"\t42\t", 0, 1, 42}, {"0x378", 1, 1, 0x378},
        {"1G", 1, 0, 0},        {"12a", 0, 0, 0},       {"4294967297", 0, 1, 1}, {"-12", 0, 1, -12},
        {"0X1A", 0, 1, 26},     {"0 5", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // No case expects -99, so a failing text must also write its value.
        int value = -99;
        EXPECT_EQ(DbgParseNumber(c.text, &value, c.hexDefault), c.result) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

}  // namespace
