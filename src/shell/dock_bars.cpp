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
QWidget* g_FileViewWnd = nullptr;
QWidget* g_InfoViewWnd = nullptr;
QWidget* g_CallTreeWnd = nullptr;
int g_CallTreePageIndex = -1;
int g_TraceRingsReset = 0;
QPen g_GridDottedPen;
QPen g_GridSolidPen;

namespace {

// The title of a bar: its caption, then the expand and the close button. A double click floats or docks the bar;
// a right click falls through to the frame, which offers its bar popup.
class BarTitle : public QWidget {
public:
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
    void mouseDoubleClickEvent(QMouseEvent*) override { m_bar.setFloating(!m_bar.isFloating()); }

private:
    CSizingControlBar& m_bar;
};

bool IsHorizontalArea(Qt::DockWidgetArea area)
{
    return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

QMainWindow* FrameOf(const QWidget* w)
{
    return qobject_cast<QMainWindow*>(w->parentWidget());
}

// The state kept by the pages whose views are not built yet, as their views will keep it.
CBarPage* PageOf(QWidget* view)
{
    return qobject_cast<CBarPage*>(view);
}

// A page's one word of state, kept only in the layouts of one bar mode: the workspace pages' expand flags in the
// layout kept across runs (mode 0), the memory pages' horizontal scrolling and the disassembly view's code words in
// the debugging layout (mode 4).
PageStateFn OneWordInMode(int mode)
{
    return [mode](QWidget* view, Archive& ar) {
        CBarPage* page = PageOf(view);
        if (g_BarMode != mode || !page)
            return 1;
        if (ar.IsStoring())
            ar << page->state[0];
        else
            ar >> page->state[0];
        return 1;
    };
}

// The grids keep their name width (80 at first) and, without per-row formats, their page format (0 to 3), only
// in the debugging layout.
PageStateFn GridState(bool perRowFormats)
{
    return [perRowFormats](QWidget* view, Archive& ar) {
        CBarPage* page = PageOf(view);
        if (g_BarMode != 4 || !page)
            return 1;
        if (ar.IsStoring()) {
            ar << page->state[0];
            if (!perRowFormats)
                ar << page->state[1];
            return 1;
        }
        std::int32_t width = 0, format = 0;
        ar >> width;
        if (!perRowFormats) {
            ar >> format;
            if (format < 0 || format > 3)
                return 0;
        }
        page->state[0] = width;
        page->state[1] = format;
        return 1;
    };
}

CBarPage* GridPage(const QString& caption)
{
    auto* page = new CBarPage(caption);
    page->state[0] = 80;
    return page;
}

template <class Bar>
void Forget(Bar*& slot, Bar* bar)
{
    QObject::connect(bar, &QObject::destroyed, [&slot, bar] {
        if (slot == bar)
            slot = nullptr;
    });
    slot = bar;
}

std::vector<QPointer<CSizingControlBar>> g_bars;

void Hide(CSizingControlBar* bar)
{
    if (bar)
        bar->hide();
}

}  // namespace

// ---- sizing bar -------------------------------------------------------------------------------------------------

CSizingControlBar::CSizingControlBar(const QString& caption, int id, QMainWindow& frame)
    : QDockWidget(caption, &frame), m_id(id)
{
    setObjectName(caption);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setTitleBarWidget(new BarTitle(*this, m_expandButton, m_closeButton));
    connect(m_closeButton, &QToolButton::clicked, this, [this] { hide(); });
    connect(m_expandButton, &QToolButton::clicked, this, [this] { ToggleRowExpansion(); });
    g_SizingBars.Add(this);
    // A bar that goes (with its frame) leaves the list.
    SizingBar* self = this;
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

void CSizingControlBar::CaptureSizes()
{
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
    if (!frame || isHidden())
        return;
    if (isFloating()) {
        resize(floating.cx, floating.cy);
        return;
    }
    if (IsHorizontalArea(frame->dockWidgetArea(this))) {
        frame->resizeDocks({this}, {horz.cx}, Qt::Horizontal);
        frame->resizeDocks({this}, {horz.cy}, Qt::Vertical);
    } else {
        frame->resizeDocks({this}, {vert.cx}, Qt::Horizontal);
        frame->resizeDocks({this}, {vert.cy}, Qt::Vertical);
    }
}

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
    for (int i = 0; i < count; ++i)
        sizes << total / count + (i == 0 ? total % count : 0);
    frame->resizeDocks(docks, sizes, along);
}

QMenu* CSizingControlBar::CreateBarMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* docking = menu->addAction("Docking View");
    docking->setData(kCmdBarDockingView);
    docking->setCheckable(true);
    docking->setChecked(!isFloating());
    connect(docking, &QAction::triggered, this, [this] { UiToggleViewBarDocking(this); });
    QAction* hide = menu->addAction("Hide");
    hide->setData(kCmdBarHide);
    const int number = m_id - kCmdViewWorkspace;
    connect(hide, &QAction::triggered, this, [number] { UiShowBar(number, 0); });
    return menu;
}

