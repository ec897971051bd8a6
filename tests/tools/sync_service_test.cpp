// The directory-sync service's plain parts: the file checksum, the CMessage layout in an archive, the folder
// listing, a listing request's answer, and the applying of a listing with the files' bytes, on temporary folders.
#include <filesystem>

#include "tools/sync_service.h"
#include "tools_fixture.h"

namespace {

namespace fs = std::filesystem;

// Expected values built with this helper come from the service's own algorithm, so they hold even
// if that algorithm changes. The literal sums in the tests below are what pin it.
uint32_t Sum(const std::string& bytes)
{
    return SyncChecksum(bytes.data(), bytes.size());
}

class SyncServiceTest : public ToolsFixture {};

TEST_F(SyncServiceTest, ChecksumsOfSmallFiles)
{
    struct Case {
        std::string bytes;
        uint32_t sum;
    };
    // The empty input has a sum of its own, 0xFFFFFFFF, so an empty file cannot be taken for entry
    // kind 0, which stands for a folder.
    for (const Case& c : {Case{"A", 0x08200082}, Case{"AB", 0x082108C4}, Case{"", 0xFFFFFFFF}}) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Sum(c.bytes), c.sum);
        uint32_t fromFile = 0;
        ASSERT_TRUE(SyncFileChecksum(Put("F.TXT", c.bytes), fromFile));
        EXPECT_EQ(fromFile, c.sum);
    }
    uint32_t none = 0;
    // A missing file is reported through the return value, not through a special sum.
    EXPECT_FALSE(SyncFileChecksum(Work("MISSING"), none));
    // No checksum is one of the entry kinds 0 to 3.
    for (int c = 0; c < 256; ++c)
        EXPECT_GT(Sum(std::string(1, static_cast<char>(c))), 3u) << c;
}

TEST_F(SyncServiceTest, MessageLayoutAndItsRoundTrip)
{
    CMessage message;
    EXPECT_EQ(message.command, -1);
    message.command = kSyncListing;
    message.paths = {"a", "bc"};
    message.values = {kSyncMakeFolder, 0x12345678};
    Archive out = Archive::ForStoring();
    message.Serialize(out);
    // Little-endian throughout: the command as four bytes (3), the path count as two (2), each
    // path after a length byte, then a second two-byte count and four bytes per value.
    // kSyncMakeFolder is the four zeros, 0x12345678 the last four bytes.
    EXPECT_EQ(out.bytes(), Bytes({3, 0, 0, 0, 2, 0, 1, 'a', 2, 'b', 'c', 2, 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}));

    Archive in = Archive::ForLoading(out.bytes());
    CMessage back;
    back.Serialize(in);
    EXPECT_EQ(back.command, 3);
    EXPECT_EQ(back.paths, message.paths);
    EXPECT_EQ(back.values, message.values);

    // Long strings and counts take their longer forms.
    Archive longForms = Archive::ForStoring();
    SyncWriteString(longForms, std::string(300, 'x'));
    SyncWriteCount(longForms, 0x10000);
    // 300 is 0x012C, too long for one length byte, so 0xFF announces a two-byte length.
    EXPECT_EQ(longForms.bytes().substr(0, 3), Bytes({0xFF, 0x2C, 0x01}));
    // The string takes 3 + 300 bytes, so the count starts at 303. 0x10000 does not fit in two
    // bytes: 0xFFFF announces a four-byte count.
    EXPECT_EQ(longForms.bytes().substr(303), Bytes({0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}));
    Archive readBack = Archive::ForLoading(longForms.bytes());
    EXPECT_EQ(SyncReadString(readBack), std::string(300, 'x'));
    EXPECT_EQ(SyncReadCount(readBack), 0x10000u);
}

