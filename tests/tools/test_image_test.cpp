// The test image: a user image merged with the chip's OTP or mask test code, its checks, its box, the saved image
// and the bit-pattern files of an OTP image.
#include <sstream>

#include "chip/ql3_header.h"
#include "tools/test_image.h"
#include "tools/tool_commands.h"
#include "tools_fixture.h"

namespace {

std::string WordsText(const std::string& bytes)
{
    std::ostringstream out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char text[8];
        std::snprintf(text, sizeof text, "%s%04X", i ? " " : "",
                      static_cast<unsigned>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
        out << text;
    }
    return out.str();
}

class TestImageTest : public ToolsFixture {
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        ChipAttributes::NEW_CODEOPTION = 0;
        ChipAttributes::SmallCore = 0;
    }
    // Runs the command on the picked file; the other dialogs answer from the queues.
    void Build(const std::string& picked)
    {
        dialogs.browseReplies.push_front(picked);
        ASSERT_TRUE(ToolRunCommand(kCmdOutputTst));
    }
    // A test code of 128 words with its marker 0x8000 at word 65 (128 bytes from the end, plus 2).
    static std::vector<uint16_t> TestCode(uint16_t fill)
    {
        std::vector<uint16_t> words(128, fill);
        words[65] = 0x8000;
        return words;
    }
};

TEST_F(TestImageTest, OtpImageFromARawFile)
{
    PutInc("QLP7077", ".ASSEMBLY OPTION 0 Watch_Dog Enable Disable\n");
    std::vector<uint16_t> user(128, 0);
    user[0] = 0x8010;    // the reset jump
    user[1] = 0x6ECA;    // FWDRST
    user[2] = 0x0D12;    // MOVC
    user[20] = 0x1234;
    user[120] = 0x3750;  // "P7077 AB" at 16 bytes from the end: the CPU name QLP7077
    user[121] = 0x3730;
    user[122] = 0x2037;
    user[123] = 0x4241;
    user[127] = 0x5A5A;  // the option word
    const std::string test = Put("T.BIN", Words(TestCode(0xEEEE)));
    g_LastImagePath = Work("LAST.BIN");
    dialogs.browseReplies = {test};
    dialogs.saveReplies = {std::string()};
    Build(Put("USER.bin", Words(user)));

    ASSERT_EQ(dialogs.browsed.size(), 2u);
    EXPECT_EQ(dialogs.browsed[0].title, "Open .BIN / .MSK / .QL3 file");
    EXPECT_EQ(dialogs.browsed[0].initial, Work("LAST.BIN"));
    EXPECT_EQ(dialogs.browsed[1].title, "Open .BIN");
    EXPECT_EQ(dialogs.browsed[1].filter, "BIN File (*.bin)|*.bin||");
    EXPECT_EQ(dialogs.browsed[1].initial, "");  // no OTP_BIN/QL38P.BIN
    EXPECT_EQ(dialogs.saveTemplates, std::vector<int>{356});
    EXPECT_EQ(dialogs.saveOffers, std::vector<std::string>{Work("USER.BIN")});

    // E: the last word in use below the option word is 123, so 124 words. EPROM sum of the bytes:
    // 0x90 + 0x138 + 0x1F + 0x46 + 0xB4 + 0x1C8 = 0x4A9; word sum 0x8010 + 0x6ECA + 0x0D12 + 0x1234 + 0x3750 +
    // 0x3730 + 0x2037 + 0x4241 + 0x5A5A = 0x23972 -> 0x3972. The test version is byte 132, 0.
    ASSERT_EQ(BoxTexts(), (std::vector<std::string>{
                              "Notify : User use MOVC command !!!",
                              "\nCPU is          : QLP7077\n"
                              "\nWatch_Dog       \t: Enable\n"
                              "\nB0BSET FWDRST   : Ok\nB0XCH/POP +RETI : No RETI\n"
                              "\nQUELT Sum       : 3972\nCode Option     : 5A5A\nEPROM Sum       : 04A9\n"
                              "ROM Use         : 00007C\nTest Ver.       : 0000 : Ok"}));
    EXPECT_EQ(boxes[1].type & 0xF0, static_cast<unsigned>(kMbIconInformation));
    EXPECT_EQ(ReadFileBytes(Work("USER.BIN")), Words(user));  // the option word stays the last word
    // The bit patterns of the saved image: 256 lines each.
    const std::string wrt = ReadFileBytes(Work("USER.WRT"));
    EXPECT_EQ(wrt.size(), 2560u);
    EXPECT_EQ(wrt.substr(0, 20), "00010000\r\n10000000\r\n");
    EXPECT_EQ(ReadFileBytes(Work("USER.INV")).substr(0, 20), "11101111\r\n01111111\r\n");
    // 0x5A5A: bit 3 of the high byte is set, the part is not protected.
    EXPECT_EQ(ReadFileBytes(Work("USER.RED")), wrt);
}

