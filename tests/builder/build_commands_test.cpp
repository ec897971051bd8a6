// The build commands: the out-of-date check, the step after every build, the Build pane's reset, the status
// window's model, the command routing, and the project build with its module files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/pass/chip_select.h"
#include "asm/front/keyword_tables.h"
#include "asm/encode/operands.h"
#include "asm/base/report.h"
#include "asm/front/tokenizer.h"
#include "builder/build_commands.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "builder/linker.h"
#include "builder/object_file.h"
#include "builder/project.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/base/ice_services.h"
#include "platform/editor_services.h"
#include "platform/ide_settings.h"
#include "platform/notify.h"
#include "platform/run_state.h"
#include "project_fixture.h"

namespace fs = std::filesystem;

namespace {

// The first module of a project: the reset jump that the linked program needs at word 0.
constexpr const char* kFirstModule = "\tCHIP\tQL3P7077\n\tJMP\t8\n";

class BuildCommandsTest : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ClearBuildState();
    }
    void TearDown() override
    {
        ClearBuildState();
        ProjectFixture::TearDown();
    }
    static void ClearBuildState()
    {
        g_LastBuildOk = 0;
        g_BuildHadMessages = 0;
        g_AsmRequest.cancelled = 0;
        g_BuildCancelAnswer = 0;
        g_BuildInProgress = 0;
        g_Cfg.backup = 0;
        g_Cfg.report = 0;
        g_Cfg.optimization = 0;
        g_CmdLineNoUi = 0;
        g_CmdLineBatch = 0;
        g_DebugInfoLoaded = 0;
        g_IceAttached = 0;
        IceUseKind(kIceNone);
        g_Emit.curPosState = 0;
        g_BackupFolder.clear();
        g_ReassemblyTarget.clear();
        g_LastImagePath.clear();
        g_AsmRequest.freshGreenEntries = 0;
        g_AsmRequest.projectOpen = 0;
        g_BuildCommandHooks = BuildCommandHooks{};
    }
};

// ---- the out-of-date check ----------------------------------------------------------------------------------------

TEST_F(BuildCommandsTest, TheOutOfDateDecision)
{
    struct Case {
        const char* what;
        int lastOk, unbound, session, selector, sourcesEdited, savedEdits;
        int button;  // the answer to the question; 0: no question expected
        int result, lastOkAfter, saves, sourcesEditedAfter, unboundAfter, savedEditsAfter, cancelAnswer;
    };
    const Case cases[] = {
        {"the first build saves and builds", 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0},
        {"Assembly builds an unchanged source again", 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {"the debugger's build-before-run does not", 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0},
        {"a changed source without a session is saved and built", 1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0},
        {"in a session, nothing edited: no build", 1, 2, 1, 0, 0, 0, 0, 1, 1, 0, 0, 2, 0, 0},
        {"in a session, Yes saves and builds", 1, 2, 1, 0, 1, 1, kIdYes, 0, 0, 1, 1, 2, 1, 0},
        {"in a session, No forgives the saves", 1, 3, 1, 0, 1, 2, kIdNo, 1, 1, 0, 0, 1, 0, 0},
        {"No never counts below nothing", 1, 3, 1, 0, 1, 5, kIdNo, 1, 1, 0, 0, 0, 0, 0},
        {"Cancel builds nothing", 1, 2, 1, 0, 1, 1, kIdCancel, 1, 1, 0, 1, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_LastBuildOk = c.lastOk;
        g_BreakpointsUnbound = c.unbound;
        g_DebugSessionOpen = c.session;
        g_SourcesEdited = c.sourcesEdited;
        g_SavedEditCount = c.savedEdits;
        g_Emit.curPosState = 3;  // within a statement: the session stays
        g_LastImagePath = "/old/IMAGE.QL3";
        g_AsmRequest.cancelled = 1;
        boxes.clear();
        answers.clear();
        if (c.button)
            answers.push_back(c.button);
        const int savesBefore = ui.saveAllCalls;

        EXPECT_EQ(BuildCheckOutOfDate(c.selector), c.result);
        EXPECT_EQ(g_LastBuildOk, c.lastOkAfter);
        EXPECT_EQ(ui.saveAllCalls - savesBefore, c.saves);
        EXPECT_EQ(g_SourcesEdited, c.sourcesEditedAfter);
        EXPECT_EQ(g_BreakpointsUnbound.load(), c.unboundAfter);
        EXPECT_EQ(g_SavedEditCount, c.savedEditsAfter);
        EXPECT_EQ(g_BuildCancelAnswer, c.cancelAnswer);
        EXPECT_EQ(g_AsmRequest.cancelled, 0);
        EXPECT_EQ(g_TrackLineEdits, 1);
        if (c.button) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], "One or more files are out of date or do not exist.\n\nWould you like to build them?");
            EXPECT_EQ(boxTypes.back(), unsigned{kMbYesNoCancel | kMbIconQuestion});
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // A build that goes on forgets the last image and the session.
        if (c.result == 0) {
            EXPECT_TRUE(g_LastImagePath.empty());
            EXPECT_EQ(g_DebugSessionOpen.load(), 0);
        } else {
            EXPECT_EQ(g_LastImagePath, "/old/IMAGE.QL3");
            EXPECT_EQ(g_DebugSessionOpen.load(), c.session);
        }
    }
}

