// Paths: the path helpers, the case-insensitive lookup, and atomic whole-file writes.
#include "platform/paths.h"

#include "platform_test_util.h"

#include <cctype>
#include <csignal>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

using k7test::ReadRaw;
using k7test::TempDir;
using k7test::WriteRaw;

namespace {

struct StrCase {
    std::string got;
    std::string expected;
    const char* what;
};

void Check(const std::vector<StrCase>& cases)
{
    for (const StrCase& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(Paths, Normalize)
{
    Check({
        {AppNormalizePath("D:\\A\\B.ASM"), "/A/B.ASM", "drive and backslashes"},
        {AppNormalizePath("a\\b/c"), "a/b/c", "mixed separators"},
        {AppNormalizePath("c:x.asm"), "x.asm", "drive-relative"},
        {AppNormalizePath("$:\\SYMBOL\\X.SYM"), "$:/SYMBOL/X.SYM", "program-folder marker is no drive"},
        {AppNormalizePath("1:x"), "1:x", "a digit is no drive"},
        {AppNormalizePath(""), "", "empty"},
        {AppNormalizePath("/usr/x"), "/usr/x", "Linux path unchanged"},
    });
}

TEST(Paths, SplitAndMake)
{
    PathParts p = AppSplitPath("D:\\A.B\\C\\name.tar.gz");
    EXPECT_EQ(p.dir, "/A.B/C/");
    EXPECT_EQ(p.name, "name.tar");
    EXPECT_EQ(p.ext, ".gz");
    p = AppSplitPath("NOEXT");
    EXPECT_EQ(p.dir, "");
    EXPECT_EQ(p.name, "NOEXT");
    EXPECT_EQ(p.ext, "");
    p = AppSplitPath("/a.b/c");
    EXPECT_EQ(p.name, "c");
    EXPECT_EQ(p.ext, "");
    Check({
        {AppMakePath("/a", "b", "c"), "/a/b.c", "separator and dot inserted"},
        {AppMakePath("/a/", "b", ".c"), "/a/b.c", "nothing doubled"},
        {AppMakePath("", "b", ""), "b", "parts left out"},
    });
}

TEST(Paths, FullPath)
{
    k7test::CwdGuard cwd;
    TempDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::string here = k7test::CurrentFolder();
    Check({
        {*AppFullPath("/a/./b/../c"), "/a/c", "folded"},
        {*AppFullPath("/../x"), "/x", "above the root stays at the root"},
        {*AppFullPath("/a//b/"), "/a/b/", "folder form kept"},
        {*AppFullPath("sub\\x.asm"), here + "/sub/x.asm", "relative to the current folder"},
        {*AppFullPath("D:..\\x"), AppNormalizePath(here.substr(0, here.rfind('/'))) + "/x", "drive dropped"},
    });
    EXPECT_FALSE(AppFullPath(""));
}

TEST(Paths, FileName)
{
    Check({
        {AppPathFileName("NAME.ASM"), "NAME.ASM", "no folder"},
        {AppPathFileName("D:\\A\\"), "", "folder only"},
        {AppPathFileName("/a/b/c.x"), "c.x", "Linux path"},
        {AppPathFileName("a\\b"), "b", "backslash"},
    });
}

TEST(Paths, ExtensionEditors)
{
    Check({
        {AppPathWithExt("D:\\A\\B.ASM", ".LST"), "/A/B.LST", "with dot"},
        {AppPathWithExt("D:\\A\\B.ASM", "LST"), "/A/B.LST", "dot inserted"},
        {AppPathWithExt("D:\\A\\B.ASM", nullptr), "/A/B", "null removes"},
        {AppPathWithExt("/x/CHIP.SYM", ".BOL"), "/x/CHIP.BOL", "SYM to BOL"},
        {AppPathWithExt("/a.b/c", ".x"), "/a.b/c.x", "dot in a folder is no extension"},
        {AppPathWithExt("x.tar.gz", ".bz"), "x.tar.bz", "last dot"},
        {AppPathChangeExtTo("/p/NAME.ASM", ".ERR"), "/p/NAME.ERR", "ChangeExtTo"},
        {AppPathToSubfolderExt("D:\\A\\B.ASM", "OBJ", ".OBJ"), "/A/OBJ/B.OBJ", "path example"},
        {AppPathToSubfolderExt("B.ASM", "OBJ", ".LIB"), "OBJ/B.LIB", "no folder"},
        {AppPathToSubfolderExt("/a/B.ASM", "OBJ/", "LIB"), "/a/OBJ/B.LIB", "no doubled separator, dot inserted"},
    });
    EXPECT_EQ(AppPathHasExt("X.asm", {".ASM", ".INC"}), 1);
    EXPECT_EQ(AppPathHasExt("X.Inc", {".ASM", ".INC"}), 1);
    EXPECT_EQ(AppPathHasExt("X", {".ASM"}), 0);
    EXPECT_EQ(AppPathHasExt("X", {".ASM", ""}), 1);
    EXPECT_EQ(AppPathHasExt("dir.asm/X", {".ASM"}), 0);
    EXPECT_EQ(AppPathHasExt("X.BIT", {".bit"}), 1);
}

TEST(Paths, ConcatReplaceNameFolderUp)
{
    Check({
        {AppPathConcat("K7ASM", ".IN2"), "K7ASM.IN2", "settings-file name"},
        {AppPathConcat("/a/", "b\\c"), "/a/b/c", "separators"},
        {AppPathReplaceName("/a/b/x.asm", "y.inc"), "/a/b/y.inc", "name replaced"},
        {AppPathReplaceName("D:\\a\\x.asm", "sub\\y"), "/a/sub/y", "name with folder"},
        {AppPathReplaceName("x.asm", "y"), "y", "no folder"},
        {AppPathFolderUp("D:\\A\\B\\E\\X.ASM", 0), "/A/B/E/", "n = 0"},
        {AppPathFolderUp("D:\\A\\B\\E\\X.ASM", 1), "/A/B/", "n = 1"},
        {AppPathFolderUp("D:\\A\\B\\E\\X.ASM", 2), "/A/", "n = 2"},
        {AppPathFolderUp("D:\\A\\B\\E\\X.ASM", 3), "/", "n = 3: the root"},
        {AppPathFolderUp("D:\\A\\B\\E\\X.ASM", 9), "/", "past the root"},
        {AppPathFolderUp("/A/B/", 0), "/A/B/", "a folder path"},
        {AppPathFolderUp("X.ASM", 0), "", "no folder: the current one"},
        {AppPathFolderUp("X.ASM", 1), "../", "relative, up"},
        {AppPathFolderUp("../X", 1), "../../", "up from .."},
        {AppPathFolderUp("a/./X", 1), "", "dot skipped"},
        {AppPathFolderUp("a/b/OBJ/M.LIB", 1), "a/b/", "source folder of a module"},
    });
}

TEST(Paths, ProgramFolderBuilders)
{
    k7test::ProgramFolderGuard guard;
    AppSetProgramFolder("C:\\prog");
    EXPECT_EQ(g_ProgramFolder, "/prog/");
    Check({
        {AppProgramRelPath("SYMBOL\\X.SYM"), "/prog/SYMBOL/X.SYM", "relative"},
        {AppProgramRelPath("\\X.INC"), "/prog/X.INC", "leading separator after $:"},
        {AppProgramFilePath("USE_INC2", "*.INC", nullptr), "/prog/USE_INC2/*.INC", "path example"},
        {AppProgramFilePath(nullptr, "X", ".Y"), "/prog/X.Y", "no subfolder"},
        {AppProgramFilePath("DLL", "QueltUSB", ".DLL"), "/prog/DLL/QueltUSB.DLL", "library"},
        {AppProgramFilePath("SYMBOL\\", "X", ".SYM"), "/prog/SYMBOL/X.SYM", "subfolder with separator"},
        {AppPathInProgramFolder("/a/b/QL3Readme.TXT"), "/prog/QL3Readme.TXT", "own folder dropped"},
        {AppPathUnderProgramFolder("SYMBOL\\X.SYM"), "/prog/SYMBOL/X.SYM", "path example"},
        {AppPathUnderProgramFolder("D:\\SYMBOL\\X.SYM"), "/prog/SYMBOL/X.SYM", "drive dropped"},
        {AppPathInProgramSubfolder("X.SYM", "SYMBOL"), "/prog/SYMBOL/X.SYM", "subfolder"},
        {AppPathInProgramSubfolder("a\\X.SYM", "SYMBOL"), "/prog/SYMBOL/a/X.SYM", "subfolder and folder part"},
        {AppBitFilePath("cfg.bit"), "/prog/BIT/cfg.bit", "BIT"},
    });

    AppSetProgramFolder("/prog/");
    EXPECT_EQ(g_ProgramFolder, "/prog/");
    AppSetProgramFolder("");
    EXPECT_EQ(g_ProgramFolder, "");
    EXPECT_EQ(AppProgramRelPath("X"), "X");  // without a program folder, relative to the current folder
}

TEST(Paths, InitProgramFolderIsTheExecutablesFolder)
{
    k7test::ProgramFolderGuard guard;
    g_ProgramFolder.clear();
    ASSERT_TRUE(AppInitProgramFolder());
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(g_ProgramFolder, exe.substr(0, exe.rfind('/') + 1));
}

TEST(Paths, EncodeRelative)
{
    k7test::ProgramFolderGuard guard;
    AppSetProgramFolder("/prog");
    Check({
        {AppPathEncodeRelative("/proj/src/a.asm", "/proj/"), "src/a.asm", "inside the base"},
        {AppPathEncodeRelative("/PROJ/src/a.asm", "/proj/"), "src/a.asm", "case ignored"},
        {AppPathEncodeRelative("\\proj\\src\\a.asm", "/proj/"), "src/a.asm", "backslashes"},
        {AppPathEncodeRelative("/prog/INC/x.inc", "/proj/"), "\x01INC/x.inc", "program folder"},
        {AppPathEncodeRelative("/Prog/x.inc", "/proj/"), "\x01x.inc", "program folder, case ignored"},
        {AppPathEncodeRelative("/other/x", "/proj/"), "/other/x", "elsewhere"},
        {AppPathEncodeRelative("/proj/a", "/proj"), "/a", "base without separator: rest keeps it"},
        {AppPathEncodeRelative("/projx/a", "/proj"), "/projx/a", "only at a folder boundary"},
        {AppPathEncodeRelative("/prog/a", "/prog/"), "a", "base is the program folder"},
    });
}

TEST(Paths, MakePathRelativeTo)
{
    k7test::CwdGuard cwd;
    TempDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::string here = k7test::CurrentFolder() + "/";

    k7test::MessageBoxCapture boxes;
    std::string p = "src/a.asm";
    AppMakePathRelativeTo(p, here);
    EXPECT_EQ(p, "src/a.asm");

    p = here + "src/../b.asm";
    AppMakePathRelativeTo(p, here);
    EXPECT_EQ(p, "b.asm");

    std::string upper = here;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    p = here + "c.asm";
    AppMakePathRelativeTo(p, upper);
    EXPECT_EQ(p, "c.asm");

    p = "/elsewhere/x.asm";
    AppMakePathRelativeTo(p, here);
    EXPECT_EQ(p, "/elsewhere/x.asm");

    p = "d.asm";  // an empty base: every path lies in it, so the path becomes absolute
    AppMakePathRelativeTo(p, "");
    EXPECT_EQ(p, here + "d.asm");

    p = "../x.asm";  // absolute form lies outside: the path stays as given
    AppMakePathRelativeTo(p, here);
    EXPECT_EQ(p, "../x.asm");
    EXPECT_TRUE(boxes.boxes.empty());

    // The current folder is gone: the path cannot be made absolute.
    std::string gone = dir / "gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0777), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    p = "x.asm";
    AppMakePathRelativeTo(p, here);
    EXPECT_EQ(p, "x.asm");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "x.asm not found in the path");
    EXPECT_EQ(boxes.boxes[0].type, static_cast<unsigned>(kMbIconQuestion));
}

// --- Files and folders ----------------------------------------------------------------------------------------------

TEST(Paths, FileExistsAndNotOlder)
{
    TempDir dir;
    std::string a = dir / "a.asm", b = dir / "b.lib";
    WriteRaw(a, "x");
    WriteRaw(b, "y");
    EXPECT_EQ(AppFileExists(a), 1);
    EXPECT_EQ(AppFileExists(dir / "A.ASM"), 0);  // exact name
    EXPECT_EQ(AppFileExists(dir / "none"), 0);
    EXPECT_EQ(AppFileExists(dir.path()), 0);  // a folder is not a file

    auto setTime = [](const std::string& path, long sec, long nsec) {
        struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    setTime(a, 1000, 0);
    setTime(b, 2000, 0);
    EXPECT_EQ(AppFileNotOlder(a, b), 0);
    EXPECT_EQ(AppFileNotOlder(b, a), 1);
    setTime(b, 1000, 0);
    EXPECT_EQ(AppFileNotOlder(a, b), 1);  // equal times: not older
    setTime(b, 1000, 500);
    EXPECT_EQ(AppFileNotOlder(a, b), 0);  // sub-second resolution
    EXPECT_EQ(AppFileNotOlder(a, dir / "missing"), 1);
    EXPECT_EQ(AppFileNotOlder(dir / "missing", b), 1);
}

// Only a regular file is read as one: a FIFO (whose open waits for a writer and whose reads wait for data), a
// device that never ends and a folder are refused at once, also behind a symbolic link.
TEST(Paths, OnlyARegularFileIsOpenedForReading)
{
    TempDir dir;
    WriteRaw(dir / "file.asm", "x");
    ASSERT_EQ(mkfifo((dir / "fifo.asm").c_str(), 0600), 0);
    // A writer holds the FIFO open, so that an open that took it for a file would not wait but succeed.
    const int writer = open((dir / "fifo.asm").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(symlink("/dev/zero", (dir / "zero.asm").c_str()), 0);
    ASSERT_EQ(symlink("file.asm", (dir / "link.asm").c_str()), 0);
    std::filesystem::create_directory(dir / "dir.asm");

    struct Case {
        const char* name;
        bool regular;
    };
    for (const Case& c : {Case{"file.asm", true}, Case{"link.asm", true}, Case{"fifo.asm", false},
                          Case{"zero.asm", false}, Case{"dir.asm", false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        EXPECT_EQ(AppFileExists(path), c.regular ? 1 : 0);
        std::FILE* f = AppOpenRegularFile(path, "rb");
        EXPECT_EQ(f != nullptr, c.regular);
        if (f)
            std::fclose(f);
        f = AppOpenFileNoCase(path, "rb");
        EXPECT_EQ(f != nullptr, c.regular);
        if (f)
            std::fclose(f);
    }
    EXPECT_EQ(ReadWholeFile(dir / "link.asm"), std::optional<std::string>("x"));
    EXPECT_FALSE(ReadWholeFile(dir / "zero.asm"));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(ReadWholeFile(dir / "dir.asm"));
    EXPECT_EQ(errno, EISDIR);
    close(writer);
}

TEST(Paths, MakeSubfolderAndFileFolder)
{
    TempDir dir;
    std::string out;
    EXPECT_EQ(AppMakeSubfolder(dir / "NAME.ASM", "BACKUP", &out), 0);
    EXPECT_EQ(out, dir / "BACKUP/");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "BACKUP"));
    out.clear();
    EXPECT_EQ(AppMakeSubfolder(dir / "NAME.ASM", "BACKUP", &out), -1);  // exists
    EXPECT_EQ(out, dir / "BACKUP/");
    EXPECT_EQ(AppMakeSubfolder(dir / "no/NAME.ASM", "OBJ", nullptr), -1);  // parent missing
    EXPECT_EQ(AppMakeSubfolder(dir.path() + "\\X.ASM", "OBJ"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "OBJ"));

    EXPECT_EQ(AppMakeFileFolder(dir / "LCD/model.lcd"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "LCD"));
    EXPECT_EQ(AppMakeFileFolder(dir / "LCD/model.lcd"), -1);
    EXPECT_EQ(AppMakeFileFolder("plain.lcd"), -1);
}

TEST(Paths, ChdirToFileFolder)
{
    k7test::CwdGuard cwd;
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "Src").c_str(), 0777), 0);
    std::string real = std::filesystem::canonical(dir.path()).string();

    EXPECT_EQ(AppChdirToFileFolder(dir / "Src/main.asm"), 1);
    EXPECT_EQ(k7test::CurrentFolder(), real + "/Src");
    EXPECT_EQ(AppChdirToFileFolder("other.asm"), 1);  // no folder part: stays
    EXPECT_EQ(k7test::CurrentFolder(), real + "/Src");
    EXPECT_EQ(AppChdirToFileFolder(dir.path() + "\\SRC\\main.asm"), 1);  // case-insensitive fallback
    EXPECT_EQ(k7test::CurrentFolder(), real + "/Src");
    EXPECT_EQ(AppChdirToFileFolder(dir / "missing/x.asm"), 0);
    EXPECT_EQ(k7test::CurrentFolder(), real + "/Src");
}

// --- Case-insensitive lookup -------------------------------------------------------------------------------------

TEST(Paths, FindFileNoCase)
{
    k7test::CwdGuard cwd;
    TempDir dir;
    WriteRaw(dir / "Inc/MACRO.INC", "m");
    WriteRaw(dir / "Inc/Deep/File.TXT", "f");
    WriteRaw(dir / "Two/abc.inc", "lower");
    WriteRaw(dir / "Two/ABC.INC", "upper");
    WriteRaw(dir / "plain", "p");
    WriteRaw(dir / "case/x", "dir-x");  // "case" folder, and a file "CASE" beside it
    WriteRaw(dir / "CASE", "file");

    struct LookupCase {
        std::string path;
        std::optional<std::string> expected;
        const char* what;
    };
    const std::vector<LookupCase> cases = {
        {dir / "Inc/MACRO.INC", dir / "Inc/MACRO.INC", "exact"},
        {dir / "Inc/Macro.inc", dir / "Inc/MACRO.INC", "file name case"},
        {dir / "INC/macro.INC", dir / "Inc/MACRO.INC", "folder and file case"},
        {dir.path() + "\\inc\\deep\\file.txt", dir / "Inc/Deep/File.TXT", "nested, backslashes"},
        {dir / "Two/abc.inc", dir / "Two/abc.inc", "exact name preferred"},
        {dir / "Two/Abc.Inc", dir / "Two/ABC.INC", "several matches: first in byte order"},
        {dir / "Inc/missing.inc", std::nullopt, "missing file"},
        {dir / "Nope/MACRO.INC", std::nullopt, "missing folder"},
        {dir / "plain/x", std::nullopt, "a file used as a folder"},
        {dir / "Case/X", dir / "case/x", "a folder matched past a file of the same name"},
        {dir / "CASE/x", dir / "case/x", "an exact name that is a file is no folder"},
        {dir / "Inc/../plain", dir / "Inc/../plain", "dot-dot kept"},
        {dir / "INC/../PLAIN", dir / "Inc/../plain", "dot-dot kept, others matched"},
    };
    for (const LookupCase& c : cases)
        EXPECT_EQ(AppFindFileNoCase(c.path), c.expected) << c.what;

    // Relative to the current folder.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(AppFindFileNoCase("inc\\macro.inc"), std::optional<std::string>("Inc/MACRO.INC"));
    EXPECT_EQ(AppFindFileNoCase("./inc/macro.inc"), std::optional<std::string>("./Inc/MACRO.INC"));
    EXPECT_FALSE(AppFindFileNoCase(""));

    std::string actual;
    std::FILE* f = AppOpenFileNoCase("INC/Macro.Inc", "rb", &actual);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(actual, "Inc/MACRO.INC");
    char c = 0;
    EXPECT_EQ(std::fread(&c, 1, 1, f), 1u);
    EXPECT_EQ(c, 'm');
    std::fclose(f);
    EXPECT_EQ(AppOpenFileNoCase("inc", "r"), nullptr);             // a folder
    EXPECT_EQ(AppOpenFileNoCase("inc/none.inc", "r"), nullptr);    // missing
    EXPECT_EQ(AppOpenFileNoCase("inc/macro.inc", "wb"), nullptr);  // reading only
    EXPECT_EQ(ReadRaw(dir / "Inc/MACRO.INC"), "m");
}

TEST(Paths, FindUnderProgramFolder)
{
    k7test::ProgramFolderGuard guard;
    TempDir prog;
    AppSetProgramFolder(prog.path());
    WriteRaw(prog / "ERRINFO.MSG", "msg");
    WriteRaw(prog / "SYMBOL/CHIP.SYM", "sym");
    ASSERT_EQ(mkdir((prog / "USE_INC2").c_str(), 0777), 0);

    EXPECT_EQ(AppFindUnderProgramFolder("ERRINFO.MSG"), prog / "ERRINFO.MSG");
    EXPECT_EQ(AppFindUnderProgramFolder("symbol\\chip.sym"), prog / "SYMBOL/CHIP.SYM");
    EXPECT_EQ(AppFindUnderProgramFolder("SYMBOL\\NONE.SYM"), "");
    EXPECT_EQ(AppFindUnderProgramFolder("USE_INC2"), "");  // a folder
    EXPECT_EQ(AppFindInProgramSubfolder("chip.sym", "symbol"), prog / "SYMBOL/CHIP.SYM");
    EXPECT_EQ(AppFindInProgramSubfolder("chip.sym", "USE_INC2"), "");
}

// --- Atomic writes --------------------------------------------------------------------------------------------------

TEST(AtomicWrite, WholeFile)
{
    TempDir dir;
    std::string file = dir / "out.bin";
    std::string bytes("a\0b\r\n", 5);
    ASSERT_TRUE(WriteFileAtomic(file, bytes));
    EXPECT_EQ(ReadRaw(file), bytes);

    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    ASSERT_TRUE(WriteFileAtomic(file, "second"));
    EXPECT_EQ(ReadRaw(file), "second");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    ASSERT_TRUE(WriteFileAtomic(dir / "empty", ""));
    EXPECT_EQ(ReadRaw(dir / "empty"), "");

    // A new file: 0666 less the umask.
    mode_t mask = umask(022);
    ASSERT_TRUE(WriteFileAtomic(dir / "new", "n"));
    umask(mask);
    ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    EXPECT_EQ(k7test::ListFolder(dir.path()), (std::vector<std::string>{"empty", "new", "out.bin"}));
}

// A file the user owns is forced to disk with the folder that names it; a file that a build regenerates is replaced
// just as safely against a failed write, only without the wait for the disk.
TEST(AtomicWrite, OnlyFilesTheUserOwnsAreForcedToDisk)
{
    struct Case {
        AtomicSync sync;
        unsigned long syncs;
    };
    for (const Case& c : {Case{AtomicSync::kToDisk, 2}, Case{AtomicSync::kReplaceOnly, 0}}) {
        TempDir dir;
        const std::string file = dir / "NAME.LST";
        WriteRaw(file, "old");
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        unsigned long before = AppAtomicSyncCount();
        ASSERT_TRUE(WriteFileAtomic(file, "new", c.sync));
        EXPECT_EQ(AppAtomicSyncCount() - before, c.syncs);
        EXPECT_EQ(ReadRaw(file), "new");
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);

        before = AppAtomicSyncCount();
        {
            AtomicFileWriter w(file, c.sync);
            ASSERT_TRUE(w.Open());
            EXPECT_TRUE(w.Write("abandoned"));
        }
        EXPECT_EQ(AppAtomicSyncCount(), before);
        EXPECT_EQ(ReadRaw(file), "new");
        EXPECT_EQ(k7test::ListFolder(dir.path()), (std::vector<std::string>{"NAME.LST"}));
    }
}

