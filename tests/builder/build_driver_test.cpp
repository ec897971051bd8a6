// The build driver: a build request from the target to the message file, the reset, the steps after the pass,
// the size report, the repeated run of an emulator build, and the rolling-code file beside the source.
//
// Until a source can name its chip, the tests that need a selected chip put a stand-in routine into the CHIP
// directive's handler slot: it sets the chip record the way a selection does and ends the statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/expr/fixup_kinds.h"
#include "asm/base/fixup_registry.h"
#include "asm/front/keyword_tables.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "builder/output_files.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/base/ice_services.h"
#include "platform/editor_services.h"
#include "platform/error_list.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "support/asm_fixture.h"

namespace fs = std::filesystem;

namespace {

// Tests compare this text as a whole Build pane line, and after "error : " in the message file, so
// it must match the driver's message to the character.
constexpr const char* kNoChipText = "missing CHIP QLxxx at head of program !!!";
// The leading line break follows a line that already ended, so a good message file shows one blank
// line before Success and has no line end after it.
constexpr const char* kSuccessTail = "\nSuccess";

// What the stand-in CHIP statement does, and what it saw.
struct FakeChip {
    // Counted in words: the image file of a build holds the header plus two bytes for each, so
    // 0x100 words give 512 bytes of program.
    uint32_t romWords = 0x100;
    // This is the size that the report prints as the chip's maximum, 0xF0 = 240, and not romWords.
    uint32_t userRomWords = 0xF0;
    uint32_t ramBytes = 0;      // RAM_SIZE
    int ebIce = 0;              // the chip is emulated by the USB emulator (EB_ICE)
    int setsRerun = 0;          // asks for the repeated run the way an ICE_MODE chip does
    // One entry for each run of the directive, so its length is also the number of passes that
    // reached the CHIP statement.
    std::vector<uint32_t> runFlagsSeen;
};
// The handler slot takes a plain routine without arguments, so its settings and its record have to
// be global. SetUp puts the defaults back before each test.
FakeChip g_fakeChip;

void FakeChipDirective()
{
    // Recorded before the routine changes the flags below, so the list shows what the driver
    // handed to the run and not what the chip asked for.
    g_fakeChip.runFlagsSeen.push_back(g_AsmRequest.runFlags);
    g_ChipRecord.InitHead(38, g_fakeChip.romWords, g_fakeChip.romWords, 0);
    ChipAttributes::RomSize = g_fakeChip.romWords;
    ChipAttributes::UserRomSize = g_fakeChip.userRomWords;
    ChipAttributes::RamSize = g_fakeChip.ramBytes;
    ChipAttributes::EB_ICE = g_fakeChip.ebIce;
    g_CurrentChip.name = "TESTCHIP";
    if (g_fakeChip.setsRerun) {
        // The run number sits in the bits above kBuildRunCountShift. Run 0 asks for one more run,
        // run 1 asks that nothing be written, and a later run would ask for neither, so the
        // repetition ends by itself.
        const uint32_t count = g_AsmRequest.runFlags >> kBuildRunCountShift;
        if (count == 0)
            g_AsmRequest.runFlags |= kBuildRunRerun;
        else if (count == 1)
            g_AsmRequest.runFlags |= kBuildRunNoOutputs;
    }
    // The chip name after CHIP is never read. The rest of the line is skipped first and only then
    // the next token is fetched, which leaves the assembler at the start of the following
    // statement.
    AsmSkipLine();
    AsmNextToken();
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The length test has to come first: with a text shorter than the tail the unsigned
    // subtraction would wrap round, and compare would throw for a start beyond the end.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    // Looks for the text inside each line, so a caller can pass just a file name or the message
    // without its position prefix.
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The driver keeps its state in globals that outlive a test. The fixture therefore sets the ones
// these tests depend on before each test and puts back afterwards what a test of another file in
// the same process could trip over.
class BuildDriverTest : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        // A fatal failure here keeps the test body from running, so no test reads or writes
        // g_CodeWords without an image.
        ASSERT_TRUE(ImgImageReady());
        // The copy must be taken before a test calls UseFakeChip, because TearDown restores the
        // real CHIP handler from it.
        savedChipSlot = AsmDirHandlerSlot(DirHandler::ChipHandleChipDirective);
        g_fakeChip = FakeChip{};
        // A folder of its own lets a test list the directory and compare it with the exact set of
        // files that a build leaves.
        workDir = tempDir + "/work";
        fs::create_directories(workDir);
        // Message files are asked for by default; the test for a build without them sets this to 0
        // itself.
        g_Cfg.report = 1;
        g_Project.open = 0;
        g_ProjectBuildActive = 0;
        g_AsmRequest.keepIni = 0;
        g_AsmRequest.libraryTarget = 0;
        g_AsmRequest.cancelled = 0;
        g_ChipPostAssembly.epmBuild = 0;
        g_ChipPostAssembly.encryptedImage = 0;
        g_ChipAttributes.iceChipModel = 0;
        g_CurrentChip.testCodeName.clear();
        ChipAttributes::OutputName.clear();
        ChipAttributes::EB_ICE = 0;
        // The ROM sizes that the tests before this one left: each test starts as a fresh process does, with none
        // described.
        ChipAttributes::RomSize = 0;
        ChipAttributes::UserRomSize = 0;
        // Starting from 0 means that a 1 seen after a build was set by that build.
        g_LastBuildOk = 0;
        g_TargetPath.clear();
    }

    void TearDown() override
    {
        AsmDirHandlerSlot(DirHandler::ChipHandleChipDirective) = savedChipSlot;
        g_Cfg.report = 0;
        g_TargetPath.clear();
        g_LastImagePath.clear();
        ChipAttributes::EB_ICE = 0;
        ChipAttributes::RomSize = 0;
        ChipAttributes::UserRomSize = 0;
        g_ChipAttributes.iceChipModel = 0;
        AsmReportFixture::TearDown();
    }

