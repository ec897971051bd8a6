// What the editors write: the dot-list and plane forms byte by byte, the state a save sets, and loads that fail
// or find nothing.
#include <sys/stat.h>

#include <filesystem>

#include "lcd_edit_fixture.h"
#include "sim/sim_lcd.h"
#include "support/test_files.h"
#include "tools/lcd_edit_files.h"
#include "tools/lcd_edit_grid.h"
#include "tools/lcd_edit_planes.h"

namespace {

using LcdEditFiles = LcdEditFixture;

// Builds the 24-byte head that both file forms share: six 32-bit little-endian words. The fourth
// word packs two values, MAX COM in its high half and COM in its low half; a MAX COM of 32 leaves
// the high half zero.
std::string Header(int32_t x, int32_t y, int32_t seg, uint32_t comWord, int32_t zoom, int32_t sim)
{
    std::string out;
    for (uint32_t v : {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(seg), comWord,
                       static_cast<uint32_t>(zoom), static_cast<uint32_t>(sim)})
        Le32(out, v);
    return out;
}

// The dot-list file of one pixel list at `index` among `count` elements.
std::string OneDotFile(const std::string& header, uint32_t count, uint32_t index, uint32_t pixel)
{
    std::string out = header;
    // In a plane-form file the base picture's data starts here with a nonzero word (4 for the 16 x
    // 1 picture below), so this zero marks that there is no base picture.
    Le32(out, 0);
    // The array count follows the MFC archive rule: 16 bits when below 0xFFFF, otherwise the
    // marker 0xFFFF and then 32 bits. 8192 and 32768 take the short form, 131072 the long one.
    if (count < 0xFFFF) {
        Le16(out, count);
    } else {
        Le16(out, 0xFFFF);
        Le32(out, count);
    }
    for (uint32_t i = 0; i < count; ++i) {
        // A dot without pixels is a null object, a single zero word.
        if (i != index) {
            Le16(out, 0);
            continue;
        }
        // New-class tag FFFF, schema 0, then the name length 0x000B = 11. An archive spells a
        // class out just at its first object, so this helper is valid for one non-empty list per
        // file.
        out += Bytes({0xFF, 0xFF, 0x00, 0x00, 0x0B, 0x00});
        out += "CDWordArray";
        Le16(out, 1);
        Le32(out, pixel);
    }
    return out;
}

// What the dialog's OK does with the grid before it saves.
void SaveGrid(const LcdEditGrid& grid, const std::string& path)
{
    g_LcdInfo.dots = grid.ToDots(g_LcdComShift);
    ASSERT_TRUE(LcdEditSaveDots(path));
}

// The smallest dot-list file: pixel (1, 0) belongs to SEG 0, COM 0, so it lands in list 0 with the
// value y << 16 | x = 1.
TEST_F(LcdEditFiles, OnePixelOfDotZero)
{
    const std::string path = MakeTempDir() + "/ONE.LCD";
    g_LcdInfo.geometry = LcdGeometry{2, 1, 0, 0, 4, 4};
    LcdEditGrid grid;
    grid.Set(1, 0, LcdCell(0, 0));
    SaveGrid(grid, path);
    const std::string bytes = ReadFileBytes(path);
    // 24 header + 4 zero word + 2 count + 8191 * 2 empty lists + 23 for the one list (6 + 11 + 2 +
    // 4) = 16435.
    EXPECT_EQ(bytes.size(), 16435u);
    EXPECT_EQ(bytes, OneDotFile(Header(2, 1, 0, 0, 4, 4), 8192, 0, 1));
    // The first state says that a model is loaded, the second which form it has: 0 for dot lists,
    // 1 for planes.
    EXPECT_EQ(g_LcdState[0], 1);
    EXPECT_EQ(g_LcdState[1], 0);
    EXPECT_TRUE(boxes.empty());
}

// The array holds 256 << shift lists, so its length follows MAX COM. 16 uses shift 5 and 8192
// lists, the same as 32, and can be told from it just by the header word.
TEST_F(LcdEditFiles, MaxComOtherThan32TravelsInTheComWord)
{
    struct Case {
        int maxCom, shift;
        uint32_t count;
    };
    for (const Case& c : {Case{16, 5, 8192}, Case{64, 7, 32768}, Case{256, 9, 131072}}) {
        const std::string path = MakeTempDir() + "/MAX.LCD";
        g_LcdMaxCom = c.maxCom;
        g_LcdComShift = LcdComShiftFor(static_cast<uint32_t>(c.maxCom));
        ASSERT_EQ(g_LcdComShift, c.shift);
        g_LcdInfo.geometry = LcdGeometry{20, 10, 1, 3, 5, 6};
        LcdEditGrid grid;
        grid.Set(4, 2, LcdCell(1, 3));
        SaveGrid(grid, path);
        // SEG 1, COM 3 gives 32 + 3 = 35, 128 + 3 = 131 and 512 + 3 = 515 for the three shifts.
        const uint32_t index = (1u << c.shift) + 3;
        EXPECT_EQ(ReadFileBytes(path),
                  OneDotFile(Header(20, 10, 1, static_cast<uint32_t>(c.maxCom) << 16 | 3, 5, 6), c.count, index,
                             (2u << 16) | 4))
            << c.maxCom;

        // It reads back with the same MAX COM and shift, the COM alone in the model, and saves the same file.
        LcdResetMaxCom();
        // MAX COM was reset just before, so the values checked next must come from the file's
        // header word.
        ASSERT_TRUE(LcdEditLoadDots(path));
        EXPECT_EQ(g_LcdMaxCom, c.maxCom);
        EXPECT_EQ(g_LcdComShift, c.shift);
        EXPECT_EQ(g_LcdInfo.geometry.com, 3);
        const std::string first = ReadFileBytes(path);
        ASSERT_TRUE(LcdEditSaveDots(path));
        EXPECT_EQ(ReadFileBytes(path), first);
    }
}

// Follows a picture from import through one click to the saved bytes and back. The click moves a
// connected dark area out of the base picture into the plane of one dot.
TEST_F(LcdEditFiles, PlaneFormOfAPictureAfterOneClick)
{
    // 16 x 1: pixels 0..3 and 8..9 dark.
    std::vector<uint32_t> pixels(16, 0xFFFFFF);
    for (int x : {0, 1, 2, 3, 8, 9})
        pixels[x] = 0x000000;
    ASSERT_EQ(LcdImportPicture(16, 1, {0x000000, 0xFFFFFF}, pixels), LcdPictureResult::kOk);
    LcdPlaneEditor editor(g_LcdBaseBitmap, g_BmpInfo.planeBitmaps);
    // Pixel (1, 0) lies in the run 0..3, which goes to dot 1 as a whole. Pixels 8..9 are cut off
    // from it by light pixels and stay in the base picture.
    ASSERT_EQ(editor.Assign(1, 0, (0 << 5) + 1, false), LcdPress::kAssigned);
    g_LcdInfo.geometry.com = 1;  // the pen the dialog stores

    const std::string dir = MakeTempDir();
    ASSERT_TRUE(LcdEditSavePlanes(dir + "/PIC.LCD", "K7P042", "DEMO.ASM"));

    std::string expected = Header(16, 1, 0, 1, 2, 2);
    Le32(expected, 4);  // row of 2 bytes, 4-byte stride, one row
    Le32(expected, 1);
    Le32(expected, 1);
    // A set bit is a light pixel and the leftmost pixel is the top bit: only 8..9 are dark, so
    // 11111111 00111111 = FF 3F, then two bytes of padding.
    expected += Bytes({0xFF, 0x3F, 0x00, 0x00});  // the base picture without pixels 0..3
    // Unlike the dot-list array, the plane count is a full 32-bit word. Each plane then starts
    // with a 32-bit flag, 0 for none or 1 followed by the bits; no size is repeated, since planes
    // have the base picture's size.
    Le32(expected, 8192);
    Le32(expected, 0);
    Le32(expected, 1);
    expected += Bytes({0x0F, 0xFF, 0x00, 0x00});  // dot 1's plane: pixels 0..3
    for (int i = 2; i < 8192; ++i)
        Le32(expected, 0);
    Le32(expected, 0);
    EXPECT_EQ(ReadFileBytes(dir + "/PIC.LCD"), expected);
    // A successful save also records the chip and target, which LcdCheckChipSelection later
    // compares with a new selection.
    EXPECT_EQ(g_LcdState[0], 1);
    EXPECT_EQ(g_LcdState[1], 1);
    EXPECT_EQ(g_LcdPlaneChip, "K7P042");
    EXPECT_EQ(g_LcdPlaneTarget, "DEMO.ASM");

    // Reopened, the plane form gives back the same pictures.
    LcdResetModel();
    ASSERT_TRUE(LcdEditLoadPlanes(dir + "/PIC.LCD"));
    EXPECT_EQ(g_BmpInfo.planeBitmaps.size(), 8192u);
    ASSERT_TRUE(g_BmpInfo.planeBitmaps[1]);
    EXPECT_TRUE(g_BmpInfo.planeBitmaps[1]->Dark(3, 0));
    EXPECT_FALSE(g_LcdBaseBitmap.Dark(3, 0));
    EXPECT_TRUE(g_LcdBaseBitmap.Dark(9, 0));
}

// The dot editor refuses a plane-form file with a message that names the plane editor: read as dot lists it would
// show as an empty model, and OK would write it over in the other form.
TEST_F(LcdEditFiles, TheDotEditorRefusesAPlaneFormFile)
{
    ASSERT_EQ(LcdImportPicture(16, 1, {0x000000, 0xFFFFFF}, std::vector<uint32_t>(16, 0x000000)),
              LcdPictureResult::kOk);
    const std::string path = MakeTempDir() + "/PLANES.LCD";
    ASSERT_TRUE(LcdEditSavePlanes(path, "K7P042", "DEMO.ASM"));
    const std::string file = ReadFileBytes(path);

    // A recognisable model is set up first, so that a refused load which had already changed the
    // geometry, the dots or the base picture would show.
    g_LcdInfo.geometry = LcdGeometry{30, 20, 2, 1, 3, 3};
    g_LcdInfo.dots.assign(8192, std::nullopt);
    g_LcdInfo.dots[5] = std::vector<uint32_t>{7};
    g_LcdBaseBitmap = LcdBlankBitmap(8, 8);
    boxes.clear();
    EXPECT_FALSE(LcdEditLoadDots(path));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], path + " is a bitmap-plane LCD file: open it with \"Edit the BMP / BMS plane\" !!!");
    EXPECT_EQ(g_LcdInfo.geometry.x, 30);
    EXPECT_EQ(g_LcdInfo.dots[5], std::vector<uint32_t>{7});
    EXPECT_EQ(g_LcdBaseBitmap.width, 8);
    EXPECT_EQ(ReadFileBytes(path), file);

    // A dot-list file still opens.
    const std::string dots = MakeTempDir() + "/DOTS.LCD";
    WriteFileBytes(dots, OneDotFile(Header(2, 1, 0, 0, 4, 4), 8192, 0, 1));
    boxes.clear();
    EXPECT_TRUE(LcdEditLoadDots(dots));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_LcdInfo.geometry.x, 2);
}

