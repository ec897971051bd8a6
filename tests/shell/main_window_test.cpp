// The application object and the main frame, driven offscreen: the order of start-up and shutdown, the title,
// the status panes and the idle pass, the menus, the accelerators and the routing, the message box from a worker
// thread, the questions when closing during a run, and pictures of the window under the build folder.
#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>

#include "builder/build_commands.h"
#include "builder/build_globals.h"
#include "builder/project.h"
#include "debugger/frame_notify.h"
#include "platform/app_popup.h"
#include "platform/command_ids.h"
#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/notify.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "platform/ui/accelerators.h"
#include "shell/command_state_watch.h"
#include "shell/command_table.h"
#include "shell/main_frame.h"
#include "shell/shell_globals.h"
#include "platform/ui/text_metrics.h"
#include "shell/status_panes.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "sim/sim_pacing.h"
#include "support/asm_fixture.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

// Runs the event loop as the program does (waiting for events, so that the idle pass runs whenever the queue is
// empty) until the condition holds or the time is up.
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

void RunLoopFor(int ms)
{
    RunLoopUntil([] { return false; }, ms);
}

// Answers the modal message boxes that appear, in order, with the given buttons, and keeps what they showed.
class BoxAnswerer {
public:
    struct Seen {
        std::string title, text;
        QMessageBox::Icon icon;
    };

    explicit BoxAnswerer(std::deque<QMessageBox::StandardButton> answers) : m_answers(std::move(answers))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    std::vector<Seen> seen;

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || m_answers.empty())
            return;
        seen.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon()});
        QAbstractButton* button = box->button(m_answers.front());
        m_answers.pop_front();
        if (button)
            button->click();
    }

    std::deque<QMessageBox::StandardButton> m_answers;
    QTimer m_timer;
};

// A view that handles its own commands and has a document (and an accelerator table) behind it.
class TestView : public QLabel, public CommandView {
public:
    explicit TestView(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name)
    {
        setFocusPolicy(Qt::StrongFocus);
        m_map.On(500, [this](int) { m_log.push_back(m_name + " 500"); });
        m_map.On(501, [this](int) { m_log.push_back(m_name + " 501"); });
        m_document.On(501, [this](int) { m_log.push_back(m_name + " document 501"); });
        m_document.On(502, [this](int) { m_log.push_back(m_name + " document 502"); });
    }
    bool OnCommand(int id) override { return m_map.OnCommand(id); }
    bool OnUpdateCommand(CmdUI& ui) override { return m_map.OnUpdateCommand(ui); }
    bool HasCommandHandler(int id) const override { return m_map.HasCommandHandler(id); }
    CommandTarget* DocumentTarget() override { return &m_document; }
    const AccelTable* DocumentAccelerator() const override { return accel; }

    const AccelTable* accel = nullptr;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    CommandMap m_map;
    CommandMap m_document;
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        g_IceAttached = 0;
        g_RunState = 0;
        g_TitleSuffix.clear();
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        g_TargetBusy = 0;
        g_DebugSessionOpen = 0;
        g_RunState = 0;
        g_CmdLineNoUi = g_CmdLineBatch = 0;
    }

    // Starts the program with the arguments; the frame must exist afterwards.
    bool Start(std::vector<std::string> args = {})
    {
        app = std::make_unique<CStudioApp>(std::move(args), "/opt/k7/K7ASM215");
        return app->InitInstance();
    }
    CMainFrame& Frame() { return *app->MainFrame(); }

    k7test::ProgramFolderScope programFolder;
    const std::string& folder = programFolder.path();
    k7test::RecordingParts parts;
    k7test::PartsScope scope{&parts};
    std::unique_ptr<CStudioApp> app;
};