    // The first words of the image and their source records, as a chip selection leaves them.
    static void ClearImageStart()
    {
        for (uint32_t a = 0; a < 0x100; ++a) {
            g_CodeWords[a] = 0;
            ImgGetSourceRecord(a)->Clear();
        }
    }

    // Replaces only the routine; the other fields of the slot keep the values of the real
    // directive.
    void UseFakeChip() { AsmDirHandlerSlot(DirHandler::ChipHandleChipDirective).routine = FakeChipDirective; }

    // Writes the source and builds it the way the command line does.
    void Build(const std::string& name, const std::string& source)
    {
        // The second 1 in the BuildAssemble call keeps the target set here. With 0 there, the
        // source focused in the editor could take its place.
        WriteFileBytes(Work(name), source);
        g_TargetPath = Work(name);
        BuildAssemble(1, 1, 0);
    }

    std::string Work(const std::string& name) const { return workDir + "/" + name; }
    // A fresh assembler with a chip, about to finish the assembly of T.asm without writing outputs.
    void ResetForFinishOfT()
    {
        BuildResetAssembler();
        BuildResetChipState();
        // The chip head is filled in after both resets, so that they cannot undo it.
        g_ChipRecord.InitHead(38, 0x10, 0x10, 0);
        // The reference records that the tests make carry file index 0, which selects this entry;
        // that is how the path of T.asm gets into the messages.
        g_AsmSourceFiles = {Work("T.asm")};
        g_BuildWriteOutputs = 0;
    }

    DirHandlerSlot savedChipSlot;
    std::string workDir;
};

// ---- the request --------------------------------------------------------------------------------------------------

// An editor whose focused window is a source view.
class FocusedSourceEditor : public HeadlessEditor {
public:
    explicit FocusedSourceEditor(std::string path) : path_(std::move(path)) {}
    // Overwrites whatever path it is given, so a target that survives a build shows that the
    // driver did not ask the editor.
    void TakeSourcePathFromActiveView(std::string& targetPath) override { targetPath = path_; }

private:
    std::string path_;
};

TEST_F(BuildDriverTest, TheFocusedSourceIsTheTargetUnlessTheCallerKeepsItsOwn)
{
    UseFakeChip();
    WriteFileBytes(Work("EDITED.asm"), "CHIP TESTCHIP\n");
    WriteFileBytes(Work("SET.asm"), "CHIP TESTCHIP\n");
    FocusedSourceEditor editor(Work("EDITED.asm"));
    IdeEditorServices* before = SetIdeEditorServices(&editor);
    struct Case {
        const char* name;
        int selector;
        int keepTarget;
        const char* target;
        const char* built;
    };
    // Together the rows give the rule: the focused source is taken when there is no target, or
    // when the selector is set and the caller does not keep its own. The last row shows that an
    // empty target outweighs both arguments.
    for (const Case& c : {Case{"the selector takes the focused source", 1, 0, "SET.asm", "EDITED.asm"},
                          Case{"a kept target stays", 1, 1, "SET.asm", "SET.asm"},
                          Case{"without the selector the target stays", 0, 0, "SET.asm", "SET.asm"},
                          Case{"without a target the focused source is taken", 0, 1, "", "EDITED.asm"}}) {
        SCOPED_TRACE(c.name);
        g_TargetPath = *c.target ? Work(c.target) : std::string();
        // Both images are removed, so the one found after the build was written in this round and
        // not in an earlier one.
        fs::remove(Work("EDITED.QL3"));
        fs::remove(Work("SET.QL3"));
        g_LastBuildOk = 0;  // so that the out-of-date check always builds
        BuildAssemble(c.selector, c.keepTarget, 0);
        EXPECT_EQ(g_TargetPath, Work(c.built));
        EXPECT_EQ(g_LastBuildOk, 1);
        EXPECT_TRUE(fs::exists(AppPathWithExt(Work(c.built), "QL3")));
    }
    // The editor is a local object, so the earlier services must be back before it goes out of
    // scope; otherwise the global pointer would dangle.
    SetIdeEditorServices(before);
}

// An editor that notes the build's calls; when the Build pane is cleared at the start of a target, it puts two
// entries into the error list, as a reporter that filled it would during the build.
class ErrorListEditor : public HeadlessEditor {
public:
    // Logs the argument as text, "reset 1" for the clearing call and "reset 0" for the closing
    // one. The entries are added only when the list is cleared, so the closing call does not add
    // them a second time.
    void ResetBuildLocations(int clearList) override
    {
        calls.push_back("reset " + std::to_string(clearList));
        if (clearList && fill) {
            g_ErrorList.AddTail({"A.ASM", "an error", 3, kErrorEntryError});
            g_ErrorList.AddTail({"INC/B.INC", "a warning", 0, kErrorEntryWarning});
        }
    }
    // Returns the line unchanged, as if the marker could be placed exactly where it was asked for.
    // The log keeps the order of the calls.
    int MarkErrorLine(const std::string& file, int line) override
    {
        calls.push_back("mark " + file + ":" + std::to_string(line));
        return line;
    }
    std::vector<std::string> calls;
    bool fill = true;
};

TEST_F(BuildDriverTest, TheErrorListIsClearedAtTheStartAndHandedToTheMarkersAtTheEnd)
{
    UseFakeChip();
    ErrorListEditor editor;
    IdeEditorServices* before = SetIdeEditorServices(&editor);
    // The stale entry is also counted by the navigator through Refresh. A total of 2 after the
    // build, and not 3, then proves that both the list and the counts were renewed.
    g_ErrorList.AddTail({"OLD.ASM", "from before", 8, kErrorEntryError});
    g_ErrorNavigator.Refresh();
    Build("T.asm", "CHIP TESTCHIP\n");
    EXPECT_EQ(g_LastBuildOk, 1);
    // The entry from before is gone; the two of this build are marked in order before the markers are attached.
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"reset 1", "mark A.ASM:3", "mark INC/B.INC:0", "reset 0"}));
    EXPECT_EQ(g_ErrorNavigator.GetCount(), 2);
    EXPECT_EQ(g_ErrorNavigator.ErrorCount(), 1);
    EXPECT_EQ(g_ErrorNavigator.WarningCount(), 1);

    // The next build starts with an empty list; with nothing added, nothing is handed on.
    editor.calls.clear();
    // With nothing added, the second build must show two resets and no marks; a mark here would be
    // an entry left from the first build.
    editor.fill = false;
    Build("T.asm", "CHIP TESTCHIP\n");
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"reset 1", "reset 0"}));
    EXPECT_EQ(g_ErrorList.GetCount(), 0);
    EXPECT_EQ(g_ErrorNavigator.GetCount(), 0);
    SetIdeEditorServices(before);
}