TEST_F(LcdEditFiles, AFailedLoadLeavesTheModelAsItWas)
{
    const std::string dir = MakeTempDir();
    g_LcdInfo.geometry = LcdGeometry{30, 20, 2, 1, 3, 3};
    g_LcdInfo.dots.assign(8192, std::nullopt);
    g_LcdInfo.dots[5] = std::vector<uint32_t>{7};
    g_LcdMaxCom = 16;
    g_LcdComShift = 5;
    // A header of another MAX COM, then a dot array cut short.
    std::string cut = Header(9, 9, 0, 64u << 16, 2, 2);
    // The file ends after the announced count of 100 with no list behind it. The plane loader runs
    // short as well, as it needs more than the two bytes left here.
    Le32(cut, 0);
    Le16(cut, 100);
    WriteFileBytes(dir + "/CUT.LCD", cut);
    for (bool planes : {false, true}) {
        boxes.clear();
        EXPECT_FALSE(planes ? LcdEditLoadPlanes(dir + "/CUT.LCD") : LcdEditLoadDots(dir + "/CUT.LCD"));
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(g_LcdInfo.geometry.x, 30);
        // The cut header carries MAX COM 64; still finding 16 shows that header values are not
        // applied until the whole file has been read.
        EXPECT_EQ(g_LcdMaxCom, 16);
        ASSERT_EQ(g_LcdInfo.dots.size(), 8192u);
        EXPECT_EQ(g_LcdInfo.dots[5], std::vector<uint32_t>{7});
    }
}

