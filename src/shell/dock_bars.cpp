/*
 * Builds the main frame's docking bars with their pages, remembers a bar's size for each kind of
 * placement, shares out the length of a row, and finds, shows or hides bars by number.
 * UiCreateDockingBars fills the global bar pointers and g_bars; UiBarByNumber then serves the
 * calls that show a bar or ask whether it shows. Both sets of pointers turn null when a bar is
 * destroyed, so their users have to check them. Sizes come in through resizeEvent and CaptureSizes
 * and go back to the frame's layout through ApplySizes.
 */
#include "shell/dock_bars.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "builder/ui/workspace_bar_pages.h"
#include "debugger/ui/debug_bars.h"
#include "debugger/ui/debug_grid_pages.h"
#include "debugger/ui/debug_views.h"
#include "debugger/ui/label_tree_fillers.h"
#include "debugger/ui/reg_view.h"
#include "platform/command_ids.h"
#include "platform/run_state.h"
#include "editor/output_pane_model.h"
#include "platform/ui/text_codec.h"
#include "shell/main_frame.h"
#include "shell/output_bar.h"
#include "shell/studio_app.h"
#include "shell/toolbars.h"

int g_BarOptions = 0;
CTabbedBar* g_OutputBar = nullptr;
CTabbedBar* g_WatchBar = nullptr;
CTabbedBar* g_MemoryBar = nullptr;
CTabbedBar* g_VariableBar = nullptr;
CTabbedBar* g_WorkspaceBar = nullptr;
CViewBar* g_DisassemblyBar = nullptr;
CTabbedBar* g_RegisterBar = nullptr;
QPen g_GridDottedPen;
QPen g_GridSolidPen;

namespace {

// The title of a bar: its caption, then the expand and the close button. A double click floats or docks the bar;
// a right click falls through to the frame, which offers its bar popup.
class BarTitle : public QWidget {
public:
    // Hands both buttons back through the reference parameters so that the bar can connect them.
    // The caption text is copied once, so a later change of the bar's window title does not reach
    // the label.
    BarTitle(CSizingControlBar& bar, QToolButton*& expand, QToolButton*& close) : QWidget(&bar), m_bar(bar)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 1, 2, 1);
        row->setSpacing(1);
        auto* caption = new QLabel(bar.windowTitle(), this);
        row->addWidget(caption, 1);
        expand = new QToolButton(this);
        expand->setAutoRaise(true);
        expand->setArrowType(Qt::UpArrow);
        expand->setToolTip("Expand");
        expand->setFixedSize(14, 14);
        close = new QToolButton(this);
        close->setAutoRaise(true);
        close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        close->setToolTip("Hide");
        close->setFixedSize(14, 14);
        row->addWidget(expand);
        row->addWidget(close);
    }

protected:
    // The base handler is not called, so the event stays accepted here. Passed on to the dock
    // widget, the same double click could toggle floating a second time.
    void mouseDoubleClickEvent(QMouseEvent*) override { m_bar.setFloating(!m_bar.isFloating()); }

private:
    CSizingControlBar& m_bar;
};

bool IsHorizontalArea(Qt::DockWidgetArea area)
{
    return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

// Null when the bar's parent is not a main window; callers test for that before they touch the
// layout.
QMainWindow* FrameOf(const QWidget* w)
{
    return qobject_cast<QMainWindow*>(w->parentWidget());
}

// Stores the bar in a global slot and empties the slot when the bar is destroyed. The comparison
// protects a newer bar: if the slot has been refilled before the old bar goes, it keeps the new
// pointer. The slot is captured by reference and must outlive the bar, as the globals do.
template <class Bar>
void Forget(Bar*& slot, Bar* bar)
{
    QObject::connect(bar, &QObject::destroyed, [&slot, bar] {
        if (slot == bar)
            slot = nullptr;
    });
    slot = bar;
}

// The bars in creation order. QPointer turns null when its bar is destroyed, so entries are
// skipped rather than removed.
std::vector<QPointer<CSizingControlBar>> g_bars;

}  // namespace

// ---- sizing bar -------------------------------------------------------------------------------------------------