// ---- tabbed bar -------------------------------------------------------------------------------------------------

CTabbedBar::CTabbedBar(const QString& caption, int id, int flags, QMainWindow& frame)
    : CSizingControlBar(caption, id, frame), m_flags(flags)
{
    m_tabs = new QTabWidget;
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    if (flags & (kTabbedImages338 | kTabbedImages339))
        m_tabs->setIconSize(QSize(16, 16));
    if (flags & kTabbedCallBox) {
        // The call-stack box above the tabs, with its label.
        auto* body = new QWidget(this);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(4, 1, 2, 0);
        line->addWidget(new QLabel("Call:", body));
        m_box = new QComboBox(body);
        m_box->setEditable(false);
        line->addWidget(m_box, 1);
        column->addLayout(line);
        column->addWidget(m_tabs, 1);
        setWidget(body);
    } else {
        setWidget(m_tabs);
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int page) { TabChanged(page); });
    m_tabs->tabBar()->setContextMenuPolicy(Qt::DefaultContextMenu);
}

QWidget* CTabbedBar::AddPage(const std::string& name, QWidget* view, PageStateFn state)
{
    if (!view)
        return nullptr;
    m_pages.push_back(PageRecord{view, std::move(state), true, name.substr(0, 31)});
    const int tab = ShownPageCount() - 1;
    const QSignalBlocker quiet(m_tabs);
    m_tabs->insertTab(tab, view, UiText(m_pages.back().name));
    if (m_flags & (kTabbedImages338 | kTabbedImages339)) {
        // The tab images: a small sheet per page, darker for each later one.
        QPixmap image(16, 16);
        image.fill(QColor::fromHsv((tab * 70) % 360, 120, 200));
        m_tabs->setTabIcon(tab, QIcon(image));
    }
    if (tab == 0)
        m_current = 0;
    return view;
}

int CTabbedBar::ShownPageCount() const
{
    int n = 0;
    for (const PageRecord& p : m_pages)
        n += p.shown ? 1 : 0;
    return n;
}

void CTabbedBar::SelectPage(int page)
{
    if (page == -1 || page == m_current || page < 0 || page >= m_tabs->count())
        return;
    m_tabs->setCurrentIndex(page);
}

void CTabbedBar::TabChanged(int page)
{
    if (page < 0 || page == m_current)
        return;
    m_current = page;
    if (m_pageChanged)
        m_pageChanged(page);
}

QWidget* CTabbedBar::GetPageView(int page) const
{
    if (page < 0 || page >= m_tabs->count())
        return nullptr;
    return m_tabs->widget(page);
}