TEST_F(SyncServiceTest, MalformedMessagesFailToLoad)
{
    // Each input breaks a different step of the load, in reading order. The second uses the long
    // count form to claim 0x7FFFFFFF paths with nothing behind it, and the fourth has whole values
    // but breaks the rule of one value per path.
    for (const std::string& bytes :
         {Bytes({3, 0, 0}),                                         // the code cut short
          Bytes({3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),  // a huge path count
          Bytes({3, 0, 0, 0, 1, 0, 9, 'a'}),                        // a path longer than the rest
          Bytes({3, 0, 0, 0, 1, 0, 1, 'a', 2, 0, 1, 0, 0, 0, 2, 0, 0, 0}),  // two values for one path
          Bytes({3, 0, 0, 0, 1, 0, 1, 'a', 1, 0, 1, 0})}) {                 // a value cut short
        Archive in = Archive::ForLoading(bytes);
        CMessage message;
        EXPECT_THROW(message.Serialize(in), ArchiveError);
    }
}

TEST_F(SyncServiceTest, ListingNamesFoldersBeforeTheirContents)
{
    const std::string src = root + "/src/";
    fs::create_directories(src + "sub/deeper");
    WriteFileBytes(src + "b.txt", "AB");
    WriteFileBytes(src + "a.txt", "A");
    WriteFileBytes(src + "sub/c.bin", "");
    CMessage message;
    SyncListFolder(src, message);
    // The order is by name, not by creation: b.txt was written first. A folder precedes what it
    // holds, so a receiver working from the front has made "sub" before "sub/c.bin" arrives.
    EXPECT_EQ(message.paths, (std::vector<std::string>{"a.txt", "b.txt", "sub", "sub/c.bin", "sub/deeper"}));
    // One list carries both meanings: 0 marks the folders, while the empty c.bin shows its
    // checksum 0xFFFFFFFF.
    EXPECT_EQ(message.values, (std::vector<uint32_t>{0x08200082, 0x082108C4, 0, 0xFFFFFFFF, 0}));
}

TEST_F(SyncServiceTest, AnsweringAListingRequest)
{
    const std::string dst = root + "/dst/";
    fs::create_directories(dst);
    WriteFileBytes(dst + "x", "A");
    SyncState state;
    CMessage request;
    request.paths = {"Project"};
    request.values = {0};
    // The request object is turned into the reply: its command, paths and values are replaced by
    // the listing of dst, and the path asked for survives only in the state.
    ASSERT_TRUE(SyncAnswerListing(state, request, dst));
    EXPECT_EQ(state.lastRequestedPath, "Project");
    EXPECT_EQ(request.command, kSyncListing);
    EXPECT_EQ(request.paths, std::vector<std::string>{"x"});
    EXPECT_EQ(request.values, std::vector<uint32_t>{0x08200082});
    EXPECT_FALSE(state.listingAnswered);

    // The same path again (in another case), or not exactly one path: the listing counts as answered.
    for (const std::vector<std::string>& paths : {std::vector<std::string>{"PROJECT"}, std::vector<std::string>{},
                                                 std::vector<std::string>{"a", "b"}}) {
        // Each case works on a copy, so it starts with "Project" remembered and listingAnswered
        // still false.
        SyncState again = state;
        CMessage m;
        m.paths = paths;
        m.values.assign(paths.size(), 0);
        EXPECT_FALSE(SyncAnswerListing(again, m, dst));
        EXPECT_TRUE(again.listingAnswered);
        EXPECT_EQ(m.command, kSyncNoCommand);
    }
}

TEST_F(SyncServiceTest, SendingAndApplyingMirrorTheFolder)
{
    const std::string src = root + "/src/", dst = root + "/dst/";
    fs::create_directories(src + "sub");
    WriteFileBytes(src + "sub/f.txt", "AB");
    WriteFileBytes(src + "top.bin", std::string(600, '\x5A'));  // more than one 256-byte piece
    fs::create_directories(dst + "old");
    WriteFileBytes(dst + "stale.txt", "x");

    CMessage listing;
    SyncListFolder(src, listing);
    // The two removals name things that src does not have. Sending must still succeed, so it may
    // not try to open them as files.
    listing.paths.push_back("old");
    listing.values.push_back(kSyncRemoveFolder);
    listing.paths.push_back("stale.txt");
    listing.values.push_back(kSyncDeleteFile);
    Archive wire = Archive::ForStoring();
    ASSERT_TRUE(SyncSendFiles(wire, listing, src));

    // One archive holds the message first and the files' bytes after it. The message must be
    // loaded before the applying continues from the same position.
    Archive in = Archive::ForLoading(wire.bytes());
    CMessage received;
    received.Serialize(in);
    SyncState state;
    EXPECT_TRUE(SyncApplyChanges(state, received, in, dst));
    EXPECT_TRUE(state.transferVerified);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(ReadFileBytes(dst + "sub/f.txt"), "AB");
    EXPECT_EQ(ReadFileBytes(dst + "top.bin"), std::string(600, '\x5A'));
    EXPECT_FALSE(fs::exists(dst + "old"));
    EXPECT_FALSE(fs::exists(dst + "stale.txt"));
}

TEST_F(SyncServiceTest, ApplyingRefusesPathsOutsideTheFolderAndChecksTheBytes)
{
    // The extra "nest" level keeps "../escape" within the test's own root, where its absence can
    // be checked. The folder is not created here; the applying has to do that.
    const std::string dst = root + "/nest/dst";
    CMessage message;
    message.paths = {"../escape", root + "/abs", "a/../../up", "C:\\x", "ok.txt", "bad.txt"};
    message.values = {kSyncMakeFolder, Sum("A"), kSyncDeleteFile, kSyncMakeFolder, Sum("A"), Sum("A")};
    Archive wire = Archive::ForStoring();
    for (const char* bytes : {"A", "A"})  // for the absolute path and ok.txt
        SyncWriteCount(wire, 1), wire.WriteBytes(bytes, 1);
    // Only entries with a checksum have bytes on the wire, so six entries need three blocks.
    // Skipping the refused file's block keeps ok.txt and bad.txt aligned with their own bytes.
    SyncWriteCount(wire, 1);
    wire.WriteBytes("B", 1);  // bad.txt's bytes do not match its checksum
    Archive in = Archive::ForLoading(wire.bytes());
    SyncState state;
    EXPECT_FALSE(SyncApplyChanges(state, message, in, dst));
    EXPECT_FALSE(state.transferVerified);
    EXPECT_EQ(in.Remaining(), 0u);  // the refused file's bytes were read past
    EXPECT_FALSE(fs::exists(root + "/nest/escape"));
    EXPECT_FALSE(fs::exists(root + "/abs"));
    EXPECT_EQ(ReadFileBytes(dst + "/ok.txt"), "A");
    // A mismatch shows in the result and the state, but the received file stays on disk.
    EXPECT_EQ(ReadFileBytes(dst + "/bad.txt"), "B");

    // ".." counts only as a whole path part, so "a..b" passes.
    for (const char* inside : {"a", "a/b", "a\\b", "a..b"})
        EXPECT_TRUE(SyncPathIsInside(inside)) << inside;
    // Both slashes separate parts on every platform, and "a/.." is refused although it would lead
    // back to the folder itself.
    for (const char* outside : {"", "..", "/a", "\\a", "a/..", "a\\..\\..", "D:a"})
        EXPECT_FALSE(SyncPathIsInside(outside)) << outside;
}

// A file's bytes cut short end the applying.
TEST_F(SyncServiceTest, ConnectionEndingEarlyStopsTheApplying)
{
    CMessage message;
    message.paths = {"f"};
    message.values = {Sum("AB")};
    Archive wire = Archive::ForStoring();
    // The count promises two bytes and one follows. Unlike the complete but wrong bad.txt above, a
    // file cut short leaves nothing on disk.
    SyncWriteCount(wire, 2);
    wire.WriteBytes("A", 1);
    Archive in = Archive::ForLoading(wire.bytes());
    SyncState state;
    EXPECT_FALSE(SyncApplyChanges(state, message, in, root + "/dst"));
    EXPECT_FALSE(fs::exists(root + "/dst/f"));
}

TEST_F(SyncServiceTest, StartAndStopFindNothingToDo)
{
    // Starting and stopping must work with no such file present, and must not create it.
    ToolInitSyncService(program + "K7ASM.IN2");
    ToolStopSyncService();
    EXPECT_FALSE(fs::exists(program + "K7ASM.IN2"));
}

}  // namespace