TEST_F(BuildDriverTest, WithoutATargetNothingIsBuilt)
{
    // Set to 1 so that the 0 expected below must come from the call, which has to withdraw the
    // earlier success even though it builds nothing.
    g_LastBuildOk = 1;
    BuildAssemble(1, 1, 0);
    EXPECT_EQ(g_LastBuildOk, 0);
    EXPECT_TRUE(ui.buildPane.empty());
    EXPECT_EQ(g_BuildInProgress, 0);
}

TEST_F(BuildDriverTest, ASourceWithoutChipFailsWithNoChipAndTheSizeReport)
{
    // The old file ends with Success on purpose: if the failed build left it in place, a reader
    // would take the build for a good one.
    WriteFileBytes(Work("T.ERR"), "an old message file\nSuccess");
    Build("T.asm", "; nothing but a comment\n");

    EXPECT_EQ(g_LastBuildOk, 0);
    EXPECT_EQ(g_BuildInProgress, 0);
    EXPECT_EQ(g_AsmRequest.runFlags, 0u);
    const std::vector<std::string> pane = PaneLines();
    // The sizes are 0 because SetUp cleared the ROM sizes and no CHIP statement set them. The
    // report still follows the error, and the pane shows the message without the "error : " that
    // the file puts before it.
    const std::vector<std::string> expected = {
        "Compile ...",
        kNoChipText,
        "Chip Undef Chip has maximum program ROM size : 0",
        "The program has used size : 0 [0x0]",
        "The program remain free size : 0 for use",
    };
    EXPECT_EQ(pane, expected);
    // The error sets this flag. Information lines alone do not: a successful build posts its size
    // report too and leaves the flag at 0.
    EXPECT_EQ(g_BuildHadMessages, 1);

    const std::string err = ReadFileBytes(Work("T.ERR"));
    EXPECT_NE(err.find(std::string("error : ") + kNoChipText + "\n"), std::string::npos) << err;
    EXPECT_FALSE(EndsWith(err, kSuccessTail)) << err;
    EXPECT_EQ(err.find("an old message file"), std::string::npos);
    EXPECT_FALSE(fs::exists(Work("T.QL3")));
    EXPECT_FALSE(fs::exists(Work("T.LS0")));
}

TEST_F(BuildDriverTest, ADataBlockGivesTheSameWordsOnEveryBuild)
{
    UseFakeChip();
    const std::string source = "CHIP TESTCHIP\n DBS\n DB 0x12\n DB 0x34\n DBE\n DW 0x5678\n";
    // The second round runs in the same process, so anything that the data block of the first
    // build left behind would show up as different words.
    for (int build = 1; build <= 2; ++build) {
        ClearImageStart();  // the stand-in CHIP does not clear the image as a chip selection does
        Build("T.asm", source);
        ASSERT_EQ(g_LastBuildOk, 1) << build << ::testing::PrintToString(PaneLines());
        // The two DBs of the block share one word, low byte first.
        EXPECT_EQ(g_CodeWords[0], 0x3412) << build;
        // The block's two bytes fill word 0, so the DW after DBE starts at word 1.
        EXPECT_EQ(g_CodeWords[1], 0x5678) << build;
    }
}

TEST_F(BuildDriverTest, TheOpenSegmentIsClosedAtTheEndOfTheBuild)
{
    UseFakeChip();
    ClearImageStart();
    g_fakeChip.ramBytes = 0x80;
    // The source ends while .DATA is still open, so its position can be right only if the end of
    // the build closes the segment. DW 1, 2 leaves the code position at 2 and DS 3 the data
    // position at 3.
    Build("T.asm", "CHIP TESTCHIP\n DW 1, 2\n.DATA\n DS 3\n");
    // Cleared by hand because TearDown does not do it, and before the ASSERT, which would leave
    // the test early on a failure.
    ChipAttributes::RamSize = 0;
    ASSERT_EQ(g_LastBuildOk, 1) << ::testing::PrintToString(PaneLines());
    EXPECT_EQ(g_Emit.codeSegPos, 2u);
    EXPECT_EQ(g_Emit.dataSegPos, 3u);
}

TEST_F(BuildDriverTest, WithoutReportNoMessageFileIsWrittenAndAnOldOneIsDeleted)
{
    // With the report off, the old message file must go and not just be left alone, since it would
    // describe an earlier build. The pane still gets its messages.
    g_Cfg.report = 0;
    WriteFileBytes(Work("T.ERR"), "old");
    Build("T.asm", "\n");
    EXPECT_FALSE(fs::exists(Work("T.ERR")));
    EXPECT_TRUE(Contains(PaneLines(), kNoChipText));
}

TEST_F(BuildDriverTest, AMissingSourceFailsTheBuild)
{
    g_TargetPath = Work("absent.asm");
    BuildAssemble(1, 1, 0);
    EXPECT_EQ(g_LastBuildOk, 0);
    const std::vector<std::string> pane = PaneLines();
    EXPECT_TRUE(Contains(pane, "absent.asm")) << ::testing::PrintToString(pane);
    const std::string err = ReadFileBytes(Work("absent.ERR"));
    EXPECT_FALSE(EndsWith(err, kSuccessTail));
}