// The debugger's build before a reset or a run: built when the last build holds and nothing was cancelled; never
// while the target is busy.
TEST_F(BuildCommandsTest, TheBuildBeforeARun)
{
    struct Case {
        const char* what;
        int busy, refreshPending, rebuildRequest, lastOk, unbound, session, sourcesEdited;
        int button;  // the answer to the out-of-date question; 0: none asked
        int result;
    };
    const Case cases[] = {
        {"nothing changed since a good build", 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {"a run is in progress", 1, 0, 0, 1, 0, 0, 0, 0, 0},
        {"a run's closing refresh is pending", 0, 1, 0, 1, 0, 0, 0, 0, 0},
        {"the editor asks for a rebuild", 0, 0, 1, 1, 0, 0, 0, 0, 0},
        {"in a session, No keeps the good build", 0, 0, 0, 1, 2, 1, 1, kIdNo, 1},
        {"in a session, Cancel", 0, 0, 0, 1, 2, 1, 1, kIdCancel, 0},
        {"the build fails", 0, 0, 0, 0, 1, 0, 0, 0, 0},
    };
    g_TargetPath = Put("P.ASM", "\tNO_SUCH_STATEMENT\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_TargetBusy = c.busy;
        g_RunRefreshPending = c.refreshPending;
        g_RebuildRequest = c.rebuildRequest;
        g_LastBuildOk = c.lastOk;
        g_BreakpointsUnbound = c.unbound;
        g_DebugSessionOpen = c.session;
        g_SourcesEdited = c.sourcesEdited;
        g_Emit.curPosState = 3;
        boxes.clear();
        answers.clear();
        if (c.button)
            answers.push_back(c.button);
        const int savesBefore = ui.saveAllCalls;

        EXPECT_EQ(BuildEnsureBuilt(), c.result);
        if (c.busy || c.refreshPending) {
            // Nothing was looked at: no question, no save, the last result kept.
            EXPECT_EQ(ui.saveAllCalls, savesBefore);
            EXPECT_EQ(g_LastBuildOk, c.lastOk);
        }
        EXPECT_EQ(boxes.size(), c.button ? 1u : 0u);
    }
    g_TargetBusy = 0;
    g_RunRefreshPending = 0;
    g_RebuildRequest = 0;
    g_DebugSessionOpen = 0;
    g_BreakpointsUnbound = 0;
    g_SourcesEdited = 0;
}

TEST_F(BuildCommandsTest, NoBuildOutsideAStatementEndsTheSession)
{
    g_LastBuildOk = 1;
    g_BreakpointsUnbound = 0;
    g_DebugSessionOpen = 1;
    g_Emit.curPosState = 0;
    EXPECT_EQ(BuildCheckOutOfDate(0), 1);
    EXPECT_EQ(g_DebugSessionOpen.load(), 0);
}

TEST_F(BuildCommandsTest, SavingMakesTheBackupFolderBesideTheTarget)
{
    g_Cfg.backup = 1;
    g_TargetPath = Put("MAIN.ASM");
    EXPECT_EQ(BuildCheckOutOfDate(1), 0);
    EXPECT_TRUE(fs::is_directory(folder + "BACKUP"));
    EXPECT_EQ(g_BackupFolder, folder + "BACKUP/");
    EXPECT_EQ(ui.saveAllCalls, 1);

    // Without the setting no folder is made.
    fs::remove(folder + "BACKUP");
    g_Cfg.backup = 0;
    g_BackupFolder.clear();
    BuildCheckOutOfDate(1);
    EXPECT_FALSE(fs::exists(folder + "BACKUP"));
    EXPECT_TRUE(g_BackupFolder.empty());
}

// ---- after every build ----------------------------------------------------------------------------------------------

TEST_F(BuildCommandsTest, TheStepAfterEveryBuild)
{
    struct Case {
        const char* what;
        int ok, hadMessages, noUi, cancelled, barMode, followUp;
        int nextLocation, refreshed, sessionEnded;
    };
    const Case cases[] = {
        {"a clean build refreshes the workspace", 1, 0, 0, 0, 3, 0, 0, 1, 0},
        {"a build with warnings refreshes it too", 1, 1, 0, 0, 3, 0, 0, 1, 0},
        {"a failed build moves to the first message", 0, 1, 0, 0, 3, 1, 1, 1, 0},
        {"/a stops after a failed build", 0, 1, 1, 0, 3, 1, 0, 0, 0},
        {"so does a build broken off in the option dialog", 0, 0, 0, 1, 3, 1, 0, 0, 0},
        {"a failed build while debugging ends the session", 0, 1, 0, 0, 4, 1, 1, 1, 1},
        {"a build that nothing follows ends it too", 1, 0, 0, 0, 4, 0, 0, 1, 1},
        {"the debugger's own build keeps it", 1, 0, 0, 0, 4, 1, 0, 1, 0},
    };
    int notified = 0;
    NotifyHandler before = SetNotifyHandler(NotifyTarget::MainFrame, [&](const Notification& n) {
        notified += n.code == 4;
        return std::intptr_t{0};
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui = HeadlessIdeUi{};
        editor = HeadlessEditor{};
        ui.barMode = c.barMode;
        notified = 0;
        g_LastBuildOk = c.ok;
        g_BuildHadMessages = c.hadMessages;
        g_CmdLineNoUi = c.noUi;
        g_AsmRequest.cancelled = c.cancelled;
        g_DebugSessionOpen = 1;
        g_DebugInfoLoaded = 0;
        g_SavedEditCount = 4;
        g_AsmSourceFiles = {"/src/MAIN.ASM", "/src/DEFS.INC"};

        BuildOnBuildFinished(1, c.followUp);
        EXPECT_EQ(g_DebugInfoLoaded.load(), 1);
        EXPECT_EQ(g_BreakpointsUnbound.load(), c.ok ? 0 : 1);
        EXPECT_EQ(g_SavedEditCount, 0);
        EXPECT_EQ(editor.checkFilesChangedCalls, 1);
        EXPECT_EQ(ui.redrawFramesCalls, 1);
        EXPECT_EQ(ui.nextLocationCalls, c.nextLocation);
        EXPECT_EQ(ui.refreshWorkspaceCalls, c.refreshed);
        EXPECT_EQ(editor.refreshProjectIndexesCalls, c.refreshed);
        if (c.refreshed) {
            EXPECT_EQ(ui.lastRefreshWithFilePage, c.ok != 0);
            EXPECT_EQ(ui.lastRefreshFiles, g_AsmSourceFiles);
        }
        EXPECT_EQ(notified, c.sessionEnded);
        EXPECT_EQ(g_DebugSessionOpen.load(), c.sessionEnded ? 0 : 1);
    }
    SetNotifyHandler(NotifyTarget::MainFrame, std::move(before));
    g_AsmSourceFiles.clear();
}

TEST_F(BuildCommandsTest, ClearingTheBuildPane)
{
    g_ReportCounts.buildLinesPosted = 7;
    g_ReportCounts.warningCount = 2;
    g_ReportCounts.errorCount = 3;
    ui.buildPane.push_back({"old line", "", 0});
    BuildClearBuildPane();
    EXPECT_EQ(g_ReportCounts.buildLinesPosted, 0);
    EXPECT_EQ(g_ReportCounts.warningCount, 0);
    EXPECT_EQ(g_ReportCounts.errorCount, 0);
    EXPECT_TRUE(ui.buildPane.empty());
    EXPECT_EQ(ui.selectBuildPageCalls, 1);
    EXPECT_EQ(editor.resetBuildLocationsCalls, 1);
    EXPECT_EQ(editor.lastResetClearList, 1);
}

// ---- the status window ----------------------------------------------------------------------------------------------

struct RecordingStatusView : BuildStatusWindowView {
    void Repaint(const BuildStatusWindowModel& model) override { paints.push_back(model); }
    std::vector<BuildStatusWindowModel> paints;
};

TEST_F(BuildCommandsTest, TheStatusWindowFollowsTheTargets)
{
    RecordingStatusView view;
    BuildStatusWindowView* before = BuildSetStatusWindowView(&view);
    const AsmPassHooks savedHooks = g_PassHooks;

    BuildCreateStatusWindow("K7");
    const BuildStatusWindowModel& w = g_BuildStatusWindow;
    EXPECT_TRUE(w.created);
    EXPECT_FALSE(w.visible);
    EXPECT_EQ(w.caption, "K7 Assembly Developer Studio");

    BuildShowStatusWindow();
    EXPECT_TRUE(w.visible);
    EXPECT_EQ(w.buttonText, "Ok");
    // The assembly pass reports the file and the line it reaches through its hooks.
    ASSERT_NE(g_PassHooks.statusSetFile, nullptr);
    ASSERT_NE(g_PassHooks.statusSetLine, nullptr);
    g_PassHooks.statusSetFile("/src/MAIN.ASM");
    g_PassHooks.statusSetLine(120);
    EXPECT_EQ(w.file, "/src/MAIN.ASM");
    EXPECT_EQ(w.line, 120u);
    EXPECT_EQ(view.paints.back().line, 120u);

    // Shown again within the same target: the fields stay.
    BuildShowStatusWindow();
    EXPECT_EQ(w.file, "/src/MAIN.ASM");

    BuildStatusShowCounts(2, 5);
    EXPECT_EQ(view.paints.back().errors, 2);
    EXPECT_EQ(view.paints.back().warnings, 5);

    // The button only hides the window; the next target shows it again with its fields cleared.
    BuildStatusWindowButton();
    EXPECT_FALSE(view.paints.back().visible);
    EXPECT_FALSE(w.shown);
    BuildShowStatusWindow();
    EXPECT_TRUE(view.paints.back().visible);
    EXPECT_EQ(view.paints.back().file, "");
    EXPECT_EQ(view.paints.back().line, 0u);
    EXPECT_EQ(view.paints.back().errors, 0);
    EXPECT_EQ(view.paints.back().warnings, 0);

    BuildHideStatusWindow();
    EXPECT_FALSE(w.visible);

    // Without a title the template's caption stays.
    BuildCreateStatusWindow(nullptr);
    EXPECT_EQ(w.caption, "Quelt Assembly Developer Studio");

    g_PassHooks = savedHooks;
    BuildSetStatusWindowView(before);
}

// ---- commands -------------------------------------------------------------------------------------------------------

std::vector<int> g_usbBytes;
int g_usbFlushes = 0;

TEST_F(BuildCommandsTest, BuildTellsTheUsbEmulatorAndAsksForFreshGreenEntries)
{
    g_usbBytes.clear();
    g_usbFlushes = 0;
    g_BuildCommandHooks.iceUsbPutByte = [](uint8_t b) { g_usbBytes.push_back(b); };
    g_BuildCommandHooks.iceUsbFlushPacket = [] { ++g_usbFlushes; };
    g_HighRamBitSeen = 1;

    // No emulator: nothing is sent. No target: nothing is built.
    ASSERT_TRUE(BuildRunCommand(kCmdBuild));
    EXPECT_TRUE(g_usbBytes.empty());
    // Nothing was assembled, so no chip selection has taken the request up yet.
    EXPECT_EQ(g_AsmRequest.freshGreenEntries, 1);
    EXPECT_EQ(g_HighRamBitSeen, 0);
    EXPECT_EQ(ui.lcdDisableCalls, 1);
    EXPECT_EQ(g_LastBuildOk, 0);

    IceUseKind(kIceUsb);
    g_IceAttached = 1;
    BuildRunCommand(kCmdBuild);
    EXPECT_EQ(g_usbBytes, (std::vector<int>{0x1F, 0x00}));
    EXPECT_EQ(g_usbFlushes, 1);

    // The printer-port emulators are not told.
    g_usbBytes.clear();
    IceUseKind(kIcePrinterPort0);
    BuildRunCommand(kCmdBuild);
    EXPECT_TRUE(g_usbBytes.empty());
}

TEST_F(BuildCommandsTest, RoutingAndUpdate)
{
    EXPECT_FALSE(BuildRunCommand(32999));
    EXPECT_FALSE(BuildCommandEnabled(kCmdBuildRebuildAll));
    EXPECT_TRUE(BuildCommandEnabled(kCmdBuildAssembly));
    g_Project.open = 1;
    EXPECT_TRUE(BuildCommandEnabled(kCmdBuildRebuildAll));
    g_TargetBusy = 1;
    EXPECT_FALSE(BuildCommandEnabled(kCmdBuildRebuildAll));
    g_TargetBusy = 0;

    // A project without sources builds nothing.
    EXPECT_TRUE(BuildRunCommand(kCmdBuildProject));
    EXPECT_EQ(boxes, std::vector<std::string>{"No files at source code"});
    EXPECT_EQ(boxTypes.back() & 0xF0u, unsigned{kMbIconQuestion});
    EXPECT_EQ(ui.collectProjectFilesCalls, 1);
    EXPECT_EQ(g_BuildInProgress, 0);
    EXPECT_TRUE(ui.buildPane.empty());
    EXPECT_EQ(ui.lcdDisableCalls, 1);
}

}  // namespace

namespace {

// ---- the project build ----------------------------------------------------------------------------------------------

namespace chrono = std::chrono;

class ProjectBuildTest : public BuildCommandsTest {
protected:
    void SetUp() override
    {
        BuildCommandsTest::SetUp();
        ASSERT_TRUE(ImgImageReady());
        // The chips we ship, in this test's own program folder (a build compiles symbol files beside them).
        for (const char* sub : {"USE_INC2", "SYMBOL"})
            fs::copy(std::string(K7_DATA_DIR) + "/" + sub, program + sub, fs::copy_options::recursive);
        // An item compiled alone in an absolute project continues from the counters the last build left; these
        // tests start where a fresh process does.
        LinkSetCurrentCounters(ModuleCounters{});
    }

    void TearDown() override
    {
        // The chip these builds selected is not left to the tests that come after.
        ChipResetAttributes();
        ChipAttributes::RomSize = 0;
        ChipAttributes::UserRomSize = 0;
        g_ChipRecord.Clear();
        g_CurrentChip.name.clear();
        g_LinkProjectChip.clear();
        g_LinkMode = 0;
        BuildCommandsTest::TearDown();
    }

    // Makes the project file and opens it.
    void OpenProject(const std::vector<std::string>& items)
    {
        std::string text = "[LINK]\n";
        for (std::size_t i = 0; i < items.size(); ++i)
            text += "ITEM_" + std::to_string(i + 1) + "=" + items[i] + "\n";
        const std::string project = Put("DEMO.PRJ", text);
        ASSERT_EQ(PrjOpenProjectFile(project), 1);
        ASSERT_EQ(g_Project.sourceFiles.size(), items.size());
        boxes.clear();
    }

    std::vector<std::string> Pane() const
    {
        std::vector<std::string> lines;
        for (const auto& loc : ui.buildPane)
            lines.push_back(HeadlessIdeUi::FormatLocation(loc));
        return lines;
    }
};

bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line == text)
            return true;
    return false;
}