TEST_F(MainWindow, StartUpAndShutdownRunTheirStepsInOrder)
{
    WriteFileBytes(folder + "/QL3Readme.TXT", "readme\n");
    ASSERT_TRUE(Start());
    // A first start (no VERSION in the settings) opens the readme while the settings load.
    const std::vector<std::string> startUp = {
        "ClearAllBreakpoints",    "LoadSearchHistories",
        "CreateToolBars 169 2",   "CreateDockingBars 60",   "DetectPortAccess",
        "CreateRunWindow",        "CreateBuildStatusWindow", "CreateProgressDialog",
        "LoadSettings",           "OpenDocument " + folder + "/QL3Readme.TXT",
        "StartLcdThreads",        "RunLiveUpdateAtStartup",
    };
    EXPECT_EQ(parts.calls, startUp);
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(Frame().windowState() & Qt::WindowMaximized);

    parts.calls.clear();
    EXPECT_TRUE(Frame().close());
    const std::vector<std::string> shutdown = {"SaveAllModifiedDocuments", "SaveProjectSetting",
                                               "StopLcdAndSoundThreads",   "ShutdownBars",
                                               "SaveSearchHistories",      "StopSyncService"};
    EXPECT_EQ(parts.calls, shutdown);
}

TEST_F(MainWindow, AFrameWithoutToolBarsIsNotCreated)
{
    parts.toolBars = false;
    EXPECT_FALSE(Start());
    EXPECT_EQ(parts.calls.back(), "CreateToolBars 169 2");
}

TEST_F(MainWindow, TitleCaptionAndSettingsFiles)
{
    WriteFileBytes(folder + "/K7ASM.INI", "[INI]\nTITLENAME=Bench Studio\n");
    WriteFileBytes(folder + "/K7ASM.IN2", "[INI]\nEDIT_Y=15\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(g_IdeIniPath, folder + "/K7ASM.INI");
    EXPECT_EQ(g_IdeIn2Path, folder + "/K7ASM.IN2");
    EXPECT_EQ(g_VersionText, "2.15");
    EXPECT_EQ(g_MainCaption, "Quelt Developer Studio [2.15]");
    EXPECT_EQ(g_FrameTitle, "Bench Studio - 2.15");
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Bench Studio - 2.15");

    // The project code's suffix follows the title.
    g_TitleSuffix = " {Proj : /work/A.PRJ}";
    Frame().RefreshTitle();
    EXPECT_EQ(Frame().windowTitle().toStdString(), "Bench Studio - 2.15 {Proj : /work/A.PRJ}");
    // The suffix names a file: its name shows as the desktop shows it, a byte that is not UTF-8 as the
    // replacement character, never as a character of the code page.
    for (const auto& [suffix, shown] : {std::pair<std::string, std::string>{" {/work/n\xE9.ASM}", " {/work/n\uFFFD.ASM}"},
                                        {" {/work/D\u00E9mo \u65E5.ASM}", " {/work/D\u00E9mo \u65E5.ASM}"}}) {
        g_TitleSuffix = suffix;
        Frame().RefreshTitle();
        EXPECT_EQ(Frame().windowTitle().toStdString(), "Bench Studio - 2.15" + shown);
    }
    g_TitleSuffix.clear();

    EXPECT_EQ(g_EditCellHeight, 15);
    EXPECT_GE(g_EditCellOffset, 0);
    EXPECT_LE(g_EditCellOffset, 4);
    EXPECT_EQ(g_EditMarginWidth, g_EditCharWidth * 14 / 5);
}

TEST_F(MainWindow, TheEightStatusPanes)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame().statusBar()->findChildren<QLabel*>().size(), 8);
    EXPECT_EQ(Frame().PaneText(kPaneMessage), "Ready");
    EXPECT_EQ(Frame().PaneWidth(kPaneCaret), 16 * g_EditCharWidth);
    EXPECT_GE(Frame().PaneWidth(kPaneTarget), 4 * g_FrameTextMetric.aveCharWidth);
    EXPECT_GE(Frame().PaneWidth(kPaneRunState), 6 * g_FrameTextMetric.aveCharWidth);
    // The longest texts of panes 2 and 3 are shown whole.
    for (const auto& [pane, text] : {std::pair{kPaneTarget, "Comm"}, std::pair{kPaneTarget, "Simu"},
                                     std::pair{kPaneRunState, "H-Stop"}, std::pair{kPaneRunState, "Halt !"}}) {
        QLabel* label = Frame().statusBar()->findChildren<QLabel*>()[pane];
        EXPECT_GE(label->contentsRect().width() - label->indent(), label->fontMetrics().horizontalAdvance(text)) << text;
    }
    UiShowLineColumn(7, 2);
    EXPECT_EQ(Frame().PaneText(kPaneCaret), "Ln      7, Col   2");
    g_CaretColumn = g_CaretLine = -1;
    UiShowCaretPosition(0, 41);
    EXPECT_EQ(Frame().PaneText(kPaneCaret), " Ln      42, Col 1 ");
    EXPECT_EQ(AppMainFrame(), &Frame());
    // The indicators show their text only while on.
    EXPECT_EQ(Frame().PaneText(kPaneCapsLock), "");
    Frame().SetIndicator(kPaneCapsLock, true);
    EXPECT_EQ(Frame().PaneText(kPaneCapsLock), "CAP");
}