// A file of zero bytes counts as a new, empty picture and not as an error: the old model is
// cleared, MAX COM goes back to 32 and no message appears.
TEST_F(LcdEditFiles, AnEmptyFileOpensAsAnEmptyModel)
{
    const std::string path = MakeTempDir() + "/EMPTY.LCD";
    WriteFileBytes(path, "");
    g_LcdInfo.geometry = LcdGeometry{30, 20, 2, 1, 3, 3};
    g_LcdInfo.dots.assign(10, std::vector<uint32_t>{1});
    g_LcdMaxCom = 64;
    ASSERT_TRUE(LcdEditLoadDots(path));
    EXPECT_TRUE(g_LcdInfo.dots.empty());
    EXPECT_EQ(g_LcdInfo.geometry.x, 0);
    EXPECT_EQ(g_LcdMaxCom, 32);

    g_LcdBaseBitmap = LcdBlankBitmap(8, 8);
    ASSERT_TRUE(LcdEditLoadPlanes(path));
    EXPECT_EQ(g_LcdBaseBitmap.width, 0);
    // The dot lists are left with no elements, but the plane array gets its full 8192 entries even
    // without a picture.
    EXPECT_EQ(g_BmpInfo.planeBitmaps.size(), 8192u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LcdEditFiles, AFailedSaveIsReportedAndKeepsTheState)
{
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/NO/SUCH/FOLDER/X.LCD";
    g_LcdInfo.dots.assign(8192, std::nullopt);
    EXPECT_FALSE(LcdEditSaveDots(path));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(path), std::string::npos);
    // The loaded state and the plane chip are set after a successful write, so a failed save must
    // leave them untouched.
    EXPECT_EQ(g_LcdState[0], 0);
    EXPECT_FALSE(LcdEditSavePlanes(path, "CHIP", "T.ASM"));
    EXPECT_EQ(g_LcdState[0], 0);
    EXPECT_TRUE(g_LcdPlaneChip.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LcdEditFiles, DefaultNamesOfTheOpenDialogs)
{
    const std::string dir = MakeTempDir();
    EXPECT_EQ(LcdEditDotsDefaultName(""), "*.LCD");
    // The dot editor just swaps the target's extension; DEMO.LCD does not exist yet at this point.
    // The plane editor below looks for files instead.
    EXPECT_EQ(LcdEditDotsDefaultName(dir + "/DEMO.ASM"), dir + "/DEMO.LCD");
    EXPECT_EQ(LcdEditPlanesDefaultName(""), "*.BM?");
    EXPECT_EQ(LcdEditPlanesDefaultName(dir + "/DEMO.ASM"), "*.*");
    WriteFileBytes(dir + "/DEMO.BMP", "x");
    // The order of creation matters: DEMO.BMP is offered while it is alone, and DEMO.LCD takes
    // precedence once both exist.
    EXPECT_EQ(LcdEditPlanesDefaultName(dir + "/DEMO.ASM"), dir + "/DEMO.BMP");
    WriteFileBytes(dir + "/DEMO.LCD", "x");
    EXPECT_EQ(LcdEditPlanesDefaultName(dir + "/DEMO.ASM"), dir + "/DEMO.LCD");
}

}  // namespace

