// The project: item paths in their three stored forms, the item lists of the project file, and the open, new and
// close commands with the state they leave, including the project files that are missing parts or name missing
// files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/build_debugger_hooks.h"
#include "builder/build_globals.h"
#include "builder/project.h"
#include "platform/profile.h"
#include "platform/run_state.h"
#include "project_fixture.h"

namespace {

// Gives the working folder in the same form as the project folder, with "/" at the end, so that
// the two compare directly. When getcwd fails the result is empty, and the comparison fails in the
// test instead of reading an unset buffer.
std::string CurrentFolder()
{
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : std::string();
}

// ---- item paths ---------------------------------------------------------------------------------------------------

class ItemPaths : public ProjectFixture {};

// The project folder is an argument, while "$:" needs none. Both separators come out as "/", and
// ".." takes away the last folder of the base: "..\LIB\UTIL.ASM" leaves the project folder and
// lands in LIB beside it.
TEST_F(ItemPaths, StoredFormsResolveToFullPaths)
{
    struct Case {
        const char* stored;
        std::string expected;
    };
    // What follows the drive decides the last two cases. With a separator after "D:" the drive is
    // dropped and the rest is absolute; without one, "A.ASM" is joined to the project folder. A
    // separator straight after "$:" is dropped too, so the result has no double "/".
    const Case cases[] = {
        // Relative to the project folder, with either separator.
        {"MAIN.ASM", folder + "MAIN.ASM"},
        {"SUB\\PART.ASM", folder + "SUB/PART.ASM"},
        {"SUB/PART.ASM", folder + "SUB/PART.ASM"},
        {"..\\LIB\\UTIL.ASM", root + "/LIB/UTIL.ASM"},
        // "$:" and a path relative to the program folder.
        {"$:USE_INC2\\MACRO.INC", program + "USE_INC2/MACRO.INC"},
        {"$:\\LIB/X.ASM", program + "LIB/X.ASM"},
        // Absolute: a leading separator, or a drive, which this system has none of.
        {"/opt/src/A.ASM", "/opt/src/A.ASM"},
        {"\\opt\\src\\A.ASM", "/opt/src/A.ASM"},
        {"D:\\opt\\src\\A.ASM", "/opt/src/A.ASM"},
        // A drive-relative name keeps to the project folder.
        {"D:A.ASM", folder + "A.ASM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrjResolveItemPath(c.stored, folder), c.expected) << c.stored;
}

// The reverse of resolving: a path in the project folder loses that folder, one in the program
// folder gets "$:", and others stay whole. The results keep "/" as separator and the letter case
// of the name itself, as in "Other.asm".
TEST_F(ItemPaths, FullPathsAreStoredInTheShortestForm)
{
    struct Case {
        std::string path;
        std::string expected;
    };
    // The proj2 case fails if the folder is compared without its closing separator: "proj" alone
    // is a prefix of "proj2", and the file would be stored as though it were inside the project.
    const Case cases[] = {
        {folder + "MAIN.ASM", "MAIN.ASM"},
        {folder + "SUB/PART.ASM", "SUB/PART.ASM"},
        // The folder is compared without regard to case.
        {root + "/PROJ/Other.asm", "Other.asm"},
        {program + "USE_INC2/MACRO.INC", "$:USE_INC2/MACRO.INC"},
        {"/opt/src/A.ASM", "/opt/src/A.ASM"},
        // A folder whose name only begins like the project folder's is not inside it.
        {root + "/proj2/B.ASM", root + "/proj2/B.ASM"},
        // A name that begins with the byte 1 stays a name of the project folder (not the program folder's).
        {folder + "\x01" "X.ASM", "\x01" "X.ASM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrjEncodeItemPath(c.path, folder), c.expected) << c.path;
}

TEST_F(ItemPaths, LongPathsAreAbbreviatedKeepingTheName)
{
    // Short enough: as it stands.
    EXPECT_EQ(PrjAbbreviatePath("/home/user/MAIN.PRJ", 50), "/home/user/MAIN.PRJ");
    // 56 characters: the first folder, "/...", then the last folders that still fit in 50 with the name.
    const std::string longPath = "/home/developer/projects/remote/sensor/firmware/MAIN.PRJ";
    ASSERT_GT(longPath.size(), 50u);
    // The limit is inclusive. "/home" and "/..." take 9 characters, the four last folders 9 + 7 +
    // 7 + 9 = 32, and "/MAIN.PRJ" 9, which makes exactly 50.
    EXPECT_EQ(PrjAbbreviatePath(longPath, 50), "/home/.../projects/remote/sensor/firmware/MAIN.PRJ");
    // With "/firmware" the result has 9 + 9 + 9 = 27 characters; "/sensor" would bring it to 34,
    // over the limit of 30, so it is left out.
    EXPECT_EQ(PrjAbbreviatePath(longPath, 30), "/home/.../firmware/MAIN.PRJ");
    // Not even one folder fits: the name alone, however long.
    EXPECT_EQ(PrjAbbreviatePath(longPath, 15), "MAIN.PRJ");
    // The name alone has 64 characters and is still returned uncut, so a caller must not take the
    // limit as a guaranteed maximum length.
    EXPECT_EQ(PrjAbbreviatePath("/a/" + std::string(60, 'N') + ".PRJ", 50), std::string(60, 'N') + ".PRJ");
}

// ---- item lists ---------------------------------------------------------------------------------------------------

class ItemLists : public ProjectFixture {
protected:
    // The list functions take a section but no path; they work on the project file and folder held
    // in the globals. Setting these here lets the tests read and write lists without opening a
    // project. The base SetUp runs first, so it cannot overwrite them.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        project = folder + "MAIN.PRJ";
        g_TargetPath = project;
        g_Project.folder = folder;
    }
    std::string project;
};

TEST_F(ItemLists, AGapEndsTheList)
{
    const std::string a = Put("A.ASM");
    Put("C.ASM");
    // C.ASM exists on disk, so its absence from the result can come from the missing ITEM_2 alone
    // and not from a file that was not found.
    WriteFileBytes(project, "[LINK]\nITEM_1=A.ASM\nITEM_3=C.ASM\n");
    // The old entry shows that reading replaces the list's contents instead of adding to them.
    std::vector<std::string> list{"stale"};
    PrjReadItemList(list, kPrjSectionLink);
    EXPECT_EQ(list, std::vector<std::string>{a});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ItemLists, AMissingFileIsReportedAndKept)
{
    const std::string a = Put("A.ASM");
    WriteFileBytes(project, "[HEAD]\nITEM_1=A.ASM\nITEM_2=GONE.INC\n");
    std::vector<std::string> list;
    PrjReadItemList(list, kPrjSectionHead);
    // The missing file keeps its place in the list. If it were dropped, the next write of the
    // list, which replaces the stored items, would remove it from the project for good.
    EXPECT_EQ(list, (std::vector<std::string>{a, folder + "GONE.INC"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Can not find the file " + folder + "GONE.INC from project : [HEAD] ITEM_2");
    // The mask keeps the bits that hold the icon, so the check does not depend on which buttons
    // the box has.
    EXPECT_EQ(boxTypes[0] & 0xF0u, unsigned{kMbIconQuestion});
}

TEST_F(ItemLists, ReadsCrLfAndNamesSpelledInAnotherCase)
{
    // A project written elsewhere: CR LF line ends, backslashes, names in another letter case than on disk.
    const std::string a = Put("src/Main.asm");
    const std::string b = Put("Util.asm");
    WriteFileBytes(project, "[link]\r\nitem_1 = SRC\\MAIN.ASM\r\nItem_2=util.ASM\r\n\r\n[HEAD]\r\n");
    std::vector<std::string> list;
    PrjReadItemList(list, kPrjSectionLink);
    // The paths come back as the disk spells them, not as the project does: "SRC\MAIN.ASM" becomes
    // src/Main.asm. On a file system that tells case apart, the stored spelling would open
    // nothing. Section and key names match in another case as well, and the blanks around "=" are
    // dropped.
    EXPECT_EQ(list, (std::vector<std::string>{a, b}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ItemLists, WritingStoresTheFormsAndKeepsWhatIsNotAnItem)
{
    WriteFileBytes(project,
                   "; made by hand\n"
                   "[LINK]\n"
                   "ITEM_1=OLD1.ASM\n"
                   "NOTE=keep me\n"
                   "ITEM_2=OLD2.ASM\n"
                   "ITEM_7=BEYOND.ASM\n"
                   "[BREAKPOINT]\n"
                   "B1=12\n");
    const std::vector<std::string> list{folder + "MAIN.ASM", program + "LIB/UTIL.ASM", "/opt/shared/IO.ASM"};
    ASSERT_TRUE(PrjWriteItemList(list, kPrjSectionLink));
    // Every old numbered item goes, even ITEM_7, which a reader would not reach because of the gap
    // before it. Left in place, it would come back into the list once the project grew to six
    // items. The new items stand before NOTE, although NOTE was between two old ones.
    EXPECT_EQ(ProfileGetSection(project, "LINK"),
              (std::vector<std::pair<std::string, std::string>>{{"ITEM_1", "MAIN.ASM"},
                                                                {"ITEM_2", "$:LIB/UTIL.ASM"},
                                                                {"ITEM_3", "/opt/shared/IO.ASM"},
                                                                {"NOTE", "keep me"}}));
    EXPECT_EQ(ProfileGetString(project, "BREAKPOINT", "B1"), "12");
    // A comment line is not a key of a section, so the raw bytes are searched for it.
    EXPECT_NE(ReadFileBytes(project).find("; made by hand"), std::string::npos);
}

TEST_F(ItemLists, AnEmptyListRemovesItsSection)
{
    WriteFileBytes(project, "[DEPEND]\nITEM_1=X.INC\n[LINK]\nITEM_1=MAIN.ASM\n");
    ASSERT_TRUE(PrjWriteItemList({}, kPrjSectionDepend));
    // The header goes together with the items; an empty [DEPEND] would still be listed here. The
    // neighbouring section is untouched.
    EXPECT_EQ(ProfileGetSectionNames(project), std::vector<std::string>{"LINK"});
}

TEST_F(ItemLists, WhatIsWrittenReadsBack)
{
    Put("MAIN.ASM");
    Put("SUB/PART.ASM");
    std::filesystem::create_directories(program + "LIB");
    // Put creates files in the project folder, so this one is written directly. All three files
    // must exist, or reading the list back would report them and the check for no boxes would
    // fail.
    WriteFileBytes(program + "LIB/UTIL.ASM", "");
    std::vector<std::string> list{folder + "MAIN.ASM", folder + "SUB/PART.ASM", program + "LIB/UTIL.ASM"};
    // The first argument gives the direction: 0 writes the list to the project file, 1 reads it
    // from there.
    ASSERT_TRUE(PrjTransferItemList(0, list, kPrjSectionLink));
    std::vector<std::string> back;
    PrjTransferItemList(1, back, kPrjSectionLink);
    EXPECT_EQ(back, list);
    EXPECT_TRUE(boxes.empty());
}

// The workspace's user folders: a "*" entry names a folder, not a file, and stays as it stands both ways.
TEST_F(ItemLists, UserFolderEntriesAreNotPaths)
{
    Put("MAIN.ASM");
    // A folder's name may hold what a path would have (a backslash, dots): it is not turned into one.
    std::vector<std::string> list{"*Drivers", folder + "MAIN.ASM", "*Empty", "*Old\\..\\Io.ASM"};
    ASSERT_TRUE(PrjTransferItemList(0, list, kPrjSectionDepend));
    // User folders are numbered in one sequence with the files: MAIN.ASM takes ITEM_2, so "*Empty"
    // is ITEM_3. The order of the mixed list is therefore kept in the file.
    EXPECT_EQ(ProfileGetString(project, "DEPEND", "ITEM_1"), "*Drivers");
    EXPECT_EQ(ProfileGetString(project, "DEPEND", "ITEM_3"), "*Empty");
    EXPECT_EQ(ProfileGetString(project, "DEPEND", "ITEM_4"), "*Old\\..\\Io.ASM");
    std::vector<std::string> back;
    PrjTransferItemList(1, back, kPrjSectionDepend);
    EXPECT_EQ(back, list);
    // No file on disk has any of the "*" names, so an entry that went through the check for
    // missing files would leave a box here.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ItemLists, AFailedWriteIsReported)
{
    // A folder where the project file should be: the file cannot be written.
    std::filesystem::create_directories(project);
    // A folder in the way makes the write fail whatever rights the test runs with; a read-only
    // file would not stop a privileged user.
    EXPECT_FALSE(PrjWriteItemList({folder + "MAIN.ASM"}, kPrjSectionLink));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Can not write the project file [ " + project + " ]");
}

// ---- opening --------------------------------------------------------------------------------------------------------

class OpenProject : public ProjectFixture {};

TEST_F(OpenProject, OpensAndLoadsTheLists)
{
    const std::string main = Put("MAIN.ASM");
    const std::string part = Put("SUB/PART.ASM");
    const std::string head = Put("DEFS.H");
    std::filesystem::create_directories(program + "USE_INC2");
    WriteFileBytes(program + "USE_INC2/CHIP.INC", "");
    const std::string project = Put("MAIN.PRJ",
                                    "[LINK]\nITEM_1=MAIN.ASM\nITEM_2=SUB\\PART.ASM\n"
                                    "[HEAD]\nITEM_1=DEFS.H\n"
                                    "[DEPEND]\nITEM_1=$:USE_INC2\\CHIP.INC\n");
    // The bytes are kept from before the open and compared at the end, so even a rewrite with the
    // same meaning but other line ends or separators would show.
    const std::string before = ReadFileBytes(project);

    ASSERT_EQ(PrjOpenProjectFile(project), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_Project.open, 1);
    EXPECT_EQ(g_TargetPath, project);
    EXPECT_EQ(g_Project.folder, folder);
    EXPECT_EQ(g_Project.mainSource, main);
    // The project has no OPEN_FILE entry, so the main source, which is ITEM_1 of [LINK], becomes
    // the document to open.
    EXPECT_EQ(g_Project.openFile, main);
    EXPECT_EQ(g_Project.sourceFiles, (std::vector<std::string>{main, part}));
    EXPECT_EQ(g_Project.headerFiles, std::vector<std::string>{head});
    EXPECT_EQ(g_Project.includeFiles, std::vector<std::string>{program + "USE_INC2/CHIP.INC"});
    EXPECT_EQ(g_TitleSuffix, " {Proj : " + PrjAbbreviatePath(project, 50) + "}");
    EXPECT_GT(ui.refreshTitleCalls, 0);
    EXPECT_EQ(ui.openDocuments, std::vector<std::string>{main});
    EXPECT_EQ(ui.recentProjects, std::vector<std::string>{project});
    // Opening also moves the working folder of the whole process to the project folder.
    EXPECT_EQ(CurrentFolder(), folder);
    // Activating a project ends a debug session and forgets the last build.
    EXPECT_EQ(g_LastBuildOk, 0);
    EXPECT_EQ(g_BreakpointsUnbound.load(), 1);
    // Opening writes nothing.
    EXPECT_EQ(ReadFileBytes(project), before);
}

TEST_F(OpenProject, TheMainSourceMayBeStoredInAnyForm)
{
    std::filesystem::create_directories(program + "DEMO");
    WriteFileBytes(program + "DEMO/MAIN.ASM", "");
    const std::string elsewhere = root + "/other/MAIN.ASM";
    std::filesystem::create_directories(root + "/other");
    WriteFileBytes(elsewhere, "");
    struct Case {
        std::string item1;
        std::string mainSource;
    };
    // In the last case a drive stands before a full path: "C:" is dropped and the rest is used as
    // an absolute path.
    const Case cases[] = {
        {"$:DEMO\\MAIN.ASM", program + "DEMO/MAIN.ASM"},
        {elsewhere, elsewhere},
        {"C:" + elsewhere, elsewhere},
    };
    for (const Case& c : cases) {
        const std::string project = Put("P.PRJ", "[LINK]\r\nITEM_1=" + c.item1 + "\r\n");
        ASSERT_EQ(PrjOpenProjectFile(project), 1) << c.item1;
        EXPECT_EQ(g_Project.mainSource, c.mainSource) << c.item1;
        EXPECT_EQ(g_Project.sourceFiles, std::vector<std::string>{c.mainSource}) << c.item1;
        EXPECT_TRUE(boxes.empty()) << c.item1 << ": " << (boxes.empty() ? "" : boxes[0]);
        // Each turn rewrites the same P.PRJ. Without the reset, the next turn would reopen the
        // project that is already open, which takes another path than a fresh open.
        ResetState();
    }
}

TEST_F(OpenProject, OpenFileNamesTheDocumentToOpen)
{
    const std::string notes = Put("DOC/NOTES.TXT");
    Put("MAIN.ASM");
    const std::string project = Put("MAIN.PRJ", "[LINK]\nITEM_1=MAIN.ASM\n[INI]\nOPEN_FILE=DOC/NOTES.TXT\n");
    ASSERT_EQ(PrjOpenProjectFile(project), 1);
    EXPECT_EQ(g_Project.openFile, notes);
    // The named document is opened in place of the main source, not in addition to it.
    EXPECT_EQ(ui.openDocuments, std::vector<std::string>{notes});
}

TEST_F(OpenProject, AFailedOpenChangesNothing)
{
    // A project that is open and good.
    Put("GOOD.ASM");
    const std::string good = Put("GOOD.PRJ", "[LINK]\nITEM_1=GOOD.ASM\n");
    ASSERT_EQ(PrjOpenProjectFile(good), 1);
    // A good project is open first, so that a failed open which had already replaced part of the
    // state would differ from this snapshot. From an empty state, such a half-done open could go
    // unnoticed.
    const Snapshot before = Take();
    const std::vector<std::string> documents = ui.openDocuments;

    Put("MAIN.ASM");
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        std::string message;
    };
    // An empty ITEM_1 counts as no source, even when ITEM_2 names a file that exists (BLANK.PRJ).
    // In OPEN.PRJ the main source is found and the open still fails on OPEN_FILE, so both files
    // have to be checked before any state changes.
    const Case cases[] = {
        {"NONE.PRJ", nullptr, "Can not find the project [ " + folder + "NONE.PRJ ]"},
        {"EMPTY.PRJ", "", "The project [ " + folder + "EMPTY.PRJ ] names no source in [LINK]->ITEM_1"},
        {"NOLINK.PRJ", "[HEAD]\nITEM_1=MAIN.ASM\n[UNKNOWN]\nX=1\n",
         "The project [ " + folder + "NOLINK.PRJ ] names no source in [LINK]->ITEM_1"},
        {"JUNK.PRJ", "\xff\xfe[LINK\nITEM_1\n=MAIN.ASM\n\x7f",
         "The project [ " + folder + "JUNK.PRJ ] names no source in [LINK]->ITEM_1"},
        {"BLANK.PRJ", "[LINK]\nITEM_1=\nITEM_2=MAIN.ASM\n",
         "The project [ " + folder + "BLANK.PRJ ] names no source in [LINK]->ITEM_1"},
        {"LOST.PRJ", "[LINK]\r\nITEM_1=SRC\\LOST.ASM\r\n",
         "Can not open the file [ " + folder + "SRC/LOST.ASM ] from [INI]->ITEM_1"},
        {"LOSTPROG.PRJ", "[LINK]\nITEM_1=$:LOST.ASM\n",
         "Can not open the file [ " + program + "LOST.ASM ] from [INI]->ITEM_1"},
        {"OPEN.PRJ", "[LINK]\nITEM_1=MAIN.ASM\n[INI]\nOPEN_FILE=GONE.TXT\n",
         "Can not open the file [ " + folder + "GONE.TXT ] from [INI]->OPEN_FILE"},
    };
    for (const Case& c : cases) {
        const std::string path = folder + c.name;
        if (c.content)
            WriteFileBytes(path, c.content);
        boxes.clear();
        EXPECT_EQ(PrjOpenProjectFile(path), 0) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0], c.message);
        // The loop clears boxes but not boxTypes, so the type of this turn's box is the last one,
        // not the one at index 0.
        EXPECT_EQ(boxTypes.back() & 0xF0u, unsigned{kMbIconQuestion});
        EXPECT_TRUE(Take() == before) << c.name;
        EXPECT_EQ(ui.openDocuments, documents) << c.name;
        // A failed open leaves the project file's bytes alone, and does not create a file that was
        // not there.
        if (c.content)
            EXPECT_EQ(ReadFileBytes(path), c.content) << c.name;
        else
            EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(OpenProject, TheOpenProjectKeepsItsDocuments)
{
    Put("MAIN.ASM");
    const std::string project = Put("MAIN.PRJ", "[LINK]\nITEM_1=MAIN.ASM\n");
    ASSERT_EQ(PrjOpenProjectFile(project), 1);
    ui.openDocuments.push_back(folder + "OTHER.ASM");
    // The first open may already have counted a close, so the counter is compared with its value
    // here and not with zero.
    const int closesBefore = ui.closeAllCalls;
    ASSERT_EQ(PrjOpenProjectFile(project), 1);
    EXPECT_EQ(ui.closeAllCalls, closesBefore);
    // The two are MAIN.ASM from the first open and OTHER.ASM; reopening adds no second entry for
    // the main source.
    EXPECT_EQ(ui.openDocuments.size(), 2u);
}

TEST_F(OpenProject, AnotherProjectClosesTheDocumentsUnlessTheUserCancels)
{
    Put("A.ASM");
    Put("B.ASM");
    const std::string a = Put("A.PRJ", "[LINK]\nITEM_1=A.ASM\n");
    const std::string b = Put("B.PRJ", "[LINK]\nITEM_1=B.ASM\n");
    ASSERT_EQ(PrjOpenProjectFile(a), 1);

    // The user keeps a document: the result is 1 and nothing changes.
    ui.cancelClose = true;
    const Snapshot before = Take();
    // The result is 1 although B.PRJ was not opened. A caller that needs to know which project is
    // open must look at the state, not at this result.
    EXPECT_EQ(PrjOpenProjectFile(b), 1);
    EXPECT_TRUE(Take() == before);

    ui.cancelClose = false;
    ASSERT_EQ(PrjOpenProjectFile(b), 1);
    EXPECT_EQ(g_TargetPath, b);
    EXPECT_EQ(ui.openDocuments, std::vector<std::string>{folder + "B.ASM"});
}

TEST_F(OpenProject, TheDialogIsAskedUntilAProjectOpens)
{
    Put("MAIN.ASM");
    const std::string good = Put("MAIN.PRJ", "[LINK]\nITEM_1=MAIN.ASM\n");
    // The first call uses both replies: the missing project gives a box and a second prompt, and
    // the good one ends the loop. The second call finds no reply left, which acts as a cancelled
    // dialog.
    ui.promptReplies = {folder + "NONE.PRJ", good};
    EXPECT_EQ(PrjOpenProject(nullptr), 1);
    EXPECT_EQ(ui.promptTemplates, (std::vector<int>{kPrjTemplateProject, kPrjTemplateProject}));
    EXPECT_EQ(boxes, std::vector<std::string>{"Can not find the project [ " + folder + "NONE.PRJ ]"});
    EXPECT_EQ(g_TargetPath, good);

    // Cancelled: 0, and the open project stays.
    EXPECT_EQ(PrjOpenProject(nullptr), 0);
    EXPECT_EQ(g_TargetPath, good);
}

// ---- new and close --------------------------------------------------------------------------------------------------

class NewAndClose : public ProjectFixture {};

TEST_F(NewAndClose, NewProjectBesideTheSource)
{
    const std::string source = Put("MAIN.ASM");
    ui.promptReplies = {source};
    ASSERT_EQ(PrjNewProject(), 1);
    const std::string project = folder + "MAIN.PRJ";
    EXPECT_EQ(ui.promptTemplates, std::vector<int>{kPrjTemplateAssembly});
    // The whole file is compared: the name comes from the source, MAIN.ASM giving MAIN.PRJ in the
    // same folder, and the header and include lists, being empty, leave no sections.
    EXPECT_EQ(ReadFileBytes(project), "[LINK]\nITEM_1=MAIN.ASM\n");
    EXPECT_EQ(g_Project.open, 1);
    EXPECT_EQ(g_TargetPath, project);
    EXPECT_EQ(g_Project.folder, folder);
    EXPECT_EQ(g_Project.sourceFiles, std::vector<std::string>{source});
    EXPECT_EQ(g_Project.mainSource, source);
    EXPECT_EQ(ui.openDocuments, std::vector<std::string>{source});
    EXPECT_EQ(ui.resetWorkspaceCalls, 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(NewAndClose, AnOldProjectIsReusedOnlyWhenTheUserSaysSo)
{
    const std::string source = Put("MAIN.ASM");
    const std::string old = "[LINK]\nITEM_1=OLD.ASM\nITEM_2=PART.ASM\n[BREAKPOINT]\nB1=3\n";
    const std::string project = Put("MAIN.PRJ", old);

    ui.promptReplies = {source};
    answers = {kIdCancel};
    EXPECT_EQ(PrjNewProject(), 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"Overwrite the old project { " + project + " } ?"});
    EXPECT_EQ(boxTypes[0], unsigned{kMbOkCancel | kMbIconQuestion});
    // After Cancel the old file must be the same byte for byte, so the question has to come before
    // the first write.
    EXPECT_EQ(ReadFileBytes(project), old);
    EXPECT_EQ(g_Project.open, 0);

    ui.promptReplies = {source};
    answers = {kIdOk};
    ASSERT_EQ(PrjNewProject(), 1);
    EXPECT_EQ(ProfileGetString(project, "LINK", "ITEM_1"), "MAIN.ASM");
    // With OK the old file is kept and its first item replaced: OLD.ASM gives way to MAIN.ASM,
    // while the second item and the breakpoints stay.
    EXPECT_EQ(ProfileGetString(project, "LINK", "ITEM_2"), "PART.ASM");
    EXPECT_EQ(ProfileGetString(project, "BREAKPOINT", "B1"), "3");
}

TEST_F(NewAndClose, AProjectThatCannotBeWrittenIsNotOpened)
{
    const std::string source = Put("MAIN.ASM");
    std::filesystem::create_directories(folder + "MAIN.PRJ");
    ui.promptReplies = {source};
    EXPECT_EQ(PrjNewProject(), 0);
    // The write error is the single box, so a folder with the project's name does not raise the
    // question about overwriting an old project.
    EXPECT_EQ(boxes, std::vector<std::string>{"Can not write the project file [ " + folder + "MAIN.PRJ ]"});
    EXPECT_EQ(g_Project.open, 0);
    EXPECT_TRUE(g_TargetPath.empty());

    // No source chosen: nothing at all.
    boxes.clear();
    // The one reply was used by the call above, so this prompt counts as cancelled and the result
    // is 0 without a message.
    EXPECT_EQ(PrjNewProject(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(NewAndClose, CloseSavesTheListsAndForgetsTheProject)
{
    const std::string main = Put("MAIN.ASM");
    const std::string part = Put("PART.ASM");
    const std::string project = Put("MAIN.PRJ", "[LINK]\nITEM_1=MAIN.ASM\n[WATCH_0]\nW=1\n");
    ASSERT_EQ(PrjOpenProjectFile(project), 1);
    // The workspace added a source while the project was open.
    g_Project.sourceFiles.push_back(part);
    // With documents still listed, closing would first ask about them, and the check for no boxes
    // below would fail.
    ui.openDocuments.clear();

    PrjCloseProject();
    EXPECT_TRUE(boxes.empty());
    // The source added in memory reaches the file, so the lists must be saved before the state is
    // cleared. Saved afterwards, the empty list would remove [LINK] from the project.
    EXPECT_EQ(ProfileGetSection(project, "LINK"),
              (std::vector<std::pair<std::string, std::string>>{{"ITEM_1", "MAIN.ASM"}, {"ITEM_2", "PART.ASM"}}));
    EXPECT_EQ(ProfileGetString(project, "WATCH_0", "W"), "1");
    EXPECT_EQ(g_Project.open, 0);
    EXPECT_TRUE(g_TargetPath.empty());
    EXPECT_TRUE(g_TitleSuffix.empty());
    EXPECT_TRUE(g_Project.sourceFiles.empty());
    EXPECT_EQ(ui.barMode, 2);
    EXPECT_EQ(ui.noProjectMenuCalls, 1);
}

// What the close asks of the debugger, in order: the project's settings saved, the session ended, the watch names
// emptied, then the settings without a project loaded (they may bring names of their own).
std::vector<std::string> g_debuggerCalls;

TEST_F(NewAndClose, CloseEmptiesTheWatchNamesBetweenTheSaveAndTheLoad)
{
    // The hooks are global and outlive the test, so they are kept here and put back at the end.
    const BuildDebuggerHooks saved = g_BuildDebuggerHooks;
    g_debuggerCalls.clear();
    g_BuildDebuggerHooks = {};
    g_BuildDebuggerHooks.endSessionAndInvalidateBuild = [] { g_debuggerCalls.push_back("end"); };
    // One hook serves both directions: a nonzero argument loads the settings, zero saves them. The
    // lambdas capture nothing, which is why the log is a variable outside the test.
    g_BuildDebuggerHooks.loadSaveDebugSettings = [](int load) {
        g_debuggerCalls.push_back(load ? "load" : "save");
        return true;
    };
    g_BuildDebuggerHooks.clearWatchLists = [] { g_debuggerCalls.push_back("clear"); };

    const std::string project = Put("MAIN.PRJ", "[LINK]\nITEM_1=MAIN.ASM\n");
    Put("MAIN.ASM");
    ASSERT_EQ(PrjOpenProjectFile(project), 1);
    ui.openDocuments.clear();
    // Calls logged while the project was opened are dropped, so that the list below holds the
    // close alone.
    g_debuggerCalls.clear();
    PrjCloseProject();
    // The order protects the watch names on both sides. Cleared before the save, they would be
    // missing from the project's settings; cleared after the load, the names that the settings
    // without a project bring would be lost.
    EXPECT_EQ(g_debuggerCalls, (std::vector<std::string>{"save", "end", "clear", "load"}));

    // The start-up state has no watch names either.
    g_debuggerCalls.clear();
    PrjClearState();
    // Clearing the state neither saves nor loads settings and does not end a session; those steps
    // belong to the close.
    EXPECT_EQ(g_debuggerCalls, std::vector<std::string>{"clear"});
    g_BuildDebuggerHooks = saved;
}

// The answers that leave the project open are tried first and the one that closes it last, so one
// open serves all of them.
TEST_F(NewAndClose, CloseAsksAboutOpenDocuments)
{
    Put("MAIN.ASM");
    const std::string project = Put("MAIN.PRJ", "[LINK]\nITEM_1=MAIN.ASM\n");
    ASSERT_EQ(PrjOpenProjectFile(project), 1);
    ASSERT_FALSE(ui.openDocuments.empty());

    answers = {kIdCancel};
    PrjCloseProject();
    EXPECT_EQ(boxes, std::vector<std::string>{"Do you want to close all document windows ?"});
    EXPECT_EQ(boxTypes[0], unsigned{kMbYesNoCancel | kMbIconQuestion});
    EXPECT_EQ(g_Project.open, 1);

    // Yes, but the user keeps a document: the project stays open.
    answers = {kIdYes};
    ui.cancelClose = true;
    PrjCloseProject();
    EXPECT_EQ(g_Project.open, 1);

    // No: the windows stay open and the project closes.
    answers = {kIdNo};
    PrjCloseProject();
    EXPECT_EQ(g_Project.open, 0);
    // Answering No refuses to close the windows, not the project, so documents can remain open
    // with no project behind them.
    EXPECT_FALSE(ui.openDocuments.empty());
}

TEST_F(NewAndClose, CommandsAndTheirUpdate)
{
    EXPECT_FALSE(PrjProjectCommandsEnabled());
    Put("MAIN.ASM");
    const std::string project = Put("MAIN.PRJ", "[LINK]\nITEM_1=MAIN.ASM\n");
    // The open command takes its path from the dialog, so the reply must be in place before the
    // command runs.
    ui.promptReplies = {project};
    EXPECT_TRUE(PrjRunCommand(kCmdOpenProject));
    EXPECT_EQ(g_Project.open, 1);
    EXPECT_TRUE(PrjProjectCommandsEnabled());
    // An open project is not enough: a busy target disables the commands too, and they come back
    // once the flag is cleared.
    g_TargetBusy = 1;
    EXPECT_FALSE(PrjProjectCommandsEnabled());
    g_TargetBusy = 0;
    // An empty document list lets the close command finish without a question.
    ui.openDocuments.clear();
    EXPECT_TRUE(PrjRunCommand(kCmdCloseProject));
    EXPECT_EQ(g_Project.open, 0);
    // An id that is not a project command gives false, which tells the caller that nothing handled
    // it.
    EXPECT_FALSE(PrjRunCommand(32770));
}

TEST_F(NewAndClose, TheTitleShowsTheTarget)
{
    g_TargetPath = folder + "MAIN.ASM";
    PrjUpdateTitle(1);
    EXPECT_EQ(g_TitleSuffix, " {" + folder + "MAIN.ASM}");
    g_Project.open = 1;
    // At 56 characters this path is over the title's limit of 50, so the suffix shows the
    // shortened form. The text "Proj : " comes from the open flag, not from the file's ending, and
    // does not count towards the 50.
    g_TargetPath = "/home/developer/projects/remote/sensor/firmware/MAIN.PRJ";
    PrjUpdateTitle(1);
    EXPECT_EQ(g_TitleSuffix, " {Proj : /home/.../projects/remote/sensor/firmware/MAIN.PRJ}");
    // Zero empties the suffix even though a project is marked open and the target path is still
    // set.
    PrjUpdateTitle(0);
    EXPECT_TRUE(g_TitleSuffix.empty());
}

}  // namespace