TEST_F(MainWindow, TheTargetAndRunStatePanesFollowTheState)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame().PaneText(kPaneTarget), "");
    EXPECT_EQ(Frame().PaneText(kPaneRunState), "");
    EXPECT_EQ(Frame().PaneText(kPaneOverwrite), "");

    // A run thread opens nothing on the frame: its run-state change alone brings both panes up to date.
    g_DebugSessionOpen = 1;
    std::thread([] { AppSetRunState(kRunHalted); }).join();
    EXPECT_TRUE(RunLoopUntil([&] { return Frame().PaneText(kPaneRunState) == "Halt !"; }, 2000));
    EXPECT_EQ(Frame().PaneText(kPaneTarget), "Simu");
    std::thread([] {
        g_IceAttached = 1;
        AppSetRunState(kRunTrace);
    }).join();
    EXPECT_TRUE(RunLoopUntil([&] { return Frame().PaneText(kPaneRunState) == "/Trace"; }, 2000));
    EXPECT_EQ(Frame().PaneText(kPaneTarget), "ICE");

    // Nothing polls the flags: a change without a run-state change shows after the next command that the frame
    // runs (here a menu item).
    g_IceAttached = 0;
    RunLoopFor(30);
    EXPECT_EQ(Frame().PaneText(kPaneTarget), "ICE");
    Frame().SetMenuResource(kMenuEditor);
    QAction* dual = Frame().ActionFor(kCmdDualCpu1);
    ASSERT_NE(dual, nullptr);
    dual->trigger();
    EXPECT_EQ(Frame().PaneText(kPaneTarget), "Simu");
    // The simulator's register link to the hardware comes up and drops again on the run thread, the run state
    // unchanged: the target pane follows without a command.
    std::thread([] { AppSetCommLinkUp(1); }).join();
    EXPECT_TRUE(RunLoopUntil([&] { return Frame().PaneText(kPaneTarget) == "Comm"; }, 2000));
    std::thread([] { AppSetCommLinkUp(0); }).join();
    EXPECT_TRUE(RunLoopUntil([&] { return Frame().PaneText(kPaneTarget) == "Simu"; }, 2000));
    // And after a notification to the main frame (here the emulator's user-port query, which changes nothing).
    g_DebugSessionOpen = 0;
    IdeSendNotify(NotifyTarget::MainFrame, kNotifyUserPort);
    EXPECT_EQ(Frame().PaneText(kPaneTarget), "");

    // The "OVR" pane follows the editor views' signal when typing over changes.
    parts.overwrite = 1;
    EXPECT_EQ(Frame().PaneText(kPaneOverwrite), "");
    emit Frame().StateWatch().editChanged();
    EXPECT_EQ(Frame().PaneText(kPaneOverwrite), "OVR");
}

