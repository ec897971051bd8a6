// The .EnCode tool: the scrambled text it writes, its round trip through the include decoder, and its messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "asm/front/encode_tool.h"
#include "asm/front/scrambled_include.h"
#include "platform/message_box.h"
#include "support/test_files.h"

namespace {

struct Box {
    std::string text, caption;
};

class EncodeTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir();
        saved = SetMessageBoxHandler([this](const std::string& text, const std::string& caption, unsigned) {
            boxes.push_back(Box{text, caption});
            return kIdOk;
        });
        g_EncodeToolQuiet = 0;
    }
    void TearDown() override
    {
        SetMessageBoxHandler(saved);
        g_EncodeToolQuiet = 0;
        std::filesystem::remove_all(dir);
    }

    static std::string Decoded(const std::string& scrambled)
    {
        std::string plain;
        EXPECT_TRUE(AsmDecodeScrambledText(reinterpret_cast<const uint8_t*>(scrambled.data()), scrambled.size(),
                                           &plain));
        return plain;
    }

    std::string dir;
    MessageBoxHandler saved;
    std::vector<Box> boxes;
};

TEST_F(EncodeTool, BlockLinesAreScrambledAndTheRestStays)
{
    // 'A' = 0x41 is the bits 1,0,0,0,0,0,1,0 (bit 0 first); line 2 of the block (the marker is line 1) with its
    // CR LF is 10 characters long and is stored rotated left by 2 places; the empty line 3 stays empty; 'A' as
    // line 4 is rotated by 4.
    std::string out;
    ASSERT_TRUE(AsmEncodeScrambledText("; head\n.EnCode\nA\n\nA\n.NoEnCode\ntail", &out));
    EXPECT_EQ(out, "; head\r\n.EnCode\r\n00001010\r\n\r\n00101000\r\n.NoEnCode\r\ntail");
}

TEST_F(EncodeTool, DecoderGivesThePlainTextBack)
{
    const std::string plain = "; registers\r\nTicks   EQU 0x01\r\n  .encode the macros\r\nPair    MACRO A, B\r\n"
                              "        DW A, B   ; \xB5 byte\r\n\r\n        ENDM\r\n.NOENCODE\r\n"
                              ".EnCode\r\nLast    EQU 2\r\n";
    std::string scrambled;
    ASSERT_TRUE(AsmEncodeScrambledText(plain, &scrambled));
    EXPECT_EQ(scrambled.find("Pair"), std::string::npos);
    EXPECT_EQ(scrambled.find("Last"), std::string::npos);
    EXPECT_EQ(Decoded(scrambled), plain);
    // LF line ends come back as CR LF; a block left open runs to the end of the file, whose last line gets a line
    // end so that its rotation is the one the decoder undoes.
    ASSERT_TRUE(AsmEncodeScrambledText(".EnCode\nX EQU 1\nY EQU 2", &scrambled));
    EXPECT_EQ(Decoded(scrambled), ".EnCode\r\nX EQU 1\r\nY EQU 2\r\n");
}

TEST_F(EncodeTool, TextWithoutABlockIsNotScrambled)
{
    std::string out = "untouched";
    EXPECT_FALSE(AsmEncodeScrambledText("Reg EQU 1\n; .EnCode is no marker here\n", &out));
    EXPECT_FALSE(AsmEncodeScrambledText("", &out));
    EXPECT_EQ(out, "untouched");
}

TEST_F(EncodeTool, FileIsWrittenForTheIncludeDecoder)
{
    const std::string source = dir + "/MACROS.ASM";
    const std::string target = dir + "/MACROS.INC";
    const std::string plain = "; library\r\n.EnCode\r\nTwice   MACRO X\r\n        DW X, X\r\n        ENDM\r\n"
                              ".NoEnCode\r\n";
    WriteFileBytes(source, plain);
    WriteFileBytes(target, "old");
    ASSERT_TRUE(AsmEncodeScrambledFile(source, target));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadFileBytes(source), plain);
    std::string decoded;
    ASSERT_TRUE(AsmDecodeScrambledFile(target, &decoded));
    EXPECT_EQ(decoded, plain);
}

TEST_F(EncodeTool, FailuresAreReportedInTheToolsBoxAndWriteNothing)
{
    const std::string plainFile = dir + "/PLAIN.INC";
    WriteFileBytes(plainFile, "Reg EQU 1\n");
    const std::string blockFile = dir + "/BLOCK.INC";
    WriteFileBytes(blockFile, ".EnCode\nReg EQU 1\n");
    struct Case {
        std::string source, target, text;
    };
    const std::vector<Case> cases = {
        {dir + "/NOWHERE.INC", dir + "/OUT1.INC", "Cannot open file " + dir + "/NOWHERE.INC"},
        {plainFile, dir + "/OUT2.INC", "No .EnCode block in " + plainFile},
        // The plain text is never written over by its scrambled copy.
        {blockFile, blockFile, "The scrambled copy of " + blockFile + " needs a file of its own"},
        {blockFile, dir + "/no/such/folder/OUT3.INC", "Cannot write file " + dir + "/no/such/folder/OUT3.INC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        EXPECT_FALSE(AsmEncodeScrambledFile(c.source, c.target));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "QUElT");
        EXPECT_FALSE(std::filesystem::exists(dir + "/OUT1.INC") || std::filesystem::exists(dir + "/OUT2.INC"));
    }
    EXPECT_EQ(ReadFileBytes(blockFile), ".EnCode\nReg EQU 1\n");

    // Quietly: no box, and the type comes back as the answer.
    g_EncodeToolQuiet = 1;
    boxes.clear();
    EXPECT_FALSE(AsmEncodeScrambledFile(dir + "/NOWHERE.INC", dir + "/OUT1.INC"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(AsmMessageBoxQuiet("text", kMbYesNo | kMbIconQuestion), static_cast<int>(kMbYesNo | kMbIconQuestion));
}

}  // namespace
