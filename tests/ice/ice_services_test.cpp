// The rolling-code reader that the build and the emulator download share.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ice/base/ice_services.h"
#include "support/test_files.h"

namespace {

// Checks how the text of a rolling-code INI file becomes the address, word length and words held
// in the shared g_Ice state. The fixture makes a temporary directory and fills g_Ice with values
// that no expected result contains; a test then writes an INI file, calls IceReadRollingCodeIni
// and compares g_Ice with what the text should yield. The filling has to come before the read, or
// a field the reader skipped could pass as a correct zero.
class RollingCodeIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir();
        ini = dir + "/T.INI";
        // Leftovers of an earlier read must not show through.
        g_Ice.rollingCodeAddress = 77;
        g_Ice.rollingCodeWordLength = 5;
        for (uint16_t& w : g_Ice.rollingCode)
            w = 0xEEEE;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload puts a failed removal in ec instead of throwing, so a leftover
        // directory does not fail the test.
        std::filesystem::remove_all(dir, ec);
    }

    std::vector<uint16_t> Words() const
    {
        // As a vector the whole array is compared and printed at once, its length included, which
        // is why the expected lists spell out eight words.
        return std::vector<uint16_t>(std::begin(g_Ice.rollingCode), std::end(g_Ice.rollingCode));
    }

    std::string dir;
    std::string ini;
};

TEST_F(RollingCodeIniTest, ReadsWordKFromFourDigitsPerWordCountedFromTheLeft)
{
    struct Case {
        const char* name;
        std::string section;  // the lines of section "Rolling Code"
        // Decimal and hex are both read: "Address=16" gives 16, "Address=0x20" gives 32, and a
        // missing key gives 0.
        int address;
        int wordLength;
        std::vector<uint16_t> words;
    };
    const std::vector<Case> cases = {
        {"as .ROLLING_CODE writes it", "Address=0x9\nWord_Length=2\nOrder=L2H\nFormat=0000\nCount=00000000\n"
                                       "Step=00000001\n",
         9, 2, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"last four digits are word 0", "Address=16\nWord_Length=3\nCount=00AB12cd5678\n",
         16, 3, {0x5678, 0x12CD, 0x00AB, 0, 0, 0, 0, 0}},
        {"blanks inside the count are dropped", "Address=0x20\nWord_Length=2\nCount= 1234 5678 \n",
         0x20, 2, {0x5678, 0x1234, 0, 0, 0, 0, 0, 0}},
        // Word k starts at (3 - k) x 4 - 4: word 0 at 8 (beyond the text), word 1 at 4, word 2 at 0.
        {"a short count: a group beyond the text reads as 0", "Word_Length=3\nCount=ABC12345\n",
         0, 3, {0, 0x2345, 0xABC1, 0, 0, 0, 0, 0}},
        // Word 0 at 1 x 4 - 4 = 0 takes the first four of five digits.
        {"a long count: the groups start from the left", "Word_Length=1\nCount=12345\n", 0, 1,
         {0x1234, 0, 0, 0, 0, 0, 0, 0}},
        {"a word length above eight keeps the first eight words", "Word_Length=10\n"
                                                                 "Count=AAAABBBB0008000700060005000400030002000100000000\n",
         // Word k at (10 - k) x 4 - 4: word 0 at 36 ("0001") ... word 7 at 8 ("0008").
         0, 10, {0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0008}},
        // Only 79 characters of the count are read: word 0 at 76 gets "123" of "1234".
        {"the count is cut at 79 characters", "Word_Length=20\nCount=" + std::string(76, '0') + "1234\n", 0, 20,
         {0x0123, 0, 0, 0, 0, 0, 0, 0}},
        {"no count", "Address=5\nWord_Length=2\n", 5, 2, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"a negative word length keeps nothing", "Word_Length=-3\nCount=FFFFFFFF\n", 0, -3,
         {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(ini, std::string("[Rolling Code]\n") + c.section);
        // g_Ice is not reset between cases, so a read must also clear what the case before left:
        // "no count" expects 0 where the 79-character case stored 0x0123.
        IceReadRollingCodeIni(ini);
        EXPECT_EQ(g_Ice.rollingCodeAddress, c.address);
        EXPECT_EQ(g_Ice.rollingCodeWordLength, c.wordLength);
        EXPECT_EQ(Words(), c.words);
    }
}

TEST_F(RollingCodeIniTest, SectionAndKeysMatchWithoutRegardToCase)
{
    WriteFileBytes(ini, "[rolling code]\r\naddress=0x11\r\nword_length=1\r\ncount=BEEF\r\n");
    IceReadRollingCodeIni(ini);
    EXPECT_EQ(g_Ice.rollingCodeAddress, 0x11);
    EXPECT_EQ(g_Ice.rollingCodeWordLength, 1);
    EXPECT_EQ(g_Ice.rollingCode[0], 0xBEEF);
    EXPECT_EQ(IceRollingCodeWordCount(), 1);
}

TEST_F(RollingCodeIniTest, WithoutTheSectionOrTheFileNothingIsKept)
{
    // The keys are valid but sit under another section; a reader that ignored section names would
    // store length 2 and word 0x5678.
    WriteFileBytes(ini, "[Settings]\nWord_Length=2\nCount=12345678\n");
    IceReadRollingCodeIni(ini);
    EXPECT_EQ(g_Ice.rollingCodeWordLength, 0);
    EXPECT_EQ(g_Ice.rollingCodeAddress, 0);
    EXPECT_EQ(Words(), std::vector<uint16_t>(8, 0));

    // The read above left 0, so a non-zero length is needed to show that a missing file clears it
    // too.
    g_Ice.rollingCodeWordLength = 4;
    IceReadRollingCodeIni(dir + "/missing.INI");
    EXPECT_EQ(g_Ice.rollingCodeWordLength, 0);
    EXPECT_EQ(IceRollingCodeWordCount(), 0);
    EXPECT_EQ(Words(), std::vector<uint16_t>(8, 0));
}

}  // namespace