TEST_F(MainWindow, ThePopupShowsAtTheNextIdlePassAndGoesAfterASecond)
{
    ASSERT_TRUE(Start());
    AppShowPopupText("Connect to Q3KB");
    RunLoopFor(30);
    ASSERT_EQ(parts.titleTips, std::vector<std::string>{"Connect to Q3KB"});
    RunLoopFor(500);
    EXPECT_EQ(parts.titleTips.size(), 1u);
    // Nothing else happens meanwhile: the pass after the second still comes.
    ASSERT_TRUE(RunLoopUntil([&] { return parts.titleTips.size() == 2; }, 3000));
    EXPECT_EQ(parts.titleTips.back(), "<hide>");
    EXPECT_EQ(g_PopupPending.load(), 0);
}

TEST_F(MainWindow, MenusAndTheirItemsState)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame().MenuResourceId(), kMenuFrame);
    QStringList titles;
    for (QAction* a : Frame().menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Help"}));

    Frame().SetMenuResource(kMenuEditor);
    Frame().SetMenuResource(kMenuFrame);
    EXPECT_EQ(Frame().ActionFor(kCmdDebugGo), nullptr);  // nothing of the other menu is left behind
    Frame().SetMenuResource(kMenuEditor);
    titles.clear();
    for (QAction* a : Frame().menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&View", "&Build", "&Debug", "&Tools", "&Option", "&Window", "&Help"}));

    QAction* go = Frame().ActionFor(kCmdDebugGo);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->text(), "&Go\tF5");
    Frame().UpdateMenuItems(qobject_cast<QMenu*>(go->parent()));
    EXPECT_FALSE(go->isEnabled());  // no run control yet: nobody handles it

    struct Item {
        int id;
        bool enabled, checked;
    };
    g_DebugSessionOpen = 0;
    for (const Item& item : {Item{kCmdViewWorkspace, true, false}, Item{kCmdViewWatch, false, false},
                             Item{kCmdPrevError, true, false}, Item{kCmdDualCpu0, true, false},
                             Item{kCmdBuild, false, false}, Item{32987, true, false},
                             Item{kCmdToolBarDebug, false, false}, Item{kCmdDebugReset, false, false}}) {
        const CmdUI ui = Frame().UpdateCommand(item.id);
        EXPECT_EQ(ui.enabled, item.enabled) << item.id;
        EXPECT_EQ(ui.checked, item.checked) << item.id;
    }
    g_DebugSessionOpen = 1;
    EXPECT_TRUE(Frame().UpdateCommand(kCmdViewWatch).enabled);
    g_TargetBusy = 1;
    EXPECT_FALSE(Frame().UpdateCommand(32987).enabled);
    g_TargetBusy = 0;

    // A menu item runs its command through the routing.
    std::vector<std::string> log;
    Frame().Commands().On(kCmdDualCpu1, [&](int) { log.push_back("dual 1"); });
    QAction* dual = Frame().ActionFor(kCmdDualCpu1);
    ASSERT_NE(dual, nullptr);
    dual->trigger();
    EXPECT_TRUE(log.empty());  // the frame's own (empty) handler of 33048 comes first
}