TEST_F(TestImageTest, MaskImageFromAProgramFile)
{
    PutInc("TSTCHIP",
           ".ASSEMBLY OTP_TEST_FILE TOTP\n.ASSEMBLY MASK_TEST_FILE TMSK extra\n"
           ".ASSEMBLY OPTION 0 Watch_Dog Enable Disable\n");
    std::vector<uint16_t> testCode = TestCode(0xEEEE);
    for (int p = 14; p < 124; ++p)
        if (p != 65)
            testCode[static_cast<std::size_t>(p)] = static_cast<uint16_t>(0x1000 + p);
    testCode[4] = 0x0404;
    testCode[5] = 0x0505;
    testCode[6] = 0x0606;
    testCode[7] = 0x0707;
    testCode[120] = 0x3154;  // "T1234 ZZ": the CPU name QLT1234
    testCode[121] = 0x3332;
    testCode[122] = 0x2034;
    testCode[123] = 0x5A5A;
    PutTestCode("TMSK", Words(testCode));
    PutTestCode("TOTP", Words(TestCode(0)));

    std::vector<uint16_t> user(32, 0);
    user[0] = 0x8008;
    user[5] = 0x0505;   // as the test code: kept
    user[6] = 0x7777;   // differs: overwritten from here to 7
    user[11] = 0x0200;
    user[12] = 0x0F00;  // RETI after a word whose high byte is 2: state 3, "Ok"
    user[13] = 0x4ECA;  // FWDRST of the short form: "Maybe"
    user[31] = 0x2222;  // replaced by the header's option word
    const std::string header = Ql3Header("TSTCHIP", 0, 6, 0x1111, 0x80, 1, 1, 1);
    const std::string picked = Put("M.QL3", header + Words(user));
    dialogs.choiceReplies = {kTestChoiceMask};
    dialogs.saveReplies = {std::string()};
    Build(picked);

    ASSERT_EQ(dialogs.choiceTexts.size(), 1u);
    EXPECT_EQ(dialogs.choiceTexts[0], "File : " + picked + "\nVer. : 1.00:0001\nIC   : TSTCHIP\nSize : 0\nMSK  : " +
                                          program + "OTP_BIN/TMSK.BIN\nOTP  : " + program + "OTP_BIN/TOTP.BIN\n");
    EXPECT_EQ(dialogs.choiceMasks, std::vector<int>{kTestFileOtp | kTestFileMask});
    ASSERT_EQ(BoxTexts(), (std::vector<std::string>{
                              "Warning : Test code will overwrite at 4..7 !!!",
                              "\nCPU is          : QLT1234\n"
                              "\nWatch_Dog       \t: Disable\n"
                              "\nB0BSET FWDRST   : Maybe\nB0XCH/POP +RETI : Ok\n"
                              "\nQUELT Sum       : DFD2\nCode Option     : 1111\nEPROM Sum       : 2893\n"
                              "ROM Use         : 00000E\nTest Ver.       : 0042 : Ok"}));
    EXPECT_EQ(boxes[0].type & 0xF0, static_cast<unsigned>(kMbIconInformation));
    // Words 0-13 of the user (4-7 from the test code), the test code from 14 to 123, the balance word 0xCDA0 at
    // 124, 0 at 125, the byte checksum 0xDD of bytes 0-27 at 126 and the option word last.
    std::string expected = "8008 0000 0000 0000 0404 0505 0606 0707 0000 0000 0000 0200 0F00 4ECA";
    for (int p = 14; p < 124; ++p) {
        char text[8];
        std::snprintf(text, sizeof text, " %04X", testCode[static_cast<std::size_t>(p)]);
        expected += text;
    }
    expected += " CDA0 0000 00DD 1111";
    EXPECT_EQ(WordsText(ReadFileBytes(Work("M.BIN"))), expected);
    EXPECT_FALSE(Exists("M.WRT"));  // no bit patterns for a mask image
}

