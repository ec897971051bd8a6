// Scrambled blocks of include files: the bit layout, the rotation by line number, the marker lines and the
// lines around a block.
#include <gtest/gtest.h>

#include <string>

#include "asm/front/scrambled_include.h"

namespace {

bool Decode(const std::string& text, std::string* plain)
{
    return AsmDecodeScrambledText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), plain);
}

TEST(ScrambledInclude, OneCharacterLine)
{
    // 'A' = 0x41: bits 0..7 are 1,0,0,0,0,0,1,0; as line 2 (length 10 with CR LF) rotated left by 2 places.
    EXPECT_EQ(AsmScrambleLine("A", 2), "00001010");
    EXPECT_EQ(AsmScrambleLine("A", 3), "00010100");
    std::string plain;
    ASSERT_TRUE(Decode(".EnCode\r\n00001010\r\n.NoEnCode\r\n", &plain));
    EXPECT_EQ(plain, ".EnCode\r\nA\r\n.NoEnCode\r\n");
}

TEST(ScrambledInclude, EmptyLinesKeepTheLineNumbers)
{
    // The empty line is line 2 of the block, so 'A' is line 3.
    std::string plain;
    ASSERT_TRUE(Decode("; head\n  .encode here\n\n00010100\n.NOENCODE\nafter", &plain));
    EXPECT_EQ(plain, "; head\r\n  .encode here\r\n\r\nA\r\n.NOENCODE\r\nafter");
}

TEST(ScrambledInclude, HexDigitsGiveTheirLowestBit)
{
    EXPECT_EQ(AsmHexDigitValue('0'), 0);
    EXPECT_EQ(AsmHexDigitValue('9'), 9);
    EXPECT_EQ(AsmHexDigitValue('F'), 15);
    EXPECT_EQ(AsmHexDigitValue('b'), 11);
    EXPECT_EQ(AsmHexDigitValue('g'), 0);
    EXPECT_EQ(AsmHexDigitValue('x'), 0);
    // Line 8 of a block of 8-character lines is not rotated (8 mod 10 mod 8 = 0): F and 3 stand for 1, a and x
    // for 0, so the bits are 1,0,0,0,0,0,1,0 again.
    std::string plain;
    ASSERT_TRUE(Decode(".EnCode\n\n\n\n\n\n\nFaxa0a3a\n", &plain));
    EXPECT_EQ(plain.substr(plain.size() - 3), "A\r\n");
}

TEST(ScrambledInclude, RotationMovesOnlyTheTextBeforeTheLineEnd)
{
    std::string line = "abcd\r\n";
    AsmRotateLineRight(line, 1);
    EXPECT_EQ(line, "dabc\r\n");
    line = "abcd\r\n";
    AsmRotateLineRight(line, 6);
    EXPECT_EQ(line, "cdab\r\n");
    line = "a\r\n";
    AsmRotateLineRight(line, 5);
    EXPECT_EQ(line, "a\r\n");
}

TEST(ScrambledInclude, WithoutABlockNothingIsDecoded)
{
    std::string plain = "untouched";
    EXPECT_FALSE(Decode("Reg EQU 1\r\n; .EnCode is no marker here\r\n", &plain));
    EXPECT_EQ(plain, "untouched");
    EXPECT_FALSE(Decode("", &plain));
    EXPECT_FALSE(Decode(".EnCod\n.", &plain));
    EXPECT_EQ(plain, "untouched");
}

TEST(ScrambledInclude, CarriageReturnsInsideTheMarkerAreDropped)
{
    // The carriage returns go before the lines are read: ".En\rCode" is the marker, and the block is decoded.
    std::string plain;
    ASSERT_TRUE(Decode(".En\rCode\n00001010\n", &plain));
    EXPECT_EQ(plain, ".EnCode\r\nA\r\n");
}

TEST(ScrambledInclude, IncompleteGroupIsDropped)
{
    // 9 characters: one byte and one character left over (line 2, rotated back first: length 11, 2 places).
    std::string plain;
    ASSERT_TRUE(Decode(".EnCode\r\n" + std::string("001000001") + "\r\n", &plain));
    EXPECT_EQ(plain.size(), std::string(".EnCode\r\n").size() + 3);
}

}  // namespace
