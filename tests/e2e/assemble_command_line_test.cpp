// `k7asm /a file.asm` as a user runs it: in its own copy of the program folder, with the Build lines on standard
// output, message boxes on standard error, and an exit status that tells whether the build succeeded.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoChipText = "missing CHIP QLxxx at head of program !!!";

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AssembleCommandLine : public ProgramFolderTest {};

TEST_F(AssembleCommandLine, ASourceWithoutChipPrintsTheBuildAndFails)
{
    WriteFileBytes(Work("T.asm"), "; no CHIP line yet\n");
    for (const char* sw : {"/a", "-a", "/A", "-A"}) {
        SCOPED_TRACE(sw);
        fs::remove(Work("T.ERR"));
        ProgramRun run = program.Run({sw, "T.asm"});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        const std::vector<std::string> expected = {
            "Compile ...",
            kNoChipText,
            "Chip Undef Chip has maximum program ROM size : 0",
            "The program has used size : 0 [0x0]",
            "The program remain free size : 0 for use",
        };
        EXPECT_EQ(TextLines(run.out), expected);

        // The message file is forced on by the switch and records the failure.
        ASSERT_TRUE(fs::exists(Work("T.ERR")));
        const std::string err = ReadFileBytes(Work("T.ERR"));
        EXPECT_NE(err.find(kNoChipText), std::string::npos) << err;
        EXPECT_FALSE(EndsWith(err, "\nSuccess")) << err;
        EXPECT_FALSE(fs::exists(Work("T.QL3")));
    }
}