TEST(AtomicWrite, ThroughASymbolicLink)
{
    TempDir dir;
    std::string target = dir / "real.ini", link = dir / "link.ini";
    WriteRaw(target, "old");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(link, "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadRaw(target), "new");
}

TEST(AtomicWrite, FailuresKeepTheOldFile)
{
    TempDir dir;
    EXPECT_FALSE(WriteFileAtomic(dir / "missing/x", "x"));
    EXPECT_EQ(errno, ENOENT);

    std::string ro = dir / "ro";
    WriteRaw(ro, "old");
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
    EXPECT_FALSE(WriteFileAtomic(ro, "new"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(ReadRaw(ro), "old");

    EXPECT_FALSE(WriteFileAtomic(dir.path(), "x"));  // a folder
    EXPECT_FALSE(WriteFileAtomic(dir.path() + "/", "x"));
    EXPECT_EQ(k7test::ListFolder(dir.path()), (std::vector<std::string>{"ro"}));
}

TEST(AtomicWrite, WriteErrorIsReportedNotCommitted)
{
    TempDir dir;
    std::string file = dir / "out.lst";
    WriteRaw(file, "old listing");

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    bool wholeOk = WriteFileAtomic(file, std::string(1 << 20, 'x'));
    bool commitOk = true;
    {
        AtomicFileWriter w(file);
        bool opened = w.Open();
        if (opened) {
            for (int i = 0; i < 1000; ++i)
                std::fputs("a line of the listing that goes on and on\n", w.file());
            commitOk = w.Commit();
        }
        EXPECT_TRUE(opened);
        EXPECT_NE(w.error(), 0);
    }

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(wholeOk);
    EXPECT_FALSE(commitOk);
    EXPECT_EQ(ReadRaw(file), "old listing");
    EXPECT_EQ(k7test::ListFolder(dir.path()), (std::vector<std::string>{"out.lst"}));
}

TEST(AtomicWrite, WriterClass)
{
    TempDir dir;
    std::string file = dir / "NAME.LST";
    WriteRaw(file, "old");
    {
        AtomicFileWriter w(file);
        ASSERT_TRUE(w.Open());
        EXPECT_EQ(w.tempPath().rfind(dir.folder(), 0), 0u);  // in the same folder
        std::fprintf(w.file(), "%s(%d): %s\n", "main.asm", 12, "text");
        EXPECT_TRUE(w.Write("more\n"));
        EXPECT_EQ(ReadRaw(file), "old");  // nothing visible before Commit
        EXPECT_TRUE(w.Commit());
        EXPECT_TRUE(w.committed());
        EXPECT_EQ(w.file(), nullptr);
        EXPECT_FALSE(w.Write("late"));
    }
    EXPECT_EQ(ReadRaw(file), "main.asm(12): text\nmore\n");

    {
        AtomicFileWriter w(file);
        ASSERT_TRUE(w.Open());
        std::fputs("abandoned", w.file());
        // destroyed without Commit
    }
    EXPECT_EQ(ReadRaw(file), "main.asm(12): text\nmore\n");

    {
        AtomicFileWriter w(dir / "new.bin");
        ASSERT_TRUE(w.Open());
        w.Abandon();
        EXPECT_FALSE(w.Commit());
    }
    EXPECT_EQ(k7test::ListFolder(dir.path()), (std::vector<std::string>{"NAME.LST"}));

    AtomicFileWriter notOpen(dir / "x");
    EXPECT_FALSE(notOpen.Write("x"));
    EXPECT_FALSE(notOpen.Commit());
}

// The target whose replacing rename fails while a set is committed ("" for none).
std::string g_refusedRenameTarget;

int RenameRefusing(const char* from, const char* to)
{
    if (g_refusedRenameTarget == to) {
        errno = ENOSPC;
        return -1;
    }
    return std::rename(from, to);
}

// A set of files is all new or all old: a rename that fails after others succeeded puts every old file back and
// removes a file that was new; the kept copies and the temporary files go either way.
TEST(AtomicWrite, ASetIsCommittedAllNewOrAllOld)
{
    TempDir dir;
    const std::vector<std::string> names = {"A.LOW", "B.HIG", "C.NEW"};
    const AppRenameFn before = AppSetSetRenameForTests(RenameRefusing);
    for (std::size_t refused = 0; refused <= names.size(); ++refused) {
        SCOPED_TRACE(refused);
        WriteRaw(dir / "A.LOW", "old a");
        WriteRaw(dir / "B.HIG", "old b");
        std::filesystem::remove(dir / "C.NEW");
        g_refusedRenameTarget = refused < names.size() ? dir / names[refused] : std::string();
        std::vector<std::unique_ptr<AtomicFileWriter>> writers;
        std::vector<AtomicFileWriter*> set;
        for (const std::string& name : names) {
            writers.push_back(std::make_unique<AtomicFileWriter>(dir / name, AtomicSync::kReplaceOnly));
            ASSERT_TRUE(writers.back()->Open());
            ASSERT_TRUE(writers.back()->Write("new " + name));
            set.push_back(writers.back().get());
        }
        std::size_t failed = 99;
        const bool committed = AtomicFileWriter::CommitSet(set, &failed);
        if (refused == names.size()) {
            ASSERT_TRUE(committed);
            for (const std::string& name : names)
                EXPECT_EQ(ReadRaw(dir / name), "new " + name);
            EXPECT_EQ(k7test::ListFolder(dir.path()), names);
            continue;
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(failed, refused);
        EXPECT_EQ(set[refused]->error(), ENOSPC);
        EXPECT_EQ(ReadRaw(dir / "A.LOW"), "old a");
        EXPECT_EQ(ReadRaw(dir / "B.HIG"), "old b");
        EXPECT_EQ(k7test::ListFolder(dir.path()), (std::vector<std::string>{"A.LOW", "B.HIG"}));
        for (AtomicFileWriter* writer : set)
            EXPECT_FALSE(writer->committed());
    }
    AppSetSetRenameForTests(before);
}

// A rename that fails in the middle of a set, then a folder that refuses to give back an old file's name: the new
// file stays under the target's name and the old one under its kept name, which the writer names; a file that
// was not replaced yet keeps its old content and names nothing.
int RenameRefusingTheSecondAndPutBacks(const char* from, const char* to)
{
    if (g_refusedRenameTarget == to || std::string(from).find("/.A.LOW.old") != std::string::npos) {
        errno = EXDEV;
        return -1;
    }
    return std::rename(from, to);
}

TEST(AtomicWrite, AnOldFileThatCannotBePutBackIsNamedByItsWriter)
{
    TempDir dir;
    WriteRaw(dir / "A.LOW", "old a");
    WriteRaw(dir / "B.HIG", "old b");
    g_refusedRenameTarget = dir / "B.HIG";
    const AppRenameFn before = AppSetSetRenameForTests(RenameRefusingTheSecondAndPutBacks);
    AtomicFileWriter a(dir / "A.LOW", AtomicSync::kReplaceOnly), b(dir / "B.HIG", AtomicSync::kReplaceOnly);
    ASSERT_TRUE(a.Open() && a.Write("new a") && b.Open() && b.Write("new b"));
    std::size_t failed = 99;
    EXPECT_FALSE(AtomicFileWriter::CommitSet({&a, &b}, &failed));
    AppSetSetRenameForTests(before);
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(ReadRaw(dir / "A.LOW"), "new a");
    EXPECT_EQ(ReadRaw(dir / "B.HIG"), "old b");
    const std::string prefix = dir / (".A.LOW.old" + std::to_string(getpid()) + "-");
    EXPECT_EQ(a.keptOld().compare(0, prefix.size(), prefix), 0) << a.keptOld();
    EXPECT_EQ(ReadRaw(a.keptOld()), "old a");
    EXPECT_EQ(b.keptOld(), "");
    EXPECT_EQ(k7test::ListFolder(dir.path()),
              (std::vector<std::string>{a.keptOld().substr(dir.path().size() + 1), "A.LOW", "B.HIG"}));
    // The next write of the target leaves the kept file alone.
    ASSERT_TRUE(WriteFileAtomic(dir / "A.LOW", "newer a", AtomicSync::kReplaceOnly));
    EXPECT_EQ(ReadRaw(a.keptOld()), "old a");
}

// The id of a process that has ended (a child that exited and was reaped).
long EndedProcessId()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// A program killed while it wrote leaves its temporary file, named with its process id; the next writer of the
// same file removes it, and nothing else: not the files of a process that runs, nor those of other targets, nor
// names that only look alike.
TEST(AtomicWrite, StaleTemporaryFilesOfTheTargetAreRemoved)
{
    TempDir dir;
    const std::string dead = std::to_string(EndedProcessId());
    const std::string alive = std::to_string(getpid());
    const std::vector<std::string> stale = {".NAME.ERR.tmp" + dead + "-0-123", ".NAME.ERR.tmp" + dead + "-7-9"};
    const std::vector<std::string> kept = {
        ".NAME.ERR.tmp" + alive + "-0-1",  // a writer of this process
        ".NAME.ERR.tmp" + dead + "-0",     // not the writer's form
        ".NAME.ERR.tmpx" + dead + "-0-1",
        ".NAME.ERR.tmp" + dead + "-0-1~",
        ".OTHER.ERR.tmp" + dead + "-0-1",  // another target
        ".NAME.ER.tmp" + dead + "-0-1",
        "NAME.ERR.tmp" + dead + "-0-1",
    };
    for (const std::string& name : stale)
        WriteRaw(dir / name, "old");
    for (const std::string& name : kept)
        WriteRaw(dir / name, "keep");
    std::filesystem::create_directory(dir / (".NAME.ERR.tmp" + dead + "-1-1"));  // a folder is not removed

    ASSERT_TRUE(WriteFileAtomic(dir / "NAME.ERR", "new"));
    std::vector<std::string> expected = kept;
    expected.push_back(".NAME.ERR.tmp" + dead + "-1-1");
    expected.push_back("NAME.ERR");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(k7test::ListFolder(dir.path()), expected);

    // Through a link the temporary files are those of the file the link names.
    WriteRaw(dir / "REAL.LST", "x");
    WriteRaw(dir / (".REAL.LST.tmp" + dead + "-0-5"), "old");
    ASSERT_EQ(symlink("REAL.LST", (dir / "LINK.LST").c_str()), 0);
    EXPECT_EQ(AppRemoveStaleTempFiles(dir / "LINK.LST"), 1);
    EXPECT_EQ(AppRemoveStaleTempFiles(dir / "LINK.LST"), 0);
}

TEST(AtomicWrite, UnnamedTemporaryFile)
{
    TempDir dir;
    std::FILE* f = AppOpenUnnamedTempFile(dir.path());
    ASSERT_NE(f, nullptr);
    ASSERT_GE(std::fputs("line\n", f), 0);
    std::rewind(f);
    char buf[16] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "line\n");
    EXPECT_TRUE(k7test::ListFolder(dir.path()).empty());  // it has no name
    std::fclose(f);
    EXPECT_TRUE(k7test::ListFolder(dir.path()).empty());
    EXPECT_EQ(AppOpenUnnamedTempFile(dir / "missing"), nullptr);
}

TEST(AtomicWrite, ReadWholeFile)
{
    TempDir dir;
    WriteRaw(dir / "a", std::string("x\0y", 3));
    EXPECT_EQ(ReadWholeFile(dir / "a"), std::optional<std::string>(std::string("x\0y", 3)));
    EXPECT_FALSE(ReadWholeFile(dir / "none"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(ReadWholeFile(dir.path()));
    EXPECT_EQ(errno, EISDIR);

    // A file of many pages comes back byte for byte, in a buffer of its own as in a string.
    std::string large(700001, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 + i / 4096);
    WriteRaw(dir / "large", large);
    EXPECT_EQ(ReadWholeFile(dir / "large"), std::optional<std::string>(large));
    AppFileBytes bytes;
    ASSERT_TRUE(ReadWholeFileBytes(dir / "large", &bytes));
    EXPECT_EQ(std::string_view(bytes.data(), bytes.size()), large);
    // Read again into the same buffer: a shorter file, then an empty one, then none.
    ASSERT_TRUE(ReadWholeFileBytes(dir / "a", &bytes));
    EXPECT_EQ(std::string_view(bytes.data(), bytes.size()), std::string_view("x\0y", 3));
    WriteRaw(dir / "empty", "");
    ASSERT_TRUE(ReadWholeFileBytes(dir / "empty", &bytes));
    EXPECT_EQ(bytes.size(), 0u);
    EXPECT_FALSE(ReadWholeFileBytes(dir / "none", &bytes));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(bytes.size(), 0u);
}

// A build reads file after file, each into a buffer of its own that is released before the next is read, while the
// buffer of the file that includes them stays: every read gives exactly its own file, and a buffer still held is
// never handed to another file.
TEST(AtomicWrite, ReadWholeFileBytesOneAfterAnother)
{
    TempDir dir;
    auto pattern = [](size_t size, int seed) {
        std::string text(size, '\0');
        for (size_t i = 0; i < size; ++i)
            text[i] = static_cast<char>(i * 13 + static_cast<size_t>(seed) * 101 + i / 4096);
        return text;
    };
    const std::string outer = pattern(300000, 1);
    WriteRaw(dir / "outer", outer);
    AppFileBytes held;
    ASSERT_TRUE(ReadWholeFileBytes(dir / "outer", &held));
    // Sizes around the buffers that a released one could serve: larger, a little larger, smaller, tiny, far
    // larger, empty, the same again.
    const size_t sizes[] = {200000, 200100, 150000, 10, 900000, 0, 900000, 65536, 65537};
    int seed = 2;
    for (const size_t size : sizes) {
        const std::string text = pattern(size, seed++);
        WriteRaw(dir / "inner", text);
        AppFileBytes bytes;
        ASSERT_TRUE(ReadWholeFileBytes(dir / "inner", &bytes)) << size;
        EXPECT_EQ(std::string_view(bytes.data(), bytes.size()), text) << size;
        // A decoded text takes the place of the bytes read, as for a scrambled include file.
        const std::string plain = pattern(size / 2 + 1, seed++);
        ASSERT_TRUE(bytes.Assign(plain)) << size;
        EXPECT_EQ(std::string_view(bytes.data(), bytes.size()), plain) << size;
    }
    EXPECT_EQ(std::string_view(held.data(), held.size()), outer);
}

}  // namespace

namespace {

TEST(AtomicWrite, ALinkIsFollowedOnlyWhereNobodyElseCouldHavePlantedIt)
{
    const unsigned me = 1000, other = 1001, root = 0;
    struct Case {
        const char* what;
        unsigned linkOwner, folderOwner, folderMode, writer;
        bool follows;
    };
    const Case cases[] = {
        {"a private folder: the user's own arrangement", other, me, 0755, me, true},
        {"a world-writable folder without the sticky bit", other, me, 0777, me, true},
        {"a sticky folder only its owner writes", other, me, 01755, me, true},
        {"a shared sticky folder: the writer's own link", me, root, 01777, me, true},
        {"a shared sticky folder: the folder owner's link", root, root, 01777, me, true},
        {"a shared sticky folder: another user's link", other, root, 01777, me, false},
        {"a shared sticky folder: root writing through a user's link", me, root, 01777, root, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppWriteFollowsLink(c.linkOwner, c.folderOwner, c.folderMode, c.writer), c.follows) << c.what;
}

// A folder like /tmp, with a victim file of the user and a link to it in the folder: a link that another user
// planted there (possible to set up only as root) must neither be written through nor have its target truncated.
TEST(AtomicWrite, ALinkPlantedInASharedFolderIsReplacedNotFollowed)
{
    TempDir dir;
    const std::string shared = dir / "shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string victim = dir / "victim.txt";
    WriteRaw(victim, "keep me\n");
    const std::string out = shared + "/PROG.LST";
    const std::string log = shared + "/PROG.LOG";
    ASSERT_EQ(symlink(victim.c_str(), out.c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), log.c_str()), 0);
    const bool planted = lchown(out.c_str(), 65534, 65534) == 0 && lchown(log.c_str(), 65534, 65534) == 0;
    if (planted) {
        // The folder's owner is not the link's either: give the folder to yet another user.
        ASSERT_EQ(chown(shared.c_str(), 65533, 65533), 0);
        // Root may replace the name in the sticky folder: the link goes, the victim stays.
        EXPECT_TRUE(WriteFileAtomic(out, "listing\n"));
        EXPECT_FALSE(std::filesystem::is_symlink(out));
        EXPECT_EQ(ReadRaw(out), "listing\n");
        EXPECT_EQ(AppOpenLogFile(log, false), nullptr);
        EXPECT_TRUE(errno == ELOOP || errno == EACCES) << errno;  // (the kernel may refuse the link first)
        EXPECT_EQ(AppOpenLogFile(log, true), nullptr);
        EXPECT_EQ(ReadRaw(victim), "keep me\n");
    }
    // The user's own link is followed, for outputs and logs alike.
    const std::string own = dir / "own.lst";
    ASSERT_EQ(symlink(victim.c_str(), own.c_str()), 0);
    std::FILE* f = AppOpenLogFile(own, true);
    ASSERT_NE(f, nullptr);
    std::fputs("appended\n", f);
    std::fclose(f);
    EXPECT_EQ(ReadRaw(victim), "keep me\nappended\n");
    EXPECT_TRUE(WriteFileAtomic(own, "new\n"));
    EXPECT_TRUE(std::filesystem::is_symlink(own));
    EXPECT_EQ(ReadRaw(victim), "new\n");
}

TEST(LogFile, CreatesEmptiesOrAppendsARegularFileOnly)
{
    TempDir dir;
    const std::string log = dir / "A.LOG";
    std::FILE* f = AppOpenLogFile(log, true);  // appending creates
    ASSERT_NE(f, nullptr);
    std::fputs("one\n", f);
    std::fclose(f);
    f = AppOpenLogFile(log, true);
    ASSERT_NE(f, nullptr);
    std::fputs("two\n", f);
    std::fclose(f);
    EXPECT_EQ(ReadRaw(log), "one\ntwo\n");
    f = AppOpenLogFile(log, false);  // emptied
    ASSERT_NE(f, nullptr);
    std::fputs("three\n", f);
    std::fclose(f);
    EXPECT_EQ(ReadRaw(log), "three\n");

    const std::string fifo = dir / "F.LOG";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(AppOpenLogFile(fifo, false), nullptr);
    EXPECT_EQ(AppOpenLogFile(dir.path(), true), nullptr);
    EXPECT_EQ(AppOpenLogFile(dir / "missing/X.LOG", true), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
