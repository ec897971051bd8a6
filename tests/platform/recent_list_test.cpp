// The recent-file lists: their order, their keys in a settings file and their menu texts.
#include "platform/recent_list.h"

#include "platform/profile.h"
#include "platform_test_util.h"

namespace {

using k7test::ReadRaw;
using k7test::WriteRaw;

TEST(RecentFileList, AddMovesToTheFrontAndDropsTheLast)
{
    // The capacity is three, so the fourth Add pushes out "/a". The pattern only matters for the
    // settings file keys and plays no part in the order.
    RecentFileList list(3, "RECENT_FILE", "File%d");
    for (const char* p : {"/a", "/b", "/c", "/d"})
        list.Add(p);
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/d", "/c", "/b"}));
    list.Add("/b");  // already there: moves up, nothing falls off
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/b", "/d", "/c"}));
    // An empty path is ignored: it neither takes a slot nor pushes out an entry.
    list.Add("");
    EXPECT_EQ(list.Count(), 3);
    // Paths differ by letter case on this system: both stay.
    list.Add("/B");
    // "/B" is new to the list "/b", "/d", "/c", so it goes in front and the last entry, "/c",
    // falls off.
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/B", "/b", "/d"}));
}

TEST(RecentFileList, RemoveClosesTheGap)
{
    RecentFileList list(4, "RECENT_FILE", "Proj%d");
    list.Add("/x");
    list.Add("/y");
    list.Remove(0);
    // Entries() keeps the length of the capacity and fills the free slots with empty strings,
    // while Count() counts only the used ones.
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/x", "", "", ""}));
    list.Remove(9);  // out of range: nothing
    list.Remove(-1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Entry(7), "");
}

TEST(RecentFileList, KeysReadAndWrite)
{
    k7test::TempDir dir;
    const std::string file = dir / "K7ASM.IN2";
    // File2 stands before File1 to show that the number in the key gives the position, not the
    // order of the lines. Stale fits neither pattern and serves the check of the clearing below.
    WriteRaw(file, "[ICE]\nICE_Load=Use\n[RECENT_FILE]\nFile2=/two\nFile1=/one\nProj1=/p\nStale=1\n[AFTER]\nK=V\n");
    RecentFileList files(12, "RECENT_FILE", "File%d");
    RecentFileList projects(4, "RECENT_FILE", "Proj%d");
    files.ReadList(file);
    projects.ReadList(file);
    // Positions count from zero and keys from one, so position 11 is File12.
    EXPECT_EQ(files.Key(11), "File12");
    EXPECT_EQ(files.Entry(0), "/one");
    EXPECT_EQ(files.Entry(1), "/two");
    EXPECT_EQ(files.Count(), 2);
    EXPECT_EQ(projects.Entry(0), "/p");

    // At exit: the projects clear the section, the files follow; the section moves to the end of the file.
    projects.Add("/q");
    // The list that passes true must write first: clearing the section after the other list had
    // written would lose that list's keys. Stale disappears with the clearing too.
    EXPECT_TRUE(projects.WriteList(file, true));
    EXPECT_TRUE(files.WriteList(file, false));
    EXPECT_EQ(ReadRaw(file), "[ICE]\nICE_Load=Use\n[AFTER]\nK=V\n[RECENT_FILE]\nProj1=/q\nProj2=/p\nFile1=/one\n"
                             "File2=/two\n");
}

TEST(RecentFileList, LongEntriesAreCutAtTheirFirstTwoHundredAndFiftyNineCharacters)
{
    k7test::TempDir dir;
    const std::string file = dir / "K7ASM.IN2";
    const std::string longPath = "/" + std::string(400, 'x');
    WriteRaw(file, "[RECENT_FILE]\nFile1=" + longPath + "\n");
    RecentFileList files(12, "RECENT_FILE", "File%d");
    files.ReadList(file);
    // The 259 characters kept are the slash and 258 of the 400 x's.
    EXPECT_EQ(files.Entry(0), longPath.substr(0, 259));
}

TEST(RecentFileList, AnEntryEndsAtItsFirstNulByteAndTheFirstKeyOfANameWins)
{
    k7test::TempDir dir;
    const std::string file = dir / "K7ASM.IN2";
    // The NUL is added as a single char because a string literal with it inside would end there
    // when converted. The lower-case file1 still counts as File1, so "/second" is ignored; the
    // quotes around the other value go, but the blank inside them stays.
    WriteRaw(file, std::string("[RECENT_FILE]\nfile1=/a") + '\0' + "b\nFile1=/second\nFILE2 = \"/q \"\n");
    RecentFileList files(12, "RECENT_FILE", "File%d");
    files.ReadList(file);
    EXPECT_EQ(files.Entries()[0], "/a");
    EXPECT_EQ(files.Entries()[1], "/q ");
    EXPECT_EQ(files.Count(), 2);
}

TEST(RecentFileList, MenuTexts)
{
    struct Case {
        const char* path;
        int max;
        const char* text;
    };
    // The full path has 37 characters. With a limit of 30, leading folders give way to "..." until
    // 22 characters remain, as keeping "projects" would need 31. With 12, even "/.../main.asm" is
    // one too long, so the bare name is left. A bare name over the limit is not cut, and a text of
    // exactly the limit, as in the last case, fits.
    const Case cases[] = {
        {"/w/a.asm", 30, "/w/a.asm"},
        {"/home/user/projects/demo/src/main.asm", 30, "/.../demo/src/main.asm"},
        {"/home/user/projects/demo/src/main.asm", 20, "/.../src/main.asm"},
        {"/home/user/projects/demo/src/main.asm", 12, "main.asm"},
        {"/home/a_really_long_file_name_for_a_menu.asm", 30, "a_really_long_file_name_for_a_menu.asm"},
        {"rel/dir/deeper/and/deeper/x.asm", 16, ".../deeper/x.asm"},
    };
    for (const Case& c : cases) {
        RecentFileList list(1, "S", "F%d");
        list.Add(c.path);
        EXPECT_EQ(list.MenuText(0, c.max), c.text) << c.path;
    }
}

}  // namespace
