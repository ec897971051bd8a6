// Profile (INI) files: the Windows profile semantics that the program relies on.
#include "platform/profile.h"

#include "platform/paths.h"

#include "platform_test_util.h"

#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

using k7test::ReadRaw;
using k7test::TempDir;
using k7test::WriteRaw;

namespace {

// One lookup: content goes into the file byte for byte, then section, key and def are passed to
// ProfileGetString, whose result must equal expected. The two std::string members let a row be
// built from long generated text.
struct ReadCase {
    const char* what;
    std::string content;
    const char* section;
    const char* key;
    const char* def;
    std::string expected;
};

TEST(ProfileRead, TableOfCases)
{
    // With 100000 characters, a reader that took lines through a buffer of fixed size would cut
    // the value, or take its rest for a new line and miss the key after it.
    const std::string longValue(100000, 'x');
    // Names match without regard to ASCII case, and the first section of a name hides later ones.
    // In "[A] k=1 [B] [a] k=2 m=3" a lookup of k in A gives "1", and m gives the default although
    // the second section holds it. "Key=" is a key with an empty value, while "Key" alone counts
    // as absent and gives the default.
    const std::vector<ReadCase> cases = {
        {"LF", "[INI]\nKey=Value\n", "INI", "Key", "d", "Value"},
        {"CR LF", "[INI]\r\nKey=Value\r\n", "INI", "Key", "d", "Value"},
        {"no final line end", "[INI]\nKey=Value", "INI", "Key", "d", "Value"},
        {"CR LF, no final line end", "[INI]\r\nA=1\r\nKey=Value", "INI", "Key", "d", "Value"},
        {"mixed line ends", "[INI]\r\nA=1\nKey=Value\r\n", "INI", "Key", "d", "Value"},
        {"duplicate key: first wins", "[A]\nk=1\nk=2\n", "A", "k", "d", "1"},
        {"section case", "[Ini]\nkey=v\n", "INI", "key", "d", "v"},
        {"key case", "[INI]\nProject=p.prj\n", "ini", "PROJECT", "d", "p.prj"},
        {"trimmed names and value", "  [ INI ]  \n   Key   =   some value \t \n", "INI", "Key", "d", "some value"},
        {"trimmed lookup names", "[INI]\nKey=v\n", " INI ", " Key ", "d", "v"},
        {"missing key", "[INI]\nOther=1\n", "INI", "Key", "dflt", "dflt"},
        {"missing section", "[INI]\nKey=1\n", "WARNING", "Key", "dflt", "dflt"},
        {"empty file", "", "INI", "Key", "dflt", "dflt"},
        {"empty value is not the default", "[INI]\nKey=\n", "INI", "Key", "dflt", ""},
        {"blank value is empty", "[INI]\nKey=   \n", "INI", "Key", "dflt", ""},
        {"key without '=' gives the default", "[INI]\nKey\n", "INI", "Key", "dflt", "dflt"},
        {"value holding '='", "[INI]\nKey=a=b\n", "INI", "Key", "d", "a=b"},
        {"double quotes dropped", "[INI]\nKey=\"quoted value\"\n", "INI", "Key", "d", "quoted value"},
        {"single quotes dropped", "[INI]\nKey='x'\n", "INI", "Key", "d", "x"},
        {"unpaired quote kept", "[INI]\nKey=\"x\n", "INI", "Key", "d", "\"x"},
        {"comment line is no key", "[A]\n;k=1\nk=2\n", "A", "k", "d", "2"},
        {"key of the next section not seen", "[A]\nk=1\n[B]\nj=2\n", "A", "j", "d", "d"},
        {"first section of a name is the section", "[A]\nk=1\n[B]\n[a]\nk=2\nm=3\n", "A", "k", "d", "1"},
        {"duplicate section's keys not read", "[A]\nk=1\n[B]\n[a]\nk=2\nm=3\n", "A", "m", "d", "d"},
        {"keys before any section", "k=0\n[A]\nk=1\n", "A", "k", "d", "1"},
        {"byte-order mark", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "d", "1"},
        {"text after the section's ']'", "[A] ; settings\nk=1\n", "A", "k", "d", "1"},
        {"'[' without ']' is no section", "[A]\n[broken\nk=1\n", "A", "k", "d", "1"},
        {"blank lines and tabs", "\n\n[A]\n\n\tk\t=\t1\t\n\n", "A", "k", "d", "1"},
        {"8-bit bytes kept", "[A]\nk=\xB0\xA1\xFF\n", "A", "k", "d", "\xB0\xA1\xFF"},
        {"8-bit bytes are not case-folded", "[A]\n\xE9=1\n", "A", "\xC9", "d", "d"},
        {"default's trailing blanks dropped", "", "A", "k", "abc  ", "abc"},
        {"long value", "[A]\nk=" + longValue + "\n", "A", "k", "d", longValue},
        {"key after a long line", "[A]\nj=" + longValue + "\nk=after\n", "A", "k", "d", "after"},
        {"long line that looks like a key", "[A]\n" + std::string(70000, 'k') + "=1\nk=2\n", "A", "k", "d", "2"},
    };

    TempDir dir;
    int n = 0;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new file name for each row keeps one row from reading what an earlier row left.
        std::string file = dir / ("case" + std::to_string(n++) + ".ini");
        WriteRaw(file, c.content);
        EXPECT_EQ(ProfileGetString(file, c.section, c.key, c.def), c.expected);
    }
}

