// The .LCD file: the shared header with its MAX COM rule, the dot-list form and the bitmap-plane form, each built
// here byte by byte from the file's layout, and the files a reader refuses.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/archive.h"
#include "sim/lcd_model.h"
#include "sim/lcd_file_bytes.h"

namespace {

using lcdfile::Bytes;

class LcdModelTest : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { Fresh(); }
    static void Fresh()
    {
        g_LcdInfo.RemoveAllDots();
        g_LcdInfo.geometry = LcdGeometry{};
        g_BmpInfo.RemoveAllPlanes();
        g_LcdBaseBitmap = LcdBitmap{};
        LcdResetMaxCom();
    }

    static bool Load(ArchiveObject& object, const std::string& bytes)
    {
        Archive ar = Archive::ForLoading(bytes);
        try {
            object.Serialize(ar);
        } catch (const ArchiveError&) {
            return false;
        }
        return true;
    }

    static std::string Store(ArchiveObject& object)
    {
        Archive ar = Archive::ForStoring();
        object.Serialize(ar);
        return ar.bytes();
    }
};

TEST_F(LcdModelTest, HeaderKeepsMaxComInTheHighHalfOfTheComWordOnlyWhenItIsNot32)
{
    struct Case {
        int maxCom;
        uint32_t comWord;
        int shift;
    };
    // COM 2: a line of every MAX COM here, down to the editor's least of 3.
    const Case cases[] = {{32, 0x00000002, 5}, {16, 0x00100002, 5}, {64, 0x00400002, 7}, {48, 0x00300002, 6},
                          {256, 0x01000002, 9}, {3, 0x00030002, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxCom);
        Fresh();
        g_LcdMaxCom = c.maxCom;
        g_LcdInfo.geometry = LcdGeometry{100, 20, 3, 2, 2, 3};
        const std::string expected = Bytes().U32(100).U32(20).U32(3).U32(c.comWord).U32(2).U32(3)  // header
                                         .U32(0).U16(0).str();  // reserved word, no dots
        const std::string stored = Store(g_LcdInfo);
        EXPECT_EQ(stored, expected);
        // The COM in memory never carries MAX COM, so a second save writes the same bytes.
        EXPECT_EQ(g_LcdInfo.geometry.com, 2);
        EXPECT_EQ(Store(g_LcdInfo), expected);
        Fresh();
        ASSERT_TRUE(Load(g_LcdInfo, stored));
        EXPECT_EQ(g_LcdMaxCom, c.maxCom);
        EXPECT_EQ(g_LcdComShift, c.shift);
        EXPECT_EQ(g_LcdInfo.geometry.com, 2);
        EXPECT_EQ(g_LcdInfo.geometry.x, 100);
        EXPECT_EQ(g_LcdInfo.geometry.simSize, 3);
    }
}

TEST_F(LcdModelTest, DotListsCarryOneClassRecordThenBackReferences)
{
    g_LcdInfo.geometry = LcdGeometry{8, 4, 0, 0, 4, 2};
    g_LcdInfo.dots.assign(8192, std::nullopt);
    g_LcdInfo.dots[1] = std::vector<uint32_t>{0x00010002u};
    g_LcdInfo.dots[3] = std::vector<uint32_t>{0x00000000u, 0x00030007u};
    Bytes expected;
    expected.U32(8).U32(4).U32(0).U32(0).U32(4).U32(2).U32(0).U16(8192);
    expected.U16(0);                                                                       // dot 0 empty
    expected.U16(0xFFFF).U16(0).U16(11).Raw("CDWordArray").U16(1).U32(0x00010002u);      // dot 1
    expected.U16(0);                                                                       // dot 2 empty
    expected.U16(0x8001).U16(2).U32(0).U32(0x00030007u);                                 // dot 3
    for (int i = 4; i < 8192; ++i)
        expected.U16(0);
    const std::string stored = Store(g_LcdInfo);
    EXPECT_EQ(stored, expected.str());

    Fresh();
    ASSERT_TRUE(Load(g_LcdInfo, stored));
    ASSERT_EQ(g_LcdInfo.dots.size(), 8192u);
    EXPECT_FALSE(g_LcdInfo.dots[0]);
    ASSERT_TRUE(g_LcdInfo.dots[3]);
    EXPECT_EQ(*g_LcdInfo.dots[3], (std::vector<uint32_t>{0, 0x00030007u}));
    EXPECT_EQ(*g_LcdInfo.dots[1], (std::vector<uint32_t>{0x00010002u}));
}

