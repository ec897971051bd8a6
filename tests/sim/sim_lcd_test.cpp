// The LCD display: loading the project's .LCD model into the Run window's forms, the bit image and the picture
// drawn from the simulated LCD RAM of both cores, and the emulator-mode refresh by the chip's LCD size. Each test
// compares the whole picture with one computed from the model here, and saves it as a PNG under the build folder.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "chip/chip_record.h"
#include "platform/platform_test_util.h"
#include "sim/lcd_file_bytes.h"
#include "sim/lcd_model.h"
#include "sim/sim_lcd.h"
#include "sim/sim_register_fixture.h"
#include "support/png_file.h"
#include "support/test_files.h"

namespace {

using lcdfile::Bytes;

// A dot-list model of a 16 x 64 glass where dot (row r, bit b) lights the one pixel (b, r).
std::string GridDotListFile(int simSize)
{
    Bytes b;
    b.U32(16).U32(64).U32(0).U32(0).U32(4).U32(simSize).U32(0).U16(8192);
    bool first = true;
    for (uint32_t i = 0; i < 8192; ++i) {
        const uint32_t row = i >> 5, bit = i & 31;
        if (row >= 64 || bit >= 16) {
            b.U16(0);
            continue;
        }
        if (first)
            b.U16(0xFFFF).U16(0).U16(11).Raw("CDWordArray");
        else
            b.U16(0x8001);
        first = false;
        b.U16(1).U32((row << 16) | bit);
    }
    return b.str();
}

// A plane model of a 16 x 2 glass: the base picture dark at (15, 1); plane 0 lights (0, 0), plane 1 lights (1, 0)
// and (2, 0). Blocks of B = 4 bytes per row x 2 rows, the bitmap's 2-byte rows in front. comWord is the header's
// COM word (MAX COM in its high half when it is not 32).
std::string PlaneFile(uint32_t comWord = 0)
{
    return Bytes().U32(16).U32(2).U32(0).U32(comWord).U32(1).U32(1)
        .U32(8).U32(1).U32(1).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFE).U8(0, 4)
        .U32(2).U32(1).U8(0x7F).U8(0xFF).U8(0xFF).U8(0xFF).U8(0, 4)
        .U32(1).U8(0x9F).U8(0xFF).U8(0xFF).U8(0xFF).U8(0, 4)
        .U32(0).str();
}

class SimLcdTest : public SimRegisterFixture {
protected:
    void SetUp() override
    {
        SimRegisterFixture::SetUp();
        dir_ = MakeTempDir();
        savedLcd_ = {ChipAttributes::LcdSize, static_cast<uint32_t>(ChipAttributes::LcdBits),
                     static_cast<uint32_t>(ChipAttributes::LcdStartGiven)};
        ChipAttributes::HasLcd = 1;
    }
    void TearDown() override
    {
        SimShowRunWindowWithoutLcd();
        g_LcdInfo.RemoveAllDots();
        g_BmpInfo.RemoveAllPlanes();
        LcdResetMaxCom();
        std::fill(std::begin(g_SimLcd.bits), std::end(g_SimLcd.bits), 0u);
        ChipAttributes::LcdSize = savedLcd_[0];
        ChipAttributes::LcdBits = static_cast<int32_t>(savedLcd_[1]);
        ChipAttributes::LcdStartGiven = static_cast<int32_t>(savedLcd_[2]);
        SimRegisterFixture::TearDown();
    }

    void LoadModel(const std::string& bytes)
    {
        WriteFileBytes(dir_ + "/TARGET.LCD", bytes);
        SimLoadProjectFiles(dir_ + "/TARGET");  // no pin file beside it
    }