// Everything in the folder (recursively), the project's sources and the chip files alike, made `age` old.
void AgeTree(const std::string& root, chrono::seconds age)
{
    const fs::file_time_type when = fs::file_time_type::clock::now() - age;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            fs::last_write_time(e.path(), when);
}

void Age(const std::string& path, chrono::seconds age)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

TEST_F(ProjectBuildTest, TheFirstBuildAssemblesEveryItemThenLinks)
{
    const std::string a = Put("A.ASM", kFirstModule);
    const std::string b = Put("SUB/B.ASM", "\tCHIP\tQL3P7077\n");
    OpenProject({"A.ASM", "SUB\\B.ASM"});
    ASSERT_TRUE(BuildRunCommand(kCmdBuildProject));

    const std::vector<std::string> pane = Pane();
    ASSERT_GE(pane.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(pane.begin(), pane.begin() + 4),
              (std::vector<std::string>{"Compile ...", a, b, "Link ..."}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_LastBuildOk, 1);
    // Each module file lies in the OBJ folder beside its own source: version 8, link mode 0.
    for (const std::string& module : {folder + "OBJ/A.LIB", folder + "SUB/OBJ/B.LIB"}) {
        const std::string bytes = ReadFileBytes(module);
        ASSERT_GE(bytes.size(), 8u) << module;
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x08\0\0\0\0\0\0\0", 8)) << module;
    }
    EXPECT_TRUE(fs::exists(folder + "DEMO.QL3"));
    EXPECT_EQ(g_LinkProjectChip, "QL3P7077");
    // The request is over and the step after the build ran.
    EXPECT_EQ(g_BuildInProgress, 0);
    EXPECT_EQ(g_ProjectBuildActive, 0);
    EXPECT_EQ(g_AsmRequest.libraryTarget, 0);
    EXPECT_EQ(g_BuildLinkStep, 0);
    EXPECT_EQ(g_AsmRequest.linkPlacementPending, 0);
    EXPECT_EQ(g_DebugInfoLoaded.load(), 1);
    EXPECT_EQ(ui.refreshWorkspaceCalls, 1);
}

// The debugger's build before a run builds the source, or with a project open the project, and goes on when the
// build succeeded.
TEST_F(ProjectBuildTest, TheBuildBeforeARunBuildsTheSourceOrTheProject)
{
    g_TargetPath = Put("ALONE.ASM", kFirstModule);
    EXPECT_EQ(BuildEnsureBuilt(), 1);
    EXPECT_EQ(g_LastBuildOk, 1);
    EXPECT_TRUE(fs::exists(folder + "ALONE.QL3"));

    Put("A.ASM", kFirstModule);
    OpenProject({"A.ASM"});
    g_LastBuildOk = 0;
    EXPECT_EQ(BuildEnsureBuilt(), 1);
    EXPECT_TRUE(fs::exists(folder + "OBJ/A.LIB"));
    EXPECT_TRUE(fs::exists(folder + "DEMO.QL3"));

    // A project whose one item no longer assembles (its module made older than the source, as after an edit).
    Put("A.ASM", "\tCHIP\tQL3P7077\n\tNO_SUCH_STATEMENT\n");
    Age(folder + "OBJ/A.LIB", chrono::seconds(100));
    g_LastBuildOk = 0;
    EXPECT_EQ(BuildEnsureBuilt(), 0);
}

TEST_F(ProjectBuildTest, ModulesNewerThanTheirSourcesAreReused)
{
    const std::string a = Put("A.ASM", kFirstModule);
    const std::string b = Put("SUB/B.ASM", "\tCHIP\tQL3P7077\n");
    OpenProject({"A.ASM", "SUB/B.ASM"});
    BuildRunCommand(kCmdBuildProject);
    ASSERT_EQ(g_LastBuildOk, 1);

    // Sources and chip files three hours old, modules two, the program file one.
    const std::string moduleA = folder + "OBJ/A.LIB";
    const std::string moduleB = folder + "SUB/OBJ/B.LIB";
    const std::string image = folder + "DEMO.QL3";
    AgeTree(program, chrono::hours(3));
    Age(a, chrono::hours(3));
    Age(b, chrono::hours(3));
    Age(moduleA, chrono::hours(2));
    Age(moduleB, chrono::hours(2));
    Age(image, chrono::hours(1));
    const auto timeA = fs::last_write_time(moduleA);
    const auto timeB = fs::last_write_time(moduleB);
    const auto timeImage = fs::last_write_time(image);

    // The debugger's build (no question, outputs only when some module changed) after an edit elsewhere: the
    // first item is assembled again without writing its module, the second only posts its path, and the link
    // writes nothing.
    ui.buildPane.clear();
    g_BreakpointsUnbound = 1;
    BuildStartProjectBuild(0, 0, 1, {});
    EXPECT_EQ(g_LastBuildOk, 1);
    const std::vector<std::string> pane = Pane();
    ASSERT_GE(pane.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(pane.begin(), pane.begin() + 4),
              (std::vector<std::string>{"Compile ...", a, b, "Link ..."}));
    EXPECT_EQ(fs::last_write_time(moduleA), timeA);
    EXPECT_EQ(fs::last_write_time(moduleB), timeB);
    EXPECT_EQ(fs::last_write_time(image), timeImage);

    // The second source changed: its module is made again, the first one's is not, and the link writes.
    Age(b, chrono::seconds(0));
    g_BreakpointsUnbound = 1;
    BuildStartProjectBuild(0, 0, 1, {});
    EXPECT_EQ(g_LastBuildOk, 1);
    EXPECT_EQ(fs::last_write_time(moduleA), timeA);
    EXPECT_NE(fs::last_write_time(moduleB), timeB);
    EXPECT_NE(fs::last_write_time(image), timeImage);
}

TEST_F(ProjectBuildTest, RebuildAllMakesEveryModuleAndTheOutputs)
{
    Put("A.ASM", kFirstModule);
    Put("B.ASM", "\tCHIP\tQL3P7077\n");
    OpenProject({"A.ASM", "B.ASM"});
    BuildRunCommand(kCmdBuildProject);
    ASSERT_EQ(g_LastBuildOk, 1);
    // Sources older than their modules, which are older than the program: a Build would reuse them all.
    AgeTree(program, chrono::hours(3));
    AgeTree(folder, chrono::hours(3));
    Age(folder + "OBJ/A.LIB", chrono::hours(2));
    Age(folder + "OBJ/B.LIB", chrono::hours(2));
    Age(folder + "DEMO.QL3", chrono::hours(1));
    const auto timeA = fs::last_write_time(folder + "OBJ/A.LIB");
    const auto timeB = fs::last_write_time(folder + "OBJ/B.LIB");
    const auto timeImage = fs::last_write_time(folder + "DEMO.QL3");

    ASSERT_TRUE(BuildRunCommand(kCmdBuildRebuildAll));
    EXPECT_EQ(g_LastBuildOk, 1);
    EXPECT_NE(fs::last_write_time(folder + "OBJ/A.LIB"), timeA);
    EXPECT_NE(fs::last_write_time(folder + "OBJ/B.LIB"), timeB);
    EXPECT_NE(fs::last_write_time(folder + "DEMO.QL3"), timeImage);
    EXPECT_EQ(ui.lcdDisableCalls, 2);
}

TEST_F(ProjectBuildTest, AFailingItemStopsAnAbsoluteBuildAndAlwaysTheLink)
{
    const std::string a = Put("A.ASM", kFirstModule);
    const std::string b = Put("B.ASM", "\tCHIP\tQL3P7077\n\tERROR\tthis module is broken\n");
    const std::string c = Put("C.ASM", "\tCHIP\tQL3P7077\n");
    OpenProject({"A.ASM", "B.ASM", "C.ASM"});

    BuildRunCommand(kCmdBuildProject);
    EXPECT_EQ(g_LastBuildOk, 0);
    std::vector<std::string> pane = Pane();
    EXPECT_TRUE(Contains(pane, b));
    EXPECT_FALSE(Contains(pane, c));
    EXPECT_FALSE(Contains(pane, "Link ..."));
    EXPECT_FALSE(fs::exists(folder + "OBJ/B.LIB"));
    EXPECT_FALSE(fs::exists(folder + "DEMO.QL3"));
    EXPECT_EQ(ui.nextLocationCalls, 1);

    // Relocatable modules: the other items are still assembled, but nothing is linked.
    g_Cfg.optimization = 1;
    ui.buildPane.clear();
    BuildRunCommand(kCmdBuildProject);
    EXPECT_EQ(g_LastBuildOk, 0);
    pane = Pane();
    EXPECT_TRUE(Contains(pane, c));
    EXPECT_FALSE(Contains(pane, "Link ..."));
    EXPECT_FALSE(fs::exists(folder + "DEMO.QL3"));
}

TEST_F(ProjectBuildTest, CompileBringsOneItemUpToDateWithoutALink)
{
    Put("A.ASM", kFirstModule);
    const std::string b = Put("B.ASM", "\tCHIP\tQL3P7077\n");
    OpenProject({"A.ASM", "B.ASM"});
    BuildStartProjectBuild(0, 1, 0, b);  // the workspace tree's Compile command
    EXPECT_EQ(Pane(), (std::vector<std::string>{"Compile ...", b, "Chip QL3P7077 has maximum program ROM size : 4080",
                                                "The program has used size : 0 [0x0]",
                                                "The program remain free size : 4080 for use"}));
    EXPECT_TRUE(fs::exists(folder + "OBJ/B.LIB"));
    EXPECT_FALSE(fs::exists(folder + "OBJ/A.LIB"));
    EXPECT_FALSE(fs::exists(folder + "DEMO.QL3"));
    // No link followed: the program does not count as built.
    EXPECT_EQ(g_LastBuildOk, 0);
}

// ---- the module check -----------------------------------------------------------------------------------------------

// A module file made field by field the way the writer lays it out, up to the marker record.
struct ModuleSpec {
    uint32_t version = kObjectFormatVersion;
    uint32_t linkMode = 0;
    std::vector<std::string> names;  // stored forms
    std::string chip = "QL3P7077";
    uint8_t marker = kObjFurtherModule;
    bool counters = true;
    ModuleCounters start, end;
    bool cutAfterChip = false;
};

std::string ModuleBytes(const ModuleSpec& m)
{
    ObjWriter w;
    w.U32(m.version);
    w.U32(m.linkMode);
    w.RecordHeader(kObjSourceFolder, 0);
    w.CountedString("");
    w.RecordHeader(kObjFileNames, static_cast<uint32_t>(m.names.size()));
    for (const std::string& n : m.names)
        w.CountedString(n);
    w.RecordHeader(kObjChip, 1);
    w.CountedString(m.chip);
    if (m.cutAfterChip)
        return w.bytes();
    w.RecordHeader(m.marker, 1);
    auto put = [&](const ModuleCounters& c) {
        for (uint32_t v : {c.location, c.highestLocation, c.highestEmitted, c.codeSegPos, c.dataSegPos})
            w.U32(v);
    };
    if (m.counters) {
        if (m.marker == kObjFurtherModule)
            put(m.start);
        put(m.end);
    }
    return w.bytes();
}

TEST_F(ProjectBuildTest, AModuleIsReusedOnlyWhenEverythingInItStillHolds)
{
    g_Project.folder = folder;
    const std::string item = Put("X.ASM");
    Put("INC/DEFS.INC");
    Put("INNER.LIB");
    fs::create_directories(folder + "OBJ");
    const std::string module = folder + "OBJ/X.LIB";
    ModuleCounters current;
    current.location = 0x40;
    current.highestLocation = 0x40;
    current.highestEmitted = 0x40;
    current.codeSegPos = 0x40;
    current.dataSegPos = 0x10;
    ModuleCounters end = current;
    end.location = end.highestLocation = end.highestEmitted = end.codeSegPos = 0x80;

    ModuleSpec good;
    good.names = {"X.ASM", "INC\\DEFS.INC", std::string(1, '\x01') + "USE_INC2/QL3P7077.INC"};
    good.start = current;
    good.end = end;

    struct Case {
        const char* what;
        ModuleSpec spec;
        bool first;
        int linkMode;
        bool current;
    };
    std::vector<Case> cases;
    cases.push_back({"every file older, counters continuing", good, false, 0, true});
    {
        ModuleSpec m = good;
        m.version = 7;
        cases.push_back({"another format version", m, false, 0, false});
    }
    {
        ModuleSpec m = good;
        m.linkMode = 1;
        cases.push_back({"made in the other link mode", m, false, 0, false});
    }
    {
        ModuleSpec m = good;
        m.names.push_back("NEWER.INC");
        cases.push_back({"a file newer than the module", m, false, 0, false});
    }
    {
        ModuleSpec m = good;
        m.names.push_back("GONE.INC");
        cases.push_back({"a file that is gone", m, false, 0, false});
    }
    {
        ModuleSpec m = good;
        m.names.insert(m.names.end(), {"\x01", "INNER.LIB", "GONE.INC", "NEWER.INC", "\x02"});
        cases.push_back({"an older group's names are not looked at", m, false, 0, true});
    }
    {
        ModuleSpec m = good;
        m.names.insert(m.names.end(), {"\x01", "NEWER.INC", "\x02"});
        cases.push_back({"a group whose module is newer", m, false, 0, false});
    }
    {
        ModuleSpec m = good;
        m.names.insert(m.names.end(), {"\x01", "INNER.LIB", "X.ASM"});
        cases.push_back({"a group never closed", m, false, 0, false});
    }
    {
        ModuleSpec m = good;
        m.names.push_back("\x02");
        cases.push_back({"a group closed that was never opened", m, false, 0, false});
    }
    {
        ModuleSpec m = good;
        m.start.location = 0x41;
        cases.push_back({"counters that do not continue", m, false, 0, false});
    }
    {
        ModuleSpec m = good;
        m.cutAfterChip = true;
        cases.push_back({"a file cut short", m, false, 0, false});
    }
    {
        ModuleSpec m = good;
        m.marker = kObjMainModule;
        cases.push_back({"the main module's marker on a further item", m, false, 0, false});
        cases.push_back({"the main module", m, true, 0, true});
    }
    cases.push_back({"a further module's marker on the first item", good, true, 0, false});
    {
        ModuleSpec m = good;
        m.linkMode = 1;
        m.counters = false;
        m.start.location = 0x999;
        cases.push_back({"relocatable modules carry no counters", m, false, 1, true});
        m.marker = kObjMainModule;
        cases.push_back({"nor does a relocatable main module", m, true, 1, true});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(module, ModuleBytes(c.spec));
        AgeTree(program, chrono::hours(3));
        Age(item, chrono::hours(3));
        Age(folder + "INC/DEFS.INC", chrono::hours(3));
        Age(folder + "INNER.LIB", chrono::hours(3));
        Age(module, chrono::hours(2));
        Put("NEWER.INC");
        g_LinkMode = c.linkMode;
        LinkSetCurrentCounters(current);
        g_LinkProjectChip = "SOMETHING ELSE";
        EXPECT_EQ(BuildModuleIsCurrent(module, c.first), c.current);
        if (c.current && c.first) {
            EXPECT_EQ(g_LinkProjectChip, "QL3P7077");
        }
        if (c.current && c.linkMode == 0) {
            EXPECT_TRUE(LinkCurrentCounters() == end);
        }
    }

    fs::remove(module);
    EXPECT_FALSE(BuildModuleIsCurrent(module, false));
    g_LinkMode = 0;
}

}  // namespace