CSizingControlBar::CSizingControlBar(const QString& caption, int id, QMainWindow& frame)
    : QDockWidget(caption, &frame), m_id(id)
{
    setObjectName(caption);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // The title's constructor fills m_expandButton and m_closeButton, so this has to come before
    // the two connections below.
    setTitleBarWidget(new BarTitle(*this, m_expandButton, m_closeButton));
    connect(m_closeButton, &QToolButton::clicked, this, [this] { hide(); });
    connect(m_expandButton, &QToolButton::clicked, this, [this] { ToggleRowExpansion(); });
    g_SizingBars.Add(this);
    // A bar that goes (with its frame) leaves the list.
    SizingBar* self = this;
    // The list is rebuilt without this bar. The base pointer is taken beforehand because only the
    // QObject part is left when destroyed is emitted; the handler compares the pointer and never
    // dereferences it.
    connect(this, &QObject::destroyed, [self] {
        std::vector<SizingBar*> keep;
        for (SizingBar* b : g_SizingBars.Bars())
            if (b != self)
                keep.push_back(b);
        g_SizingBars.Clear();
        for (SizingBar* b : keep)
            g_SizingBars.Add(b);
    });
}

void CSizingControlBar::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    CaptureSizes();
}

// Records the current size under the bar's present placement and leaves the other two alone. A bar
// docked at the bottom at 600 by 150 updates horz; floated later at 300 by 200, it updates
// floating, and horz still holds 600 by 150.
void CSizingControlBar::CaptureSizes()
{
    // isVisible is also false while the frame itself is not shown, so layout passes before that do
    // not overwrite the stored sizes.
    if (!isVisible())
        return;
    const BarSize now{width(), height()};
    if (isFloating()) {
        floating = now;
        return;
    }
    QMainWindow* frame = FrameOf(this);
    if (!frame)
        return;
    if (IsHorizontalArea(frame->dockWidgetArea(this)))
        horz = now;
    else
        vert = now;
}

void CSizingControlBar::ApplySizes()
{
    QMainWindow* frame = FrameOf(this);
    // Unlike CaptureSizes this tests isHidden, so sizes can be applied to a bar that is meant to
    // show although its frame is not on screen yet.
    if (!frame || isHidden())
        return;
    if (isFloating()) {
        resize(floating.cx, floating.cy);
        return;
    }
    if (IsHorizontalArea(frame->dockWidgetArea(this))) {
        // resizeDocks works in one orientation per call, so width and height are requested
        // separately.
        frame->resizeDocks({this}, {horz.cx}, Qt::Horizontal);
        frame->resizeDocks({this}, {horz.cy}, Qt::Vertical);
    } else {
        frame->resizeDocks({this}, {vert.cx}, Qt::Horizontal);
        frame->resizeDocks({this}, {vert.cy}, Qt::Vertical);
    }
}

// Empty for a floating bar or one without a main window, which callers treat like a row too short
// to resize. Hidden and floating bars are left out.
std::vector<CSizingControlBar*> CSizingControlBar::RowBars() const
{
    std::vector<CSizingControlBar*> row;
    QMainWindow* frame = FrameOf(this);
    if (!frame || isFloating())
        return row;
    const Qt::DockWidgetArea area = frame->dockWidgetArea(const_cast<CSizingControlBar*>(this));
    for (const QPointer<CSizingControlBar>& bar : g_bars)
        if (bar && !bar->isHidden() && !bar->isFloating() && frame->dockWidgetArea(bar) == area)
            row.push_back(bar);
    const bool horizontal = IsHorizontalArea(area);
    // Creation order need not match the screen, so bars are ordered by position: x values 0, 400
    // and 200 give first, third, second. Bars at equal positions keep their creation order.
    std::stable_sort(row.begin(), row.end(), [horizontal](CSizingControlBar* a, CSizingControlBar* b) {
        return horizontal ? a->x() < b->x() : a->y() < b->y();
    });
    return row;
}

void CSizingControlBar::ToggleRowExpansion()
{
    const std::vector<CSizingControlBar*> row = RowBars();
    QMainWindow* frame = FrameOf(this);
    if (row.size() < 2 || !frame)
        return;
    if (m_expanded) {
        ShareRowEvenly();
        return;
    }
    const Qt::Orientation along =
        IsHorizontalArea(frame->dockWidgetArea(this)) ? Qt::Horizontal : Qt::Vertical;
    QList<QDockWidget*> docks;
    QList<int> sizes;
    // The row's present length is measured first so that the request keeps it: bars 300, 200 and
    // 100 wide give 600, and expanding the second asks for 1, 600 and 1.
    int total = 0;
    for (CSizingControlBar* bar : row) {
        docks << bar;
        total += along == Qt::Horizontal ? bar->width() : bar->height();
        bar->m_expanded = false;
    }
    // The others to their minimum (the layout raises 1 to it); this one takes the rest.
    for (CSizingControlBar* bar : row)
        sizes << (bar == this ? total : 1);
    frame->resizeDocks(docks, sizes, along);
    m_expanded = true;
    m_expandButton->setArrowType(Qt::DownArrow);
}