TEST_F(BuildDriverTest, ATargetWithoutExtensionEndsAsFailedAndNeverAsSuccess)
{
    // A build before it left the output valid: the message file of this one must still not claim success.
    g_Report.asmOutputValid = 1;
    Build("NOEXT", "CHIP X\n");
    EXPECT_EQ(g_LastBuildOk, 0);
    const std::string err = ReadFileBytes(Work("NOEXT.ERR"));
    // The target has no extension to replace, so .ERR is added to the whole name. BuildIniPath
    // differs here: it gives an empty name for such a target.
    EXPECT_TRUE(fs::exists(Work("NOEXT.ERR")));
    EXPECT_FALSE(EndsWith(err, kSuccessTail)) << err;
}

TEST_F(BuildDriverTest, AMessageFileThatCannotBeWrittenFailsTheBuild)
{
    UseFakeChip();
    // A folder in place of NAME.ERR: the file cannot be made (not even by a privileged user).
    fs::create_directories(Work("T.ERR"));
    // The file inside keeps the folder from being removed as an empty one, so the name stays
    // blocked for the whole build.
    WriteFileBytes(Work("T.ERR") + "/keep", "x");
    Build("T.asm", "CHIP TESTCHIP\n");
    EXPECT_EQ(g_LastBuildOk, 0);
    EXPECT_TRUE(Contains(PaneLines(), "Cannot open output file " + Work("T.ERR") + " ... (Is a directory)"));
    EXPECT_TRUE(fs::is_directory(Work("T.ERR")));
}

// ---- a build that succeeds ----------------------------------------------------------------------------------------

TEST_F(BuildDriverTest, ASuccessfulBuildWritesTheImageAndEndsTheMessageFileWithSuccess)
{
    UseFakeChip();
    Build("T.asm", "CHIP TESTCHIP\n");
    ASSERT_EQ(g_LastBuildOk, 1) << ::testing::PrintToString(PaneLines());

    // The informational lines of the build reach the message file as well as the Build pane.
    const std::string err = ReadFileBytes(Work("T.ERR"));
    // The whole file is compared, so one extra line would fail the test. A source with only a CHIP
    // statement uses no words, which leaves all of 240 free.
    EXPECT_EQ(err, "Compile ...\n"
                   "Chip TESTCHIP has maximum program ROM size : 240\n"
                   "The program has used size : 0 [0x0]\n"
                   "The program remain free size : 240 for use\n"
                   "\nSuccess");
    const std::string image = ReadFileBytes(Work("T.QL3"));
    // The file covers the full romWords and not just the 240 words a program may use: 2 * 0x100 =
    // 512 bytes after the header.
    EXPECT_EQ(image.size(), kImageHeaderSize + 2 * g_fakeChip.romWords);
    // The chip name is set to the right in its field: seven blanks and the eight letters of
    // TESTCHIP make 15 characters.
    EXPECT_EQ(image.substr(0, 15), "       TESTCHIP");
    EXPECT_EQ(g_LastImagePath, Work("T.QL3"));
    EXPECT_TRUE(fs::exists(Work("T.LST")));
    EXPECT_FALSE(fs::exists(Work("T.LS0")));

    const std::vector<std::string> pane = PaneLines();
    EXPECT_EQ(pane.front(), "Compile ...");
    EXPECT_TRUE(Contains(pane, "Chip TESTCHIP has maximum program ROM size : 240"));
    // Information lines such as the size report do not count as messages here.
    EXPECT_EQ(g_BuildHadMessages, 0);
}

