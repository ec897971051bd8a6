// The ROM netlist (.SIL): the built-in ROM33L header by width or the program folder's Quelt.SIL, the data lines,
// the fill line and ".eom", checked against texts worked out by hand (tests/tools/golden/netlist_*.SIL); the
// address digits by image size; the command's dialog, enable rule and failures.
#include <sys/stat.h>

#include <filesystem>

#include "platform/ide_settings.h"
#include "platform/run_state.h"
#include "tools/rom_netlist.h"
#include "tools_fixture.h"

namespace {

std::string Golden(const std::string& name)
{
    return ReadFileBytes(std::string(K7_SOURCE_DIR) + "/tests/tools/golden/" + name);
}

// The 18 words of the golden netlists.
const std::vector<uint16_t> kImageWords = {0x1234, 0x0001, 0xFFFF, 0x7F80, 0x0000, 0xABCD, 0x003F, 0xC0C0, 0x1111,
                                           0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888, 0x9999, 0xA5A5};

class RomNetlistTest : public ToolsFixture {
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        savedSil = g_Cfg.sil;
    }
    void TearDown() override
    {
        g_Cfg.sil = savedSil;
        g_TargetBusy = 0;
        ToolsFixture::TearDown();
    }
    // Runs the command on a picked input at a width.
    void Run(const std::string& picked, int width)
    {
        g_Cfg.sil = width;
        dialogs.browseReplies.push_back(picked);
        ToolWriteRomNetlist();
    }
    int savedSil = 0;
};

TEST_F(RomNetlistTest, GoldenTextsByWidthWithAndWithoutTheHeaderFile)
{
    const std::string image = Put("IMG.BIN", Words(kImageWords));
    for (const bool headerFile : {false, true}) {
        if (headerFile)
            WriteFileBytes(program + "Quelt.SIL", Golden("netlist_header_crlf.SIL"));
        for (int width : {6, 8, 12, 16}) {
            SCOPED_TRACE(::testing::Message() << "width " << width << (headerFile ? " with Quelt.SIL" : ""));
            Run(image, width);
            const std::string golden =
                std::string(headerFile ? "netlist_quelt_w" : "netlist_w") + std::to_string(width) + ".SIL";
            EXPECT_EQ(ReadFileBytes(Work("IMG.SIL")), Golden(golden));
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RomNetlistTest, ProgramFileHeaderIsSkipped)
{
    Run(Put("P.QL3", Ql3Header("X", 0, 6, 0, 4, 1, 1, 1) + Words(kImageWords)), 16);
    EXPECT_EQ(ReadFileBytes(Work("P.SIL")), Golden("netlist_w16.SIL"));
}

TEST_F(RomNetlistTest, SixteenBytesAtWidthEightGiveOneDataLine)
{
    const std::string image = Bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
                                     0xDD, 0xEE, 0xFF});
    EXPECT_EQ(ToolRomNetlistBody(ByteVector(image.begin(), image.end()), 8),
              "\n+ 000/00 /11 /22 /33 /44 /55 /66 /77 /88 /99 /AA /BB /CC /DD /EE /FF\n+ ?????" "/FF\n.eom\n");
    // The word 0x1234 is the 12-bit cell 0xD12.
    EXPECT_EQ(ToolRomNetlistBody(ByteVector{0x34, 0x12}, 12), "\n+ 000/D12\n+ ?????" "/3FF\n.eom\n");
}

TEST_F(RomNetlistTest, EmptyImageOtherWidthAndOddLength)
{
    EXPECT_EQ(ToolRomNetlistBody({}, 8), "\n+ ?????" "/FF\n.eom\n");
    EXPECT_EQ(ToolRomNetlistBody({}, 16), "\n+ ?????" "/FFFF\n.eom\n");
    // A width the cell does not know names no data pins and writes no data lines.
    EXPECT_EQ(ToolRomNetlistBody(ByteVector{1, 2, 3}, 10), ".eom\n");
    const std::string header10 = ToolRomNetlistHeader(10);
    EXPECT_EQ(header10.find("D["), std::string::npos);
    EXPECT_NE(header10.find("ROM33L .rom\n"), std::string::npos);
    // A last byte without its partner: its own cell at width 8, a word with an erased high byte at 16.
    EXPECT_EQ(ToolRomNetlistBody(ByteVector{0x12, 0x34, 0x56}, 8), "\n+ 000/12 /34 /56\n+ ?????" "/FF\n.eom\n");
    EXPECT_EQ(ToolRomNetlistBody(ByteVector{0x12, 0x34, 0x56}, 16), "\n+ 000/3412 /FF56\n+ ?????" "/FFFF\n.eom\n");
}

