#include "shell/main_frame.h"
#include "tools/ui/lcd_edit_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QPointer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QTimer>

#include "platform/recent_list.h"
#include "shell/menu_style.h"
#include "shell/settings_commands.h"
#include "shell/settings_load.h"
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QThread>

#include "asm/front/tokenizer.h"
#include "builder/build_commands.h"
#include "builder/project.h"
#include "builder/ui/workspace_page.h"
#include "editor/document_list.h"
#include "editor/edit_document.h"
#include "editor/line_markers.h"
#include "debugger/breakpoints.h"
#include "debugger/ui/breakpoints_dialog.h"
#include "platform/command_ids.h"
#include "platform/editor_services.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/run_state.h"
#include "shell/command_rules.h"
#include "shell/command_state_watch.h"
#include "shell/command_table.h"
#include "shell/debug_tool_commands.h"
#include "shell/dock_bars.h"
#include "editor/ui/edit_view.h"
#include "editor/ui/editor_cell.h"
#include "shell/frame_minimised.h"
#include "shell/program_launch.h"
#include "shell/download_commands.h"
#include "shell/run_commands.h"
#include "shell/run_window_commands.h"
#include "shell/shell_globals.h"
#include "platform/ui/text_metrics.h"
#include "shell/shell_parts.h"
#include "shell/shutdown_rules.h"
#include "shell/status_panes.h"
#include "shell/studio_app.h"
#include "shell/toolbars.h"
#include "platform/ui/text_codec.h"
#include "shell/version_title.h"
#include "shell/window_menu.h"
#include "tools/rom_netlist.h"
#include "tools/tool_commands.h"
#include "tools/user_tools.h"
#include "tools/writer_launcher.h"

namespace {

// Lets time pass on the user-interface thread while still delivering what worker threads send to it (a worker
// that waits for its notification to be handled could not stop otherwise); the user's input waits.
void WaitDeliveringSends(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, ms - timer.elapsed() + 1)));
    }
}

QKeySequence KeyOf(const AccelEntry& e)
{
    int mods = 0;
    if (e.modifiers & kAccelCtrl)
        mods |= Qt::CTRL;
    if (e.modifiers & kAccelShift)
        mods |= Qt::SHIFT;
    if (e.modifiers & kAccelAlt)
        mods |= Qt::ALT;
    return QKeySequence(e.key | mods);
}

}  // namespace

CMainFrame::CMainFrame(CStudioApp& app) : m_app(app), m_frameAccel(&FrameAccelTable()) {}

CMainFrame::~CMainFrame()
{
    // The widgets below go after this body; their focus and activation signals must not reach a frame that is no
    // longer one.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    if (m_mdi)
        m_mdi->disconnect(this);
    for (QShortcut* s : m_shortcuts)
        s->disconnect(this);
    // A frame torn down without its destruction steps leaves no answer about a window that is gone.
    AppUninstallFrameMinimised();
}