    // Compares the picture with the colour expected at each pixel and saves it for a person to look at.
    void ExpectPicture(int width, int height, const std::function<uint32_t(int, int)>& expected, const char* name)
    {
        const SimPicture& p = g_SimLcd.picture;
        ASSERT_EQ(p.width, width);
        ASSERT_EQ(p.height, height);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (p.At(x, y) != expected(x, y) && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << p.At(x, y);
        EXPECT_EQ(wrong, 0);
        const char* binary = std::getenv("K7_TEST_BINARY_DIR");
        const std::string folder = std::string(binary && *binary ? binary : K7_PROGRAM_DIR "/..") + "/sim";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(WritePngFile(folder + "/" + name + ".png", p.width, p.height, p.pixels));
    }

    void EnableStandardLcd()
    {
        g_SimRam[kRegLcdm] = 0x08;
        g_SimClock.lowOscillatorOn = 1;
    }

    std::string dir_;
    std::array<uint32_t, 3> savedLcd_{};
};

TEST_F(SimLcdTest, ModelFileChoosesTheRunWindowForm)
{
    struct Case {
        const char* what;
        bool exists;
        std::string bytes;
        int zoom;
        int mode;
        const char* caption;
        int width, height;
        size_t boxes;
    };
    const Case cases[] = {
        {"planes", true, PlaneFile(), 1, kSimLcdBitmaps, "LCD Display", 16, 2, 0},
        {"dot lists", true, GridDotListFile(3), 3, kSimLcdDotLists, "LCD Display", 48, 192, 0},
        // An empty file loads as an empty plane model (the model before it gone): an LCD of no pixels.
        {"empty file", true, "", 4, kSimLcdBitmaps, "LCD Display", 0, 0, 0},
        {"no file", false, "", 0, kSimLcdDotLists, "Run", 0, 0, 0},
        {"neither form", true, Bytes().U32(16).U32(2).U32(0).str(), 0, kSimLcdDotLists, "Run", 0, 0, 1},
        // A few bytes that claim the largest picture at the largest simulation size: refused before a picture of
        // that size is made.
        {"a dot list past the editor's grid", true,
         Bytes().U32(4096).U32(4096).U32(0).U32(0).U32(16).U32(16).U32(0).U16(1).U16(0).str(), 0, kSimLcdDotLists,
         "Run", 0, 0, 1},
        // A plane picture 512 pixels wide at simulation size 16 is shown at the zoom that keeps it 4096 wide.
        {"planes zoomed to the largest side", true,
         Bytes().U32(512).U32(1).U32(0).U32(0).U32(1).U32(16).U32(64).U32(1).U32(1).U8(0xFF, 64).U32(0).U32(0).str(),
         8, kSimLcdBitmaps, "LCD Display", 4096, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((dir_ + "/TARGET.LCD").c_str());
        k7test::MessageBoxCapture capture;
        if (c.exists)
            LoadModel(c.bytes);
        else
            SimLoadLcdModel(dir_ + "/TARGET");
        const SimRunWindowState& w = g_SimLcd.window;
        EXPECT_EQ(w.zoom, c.zoom);
        EXPECT_EQ(w.mode, c.mode);
        EXPECT_EQ(w.caption, c.caption);
        EXPECT_EQ(w.lcdButtonsHidden, c.zoom != 0);
        EXPECT_EQ(g_SimLcd.picture.width, c.width);
        EXPECT_EQ(g_SimLcd.picture.height, c.height);
        // A dot-list file is no error although it does not read as planes; a file of neither form is.
        ASSERT_EQ(capture.boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(capture.boxes[0].text.rfind("The version are not equal", 0), 0u);
        }
    }
}

TEST_F(SimLcdTest, NoModelAndARejectedModelLeaveNothingOfTheLastOne)
{
    // A header of MAX COM 64 read in full, then one that is rejected: two planes per pixel are not monochrome, and
    // as a dot list its second element carries tag 1, which is no object tag.
    const std::string rejected = Bytes().U32(16).U32(2).U32(0).U32(64u << 16).U32(1).U32(1)
                                     .U32(8).U32(2).U32(1).str();
    for (bool fileExists : {false, true}) {
        SCOPED_TRACE(fileExists ? "rejected file" : "no file");
        LoadModel(PlaneFile(64u << 16));
        ASSERT_EQ(g_LcdMaxCom, 64);
        ASSERT_EQ(g_LcdBaseBitmap.width, 16);
        k7test::MessageBoxCapture capture;
        if (fileExists) {
            LoadModel(rejected);
            EXPECT_EQ(capture.boxes.size(), 1u);
        } else {
            std::remove((dir_ + "/TARGET.LCD").c_str());
            SimLoadLcdModel(dir_ + "/TARGET");
        }
        EXPECT_EQ(g_SimLcd.window.caption, "Run");
        EXPECT_EQ(g_LcdMaxCom, 32);
        EXPECT_EQ(g_LcdComShift, 5);
        EXPECT_TRUE(g_LcdInfo.dots.empty());
        EXPECT_TRUE(g_BmpInfo.planeBitmaps.empty());
        EXPECT_EQ(g_LcdBaseBitmap.width, 0);
        EXPECT_TRUE(g_LcdBaseBitmap.bits.empty());
        EXPECT_EQ(g_LcdInfo.geometry.x, 0);
        EXPECT_EQ(g_LcdInfo.geometry.y, 0);
        // The bit image is laid out for 32 COM lines again: row 1 starts at word 1 (64 COM lines put it at 4).
        std::fill(std::begin(g_SimLcd.bits), std::end(g_SimLcd.bits), 0u);
        SimLcdWriteBits(1, 0, 1, 1);
        EXPECT_EQ(g_SimLcd.bits[1], 1u);
        EXPECT_EQ(g_SimLcd.bits[4], 0u);
    }
}

TEST_F(SimLcdTest, StandardCoreDrawsRowsFromLcdRam)
{
    LoadModel(GridDotListFile(2));
    EnableStandardLcd();
    g_SimRam[0xF05] = 0xFF;  // bits 0-7 of row 5
    g_SimRam[0xF47] = 0x81;  // bits 8 and 15 of row 7
    g_SimRam[0xF28] = 0x01;  // bit 0 of row 40
    SimPaintLcd();
    SimRefreshAllLcd();
    for (uint32_t bit = 0; bit < 16; ++bit) {
        EXPECT_EQ(SimLcdBit(5, bit), bit < 8 ? 1 : 0) << bit;
        EXPECT_EQ(SimLcdBit(7, bit), bit == 8 || bit == 15 ? 1 : 0) << bit;
    }
    ExpectPicture(32, 128, [](int x, int y) {
        const int col = x / 2, row = y / 2;
        const bool on = (row == 5 && col < 8) || (row == 7 && (col == 8 || col == 15)) || (row == 40 && col == 0);
        return on ? kSimColourBlack : kSimColourWhite;
    }, "lcd_standard_core");

    // LCDM bit 5 blanks the whole LCD (all 64 rows), and so does a stopped low oscillator.
    g_SimRam[kRegLcdm] = 0x28;
    SimRefreshAllLcd();
    EXPECT_EQ(SimLcdBit(5, 0), 0);
    ExpectPicture(32, 128, [](int, int) { return kSimColourWhite; }, "lcd_standard_core_blank");
    EnableStandardLcd();
    SimRefreshAllLcd();
    EXPECT_EQ(SimLcdBit(5, 0), 1);
    g_SimClock.lowOscillatorOn = 0;
    SimRefreshAllLcd();
    EXPECT_EQ(SimLcdBit(5, 0), 0);
}

TEST_F(SimLcdTest, BitmapModeDrawsPlanesOverTheBasePicture)
{
    LoadModel(PlaneFile());
    SimPaintLcd();
    SimLcdWriteBits(0, 0, 0b01, 2);  // dot 0 on, dot 1 off
    ExpectPicture(16, 2, [](int x, int y) {
        if (x == 0 && y == 0)
            return kSimColourBlack;
        if (y == 0 && (x == 1 || x == 2))
            return kSimColourWhite;
        return x == 15 && y == 1 ? kSimColourBlack : kSimColourLcdBackground;
    }, "lcd_planes");
}

TEST_F(SimLcdTest, WideCoreControllerReadsPagesFromItsStartLine)
{
    g_ChipRegisterModel.wideCore = 1;
    g_SimRam[kRegLcdm] = 0x08;
    g_SimRam[0x1000] = 0x08;  // controller 0 on
    g_SimRam[0x1002] = 3;     // start line 3: page 0 shifted right by 3
    const uint32_t pages[5] = {0xF8, 0x81, 0x00, 0xFF, 0x07};
    for (int p = 0; p < 5; ++p)
        g_SimRam[0x1200 + p * 64] = pages[p];
    g_SimRam[0x1200 + 1] = 0x08;  // column 1: only bit 3 of page 0, which becomes bit 0
    // Controller 1 (rows 64-127) is off; its blanking must leave controller 0's rows alone.
    SimRefreshAllLcd();
    const uint32_t expected = 0x1Fu | (1u << 5) | (1u << 12) | (0xFFu << 21) | (7u << 29);
    for (uint32_t bit = 0; bit < 32; ++bit) {
        EXPECT_EQ(SimLcdBit(0, bit), static_cast<int>((expected >> bit) & 1)) << bit;
        EXPECT_EQ(SimLcdBit(1, bit), bit == 0 ? 1 : 0) << bit;
    }

    // Inverted mode: every bit of column 2 (all pages 0) is on.
    g_SimRam[0x1000] = 0x48;
    SimRefreshAllLcd();
    for (uint32_t bit = 0; bit < 32; ++bit)
        EXPECT_EQ(SimLcdBit(2, bit), 1) << bit;
    // Xor with the cells 0x100 further: page 0 column 0 0xF8 ^ 0xF8 leaves bits 0-4 off.
    g_SimRam[0x1000] = 0xC8;
    g_SimRam[0x1300] = 0xF8;
    SimRefreshAllLcd();
    EXPECT_EQ(SimLcdBit(0, 0), 0);
}

TEST_F(SimLcdTest, EmulatorRefreshTakesRowsUpToTheLcdSizeAndUpTo32Bits)
{
    ChipAttributes::LcdSize = 4;
    ChipAttributes::LcdBits = 32;
    ChipAttributes::LcdStartGiven = 1;
    g_SimRam[0x1F00] = 0x80000001u;
    g_SimRam[0x1F03] = 0x00010000u;
    g_SimRam[0x1F04] = 0xFFFFFFFFu;  // past the LCD size
    SimRefreshLcdSegments();
    EXPECT_EQ(SimLcdBit(0, 0), 1);
    EXPECT_EQ(SimLcdBit(0, 31), 1);
    EXPECT_EQ(SimLcdBit(3, 16), 1);
    EXPECT_EQ(SimLcdBit(4, 0), 0);

    // An LCD size past the simulated RAM and the bit image is taken only as far as both reach.
    ChipAttributes::LcdSize = 0xFFFFFFFFu;
    SimRefreshLcdSegments();
    EXPECT_EQ(SimLcdBit(4, 0), 1);
    SimLcdWriteBits(100000, 7, 0xFF, 8);
    SimLcdWriteBits(3, 30, 0xF, 4);  // past the row's 32 bits
    EXPECT_EQ(SimLcdBit(3, 31), 1);
    EXPECT_EQ(SimLcdBit(100000, 7), 0);
}

}  // namespace

namespace {

TEST(SimPictureTest, FillClipsToThePicture)
{
    SimPicture p;
    p.width = 4;
    p.height = 3;
    p.pixels.assign(12, kSimColourWhite);
    p.Fill(6, 0, 8, 2, kSimColourBlack);    // wholly right of the picture
    p.Fill(0, 5, 2, 9, kSimColourBlack);    // wholly below it
    p.Fill(-2, -2, 1, 1, kSimColourBlack);  // overlapping its top-left corner
    p.Fill(3, 2, 9, 9, kSimColourBlack);    // overlapping its bottom-right corner
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(p.At(x, y), (x == 0 && y == 0) || (x == 3 && y == 2) ? kSimColourBlack : kSimColourWhite)
                << x << ", " << y;
}

}  // namespace
