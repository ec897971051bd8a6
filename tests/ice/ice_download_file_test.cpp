// The Download command's file steps: the extension test, the header and tail, the code words from offset 256, and
// what the chip's description gives (the .BIT path, the USB preference and the chip id).
#include <gtest/gtest.h>

#include <string>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/connect/ice_download_file.h"
#include "ice/t0/ice_t0_download.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_state.h"
#include "ice_board_fixture.h"
#include "support/ice_attached_board.h"
#include "support/test_files.h"

namespace {

class IceDownloadFileTest : public IceProbeTest {
protected:
    void SetUp() override
    {
        IceProbeTest::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        savedChip_ = g_CurrentChip.name;
        savedBit_ = g_ChipLastingAttributes.bitFilePath;
        savedId_ = ChipAttributes::ChipId;
        savedRom_ = g_ChipRecord.romSize;
        g_Ice.search.preferUsb = 0;
        g_Ice.link.quickReset = 1;
        g_IceT0.imageEnd = 0;
    }
    void TearDown() override
    {
        g_CurrentChip.name = savedChip_;
        g_ChipLastingAttributes.bitFilePath = savedBit_;
        ChipAttributes::ChipId = savedId_;
        g_ChipRecord.romSize = savedRom_;
        g_Ice.search.preferUsb = 0;
        g_IceT0.imageEnd = 0;
        IceProbeTest::TearDown();
    }
    // A program file: the header as the build writes it (chip name, format version 3), then the words.
    static std::string Ql3(const std::string& chip, int words) { return IceQl3File(chip, words); }

private:
    std::string savedChip_;
    std::string savedBit_;
    int32_t savedId_ = 0;
    uint32_t savedRom_ = 0;
};

TEST_F(IceDownloadFileTest, AProgramFileIsLoadedAndTheDescriptionRead)
{
    PutFile("USE_INC2/QL3K7001.INC", ".ASSEMBLY BIT_FILE Q3KE\n.ASSEMBLY command FAST , eb_Ice ,X\n"
                                     ".ASSEMBLY CHIP_ID 0x1234\n");
    const std::string path = dir_ + "/prog.ql3";  // the letter case of the extension does not matter
    WriteFileBytes(path, Ql3("QL3K7001", 0x300));
    ASSERT_EQ(IceDownloadReadFile(path), kIceDownloadFileReady);
    EXPECT_EQ(g_CurrentChip.name, "QL3K7001");
    EXPECT_EQ(g_ChipPostAssembly.usedSize, 0x300u);
    EXPECT_EQ(g_ChipRecord.romSize, 0x300u);
    EXPECT_EQ(g_CodeWords[0], 0x1000);
    EXPECT_EQ(g_CodeWords[0x2FF], 0x12FF);
    EXPECT_EQ(g_ChipLastingAttributes.bitFilePath, g_ProgramFolder + "BIT_FILE/Q3KE.BIT");
    EXPECT_EQ(g_Ice.link.quickReset, 0);
    EXPECT_EQ(g_IceT0.imageEnd, 0x300u);
    EXPECT_EQ(g_Ice.search.preferUsb, 1);
    EXPECT_EQ(ChipAttributes::ChipId, 0x1234);
    EXPECT_TRUE(boxes.empty());

    // Without "EB_ICE" among the words the USB emulator is not preferred.
    PutFile("USE_INC2/QL3K7001.INC", ".ASSEMBLY BIT_FILE Q3KE\n.ASSEMBLY command EB_ICE2, XEB_ICE\n");
    g_Ice.search.preferUsb = 0;
    ASSERT_EQ(IceDownloadReadFile(path), kIceDownloadFileReady);
    EXPECT_EQ(g_Ice.search.preferUsb, 0);
}

TEST_F(IceDownloadFileTest, OtherFilesAreRefused)
{
    struct Case {
        const char* name;
        const char* bytes;
        IceDownloadFileResult result;
        const char* box;
    } const cases[] = {
        {"prog.bin", "", kIceDownloadFileDone, "Only .QL3 file support download !!"},
        {"prog.ql", "", kIceDownloadFileDone, "Only .QL3 file support download !!"},
        {"missing.QL3", nullptr, kIceDownloadFileDone, "Can't open the .QL3 file !!"},
        {"short.QL3", "QL3K7001", kIceDownloadFileDone, "The file format is unknown !!!"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        const std::string path = dir_ + "/" + c.name;
        if (c.bytes)
            WriteFileBytes(path, c.bytes);
        EXPECT_EQ(IceDownloadReadFile(path), c.result) << c.name;
        ExpectBox(c.box);
    }
    // A file whose words do not fit the image: the command ends without connecting.
    boxes.clear();
    const std::string big = dir_ + "/big.QL3";
    WriteFileBytes(big, Ql3("QL3K7001", 0x10001));
    EXPECT_EQ(IceDownloadReadFile(big), kIceDownloadFileNoImage);
    ExpectBox("The .QL3/.BIN file is larger than 64K words !!");
}

}  // namespace