void CSizingControlBar::ShareRowEvenly()
{
    const std::vector<CSizingControlBar*> row = RowBars();
    QMainWindow* frame = FrameOf(this);
    // The state is reset before the size check, so a bar that has become alone in its row also
    // loses its expanded mark.
    for (CSizingControlBar* bar : row) {
        bar->m_expanded = false;
        bar->m_expandButton->setArrowType(Qt::UpArrow);
    }
    if (row.size() < 2 || !frame)
        return;
    const Qt::Orientation along = IsHorizontalArea(frame->dockWidgetArea(this)) ? Qt::Horizontal : Qt::Vertical;
    QList<QDockWidget*> docks;
    int total = 0;
    for (CSizingControlBar* bar : row) {
        docks << bar;
        total += along == Qt::Horizontal ? bar->width() : bar->height();
    }
    const int count = static_cast<int>(row.size());
    QList<int> sizes;
    // The division remainder goes to the first bar so that the shares add up to the total: 602
    // over four bars gives 152, 150, 150 and 150.
    for (int i = 0; i < count; ++i)
        sizes << total / count + (i == 0 ? total % count : 0);
    frame->resizeDocks(docks, sizes, along);
}

// ---- creation ---------------------------------------------------------------------------------------------------

void UiCreateDockingBars(QMainWindow& frame, int options)
{
    // Kept for later, because UiBarByNumber checks the options on each lookup.
    g_BarOptions = options;
    UiInstallDebugViewHooks();
    const QColor shadow = frame.palette().color(QPalette::Dark);
    g_GridDottedPen = QPen(shadow, 1, Qt::DotLine);
    g_GridSolidPen = QPen(shadow, 1, Qt::SolidLine);
    // Both lists start empty, so a second creation does not mix in bars of an earlier frame. The
    // bar constructors refill g_SizingBars, while make below refills g_bars.
    g_bars.clear();
    g_SizingBars.Clear();
    frame.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    // The side areas take the bottom corners, so the bottom row runs between them instead of under
    // them.
    frame.setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    frame.setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

    // Only records a bar that exists already; the order of these calls is the order UiDockingBars
    // returns.
    auto make = [&](CSizingControlBar* bar) {
        g_bars.push_back(bar);
        return bar;
    };

    auto* output = new CTabbedBar("Output", kCmdViewOutput, 0, frame);
    Forget(g_OutputBar, output);
    make(output);
    frame.addDockWidget(Qt::BottomDockWidgetArea, output);
    UiFillOutputBar(*output, options);

    // Watch, Memory and Variable share the Output bar's row, in that order, hidden at first.
    CSizingControlBar* before = output;
    auto* watch = new CTabbedBar("Watch", kCmdViewWatch, 2, frame);
    Forget(g_WatchBar, watch);
    auto* memory = new CTabbedBar("Memory", kCmdViewMemory, 2, frame);
    Forget(g_MemoryBar, memory);
    auto* variable = new CTabbedBar("Variable", kCmdViewVariables, 3, frame);
    Forget(g_VariableBar, variable);
    for (CTabbedBar* bar : {watch, memory, variable}) {
        make(bar);
        frame.addDockWidget(Qt::BottomDockWidgetArea, bar);
        // Each bar is placed to the right of the one before it. Splitting from Output every time
        // would reverse the three.
        frame.splitDockWidget(before, bar, Qt::Horizontal);
        bar->hide();
        before = bar;
    }
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "Watch " + std::to_string(i);
        // Watch 1 to Watch 4 take grid pages 4 to 7.
        watch->AddPage(name, UiGridPage(3 + i), UiGridState());
    }
    for (size_t i = 0; i < UiMemoryPageRows().size(); ++i)
        memory->AddPage(UiMemoryPageRows()[i].name, UiCreateMemoryPage(static_cast<int>(i)), DbgSerializeMemDumpState);
    variable->AddPage("Auto", UiGridPage(0), UiGridState());
    if (options & kBarOptionLocalPage)
        variable->AddPage("Local", UiGridPage(1), UiGridState());

    auto* workspace = new CTabbedBar("Workspace", kCmdViewWorkspace,
                                     options & kBarOptionCallTree ? kTabbedImages339 : kTabbedImages338, frame);
    Forget(g_WorkspaceBar, workspace);
    // The view pointers and the call tree's page index are reset together with the bar, with -1
    // standing for no page.
    QObject::connect(workspace, &QObject::destroyed, [] {
        g_FileViewWnd = g_InfoViewWnd = g_CallTreeWnd = nullptr;
        g_CallTreePageIndex = -1;
    });
    make(workspace);
    frame.addDockWidget(Qt::LeftDockWidgetArea, workspace);
    UiAddWorkspacePages(*workspace, options, DbgFillTreeWithCodeLabels, DbgFillTreeWithDataLabels);

    auto* disassembly =
        new CViewBar("Disassembly", kCmdViewDisassembly, UiCreateDisassemblyView(), DbgSerializeDisViewState, frame);
    Forget(g_DisassemblyBar, disassembly);
    make(disassembly);
    frame.addDockWidget(Qt::TopDockWidgetArea, disassembly);
    disassembly->hide();

    auto* registers = new CTabbedBar("Register", kCmdViewRegisters, 2, frame);
    Forget(g_RegisterBar, registers);
    make(registers);
    frame.addDockWidget(Qt::RightDockWidgetArea, registers);
    registers->hide();
    if (options & kBarOptionRegisterViews) {
        for (int i = 1; i <= 4; ++i) {
            const std::string name = "Reg " + std::to_string(i);
            auto* view = new RegView;
            // Page indexes count from 0 while the names count from 1: "Reg 1" has index 0. These
            // pages pass no state callback.
            view->SetPageIndex(i - 1);
            registers->AddPage(name, view, nullptr);
        }
    } else {
        registers->AddPage("Reg", UiGridPage(8), UiGridState());
        registers->AddPage("All", UiGridPage(12), UiGridState());
        registers->AddPage("DS", UiGridPage(13), UiGridState());
    }
    UiInstallGridPageHooks();
}