// Guards against stale content: a read must give what the file holds now, whether it was changed
// by this API or behind its back. The three raw texts are 8 bytes each, so the file size never
// reveals a raw change.
TEST(ProfileRead, AFileChangedBetweenReadsIsReadAgain)
{
    TempDir dir;
    const std::string file = dir / "a.ini";
    WriteRaw(file, "[A]\nk=1\n");
    EXPECT_EQ(ProfileGetString(file, "A", "k", "d"), "1");
    // Rewritten in place at once: the same file, the same size, and most likely the same time stamps.
    WriteRaw(file, "[A]\nk=2\n");
    EXPECT_EQ(ProfileGetString(file, "A", "k", "d"), "2");
    EXPECT_TRUE(ProfileWriteString(file, "A", "k", "3"));
    EXPECT_EQ(ProfileGetString(file, "A", "k", "d"), "3");
    EXPECT_EQ(ProfileGetSectionKeys(file, "A"), std::vector<std::string>{"k"});
    // Settled for a long time by its times, then written again in place with the same size.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // In the array the access time comes first and the modification time second. Both are set far
    // into the past, so a rule that distrusts just the recent time stamps would take the file for
    // settled.
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    EXPECT_EQ(ProfileGetString(file, "A", "k", "d"), "3");
    WriteRaw(file, "[A]\nk=4\n");
    // Putting the old times back makes size, inode and modification time equal to those before the
    // write. The change time is what utimensat cannot set back, so the difference has to be found
    // there or in the content itself.
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    EXPECT_EQ(ProfileGetString(file, "A", "k", "d"), "4");
}

// Reading has no error result: a file that cannot be opened acts like an empty one, so callers get
// their default or an empty list and cannot tell the two apart.
TEST(ProfileRead, MissingFileOrFolderGivesDefault)
{
    TempDir dir;
    EXPECT_EQ(ProfileGetString(dir / "none.ini", "INI", "Key", "dflt"), "dflt");
    EXPECT_EQ(ProfileGetString(dir / "no/such/folder.ini", "INI", "Key", "dflt"), "dflt");
    EXPECT_EQ(ProfileGetString(dir.path(), "INI", "Key", "dflt"), "dflt");  // a folder, not a file
    EXPECT_EQ(ProfileGetInt(dir / "none.ini", "INI", "Key", 77), 77);
    EXPECT_TRUE(ProfileGetSectionKeys(dir / "none.ini", "INI").empty());
    EXPECT_TRUE(ProfileGetSectionNames(dir / "none.ini").empty());
}

TEST(ProfileRead, BackslashPathsAreAccepted)
{
    TempDir dir;
    WriteRaw(dir / "a.ini", "[A]\nk=1\n");
    // On Linux a backslash is an ordinary character in a file name. Unless it is turned into '/',
    // this path names a file in /tmp whose name merely ends in "\a.ini", and the lookup would give
    // "d".
    std::string windowsStyle = dir.path() + "\\a.ini";
    EXPECT_EQ(ProfileGetString(windowsStyle, "A", "k", "d"), "1");
}

struct IntCase {
    const char* value;  // nullptr: no key
    int def;
    int expected;
};

TEST(ProfileRead, IntTableOfCases)
{
    // An absent key and an empty value give the default, but text without leading digits, such as
    // "abc", "-" or "0x", gives 0. Parsing stops at the first character that does not fit, so
    // "12abc" is 12. A leading zero does not mean octal: "08" is 8. 4294967295 is 2^32 - 1, which
    // has the bits of -1 in a 32-bit int.
    const std::vector<IntCase> cases = {
        {"123", 9, 123},       {"  42  ", 9, 42},     {"-5", 9, -5},          {"+7", 9, 7},
        {"0x1F", 9, 31},       {"0X1f", 9, 31},       {"0b101", 9, 5},        {"0o17", 9, 15},
        {"12abc", 9, 12},      {"abc", 9, 0},         {"", 9, 9},             {nullptr, 9, 9},
        {"08", 9, 8},          {"4294967295", 9, -1}, {"\"5\"", 9, 5},        {"0x", 9, 0},
        {"3580000", 0, 3580000}, {"-", 9, 0},         {"0", 9, 0},            {"1 2", 9, 1},
    };
    TempDir dir;
    int n = 0;
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(no key)");
        std::string file = dir / ("int" + std::to_string(n++) + ".ini");
        // For the row without a key the section is still written, with another key in it, so the
        // default comes from the missing key and not from a missing section.
        WriteRaw(file, c.value ? std::string("[INI]\nN=") + c.value + "\n" : std::string("[INI]\nM=1\n"));
        // Section and key are asked for in lower case while the file has them in upper case, so
        // the integer read is held to the same name matching as the string read.
        EXPECT_EQ(ProfileGetInt(file, "ini", "n", c.def), c.expected);
    }
    // The parser is also called without a file: first the largest 32-bit int, then a sign in front
    // of a base prefix.
    EXPECT_EQ(ProfileParseInt("0x7FFFFFFF"), 0x7FFFFFFF);
    EXPECT_EQ(ProfileParseInt("-0x10"), -16);
}