bool CMainFrame::Create()
{
    m_stateWatch = new CCommandStateWatch(this);
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);

    AsmMarkDbcsLeadBytes();
    // The program folder: the executable's (main has set it already; tests set a copy of their own).
    if (g_ProgramFolder.empty())
        AppInitProgramFolder();
    AppSetSettingsPaths();

    // Version, caption and title.
    g_VersionText = AppVersionFromProgramName(AppProgramNameForVersion(m_app.ProgramPath()));
    g_MainCaption = AppMainCaptionFor(g_VersionText);
    std::string titleName = ProfileGetString(g_IdeIniPath, "INI", "TITLENAME", "");
    if (titleName.size() > 259)
        titleName.resize(259);
    g_FrameTitle = AppFrameTitleFor(titleName, g_VersionText);
    setWindowTitle(UiTextWithPaths(g_FrameTitle));

    CreateStatusBar();
    AppInstallDebuggerFrame(*this);
    AppInstallFrameMinimised(isMinimized());
    ReadFontMetrics();
    Parts().ClearAllBreakpoints();
    Parts().LoadSearchHistories(g_IdeIn2Path);
    ChooseEditorCell();

    if (!Parts().CreateToolBars(kMenuEditor, 2))
        return false;
    if (!Parts().CreateDockingBars(kFrameBarOptions))
        return false;

    InstallFrameCommands();
    UpdateMenu();
    m_currentAccel = nullptr;
    UpdateAccelerator();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        ScheduleMenuAndKeys();
        WatchEditView(now);
        m_stateWatch->NoteViewMoved();
    });
    // A document window brings its template's menu and keys; the last one closed gives the frame's back.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        ScheduleMenuAndKeys();
        WatchEditView(sub ? sub->widget() : nullptr);
        m_stateWatch->NoteViewMoved();
    });
    // The toolbar buttons follow the session, the run, the build, the view, its edit state and the clipboard as
    // they change; the "OVR" pane follows the view's typing over.
    for (auto signal : {&CCommandStateWatch::viewChanged, &CCommandStateWatch::editChanged})
        connect(m_stateWatch, signal, this, [this] {
            UiUpdateToolBarButtons();
            UpdateOverwriteIndicator();
        });
    for (auto signal : {&CCommandStateWatch::sessionChanged, &CCommandStateWatch::runChanged,
                        &CCommandStateWatch::buildChanged})
        connect(m_stateWatch, signal, this, [] { UiUpdateToolBarButtons(); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, m_stateWatch, &CCommandStateWatch::editChanged);
    // The Debug toolbar's View buttons are checked while their bars show.
    for (QDockWidget* bar : findChildren<QDockWidget*>())
        connect(bar, &QDockWidget::visibilityChanged, this, [] { UiUpdateToolBarButtons(); });
    UiUpdateToolBarButtons();
    UpdateOverwriteIndicator();
    // Coming back to the program: the documents changed on disk meanwhile are checked, unless a run is on.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && !g_TargetBusy.load())
            EditCheckFilesChanged();
    });
    return true;
}

void CMainFrame::WatchEditView(QWidget* widget)
{
    if (auto* view = qobject_cast<CMEditView*>(widget))
        connect(view, &CMEditView::commandStateChanged, m_stateWatch, &CCommandStateWatch::editChanged,
                Qt::UniqueConnection);
}

void CMainFrame::UpdateOverwriteIndicator()
{
    const int overwrite = UpdateCommand(kIdIndicatorOvr).enabled ? 1 : 0;
    if (overwrite == m_overwriteShown)
        return;
    m_overwriteShown = overwrite;
    SetIndicator(kPaneOverwrite, overwrite != 0);
}

// ---- status bar -------------------------------------------------------------------------------------------------

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    for (int i = 0; i < kStatusPaneCount; ++i) {
        QLabel* pane = new QLabel(bar);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setTextFormat(Qt::PlainText);
        m_panes[static_cast<std::size_t>(i)] = pane;
        if (i == kPaneMessage) {
            // The message pane; a command's prompt covers it while its item is highlighted.
            pane->setText("Ready");
            pane->setFrameStyle(QFrame::NoFrame);
            bar->addWidget(pane, 1);
        } else {
            pane->setAlignment(i >= kPaneOverwrite ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
            bar->addPermanentWidget(pane);
        }
    }
    const QFontMetrics fm(bar->font());
    for (int i = kPaneOverwrite; i <= kPaneScrollLock; ++i)
        SetPaneWidth(i, fm.horizontalAdvance(StatusIndicatorText(i)) + fm.averageCharWidth());
}

void CMainFrame::SetPaneWidth(int pane, int width)
{
    // The width is the text's room; the pane's border and a little padding on each side come on top of it.
    constexpr int kPadding = 3;
    QLabel* label = m_panes[static_cast<std::size_t>(pane)];
    label->setIndent(label->alignment() & Qt::AlignLeft ? kPadding : 0);
    label->setFixedWidth(width + 2 * label->frameWidth() + 2 * kPadding);
    m_paneWidths[static_cast<std::size_t>(pane)] = width;
}