void CTabbedBar::HidePageTab(int tabPos, int record)
{
    if (record < 0 || record >= PageCount() || !m_pages[static_cast<std::size_t>(record)].shown)
        return;
    if (tabPos < 0 || tabPos >= m_tabs->count() || m_tabs->widget(tabPos) != m_pages[static_cast<std::size_t>(record)].view)
        return;
    if (tabPos == m_current && tabPos != 0)
        SelectPage(0);
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->removeTab(tabPos);
        m_pages[static_cast<std::size_t>(record)].view->hide();
        m_pages[static_cast<std::size_t>(record)].shown = false;
        // The page after it moves back by one; the removed current page 0 leaves the page now at 0 in front.
        if (m_current > tabPos)
            --m_current;
        else if (m_current == tabPos)
            m_current = 0;
        if (m_tabs->count() > 0)
            m_tabs->setCurrentIndex(m_current);
    }
}

void CTabbedBar::ShowPageTab(int tabPos, int record)
{
    if (record < 0 || record >= PageCount() || m_pages[static_cast<std::size_t>(record)].shown)
        return;
    tabPos = std::clamp(tabPos, 0, static_cast<int>(m_tabs->count()));
    const QSignalBlocker quiet(m_tabs);
    PageRecord& p = m_pages[static_cast<std::size_t>(record)];
    m_tabs->insertTab(tabPos, p.view, UiText(p.name));
    p.shown = true;
    if (m_current >= tabPos && m_tabs->count() > 1)
        ++m_current;
    m_tabs->setCurrentIndex(m_current);
}

int CTabbedBar::SerializeExtraState(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(m_current);
    } else {
        std::int32_t page = 0;
        ar >> page;
        // A page below 0 is refused as one beyond the tabs is.
        if (page < 0 || page >= ShownPageCount())
            return 0;
        SelectPage(page);
    }
    for (PageRecord& p : m_pages) {
        if (!p.state)
            continue;
        // The views that the bar makes have the id 0.
        if (ar.IsStoring()) {
            ar << std::int32_t{0};
        } else {
            std::int32_t id = 0;
            ar >> id;
            if (id != 0)
                return 0;
        }
        if (!p.state(p.view, ar))
            return 0;
    }
    return 1;
}

// ---- view bar ---------------------------------------------------------------------------------------------------

CViewBar::CViewBar(const QString& caption, int id, QWidget* view, PageStateFn state, QMainWindow& frame)
    : CSizingControlBar(caption, id, frame), m_view(view), m_state(std::move(state))
{
    setWidget(view);
}

int CViewBar::SerializeExtraState(Archive& ar)
{
    return m_state ? m_state(m_view, ar) : 1;
}

// ---- pages not built yet ----------------------------------------------------------------------------------------

CBarPage::CBarPage(const QString& caption, QWidget* parent) : QWidget(parent)
{
    setObjectName(caption);
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void CBarPage::contextMenuEvent(QContextMenuEvent* event)
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* bar = qobject_cast<CSizingControlBar*>(w)) {
            QMenu* menu = bar->CreateBarMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(event->globalPos());
            return;
        }
    }
}

// ---- creation ---------------------------------------------------------------------------------------------------

std::vector<MemoryPageRow>& UiMemoryPageRows()
{
    static std::vector<MemoryPageRow> rows{
        {"RAM 1", {}}, {"RAM 2", {}}, {"LCD", {}}, {"USB FIFO 0", {}}, {"USB FIFO 1", {}}, {"ROM", {}}};
    return rows;
}

DebugPageHooks& UiDebugPageHooks()
{
    static DebugPageHooks hooks;
    return hooks;
}