TEST_F(LcdModelTest, LongCountsUseTheEscapeAndA32BitCount)
{
    g_LcdInfo.dots.assign(1, std::vector<uint32_t>(65535, 0x00020001u));
    const std::string stored = Store(g_LcdInfo);
    // header, reserved, count 1, class record, 0xFFFF escape, 65,535, pixels
    ASSERT_EQ(stored.size(), 24u + 4 + 2 + 2 + 2 + 2 + 11 + 2 + 4 + 65535u * 4);
    EXPECT_EQ(stored.substr(47, 6), Bytes().U16(0xFFFF).U32(65535).str());
    Fresh();
    ASSERT_TRUE(Load(g_LcdInfo, stored));
    ASSERT_TRUE(g_LcdInfo.dots[0]);
    EXPECT_EQ(g_LcdInfo.dots[0]->size(), 65535u);
}

TEST_F(LcdModelTest, PlaneFormKeepsTheBaseAndEachFlaggedPlane)
{
    // A 10 x 2 picture: B = its row size rounded to 4 bytes times 2 rows = 8; the bitmap's own rows (2 bytes
    // each) fill the front of a block, the rest is filler.
    const std::string base = Bytes().U8(0x00).U8(0x3F).U8(0xFF).U8(0xC0).U8(0xAA, 4).str();
    const std::string plane = Bytes().U8(0x7F).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xAA, 4).str();
    const std::string file = Bytes().U32(10).U32(2).U32(0).U32(0).U32(1).U32(1)  // header
                                 .U32(8).U32(1).U32(1).Raw(base)                  // B, planes, bpp, base bits
                                 .U32(3).U32(0).U32(1).Raw(plane).U32(0)          // three planes: empty, one, empty
                                 .U32(0).str();                                    // trailing word
    ASSERT_TRUE(Load(g_BmpInfo, file));
    EXPECT_EQ(g_LcdBaseBitmap.width, 10);
    EXPECT_TRUE(g_LcdBaseBitmap.Dark(0, 0));
    EXPECT_TRUE(g_LcdBaseBitmap.Dark(9, 0));   // 0x3F: bits 8 and 9 dark
    EXPECT_FALSE(g_LcdBaseBitmap.Dark(9, 1));  // 0xC0: bits 8 and 9 white
    EXPECT_FALSE(g_LcdBaseBitmap.Dark(10, 1)); // outside the picture
    ASSERT_EQ(g_BmpInfo.planeBitmaps.size(), 3u);
    EXPECT_FALSE(g_BmpInfo.planeBitmaps[0]);
    ASSERT_TRUE(g_BmpInfo.planeBitmaps[1]);
    EXPECT_TRUE(g_BmpInfo.planeBitmaps[1]->Dark(0, 0));
    EXPECT_FALSE(g_BmpInfo.planeBitmaps[1]->Dark(1, 0));
    // Stored again, the blocks keep the bitmaps' bits in front (the rest of a block is not significant).
    const std::string stored = Store(g_BmpInfo);
    ASSERT_EQ(stored.size(), file.size());
    EXPECT_EQ(stored.substr(0, 36), file.substr(0, 36));
    EXPECT_EQ(stored.substr(36, 4), base.substr(0, 4));
    EXPECT_EQ(stored.substr(44, 12), Bytes().U32(3).U32(0).U32(1).str());  // count, empty, flagged
    EXPECT_EQ(stored.substr(56, 4), plane.substr(0, 4));
}

TEST_F(LcdModelTest, PlaneFormWithoutPlanesEndsWithCountAndTrailingWord)
{
    g_LcdInfo.geometry = LcdGeometry{0, 0, 0, 0, 1, 1};
    g_BmpInfo.byteCount = 0;
    EXPECT_EQ(Store(g_BmpInfo), Bytes().U32(0).U32(0).U32(0).U32(0).U32(1).U32(1).U32(0).U32(1).U32(1)
                                    .U32(0).U32(0).str());
}

