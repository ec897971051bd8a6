// Binary archives and the load and save wrappers.
#include "platform/archive.h"

#include "platform_test_util.h"

#include <sys/stat.h>

namespace {

// A record of the shape the layout and LCD files use: a version word, a count, then counted 32-bit values.
struct Record : ArchiveObject {
    std::uint32_t version = 0;
    std::vector<std::uint32_t> values;
    std::uint16_t tag = 0;
    std::int32_t offset = 0;
    // One routine serves both directions, so the two branches must name the fields in the same
    // order: version, count, values, tag, offset. The storing branch returns early.
    void Serialize(Archive& ar) override
    {
        if (ar.IsStoring()) {
            ar << version << static_cast<std::uint32_t>(values.size());
            for (std::uint32_t v : values)
                ar << v;
            ar << tag << offset;
            return;
        }
        std::uint32_t count = 0;
        ar >> version >> count;
        // The count comes from the file, so it is held against the bytes left before the loop uses
        // it. Dividing the rest by 4 avoids count * 4, which could wrap in 32 bits: with 4 bytes
        // left, a count of 0x7FFFFFFF is compared with 1 and throws.
        if (count > ar.Remaining() / 4)
            throw ArchiveError("count beyond the data");
        values.clear();
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t v = 0;
            ar >> v;
            values.push_back(v);
        }
        ar >> tag >> offset;
    }
};

TEST(Archive, StoresLittleEndianFieldByField)
{
    Archive ar = Archive::ForStoring();
    ar << std::uint8_t{0xAB} << std::uint16_t{0x1234} << std::uint32_t{0x89ABCDEF} << std::int32_t{-2};
    // 1 + 2 + 4 + 4 = 11 bytes with no padding; -2 is stored as 0xFFFFFFFE, low byte first.
    EXPECT_EQ(ar.bytes(), std::string("\xAB\x34\x12\xEF\xCD\xAB\x89\xFE\xFF\xFF\xFF", 11));
}

TEST(Archive, LoadsWhatWasStoredAndStopsAtTheEnd)
{
    // The length is given because the second byte is 0 and would end a plain literal. The first
    // two reads take 2 + 4 bytes and leave one, too few for another 16-bit value.
    Archive in = Archive::ForLoading(std::string("\x12\x00\x34\x56\x78\x9A\x01", 7));
    std::uint16_t a = 0;
    std::uint32_t b = 0;
    in >> a >> b;
    EXPECT_EQ(a, 0x0012);
    EXPECT_EQ(b, 0x9A785634u);
    EXPECT_EQ(in.Remaining(), 1u);
    std::uint16_t c = 0x5555;
    EXPECT_THROW(in >> c, ArchiveError);
    EXPECT_EQ(c, 0x5555);  // a short read changes nothing
    // The failed read has not used up the last byte either: a one-byte read still gets it.
    std::uint8_t d = 0;
    in >> d;
    EXPECT_EQ(d, 1);
}

TEST(Archive, DirectionIsEnforced)
{
    Archive out = Archive::ForStoring();
    std::uint32_t v = 0;
    EXPECT_THROW(out >> v, ArchiveError);
    Archive in = Archive::ForLoading("abcd");
    EXPECT_THROW(in << v, ArchiveError);
}

TEST(ArchiveFile, SaveAndLoadRoundTrip)
{
    k7test::TempDir dir;
    Record saved;
    saved.version = 18;
    saved.values = {1, 0xFFFFFFFF, 7};
    saved.tag = 0xBEEF;
    saved.offset = -100;
    ASSERT_EQ(AppSaveArchive(dir / "x.lc2", saved), 0);
    // 4 (version) + 4 (count) + 3 * 4 (values) + 2 (tag) + 4 (offset) = 26 bytes; -100 is
    // 0xFFFFFF9C.
    EXPECT_EQ(k7test::ReadRaw(dir / "x.lc2"),
              std::string("\x12\0\0\0\x03\0\0\0\x01\0\0\0\xFF\xFF\xFF\xFF\x07\0\0\0\xEF\xBE\x9C\xFF\xFF\xFF", 26));
    Record loaded;
    ASSERT_EQ(AppLoadArchive(dir / "x.lc2", loaded), 0);
    EXPECT_EQ(loaded.version, 18u);
    EXPECT_EQ(loaded.values, saved.values);
    EXPECT_EQ(loaded.tag, 0xBEEF);
    EXPECT_EQ(loaded.offset, -100);
    // The checked wrappers turn the result round: 1 is success here, where the plain save returns
    // 0.
    EXPECT_EQ(AppSaveArchiveChecked(dir / "x.lc2", saved), 1);
}

TEST(ArchiveFile, EmptyFileLoadsNothingAndSucceeds)
{
    k7test::TempDir dir;
    k7test::WriteRaw(dir / "e.lcd", "");
    Record r;
    r.version = 5;
    EXPECT_EQ(AppLoadArchive(dir / "e.lcd", r), 0);
    EXPECT_EQ(r.version, 5u);
}

TEST(ArchiveFile, FailedLoadsKeepThePartialReadAndTellTheUser)
{
    k7test::TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;  // nothing: no file at all
        bool exists;
    };
    // The files that exist hold version 18 whole and break later: 2 of the count's 4 bytes, a
    // count of 0x7FFFFFFF over 4 bytes, and one complete value with nothing after it for the tag.
    const Case cases[] = {
        {"missing file", "", false},
        {"ends inside the count", std::string("\x12\0\0\0\x03\0", 6), true},
        {"count beyond the data", std::string("\x12\0\0\0\xFF\xFF\xFF\x7F\x01\0\0\0", 12), true},
        {"ends before the tag", std::string("\x12\0\0\0\x01\0\0\0\x09\0\0\0", 12), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir / "bad.lcd";
        std::remove(path.c_str());
        if (c.exists)
            k7test::WriteRaw(path, c.bytes);
        Record r;
        EXPECT_NE(AppLoadArchive(path, r), 0);
        if (c.exists) {
            EXPECT_EQ(r.version, 18u);  // what was read before the failure stays
        }
        k7test::MessageBoxCapture capture;
        EXPECT_EQ(AppLoadArchiveChecked(path, r), 0);
        ASSERT_EQ(capture.boxes.size(), 1u);
        EXPECT_EQ(capture.boxes[0].text, "The version are not equal, please contact Quelt for HELP !!!");
        EXPECT_EQ(capture.boxes[0].type, static_cast<unsigned>(kMbIconQuestion));
    }
    Record r;
    EXPECT_NE(AppLoadArchive(dir.folder(), r), 0);  // a folder is no archive
}

TEST(ArchiveFile, FailedSaveKeepsTheOldFileAndSaysNothing)
{
    k7test::TempDir dir;
    k7test::WriteRaw(dir / "keep.lc2", "old");
    // Stores four bytes before it throws, so the failure comes when output has already begun; the
    // file on disk must still hold its old text.
    struct Refusing : ArchiveObject {
        void Serialize(Archive& ar) override
        {
            ar << std::uint32_t{1};
            throw ArchiveError("refused");
        }
    } refusing;
    k7test::MessageBoxCapture capture;
    EXPECT_NE(AppSaveArchive(dir / "keep.lc2", refusing), 0);
    EXPECT_EQ(k7test::ReadRaw(dir / "keep.lc2"), "old");
    Record r;
    // Unlike the checked load, a failed checked save returns 0 without a message box.
    EXPECT_EQ(AppSaveArchiveChecked(dir / "nofolder/x.lc2", r), 0);
    EXPECT_TRUE(capture.boxes.empty());
}

}  // namespace