void UiCreateDockingBars(QMainWindow& frame, int options)
{
    g_BarOptions = options;
    const QColor shadow = frame.palette().color(QPalette::Dark);
    g_GridDottedPen = QPen(shadow, 1, Qt::DotLine);
    g_GridSolidPen = QPen(shadow, 1, Qt::SolidLine);
    g_bars.clear();
    g_SizingBars.Clear();
    frame.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    frame.setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    frame.setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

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
        frame.splitDockWidget(before, bar, Qt::Horizontal);
        bar->hide();
        before = bar;
    }
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "Watch " + std::to_string(i);
        watch->AddPage(name, GridPage(QString::fromStdString(name)), GridState(false));
    }
    for (const MemoryPageRow& row : UiMemoryPageRows())
        memory->AddPage(row.name, new CBarPage(row.name), OneWordInMode(4));
    variable->AddPage("Auto", GridPage("Auto"), GridState(false));
    if (options & kBarOptionLocalPage)
        variable->AddPage("Local", GridPage("Local"), GridState(false));

    auto* workspace = new CTabbedBar("Workspace", kCmdViewWorkspace,
                                     options & kBarOptionCallTree ? kTabbedImages339 : kTabbedImages338, frame);
    Forget(g_WorkspaceBar, workspace);
    QObject::connect(workspace, &QObject::destroyed, [] {
        g_FileViewWnd = g_InfoViewWnd = g_CallTreeWnd = nullptr;
        g_CallTreePageIndex = -1;
    });
    make(workspace);
    frame.addDockWidget(Qt::LeftDockWidgetArea, workspace);
    g_FileViewWnd = workspace->AddPage("FileView", new CBarPage("FileView"), OneWordInMode(0));
    g_InfoViewWnd = workspace->AddPage("InfoView", new CBarPage("InfoView"), OneWordInMode(0));
    g_CallTreeWnd = nullptr;
    g_CallTreePageIndex = -1;
    if (options & kBarOptionCallTree) {
        g_CallTreePageIndex = 2;
        g_CallTreeWnd = workspace->AddPage("CallTree", new CBarPage("CallTree"), OneWordInMode(0));
    }

    auto* disassembly = new CViewBar("Disassembly", kCmdViewDisassembly, new CBarPage("Disassembly"),
                                     OneWordInMode(4), frame);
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
            registers->AddPage(name, new CBarPage(QString::fromStdString(name)), nullptr);
        }
    } else {
        registers->AddPage("Reg", GridPage("Reg"), GridState(true));
        registers->AddPage("All", GridPage("All"), GridState(true));
        registers->AddPage("DS", GridPage("DS"), GridState(true));
    }
}

std::vector<CSizingControlBar*> UiDockingBars()
{
    std::vector<CSizingControlBar*> bars;
    for (const QPointer<CSizingControlBar>& bar : g_bars)
        if (bar)
            bars.push_back(bar);
    return bars;
}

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
    if (show && bar == 8 && b->isHidden() && UiDebugPageHooks().showDisassemblyAtPc)
        UiDebugPageHooks().showDisassemblyAtPc();
    b->setVisible(show);
}

int UiIsBarVisible(int bar)
{
    CSizingControlBar* b = UiBarByNumber(bar);
    return b && !b->isHidden() ? 1 : 0;
}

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

int UiIsViewBarDocked(QWidget* window)
{
    for (QWidget* w = window; w; w = w->parentWidget())
        if (auto* bar = qobject_cast<CSizingControlBar*>(w))
            return bar->isFloating() ? 0 : 1;
    return 0;
}

void UiToggleViewBarDocking(QWidget* window)
{
    for (QWidget* w = window; w; w = w->parentWidget())
        if (auto* bar = qobject_cast<CSizingControlBar*>(w))
            bar->setFloating(!bar->isFloating());
}

// ---- the debugger's bars ----------------------------------------------------------------------------------------

void UiRefreshSimuBars()
{
    g_TraceRingsReset = 0;
    const DebugPageHooks& hooks = UiDebugPageHooks();
    if (g_MemoryBar) {
        int tab = 0;
        int record = 0;
        for (const MemoryPageRow& row : UiMemoryPageRows()) {
            if (record >= g_MemoryBar->PageCount())
                break;
            if (row.enabled && !row.enabled()) {
                g_MemoryBar->HidePageTab(tab, record);
            } else {
                if (row.enabled)
                    g_MemoryBar->ShowPageTab(tab, record);
                if (hooks.reloadMemory)
                    hooks.reloadMemory(g_MemoryBar->GetPageView(tab));
                ++tab;
            }
            ++record;
        }
    }
    if ((g_BarOptions & kBarOptionLog) && g_LogPane)
        UiSendLogPaneCode(kPaneClear);
    if (hooks.refreshRows) {
        if (g_RegisterBar)
            for (int i = 0; i < g_RegisterBar->ShownPageCount(); ++i)
                hooks.refreshRows(g_RegisterBar->GetPageView(i));
        if (g_WatchBar)
            for (int i = 0; i < g_WatchBar->ShownPageCount(); ++i)
                hooks.refreshRows(g_WatchBar->GetPageView(i));
    }
    if ((g_BarOptions & kBarOptionDisassembly) && g_DisassemblyBar && !g_DisassemblyBar->isHidden() &&
        hooks.showDisassemblyAtPc)
        hooks.showDisassemblyAtPc();
}

