// The plane editor's model: regions, their moves between the base picture and the planes, and the picture import.
#include "lcd_edit_fixture.h"
#include "tools/lcd_edit_planes.h"

namespace {

using LcdEditPlanes = LcdEditFixture;

// A bitmap from rows of '#' (dark) and '.' (white).
LcdBitmap Picture(std::initializer_list<const char*> rows)
{
    const int width = static_cast<int>(std::string(*rows.begin()).size());
    LcdBitmap bitmap = LcdBlankBitmap(width, static_cast<int>(rows.size()));
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < width; ++x)
            LcdBitmapSetDark(bitmap, x, y, row[x] == '#');
        ++y;
    }
    return bitmap;
}

std::string Rows(const LcdBitmap& bitmap)
{
    std::string out;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x)
            out += bitmap.Dark(x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

size_t Pixels(const std::vector<LcdSpan>& spans)
{
    size_t n = 0;
    for (const LcdSpan& s : spans)
        n += static_cast<size_t>(s.x1 - s.x0 + 1);
    return n;
}

// The pixel count of the dark region at (x, y), taken out of a copy so that one picture serves every case.
size_t RegionPixels(LcdBitmap bitmap, int x, int y)
{
    return Pixels(LcdTakeRegion(bitmap, x, y));
}

TEST(LcdTakeRegion, FourConnectedAreasBoundedByWhite)
{
    const LcdBitmap bitmap = Picture({
        "##..#...........",
        ".#..#.####......",
        ".####.#..#..#...",
        "......####...#..",
        "#...............",
    });
    struct Case {
        int x, y;
        size_t pixels;
    };
    // The U shape with its arm, the ring, the diagonal's single pixels (not joined corner to corner), white.
    for (const Case& c : {Case{0, 0, 9}, Case{4, 0, 9}, Case{7, 1, 10}, Case{12, 2, 1}, Case{13, 3, 1},
                          Case{0, 4, 1}, Case{2, 0, 0}, Case{8, 2, 0}, Case{99, 0, 0}})
        EXPECT_EQ(RegionPixels(bitmap, c.x, c.y), c.pixels) << c.x << "," << c.y;
}

TEST(LcdTakeRegion, ASpiralIsTakenWhole)
{
    const LcdBitmap bitmap = Picture({
        "#########",
        "........#",
        "#######.#",
        "#.....#.#",
        "#.###.#.#",
        "#.#...#.#",
        "#.#####.#",
        "#.......#",
        "#########",
    });
    EXPECT_EQ(RegionPixels(bitmap, 2, 4), 49u);
}

TEST(LcdTakeRegion, RunsAcrossWholeBytesAndTheirEdges)
{
    // 37 x 3: two regions whose long runs cover whole bytes, joined through single pixels at byte starts.
    LcdBitmap bitmap = LcdBlankBitmap(37, 3);
    auto dark = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            LcdBitmapSetDark(bitmap, x, y, true);
    };
    dark(0, 0, 32);
    dark(0, 34, 36);
    dark(1, 8, 8);
    dark(1, 16, 16);
    dark(1, 36, 36);
    dark(2, 0, 23);
    dark(2, 26, 36);
    struct Case {
        int x, y;
        size_t pixels;
    };
    for (const Case& c : {Case{0, 0, 59}, Case{20, 2, 59}, Case{16, 1, 59}, Case{35, 0, 15}, Case{30, 2, 15},
                          Case{9, 1, 0}})
        EXPECT_EQ(RegionPixels(bitmap, c.x, c.y), c.pixels) << c.x << "," << c.y;

    // Taking a region leaves the other one whole.
    LcdBitmap taken = bitmap;
    EXPECT_EQ(Pixels(LcdTakeRegion(taken, 31, 0)), 59u);
    EXPECT_FALSE(taken.Dark(0, 2));
    EXPECT_TRUE(taken.Dark(26, 2));
    EXPECT_EQ(RegionPixels(taken, 36, 1), 15u);
}

TEST(LcdPlaneEditor, ClicksMoveRegionsBetweenBaseAndPlanes)
{
    LcdBitmap base = Picture({"##.##.##"});
    std::vector<std::optional<LcdBitmap>> planes(kLcdMinPlanes);
    LcdPlaneEditor editor(base, planes);

    EXPECT_EQ(editor.Assign(2, 0, 1, false), LcdPress::kNothing);  // white
    EXPECT_EQ(editor.Assign(0, 0, 1, false), LcdPress::kAssigned);
    EXPECT_EQ(Rows(base), "...##.##\n");
    ASSERT_TRUE(planes[1]);
    EXPECT_EQ(Rows(*planes[1]), "##......\n");
    EXPECT_EQ(editor.PlaneAt(1, 0), 1);
    EXPECT_EQ(editor.PlaneAt(3, 0), -1);

    // The pen's own plane: nothing changes, in any mode.
    EXPECT_EQ(editor.Assign(1, 0, 1, false), LcdPress::kOwnPlane);
    EXPECT_EQ(editor.Assign(1, 0, 1, true), LcdPress::kOwnPlane);

    // Another dot's region moves to the pen, except in the Move modes.
    EXPECT_EQ(editor.Assign(0, 0, 40, true), LcdPress::kNothing);
    EXPECT_EQ(editor.Assign(0, 0, 40, false), LcdPress::kAssigned);
    EXPECT_EQ(Rows(*planes[1]), "........\n");
    EXPECT_EQ(Rows(*planes[40]), "##......\n");

    // Right button: from the pen's plane first, else from the first plane that holds it.
    EXPECT_EQ(editor.Assign(3, 0, 2, false), LcdPress::kAssigned);
    EXPECT_TRUE(editor.Unassign(4, 0, 40));
    EXPECT_EQ(Rows(base), "...##.##\n");
    EXPECT_TRUE(editor.Unassign(0, 0, 40));
    EXPECT_EQ(Rows(base), "##.##.##\n");
    EXPECT_FALSE(editor.Unassign(0, 0, 40));

    // A pen beyond the array grows it.
    EXPECT_EQ(editor.Assign(6, 0, 9000, false), LcdPress::kAssigned);
    EXPECT_EQ(planes.size(), 9001u);
}