std::vector<CSizingControlBar*> UiDockingBars()
{
    std::vector<CSizingControlBar*> bars;
    for (const QPointer<CSizingControlBar>& bar : g_bars)
        if (bar)
            bars.push_back(bar);
    return bars;
}

// The result is also null before the bars are created and after the bar is destroyed. The
// disassembly bar is created regardless of options, but it can be reached by number only when its
// option is set.
CSizingControlBar* UiBarByNumber(int bar)
{
    switch (bar) {
    case 0: return g_WorkspaceBar;
    case 2: return g_OutputBar;
    case 3: return g_WatchBar;
    case 4: return g_VariableBar;
    case 5: return g_RegisterBar;
    case 6: return g_MemoryBar;
    case 8: return (g_BarOptions & kBarOptionDisassembly) ? g_DisassemblyBar : nullptr;
    default: return nullptr;
    }
}

// ---- showing ----------------------------------------------------------------------------------------------------

void UiShowBar(int bar, int force)
{
    CSizingControlBar* b = UiBarByNumber(bar);
    if (!b)
        return;
    const bool show = force || b->isHidden();
    // The hook runs before the bar appears, and only when a hidden bar is about to show; forcing a
    // bar that already shows skips it.
    if (show && bar == 8 && b->isHidden() && UiDebugPageHooks().showDisassemblyAtPc)
        UiDebugPageHooks().showDisassemblyAtPc();
    b->setVisible(show);
}

// Tests isHidden rather than isVisible, so a bar counts as shown even while its frame is not on
// screen.
int UiIsBarVisible(int bar)
{
    CSizingControlBar* b = UiBarByNumber(bar);
    return b && !b->isHidden() ? 1 : 0;
}

// The page changes even if the bar stays hidden. Since 0 is also returned for a null bar, it does
// not tell whether the bar was brought up.
int UiSelectBarPage(CTabbedBar* bar, int page, int show)
{
    if (!bar)
        return 0;
    bar->SelectPage(page);
    if (!bar->isHidden())
        return 1;
    if (show)
        bar->show();
    return 0;
}

namespace {

// The bar that holds a window (the window itself, or one of its parents); null when none does.
CSizingControlBar* BarOf(QWidget* window)
{
    for (QWidget* w = window; w; w = w->parentWidget())
        if (auto* bar = qobject_cast<CSizingControlBar*>(w))
            return bar;
    return nullptr;
}

}  // namespace

// A window that sits on no bar gives 0, the same answer as one on a floating bar.
int UiIsViewBarDocked(QWidget* window)
{
    CSizingControlBar* bar = BarOf(window);
    return bar && !bar->isFloating() ? 1 : 0;
}

void UiToggleViewBarDocking(QWidget* window)
{
    if (CSizingControlBar* bar = BarOf(window))
        bar->setFloating(!bar->isFloating());
}