TEST_F(RomNetlistTest, AddressDigitsByImageSize)
{
    struct Case {
        long length;
        const char* format;
    };
    for (const Case& c : {Case{0, "\n+ %.3X"}, Case{8192, "\n+ %.3X"}, Case{8193, "\n+ %.4X"},
                          Case{0x20000, "\n+ %.4X"}, Case{0x20001, "\n+ %.5X"}, Case{0x200000, "\n+ %.5X"},
                          Case{0x200001, "\n+ %.6X"}}) {
        SCOPED_TRACE(c.length);
        EXPECT_STREQ(ToolRomNetlistAddressFormat(c.length), c.format);
    }
    // 9,000 bytes at width 8: four digits, the last line at byte 0x2320 with its 8 bytes.
    const std::string body9000 = ToolRomNetlistBody(ByteVector(9000, 0x5A), 8);
    EXPECT_EQ(body9000.rfind("\n+ 0000/5A /5A", 0), 0u);
    EXPECT_NE(body9000.find("\n+ 2320/5A /5A /5A /5A /5A /5A /5A /5A\n+ ?????" "/FF\n.eom\n"), std::string::npos);
    // 0x20001 bytes at width 16: five digits, the last word (its high byte erased) at word 0x10000.
    const std::string bodyBig = ToolRomNetlistBody(ByteVector(0x20001, 0x01), 16);
    EXPECT_EQ(bodyBig.rfind("\n+ 00000/0101 /0101", 0), 0u);
    EXPECT_NE(bodyBig.find("\n+ 0FFF0/0101"), std::string::npos);
    EXPECT_NE(bodyBig.find("\n+ 10000/FF01\n+ ?????" "/FFFF\n.eom\n"), std::string::npos);
}

TEST_F(RomNetlistTest, DialogStartsAtTheLastImageAndCancelWritesNothing)
{
    g_LastImagePath = Work("LAST.BIN");
    g_Cfg.sil = 8;
    dialogs.browseReplies.push_back(std::nullopt);
    ToolWriteRomNetlist();
    ASSERT_EQ(dialogs.browsed.size(), 1u);
    EXPECT_EQ(dialogs.browsed[0].title, "Open .QL3 / .BIN");
    EXPECT_EQ(dialogs.browsed[0].filter, "Binary (*.bin,*.ql3)|*.bin;*.ql3|All (*.*)|*.*||");
    EXPECT_EQ(dialogs.browsed[0].initial, Work("LAST.BIN"));
    EXPECT_FALSE(Exists("LAST.SIL"));
    EXPECT_TRUE(boxes.empty());
}

// The image is read before anything is written; either failure is reported with its path.
TEST_F(RomNetlistTest, UnreadableInputOrUnwritableOutputIsReported)
{
    Put("OLD.SIL", "old netlist");
    Run(Work("OLD.BIN"), 8);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't open the file " + Work("OLD.BIN") + " !!!");
    EXPECT_EQ(ReadFileBytes(Work("OLD.SIL")), "old netlist");

    boxes.clear();
    std::filesystem::create_directories(Work("DIR.SIL"));
    Run(Put("DIR.BIN", Bytes({1, 2})), 8);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't create the file " + Work("DIR.SIL") + " !!!");
}

TEST_F(RomNetlistTest, EnabledWithAWidthWhileTheTargetIsIdle)
{
    struct Case {
        int sil, busy;
        bool enabled;
    };
    for (const Case& c : {Case{0, 0, false}, Case{8, 0, true}, Case{12, 1, false}, Case{16, 0, true}}) {
        g_Cfg.sil = c.sil;
        g_TargetBusy = c.busy;
        EXPECT_EQ(ToolUpdateRomNetlist(), c.enabled) << c.sil << " " << c.busy;
    }
}

}  // namespace