// The program file, the listing and the message file that a build writes replace the old ones whole, but none
// of them is forced to disk: a build costs no wait for the disk.
TEST_F(BuildDriverTest, TheOutputsOfABuildReplaceTheOldOnesWithoutForcingThemToDisk)
{
    UseFakeChip();
    WriteFileBytes(Work("T.QL3"), "old image");
    WriteFileBytes(Work("T.LST"), "old listing");
    WriteFileBytes(Work("T.ERR"), "old messages");
    // Read after the old files are written and right before the build, so the difference counts
    // only syncs that the build itself asked for.
    const unsigned long syncs = AppAtomicSyncCount();
    Build("T.asm", "CHIP TESTCHIP\n");
    ASSERT_EQ(g_LastBuildOk, 1) << ::testing::PrintToString(PaneLines());
    EXPECT_EQ(AppAtomicSyncCount(), syncs);
    EXPECT_EQ(ReadFileBytes(Work("T.QL3")).size(), kImageHeaderSize + 2 * g_fakeChip.romWords);
    EXPECT_EQ(ReadFileBytes(Work("T.LST")), "     1  000000             CHIP TESTCHIP\n");
    EXPECT_TRUE(ReadFileBytes(Work("T.ERR")).ends_with("\nSuccess"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(workDir))
        names.push_back(entry.path().filename().string());
    // A directory listing has no defined order. After sorting, capitals come before small letters,
    // which puts T.asm last; a temporary file left behind would be an extra name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"T.ERR", "T.LST", "T.QL3", "T.asm"}));
}

TEST_F(BuildDriverTest, AnErrorInAStatementLeavesTheEarlierImageInPlace)
{
    UseFakeChip();
    Build("T.asm", "CHIP TESTCHIP\n");
    ASSERT_EQ(g_LastBuildOk, 1);
    const std::string goodImage = ReadFileBytes(Work("T.QL3"));

    // The closing brackets form no valid statement, so this build fails after the chip has been
    // selected, at a point where an image could already be written.
    Build("T.asm", "CHIP TESTCHIP\n)))\n");
    EXPECT_EQ(g_LastBuildOk, 0);
    EXPECT_EQ(ReadFileBytes(Work("T.QL3")), goodImage);
    EXPECT_FALSE(EndsWith(ReadFileBytes(Work("T.ERR")), kSuccessTail));
    // The path is emptied although the earlier T.QL3 is still on disk: it stands for the image of
    // the last build, not for a file that happens to exist.
    EXPECT_EQ(g_LastImagePath, "");
}

TEST_F(BuildDriverTest, AnEmulatorModeChipBuildsTwiceAndWritesItsOutputsInTheFirstRun)
{
    UseFakeChip();
    g_fakeChip.setsRerun = 1;
    Build("T.asm", "CHIP TESTCHIP\n");
    EXPECT_EQ(g_LastBuildOk, 1);
    // The first run sees no flags. The second sees run number 1 and no option window, but not the
    // rerun request, which the driver has used up. The shift binds tighter than the bitwise or, so
    // only the 1 is shifted.
    const std::vector<uint32_t> expectedFlags = {0u, 1u << kBuildRunCountShift | kBuildRunNoOptionWindow};
    EXPECT_EQ(g_fakeChip.runFlagsSeen, expectedFlags);
    EXPECT_EQ(g_AsmRequest.runFlags, 0u);
    EXPECT_TRUE(fs::exists(Work("T.QL3")));
}

TEST_F(BuildDriverTest, ABuildForAnEmulatedChipHandsItsImageToTheUsbEmulator)
{
    UseFakeChip();
    g_fakeChip.ebIce = 1;
    g_Ice.useSavedImage = 1;
    // The pattern differs from what the build leaves in the image, so the comparison below cannot
    // succeed on old contents.
    std::fill(std::begin(g_Ice.savedCodeImage), std::end(g_Ice.savedCodeImage), uint16_t{0x1234});
    Build("T.asm", "CHIP TESTCHIP\n");
    EXPECT_EQ(g_Ice.useSavedImage, 0);
    // The length comes from the saved image: the comparison covers each of its words, beyond the
    // chip's own ROM size too.
    EXPECT_TRUE(std::equal(std::begin(g_Ice.savedCodeImage), std::end(g_Ice.savedCodeImage), g_CodeWords));
}

// ---- repeated runs ------------------------------------------------------------------------------------------------

struct StepLog {
    // The flags seen at the start of each run, so the size gives the number of runs.
    std::vector<uint32_t> flags;
    int okRuns = 0;        // the runs that succeed
    // When false, the step asks for a repeat only in run 0, as an emulator-mode chip does.
    bool alwaysRerun = false;
};
StepLog g_stepLog;

void LoggingStep(const std::string&)
{
    g_stepLog.flags.push_back(g_AsmRequest.runFlags);
    // The entry was just added, so the size is the run number counted from 1. With okRuns = 1 the
    // first run gives 1 <= 1 and succeeds, and the second gives 2 <= 1 and fails.
    const bool ok = static_cast<int>(g_stepLog.flags.size()) <= g_stepLog.okRuns;
    g_LastBuildOk = ok ? 1 : 0;
    // The request is made even by a run that failed, so the tests can tell whether the driver puts
    // the failure before the request.
    if (g_stepLog.alwaysRerun || (g_AsmRequest.runFlags >> kBuildRunCountShift) == 0)
        g_AsmRequest.runFlags |= kBuildRunRerun;
}

TEST(BuildRunWithRetry, RepeatsOnlyWhileTheStepSucceedsAndAsks)
{
    struct Case {
        const char* name;
        int okRuns;
        bool alwaysRerun;
        size_t runs;
    };
    // The first case asks for a repeat but failed, so it stops after 1 run. The second succeeds
    // twice and does not ask in run 1. The third asks each time but fails in its second run. The
    // last two both end at 2, for different reasons.
    for (const Case& c : {Case{"first run fails", 0, false, 1}, Case{"asks once", 5, false, 2},
                          Case{"second run fails", 1, true, 2}}) {
        SCOPED_TRACE(c.name);
        g_stepLog = StepLog{{}, c.okRuns, c.alwaysRerun};
        g_AsmRequest.runFlags = 0xFFFF;  // whatever the last build left
        BuildRunWithRetry(LoggingStep, "T.asm");
        ASSERT_EQ(g_stepLog.flags.size(), c.runs);
        EXPECT_EQ(g_stepLog.flags[0], 0u);
        if (c.runs > 1) {
            EXPECT_EQ(g_stepLog.flags[1], 1u << kBuildRunCountShift | kBuildRunNoOptionWindow);
        }
        EXPECT_EQ(g_AsmRequest.runFlags, 0u);
    }
}

TEST(BuildRunWithRetry, AChipThatAsksForeverIsNotRunForever)
{
    // Each of up to 1000 runs would succeed and ask again, so only a limit in the driver itself
    // can end the loop.
    g_stepLog = StepLog{{}, 1000, true};
    BuildRunWithRetry(LoggingStep, "T.asm");
    // Only a range is checked, which leaves the exact limit to the driver: more than the usual two
    // runs, but well short of endless.
    EXPECT_GT(g_stepLog.flags.size(), 2u);
    EXPECT_LT(g_stepLog.flags.size(), 1000u);
    EXPECT_EQ(g_AsmRequest.runFlags, 0u);
}

// ---- after the pass -----------------------------------------------------------------------------------------------

TEST_F(BuildDriverTest, ACatchWhoseMessageNeverCameIsReportedAtTheCatch)
{
    BuildResetAssembler();
    BuildResetChipState();
    g_ChipRecord.InitHead(38, 0x10, 0x10, 0);
    g_AsmSourceFiles = {Work("T.asm")};
    g_Report.expectedMessageId = msg::Syntax_Error;
    g_Report.expectedMessagePos = ReportPosition{7, 0};
    g_BuildWriteOutputs = 0;

    EXPECT_EQ(BuildFinishAssembly(Work("T.asm")), 0);
    // The catch is put back to none, so the same missing message is not waiting for a later check.
    EXPECT_EQ(g_Report.expectedMessageId, msg::NULL_CATCH);
    const std::vector<std::string> pane = PaneLines();
    ASSERT_EQ(pane.size(), 1u);
    EXPECT_EQ(pane[0], Work("T.asm") + "(7): " + AsmMessageText(msg::NO_CATCH));
}

// What the chip's post-assembly routine found when it ran.
size_t g_pendingAtPostPass = 0;
// Takes the place of a chip's post-assembly routine and notes how many field values are still held
// at that moment.
void RecordingPostPass()
{
    g_pendingAtPostPass = g_FixupKindState.statementLocalRefs.size();
}

TEST_F(BuildDriverTest, TheLastStatementsFieldValuesAreReleasedAfterThePostAssemblyPass)
{
    ResetForFinishOfT();
    FixupRecord r{};
    r.SetKindWord(5, kNoListIndex);
    g_FixupKindState.statementLocalRefs.assign(1, r);
    // Set to 0 so that the 1 expected below also proves that the routine ran.
    g_pendingAtPostPass = 0;
    g_PostAssemblyRoutine = RecordingPostPass;

    EXPECT_EQ(BuildFinishAssembly(Work("T.asm")), 1);
    // One record during the routine and none after it: releasing the list before the pass would
    // take away values that the pass may still need.
    EXPECT_EQ(g_pendingAtPostPass, 1u);
    EXPECT_TRUE(g_FixupKindState.statementLocalRefs.empty());
}

// A symbol with one pending reference at the line.
SymbolRecord* UsedSymbol(const char* name, int32_t line)
{
    // Despite its name, the call only makes the record. The kind stays kSymUndefined until a
    // caller sets it, so a symbol made here counts as used but not defined.
    SymbolRecord* s = AsmDefineSymbol(name);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_NE(s, nullptr);
    FixupRecord r{};
    r.address = 0;
    r.SetKindWord(5, kNoListIndex);
    r.line = line;
    r.file = 0;
    EXPECT_TRUE(s->AddReferenceRecord(r));
    return s;
}

TEST_F(BuildDriverTest, NamesUsedButNeverDefinedAreReportedAtTheirFirstUse)
{
    ResetForFinishOfT();

    UsedSymbol("NEVER_DEFINED", 4);
    // A label that PUBLIC declared and the source used but never defined.
    SymbolRecord* declared = UsedSymbol("DECLARED_ONLY", 9);
    // With a label kind the record no longer counts as undefined by its kind, so the driver has to
    // find it through the flags and the chain of label symbols.
    declared->kind = kSymCodeLabel;
    declared->flags |= kSymFlagDeclaredOnly | kSymFlagValueInChain;
    // Puts the record at the head of the chain. The old head must be saved in link first, or the
    // labels already in the chain would be lost.
    declared->link = g_Pass.labelSymbols;
    g_Pass.labelSymbols = AsmSymbolOffset(declared);

    EXPECT_EQ(BuildFinishAssembly(Work("T.asm")), 0);
    std::vector<std::string> pane = PaneLines();
    // Sorted because the order between the two kinds of report is not what this test is about; the
    // bucket test checks the order.
    std::sort(pane.begin(), pane.end());
    const std::vector<std::string> expected = {
        Work("T.asm") + "(4): \"NEVER_DEFINED\" is Undefine !!!",
        Work("T.asm") + "(9): \"DECLARED_ONLY\" is Undefine !!!",
    };
    EXPECT_EQ(pane, expected);
}

// `count` names other than `name` in its bucket.
std::vector<std::string> NamesInBucketOf(const char* name, size_t count)
{
    std::vector<std::string> found;
    // The loop has no upper limit: it relies on the names U0, U1 and so on reaching the wanted
    // bucket sooner or later. The result excludes `name` only because the caller's does not begin
    // with U; a name such as U7 could come back itself.
    for (int i = 0; found.size() < count; ++i) {
        std::string other = "U" + std::to_string(i);
        if (AsmHashName(other.c_str()) == AsmHashName(name))
            found.push_back(other);
    }
    return found;
}

TEST_F(BuildDriverTest, UndefinedNamesAreReportedBucketByBucketNewestFirst)
{
    ResetForFinishOfT();

    // Names in three buckets, the first bucket with three of them; each used once at a line of its own. Among them
    // defined names, and undefined names that nothing uses (they have nothing to report).
    const std::vector<std::string> shared = NamesInBucketOf("ZZ", 3);
    // The line numbers rise in the order in which the records are made, so a higher line also
    // means a newer record. The sort below depends on this.
    std::vector<std::pair<std::string, int32_t>> used = {
        {shared[0], 10}, {"ZZ", 11}, {shared[1], 12}, {"A", 13}, {"QQQQ", 14}, {shared[2], 15}};
    for (const auto& [name, line] : used)
        UsedSymbol(name.c_str(), line);
    // Neither this name nor the next may appear in the report: the first has a kind, the second is
    // undefined but has no reference whose line could be given.
    SymbolRecord* defined = AsmDefineSymbol("DEFINED");
    defined->kind = kSymCodeLabel;
    SymbolRecord* quiet = AsmDefineSymbol("QUIET_UNUSED");
    g_PendingLabel = quiet;

    EXPECT_EQ(BuildFinishAssembly(Work("T.asm")), 0);
    // Buckets in ascending order; in a bucket the newest record first.
    std::stable_sort(used.begin(), used.end(), [](const auto& a, const auto& b) {
        const uint32_t ba = AsmHashName(a.first.c_str()), bb = AsmHashName(b.first.c_str());
        return ba != bb ? ba < bb : a.second > b.second;
    });
    std::vector<std::string> expected;
    for (const auto& [name, line] : used)
        expected.push_back(Work("T.asm") + "(" + std::to_string(line) + "): \"" + name + "\" is Undefine !!!");
    // Compared without sorting the pane, since the order is the point of this test.
    EXPECT_EQ(PaneLines(), expected);
    EXPECT_EQ(g_PendingLabel, nullptr);
}

TEST_F(BuildDriverTest, UndefinedNamesThatNothingUsesLeaveTheBuildGood)
{
    ResetForFinishOfT();

    // Many defined labels spread over the table, so the search for undefined names has to pass
    // them without reporting one.
    for (int i = 0; i < 3000; ++i) {
        SymbolRecord* s = AsmDefineSymbol(("LABEL_" + std::to_string(i)).c_str());
        ASSERT_NE(s, nullptr);
        s->kind = kSymCodeLabel;
        s->value = i;
    }
    SymbolRecord* quiet = AsmDefineSymbol("ONLY_ASKED_ABOUT");
    g_PendingLabel = quiet;

    EXPECT_EQ(BuildFinishAssembly(Work("T.asm")), 1);
    EXPECT_TRUE(PaneLines().empty()) << ::testing::PrintToString(PaneLines());
    // The last symbol whose reference was recorded is forgotten when it stayed undefined.
    EXPECT_EQ(g_PendingLabel, nullptr);
    // The build does not turn the unused name into something defined in order to succeed; it
    // simply has nothing to report for it.
    EXPECT_EQ(quiet->kind, kSymUndefined);
}

TEST_F(BuildDriverTest, AProjectModuleLeavesDeclaredLabelsToTheOthers)
{
    ResetForFinishOfT();
    SymbolRecord* declared = UsedSymbol("EXTERN_LABEL", 3);
    declared->kind = kSymCodeLabel;
    declared->flags |= kSymFlagDeclaredOnly | kSymFlagValueInChain;
    g_Pass.labelSymbols = AsmSymbolOffset(declared);

    // The same kind of record makes the build fail when this is 0, as the test of names never
    // defined shows. With 1, another module may still supply the label.
    g_AsmRequest.libraryTarget = 1;
    EXPECT_EQ(BuildFinishAssembly(Work("T.asm")), 1);
    g_AsmRequest.libraryTarget = 0;
    EXPECT_TRUE(PaneLines().empty()) << ::testing::PrintToString(PaneLines());
}

// ---- size report --------------------------------------------------------------------------------------------------

TEST_F(BuildDriverTest, TheSizeReportFollowsTheChipAndTheOverflow)
{
    struct Case {
        const char* name;
        int iceModel;
        int overflow;
        std::vector<std::string> lines;
    };
    // The voice-ROM figures are the ones the post-assembly pass recorded; the report prints them as they are.
    const std::vector<Case> cases = {
        {"program ROM", 0, 0,
         {"Chip QL3TEST has maximum program ROM size : 3840", "The program has used size : 496 [0x1F0]",
          "The program remain free size : 3344 for use"}},
        {"program ROM overflow", 0, 1,
         {"Chip QL3TEST has maximum program ROM size : 3840", "The program need size : 496"}},
        {"voice ROM", 2, 0,
         {"Chip QL3TEST has maximum vrom size : 4096, prom size : 3840",
          "The program has used vrom size : 300, prom size : 496 [0x1F0]",
          "The program remain free vrom size : 3796, prom size : 3344 for use"}},
        {"voice ROM overflow", 2, 1,
         {"Chip QL3TEST has maximum vrom size : 4096, prom size : 3840",
          "The program need vrom size : 300, prom size : 496"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case compares the whole pane, so the lines of the case before must go.
        ui.buildPane.clear();
        g_ReportCounts.buildLinesPosted = 0;
        g_CurrentChip.name = "QL3TEST";
        ChipAttributes::RomSize = 0x1000;
        // The limit shown is this one, 0xF00 = 3840, and not the 0x1000 above: 3840 - 496 = 3344
        // words free. The romSize of 0x2000 in the chip record would give 8192, which no line may
        // show.
        ChipAttributes::UserRomSize = 0xF00;
        g_ChipRecord.romSize = 0x2000;
        g_ChipPostAssembly.usedSize = 0x1F0;
        // In the order used, size and free: 4096 - 300 = 3796.
        g_ChipPostAssembly.sizeFigures = ChipSizeFigures{300, 4096, 3796};
        g_ChipAttributes.iceChipModel = c.iceModel;
        // On overflow the lines for used and free size give way to a single one with the size
        // needed, since a remainder would make no sense.
        g_Emit.overflowReported = c.overflow;
        BuildReportSizes();
        EXPECT_EQ(PaneLines(), c.lines);
    }
    // TearDown does not reset these two, and an overflow left set would change the size report of
    // a later test.
    g_ChipPostAssembly.sizeFigures = ChipSizeFigures{};
    g_Emit.overflowReported = 0;
}

// ---- message file -------------------------------------------------------------------------------------------------

TEST_F(BuildDriverTest, TheMessageFileEndsWithSuccessOnlyForAValidOutput)
{
    g_TargetPath = Work("M.asm");
    // The second round starts with the M.ERR of the first still there, so the check after opening
    // also shows that opening removes an old message file.
    for (int valid : {1, 0}) {
        SCOPED_TRACE(valid);
        ASSERT_TRUE(BuildOpenErrFile());
        ASSERT_NE(g_ErrFile, nullptr);
        std::fputs("T.asm(1) : warning : something\n", g_ErrFile);
        // Nothing shows under the final name until the file is complete.
        EXPECT_FALSE(fs::exists(Work("M.ERR")));
        g_Report.asmOutputValid = valid;
        ASSERT_TRUE(BuildFinishErrFile());
        EXPECT_EQ(g_ErrFile, nullptr);
        EXPECT_EQ(ReadFileBytes(Work("M.ERR")),
                  std::string("T.asm(1) : warning : something\n") + (valid ? "\nSuccess" : ""));
    }
}

TEST_F(BuildDriverTest, AnAbandonedMessageFileLeavesTheOldOneAndNoTemporaryFile)
{
    g_TargetPath = Work("M.asm");
    ASSERT_TRUE(BuildOpenErrFile());
    ASSERT_NE(g_ErrFile, nullptr);
    std::fputs("T.asm(1) : error : half a build\n", g_ErrFile);
    // Unlike BuildFinishErrFile, this throws the lines away. It also clears g_ErrFile, which turns
    // a later finish into a call that succeeds and does nothing.
    BuildAbandonErrFile();
    EXPECT_EQ(g_ErrFile, nullptr);
    // Nothing is left in the folder: no message file and no temporary one beside it.
    for (const auto& entry : fs::directory_iterator(fs::path(Work("M.asm")).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("M.ERR"), std::string::npos) << entry.path();
    // Nothing is open any more: finishing now writes nothing.
    EXPECT_TRUE(BuildFinishErrFile());
    EXPECT_FALSE(fs::exists(Work("M.ERR")));
}

// ---- NAME.INI -----------------------------------------------------------------------------------------------------

constexpr const char* kRollingIni =
    "[Rolling Code]\nAddress=0x9\nWord_Length=2\nOrder=L2H\nFormat=0000\nCount=00000000\nStep=00000001\n";

TEST(BuildIniFile, OnlyTheRollingCodeFileThatBuildsWriteCountsAsTheirs)
{
    struct Case {
        const char* name;
        const char* content;
        bool ours;
    };
    // A file passes when its only section is the rolling-code one, nothing but blank lines comes
    // before it, and each further line is a known key with an equals sign. Letter case, line ends
    // and blanks around names do not matter. Anything else could be a user's own file, and the
    // answer decides whether it is deleted.
    const std::vector<Case> cases = {
        {"as written by .ROLLING_CODE", kRollingIni, true},
        {"CR LF line ends and other letter case",
         "[rolling code]\r\nADDRESS=0x9\r\nword_length=2\r\nCount=00010002\r\n", true},
        {"blank lines and blanks around names", "\n[ Rolling Code ]\n\n  Address = 0x9\n\n", true},
        {"a key that builds do not write", "[Rolling Code]\nAddress=0x9\nREPORT=1\n", false},
        {"a settings file", "[SETTING]\nREPORT=1\nCode_OverWrite=Disable\n", false},
        {"a second section", "[Rolling Code]\nAddress=0x9\n[SETTING]\nREPORT=1\n", false},
        {"the section twice", "[Rolling Code]\nAddress=0x9\n[Rolling Code]\nCount=0\n", false},
        {"a comment", "; made by hand\n[Rolling Code]\nAddress=0x9\n", false},
        {"a line before the section", "Address=0x9\n[Rolling Code]\n", false},
        {"a line without a value", "[Rolling Code]\nAddress\n", false},
        {"an empty file", "", false},
    };
    const std::string dir = MakeTempDir();
    const std::string ini = dir + "/T.INI";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(ini, c.content);
        EXPECT_EQ(BuildIniHoldsOnlyRollingCode(ini), c.ours);

        // With keepIni at 0 only the content decides, so the result of the drop must equal that of
        // the check.
        g_AsmRequest.keepIni = 0;
        EXPECT_EQ(BuildDropIniFile(ini), c.ours);
        EXPECT_EQ(fs::exists(ini), !c.ours);
    }
    EXPECT_FALSE(BuildIniHoldsOnlyRollingCode(dir + "/missing.INI"));
    fs::remove_all(dir);
}

TEST(BuildIniFile, ARollingCodeOfThisBuildKeepsTheFile)
{
    const std::string dir = MakeTempDir();
    const std::string ini = dir + "/T.INI";
    WriteFileBytes(ini, kRollingIni);
    // The content alone would allow the deletion, but a build that wrote the rolling code itself
    // still needs the file.
    g_AsmRequest.keepIni = 1;
    EXPECT_FALSE(BuildDropIniFile(ini));
    EXPECT_TRUE(fs::exists(ini));
    g_AsmRequest.keepIni = 0;
    fs::remove_all(dir);
}

TEST(BuildIniFile, TheNameReplacesTheTargetsExtension)
{
    EXPECT_EQ(BuildIniPath("/w/prog.asm"), "/w/prog.INI");
    // Only the last dot of the file name counts. The dot in the folder name must not, or the next
    // path would become /w.INI instead of an empty name.
    EXPECT_EQ(BuildIniPath("/w.v2/prog.src.asm"), "/w.v2/prog.src.INI");
    EXPECT_EQ(BuildIniPath("/w.v2/prog"), "");
}

TEST(BuildIniFile, ASetCounterIsBackedUpOnceAndNeverOverwritten)
{
    const std::string dir = MakeTempDir();
    const std::string ini = dir + "/T.INI";
    const std::string backup = ini + ".backup";

    WriteFileBytes(ini, kRollingIni);  // counter still zero: nothing to keep
    // Cleared first, so the 1 below must come from the call.
    g_AsmRequest.iniFound = 0;
    BuildPrepareIniFile(ini);
    EXPECT_EQ(g_AsmRequest.iniFound, 1);
    EXPECT_FALSE(fs::exists(backup));

    const std::string counted = "[Rolling Code]\nAddress=0x9\nWord_Length=2\nCount=00000005\n";
    WriteFileBytes(ini, counted);
    BuildPrepareIniFile(ini);
    EXPECT_EQ(ReadFileBytes(backup), counted);

    // The counter moves from 5 to 9, yet the backup must keep 5: the first saved state wins over
    // newer ones.
    WriteFileBytes(ini, "[Rolling Code]\nAddress=0x9\nWord_Length=2\nCount=00000009\n");
    BuildPrepareIniFile(ini);
    EXPECT_EQ(ReadFileBytes(backup), counted);

    // A missing file must also take back the 1 left by the calls before it.
    BuildPrepareIniFile(dir + "/missing.INI");
    EXPECT_EQ(g_AsmRequest.iniFound, 0);
    fs::remove_all(dir);
}

TEST_F(BuildDriverTest, ABuildDeletesItsRollingCodeFileButNeverASettingsFile)
{
    UseFakeChip();
    // The content passes the rolling-code check and the source has no statement that writes a
    // rolling code, so nothing keeps the file.
    WriteFileBytes(Work("T.INI"), kRollingIni);
    Build("T.asm", "CHIP TESTCHIP\n");
    EXPECT_FALSE(fs::exists(Work("T.INI")));

    // A source named after the program's settings file.
    const std::string settings = "[SETTING]\nREPORT=1\n";
    // K7ASM.asm leads to this very name, so only the check of the content stands between the
    // settings and the deletion.
    WriteFileBytes(Work("K7ASM.INI"), settings);
    Build("K7ASM.asm", "CHIP TESTCHIP\n");
    EXPECT_EQ(ReadFileBytes(Work("K7ASM.INI")), settings);
}

}  // namespace