void CMainFrame::ReadFontMetrics()
{
    const QFontMetrics frame(font());
    g_FrameTextMetric.height = frame.height();
    g_FrameTextMetric.ascent = frame.ascent();
    g_FrameTextMetric.descent = frame.descent();
    g_FrameTextMetric.internalLeading = std::max(0, frame.height() - QFontInfo(font()).pixelSize());
    g_FrameTextMetric.externalLeading = frame.leading();
    g_FrameTextMetric.aveCharWidth = frame.averageCharWidth();
    g_FrameTextMetric.maxCharWidth = frame.maxWidth();
    // Four and six average characters; never less than the pane's longest text, which a proportional font can
    // make wider than that.
    const QFontMetrics bar(statusBar()->font());
    int target = 4 * frame.averageCharWidth();
    for (const char* text : {"ICE", "Comm", "Simu"})
        target = std::max(target, bar.horizontalAdvance(text));
    int run = 6 * frame.averageCharWidth();
    for (int state = 0; state <= 5; ++state)
        run = std::max(run, bar.horizontalAdvance(RunStateText(state)));
    SetPaneWidth(kPaneTarget, target);
    SetPaneWidth(kPaneRunState, run);

    const QFontMetrics fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    g_EditLineHeight = fixed.height() + fixed.leading();
    g_EditCharWidth = fixed.averageCharWidth();
    g_EditMarginWidth = g_EditCharWidth * 14 / 5;
    SetPaneWidth(kPaneCaret, 16 * g_EditCharWidth);
}

void CMainFrame::ChooseEditorCell()
{
    const EditorCell computed =
        AppDefaultEditorCell(g_FrameTextMetric.aveCharWidth, g_FrameTextMetric.height + g_FrameTextMetric.externalLeading);
    const int editX = ProfileGetInt(g_IdeIn2Path, "INI", "EDIT_X", computed.width);
    const int editY = ProfileGetInt(g_IdeIn2Path, "INI", "EDIT_Y", computed.height);
    const EditorCell cell =
        AppChooseEditorCell(computed, editX, editY, style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    g_EditCellWidth = cell.width;
    g_EditCellHeight = cell.height;
    g_EditCellOffset = cell.offset;
}

void CMainFrame::SetPaneText(int pane, const std::string& text)
{
    if (pane < 0 || pane >= kStatusPaneCount)
        return;
    QLabel* label = m_panes[static_cast<std::size_t>(pane)];
    const QString t = UiText(text);
    if (label->text() != t)
        label->setText(t);
}

std::string CMainFrame::PaneText(int pane) const
{
    if (pane < 0 || pane >= kStatusPaneCount)
        return {};
    return UiBytes(m_panes[static_cast<std::size_t>(pane)]->text());
}

void CMainFrame::SetIndicator(int pane, bool on)
{
    if (pane < kPaneOverwrite || pane > kPaneScrollLock)
        return;
    m_indicatorOn[static_cast<std::size_t>(pane)] = on;
    // A pane that is off shows no text.
    SetPaneText(pane, on ? StatusIndicatorText(pane) : "");
}

int CMainFrame::PaneWidth(int pane) const
{
    if (pane < 0 || pane >= kStatusPaneCount)
        return 0;
    return m_paneWidths[static_cast<std::size_t>(pane)];
}

// ---- title ------------------------------------------------------------------------------------------------------

void CMainFrame::RefreshTitle()
{
    // The suffix names the project or source file: its name shows as the file system's, whatever its bytes.
    const QString title = UiTextWithPaths(g_FrameTitle) + UiPathText(g_TitleSuffix);
    if (windowTitle() != title)
        setWindowTitle(title);
}

// ---- menus ------------------------------------------------------------------------------------------------------

QMenu* CMainFrame::BuildPopup(const MenuNode& node, QWidget* parent)
{
    QMenu* menu = new QMenu(UiText(node.text), parent);
    for (const MenuNode& item : node.items) {
        if (item.IsSeparator()) {
            menu->addSeparator();
        } else if (item.IsPopup()) {
            menu->addMenu(BuildPopup(item, menu));
        } else {
            QAction* action = menu->addAction(UiText(item.text));
            const int id = item.id;
            action->setData(id);
            const std::string prompt = CommandPrompt(id);
            if (!prompt.empty())
                action->setStatusTip(UiText(prompt));
            connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
        }
    }
    menu->setStyle(&UiMenuStyle());
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenuItems(menu); });
    if (qobject_cast<QMenuBar*>(parent))
        connect(menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { LeaveMenuBar(); }); });
    return menu;
}

