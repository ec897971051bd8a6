#include "platform/ui/bar_host.h"

#include "platform/service_slot.h"

namespace {

// The host before the shell has installed the frame's and after it has taken it away: there is no frame, so no
// bar, no pane, no document area and no menu to act on, and no dialog is shown (each prompt answers as cancelled).
class FramelessBarHost final : public BarHost {
public:
    QDockWidget* Bar(DockBar) override { return nullptr; }
    QWidget* BarView(DockBar) override { return nullptr; }
    TabbedPages* Pages(DockBar) override { return nullptr; }
    int BarOptions() override { return 0; }
    int BarMode() override { return 0; }
    void ShowBar(int, int) override {}
    int SelectBarPage(DockBar, int, int) override { return 0; }
    bool IsViewBarDocked(QWidget*) override { return false; }
    void ToggleViewBarDocking(QWidget*) override {}

    bool SendLogPaneCode(int) override { return false; }
    bool SetDebugPaneText(const char*) override { return false; }
    void SelectFindInFilesPane(int) override {}
    void SendFindInFilesPane(int, const std::string&) override {}
    void FindInFilesNextLocation(std::intptr_t) override {}
    void ShowCaretPosition(int, int) override {}

    QWidget* MainWindow() override { return nullptr; }
    QMdiArea* DocumentArea() override { return nullptr; }
    void ShowDocumentWindow(QMdiSubWindow&) override {}
    void NoteActiveView(QWidget*) override {}
    void DocumentWindowClosed(QMdiSubWindow&) override {}
    void AddRecentFile(const std::string&) override {}

    std::unique_ptr<QMenu> ContextMenu(int, int) override { return nullptr; }
    int AskString(const std::string&, std::string&, int, int) override { return 0; }
    int BrowseFile(const char*, const char*, const char*, std::string&, const std::string&, const char*) override
    {
        return QDialog::Rejected;
    }
    int PromptFileName(int, std::string&, int) override { return 0; }
};

ServiceSlot<BarHost, FramelessBarHost> g_host;

}  // namespace

BarHost& UiBarHost()
{
    return g_host.Current();
}

BarHost* SetBarHost(BarHost* host)
{
    return g_host.Install(host);
}