// The result counts the characters copied, without the terminating NUL, and at most size - 1 of
// them are copied. A result of size - 1 can therefore mean either an exact fit or a cut value.
TEST(ProfileRead, BufferVariantTruncatesSafely)
{
    TempDir dir;
    std::string file = dir / "a.ini";
    WriteRaw(file, "[A]\nk=abcdef\n");

    char buf[8];
    // The '#' filling makes a write past the given size visible, since the array itself is larger
    // than the size passed next.
    std::memset(buf, '#', sizeof buf);
    // Size 4 leaves room for three characters and the NUL: "abcdef" becomes "abc" and 3 is
    // returned.
    EXPECT_EQ(ProfileGetStringBuf(file, "A", "k", "", buf, 4), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], '#');  // nothing written past the size given

    EXPECT_EQ(ProfileGetStringBuf(file, "A", "k", "", buf, sizeof buf), 6u);
    EXPECT_STREQ(buf, "abcdef");

    // Size 1 has room for the terminator alone, so the buffer becomes an empty string.
    EXPECT_EQ(ProfileGetStringBuf(file, "A", "k", "", buf, 1), 0u);
    EXPECT_STREQ(buf, "");

    std::memset(buf, '#', sizeof buf);
    // With size 0 not even a terminator may be written. The buffer was refilled just before,
    // because the NUL from the previous call would otherwise hide the difference.
    EXPECT_EQ(ProfileGetStringBuf(file, "A", "k", "", buf, 0), 0u);
    EXPECT_EQ(buf[0], '#');

    // A default is copied into the buffer and counted just as a found value is.
    EXPECT_EQ(ProfileGetStringBuf(file, "A", "missing", "dflt", buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "dflt");

    // 260-character buffers, as callers use them, against a very long value.
    WriteRaw(file, "[A]\nk=" + std::string(5000, 'v') + "\n");
    char path[260];
    EXPECT_EQ(ProfileGetStringBuf(file, "A", "k", "", path, sizeof path), 259u);
    EXPECT_EQ(std::string(path), std::string(259, 'v'));
}

TEST(ProfileRead, SectionKeysAndNames)
{
    TempDir dir;
    std::string file = dir / "a.ini";
    // The text gathers the awkward cases: a key before any section, a comment, a blank line, a key
    // repeated in another case, a key without '=', a repeated section, a section with an empty
    // name and a last line without an end.
    WriteRaw(file,
             "top=1\r\n"
             "[LINK]\r\n"
             "ITEM_1=a.asm\r\n"
             "; a comment\r\n"
             "\r\n"
             "ITEM_2=b.asm\r\n"
             "item_1=dup\r\n"
             "Bare\r\n"
             "[HEAD]\r\n"
             "ITEM_1=x.h\r\n"
             "[link]\r\n"
             "ITEM_9=late\r\n"
             "[]\r\n"
             "e=1");
    // Each key is listed once, in the spelling of its first line, so item_1 is dropped. Bare is
    // listed although ProfileGetString would give the default for it, and ITEM_9 is not, as it
    // stands in the second section of that name.
    EXPECT_EQ(ProfileGetSectionKeys(file, "Link"), (std::vector<std::string>{"ITEM_1", "ITEM_2", "Bare"}));
    EXPECT_EQ(ProfileGetSectionKeys(file, "HEAD"), (std::vector<std::string>{"ITEM_1"}));
    EXPECT_TRUE(ProfileGetSectionKeys(file, "NONE").empty());
    // The second [link] adds no name, and "[]" counts as a section whose name is empty.
    EXPECT_EQ(ProfileGetSectionNames(file), (std::vector<std::string>{"LINK", "HEAD", ""}));

    // Unlike the key list, the section read keeps duplicates: item_1 appears as its own entry. A
    // line without '=' comes back with an empty value.
    auto entries = ProfileGetSection(file, "link");
    std::vector<std::pair<std::string, std::string>> expected = {
        {"ITEM_1", "a.asm"}, {"ITEM_2", "b.asm"}, {"item_1", "dup"}, {"Bare", ""}};
    EXPECT_EQ(entries, expected);
}

// --- Writing --------------------------------------------------------------------------------------------------------

struct WriteCase {
    const char* what;
    std::string before;  // "\x01" for no file
    const char* section;
    // A nullptr key removes the whole section; a nullptr value together with a key removes that
    // key.
    const char* key;
    const char* value;
    std::string after;  // "\x01" for no file
};

// An empty string could not mark a missing file, because the last row of the table starts from a
// file that exists and is empty.
const std::string kNoFile = "\x01";