TEST_F(AssembleCommandLine, AUtf16SourceIsRefusedOnceAndWithoutAPosition)
{
    // The refusal is the one fault: no "missing CHIP" follows it, and a message without a position is written
    // "error : ..." (not as line 0 of no file).
    WriteFileBytes(Work("U.asm"), std::string("\xFF\xFE" "C\0H\0I\0P\0\n\0", 12));
    ProgramRun run = program.Run({"/a", "U.asm"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string err = ReadFileBytes(Work("U.ERR"));
    const std::string line = "\nerror : Failed to open file (" + Work("U.asm") +
                             "): the file is UTF-16 text; the assembler reads 8-bit text (save it as ANSI or UTF-8)\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find("error"), err.find(line) + 1) << "one error only\n" << err;
    EXPECT_EQ(err.rfind("error"), err.find(line) + 1) << "one error only\n" << err;
    EXPECT_EQ(err.find("(0)"), std::string::npos) << err;
    EXPECT_FALSE(EndsWith(err, "\nSuccess")) << err;
    EXPECT_EQ(run.out.find(kNoChipText), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("UTF-16"), std::string::npos) << run.out;
}

TEST_F(AssembleCommandLine, OtherSwitchesAreSkippedAndTheOutputsGoBesideTheSource)
{
    fs::create_directories(Work("src"));
    WriteFileBytes(Work("src/Prog.ASM"), "\n");
    ProgramRun run = program.Run({"/x", "/a", "src/Prog.ASM"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("Compile ..."), std::string::npos);
    EXPECT_TRUE(fs::exists(Work("src/Prog.ERR")));
    EXPECT_FALSE(fs::exists(Work("Prog.ERR")));

    // An absolute path, from another folder: it is a file name, not a switch.
    fs::remove(Work("src/Prog.ERR"));
    run = program.Run({"-a", Work("src/Prog.ASM")}, program.folder());
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("Compile ..."), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(Work("src/Prog.ERR")));
}

TEST_F(AssembleCommandLine, BadCommandLinesBuildNothing)
{
    WriteFileBytes(Work("T.asm"), "\n");
    WriteFileBytes(Work("notes.txt"), "\n");
    WriteFileBytes(Work("NOEXT"), "\n");
    // Names of sources that are no regular files: a FIFO would wait for a writer for ever, /dev/zero never ends
    // (while NAME.LS0 grew without bound), and a folder is no source.
    ASSERT_EQ(mkfifo(Work("FIFO.ASM").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", Work("ZERO.ASM"));
    fs::create_directories(Work("DIR.ASM"));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* stderrText;  // what the message box says
    };
    // Without `/a` the program opens its window; without a display it says so and ends.
    const char* const noWindow = "there is no display to open the window on";
    const std::vector<Case> cases = {
        {"no arguments", {}, noWindow},
        // `/a` asks for a build: without a file it says that one is needed (not that there is no display).
        {"a switch without a file", {"/a"}, "/a needs the source file to build: k7asm /a NAME.ASM"},
        {"a switch with more letters", {"/ab", "T.asm"}, noWindow},
        {"no switch", {"T.asm"}, noWindow},
        {"the scripted run", {"/r", "T.asm"}, noWindow},
        {"a file that does not exist", {"/a", "missing.asm"}, "Failed to open file (missing.asm): No such file or directory"},
        {"a file that is not a source", {"/a", "notes.txt"}, "The filename can't be accessed !!!"},
        {"a name without extension", {"/a", "NOEXT"}, "The filename can't be accessed !!!"},
        {"a FIFO", {"/a", "FIFO.ASM"}, "Failed to open file (FIFO.ASM): it is a FIFO, not a file"},
        {"a link to a device", {"/a", "ZERO.ASM"}, "Failed to open file (ZERO.ASM): it is a device, not a file"},
        {"a folder", {"/a", "DIR.ASM"}, "Failed to open file (DIR.ASM): Is a directory"},
    };
    const std::vector<std::string> before = FolderEntries(program.workFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run = program.Run(c.args, "", 20);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.stderrText), std::string::npos) << run.err;
        // Nothing written: no message file, no listing, no temporary file.
        EXPECT_EQ(FolderEntries(program.workFolder()), before);
    }
}

TEST_F(AssembleCommandLine, AMessageFileThatCannotBeWrittenIsReportedAndFails)
{
    WriteFileBytes(Work("T.asm"), "\n");
    // A folder in place of NAME.ERR: nothing can be written under that name.
    fs::create_directories(Work("T.ERR"));
    WriteFileBytes(Work("T.ERR/keep"), "x");
    ProgramRun run = program.Run({"/a", "T.asm"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("Cannot open output file " + Work("T.ERR") + " ... (Is a directory)"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_directory(Work("T.ERR")));
}

TEST_F(AssembleCommandLine, AnErrorInAStatementIsPrintedWithItsLine)
{
    WriteFileBytes(Work("T.asm"), "\n)))\n");
    ProgramRun run = program.Run({"/a", "T.asm"});
    EXPECT_EQ(run.exitCode, 1);
    const std::string located = Work("T.asm") + "(2): ";
    EXPECT_NE(run.out.find(located), std::string::npos) << run.out;
    const std::string err = ReadFileBytes(Work("T.ERR"));
    EXPECT_NE(err.find("T.asm(2) : error : "), std::string::npos) << err;
}

// The chips whose description files the program folder carries.
std::vector<std::string> ChipsInProgramFolder(const std::string& folder)
{
    std::vector<std::string> chips;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder + "/USE_INC2", ec)) {
        std::string ext = e.path().extension().string();
        if (ext == ".INC" || ext == ".inc")
            chips.push_back(e.path().stem().string());
    }
    std::sort(chips.begin(), chips.end());
    return chips;
}

TEST_F(AssembleCommandLine, ASourceThatNamesAShippedChipBuildsItsProgramFile)
{
    const std::vector<std::string> chips = ChipsInProgramFolder(program.folder());
    if (chips.empty())
        GTEST_SKIP() << "the program folder carries no chip description";
    const std::string chip = chips.front();
    WriteFileBytes(Work("T.asm"), "CHIP " + chip + "\n\tJMP\t8\n");  // the reset jump every chip asks for
    ProgramRun run = program.Run({"/a", "T.asm"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> lines = TextLines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Compile ...");
    EXPECT_NE(run.out.find("Chip " + chip + " has maximum"), std::string::npos) << run.out;

    EXPECT_TRUE(EndsWith(ReadFileBytes(Work("T.ERR")), "\nSuccess"));
    const std::string image = ReadFileBytes(Work("T.QL3"));
    ASSERT_GT(image.size(), 256u);
    EXPECT_EQ(image.size() % 2, 0u);
    // The chip name right-aligned in the header's first 15 bytes.
    ASSERT_LE(chip.size(), 15u);
    EXPECT_EQ(image.substr(0, 15), std::string(15 - chip.size(), ' ') + chip);
    EXPECT_EQ(image.substr(40, 4), "0006");
    EXPECT_TRUE(fs::exists(Work("T.LST")));
}

// A build killed while it wrote its outputs leaves their temporary files, named with its process id. The next
// build removes those of its own outputs (the message file, the listing, the program file and the compiled symbol
// file) and leaves the temporary files of other targets alone.
TEST_F(AssembleCommandLine, TheTemporaryFilesOfAKilledBuildAreRemoved)
{
    const std::vector<std::string> chips = ChipsInProgramFolder(program.folder());
    if (chips.empty())
        GTEST_SKIP() << "the program folder carries no chip description";
    const std::string chip = chips.front();
    // The id of a process that has ended.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string tmp = ".tmp" + std::to_string(child) + "-0-42";

    const std::vector<std::string> leftovers = {Work(".T.ERR" + tmp), Work(".T.LST" + tmp), Work(".T.QL3" + tmp),
                                                program.folder() + "/SYMBOL/." + chip + ".BOL" + tmp};
    const std::string other = Work(".OTHER.QL3" + tmp);
    for (const std::string& file : leftovers)
        WriteFileBytes(file, "half written");
    WriteFileBytes(other, "half written");

    WriteFileBytes(Work("T.asm"), "CHIP " + chip + "\n\tJMP\t8\n");  // the reset jump every chip asks for
    ProgramRun run = program.Run({"/a", "T.asm"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const std::string& file : leftovers)
        EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(program.folder() + "/SYMBOL/" + chip + ".BOL"));
}

}  // namespace