TEST_F(LcdModelTest, ReadersRefuseDamagedFiles)
{
    auto header = [](uint32_t x, uint32_t y, uint32_t comWord) {
        return Bytes().U32(x).U32(y).U32(0).U32(comWord).U32(1).U32(1);
    };
    struct Case {
        const char* what;
        bool planes;
        std::string bytes;
    };
    const Case cases[] = {
        {"ends inside the header", false, Bytes().U32(8).U32(4).str()},
        {"a count past the end", false, header(8, 4, 0).U32(0).U16(3).U16(0).str()},
        {"a pixel count past the end", false,
         header(8, 4, 0).U32(0).U16(1).U16(0xFFFF).U16(0).U16(11).Raw("CDWordArray").U16(0xFFFF).U32(1000000).str()},
        {"another class", false, header(8, 4, 0).U32(0).U16(1).U16(0xFFFF).U16(0).U16(11).Raw("CWordArrayX").U16(0).str()},
        {"another schema", false, header(8, 4, 0).U32(0).U16(1).U16(0xFFFF).U16(1).U16(11).Raw("CDWordArray").U16(0).str()},
        {"a back-reference before the class", false, header(8, 4, 0).U32(0).U16(1).U16(0x8001).U16(0).str()},
        {"an unknown tag", false, header(8, 4, 0).U32(0).U16(1).U16(0x7FFF).str()},
        {"more COM lines than the display has", false, header(8, 4, 0x02000000).U32(0).U16(0).str()},
        // The current COM line is below MAX COM: COM 0xFFFF with MAX COM 32 would be stored as a COM word that
        // reads back as MAX COM 0.
        {"COM 0xFFFF of 32 COM lines", false, header(8, 4, 0x0020FFFF).U32(0).U16(0).str()},
        {"COM 32 of 32 COM lines", false, header(8, 4, 32).U32(0).U16(0).str()},
        {"COM 64 of 64 COM lines", false, header(8, 4, 0x00400040).U32(0).U16(0).str()},
        {"a plane model's COM past its COM lines", true, header(8, 1, 0x0020FFFF).U32(0).U32(1).U32(1).str()},
        {"a negative picture", false, header(0xFFFFFFFF, 4, 0).U32(0).U16(0).str()},
        {"a picture too large", true, header(100000, 100000, 0).U32(0).U32(1).U32(1).str()},
        // A dot-list model's picture is at most the LCD editor's grid of 640 x 128; a file of a few bytes must not
        // make a picture of the largest size.
        {"a dot-list picture wider than the grid", false, header(641, 128, 0).U32(0).U16(0).str()},
        {"a dot-list picture taller than the grid", false, header(640, 129, 0).U32(0).U16(0).str()},
        {"a dot-list picture of the largest size", false,
         Bytes().U32(4096).U32(4096).U32(0).U32(0).U32(16).U32(16).U32(0).U16(1).U16(0).str()},
        {"a colour picture", true, header(8, 1, 0).U32(4).U32(1).U32(8).U32(0).U32(0).U32(0).str()},
        {"bits shorter than the picture", true, header(16, 4, 0).U32(6).U32(1).U32(1).U32(0, 2).U32(0).U32(0).str()},
        {"bits past the end", true, header(8, 1, 0).U32(0x7FFFFFFF).U32(1).U32(1).str()},
        {"a plane count past the end", true, header(8, 1, 0).U32(2).U32(1).U32(1).U16(0).U32(1000).U32(0).str()},
        {"an unknown plane flag", true, header(8, 1, 0).U32(2).U32(1).U32(1).U16(0).U32(1).U32(2).U32(0).str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        EXPECT_FALSE(c.planes ? Load(g_BmpInfo, c.bytes) : Load(g_LcdInfo, c.bytes));
    }
    // The grid's own size loads.
    Fresh();
    EXPECT_TRUE(Load(g_LcdInfo, header(640, 128, 0).U32(0).U16(0).str()));
    EXPECT_EQ(g_LcdInfo.geometry.x, 640);
    EXPECT_EQ(g_LcdInfo.geometry.y, 128);
    // The last COM line of each MAX COM loads.
    for (const auto& [comWord, com] : {std::pair<uint32_t, int>{31, 31}, {0x0040003F, 63}}) {
        SCOPED_TRACE(comWord);
        Fresh();
        EXPECT_TRUE(Load(g_LcdInfo, header(8, 4, comWord).U32(0).U16(0).str()));
        EXPECT_EQ(g_LcdInfo.geometry.com, com);
    }
}

}  // namespace