TEST(ProfileWrite, TableOfCases)
{
    // A write that changes something puts the whole file out again with LF line ends, while one
    // that changes nothing leaves the bytes alone, CR LF included. Setting a value touches the
    // first matching key of the first matching section, but deleting takes each match: removing x
    // from [A] also removes "X=3", and removing A also removes [a].
    const std::vector<WriteCase> cases = {
        {"creates the file", kNoFile, "INI", "Key", "Value", "[INI]\nKey=Value\n"},
        {"adds a key after the section's last line, keeping the rest",
         "; settings\n[A]\nx=1\n; note\n\n[B]\ny=2\n", "A", "z", "3",
         "; settings\n[A]\nx=1\n; note\nz=3\n\n[B]\ny=2\n"},
        {"replaces a value, keeping the key's spelling", "[A]\nMyKey = old\nother=1\n", "a", "MYKEY", "new",
         "[A]\nMyKey=new\nother=1\n"},
        {"replaces only the first of duplicate keys", "[A]\nk=1\nk=2\n", "A", "k", "9", "[A]\nk=9\nk=2\n"},
        {"appends a new section", "[A]\nx=1\n", "C", "k", "v", "[A]\nx=1\n[C]\nk=v\n"},
        {"CR LF file without final line end", "[A]\r\nx=1\r\n[B]\r\ny=2", "B", "z", "3",
         "[A]\nx=1\n[B]\ny=2\nz=3\n"},
        {"value trimmed", "[A]\n", "A", "k", "  spaced out \t", "[A]\nk=spaced out\n"},
        {"empty value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
        {"writes into the first of duplicate sections", "[A]\nx=1\n[B]\n[A]\ny=2\n", "A", "y", "3",
         "[A]\nx=1\ny=3\n[B]\n[A]\ny=2\n"},
        {"keys before any section stay", "loose=1\n[A]\nx=1\n", "A", "x", "2", "loose=1\n[A]\nx=2\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
        {"delete key: every line of it in the section", "[A]\nx=1\ny=2\nX=3\n[B]\nx=4\n", "A", "x", nullptr,
         "[A]\ny=2\n[B]\nx=4\n"},
        {"delete section: every section of the name", "[A]\nx=1\n; c\n[B]\ny=2\n[a]\nz=3\n", "A", nullptr,
         nullptr, "[B]\ny=2\n"},
        {"delete a missing key: nothing changes", "[A]\r\nx=1", "A", "q", nullptr, "[A]\r\nx=1"},
        {"delete a missing section: nothing changes", "[A]\r\nx=1", "Q", nullptr, nullptr, "[A]\r\nx=1"},
        {"delete in a missing file creates nothing", kNoFile, "A", "x", nullptr, kNoFile},
        {"delete a section of a missing file creates nothing", kNoFile, "A", nullptr, nullptr, kNoFile},
        {"same value: file untouched", "[A]\r\nx = 1\r\n", "A", "X", "1", "[A]\r\nx = 1\r\n"},
        {"section name trimmed", "", " A ", "k", "v", "[A]\nk=v\n"},
    };

    TempDir dir;
    int n = 0;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = dir / ("w" + std::to_string(n++) + ".ini");
        if (c.before != kNoFile)
            WriteRaw(file, c.before);
        // True is expected for the deletes that find nothing as well: the result says that the
        // file is in the wanted state, not that something was changed.
        EXPECT_TRUE(ProfileWriteString(file, c.section, c.key, c.value));
        if (c.after == kNoFile)
            EXPECT_FALSE(k7test::Exists(file));
        else
            EXPECT_EQ(ReadRaw(file), c.after);
    }
    // No temporary file left behind by any of them.
    for (const std::string& name : k7test::ListFolder(dir.path()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(ProfileWrite, RoundTripsAndKeepsLongLines)
{
    TempDir dir;
    std::string file = dir / "k7asm.ini";
    const std::string longLine = "path=" + std::string(200000, 'p');
    // The file starts with CR LF and a line of 200005 characters in a section that the writes do
    // not name. The first write turns the line ends into LF, but the long line, the comment and
    // the blank line must come through in their places.
    WriteRaw(file, "[OTHER]\r\n" + longLine + "\r\n; comment\r\n\r\n[INI]\r\nHighClock=3580000\r\n");

    ASSERT_TRUE(ProfileWriteString(file, "INI", "LowClock", "32768"));
    ASSERT_TRUE(ProfileWriteString(file, "WARNING", "MOVC", "Enable"));
    // The value is replaced where it stands, so HighClock keeps its spelling and stays before
    // LowClock, although it is written last.
    ASSERT_TRUE(ProfileWriteString(file, "ini", "highclock", "4000000"));

    EXPECT_EQ(ReadRaw(file), "[OTHER]\n" + longLine + "\n; comment\n\n[INI]\nHighClock=4000000\nLowClock=32768\n"
                             "[WARNING]\nMOVC=Enable\n");
    EXPECT_EQ(ProfileGetInt(file, "INI", "LowClock", 0), 32768);
    // The first five characters, "path=", are cut off to leave the value.
    EXPECT_EQ(ProfileGetString(file, "Other", "PATH", ""), longLine.substr(5));
    EXPECT_EQ(ProfileGetString(file, "WARNING", "MOVC", ""), "Enable");
}

TEST(ProfileWrite, UnchangedWriteDoesNotReplaceTheFile)
{
    TempDir dir;
    std::string file = dir / "a.ini";
    WriteRaw(file, "[A]\nk=v\n");
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    ASSERT_TRUE(ProfileWriteString(file, "A", "K", "v"));
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    // An equal inode number shows that no new file was renamed over the old one, which comparing
    // the content could not show.
    EXPECT_EQ(before.st_ino, after.st_ino);

    ASSERT_TRUE(ProfileWriteString(file, "A", "K", "w"));
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // replaced by rename
}

TEST(ProfileWrite, KeepsTheFileMode)
{
    TempDir dir;
    std::string file = dir / "a.ini";
    WriteRaw(file, "[A]\nk=v\n");
    // 0640 differs from the mode a new file usually gets, so a replacement that did not copy the
    // old mode would show.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(ProfileWriteString(file, "A", "k", "w"));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask removes the file type bits of st_mode and leaves the permission bits with
    // set-user-ID, set-group-ID and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Each refused text would change meaning once it was in a line. A line break would split the
// value, key "a=b" with value 1 would read back as a with value "b=1", ";x" would become a
// comment, and section "A]" would end at its first ']' and read as A.
TEST(ProfileWrite, RefusesWhatCannotBeReadBack)
{
    TempDir dir;
    std::string file = dir / "a.ini";
    const std::string before = "[A]\r\nk=v\r\n";
    WriteRaw(file, before);
    EXPECT_FALSE(ProfileWriteString(file, "A", "k", "two\nlines"));
    EXPECT_FALSE(ProfileWriteString(file, "A", "k", "cr\rhere"));
    EXPECT_FALSE(ProfileWriteString(file, "A", "a=b", "1"));
    EXPECT_FALSE(ProfileWriteString(file, "A", "[x", "1"));
    EXPECT_FALSE(ProfileWriteString(file, "A", ";x", "1"));
    EXPECT_FALSE(ProfileWriteString(file, "A", "", "1"));
    EXPECT_FALSE(ProfileWriteString(file, "A]", "k", "1"));
    EXPECT_FALSE(ProfileWriteString(file, "A\nB", "k", "1"));
    // One bad line refuses the whole call, so the good line k=1 is not written either.
    EXPECT_FALSE(ProfileWriteSection(file, "A", {"k=1", "bad\nline"}));
    // The CR LF ends make this comparison stricter: a refused call that still rewrote the same
    // lines would leave LF.
    EXPECT_EQ(ReadRaw(file), before);
}

TEST(ProfileWrite, FailedWritesReturnFalseAndKeepTheOldFile)
{
    TempDir dir;

    // A folder that does not exist: false, and nothing is created.
    std::string nowhere = dir / "no/such/folder/a.ini";
    EXPECT_FALSE(ProfileWriteString(nowhere, "A", "k", "v"));
    EXPECT_FALSE(k7test::Exists(dir / "no"));

    // A read-only file (no write permission bits) is not replaced, even by root.
    std::string readOnly = dir / "ro.ini";
    WriteRaw(readOnly, "[A]\nk=old\n");
    // Replacing a file by rename needs write permission on the folder, not on the file, so the
    // system alone would let it through. The refusal has to come from looking at the file's own
    // permission bits.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    EXPECT_FALSE(ProfileWriteString(readOnly, "A", "k", "new"));
    EXPECT_FALSE(ProfileWriteString(readOnly, "A", "k", nullptr));
    EXPECT_EQ(ReadRaw(readOnly), "[A]\nk=old\n");

    // A path that is a folder.
    std::string folder = dir / "sub.ini";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    EXPECT_FALSE(ProfileWriteString(folder, "A", "k", "v"));

    // A file below something that is not a folder.
    std::string notFolder = dir / "ro.ini/x.ini";
    EXPECT_FALSE(ProfileWriteString(notFolder, "A", "k", "v"));

    // The exact list also proves that none of the failed writes left a temporary file.
    EXPECT_EQ(k7test::ListFolder(dir.path()), (std::vector<std::string>{"ro.ini", "sub.ini"}));
}

TEST(ProfileWrite, UnwritableFolderReturnsFalseAndKeepsTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write into any folder";
    TempDir dir;
    std::string sub = dir / "locked";
    ASSERT_EQ(mkdir(sub.c_str(), 0777), 0);
    std::string file = sub + "/a.ini";
    WriteRaw(file, "[A]\nk=old\n");
    // Without write permission on the folder no temporary file can be made and no rename can be
    // done, although the file itself stays writable.
    ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
    EXPECT_FALSE(ProfileWriteString(file, "A", "k", "new"));
    EXPECT_EQ(ReadRaw(file), "[A]\nk=old\n");
    chmod(sub.c_str(), 0755);
}

// A write that fails half-way (the file-size limit stops it): false, the old file intact, no temporary file.
TEST(ProfileWrite, WriteErrorMidFileKeepsTheOldFile)
{
    TempDir dir;
    std::string file = dir / "big.ini";
    const std::string before = "[A]\nk=old\n";
    WriteRaw(file, before);

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the file-size limit raises SIGXFSZ, which ends the process by default. When it
    // is ignored, the write call fails with an error instead, and that is the path to be tested.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. Keeping the hard limit as it was lets the saved value be
    // restored without privileges. The new content has over 100000 bytes, so it meets the limit of
    // 1000 part way.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    bool ok = ProfileWriteString(file, "A", "k", std::string(100000, 'n').c_str());

    // Limit and signal handling belong to the whole process, so both are put back before the
    // result is checked; otherwise the test framework's own file output could be cut too.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadRaw(file), before);
    EXPECT_EQ(k7test::ListFolder(dir.path()), (std::vector<std::string>{"big.ini"}));
}

TEST(ProfileWrite, UnreadableOldFileIsNotOverwritten)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may read any file";
    TempDir dir;
    std::string file = dir / "a.ini";
    WriteRaw(file, "[A]\nk=old\nother=keep\n");
    // Setting a key means reading the file, changing one line and writing it all back. If an
    // unreadable file were treated as an empty one, the line other=keep would be lost.
    ASSERT_EQ(chmod(file.c_str(), 0200), 0);  // writable, not readable
    EXPECT_FALSE(ProfileWriteString(file, "A", "k", "new"));
    chmod(file.c_str(), 0644);
    EXPECT_EQ(ReadRaw(file), "[A]\nk=old\nother=keep\n");
}

TEST(ProfileWrite, DeleteHelpersAndWriteSection)
{
    TempDir dir;
    std::string file = dir / "p.prj";
    WriteRaw(file, "[INI]\nOPEN_FILE=main.asm\n\n[LINK]\nITEM_1=a.asm\nITEM_2=b.asm\nITEM_3=c.asm\n\n[HEAD]\nITEM_1=h\n");

    EXPECT_TRUE(ProfileDeleteKey(file, "link", "item_3"));
    EXPECT_EQ(ProfileGetString(file, "LINK", "ITEM_3", "gone"), "gone");

    // Rewriting an item list the way the project does: delete the section, then write the items.
    EXPECT_TRUE(ProfileDeleteSection(file, "LINK"));
    // The section no longer exists, so it is made anew at the end of the file, which is why [LINK]
    // follows [HEAD] in the final text.
    EXPECT_TRUE(ProfileWriteString(file, "LINK", "ITEM_1", "z.asm"));
    EXPECT_EQ(ProfileGetSectionKeys(file, "LINK"), (std::vector<std::string>{"ITEM_1"}));

    // An existing section is filled again where it stands. Lines are trimmed at both ends and
    // empty ones dropped, but blanks around '=' stay: " ITEM_2 = y.h " is stored as "ITEM_2 =
    // y.h".
    EXPECT_TRUE(ProfileWriteSection(file, "HEAD", {"ITEM_1=x.h", " ITEM_2 = y.h ", ""}));
    EXPECT_TRUE(ProfileWriteSection(file, "NEW", {"a=1"}));
    EXPECT_EQ(ReadRaw(file), "[INI]\nOPEN_FILE=main.asm\n\n[HEAD]\nITEM_1=x.h\nITEM_2 = y.h\n[LINK]\nITEM_1=z.asm\n"
                             "[NEW]\na=1\n");
}

TEST(ProfileWrite, ARewrittenSectionMovesToTheEndInOneWrite)
{
    TempDir dir;
    // A null before means that the file does not exist when the call is made.
    struct Case {
        const char* before;
        std::vector<std::string> lines;
        const char* after;
    };
    const Case cases[] = {
        // Every section of the name goes, duplicates and their blank lines too; the new one ends the file.
        {"[W]\nVAR_0=old\n\n[O]\nx=1\n[w]\nVAR_9=dup\n", {"VAR_0=a", " VAR_1 = b ", ""},
         "[O]\nx=1\n[W]\nVAR_0=a\nVAR_1 = b\n"},
        // No lines: the section is only removed.
        {"[A]\nk=1\n[W]\nVAR_0=old\n[B]\nk=2\n", {}, "[A]\nk=1\n[B]\nk=2\n"},
        {"[A]\nk=1\n", {}, "[A]\nk=1\n"},
        // A missing file is made; a section already last with the same lines stays as it is.
        {nullptr, {"IncludeSortName=TRUE"}, "[W]\nIncludeSortName=TRUE\n"},
        {"[A]\nk=1\n[W]\nv=1\n", {"v=1"}, "[A]\nk=1\n[W]\nv=1\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = dir / ("rewrite" + std::to_string(n++) + ".ini");
        if (c.before)
            WriteRaw(file, c.before);
        // The counter has already been raised here, so a failure with rewrite0.ini is reported as
        // 1.
        EXPECT_TRUE(ProfileRewriteSectionAtEnd(file, "W", c.lines)) << n;
        EXPECT_EQ(ReadRaw(file), c.after) << n;
    }

    // A line with a line break is refused before anything is written.
    const std::string file = dir / "refused.ini";
    WriteRaw(file, "[W]\nVAR_0=keep\n[A]\nk=1\n");
    EXPECT_FALSE(ProfileRewriteSectionAtEnd(file, "W", {"VAR_0=a", "bad\nline"}));
    EXPECT_FALSE(ProfileRewriteSectionAtEnd(file, "W]", {"VAR_0=a"}));
    EXPECT_EQ(ReadRaw(file), "[W]\nVAR_0=keep\n[A]\nk=1\n");

    // A file that cannot be replaced keeps the old section: it is never deleted without the new one written.
    const std::string readOnly = dir / "ro.ini";
    WriteRaw(readOnly, "[W]\nVAR_0=keep\n[A]\nk=1\n");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    EXPECT_FALSE(ProfileRewriteSectionAtEnd(readOnly, "W", {"VAR_0=new"}));
    EXPECT_EQ(ReadRaw(readOnly), "[W]\nVAR_0=keep\n[A]\nk=1\n");
}

// Each write reads the file, changes it and replaces it. Unless those steps are held together as
// one, two threads could start from the same content and the later replacement would drop the key
// of the other.
TEST(ProfileWrite, ConcurrentWritersLoseNothing)
{
    TempDir dir;
    std::string file = dir / "shared.ini";
    constexpr int kPerThread = 40;
    auto writer = [&](const char* prefix) {
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_TRUE(ProfileWriteString(file, "S", (std::string(prefix) + std::to_string(i)).c_str(),
                                           std::to_string(i).c_str()));
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    // The prefixes keep the names apart, so 2 * 40 = 80 different keys must be there; a lost
    // update would leave fewer.
    EXPECT_EQ(ProfileGetSectionKeys(file, "S").size(), 2u * kPerThread);
    EXPECT_EQ(ProfileGetInt(file, "S", "a39", -1), 39);
    EXPECT_EQ(ProfileGetInt(file, "S", "b39", -1), 39);
}

}  // namespace

namespace {

// The batch is not passed to the write functions: while it lives, calls that name its file work on
// its pending lines, and Commit puts them into the file. The inner blocks end one batch before the
// next begins on the same file.
TEST(ProfileBatch, WritesTheFileOnceWithEveryChange)
{
    TempDir dir;
    const std::string file = dir / "p.prj";
    const std::string other = dir / "other.ini";
    WriteRaw(file, "[A]\nk=1\n");
    {
        ProfileBatch batch(file);
        EXPECT_TRUE(ProfileWriteString(file, "A", "k", "2"));
        EXPECT_TRUE(ProfileWriteSection(file, "B", {"x=1", "y=2"}));
        EXPECT_TRUE(ProfileRewriteSectionAtEnd(file, "C", {"z=3"}));
        EXPECT_TRUE(ProfileWriteString(other, "O", "k", "v"));  // another file is written at once
        // Reads see the batch; the file is as it was until the commit.
        EXPECT_EQ(ProfileGetString(file, "A", "k"), "2");
        EXPECT_EQ(ProfileGetSectionKeys(file, "B"), (std::vector<std::string>{"x", "y"}));
        EXPECT_EQ(ReadRaw(file), "[A]\nk=1\n");
        EXPECT_EQ(ReadRaw(other), "[O]\nk=v\n");
        // The count is taken after the write to the other file, so the syncs of that write are not
        // included.
        const unsigned long before = AppAtomicSyncCount();
        EXPECT_TRUE(batch.Commit());
        EXPECT_EQ(AppAtomicSyncCount() - before, 2u);  // one replacement: the file and its folder
    }
    EXPECT_EQ(ReadRaw(file), "[A]\nk=2\n[B]\nx=1\ny=2\n[C]\nz=3\n");

    // Not committed: nothing is written.
    {
        ProfileBatch batch(file);
        EXPECT_TRUE(ProfileWriteString(file, "A", "k", "3"));
    }
    EXPECT_EQ(ReadRaw(file), "[A]\nk=2\n[B]\nx=1\ny=2\n[C]\nz=3\n");

    // A refused write fails the batch: the commit writes none of the changes, also those made before it.
    {
        ProfileBatch batch(file);
        EXPECT_TRUE(ProfileWriteString(file, "A", "k", "4"));
        EXPECT_FALSE(ProfileWriteSection(file, "B", {"bad\rline"}));
        EXPECT_FALSE(ProfileWriteString(file, "D", "k", "5"));  // after a refusal nothing more is taken
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(ReadRaw(file), "[A]\nk=2\n[B]\nx=1\ny=2\n[C]\nz=3\n");

    // Edits that leave the lines as they were (a list deleted and written again) write nothing.
    {
        ProfileBatch batch(file);
        EXPECT_TRUE(ProfileDeleteSection(file, "B"));
        EXPECT_TRUE(ProfileRewriteSectionAtEnd(file, "C", {"z=3"}));
        EXPECT_TRUE(ProfileWriteSection(file, "B", {"x=1", "y=2"}));
        // Deleting B leaves A, C; writing B again gives A, C, B; moving C to the end restores A,
        // B, C. Commit therefore has to compare the final lines with the file, not merely note
        // that edits took place.
        EXPECT_TRUE(ProfileRewriteSectionAtEnd(file, "C", {"z=3"}));
        const unsigned long before = AppAtomicSyncCount();
        EXPECT_TRUE(batch.Commit());
        EXPECT_EQ(AppAtomicSyncCount(), before);
    }
    EXPECT_EQ(ReadRaw(file), "[A]\nk=2\n[B]\nx=1\ny=2\n[C]\nz=3\n");

    // A file that cannot be replaced: the commit fails and the file stays.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    {
        ProfileBatch batch(file);
        // Inside a batch a write to a read-only file still returns true, because only the pending
        // lines change. The failure shows up at Commit, so its result must be checked.
        EXPECT_TRUE(ProfileWriteString(file, "A", "k", "6"));
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(ReadRaw(file), "[A]\nk=2\n[B]\nx=1\ny=2\n[C]\nz=3\n");
}

// Reading drops one pair of matching quotes around a value and trims blanks outside them. A value
// with a blank at either end, or already in a pair of quotes, therefore needs one more pair: "x"
// in double quotes is stored with two on each side, and the read takes off the outer one.
TEST(ProfileValues, QuotedValuesReadBackAsTheyWere)
{
    TempDir dir;
    const std::string file = dir / "q.ini";
    struct Case {
        std::string value;
        std::string stored;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"quote ", "\"quote \""},
        {" lead", "\" lead\""},
        {"\t", "\"\t\""},
        {"\"x\"", "\"\"x\"\""},
        {"'a'", "''a''"},
        {"\"b'", "\"b'"},  // no pair: as it stands
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ProfileQuotedValue(c.value), c.stored);
        ASSERT_TRUE(ProfileWriteString(file, "S", "k", ProfileQuotedValue(c.value).c_str()));
        // The default differs from the values in the table, so for the empty value this shows that
        // the key was found and not replaced by the default.
        EXPECT_EQ(ProfileGetString(file, "S", "k", "default"), c.value);
    }
    // A line break cannot be stored in a line: the value ends before it.
    EXPECT_EQ(ProfileQuotedValue("two\nlines"), "two");
    // The cut at the line break comes first and leaves "end " with a trailing blank, which then
    // calls for quotes.
    EXPECT_EQ(ProfileQuotedValue("end \r\n"), "\"end \"");
    using namespace std::string_literals;
    // The s suffix makes a std::string that keeps the NUL in the middle; a plain literal would end
    // there. The value is cut at the first NUL or line break and to size - 1 characters, so 300
    // characters with size 260 become 259, and size 1 leaves nothing.
    EXPECT_EQ(ProfileBufferValue("count \0junk"s, 260), "count ");
    EXPECT_EQ(ProfileBufferValue("\0x"s, 260), "");
    EXPECT_EQ(ProfileBufferValue("b\rf[1]", 260), "b");
    EXPECT_EQ(ProfileBufferValue("\rx", 260), "");
    EXPECT_EQ(ProfileBufferValue(std::string(300, 'v'), 260), std::string(259, 'v'));
    EXPECT_EQ(ProfileBufferValue("abc", 1), "");
}

TEST(ProfileValues, ASectionReadOnceGivesWhatEachKeyReadGives)
{
    TempDir dir;
    const std::string file = dir / "r.ini";
    WriteRaw(file, "[A]\nk=1\nK=2\nq=\"x \"\nnovalue\nempty=\n[B]\nb=3\n[a]\nlate=4\n");
    const ProfileSectionReader reader(file, " a ");
    // Besides spellings of k, the list has b from another section and late from the second [a].
    // Both must give the default, as the reader covers the first matching section alone.
    for (const char* key : {"k", "K", " k ", "q", "novalue", "empty", "b", "late", "missing"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(reader.Get(key, "dflt "), ProfileGetString(file, "A", key, "dflt "));
    }
    // Fixed values back up the comparison above, which would also hold if both ways of reading
    // were wrong alike.
    EXPECT_EQ(reader.Get("k"), "1");
    EXPECT_EQ(reader.Get("q"), "x ");
    EXPECT_EQ(ProfileSectionReader(dir / "none.ini", "A").Get("k", "d"), "d");
}

TEST(ProfileWrite, ASectionKeepsTheTrailingBlanksOfItsLinesWhenAsked)
{
    TempDir dir;
    const std::string file = dir / "t.ini";
    // The option affects trailing blanks only: leading ones are still removed, and a line of
    // nothing but blanks is still dropped.
    ASSERT_TRUE(ProfileRewriteSectionAtEnd(file, "R", {"  A B ", "C", "   "}, ProfileLineEnds::kTrailingBlanksKept));
    EXPECT_EQ(ReadRaw(file), "[R]\nA B \nC\n");
    ASSERT_TRUE(ProfileRewriteSectionAtEnd(file, "R", {"A B ", "C"}));
    EXPECT_EQ(ReadRaw(file), "[R]\nA B\nC\n");
}

}  // namespace