TEST_F(LcdEditPlanes, PictureImportAcceptsTwoColoursWithWhite)
{
    struct Case {
        std::vector<uint32_t> palette;
        int width;
        LcdPictureResult result;
        const char* message;
    };
    const Case cases[] = {
        {{0x000000, 0xFFFFFF}, 4, LcdPictureResult::kOk, ""},
        {{0xFFFFFF, 0x000000}, 4, LcdPictureResult::kOk, ""},
        {{0xFFFFFF, 0x102030}, 4, LcdPictureResult::kOk, ""},
        {{0x000000, 0xFFFFFF, 0x808080}, 4, LcdPictureResult::kNotMono, "P.BMP is not a BMP of MONO colors !!!"},
        {{0xFFFFFF}, 4, LcdPictureResult::kNotMono, "P.BMP is not a BMP of MONO colors !!!"},
        {{0x000000, 0xFFFFFE}, 4, LcdPictureResult::kNoWhite, "P.BMP has bad RGBQUAD !!!"},
        {{0x000000, 0xFFFFFF}, 4097, LcdPictureResult::kTooLarge, "P.BMP is larger than 4096 x 4096 pixels !!!"},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> pixels(static_cast<size_t>(c.width), c.palette[0]);
        EXPECT_EQ(LcdImportPicture(c.width, 1, c.palette, pixels), c.result) << c.palette.size();
        EXPECT_EQ(LcdPictureMessage("P.BMP", c.result), c.message);
    }
}

// The headers of a .BMP file: the compression field (offset 30, after the 14-byte file header and the information
// header's size, width, height, planes and bits per pixel) must be 0.
TEST(LcdBmpHeaders, ACompressedPictureIsRefused)
{
    auto head = [](uint32_t infoSize, uint32_t compression) {
        std::string h = "BM";
        h.resize(14, '\0');
        for (uint32_t v : {infoSize, 8u, 8u})
            for (int i = 0; i < 4; ++i)
                h.push_back(static_cast<char>(v >> 8 * i));
        h += std::string("\x01\x00\x01\x00", 4);  // one plane, one bit per pixel
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<char>(compression >> 8 * i));
        return h;
    };
    struct Case {
        std::string bytes;
        LcdPictureResult result;
    };
    const Case cases[] = {
        {head(40, 0), LcdPictureResult::kOk},
        {head(40, 1), LcdPictureResult::kCompressed},  // run-length, 8 bits
        {head(40, 2), LcdPictureResult::kCompressed},  // run-length, 4 bits
        {head(124, 3), LcdPictureResult::kCompressed},  // bit fields, in a later header
        {head(12, 1), LcdPictureResult::kOk},  // the old 12-byte header has no compression field
        {head(40, 1).substr(0, 33), LcdPictureResult::kOk},  // too short to say
        {"PNG" + head(40, 1).substr(3), LcdPictureResult::kOk},  // not a .BMP
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LcdCheckBmpHeaders(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.result)
            << testing::PrintToString(c.bytes);
    }
    EXPECT_EQ(LcdPictureMessage("P.BMP", LcdPictureResult::kCompressed), "P.BMP is a Compress file, can't be access !!!");
}

TEST_F(LcdEditPlanes, AnImportedPictureBecomesTheModel)
{
    g_LcdInfo.dots.assign(3, std::vector<uint32_t>{1});
    g_LcdMaxCom = 64;
    g_LcdComShift = 7;
    // 100 pixels wide: rows of 13 bytes, stride 16, kept as 14-byte rows.
    std::vector<uint32_t> pixels(200, 0xFFFFFF);
    pixels[99] = 0;
    pixels[100] = 0;
    ASSERT_EQ(LcdImportPicture(100, 2, {0xFFFFFF, 0}, pixels), LcdPictureResult::kOk);
    EXPECT_TRUE(g_LcdInfo.dots.empty());
    EXPECT_EQ(g_LcdInfo.geometry.x, 100);
    EXPECT_EQ(g_LcdInfo.geometry.y, 2);
    EXPECT_EQ(g_LcdInfo.geometry.zoom, 2);
    EXPECT_EQ(g_LcdInfo.geometry.simSize, 2);
    EXPECT_EQ(g_LcdMaxCom, 32);
    EXPECT_EQ(g_LcdComShift, 5);
    EXPECT_EQ(g_BmpInfo.byteCount, 32);
    EXPECT_EQ(g_BmpInfo.planeBitmaps.size(), 8192u);
    ASSERT_EQ(g_LcdBaseBitmap.bits.size(), 28u);
    EXPECT_EQ(static_cast<uint8_t>(g_LcdBaseBitmap.bits[12]), 0xEF);  // pixel 99: bit 3 of byte 12
    EXPECT_EQ(static_cast<uint8_t>(g_LcdBaseBitmap.bits[14]), 0x7F);  // pixel 0 of the second row
}

}  // namespace
