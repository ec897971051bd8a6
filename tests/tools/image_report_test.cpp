// The image report: the checks against the chip's description, the sums, the option lines and the box.
#include "chip/ql3_header.h"
#include "tools/image_report.h"
#include "tools/tool_commands.h"
#include "tools_fixture.h"

namespace {

constexpr const char* kTestChip =
    ".ASSEMBLY OTP_BODY_SIZE 0x100\n"
    ".ASSEMBLY USER_ROM_SIZE 0x0F0\n"
    ".ASSEMBLY PGM_TYPE 1\n"
    ".ASSEMBLY COMMAND PUSH\n"
    ".ASSEMBLY OPTION 0 Security Enable Disable\n"
    ".ASSEMBLY OPTION 1 Watch_Dog Always_On Enable Disable X\n"
    ".ASSEMBLY OPTION 3 High_Clk A B C D E\n"
    ".ASSEMBLY OPTION_HIDE 6 Trim Auto Manual\n";

class ImageReportTest : public ToolsFixture {
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        PutInc("TESTCHIP", kTestChip);
    }
    // Runs Report on the picked file.
    void Report(const std::string& picked)
    {
        dialogs.browseReplies.push_back(picked);
        ASSERT_TRUE(ToolRunCommand(kCmdReport));
    }
    // 256 words: a jump at 0, the option word last.
    static std::string Image(uint16_t last)
    {
        std::vector<uint16_t> words(256, 0);
        words[0] = 0x8010;
        words[255] = last;
        return Words(words);
    }
};

TEST(ImageTransform, ByteTable)
{
    struct Case {
        uint8_t in, out;
    };
    for (const Case& c : {Case{0x00, 0x04}, Case{0x04, 0x00}, Case{0x02, 0x02}, Case{0x06, 0x06}, Case{0x40, 0xC4},
                          Case{0x42, 0xC2}, Case{0x80, 0x84}, Case{0xC0, 0xC4}, Case{0xFF, 0xFF}, Case{0x8A, 0x8A}}) {
        EXPECT_EQ(ToolTransformByte(c.in), c.out) << std::hex << int(c.in);
    }
}

TEST_F(ImageReportTest, ProgramFileReportWithOptionLinesAndSecuritySum)
{
    g_LastImagePath = Work("LAST.QL3");
    const std::string header = Ql3Header("TESTCHIP", 1, 6, 0, 0x100, 1, 1, 1);
    Report(Put("T.QL3", header + Image(0x8A02)));
    ASSERT_EQ(dialogs.browsed.size(), 1u);
    EXPECT_EQ(dialogs.browsed[0].title, "Open .BIN / .MSK / .QL3 file");
    EXPECT_EQ(dialogs.browsed[0].filter, "BIN File (*.bin;*.msk;*.ql3)|*.bin;*.msk;*.ql3||");
    EXPECT_EQ(dialogs.browsed[0].initial, Work("LAST.QL3"));
    // The tail 02 8A of a type-1 image is the option value 0x028A: Security 0 (Enable), Watch_Dog 1 (Enable),
    // High_Clk 1 (B), Trim 0 (Auto). The byte-swapped option word 0x028A has bit 0 clear: secured.
    // EPROM sum 0x10 + 0x80 + 0x02 + 0x8A = 0x11C. Security sum: t(0) + t(0) = 8 for each of the 254 empty words,
    // t(0x10) + t(0x80) = 0x14 + 0x84 for word 0, t(0x02) + t(0x8A) = 0x02 + 0x8A for the last: 2032 + 152 + 140
    // = 0x914.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "\nCPU is\t\t: TESTCHIP\n"
              "\nSecurity        \t: Enable"
              "\nWatch_Dog       \t: Enable"
              "\nHigh_Clk        \t: B"
              "\nTrim            \t: Auto\n"
              "\nCode Option\t: 8A02\nEPROM Sum\t: 011C\nUser ROM Size\t: 00F0\nSecurity Sum\t: 0914");
    EXPECT_EQ(boxes[0].type & 0xF0, static_cast<unsigned>(kMbIconInformation));
}

TEST_F(ImageReportTest, UnsecuredImageHasNoSecuritySum)
{
    Report(Put("T.QL3", Ql3Header("TESTCHIP", 1, 6, 0, 0x100, 1, 1, 1) + Image(0x0001 << 8)));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.find("Security Sum"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("\nSecurity        \t: Disable"), std::string::npos);
}