namespace {

// The model survives while either the target or the chip still matches the recorded one; it is
// dropped when both differ.
TEST_F(LcdEditFiles, AChipSelectionForAnotherTargetAndChipDropsThePlaneModel)
{
    struct Case {
        const char* target;
        const char* chip;
        int loaded;
    };
    for (const Case& c : {Case{"DEMO.ASM", "K7P042", 1}, Case{"OTHER.ASM", "K7P042", 1},
                          Case{"DEMO.ASM", "K7P099", 1}, Case{"OTHER.ASM", "K7P099", 0}}) {
        // Set again for each case, since a dropped model clears the state.
        g_LcdState[0] = g_LcdState[1] = 1;
        g_LcdPlaneTarget = "DEMO.ASM";
        g_LcdPlaneChip = "K7P042";
        LcdCheckChipSelection(c.target, c.chip);
        EXPECT_EQ(g_LcdState[0], c.loaded) << c.target << " " << c.chip;
    }
}

}  // namespace

namespace {

// The simulator is given the path without its extension and picks the display mode from the form
// of the file. The model is reset between save and load, so what is checked comes from the file.
TEST_F(LcdEditFiles, TheSimulatorLoadsWhatTheEditorsSaved)
{
    const std::string dir = MakeTempDir();
    // The dot editor's file: one pixel of dot (1, 2) in a 4 x 3 picture.
    g_LcdInfo.geometry = LcdGeometry{4, 3, 0, 0, 4, 3};
    LcdEditGrid grid;
    grid.Set(3, 2, LcdCell(1, 2));
    // 5 is the shift for MAX COM 32, which puts dot (1, 2) at index 34; pixel (3, 2) is stored as
    // 0x20003.
    g_LcdInfo.dots = grid.ToDots(5);
    ASSERT_TRUE(LcdEditSaveDots(dir + "/DOTS.LCD"));
    LcdResetModel();
    SimLoadLcdModel(dir + "/DOTS");
    EXPECT_EQ(g_SimLcd.window.mode, kSimLcdDotLists);
    EXPECT_EQ(g_SimLcd.window.caption, "LCD Display");
    ASSERT_EQ(g_LcdInfo.dots.size(), 8192u);
    EXPECT_EQ(g_LcdInfo.dots[(1 << 5) + 2], std::vector<uint32_t>{(2u << 16) | 3});

    // The plane editor's file.
    LcdResetModel();
    ASSERT_EQ(LcdImportPicture(8, 1, {0, 0xFFFFFF}, {0, 0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}),
              LcdPictureResult::kOk);
    // Light pixel 2 separates pixel 3 from 0..1, so pixel 3 alone moves to dot 7 and pixel 1 is
    // still dark in the base picture.
    LcdPlaneEditor(g_LcdBaseBitmap, g_BmpInfo.planeBitmaps).Assign(3, 0, 7, false);
    ASSERT_TRUE(LcdEditSavePlanes(dir + "/PLANES.LCD", "C", "T.ASM"));
    LcdResetModel();
    SimLoadLcdModel(dir + "/PLANES");
    EXPECT_EQ(g_SimLcd.window.mode, kSimLcdBitmaps);
    EXPECT_EQ(g_SimLcd.window.zoom, 2);
    ASSERT_TRUE(g_BmpInfo.planeBitmaps.size() > 7 && g_BmpInfo.planeBitmaps[7]);
    EXPECT_TRUE(g_BmpInfo.planeBitmaps[7]->Dark(3, 0));
    EXPECT_TRUE(g_LcdBaseBitmap.Dark(1, 0));
}

}  // namespace