void UiRefreshVariablePages()
{
    const DebugPageHooks& hooks = UiDebugPageHooks();
    if (!g_VariableBar || !hooks.refreshRows)
        return;
    if (g_BarOptions & kBarOptionLocalPage)
        hooks.refreshRows(g_VariableBar->GetPageView(1));
    hooks.refreshRows(g_VariableBar->GetPageView(0));
}

void UiRefreshDebugViews()
{
    g_TraceRingsReset = 0;
    UiRefreshVariablePages();
    if (g_VariableBar && g_VariableBar->Box()) {
        QComboBox* box = g_VariableBar->Box();
        const QSignalBlocker quiet(box);
        box->clear();
        if (UiDebugPageHooks().callStack)
            for (const std::string& entry : UiDebugPageHooks().callStack())
                box->addItem(UiText(entry));
        if (box->count() > 0)
            box->setCurrentIndex(0);
    }
    UiRedrawDebugBars();
    if (UiDebugPageHooks().showDisassemblyAtPc && g_DisassemblyBar && !g_DisassemblyBar->isHidden())
        UiDebugPageHooks().showDisassemblyAtPc();
}

void UiRedrawDebugBars()
{
    for (CTabbedBar* bar : {g_MemoryBar, g_VariableBar, g_WatchBar, g_RegisterBar})
        if (bar && !bar->isHidden())
            if (QWidget* view = bar->GetContentWindow())
                view->update();
}

void UiAddWatch(const char* expression)
{
    if (!expression || !g_WatchBar)
        return;
    if (UiDebugPageHooks().appendWatch)
        UiDebugPageHooks().appendWatch(g_WatchBar->GetContentWindow(), expression);
    if (g_WatchBar->isHidden())
        g_WatchBar->show();
}

void UiShowCallTreePage()
{
    if (g_CallTreePageIndex != -1)
        UiSelectBarPage(g_WorkspaceBar, g_CallTreePageIndex, 1);
}

// ---- the frame's bar popup --------------------------------------------------------------------------------------

QMenu* UiCreateBarsPopup(QWidget* parent)
{
    const bool session = g_DebugSessionOpen.load() != 0;
    auto* menu = new QMenu(session ? "&Bars-Simu" : "&Bars-Edit", parent);
    auto add = [menu](const char* text, int id) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        CMainFrame* frame = AppMainFrame();
        if (frame) {
            const CmdUI ui = frame->UpdateCommand(id);
            action->setEnabled(ui.enabled);
            action->setCheckable(true);
            action->setChecked(ui.checked);
        }
        QObject::connect(action, &QAction::triggered, menu, [id] {
            if (CMainFrame* f = AppMainFrame())
                f->ExecuteCommand(id);
        });
    };
    add("&Workspace", kCmdViewWorkspace);
    add("&Output", kCmdViewOutput);
    if (session) {
        add("&Watch", kCmdViewWatch);
        add("&Variables", kCmdViewVariables);
        add("&Registers", kCmdViewRegisters);
        add("&Memory", kCmdViewMemory);
        add("&Disassembly", kCmdViewDisassembly);
    }
    menu->addSeparator();
    add("Standard", kCmdToolBarStandard);
    add("Edit", kCmdToolBarEdit);
    add("Build", kCmdToolBarBuild);
    if (session)
        add("Debug", kCmdToolBarDebug);
    return menu;
}