TEST_F(ImageReportTest, MaskFileRoundedDownWithoutAnySecurityField)
{
    // 480 words of which 256 are user ROM: with the new option layout 960 - 2 * 224 = 512 is a multiple of 512.
    PutInc("MSKCHIP",
           ".ASSEMBLY OTP_BODY_SIZE 0x1E0\n.ASSEMBLY USER_ROM_SIZE 0x100\n.ASSEMBLY PGM_TYPE 3\n"
           ".ASSEMBLY COMMAND +NEW_CODEOPTION\n.ASSEMBLY OPTION 0 Clock Fast Slow\n");
    g_CurrentChip.name = "MSKCHIP";
    Report(Put("M.MSK", std::string(1000, '\x01')));  // 1,000 bytes count as 960
    // EPROM sum: 960 bytes of 1 less the 24 bytes 928 .. 951 = 936 = 0x3A8. Security sum (type 3): the 240 odd
    // words give 480, less the 110 words 257, 259 ... 475 (220): 260 = 0x104. A .MSK file names no chip: no options.
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{
                              "\nCPU is\t\t: Unknown\n\n"
                              "\nCode Option\t: 0101\nEPROM Sum\t: 03A8\nUser ROM Size\t: 0100\nSecurity Sum\t: 0104"});
}

TEST_F(ImageReportTest, ChecksThatStopTheReport)
{
    PutInc("ODDCHIP", ".ASSEMBLY OTP_BODY_SIZE 0x81\n");
    PutInc("QL3P6137", kTestChip);
    std::vector<uint16_t> warned(256, 0);
    warned[7] = 0x30E6 | 0x0700;  // the bits 8-10 do not count
    struct Case {
        const char* what;
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"no description", Ql3Header("NOCHIP", 1, 6, 0, 0x100, 1, 1, 1) + Image(0),
         "Can't find the NOCHIP.inc file !!!"},
        {"size against the body", Ql3Header("TESTCHIP", 1, 6, 0, 0x100, 1, 1, 1) + Image(0).substr(2),
         "TESTCHIP.inc and TESTCHIP.ql3 are the BODY_SIZE do not meet!!!"},
        {"length rule", Ql3Header("ODDCHIP", 1, 6, 0, 0x81, 1, 1, 1) + std::string(0x102, '\0'),
         "The file length unknown !!!"},
        {"warning code", Ql3Header("QL3P6137", 1, 6, 0, 0x100, 1, 1, 1) + Words(warned), "The Warning Code find !!!"},
        {"shorter than the header", std::string(200, ' '), "The file format is unknown !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        Report(Put("C.QL3", c.file));
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(boxes.at(0).type & 0xF0, static_cast<unsigned>(kMbIconQuestion));
    }
}

TEST_F(ImageReportTest, OptionLinesFollowTheDescriptionRows)
{
    PutInc("OPTCHIP",
           ".ASSEMBLY OPTION 0 First x y\n"
           ".ASSEMBLY OPTION 2 : 10\n"                  // the next field starts after bit 10
           ".ASSEMBLY OPTION 5 Skipped p q\n"
           ".ASSEMBLY OPTION 11 Four a b c\n"          // three names: two bits
           ".ASSEMBLY OPTION 13 : 3\n"                  // backwards: ignored, the walk goes on
           ".ASSEMBLY OPTION 14 Wide v0 v1 v2 v3 v4 v5 v6 v7 v8\n"  // nine names: four bits
           ".ASSEMBLY OPTION 18 None\n");
    g_CodeOptions.value = 1ull << 0 | 3ull << 11 | 12ull << 14;
    std::string text = "head";
    ToolFormatOptionLines("OPTCHIP", text);
    EXPECT_EQ(text,
              "head"
              "\nFirst           \t: y"
              "\nFour            \t: "        // value 3 has no name
              "\nWide            \t: ");      // value 12 neither
    g_CodeOptions.value = 2ull << 11 | 8ull << 14;
    text.clear();
    ToolFormatOptionLines("OPTCHIP", text);
    EXPECT_EQ(text, "\nFirst           \t: x\nFour            \t: c\nWide            \t: v8");
}

TEST_F(ImageReportTest, CancelOrUnreadableFile)
{
    dialogs.browseReplies.push_back(std::nullopt);
    ASSERT_TRUE(ToolRunCommand(kCmdReport));
    EXPECT_TRUE(boxes.empty());
    Report(Work("absent.QL3"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't open the file " + Work("absent.QL3") + " !!!"});
}

TEST_F(ImageReportTest, EmptyCommandsDoNothing)
{
    for (int command : {kCmdChipInformation, kCmdOpenShort})
        EXPECT_TRUE(ToolRunCommand(command));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(dialogs.browsed.empty());
    EXPECT_FALSE(ToolRunCommand(1));
}

}  // namespace
