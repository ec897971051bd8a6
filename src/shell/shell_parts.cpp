#include "shell/shell_parts.h"

#include <QToolBar>

#include "builder/build_globals.h"
#include "builder/call_depth.h"
#include "builder/ui/build_status_window.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_session.h"
#include "debugger/target_session.h"
#include "ice/t0/ice_t0_run.h"
#include "debugger/run_window.h"
#include "debugger/sim_command_runner.h"
#include "debugger/ui/debug_bars.h"
#include "debugger/ui/run_window_dlg.h"
#include "debugger/ui/source_window_links.h"
#include "debugger/run_control.h"
#include "editor/edit_view_model.h"
#include "editor/location_lists.h"
#include "editor/search_history.h"
#include "ice/port/ice_port_io.h"
#include "ice/ui/ice_progress_dialog.h"
#include "platform/command_ids.h"
#include "platform/error_list.h"
#include "platform/ide_settings.h"
#include "platform/run_state.h"
#include "platform/title_tip.h"
#include "debugger/mem_dump_doc.h"
#include "debugger/ui/debug_views.h"
#include "editor/ui/edit_view.h"
#include "editor/ui/document_dialogs.h"
#include "editor/ui/find_in_files_pane.h"
#include "shell/main_frame.h"
#include "shell/bar_layout.h"
#include "shell/dock_bars.h"
#include "shell/frame_bar_host.h"
#include "shell/output_bar.h"
#include "shell/qt_services.h"
#include "shell/toolbars.h"
#include "shell/settings_load.h"
#include "shell/shell_globals.h"
#include "shell/studio_app.h"
#include "platform/ui/title_tip.h"
#include "sim/sim_lcd_thread.h"
#include "sim/sim_run.h"
#include "tools/sync_service.h"

namespace {
ShellParts* g_installed = nullptr;

// The build's error navigator shows an entry in the Build pane and its message in the status bar's first pane.
class ShellErrorNavigatorHost : public ErrorNavigatorHost {
public:
    void GotoBuildLocation(int entry) override { OutGotoBuildLocation(entry); }
    void SetStatusText(const std::string& text) override
    {
        if (CMainFrame* frame = AppMainFrame())
            frame->SetPaneText(0, text);
    }
};
ShellErrorNavigatorHost g_errorNavigatorHost;
}

ShellParts& Parts()
{
    static ShellParts defaults;
    return g_installed ? *g_installed : defaults;
}

ShellParts* SetShellParts(ShellParts* parts)
{
    ShellParts* before = g_installed;
    g_installed = parts;
    return before;
}

void ShellParts::DetectPortAccess()
{
    // Direct port instructions only when the settings ask for them and the system grants the ports; otherwise the
    // parallel-port device is used.
    IceDetectWindows9x();
}

void ShellParts::CreateProgressDialog() { IceCreateProgressDialog(); }

void ShellParts::CreateBuildStatusWindow() { BuildInstallStatusWindow(AppMainFrame()); }

void ShellParts::DestroyBuildStatusWindow() { BuildUninstallStatusWindow(); }

void ShellParts::ClearAllBreakpoints() { DbgClearAllBreakpoints(); }

void ShellParts::SwBreakModeChanged(int, bool attached, bool reload)
{
    // Between off and on the emulator's image must be loaded afresh: the next Reset does it fully.
    if (reload) {
        g_IceImageCurrent = 0;
        g_TargetReady = 0;
    }
    // The mode is already in g_Cfg.swBreakMode; an attached emulator takes it at once.
    if (attached)
        IceT0ApplySwBreakMode();
}

bool ShellParts::OpenDocument(const std::string& path)
{
    // Binary files open as memory dumps, every other file in the editor.
    return AppOpenDocumentByExtension(path, DbgIsMemDumpPath(path) ? kMemDumpExtension : "");
}

bool ShellParts::CreateToolBars(int menuId, int kind)
{
    CMainFrame* frame = AppMainFrame();
    return !frame || UiCreateToolBars(*frame, menuId, kind) != 0;
}

// The docking bars with their pages; the views of the workspace and the debugger's pages come with those parts.
bool ShellParts::CreateDockingBars(int options)
{
    if (CMainFrame* frame = AppMainFrame())
        UiCreateDockingBars(*frame, options);
    return true;
}

bool ShellParts::HasToolBar(int index)
{
    return UiToolBarForCommand(index) != nullptr;
}

bool ShellParts::IsToolBarVisible(int index)
{
    QToolBar* bar = UiToolBarForCommand(index);
    return bar && !bar->isHidden();
}

void ShellParts::ShowToolBar(int index, bool show)
{
    if (QToolBar* bar = UiToolBarForCommand(index))
        bar->setVisible(show);
}