namespace {

// ---- Assembly and its follow-up sources ----------------------------------------------------------------------------

// A stand-in for `.REASSEMBLY`: queues the source that the test names for the file being built.
std::vector<std::pair<std::string, std::string>> g_followUps;

void FakeReassemblyDirective()
{
    for (const auto& [from, next] : g_followUps)
        if (g_TargetPath == from)
            g_ReassemblyTarget = next;
    AsmSkipLine();
    AsmNextToken();
}

TEST_F(ProjectBuildTest, AssemblyBuildsTheFollowUpSourcesAndStopsWhenOneComesRound)
{
    const DirHandlerSlot saved = AsmDirHandlerSlot(DirHandler::AsmDirReassembly);
    AsmDirHandlerSlot(DirHandler::AsmDirReassembly).routine = FakeReassemblyDirective;
    const std::string a = Put("A.ASM", "\tCHIP\tQL3P7077\n\tJMP\t8\n\t.REASSEMBLY\n");
    const std::string b = Put("B.ASM", "\tCHIP\tQL3P7077\n\tJMP\t8\n\t.REASSEMBLY\n");
    const std::string c = Put("C.ASM", "\tCHIP\tQL3P7077\n\tERROR\tbroken\n\t.REASSEMBLY\n");

    // A queues B, B queues A again: both are built once, and the chain ends with a line that says why.
    g_followUps = {{a, b}, {b, a}};
    g_TargetPath = a;
    BuildCmdAssembly();
    EXPECT_TRUE(fs::exists(folder + "A.QL3"));
    EXPECT_TRUE(fs::exists(folder + "B.QL3"));
    EXPECT_EQ(g_TargetPath, b);
    EXPECT_EQ(ui.buildPane.back().text, a + " was built already; the chain of .REASSEMBLY sources stops here");
    EXPECT_EQ(ui.lcdDisableCalls, 1);

    // A follow-up waits for the build before it to succeed.
    fs::remove(folder + "A.QL3");
    g_followUps = {{c, a}};
    g_TargetPath = c;
    BuildCmdAssembly();
    EXPECT_EQ(g_LastBuildOk, 0);
    EXPECT_EQ(g_TargetPath, c);
    EXPECT_FALSE(fs::exists(folder + "A.QL3"));

    g_followUps.clear();
    AsmDirHandlerSlot(DirHandler::AsmDirReassembly) = saved;
}

// The green-mode rule on a description of our own: B0BSET 0CAh.4 (0x6CCA) enters green mode and must be followed by
// B0BSET 0FFh.7 (0x6FFF) and NOP, else message 281 at the word after the entry.
class GreenEntryBuildTest : public ProjectBuildTest {
protected:
    void SetUp() override
    {
        ProjectBuildTest::SetUp();
        std::string chip = ReadFileBytes(program + "USE_INC2/QL3P7077.INC");
        const std::string command = ".ASSEMBLY COMMAND          PUSH\n";
        const std::size_t at = chip.find(command);
        ASSERT_NE(at, std::string::npos);
        chip.insert(at + command.size(), ".ASSEMBLY COMMAND          GREEN_B0BSET_LIMIT\n");
        WriteFileBytes(program + "USE_INC2/TESTGRN.INC", chip);
    }

