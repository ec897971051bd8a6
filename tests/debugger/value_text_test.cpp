// The grids' value texts: a typed value read in each display format, and a value written in each.
#include <gtest/gtest.h>

#include <string>

#include "debugger/value_text.h"

namespace {

TEST(ValueText, Parse)
{
    struct Case {
        const char* text;
        int format;
        int ok;
        unsigned value;
    } cases[] = {
        {"1F", 0, 1, 0x1F},        // hexadecimal by default
        {"10", 0, 1, 0x10},
        {"0", 0, 1, 0},
        {"  0x1f", 1, 1, 31},
        {"1F", 1, 0, 0},
        {"-0x10", 1, 1, 0xFFFFFFF0u},
        {"12 ", 1, 1, 12},
        {"300", 1, 1, 300},
        {"", 2, 1, 0},             // binary: an empty text is 0
        {"0101", 2, 1, 5},
        {"102", 2, 0, 0},
        {"11111111111111111111111111111111", 2, 1, 0xFFFFFFFFu},
        {"111111111111111111111111111111111", 2, 0, 0},  // a 33rd significant digit
        {"000000000000000000000000000000000001", 2, 1, 1},  // leading zeros are not significant
        {"AB", 3, 1, 0x4142},
        {"ABCD", 3, 1, 0x41424344},
        {"ABCDE", 3, 0, 0},
        {"", 3, 0, 0},
        {"\xE9" "A", 3, 1, 0xE941},  // a first character above 0x7F is a byte, not a negative number
        {"1", 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " format " + std::to_string(c.format));
        unsigned value = 99;
        EXPECT_EQ(DbgParseValueText(c.text, &value, c.format), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(ValueText, Format)
{
    struct Case {
        int format;
        unsigned value;
        int width;
        const char* text;
    } cases[] = {
        {0, 5, 8, "0x05"},
        {0, 0x1234, 13, "0x1234"},
        {0, 5, 0, ""},
        {0, 1, 1, "0x1"},
        {0, 0xABCDEF12u, 32, "0xABCDEF12"},
        {0, 7, 40, "0x00000007"},  // at most eight digits
        {1, 0xFFFFFFFFu, 8, "-1"},
        {1, 200, 8, "200"},
        {2, 5, 4, "0101"},
        {2, 1, 1, "1"},
        {2, 3, 0, ""},
        {3, 0x4142, 16, "AB"},
        {3, 0x41, 8, "A"},
        {3, 0x4142, 12, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out = "stale";
        DbgFormatValueText(c.format, c.value, c.width, &out);
        EXPECT_EQ(out, c.text);
    }
}

}  // namespace