void ShellParts::LoadSearchHistories(const std::string& in2Path)
{
    EditLoadHistoryLists(in2Path);
}

void ShellParts::SaveSearchHistories(const std::string& in2Path)
{
    EditSaveHistoryLists(in2Path);
}

void ShellParts::StopSyncService()
{
    ToolStopSyncService();
}

void ShellParts::ShowBar(int bar)
{
    UiShowBar(bar, 0);
}

bool ShellParts::IsBarVisible(int bar)
{
    return UiIsBarVisible(bar) != 0;
}

void ShellParts::OutputPrevLocation()
{
    UiOutputPrevLocation();
}

void ShellParts::OutputNextLocation()
{
    UiOutputNextLocation();
}

void ShellParts::RunLiveUpdateAtStartup()
{
    if (CMainFrame* frame = AppMainFrame())
        frame->LiveUpdate().RunAtStartup();
}

void ShellParts::ShowTitleTip(const std::string& text)
{
    UiShowTitleTip(text, nullptr);
}

void ShellParts::HideTitleTip()
{
    UiHideTitleTip();
}

void ShellParts::CreateRunWindow()
{
    DbgCreateQtRunWindow();
}

void ShellParts::StartLcdThreads()
{
    DbgStartLcdThreads();
}

bool ShellParts::IsLcdDisplayVisible()
{
    return DbgIsLcdDisplayVisible() != 0;
}

void ShellParts::LcdPictureChanged()
{
    DbgRunWindowServices().PictureChanged();
}

void ShellParts::StopLcdAndSoundThreads()
{
    SimStopLcdAndSoundThreads();
}

void InstallShellPartLinks()
{
    // The subsystems' windows reach the main frame's bars, panes, document windows and menus through its host; the
    // editor's source windows show the debugger's source view.
    UiInstallBarHost();
    DbgInstallSourceWindowLinks();
    g_SimLcdHooks.lcdDisplayVisible = [] { return Parts().IsLcdDisplayVisible() ? 1 : 0; };
    g_SimLcdHooks.pictureChanged = [] { Parts().LcdPictureChanged(); };
    g_DbgStartScriptedRun = [](int code) { Parts().StartScriptedRun(code); };
    g_DbgRunWindowHooks.breakExecution = [] { Parts().BreakExecution(); };
    // The emulator link's long operations (a download) show the wait cursor.
    g_DbgRunWindowHooks.waitCursor = [](int on) { UiWaitCursor(on != 0); };
    // A call-depth analysis that failed the build shows the Workspace bar's call tree.
    g_CallDepthHooks.showCallTreePage = UiShowCallTreePage;
    SetErrorNavigatorHost(&g_errorNavigatorHost);
    // The editor's views run the commands they do not take through the main frame and show their caret in its
    // status bar.
    EditViewFrame().runCommand = [](int command) {
        if (CMainFrame* frame = AppMainFrame())
            frame->ExecuteCommand(command);
    };
    EditViewFrame().showCaretPosition = UiShowCaretPosition;
    // Their Find in Files starts in the target's folder and writes into the Output bar, and a wait for the search
    // keeps delivering its lines.
    EditViewFrame().buildTarget = [] { return g_TargetPath; };
    EditViewFrame().findInFilesPane = &UiFindInFilesPane();
    UiInstallFindInFilesWait();
}

void UninstallShellPartLinks()
{
    g_SimLcdHooks = SimLcdHooks{};
    g_DbgStartScriptedRun = nullptr;
    g_DbgRunWindowHooks.breakExecution = nullptr;
    g_DbgRunWindowHooks.waitCursor = nullptr;
    g_CallDepthHooks.showCallTreePage = nullptr;
    SetErrorNavigatorHost(nullptr);
    EditViewFrame() = EditViewFrameCalls{};
    DbgUninstallSourceWindowLinks();
    UiUninstallBarHost();
}

void ShellParts::ShutdownBars()
{
    UiShutdownBars();
    UiCloseTitleTip();
}

int ShellParts::EditOverwriteMode()
{
    return g_EditOverwriteMode;
}

bool ShellParts::SaveAllModifiedDocuments()
{
    return EditAskSaveAllModified();
}

int ShellParts::LoadSettings()
{
    return AppLoadShellSettings();
}

void ShellParts::SaveProjectSetting()
{
    AppSaveProjectSetting();
}

void ShellParts::BreakExecution()
{
    DbgBreakExecution();
}

void ShellParts::StartScriptedRun(int step)
{
    DbgStartScriptedRun(step);
}

void ShellParts::EndDebugSession()
{
    DbgEndSession();
}