TEST_F(TestImageTest, OtpChoiceOfAProgramFileWritesThePatterns)
{
    PutInc("TSTCHIP", ".ASSEMBLY OTP_TEST_FILE TOTP\n");
    PutTestCode("TOTP", Words(TestCode(0)));
    std::vector<uint16_t> user(128, 0);
    user[0] = 0x8001;
    dialogs.choiceReplies = {kTestChoiceOtp};
    dialogs.saveReplies = {Work("OUT.BIN")};
    // Format version 2: the header's option word 0x0700 replaces the last word.
    Build(Put("O.QL3", Ql3Header("TSTCHIP", 5, 2, 0x0700, 0x80, 1, 1, 1) + Words(user)));
    EXPECT_EQ(dialogs.choiceMasks, std::vector<int>{kTestFileOtp});
    ASSERT_FALSE(boxes.empty());
    // U = 5 counts as 8.
    EXPECT_NE(boxes.back().text.find("ROM Use         : 000008"), std::string::npos) << boxes.back().text;
    std::vector<uint16_t> saved(128, 0);
    saved[0] = 0x8001;
    saved[127] = 0x0700;
    EXPECT_EQ(ReadFileBytes(Work("OUT.BIN")), Words(saved));
    // 0x0700 protects a type-1 part: the read-back passes every byte through t (0x00 -> 0x04, 0x01 -> 0x05,
    // 0x80 -> 0x84, 0x07 -> 0x07).
    const std::string red = ReadFileBytes(Work("OUT.RED"));
    EXPECT_EQ(red.substr(0, 30), "00000101\r\n10000100\r\n00000100\r\n");
    EXPECT_EQ(red.substr(red.size() - 20), "00000100\r\n00000111\r\n");
}

TEST_F(TestImageTest, ChecksThatStopTheCommand)
{
    PutInc("NAMED", ".ASSEMBLY OTP_TEST_FILE GONE\n");
    PutInc("MASKGONE", ".ASSEMBLY MASK_TEST_FILE GONE\n");
    PutInc("NONE", ".ASSEMBLY PGM_TYPE 1\n");
    PutInc("TSTCHIP", ".ASSEMBLY OTP_TEST_FILE TOTP\n");
    PutTestCode("TOTP", Words(TestCode(0)));
    std::vector<uint16_t> full(128, 0x8001);
    std::vector<uint16_t> jump(128, 0);
    jump[0] = 0x8001;
    jump[40] = 1;
    struct Case {
        const char* what;
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"format version 0", Ql3Header("TSTCHIP", 0, 0, 0, 0x80, 1, 1, 1) + Words(jump),
         "The .QL3 version too older !!!"},
        {"OTP test file missing", Ql3Header("NAMED", 0, 6, 0, 0x80, 1, 1, 1) + Words(jump),
         "The QL3 OTP test file loss !!!"},
        {"mask test file missing", Ql3Header("MASKGONE", 0, 6, 0, 0x80, 1, 1, 1) + Words(jump),
         "The QL3 MASK test file loss !!!"},
        {"no test file named", Ql3Header("NONE", 0, 6, 0, 0x80, 1, 1, 1) + Words(jump), "The QL3 test file loss !!!"},
        {"user size below the code", Ql3Header("TSTCHIP", 0x20, 6, 0, 0x80, 1, 1, 1) + Words(jump),
         "Error : The USER_SIZE of format has some question !!!"},
        {"code up to the end", Ql3Header("TSTCHIP", 0, 6, 0, 0x80, 1, 1, 1) + Words(full) + Words(full),
         "Error : User use too much space, can't fill test-code !!!"},
        {"shorter than the header", std::string(255, ' '), "The file format is unknown !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        dialogs.choiceReplies = {kTestChoiceOtp};
        Build(Put("C.QL3", c.file));
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(Exists("C.BIN"));
    }
}