TEST_F(MainWindow, RoutingOrderAndAccelerators)
{
    ASSERT_TRUE(Start());
    std::vector<std::string> log;
    app->Commands().On(503, [&](int) { log.push_back("app 503"); });
    Frame().Commands().On(502, [&](int) { log.push_back("frame 502"); });

    EXPECT_EQ(Frame().CurrentAccelerator().id, kAccelFrame);

    // A view in an MDI window, whose document has its own keys.
    auto* view = new TestView(log, "view");
    const AccelTable viewKeys{356, {{Qt::Key_G, kAccelCtrl, 501}}};
    view->accel = &viewKeys;
    QMdiSubWindow* sub = Frame().MdiArea()->addSubWindow(view);
    sub->show();
    Frame().MdiArea()->setActiveSubWindow(sub);
    Frame().UpdateAccelerator();
    EXPECT_EQ(&Frame().CurrentAccelerator(), &viewKeys);

    EXPECT_TRUE(Frame().ExecuteCommand(501));
    EXPECT_TRUE(Frame().ExecuteCommand(502));
    EXPECT_TRUE(Frame().ExecuteCommand(503));
    EXPECT_FALSE(Frame().ExecuteCommand(504));
    EXPECT_EQ(log, (std::vector<std::string>{"view 501", "view document 502", "app 503"}));

    // The document's key runs the view's command.
    log.clear();
    QApplication::setActiveWindow(&Frame());
    view->setFocus();
    QTest::keyClick(&Frame(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(log, std::vector<std::string>{"view 501"});

    // A view on a page of a docked tab bar, with the focus: it comes first, and the editor's keys are in force.
    sub->close();
    Frame().UpdateAccelerator();
    EXPECT_EQ(Frame().CurrentAccelerator().id, kAccelFrame);
    auto* dock = new QDockWidget("Output", &Frame());
    auto* tabs = new QTabWidget(dock);
    auto* docked = new TestView(log, "docked");
    tabs->addTab(docked, "Build");
    dock->setWidget(tabs);
    Frame().addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->show();
    docked->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(Frame().FindDockedFocusView(), docked);
    Frame().UpdateAccelerator();
    EXPECT_EQ(Frame().CurrentAccelerator().id, kAccelEditor);
    log.clear();
    EXPECT_TRUE(Frame().ExecuteCommand(500));
    EXPECT_TRUE(Frame().ExecuteCommand(502));
    EXPECT_EQ(log, (std::vector<std::string>{"docked 500", "frame 502"}));

    // During a debug session the frame's own table is the application's.
    Frame().SetFrameAccelerator(EditorAccelTable());
    EXPECT_EQ(&Frame().FrameAccelerator(), &EditorAccelTable());
}

TEST_F(MainWindow, AMessageBoxFromAWorkerThread)
{
    ASSERT_TRUE(Start());
    BoxAnswerer answerer({QMessageBox::No});
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = AppMessageBox("Stop the run ?", kMbYesNo | kMbIconQuestion); });
    EXPECT_TRUE(RunLoopUntil([&] { return answer.load() != 0; }, 5000));
    worker.join();
    EXPECT_EQ(answer.load(), kIdNo);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].title, "Quelt Developer Studio [2.15]");
    EXPECT_EQ(answerer.seen[0].text, "Stop the run ?");
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Question);
}

TEST_F(MainWindow, NotificationsFromAWorkerRunOnTheUserInterfaceThread)
{
    ASSERT_TRUE(Start());
    std::thread::id ranOn;
    int posted = 0;
    NotifyHandler before = SetNotifyHandler(NotifyTarget::LogPane, [&](const Notification& n) {
        ranOn = std::this_thread::get_id();
        if (n.code == 2)
            ++posted;
        return static_cast<std::intptr_t>(n.lparam * 2);
    });
    std::atomic<std::intptr_t> result{0};
    std::thread worker([&] {
        IdePostNotify(NotifyTarget::LogPane, 2, 0, 0);
        result = IdeSendNotify(NotifyTarget::LogPane, 1, 0, 21);
    });
    EXPECT_TRUE(RunLoopUntil([&] { return result.load() != 0; }, 5000));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    SetNotifyHandler(NotifyTarget::LogPane, std::move(before));
}

TEST_F(MainWindow, ClosingDuringARunAsksFirst)
{
    ASSERT_TRUE(Start());
    g_TargetBusy = 1;
    {
        BoxAnswerer answerer({QMessageBox::Cancel});
        EXPECT_FALSE(Frame().close());
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, "The Command will exit IDE.");
    }
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_EQ(parts.From("BreakExecution").size(), 0u);

    // OK: a stop is requested; the target that still runs after a second is asked about again.
    {
        BoxAnswerer answerer({QMessageBox::Ok, QMessageBox::Cancel});
        EXPECT_FALSE(Frame().close());
        ASSERT_EQ(answerer.seen.size(), 2u);
        EXPECT_EQ(answerer.seen[1].text, "Simulate not stop, do you want to retry.");
    }
    EXPECT_EQ(parts.From("BreakExecution").size(), 1u);
    g_TargetBusy = 0;
    EXPECT_TRUE(Frame().close());
}

