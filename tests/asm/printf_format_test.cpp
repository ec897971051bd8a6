// The formats of .PRINTF and .ASM_PRINTF: the conversions a format counts (the statement must give as many values)
// and the text it makes from the values: each counted conversion prints its value as the C library's printf
// prints it with the conversion's padding, width, precision and letter.
#include <gtest/gtest.h>

#include <string>

#include "asm/base/printf_format.h"
#include "support/param_names.h"

namespace {

struct CountCase {
    const char* name;
    const char* format;
    int conversions;  // -1: a bad format
};

class PrintfCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(PrintfCountTest, CountsTheConversions)
{
    EXPECT_EQ(AsmCountPrintfConversions(GetParam().format), GetParam().conversions);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PrintfCountTest,
    ::testing::Values(CountCase{"Plain", "no conversion", 0}, CountCase{"Empty", "", 0},
                      CountCase{"EachLetter", "%X %d %x", 3}, CountCase{"WidthAndPrecision", "%04X %2.3d %.1x", 3},
                      CountCase{"PercentsAndDotsBeforeTheLetter", "%%d %.%5X", 2},
                      CountCase{"OtherLetter", "%s", -1}, CountCase{"UpperD", "%D", -1},
                      CountCase{"Flag", "%-4X", -1}, CountCase{"PercentAtTheEnd", "50%", -1},
                      CountCase{"DoublePercentAtTheEnd", "100%%", -1},
                      CountCase{"DoublePercentBeforeABlank", "100%% sure", -1},
                      CountCase{"DigitsAtTheEnd", "%04", -1}),
    CaseNamed());

struct FormatCase {
    const char* name;
    const char* format;
    uint32_t values[kAsmPrintfMaxValues];
    const char* text;
};

class PrintfFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PrintfFormatTest, MakesTheText)
{
    EXPECT_EQ(AsmFormatPrintf(GetParam().format, GetParam().values), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PrintfFormatTest,
    ::testing::Values(
        FormatCase{"HexUpperAndLower", "A=%X a=%x", {0xAB, 0xCD}, "A=AB a=cd"},
        FormatCase{"Decimal", "%d", {42}, "42"},
        FormatCase{"DecimalIsSigned", "%d", {0xFFFFFFFFu}, "-1"},
        FormatCase{"ZeroPadded", "%04X|%02x", {0x1F, 5}, "001F|05"},
        FormatCase{"SpacePadded", "[%5d]", {12}, "[   12]"},
        FormatCase{"Precision", "%.3d %.2X", {7, 0xA}, "007 0A"},
        // The characters before the letter count as one conversion, and that conversion prints its value.
        FormatCase{"PercentBeforeTheLetter", "[%%d]", {5}, "[5]"},
        FormatCase{"PercentsDotsAndDigitsBeforeTheLetter", "%%d %.%3X %0%4x", {7, 0xA, 0xB}, "7 00A 000b"},
        // A format the statement refuses can only come from elsewhere: its '%' that starts no conversion is text.
        FormatCase{"RefusedPercentsAreCopied", "100%% %X", {1}, "100%% 1"},
        FormatCase{"MissingValuesAreZero", "%X %X", {9}, "9 0"},
        FormatCase{"TenValues", "%d%d%d%d%d%d%d%d%d%d", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "0123456789"},
        FormatCase{"AnEleventhConversionTakesZero", "%d%d%d%d%d%d%d%d%d%d%d", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                   "11111111110"},
        FormatCase{"NoConversionIsCopied", "%s and %", {5}, "%s and %"},
        FormatCase{"HugeWidthIsCut", "%99999999X", {1},
                   "                                                               1"}),
    CaseNamed());

}  // namespace
