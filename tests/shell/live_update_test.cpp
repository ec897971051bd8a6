// The live-update launcher: QlLU.ini read once when the launcher is made, the updater started with "/RunByIDS" at
// start-up when AutoRun is on and without arguments by "Check Live Update" whenever the file was found, from a
// program folder whose path holds blanks. The updater is a stand-in built with the tests that notes each run's
// arguments in updater_calls.txt beside itself.
#include <QAction>
#include <QMenu>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/child_process.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "shell/command_table.h"
#include "shell/live_update.h"
#include "shell/main_frame.h"
#include "shell/shell_globals.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCalls = "updater_calls.txt";
// The line the stand-in writes for the marker run that each check ends with.
constexpr const char* kMarkerLine = "1|marker";

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() : m_path(MakeTempDir()) {}
    ~TempFolder() { fs::remove_all(m_path); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A program folder with blanks in its path, holding the stand-in under a file name.
class UpdaterFolder {
public:
    explicit UpdaterFolder(const std::string& root, const std::string& fileName = "upd.exe")
        : m_folder(root + "/Program Files/K7 IDE/")
    {
        fs::create_directories(m_folder);
        m_standIn = m_folder + fileName;
        fs::copy_file(K7_UPDATER_STAND_IN, m_standIn);
    }

    const std::string& folder() const { return m_folder; }
    void WriteIni(const std::string& text, const std::string& name = "QlLU.ini") const
    {
        std::ofstream(m_folder + name, std::ios::binary) << text;
    }

    // The runs of the updater so far, sorted (runs started together may note themselves in either order). A
    // marker run is started last and awaited: every run started before it has been started by then, and the
    // stand-in writes its line at once.
    std::vector<std::string> Runs(std::size_t expected) const
    {
        EXPECT_TRUE(AppLaunchProcess(m_standIn, {"marker"}));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<std::string> lines;
        for (;;) {
            lines = ReadLines(m_folder + kCalls);
            const bool marked = std::find(lines.begin(), lines.end(), kMarkerLine) != lines.end();
            if ((marked && lines.size() >= expected + 1) || std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::erase(lines, std::string(kMarkerLine));
        std::sort(lines.begin(), lines.end());
        fs::remove(m_folder + kCalls);
        return lines;
    }

private:
    std::string m_folder;
    std::string m_standIn;
};

struct LauncherCase {
    const char* what;
    const char* ini;       // nullptr: no QlLU.ini
    const char* iniName;   // the file name on disk
    bool configured;
    bool autoRun;
    const char* updater;   // the updater's path after the program folder
    std::vector<std::string> runs;  // RunAtStartup, then RunNow
};

TEST(LiveUpdateLauncher, TableOfIniFiles)
{
    k7test::QtApp();
    const std::vector<LauncherCase> cases = {
        {"AutoRun 1", "[General]\nAppName=UPD.EXE\nAutoRun=1\n", "QlLU.ini", true, true, "upd.exe",
         {"0", "1|/RunByIDS"}},
        {"AutoRun 0", "[General]\nAppName=UPD.EXE\nAutoRun=0\n", "QlLU.ini", true, false, "upd.exe", {"0"}},
        {"AutoRun missing", "[General]\nAppName=upd.exe\n", "QlLU.ini", true, false, "upd.exe", {"0"}},
        {"AutoRun any nonzero number", "[general]\r\nappname = Upd.Exe\r\nautorun=7", "QlLU.ini", true, true, "upd.exe",
         {"0", "1|/RunByIDS"}},
        {"the file's name in another letter case", "[General]\nAppName=UPD.EXE\nAutoRun=1\n", "QLLU.INI", true,
         true, "upd.exe", {"0", "1|/RunByIDS"}},
        {"no QlLU.ini", nullptr, "", false, false, "", {}},
        {"no AppName: the bare folder, which does not start", "[General]\nAutoRun=1\n", "QlLU.ini", true, true,
         "", {}},
        {"AppName of a missing program", "[General]\nAppName=GONE.EXE\nAutoRun=1\n", "QlLU.ini", true, true, "GONE.EXE",
         {}},
        {"another section", "[Other]\nAppName=UPD.EXE\nAutoRun=1\n", "QlLU.ini", true, false, "", {}},
    };
    for (const LauncherCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder root;
        const UpdaterFolder folder(root.path());
        if (c.ini)
            folder.WriteIni(c.ini, c.iniName);
        const CLiveUpdateLauncher launcher(folder.folder());
        EXPECT_EQ(launcher.IsConfigured(), c.configured);
        EXPECT_EQ(launcher.IsAutoRun(), c.autoRun);
        EXPECT_EQ(launcher.UpdaterPath(), folder.folder() + c.updater);
        launcher.RunAtStartup();
        launcher.RunNow();
        EXPECT_EQ(folder.Runs(c.runs.size()), c.runs);
    }
}

TEST(LiveUpdateLauncher, TheUpdaterIsTakenOnlyFromTheProgramFolder)
{
    // A QlLU.ini that names a program elsewhere (beside the program folder, in a folder below it, or by an absolute
    // path) starts nothing, although each of those programs exists.
    k7test::QtApp();
    const TempFolder root;
    const UpdaterFolder folder(root.path());
    const std::string outside = root.path() + "/outside/";
    fs::create_directories(outside);
    fs::create_directories(folder.folder() + "sub");
    fs::copy_file(K7_UPDATER_STAND_IN, folder.folder() + "../upd.exe");
    fs::copy_file(K7_UPDATER_STAND_IN, folder.folder() + "sub/upd.exe");
    fs::copy_file(K7_UPDATER_STAND_IN, outside + "upd.exe");
    const std::string names[] = {"../upd.exe", "..\\upd.exe", "sub/upd.exe", outside + "upd.exe", "..", "."};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        folder.WriteIni("[General]\nAppName=" + name + "\nAutoRun=1\n");
        const CLiveUpdateLauncher launcher(folder.folder());
        EXPECT_TRUE(launcher.IsConfigured());
        EXPECT_EQ(launcher.UpdaterPath(), folder.folder());
        launcher.RunAtStartup();
        launcher.RunNow();
        EXPECT_EQ(folder.Runs(0), std::vector<std::string>{});
        for (const std::string& other : {folder.folder() + "../" + kCalls, folder.folder() + "sub/" + kCalls,
                                         outside + kCalls})
            EXPECT_FALSE(fs::exists(other)) << other;
    }
}

TEST(LiveUpdateLauncher, TheFileIsReadOnceWhenTheLauncherIsMade)
{
    const TempFolder root;
    const UpdaterFolder folder(root.path());
    folder.WriteIni("[General]\nAppName=upd.exe\nAutoRun=0\n");
    const CLiveUpdateLauncher launcher(folder.folder());
    folder.WriteIni("[General]\nAppName=upd.exe\nAutoRun=1\n");
    launcher.RunAtStartup();
    EXPECT_EQ(folder.Runs(0), std::vector<std::string>{});
    fs::remove(folder.folder() + "QlLU.ini");
    launcher.RunNow();
    EXPECT_EQ(folder.Runs(1), std::vector<std::string>{"0"});
}

// The program itself: the start-up step through the main frame, and "Check Live Update" through its menu item.
class LiveUpdateWindow : public ::testing::Test {
protected:
    // The recorder of the parts not built yet, with the real start-up step of the launcher.
    class Parts : public k7test::RecordingParts {
    public:
        void RunLiveUpdateAtStartup() override
        {
            k7test::RecordingParts::RunLiveUpdateAtStartup();
            ShellParts::RunLiveUpdateAtStartup();
        }
    };

    void SetUp() override { k7test::QtApp(); }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        g_TargetBusy = 0;
    }

    bool Start()
    {
        AppSetProgramFolder(updater.folder());
        app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
        return app->InitInstance();
    }

    k7test::ProgramFolderScope programFolder;
    UpdaterFolder updater{programFolder.path()};
    Parts parts;
    k7test::PartsScope scope{&parts};
    std::unique_ptr<CStudioApp> app;
};

TEST_F(LiveUpdateWindow, StartUpAndTheMenuCommand)
{
    updater.WriteIni("[General]\nAppName=UPD.EXE\nAutoRun=1\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(updater.Runs(1), std::vector<std::string>{"1|/RunByIDS"});

    CMainFrame& frame = *app->MainFrame();
    QAction* item = frame.ActionFor(kCmdCheckLiveUpdate);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Check Live Update");
    auto* menu = qobject_cast<QMenu*>(item->parent());
    ASSERT_NE(menu, nullptr);

    frame.UpdateMenuItems(menu);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(updater.Runs(1), std::vector<std::string>{"0"});

    // While the target runs the command is disabled, and a disabled item starts nothing.
    g_TargetBusy = 1;
    frame.UpdateMenuItems(menu);
    EXPECT_FALSE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(updater.Runs(0), std::vector<std::string>{});
    g_TargetBusy = 0;

    // The editor's menu carries the command as well.
    frame.SetMenuResource(kMenuEditor);
    QAction* editorItem = frame.ActionFor(kCmdCheckLiveUpdate);
    ASSERT_NE(editorItem, nullptr);
    frame.UpdateMenuItems(qobject_cast<QMenu*>(editorItem->parent()));
    ASSERT_TRUE(editorItem->isEnabled());
    editorItem->trigger();
    EXPECT_EQ(updater.Runs(1), std::vector<std::string>{"0"});
}

TEST_F(LiveUpdateWindow, AutoRunOffStartsNothingAtStartUp)
{
    updater.WriteIni("[General]\nAppName=UPD.EXE\nAutoRun=0\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(std::count(parts.calls.begin(), parts.calls.end(), "RunLiveUpdateAtStartup"), 1);
    EXPECT_EQ(updater.Runs(0), std::vector<std::string>{});
    QAction* item = app->MainFrame()->ActionFor(kCmdCheckLiveUpdate);
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(updater.Runs(1), std::vector<std::string>{"0"});
}

TEST_F(LiveUpdateWindow, WithoutTheFileNothingStarts)
{
    ASSERT_TRUE(Start());
    QAction* item = app->MainFrame()->ActionFor(kCmdCheckLiveUpdate);
    ASSERT_NE(item, nullptr);
    app->MainFrame()->UpdateMenuItems(qobject_cast<QMenu*>(item->parent()));
    EXPECT_TRUE(item->isEnabled());  // the command's rule does not look at the file
    item->trigger();
    EXPECT_EQ(updater.Runs(0), std::vector<std::string>{});
}

// `/a` builds without a window: no main frame, so no launcher, whatever QlLU.ini says.
TEST(LiveUpdateProgram, TheBatchBuildStartsNothing)
{
    ProgramFolderCopy program;
    fs::copy_file(K7_UPDATER_STAND_IN, program.folder() + "/upd.exe");
    std::ofstream(program.folder() + "/QlLU.ini") << "[General]\nAppName=upd.exe\nAutoRun=1\n";
    const std::string source = program.workFolder() + "/DEMO7077.ASM";
    fs::copy_file(K7_SOURCE_DIR "/examples/DEMO7077.ASM", source);
    fs::copy_file(K7_SOURCE_DIR "/examples/DEMODEFS.INC", program.workFolder() + "/DEMODEFS.INC");
    const ProgramRun run = program.Run({"/a", source});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The marker run of the copy's own stand-in shows what ran before it.
    EXPECT_TRUE(AppLaunchProcess(program.folder() + "/upd.exe", {"marker"}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::string> lines;
    while ((lines = ReadLines(program.folder() + "/" + kCalls)).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(lines, std::vector<std::string>{kMarkerLine});
}

}  // namespace