TEST_F(MainWindow, AFileWithoutASwitchOpensInTheEditor)
{
    WriteFileBytes(folder + "/PROG.ASM", "\n");
    ASSERT_TRUE(Start({folder + "/PROG.ASM"}));
    EXPECT_EQ(parts.From("OpenDocument " + folder + "/PROG.ASM").size(),
              parts.From("DetectPortAccess").size() - 1);
    EXPECT_EQ(g_CmdLineBatch, 0);
    EXPECT_EQ(parts.scriptedRunStep, -1);
}

TEST_F(MainWindow, TheScriptedRunBuildsAndStarts)
{
    ProgramFolderCopy program;
    AppSetProgramFolder(program.folder());
    const std::string source = program.workFolder() + "/DEMO7077.ASM";
    fs::copy_file(K7_SOURCE_DIR "/examples/DEMO7077.ASM", source);
    fs::copy_file(K7_SOURCE_DIR "/examples/DEMODEFS.INC", program.workFolder() + "/DEMODEFS.INC");
    g_LastBuildOk = 0;
    ASSERT_TRUE(Start({"/r", source}));
    EXPECT_EQ(g_CmdLineBatch, 1);
    EXPECT_EQ(g_CmdLineNoUi, 0);
    EXPECT_EQ(g_LastBuildOk, 1);
    EXPECT_EQ(g_TargetPath, source);
    EXPECT_TRUE(fs::exists(program.workFolder() + "/DEMO7077.QL3"));
    EXPECT_EQ(parts.scriptedRunStep, 6);
    EXPECT_TRUE(Frame().isVisible());
    // Until the Build pane exists the build's lines are kept by the headless pane and shown on standard output.
    EXPECT_FALSE(HeadlessUi().buildPane.empty());
    EXPECT_EQ(HeadlessUi().echo, stdout);
    // The file is shown in the editor as well.
    EXPECT_FALSE(parts.From("OpenDocument " + source).empty());
    app->ExitInstance();
    EXPECT_EQ(HeadlessUi().echo, nullptr);
}

TEST_F(MainWindow, TheScriptedRunOfANameThatIsNotASource)
{
    WriteFileBytes(folder + "/notes.txt", "\n");
    BoxAnswerer answerer({QMessageBox::Ok});
    EXPECT_FALSE(Start({"/r", folder + "/notes.txt"}));
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "The filename can't be accessed !!!");
    EXPECT_EQ(parts.scriptedRunStep, -1);
}

// The run thread asks whether the window is minimised (the pacing and the board's free run skip the PC
// notification then; the E.V. board's free run gets the same answer through the link's table): the answer follows
// the window's state, read on another thread, and goes with the frame.
TEST_F(MainWindow, TheRunThreadSeesTheWindowMinimised)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(g_SimPacingHooks.mainWindowMinimised, nullptr);
    const auto askFromRunThread = [] {
        int answer = -1;
        std::thread run([&answer] { answer = g_SimPacingHooks.mainWindowMinimised(); });
        run.join();
        return answer;
    };
    EXPECT_EQ(askFromRunThread(), 0);
    Frame().showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(Frame().windowState() & Qt::WindowMinimized);
    EXPECT_EQ(askFromRunThread(), 1);
    Frame().setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    EXPECT_EQ(askFromRunThread(), 0);
    Frame().setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
    QApplication::processEvents();
    EXPECT_EQ(askFromRunThread(), 1);
    Frame().showNormal();
    QApplication::processEvents();
    EXPECT_EQ(askFromRunThread(), 0);

    // Minimised when the frame goes: nothing answers for the window any more.
    Frame().showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(Frame().close());
    EXPECT_EQ(g_SimPacingHooks.mainWindowMinimised, nullptr);
}

