#include "shell/studio_app.h"
#include "platform/ui/title_tip.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "builder/project.h"
#include "platform/clock.h"
#include "platform/command_ids.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/recent_list.h"
#include "platform/run_state.h"
#include "shell/about_dialog.h"
#include "shell/app_icon.h"
#include "shell/batch_build.h"
#include "asm/ui/code_option_services.h"
#include "editor/ui/edit_view.h"
#include "editor/ui/editor_windows.h"
#include "shell/keyboard_locks.h"
#include "shell/command_state_watch.h"
#include "shell/main_frame.h"
#include "shell/qt_services.h"
#include "shell/settings_load.h"
#include "shell/shell_globals.h"
#include "shell/shell_ide_ui.h"
#include "shell/shell_parts.h"
#include "shell/shutdown_rules.h"
#include "platform/ui/file_dialog_names.h"
#include "platform/ui/text_codec.h"
#include "tools/ui/tool_dialog_services.h"

namespace {

// The name filter of a document template for the file dialogs.
QString TemplateFilter(int templateId)
{
    switch (templateId) {
    case 162: return "Assembly [*.asm] (*.asm *.ASM)";
    case 202: return "Project [*.mpj] (*.mpj *.MPJ)";
    case 359: return "Project file [*.prj] (*.prj *.PRJ)";
    case 356: return "Binary file [*.bin] (*.bin *.BIN)";
    case 354: return "LCD file [*.lcd] (*.lcd *.LCD)";
    default: return "Assembly [*.asm] (*.asm *.ASM);;Binary file [*.bin] (*.bin *.BIN)";
    }
}

CStudioApp* g_theApp = nullptr;

// A run-state change (on any thread) asks for one check of the status bar's flags on this thread; the changes that
// come before that check is done share it.
std::atomic<bool> g_statusCheckPosted{false};

void PostStatusCheck()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_statusCheckPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            g_statusCheckPosted = false;
            if (CMainFrame* frame = AppMainFrame())
                frame->StateWatch().CheckStatus();
        },
        Qt::QueuedConnection);
}

}  // namespace

CStudioApp* AppTheApp()
{
    return g_theApp;
}

CMainFrame* AppMainFrame()
{
    return g_theApp ? g_theApp->MainFrame() : nullptr;
}

void AppNoteActiveView(QWidget* view)
{
    g_AsmViewActive = qobject_cast<CMEditView*>(view) != nullptr ? 1 : 0;
}

void UiShowCaretPosition(int column, int line)
{
    if (std::optional<std::string> text = CaretPaneUpdate(column, line))
        if (CMainFrame* frame = AppMainFrame())
            frame->SetPaneText(kPaneCaret, *text);
}

void UiShowLineColumn(int line, int column)
{
    if (CMainFrame* frame = AppMainFrame())
        frame->SetPaneText(kPaneCaret, LineColumnPaneText(line, column));
}

CStudioApp::CStudioApp(std::vector<std::string> args, std::string programPath)
    : m_args(std::move(args)), m_programPath(std::move(programPath))
{
}

CStudioApp::~CStudioApp()
{
    ExitInstance();
}

bool CStudioApp::InitInstance()
{
    g_theApp = this;
    // Every window of the program carries its own icon, not the toolkit's.
    QApplication::setWindowIcon(AppIcon());
    // The user-interface services replace the headless ones before anything can show a message.
    InstallQtServices();
    InstallEditorServices();
    InstallCodeOptionDialog();
    InstallToolDialogs();
    InstallShellPartLinks();
    m_ideUi = std::make_unique<ShellIdeUi>(*this);
    m_ideUiBefore = SetIdeUiServices(m_ideUi.get());
    // The idle pass: each time the event queue has run empty and the loop is about to wait.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        m_idleConnection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { OnIdle(); });
    InstallAppCommands();

    // The document kinds (assembly sources and memory dumps) are chosen by a file's extension when it opens; they
    // need no registration.
    m_frame = std::make_unique<CMainFrame>(*this);
    if (!m_frame->Create())
        return false;
    WatchStatus();

    Parts().DetectPortAccess();

    if (!DecideCommandLine())
        return false;

    if (!g_CmdLineNoUi) {
        // The window opens maximised; its normal size (the one it returns to when the user restores it) is most of
        // the screen, centred, rather than whatever little size the window system would give a window never sized.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect room = screen->availableGeometry();
            m_frame->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, room.size() * 3 / 4, room));
        }
        m_frame->showMaximized();
        m_frame->update();
        Parts().CreateRunWindow();
        Parts().CreateBuildStatusWindow();
        Parts().CreateProgressDialog();
    }
    SetTitleTipCreator([] { UiCreateTitleTip(AppMainFrame()); });
    if (!Parts().LoadSettings())
        return false;
    // The recent lists exist from the settings on: the files opened before (from the command line) join them.
    for (const std::string& path : std::exchange(m_recentBeforeLists, {}))
        AddToRecentFileList(path);
    // The file the user named comes in front of the one the last project opened (opening it again activates it).
    if (!m_commandLineDocument.empty())
        Parts().OpenDocument(m_commandLineDocument);
    if (!g_CmdLineNoUi)
        Parts().StartLcdThreads();
    Parts().RunLiveUpdateAtStartup();

    const bool started = !m_buildRequested || BuildFromCommandLine();
    // What the settings and the command line opened or built is the state the commands start from.
    if (m_frame)
        m_frame->StateWatch().Check();
    return started;
}