// A menu closed with Escape leaves the menu bar holding the keyboard (its items answer letters) until a second
// Escape; the keys go back to the window that had them as soon as no menu is open, as users of this program
// expect from typing on after Escape.
void CMainFrame::LeaveMenuBar()
{
    QMenuBar* bar = menuBar();
    if (!bar || !bar->hasFocus() || QApplication::activePopupWidget())
        return;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &escape);
}

void CMainFrame::SetMenuResource(int id)
{
    if (id == m_menuId)
        return;
    m_menuId = id;
    QMenuBar* bar = menuBar();
    // The popups of the menu before go with it (clearing the bar only takes their items off). They go once control
    // is back in the event loop: the switch can come from one of their own items (File New activates a document
    // window, which brings its menu), whose triggered signal is still being delivered.
    for (QMenu* old : bar->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->setParent(this);
        old->deleteLater();
    }
    bar->clear();
    for (const MenuNode& popup : MenuResource(id))
        bar->addMenu(BuildPopup(popup, bar));
}

CommandView* CMainFrame::ActiveDocumentView() const
{
    QMdiSubWindow* sub = m_mdi ? m_mdi->activeSubWindow() : nullptr;
    return sub ? dynamic_cast<CommandView*>(sub->widget()) : nullptr;
}

void CMainFrame::UpdateMenu()
{
    const CommandView* view = ActiveDocumentView();
    SetMenuResource(view && view->DocumentMenu() != 0 ? view->DocumentMenu() : kMenuFrame);
}

// A recent list's items in the menu that holds its first command: one item per entry ("&1 " and the shortened
// path), the first command's item standing for the whole list; without entries that item shows its own text,
// disabled.
void CMainFrame::FillRecentItems(QMenu* menu, int firstId, int lastId, const RecentFileList* list)
{
    QAction* first = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->menu() || !action->data().isValid())
            continue;
        const int id = action->data().toInt();
        if (id == firstId)
            first = action;
        else if (id > firstId && id <= lastId)
            delete action;
    }
    if (!first)
        return;
    if (!first->property("k7ItemText").isValid())
        first->setProperty("k7ItemText", first->text());
    if (!list || list->Count() == 0) {
        first->setText(first->property("k7ItemText").toString());
        return;
    }
    const QList<QAction*> actions = menu->actions();
    const int at = static_cast<int>(actions.indexOf(first));
    QAction* before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
    for (int i = 0; i < list->Size() && firstId + i <= lastId; ++i) {
        if (list->Entry(i).empty())
            break;
        const QString text = QString("&%1 ").arg(i + 1) + UiPathText(list->MenuText(i));
        if (i == 0) {
            first->setText(text);
            continue;
        }
        QAction* action = new QAction(text, menu);
        const int id = firstId + i;
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
        menu->insertAction(before, action);
    }
}

void CMainFrame::UpdateMenuItems(QMenu* menu)
{
    FillRecentItems(menu, kCmdFileMru1, kCmdFileMruLast, AppRecentFiles());
    FillRecentItems(menu, kCmdRecentProject1, kCmdRecentProject1 + 3, AppRecentProjects());
    if (m_mdi)
        UiFillWindowMenu(*menu, *m_mdi);
    UiPrepareMenuPopup(*menu);
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->menu() || !action->data().isValid())
            continue;
        const CmdUI ui = UpdateCommand(action->data().toInt());
        action->setEnabled(ui.enabled);
        action->setCheckable(ui.checked);
        action->setChecked(ui.checked);
        if (ui.text)
            action->setText(UiText(*ui.text));
    }
}

QAction* CMainFrame::ActionFor(int id) const
{
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (!action->menu() && action->data().isValid() && action->data().toInt() == id)
                return action;
    return nullptr;
}

// ---- accelerators -----------------------------------------------------------------------------------------------