    // The Build command as the menu runs it; returns whether the build succeeded.
    int Build()
    {
        ui.buildPane.clear();
        BuildRunCommand(kCmdBuild);
        return g_LastBuildOk;
    }

    // The number of the line after the first line of the file that reads `text`; 0 when there is none.
    static int LineAfter(const std::string& path, const std::string& text)
    {
        std::istringstream in(ReadFileBytes(path));
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (line == text || line == text + "\r")
                return number + 1;
        return 0;
    }

    static constexpr const char* kMessage = "After GREEN mode command need B0BSET 0FFh.7 and NOP !!!";
};

// One project build checks the entries of all its sources: those of the first item as well as the last one's.
TEST_F(GreenEntryBuildTest, AProjectBuildChecksTheEntriesOfEverySource)
{
    // A's entry at 8 is followed by NOP NOP (line 5 breaks the rule); B's, right after A's words, is sound.
    const std::string a = Put("A.ASM", "\tCHIP\tTESTGRN\n\tJMP\t8\n\tORG\t8\n\tB0BSET\t0CAH.4\n\tNOP\n\tNOP\n");
    Put("B.ASM", "\tCHIP\tTESTGRN\n\tB0BSET\t0CAH.4\n\tDW\t6FFFH\n\tNOP\n");
    OpenProject({"A.ASM", "B.ASM"});
    EXPECT_EQ(Build(), 0);
    // The build writes the code-option block into the main module's source, above its statements: the message
    // names the line after the entry as the source now stands.
    EXPECT_TRUE(Contains(Pane(), a + "(" + std::to_string(LineAfter(a, "\tB0BSET\t0CAH.4")) + "): " + kMessage))
        << ::testing::PrintToString(Pane());

    // Mended, the project builds.
    Put("A.ASM", "\tCHIP\tTESTGRN\n\tJMP\t8\n\tORG\t8\n\tB0BSET\t0CAH.4\n\tDW\t6FFFH\n\tNOP\n");
    EXPECT_EQ(Build(), 1) << ::testing::PrintToString(Pane());

    // The next Build starts a fresh list: the entry the last build found at 8 is gone from the source and is not
    // checked again (word 9 is now a NOP).
    Put("A.ASM", "\tCHIP\tTESTGRN\n\tJMP\t8\n\tORG\t8\n\tNOP\n\tNOP\n\tNOP\n");
    EXPECT_EQ(Build(), 1) << ::testing::PrintToString(Pane());
}

// Every build with a project open checks the entries of its own sources, whichever command runs it: an entry that
// an earlier build found and the source no longer holds is not checked again.
TEST_F(GreenEntryBuildTest, EveryBuildOfAProjectStartsAFreshList)
{
    struct Case {
        const char* what;
        int command;
    };
    const Case cases[] = {
        {"Rebuild All", kCmdBuildRebuildAll},
        {"the project build", kCmdBuildProject},
        {"the main source's Assembly", kCmdBuildAssembly},
    };
    const char* const withEntry = "\tCHIP\tTESTGRN\n\tJMP\t8\n\tORG\t8\n\tB0BSET\t0CAH.4\n\tDW\t6FFFH\n\tNOP\n";
    Put("A.ASM", withEntry);
    Put("B.ASM", "\tCHIP\tTESTGRN\n\tNOP\n");
    OpenProject({"A.ASM", "B.ASM"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("A.ASM", withEntry);
        ASSERT_EQ(Build(), 1) << ::testing::PrintToString(Pane());
        // Word 9 is a NOP now: were the entry at 8 still on the list, the build would fail with message 281.
        Put("A.ASM", "\tCHIP\tTESTGRN\n\tJMP\t8\n\tORG\t8\n\tNOP\n\tNOP\n\tNOP\n");
        ui.buildPane.clear();
        ASSERT_TRUE(BuildRunCommand(c.command));
        EXPECT_EQ(g_LastBuildOk, 1) << ::testing::PrintToString(Pane());
    }
}

// Without a project every build starts its own list, whichever command runs it.
TEST_F(GreenEntryBuildTest, ASourceBuildChecksItsOwnEntriesOnly)
{
    g_TargetPath = Put("ALONE.ASM", "\tCHIP\tTESTGRN\n\tJMP\t8\n\tORG\t8\n\tB0BSET\t0CAH.4\n\tNOP\n\tNOP\n");
    EXPECT_EQ(Build(), 0);
    EXPECT_TRUE(Contains(Pane(), g_TargetPath + "(5): " + kMessage)) << ::testing::PrintToString(Pane());

    // The Assembly command asks for no fresh list, and still the entry of the build before is not checked.
    Put("ALONE.ASM", "\tCHIP\tTESTGRN\n\tJMP\t8\n\tORG\t8\n\tNOP\n\tNOP\n\tNOP\n");
    ui.buildPane.clear();
    BuildCmdAssembly();
    EXPECT_EQ(g_LastBuildOk, 1) << ::testing::PrintToString(Pane());
}

TEST_F(ProjectBuildTest, ReassemblyNamesTheNextSourceBesideItself)
{
    const std::string a = Put("A.ASM", "\tCHIP\tQL3P7077\n\tJMP\t8\n\t.REASSEMBLY b.asm\n");
    const std::string b = Put("B.ASM", "\tCHIP\tQL3P7077\n\tJMP\t8\n\t.REASSEMBLY A.ASM ; and back\n");
    g_TargetPath = a;
    BuildCmdAssembly();
    EXPECT_TRUE(fs::exists(folder + "A.QL3"));
    EXPECT_TRUE(fs::exists(folder + "B.QL3"));
    EXPECT_EQ(ui.buildPane.back().text, a + " was built already; the chain of .REASSEMBLY sources stops here");

    // Anything after the name fails the build that names it.
    Put("A.ASM", "\tCHIP\tQL3P7077\n\tJMP\t8\n\t.REASSEMBLY B.ASM junk\n");
    fs::remove(folder + "B.QL3");
    g_TargetPath = a;
    BuildCmdAssembly();
    EXPECT_EQ(g_LastBuildOk, 0);
    EXPECT_FALSE(fs::exists(folder + "B.QL3"));
}

}  // namespace