bool CStudioApp::DecideCommandLine()
{
    m_commandLine = AppParseCommandLine(m_args);
    g_CmdLineNoUi = 0;
    g_CmdLineForceReport = 0;
    g_CmdLineBatch = 0;
    g_CmdLineAssembleOnly = 0;
    m_buildRequested = false;
    m_runRequested = false;
    m_openInEditor = true;
    m_commandLineDocument.clear();
    if (m_commandLine.file.empty())
        return true;

    if (m_commandLine.mode == 'a') {
        if (!AppBatchSourceReadable(m_commandLine.file))
            return false;
        AppSetBatchBuildFlags();
        m_buildRequested = true;
        m_openInEditor = false;
    } else if (m_commandLine.mode == 'r') {
        g_CmdLineBatch = 1;
        m_buildRequested = true;
        m_runRequested = true;
    }
    if (m_openInEditor && OpenDocumentFile(m_commandLine.file)) {
        std::optional<std::string> full = AppFullPath(m_commandLine.file);
        m_commandLineDocument = full ? *full : m_commandLine.file;
    }
    return true;
}

bool CStudioApp::BuildFromCommandLine()
{
    if (AppBuildCommandLineSource(m_commandLine.file) == kExitNotBuilt)
        return false;
    if (g_CmdLineNoUi) {
        m_frame->close();
        return false;
    }
    if (m_runRequested && g_LastBuildOk)
        Parts().StartScriptedRun(6);
    return true;
}

int CStudioApp::Run()
{
    const int status = QApplication::exec();
    ExitInstance();
    return status;
}

int CStudioApp::ExitInstance()
{
    // Closing the main frame stops the LCD and sound threads; a frame that never closed (a start that failed, a
    // window test) must not leave them running past the services they call.
    if (g_theApp == this)
        Parts().StopLcdAndSoundThreads();
    if (m_idleConnection)
        QObject::disconnect(m_idleConnection);
    m_idleConnection = {};
    if (m_lockWatch) {
        SetRunStateListener(nullptr);
        m_lockWatch.reset();
    }
    if (m_ideUi) {
        SetIdeUiServices(m_ideUiBefore);
        m_ideUiBefore = nullptr;
    }
    // The status window is a child of the frame: it goes first.
    if (g_theApp == this)
        Parts().DestroyBuildStatusWindow();
    m_frame.reset();
    g_AsmViewActive = 0;  // no view is left
    m_ideUi.reset();
    UninstallEditorServices();
    UninstallCodeOptionDialog();
    UninstallToolDialogs();
    UninstallShellPartLinks();
    AppSaveRecentLists();
    UninstallQtServices();
    if (g_theApp == this)
        g_theApp = nullptr;
    return 0;
}

void CStudioApp::WatchStatus()
{
    // Panes 2 and 3 follow the state watch: its checks after a command, after a notification of the main frame and
    // after a run-state change on any thread.
    QObject::connect(&m_frame->StateWatch(), &CCommandStateWatch::statusChanged, m_frame.get(),
                     [this](const StatusTexts::Flags& flags) { ShowStatus(flags); });
    ShowStatus(StatusFlagsNow());
    SetRunStateListener(PostStatusCheck);
    m_lockWatch = std::make_unique<KeyboardLockWatch>();
    QObject::connect(m_lockWatch.get(), &KeyboardLockWatch::locksChanged, m_frame.get(),
                     [this](const KeyboardLocks& locks) { ShowLocks(locks); });
    ShowLocks(m_lockWatch->Locks());
}

void CStudioApp::ShowStatus(const StatusTexts::Flags& flags)
{
    const StatusTexts::Changes changes = m_statusTexts.Update(flags);
    if (changes.target)
        m_frame->SetPaneText(kPaneTarget, *changes.target);
    if (changes.run)
        m_frame->SetPaneText(kPaneRunState, *changes.run);
}

void CStudioApp::ShowLocks(const KeyboardLocks& locks)
{
    m_frame->SetIndicator(kPaneCapsLock, locks.caps);
    m_frame->SetIndicator(kPaneNumLock, locks.num);
    m_frame->SetIndicator(kPaneScrollLock, locks.scroll);
}

void CStudioApp::OnIdle()
{
    const IdlePopupTimer::Step step = m_popup.Pass(MilliCounter());
    if (step.action == IdlePopupTimer::Action::Show) {
        Parts().ShowTitleTip(step.text);
        // One more idle pass once the popup may go, even when nothing else happens by then.
        QTimer::singleShot(static_cast<int>(IdlePopupTimer::kMinShowMs) + 1, [] {});
    } else if (step.action == IdlePopupTimer::Action::Hide) {
        Parts().HideTitleTip();
    }
}

