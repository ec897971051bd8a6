// The breakpoints in the project file: what a save writes into BREAKFILE and BREAKPOINT, the round trip of a
// project with three files, and the values a load skips.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builder/build_globals.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_session.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/run_state.h"
#include "support/test_files.h"

namespace {

class BreakpointFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeTempDir();
        project = folder + "/DEMO.PRJ";
        for (const char* name : {"MAIN.ASM", "SUB.ASM", "LIB.ASM"})
            WriteFileBytes(folder + "/" + name, "\tNOP\n");
        WriteFileBytes(project, "[LINK]\nITEM_1=MAIN.ASM\n");
        savedProject = g_Project;
        g_Project.open = 1;
        g_Project.folder = folder + "/";
        g_BreakpointsUnbound = 1;  // no build: rows change without arming
        DbgClearAllBreakpoints();
    }

    void TearDown() override
    {
        DbgClearAllBreakpoints();
        g_Project = savedProject;
    }

    std::string Path(const char* name) const { return folder + "/" + name; }
    std::string Value(const char* section, const char* key) const { return ProfileGetString(project, section, key); }

    void WriteRows(const std::vector<std::string>& rows)
    {
        std::string text = "[BREAKFILE]\nITEM_1=MAIN.ASM\nITEM_2=SUB.ASM\n[BREAKPOINT]\n";
        for (size_t i = 0; i < rows.size(); ++i)
            text += "ITEM_" + std::to_string(i) + "=" + rows[i] + "\n";
        WriteFileBytes(project, text);
    }

    std::string folder;
    std::string project;
    ProjectState savedProject;
};

TEST_F(BreakpointFileTest, SaveWritesFilesFromItemOneAndRowsFromItemZero)
{
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(DbgToggleBreakpoint(Path("LIB.ASM"), 7, &a, 0), kToggleSet);
    ASSERT_EQ(DbgToggleBreakpoint(Path("MAIN.ASM"), 3, &b, 0), kToggleSet);
    ASSERT_EQ(DbgToggleBreakpoint(Path("SUB.ASM"), 12, &c, 0), kToggleSet);
    g_BreakpointTable[b - 1].enabled = false;
    g_BreakpointTable[c - 1].hardware = true;
    g_BreakpointTable[c - 1].type = kBreakCountTrigger;
    g_BreakpointTable[c - 1].count = 256;

    ASSERT_TRUE(DbgLoadSaveBreakpoints(0, project));
    EXPECT_EQ(Value("BREAKFILE", "ITEM_1"), "LIB.ASM");
    EXPECT_EQ(Value("BREAKFILE", "ITEM_2"), "MAIN.ASM");
    EXPECT_EQ(Value("BREAKFILE", "ITEM_3"), "SUB.ASM");
    EXPECT_EQ(Value("BREAKFILE", "ITEM_0"), "");
    EXPECT_EQ(Value("BREAKPOINT", "ITEM_0"), "0_7_-1_0_2_0");
    EXPECT_EQ(Value("BREAKPOINT", "ITEM_1"), "1_3_0_0_2_0");
    EXPECT_EQ(Value("BREAKPOINT", "ITEM_2"), "2_12_-1_-1_256_1");
    EXPECT_EQ(Value("BREAKPOINT", "ITEM_3"), "");
    EXPECT_EQ(Value("LINK", "ITEM_1"), "MAIN.ASM");  // the rest of the project stays
    // A save leaves the table empty.
    EXPECT_TRUE(g_BreakpointFiles.empty());
    EXPECT_EQ(g_BreakpointTable[0].line, 0u);

    // Loaded again, every row keeps its file and its flags; a set hardware flag leaves the slot "not armed".
    ASSERT_TRUE(DbgLoadSaveBreakpoints(1, project));
    ASSERT_EQ(g_BreakpointFiles.size(), 3u);
    struct Want {
        const char* file;
        uint32_t line;
        bool enabled, hardware;
        int type, count, slot;
    };
    const Want want[] = {{"LIB.ASM", 7, true, false, kBreakSingle, 2, 0},
                         {"MAIN.ASM", 3, false, false, kBreakSingle, 2, 0},
                         {"SUB.ASM", 12, true, true, kBreakCountTrigger, 256, kBreakpointSlotNotArmed}};
    for (int r = 0; r < 3; ++r) {
        const BreakpointEntry& e = g_BreakpointTable[r];
        SCOPED_TRACE(r);
        EXPECT_EQ(g_BreakpointFiles.at(static_cast<size_t>(e.file)), Path(want[r].file));
        EXPECT_EQ(e.line, want[r].line);
        EXPECT_EQ(e.baseLine, want[r].line);
        EXPECT_EQ(e.enabled, want[r].enabled);
        EXPECT_EQ(e.hardware, want[r].hardware);
        EXPECT_EQ(e.type, want[r].type);
        EXPECT_EQ(e.count, want[r].count);
        EXPECT_EQ(e.slot, want[r].slot);
    }
    EXPECT_EQ(g_BreakpointTable[3].line, 0u);
}

