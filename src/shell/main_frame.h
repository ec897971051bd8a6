// CMainFrame: the program's one top-level window. A main window with an MDI area, the eight-pane status bar, the
// menus of the command table, the accelerator tables, and the command routing of the whole program.
#pragma once

#include <QMainWindow>

#include <array>
#include <string>
#include <vector>

#include "platform/ui/accelerators.h"
#include "platform/ui/command_routing.h"
#include "shell/live_update.h"

class CCommandStateWatch;
class QLabel;
class QMdiArea;
class QMenu;
class QShortcut;
class CStudioApp;

class RecentFileList;
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CStudioApp& app);
    ~CMainFrame() override;

    // The creation steps: the program paths, version, title and caption, the status bar, the fonts' metrics, the
    // editor cell, the toolbars and the docking bars. False when the frame cannot be created.
    bool Create();

    // ---- status bar ----
    void SetPaneText(int pane, const std::string& text);
    std::string PaneText(int pane) const;
    // An indicator pane (4 to 7) shows its text only while it is on.
    void SetIndicator(int pane, bool on);
    // The room for the text that a pane was given (its border and padding come on top).
    int PaneWidth(int pane) const;

    // ---- title ----
    // The title becomes g_FrameTitle + g_TitleSuffix (the window's text is set only when it changed).
    void RefreshTitle();

    // ---- menus and accelerators ----
    void SetMenuResource(int id);
    int MenuResourceId() const { return m_menuId; }
    // The active document window's menu, or the frame's own (159) when none is active.
    void UpdateMenu();
    // The view of the active document window, if any.
    CommandView* ActiveDocumentView() const;
    // The frame's own accelerator table (159 at creation; a debug session puts 169 in its place).
    void SetFrameAccelerator(const AccelTable& table);
    const AccelTable& FrameAccelerator() const { return *m_frameAccel; }
    // The table in force now, and its keys made active.
    const AccelTable& CurrentAccelerator() const { return *m_currentAccel; }
    void UpdateAccelerator();

    // ---- command routing ----
    // The view docked in a bar that has the keyboard focus: a widget on a page of a tab widget inside a dock
    // widget; null otherwise.
    QWidget* FindDockedFocusView() const;
    // The targets in routing order: docked focus view, active view, its document, this frame, the application.
    std::vector<CommandTarget*> RoutingChain() const;
    // Runs the command through the routing, then looks whether the state that enable rules read changed with it.
    bool ExecuteCommand(int id);
    CmdUI UpdateCommand(int id) const;
    // The state changes that the Debug and Build toolbar buttons follow.
    CCommandStateWatch& StateWatch() const { return *m_stateWatch; }
    // The frame's own message map.
    CommandMap& Commands() { return m_commands; }

    QMdiArea* MdiArea() const { return m_mdi; }
    // The menu action of a command on the current menu (null when it is on none).
    QAction* ActionFor(int id) const;
    // Brings every item of a popup up to date, as it opens.
    void UpdateMenuItems(QMenu* menu);
    void FillRecentItems(QMenu* menu, int firstId, int lastId, const RecentFileList* list);
    // A popup of a menu resource whose items run their commands through this frame's routing.
    QMenu* BuildPopup(const struct MenuNode& node, QWidget* parent);
    // The live-update launcher, made with the frame (QlLU.ini is read then).
    const CLiveUpdateLauncher& LiveUpdate() const { return m_liveUpdate; }
    // The destruction steps (the stop of a busy target, the project key, threads, bars, histories, sync service).
    void DestroyWindow();
    // The LCD display's "Disable": the Run window back in its plain form.
    static void OnLcdDisable();

    QMenu* createPopupMenu() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Keeps the minimised flag that the run thread reads.
    void changeEvent(QEvent* event) override;

private:
    void CreateStatusBar();
    void SetPaneWidth(int pane, int width);
    void ReadFontMetrics();
    void ChooseEditorCell();
    void InstallFrameCommands();
    void LeaveMenuBar();
    void ScheduleMenuAndKeys();
    // The edit state of an editor view that takes the commands (the focus, the active document window) is watched
    // from now on; another widget is left alone.
    void WatchEditView(QWidget* widget);
    // The "OVR" pane from its update rule, when the rule's answer changed.
    void UpdateOverwriteIndicator();

    CStudioApp& m_app;
    QMdiArea* m_mdi = nullptr;
    std::array<QLabel*, 8> m_panes{};
    std::array<bool, 8> m_indicatorOn{};
    std::array<int, 8> m_paneWidths{};
    CommandMap m_commands;
    CCommandStateWatch* m_stateWatch = nullptr;
    int m_overwriteShown = -1;  // the "OVR" pane as last set (-1: not yet)
    int m_menuId = 0;
    const AccelTable* m_frameAccel = nullptr;
    const AccelTable* m_currentAccel = nullptr;
    std::vector<QShortcut*> m_shortcuts;
    bool m_destroyed = false;
    bool m_menuAndKeysPending = false;
    CLiveUpdateLauncher m_liveUpdate;
};