bool CStudioApp::SaveAllModified()
{
    StopTargetServices stop;
    stop.busy = [] { return g_TargetBusy.load() != 0; };
    stop.requestStop = [] { Parts().BreakExecution(); };
    stop.wait = [](int ms) {
        // The workers' sends are still delivered while waiting, so that a run can come to its end.
        const std::int64_t until = MilliCounter() + ms;
        while (MilliCounter() < until) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            SleepMs(10);
        }
    };
    stop.endSession = [] { Parts().EndDebugSession(); };
    if (!AppConfirmStopBeforeExit(stop))
        return false;
    return Parts().SaveAllModifiedDocuments();
}

bool CStudioApp::OpenDocumentFile(const std::string& path)
{
    std::optional<std::string> full = AppFullPath(path);
    const std::string target = full ? *full : path;
    if (g_ChdirOnNextOpen) {
        AppChdirToFileFolder(target);
        g_ChdirOnNextOpen = 0;
    }
    const bool opened = Parts().OpenDocument(target);
    if (opened)
        AddToRecentFileList(target);
    return opened;
}

void CStudioApp::AddToRecentFileList(const std::string& path)
{
    if (RecentFileList* list = AppRecentFiles())
        list->Add(path);
    else if (g_theApp == this)
        m_recentBeforeLists.push_back(path);
}

bool CStudioApp::DoPromptFileName(std::string& path, int templateId, bool open, bool mustExist)
{
    QWidget* owner = m_frame.get();
    QString filter = TemplateFilter(templateId) + ";;All Files (*.*) (*)";
    // Qt's own dialog rather than the desktop's, so that it behaves the same everywhere and tests can drive it.
    QFileDialog dialog(owner, open ? QString("Open") : QString(), UiPathText(path), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(open && mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    UiNoteUnlistableNames(&dialog);
    if (dialog.exec() != QDialog::Accepted || UiDialogPath(dialog).empty())
        return false;
    path = UiDialogPath(dialog);
    return true;
}

void CStudioApp::InstallAppCommands()
{
    m_commands.On(kCmdAppAbout, [](int) { AppRunAboutBox(); });
    m_commands.On(kCmdAppExit, [this](int) {
        if (m_frame)
            m_frame->close();
    });
    // The recent files: the entry opened with its folder made current; an entry that does not open leaves the list.
    m_commands.OnRange(kCmdFileMru1, kCmdFileMruLast, [this](int id) {
        RecentFileList* list = AppRecentFiles();
        const int n = id - kCmdFileMru1;
        if (!list || list->Entry(n).empty())
            return;
        g_ChdirOnNextOpen = 1;
        if (!OpenDocumentFile(list->Entry(n)) && AppRecentFiles() == list)
            list->Remove(n);
    }, [](CmdUI& ui) { ui.enabled = AppRecentFiles() && !AppRecentFiles()->Entry(ui.id - kCmdFileMru1).empty(); });
    // The recent projects: an entry that does not open leaves the list.
    m_commands.OnRange(kCmdRecentProject1, kCmdRecentProjectLast, [](int id) {
        RecentFileList* list = AppRecentProjects();
        const int n = id - kCmdRecentProject1;
        if (!list || list->Entry(n).empty())
            return;
        const std::string path = list->Entry(n);
        if (!PrjOpenProject(&path))
            list->Remove(n);
    }, [](CmdUI& ui) {
        ui.enabled = AppRecentProjects() && !AppRecentProjects()->Entry(ui.id - kCmdRecentProject1).empty();
    });
    // New: an empty assembly document (the editor's is the one template that makes new documents). Open: a file of
    // any template, chosen from the existing ones, through the open-document path.
    m_commands.On(kCmdFileNew, [](int) { EditOpenNewDocumentWindow(); });
    m_commands.On(kCmdFileOpen, [this](int) {
        std::string path;
        if (DoPromptFileName(path, 0, true, true))
            OpenDocumentFile(path);
    });
    // Open Project through the open-document path (on no menu and no key).
    m_commands.On(32821, [this](int) {
        std::string path;
        if (DoPromptFileName(path, 202, true, true))
            OpenDocumentFile(path);
    });
}

bool AppHasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

int AppRunWindowed(int argc, char** argv)
{
    if (!AppHasDisplay()) {
        std::fprintf(stderr, "k7asm: there is no display to open the window on; `k7asm /a file.asm` builds a "
                             "source without one\n");
        return 2;
    }
    // The program's own arguments, before the window system takes its options out of argv.
    std::vector<std::string> args(argv + 1, argv + argc);
    QApplication qapp(argc, argv);
    // The desktop finds the program's entry (k7asm.desktop) and icon by this name.
    QGuiApplication::setDesktopFileName("k7asm");
    CStudioApp app(std::move(args), argv[0]);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    return app.Run();
}