void CMainFrame::SetFrameAccelerator(const AccelTable& table)
{
    m_frameAccel = &table;
    UpdateAccelerator();
}

// The menu and the keys change once control is back in the event loop, never inside the focus or activation
// signal that asks for it: these come while the window's own children are being shown, hidden or closed (the
// window hides its document windows one by one as it closes), and the menu's popups and the keys' shortcuts are
// children of this window too.
void CMainFrame::ScheduleMenuAndKeys()
{
    if (m_menuAndKeysPending || m_destroyed)
        return;
    m_menuAndKeysPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_menuAndKeysPending = false;
            if (m_destroyed)
                return;
            UpdateMenu();
            UpdateAccelerator();
        },
        Qt::QueuedConnection);
}

void CMainFrame::UpdateAccelerator()
{
    const CommandView* view = ActiveDocumentView();
    const AccelTable* documentTable = view ? view->DocumentAccelerator() : nullptr;
    const AccelTable& table = ChooseAccelerator(documentTable, FindDockedFocusView() != nullptr, *m_frameAccel);
    if (&table == m_currentAccel)
        return;
    m_currentAccel = &table;
    // The old keys stop at once and go once control is back in the event loop (one of them may be running).
    for (QShortcut* s : m_shortcuts) {
        s->setEnabled(false);
        s->disconnect(this);
        s->deleteLater();
    }
    m_shortcuts.clear();
    for (const AccelEntry& e : table.entries) {
        auto* shortcut = new QShortcut(KeyOf(e), this);
        shortcut->setContext(Qt::WindowShortcut);
        const int id = e.command;
        connect(shortcut, &QShortcut::activated, this, [this, id] {
            // A key runs its command only while the command is enabled, as its menu item would be.
            if (UpdateCommand(id).enabled)
                ExecuteCommand(id);
        });
        m_shortcuts.push_back(shortcut);
    }
    // Ctrl+F4 is also the MDI area's own key: it closes the active document window whatever has the focus (a
    // docked bar, a memory dump, the session's keys), unless the table in force gives the key itself.
    if (table.CommandFor(Qt::Key_F4, kAccelCtrl) == 0) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (QMdiSubWindow* sub = m_mdi ? m_mdi->activeSubWindow() : nullptr)
                sub->close();
        });
        m_shortcuts.push_back(shortcut);
    }
}

// ---- routing ----------------------------------------------------------------------------------------------------

QWidget* CMainFrame::FindDockedFocusView() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        return nullptr;
    // A page of a tab widget: the page's parent is the tab widget's page stack.
    QWidget* stack = focus->parentWidget();
    if (!qobject_cast<QStackedWidget*>(stack))
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    if (!tabs)
        return nullptr;
    // The tab widget sits in its bar, or in the bar's body under a box (the Variable bar's call stack).
    QWidget* holder = tabs->parentWidget();
    if (holder && !qobject_cast<QDockWidget*>(holder))
        holder = holder->parentWidget();
    if (!qobject_cast<QDockWidget*>(holder))
        return nullptr;
    return focus;
}

// A right click on a toolbar or on a bar's title: the bar popup of the mode.
QMenu* CMainFrame::createPopupMenu()
{
    return UiCreateBarsPopup(this);
}

std::vector<CommandTarget*> CMainFrame::RoutingChain() const
{
    std::vector<CommandTarget*> chain;
    if (QWidget* docked = FindDockedFocusView())
        chain.push_back(dynamic_cast<CommandTarget*>(docked));
    if (CommandView* view = ActiveDocumentView()) {
        chain.push_back(view);
        chain.push_back(view->DocumentTarget());
    }
    chain.push_back(const_cast<CommandMap*>(&m_commands));
    chain.push_back(&m_app.Commands());
    return chain;
}

bool CMainFrame::ExecuteCommand(int id)
{
    // A command can close the window (and take the frame with it).
    const QPointer<CMainFrame> self(this);
    const bool handled = RouteCommand(id, RoutingChain());
    if (self && !m_destroyed)
        m_stateWatch->Check();
    return handled;
}