TEST_F(MainWindow, PicturesOfTheWindow)
{
    WriteFileBytes(folder + "/PROG.ASM", "\n");
    ASSERT_TRUE(Start());
    Frame().showNormal();
    Frame().resize(1024, 640);
    g_CaretColumn = g_CaretLine = -1;
    UiShowCaretPosition(4, 11);
    g_DebugSessionOpen = 1;
    AppSetRunState(kRunStopped);
    QApplication::processEvents();
    const std::string dir = k7test::ShellPictureFolder();
    EXPECT_TRUE(Frame().grab().save(QString::fromStdString(dir + "/main_window.png")));

    Frame().SetMenuResource(kMenuEditor);
    QApplication::processEvents();
    EXPECT_TRUE(Frame().grab().save(QString::fromStdString(dir + "/main_window_full_menu.png")));

    // The Debug menu as it opens.
    QAction* go = Frame().ActionFor(kCmdDebugGo);
    ASSERT_NE(go, nullptr);
    auto* debug = qobject_cast<QMenu*>(go->parent());
    Frame().UpdateMenuItems(debug);
    debug->adjustSize();
    EXPECT_TRUE(debug->grab().save(QString::fromStdString(dir + "/debug_menu.png")));
    EXPECT_TRUE(fs::file_size(dir + "/main_window.png") > 1000);
}

}  // namespace

namespace {

// `/a` normally never reaches the window (main builds it headless, without a display); the application object
// still decides it the same way when it is started with it.
TEST_F(MainWindow, TheBatchSwitchInTheApplicationObject)
{
    ProgramFolderCopy program;
    AppSetProgramFolder(program.folder());
    const std::string source = program.workFolder() + "/DEMO7077.ASM";
    fs::copy_file(K7_SOURCE_DIR "/examples/DEMO7077.ASM", source);
    fs::copy_file(K7_SOURCE_DIR "/examples/DEMODEFS.INC", program.workFolder() + "/DEMODEFS.INC");
    EXPECT_FALSE(Start({"-A", source}));
    EXPECT_EQ(g_CmdLineNoUi, 1);
    EXPECT_EQ(g_CmdLineAssembleOnly, 1);
    EXPECT_EQ(g_CmdLineForceReport, 1);
    EXPECT_EQ(g_LastBuildOk, 1);
    EXPECT_TRUE(fs::exists(program.workFolder() + "/DEMO7077.ERR"));  // the report is forced on
    EXPECT_FALSE(Frame().isVisible());
    // No window, no threads, no document; the shutdown ran without writing the project key.
    for (const char* step : {"CreateRunWindow", "StartLcdThreads", "SaveProjectSetting"})
        EXPECT_EQ(std::count(parts.calls.begin(), parts.calls.end(), step), 0) << step;
    EXPECT_EQ(parts.From("OpenDocument " + source).size(), 0u);
    EXPECT_FALSE(parts.From("StopSyncService").empty());
    g_CmdLineAssembleOnly = g_CmdLineForceReport = 0;
}

TEST_F(MainWindow, TheBatchSwitchWithAFileThatCannotBeRead)
{
    // Only a regular file is read: a FIFO would hold the start waiting for a writer, so it is refused unopened,
    // as the program's start without a window refuses it.
    ASSERT_EQ(mkfifo((folder + "/FIFO.ASM").c_str(), 0600), 0);
    fs::create_directories(folder + "/DIR.ASM");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"missing.asm", "No such file or directory"},
        {"FIFO.ASM", "it is a FIFO, not a file"},
        {"DIR.ASM", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (app)
            app->ExitInstance();
        app.reset();
        parts.calls.clear();
        BoxAnswerer answerer({QMessageBox::Ok});
        const std::string file = folder + "/" + c.name;
        EXPECT_FALSE(Start({"/a", file}));
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, "Failed to open file (" + file + "): " + c.reason);
        EXPECT_EQ(std::count(parts.calls.begin(), parts.calls.end(), "LoadSettings"), 0);
    }
}

}  // namespace