TEST_F(TestImageTest, RawInputChecks)
{
    const std::string noMarker = Put("NM.BIN", Words(std::vector<uint16_t>(128, 0)));
    const std::string test = Put("T.BIN", Words(TestCode(0)));
    std::vector<uint16_t> user(64, 0);  // shorter than the test code: a warning, then on
    user[1] = 0x0001;                    // no jump at 0..3
    dialogs.browseReplies = {noMarker};
    Build(Put("U.BIN", Words(user)));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Warning : The file length are not compatible !!!",
                                                    "Error : The TestCode undefined !!!"}));

    boxes.clear();
    dialogs.browseReplies = {test};
    dialogs.saveReplies = {std::nullopt};  // the save dialog cancelled: nothing written
    Build(Work("U.BIN"));
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].text, "Error : At 0.. 3, no find JMP command !!!");
    EXPECT_EQ(boxes[2].type & 0xF0, static_cast<unsigned>(kMbIconInformation));
    EXPECT_FALSE(Exists("U.WRT"));

    // An earlier test code at the end of the user image whose words do not sum to 0.
    std::vector<uint16_t> earlier(128, 0);
    earlier[0] = 0x8001;
    earlier[64] = 0x3600;  // 128 bytes from the end
    earlier[65] = 0x8000;
    earlier[70] = 0x0001;
    boxes.clear();
    dialogs.browseReplies = {test};
    Build(Put("E.BIN", Words(earlier)));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error : Unknown code, because format error !!!"});
}

TEST(TestPatternFiles, ReadBackByProgramTypeAndProtection)
{
    const std::string folder = MakeTempDir();
    struct Case {
        const char* what;
        std::string image;
        uint32_t pgmType;
        const char* red;
    };
    const Case cases[] = {
        // Last word 0x0000: bit 3 of the high byte clear, protected; type 1 reads every byte through t.
        {"type 1 protected", Bytes({0x05, 0xA0, 0x00, 0x00}), 1,
         "00000001\r\n10100100\r\n00000100\r\n00000100\r\n"},
        // Type 2 protected: the low bytes read as 0.
        {"type 2 protected", Bytes({0x05, 0xA0, 0x00, 0x00}), 2,
         "00000000\r\n10100000\r\n00000000\r\n00000000\r\n"},
        {"type 2 unprotected", Bytes({0x05, 0xA0, 0x00, 0x08}), 2,
         "00000101\r\n10100000\r\n00000000\r\n00001000\r\n"},
        // Type 3 looks at bit 1 of the low byte.
        {"type 3 unprotected", Bytes({0x05, 0xA0, 0x02, 0x00}), 3,
         "00000101\r\n10100000\r\n00000010\r\n00000000\r\n"},
        {"type 3 protected", Bytes({0x05, 0xA0, 0x00, 0x08}), 3,
         "00000000\r\n10100000\r\n00000000\r\n00001000\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = folder + "/I.BIN";
        WriteFileBytes(image, c.image + Bytes({0x77}));  // a trailing odd byte is left out
        ASSERT_EQ(ToolWriteTestPatternFiles(image, c.pgmType), 1);
        EXPECT_EQ(ReadFileBytes(folder + "/I.RED"), c.red);
    }
    EXPECT_EQ(ReadFileBytes(folder + "/I.WRT"), "00000101\r\n10100000\r\n00000000\r\n00001000\r\n");
    EXPECT_EQ(ReadFileBytes(folder + "/I.INV"), "11111010\r\n01011111\r\n11111111\r\n11110111\r\n");
    std::filesystem::remove_all(folder);
}

// The three pattern files are a set: when one cannot be written, none is (the old ones stay).
TEST_F(TestImageTest, PatternFileThatCannotBeWrittenIsReported)
{
    const std::string image = Put("I.BIN", Bytes({1, 2, 3, 4}));
    std::filesystem::create_directory(Work("I.RED"));  // a folder where the read-back file would go
    EXPECT_EQ(ToolWriteTestPatternFiles(image, 1), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't create the file " + Work("I.RED") + " !!!"});
    EXPECT_FALSE(Exists("I.WRT"));
    EXPECT_FALSE(Exists("I.INV"));

    std::filesystem::remove(Work("I.RED"));
    for (const char* name : {"I.WRT", "I.RED"})
        Put(name, "old");
    Put("I.INV", "old inverse");
    std::filesystem::permissions(Work("I.INV"), std::filesystem::perms::owner_read);
    boxes.clear();
    EXPECT_EQ(ToolWriteTestPatternFiles(image, 1), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't create the file " + Work("I.INV") + " !!!"});
    EXPECT_EQ(ReadFileBytes(Work("I.WRT")), "old");
    EXPECT_EQ(ReadFileBytes(Work("I.RED")), "old");
    EXPECT_EQ(ReadFileBytes(Work("I.INV")), "old inverse");
}

}  // namespace