TEST_F(BreakpointFileTest, SaveCompactsFilesWithoutRows)
{
    int a = 0, b = 0;
    ASSERT_EQ(DbgToggleBreakpoint(Path("LIB.ASM"), 7, &a, 0), kToggleSet);
    ASSERT_EQ(DbgToggleBreakpoint(Path("SUB.ASM"), 2, &b, 0), kToggleSet);
    ASSERT_EQ(DbgToggleBreakpoint(Path("LIB.ASM"), 7, &a, 0), kToggleRemoved);
    ASSERT_TRUE(DbgLoadSaveBreakpoints(0, project));
    EXPECT_EQ(Value("BREAKFILE", "ITEM_1"), "SUB.ASM");
    EXPECT_EQ(Value("BREAKFILE", "ITEM_2"), "");
    EXPECT_EQ(Value("BREAKPOINT", "ITEM_0"), "0_2_-1_0_2_0");
}

TEST_F(BreakpointFileTest, LoadSkipsMalformedAndDuplicateValues)
{
    struct Case {
        const char* value;
        bool taken;
    };
    const Case cases[] = {
        {"0_5_-1_0_2_0", true},
        {"1_5_0_-1_2_1", true},      // another file, same line: taken
        {"0_5_-1_0_2_0", false},     // the same file and line again
        {"2_6_-1_0_2_0", false},     // file index beyond the two files
        {"-1_6_-1_0_2_0", false},
        {"0_0_-1_0_2_0", false},     // line 0
        {"0_7_-1_0_2_2", false},     // type 2
        {"0_8_-1_0_257_0", false},   // count above 256
        {"0_9_-1_0_1_1", false},     // a count trigger below 2
        {"0_10_-1_0_1_0", true},     // a single break with count 1
        {"0_11_-1_0_2", false},      // five numbers
        {"0_12_x_0_2_0", false},
        {"0_13_-1_0_256_1", true},
    };
    std::vector<std::string> rows;
    for (const Case& c : cases)
        rows.emplace_back(c.value);
    rows.emplace_back("");            // the first empty value ends the list
    rows.emplace_back("0_20_-1_0_2_0");
    WriteRows(rows);
    ASSERT_TRUE(DbgLoadSaveBreakpoints(1, project));
    std::vector<uint32_t> lines;
    for (const BreakpointEntry& e : g_BreakpointTable)
        if (e.line != 0)
            lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<uint32_t>{5, 5, 10, 13}));
    EXPECT_EQ(g_BreakpointTable[1].file, 1);
    EXPECT_EQ(g_BreakpointTable[1].slot, 255);
    EXPECT_EQ(g_BreakpointTable[3].count, 256);
}

TEST_F(BreakpointFileTest, NoProjectLoadsNothingAndSaveClears)
{
    g_Project.open = 0;
    int a = 0;
    ASSERT_EQ(DbgToggleBreakpoint(Path("MAIN.ASM"), 3, &a, 0), kToggleSet);
    ASSERT_TRUE(DbgLoadSaveBreakpoints(1, project));
    EXPECT_EQ(g_BreakpointTable[0].line, 3u);
    ASSERT_TRUE(DbgLoadSaveBreakpoints(0, project));
    EXPECT_EQ(g_BreakpointTable[0].line, 0u);
    EXPECT_EQ(Value("BREAKPOINT", "ITEM_0"), "");
}

TEST_F(BreakpointFileTest, ARowKeepsItsFileThroughASaveOfAFileListWithLinesItCannotWriteBack)
{
    // A stray line of the file list that holds a lone CR (found by fuzzing) cannot be written back as one line.
    // The list is written without it; the row still names the file it was set in after a save and a load.
    for (const char* name : {"T", "3"})
        WriteFileBytes(Path(name), "\tNOP\n");
    WriteFileBytes(project, "[BREAKFILE]\nITEM_1=T\nI\r_\nITEM_2=3\n[BREAKPOINT]\nITEM_0=1_5_1_0_2_0");
    ASSERT_TRUE(DbgLoadSaveBreakpoints(1, project));
    ASSERT_EQ(g_BreakpointTable[0].line, 5u);
    ASSERT_EQ(g_BreakpointFiles.at(static_cast<size_t>(g_BreakpointTable[0].file)), Path("3"));
    EXPECT_TRUE(DbgLoadSaveBreakpoints(0, project));
    ASSERT_TRUE(DbgLoadSaveBreakpoints(1, project));
    ASSERT_EQ(g_BreakpointTable[0].line, 5u);
    EXPECT_EQ(g_BreakpointFiles.at(static_cast<size_t>(g_BreakpointTable[0].file)), Path("3"));
    EXPECT_EQ(g_BreakpointTable[1].line, 0u);
}