CmdUI CMainFrame::UpdateCommand(int id) const
{
    CmdUI ui = RouteUpdate(id, RoutingChain());
    // While a Workspace page has the focus the edit commands are off: they would act on the editor behind it.
    if (CFileView::DisablesEditCommand(id, QApplication::focusWidget()))
        ui.enabled = false;
    return ui;
}

// ---- the frame's commands ---------------------------------------------------------------------------------------

void CMainFrame::InstallFrameCommands()
{
    CommandMap& map = m_commands;
    const auto shared = ApplySharedEnableRule;
    AppInstallSettingsCommands(map);

    // The build and the project commands.
    for (int id : {kCmdBuildCompileActive, kCmdBuildReassembleAll, kCmdBuildAssembly, kCmdBuildProject,
                   kCmdBuildRebuildAll, kCmdBuildListing, kCmdBuild}) {
        map.On(id, [](int cmd) { BuildRunCommand(cmd); }, [shared](CmdUI& ui) {
            if (ui.id == kCmdBuildRebuildAll || ui.id == kCmdBuildProject)
                ui.enabled = BuildCommandEnabled(ui.id) && !g_TargetBusy.load();
            else
                shared(ui);
        });
    }
    // File > Close of a document window whose view has no Close of its own (a memory dump): its window closes.
    map.On(kCmdFileClose, [this](int) {
        if (QMdiSubWindow* sub = m_mdi ? m_mdi->activeSubWindow() : nullptr)
            sub->close();
    }, [this](CmdUI& ui) { ui.enabled = m_mdi && m_mdi->activeSubWindow(); });
    map.On(kCmdOpenProject, [](int cmd) { PrjRunCommand(cmd); }, shared);
    map.On(kCmdNewProject, [](int cmd) { PrjRunCommand(cmd); }, shared);
    map.On(kCmdCloseProject, [](int cmd) { PrjRunCommand(cmd); },
           [](CmdUI& ui) { ui.enabled = PrjProjectCommandsEnabled(); });

    // The bars: the Workspace and the Output bar always, the debugger's bars during a session.
    map.OnRange(
        kCmdViewWorkspace, kCmdViewBarLast,
        [](int id) {
            if (id < kCmdViewWatch || g_DebugSessionOpen.load())
                Parts().ShowBar(id - kCmdViewWorkspace);
        },
        [](CmdUI& ui) {
            if (ui.id >= kCmdViewWatch && !g_DebugSessionOpen.load())
                ui.enabled = false;
            else
                ui.checked = Parts().IsBarVisible(ui.id - kCmdViewWorkspace);
        });
    map.OnRange(
        kCmdToolBarFirst, kCmdToolBarLast,
        [](int id) {
            const int index = id - kCmdToolBarFirst;
            if (Parts().HasToolBar(index))
                Parts().ShowToolBar(index, !Parts().IsToolBarVisible(index));
        },
        [](CmdUI& ui) {
            const int index = ui.id - kCmdToolBarFirst;
            ui.enabled = Parts().HasToolBar(index);
            ui.checked = ui.enabled && Parts().IsToolBarVisible(index);
        });

    map.On(kCmdPrevError, [](int) { Parts().OutputPrevLocation(); }, [](CmdUI& ui) { ui.enabled = true; });
    map.On(kCmdNextError, [](int) { Parts().OutputNextLocation(); }, [](CmdUI& ui) { ui.enabled = true; });
    map.On(kCmdNextWindow, [this](int) { m_mdi->activateNextSubWindow(); });
    AppInstallWindowCommands(map, *m_mdi, this);
    map.On(kCmdDualCpu0, [](int) {}, [](CmdUI& ui) { ui.enabled = true; });
    map.On(kCmdDualCpu1, [](int) {}, [](CmdUI& ui) { ui.enabled = true; });
    map.On(kCmdZk400Writer, [](int) { AppStartProgramInFolder("ZK400_WtV115", "exe"); }, shared);
    map.On(kCmdFormGenerator, [](int) { AppStartProgramInFolder("SignoffSheetTool", "exe"); }, shared);
    map.On(kCmdCheckLiveUpdate, [this](int) { m_liveUpdate.RunNow(); }, shared);
    // The image tools: each runs to its end on this thread.
    for (const CommandSlot& tool : ToolCommandSlots())
        map.On(tool.id, [run = tool.run](int) { ToolRunGuarded(run); }, shared);
    // The ROM netlist, the writer program and the user tools of section [HOTKEY] (these on no menu).
    map.On(kCmdOutputSil, [](int) { ToolRunGuarded(ToolWriteRomNetlist); }, [](CmdUI& ui) { ui.enabled = ToolUpdateRomNetlist(); });
    map.On(kCmdSwiftWriter, [](int) { AppRunSwiftWriter(); }, [](CmdUI& ui) { ui.enabled = ToolUpdateSwiftWriter(); });
    map.OnRange(kCmdHotKeyEdit, kCmdHotKeyEdit + kHotKeyCount - 1,
                [](int id) { ToolEditHotKey(id - kCmdHotKeyEdit); }, [](CmdUI& ui) { ui.enabled = true; });
    map.OnRange(kCmdHotKeyRun, kCmdHotKeyRun + kHotKeyCount - 1,
                [](int id) { ToolRunHotKey(id - kCmdHotKeyRun); }, [](CmdUI& ui) { ui.enabled = true; });
    map.On(kCmdLcdEdit, [](int) { ToolRunGuarded(ToolEditLcdPane); }, shared);
    map.On(kCmdBmpEdit, [](int) { ToolRunGuarded(ToolEditBmpPlanes); }, shared);
    // The Breakpoints dialog, after the rows took the lines of the open documents as they are now; Edit Code shows
    // the row's line when it closes.
    map.On(kCmdDebugBreakpoints, [this](int) {
        EditForEachDoc(nullptr, [](CMEditDoc& doc) {
            EditSyncBreakpointLines(doc.lines(), doc.path());
            return 0;
        });
        CBreakpointsDlg dialog(this);
        if (dialog.exec() == QDialog::Accepted && !dialog.ResultPath().empty())
            AppShowFileLine(dialog.ResultPath(), dialog.ResultLine());
        EditRepaintMargins();
    }, shared);
    // Remove All Breakpoints has no enable rule: it is always there.
    map.On(kCmdDebugRemoveAllBreakpoints, [](int) {
        DbgRemoveAllBreakpoints();
        EditRepaintMargins();
    }, [](CmdUI& ui) { ui.enabled = true; });
    map.OnUpdate(kIdIndicatorOvr, [](CmdUI& ui) { ui.enabled = Parts().EditOverwriteMode() != 0; });

    // The Run window's LCD display and the Reset Option dialog.
    AppInstallRunWindowCommands(map);
    AppInstallRunCommands(map);
    // Fill RAM, Search Label, Register Break.
    AppInstallDebugToolCommands(map);
    // Download (F8): a program file onto the emulator, which then runs it freely.
    AppInstallDownloadCommand(map);
}

// ---- closing ----------------------------------------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_destroyed) {
        event->accept();
        return;
    }
    if (!m_app.SaveAllModified()) {
        event->ignore();
        return;
    }
    DestroyWindow();
    event->accept();
}

void CMainFrame::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange)
        AppSetFrameMinimised((windowState() & Qt::WindowMinimized) != 0);
    QMainWindow::changeEvent(event);
}

void CMainFrame::DestroyWindow()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    StopTargetServices stop;
    stop.busy = [] { return g_TargetBusy.load() != 0; };
    stop.requestStop = [] { Parts().BreakExecution(); };
    stop.wait = WaitDeliveringSends;
    stop.endSession = [] { Parts().EndDebugSession(); };
    FrameStopTargetBeforeExit(stop);

    if (!g_CmdLineAssembleOnly)
        Parts().SaveProjectSetting();
    AppUninstallDebuggerFrame();
    AppUninstallFrameMinimised();
    Parts().StopLcdAndSoundThreads();
    Parts().ShutdownBars();
    Parts().SaveSearchHistories(g_IdeIn2Path);
    Parts().StopSyncService();
}
