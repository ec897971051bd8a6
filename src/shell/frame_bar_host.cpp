/*
 * Answers the bar host interface for the subsystems' windows by forwarding each call to the
 * docking bars, the Output panes, the main frame or the shared dialogs. The host object holds no
 * state: bars, frame and application are looked up again on each call, so a bar that has been
 * destroyed is seen as null. TabbedBar and AnyBar turn a DockBar value into the bar behind it, and
 * the other bar calls build on them.
 */
#include "shell/frame_bar_host.h"

#include <QMenu>

#include "platform/ui/bar_host.h"
#include "shell/child_frames.h"
#include "shell/command_table.h"
#include "shell/dock_bars.h"
#include "shell/main_frame.h"
#include "shell/output_bar.h"
#include "shell/shared_dialogs.h"
#include "shell/studio_app.h"

namespace {

// The disassembly bar is a CViewBar without tabs, so it gives null here and has no pages to offer;
// AnyBar handles it separately.
CTabbedBar* TabbedBar(DockBar bar)
{
    switch (bar) {
    case DockBar::Workspace: return g_WorkspaceBar;
    case DockBar::Output: return g_OutputBar;
    case DockBar::Watch: return g_WatchBar;
    case DockBar::Variable: return g_VariableBar;
    case DockBar::Register: return g_RegisterBar;
    case DockBar::Memory: return g_MemoryBar;
    case DockBar::Disassembly: return nullptr;
    }
    // Reached only by a value outside the enumeration. With no default case, a compiler can warn
    // when a new enumerator is not handled.
    return nullptr;
}

CSizingControlBar* AnyBar(DockBar bar)
{
    if (bar == DockBar::Disassembly)
        return g_DisassemblyBar;
    return TabbedBar(bar);
}

class FrameBarHost : public BarHost {
public:
    QDockWidget* Bar(DockBar bar) override { return AnyBar(bar); }
    QWidget* BarView(DockBar bar) override
    {
        CSizingControlBar* b = AnyBar(bar);
        // For a tabbed bar this is the view of its current page, so the answer changes with the
        // selected tab.
        return b ? b->GetContentWindow() : nullptr;
    }
    TabbedPages* Pages(DockBar bar) override { return TabbedBar(bar); }
    int BarOptions() override { return g_BarOptions; }
    int BarMode() override { return g_BarMode; }
    void ShowBar(int bar, int force) override { UiShowBar(bar, force); }
    int SelectBarPage(DockBar bar, int page, int show) override
    {
        // Disassembly arrives as a null bar, for which UiSelectBarPage returns 0 and does nothing.
        return UiSelectBarPage(TabbedBar(bar), page, show);
    }
    bool IsViewBarDocked(QWidget* view) override { return UiIsViewBarDocked(view) != 0; }
    void ToggleViewBarDocking(QWidget* view) override { UiToggleViewBarDocking(view); }

    bool SendLogPaneCode(int code) override { return UiSendLogPaneCode(code); }
    bool SetDebugPaneText(const char* text) override { return UiSetDebugPaneText(text); }
    void SelectFindInFilesPane(int which) override { UiSelectFindInFilesPane(which); }
    void SendFindInFilesPane(int code, const std::string& text) override { UiSendFindInFilesPane(code, text); }
    void FindInFilesNextLocation(std::intptr_t value) override { UiFindInFilesNextLocation(value); }
    void ShowCaretPosition(int column, int line) override { UiShowCaretPosition(column, line); }

    QWidget* MainWindow() override { return AppMainFrame(); }
    QMdiArea* DocumentArea() override
    {
        CMainFrame* frame = AppMainFrame();
        return frame ? frame->MdiArea() : nullptr;
    }
    void ShowDocumentWindow(QMdiSubWindow& window) override
    {
        // Without a main frame there is no MDI area, and the request is dropped.
        if (QMdiArea* area = DocumentArea())
            ActivateChildFrame(*area, window);
    }
    void NoteActiveView(QWidget* view) override { AppNoteActiveView(view); }
    void DocumentWindowClosed(QMdiSubWindow& window) override { ChildFrameClosed(window); }
    void AddRecentFile(const std::string& path) override
    {
        if (CStudioApp* app = AppTheApp())
            app->AddToRecentFileList(path);
    }

    // Builds a fresh menu on each call, and the caller owns it. The result is null without a frame
    // or when popup is outside the resource: with three popups, only 0 to 2 are accepted.
    std::unique_ptr<QMenu> ContextMenu(int menuId, int popup) override
    {
        CMainFrame* frame = AppMainFrame();
        const std::vector<MenuNode>& popups = MenuResource(menuId);
        if (!frame || popup < 0 || popup >= static_cast<int>(popups.size()))
            return nullptr;
        // The frame is passed to the builder, but the unique_ptr deletes the menu as soon as the
        // caller is done with it. The items are updated before the menu is returned, so their
        // state matches the moment of opening.
        std::unique_ptr<QMenu> menu(frame->BuildPopup(popups[static_cast<std::size_t>(popup)], frame));
        frame->UpdateMenuItems(menu.get());
        return menu;
    }
    int AskString(const std::string& caption, std::string& text, int requireText, int lines) override
    {
        return UiAskString(caption, text, requireText, lines);
    }
    int BrowseFile(const char* title, const char* okText, const char* cancelText, std::string& path,
                   const std::string& filter, const char* otherText) override
    {
        return AppBrowseFile(title, okText, cancelText, path, filter, otherText);
    }
    int PromptFileName(int stringId, std::string& path, int mustExist) override
    {
        return AppPromptFileName(stringId, path, mustExist);
    }
};

// Has static lifetime because SetBarHost is given its address.
FrameBarHost g_frameHost;

}  // namespace

BarHost* UiInstallBarHost()
{
    return SetBarHost(&g_frameHost);
}

void UiUninstallBarHost()
{
    SetBarHost(nullptr);
}