TEST_F(BreakpointFileTest, AFileWhosePathTheProjectCannotHoldTakesItsRowsAlongAndNoOtherRowMoves)
{
    // A path of more than 259 characters does not fit a value of the project file: that file and its rows are
    // not saved, and the rows of the other files keep their files.
    std::string deep = folder;
    while (deep.size() < 300)
        deep += "/" + std::string(60, 'd');
    std::filesystem::create_directories(deep);
    const std::string longFile = deep + "/LONG.ASM";
    WriteFileBytes(longFile, "\tNOP\n");
    int a = 0, b = 0;
    ASSERT_EQ(DbgToggleBreakpoint(longFile, 4, &a, 0), kToggleSet);
    ASSERT_EQ(DbgToggleBreakpoint(Path("MAIN.ASM"), 3, &b, 0), kToggleSet);
    DbgLoadSaveBreakpoints(0, project);
    EXPECT_EQ(Value("BREAKFILE", "ITEM_1"), "MAIN.ASM");
    EXPECT_EQ(Value("BREAKFILE", "ITEM_2"), "");
    EXPECT_EQ(Value("BREAKPOINT", "ITEM_0"), "0_3_-1_0_2_0");
    ASSERT_TRUE(DbgLoadSaveBreakpoints(1, project));
    ASSERT_EQ(g_BreakpointTable[0].line, 3u);
    EXPECT_EQ(g_BreakpointFiles.at(static_cast<size_t>(g_BreakpointTable[0].file)), Path("MAIN.ASM"));
    EXPECT_EQ(g_BreakpointTable[1].line, 0u);
}

TEST_F(BreakpointFileTest, TheDebugSettingsAreSavedInOneWriteOfTheProjectFile)
{
    // Watch pages, breakpoint files and rows, the register breakpoint and the item lists: one replacement of the
    // file (each replacement forces the file and its folder to disk: two syncs), so that no kill between two
    // writes can pair the rows of one save with the file list of another.
    const std::string savedTarget = g_TargetPath;
    g_TargetPath = project;
    int a = 0, b = 0;
    ASSERT_EQ(DbgToggleBreakpoint(Path("SUB.ASM"), 2, &a, 0), kToggleSet);
    ASSERT_EQ(DbgToggleBreakpoint(Path("MAIN.ASM"), 9, &b, 0), kToggleSet);
    const unsigned long before = AppAtomicSyncCount();
    EXPECT_TRUE(DbgLoadSaveDebugSettings(0));
    EXPECT_EQ(AppAtomicSyncCount() - before, 2u);
    EXPECT_EQ(Value("BREAKFILE", "ITEM_1"), "SUB.ASM");
    EXPECT_EQ(Value("BREAKFILE", "ITEM_2"), "MAIN.ASM");
    EXPECT_EQ(Value("BREAKPOINT", "ITEM_1"), "1_9_-1_0_2_0");
    g_TargetPath = savedTarget;
}

TEST_F(BreakpointFileTest, ItemPathsAreWrittenBackAsTheyWereStored)
{
    // A project written on another system names its items with backslashes: a save that changes nothing in the
    // lists writes them as they were (LIB\DELAY.ASM stays so), whatever form a new item would get.
    std::filesystem::create_directories(Path("LIB"));
    WriteFileBytes(Path("LIB/DELAY.ASM"), "\tNOP\n");
    WriteFileBytes(project, "[BREAKFILE]\nITEM_1=LIB\\DELAY.ASM\nITEM_2=main.asm\n[BREAKPOINT]\nITEM_0=0_5_-1_0_2_0\n"
                            "ITEM_1=1_6_-1_0_2_0\n");
    const std::string before = ReadFileBytes(project);
    ASSERT_TRUE(DbgLoadSaveBreakpoints(1, project));
    EXPECT_EQ(g_BreakpointFiles, (std::vector<std::string>{Path("LIB/DELAY.ASM"), Path("MAIN.ASM")}));
    ASSERT_TRUE(DbgLoadSaveBreakpoints(0, project));
    EXPECT_EQ(ReadFileBytes(project), before);
    g_Project.storedItemNames.clear();
}

}  // namespace
