#include "debugger/ui/mem_dump_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "debugger/mem_dump_doc.h"
#include "debugger/ui/bar_view_commands.h"
#include "debugger/ui/debug_view_hooks.h"
#include "debugger/ui/mem_dump_delegate.h"
#include "platform/command_ids.h"
#include "platform/ui/accelerators.h"
#include "platform/ui/command_menu.h"
#include "platform/ui/painted_table.h"
#include "platform/ui/text_scroll_view.h"

namespace {

// The Memory bar's number among the docking bars (command 380 + 6).
constexpr int kMemoryBarNumber = 6;

}  // namespace

// The address column: the table's vertical header, painted as plain text like the cells, with the caret while it
// stands in the address. A press here places the caret as a press on the cells does.
class MemDumpAddressHeader : public QHeaderView {
public:
    explicit MemDumpAddressHeader(MemDump& view) : QHeaderView(Qt::Vertical, &view), m_view(view)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setMinimumSectionSize(1);
        setSectionsClickable(false);
        setHighlightSections(false);
    }

    // The table takes the column's width from here: the address characters and their blank.
    QSize sizeHint() const override { return {m_view.AddressColumnWidth(), length()}; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QHeaderView::paintEvent(event);
        // Below the last row the column is as blank as the cells.
        QPainter painter(viewport());
        const int last = count() - 1;
        const int end = last >= 0 ? sectionViewportPosition(last) + sectionSize(last) : 0;
        if (end < viewport()->height())
            painter.fillRect(0, end, viewport()->width(), viewport()->height() - end, Qt::white);
        m_view.PaintCaret(painter, true);
    }
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        painter->fillRect(rect, Qt::white);
        const QString text = model() ? model()->headerData(logicalIndex, Qt::Vertical).toString() : QString();
        const int charWidth = std::max(1, m_view.View2().charWidth);
        painter->setFont(m_view.font());
        painter->setPen(Qt::black);
        const int baseline = rect.top() + QFontMetrics(m_view.font()).ascent();
        for (qsizetype i = 0; i < text.size(); ++i)
            painter->drawText(QPoint(rect.left() + static_cast<int>(i) * charWidth, baseline), QString(text.at(i)));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_view.ClickAt(event->position().toPoint());
        event->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->ignore(); }

private:
    MemDump& m_view;
};

MemDump::MemDump(DbgPageDataFn callback, QWidget* parent) : QTableView(parent)
{
    Init();
    m_model->SetCallback(callback);
    InstallCommands();
}

MemDump::MemDump(MemDumpDoc* doc, QWidget* parent) : QTableView(parent), m_doc(doc)
{
    Init();
    // A file shows its bytes first.
    if (doc)
        m_model->SetData(doc->Data(), doc->Size());
    m_model->SetFormat(0, kDumpBytes);
    InstallCommands();
    Relayout();
}

void MemDump::Init()
{
    m_model = new MemDumpModel(this);
    Text2ViewState& v = m_model->View();
    // The cells are drawn in the text windows' fixed font, one character a cell of the font's digit advance.
    const QFont font = TextRowFont();
    setFont(font);
    v.lineHeight = TextViewLineHeight();
    v.charWidth = TextViewCharWidthOf(font);
    // The cells' ground is white whatever the style; the scroll bars keep the style's colours.
    QPalette ground = viewport()->palette();
    ground.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(ground);

    setVerticalHeader(new MemDumpAddressHeader(*this));
    verticalHeader()->setDefaultSectionSize(v.lineHeight);
    horizontalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    UiSetPaintedTable(*this);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_delegate = new MemDumpDelegate(*m_model, font, this);
    setItemDelegate(m_delegate);
    setModel(m_model);
    // The paint clears the whole area itself.
    viewport()->setAutoFillBackground(false);
    ConnectBar(Qt::Vertical);
    ConnectBar(Qt::Horizontal);
}

int MemDump::AddressColumnWidth() const
{
    return View2().fixedColumns * View2().charWidth;
}

void MemDump::ConnectBar(Qt::Orientation orientation)
{
    QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    // The bar's arrows, page areas and ends move the rows or units by the state's own steps; the thumb's moves come
    // with the value (scrollContentsBy).
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar, orientation](int action) {
        const int code = ScrollCodeOf(action);
        if (code < 0)
            return;
        Text2ViewState& v = View2();
        if (orientation == Qt::Vertical) {
            const int row = v.VScrollTarget(code, 0);
            if (row >= 0)
                v.ScrollTo(row);
            bar->setSliderPosition(v.topRow);
        } else {
            const int unit = v.HScrollTarget(code, 0);
            if (unit >= 0)
                v.firstUnit = unit;
            bar->setSliderPosition(v.firstUnit);
        }
    });
}

void MemDump::scrollContentsBy(int, int)
{
    Text2ViewState& v = View2();
    if (!m_syncing) {
        v.ScrollTo(verticalScrollBar()->value());
        v.firstUnit = std::clamp(horizontalScrollBar()->value(), 0, std::max(0, v.lastFirstUnit));
    }
    // The rows and units scroll by whole cells: the headers' offsets follow the state, the whole page repaints.
    verticalHeader()->setOffset(v.topRow * v.RowPitch());
    horizontalHeader()->setOffset(v.firstUnit * v.unitWidth * v.charWidth);
    if (v.firstUnit != m_addressFirstUnit) {
        m_addressFirstUnit = v.firstUnit;
        m_model->FirstUnitMoved();
    }
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void MemDump::updateGeometries()
{
    // The base lays out the headers and sets the bars by its own rules; the state's positions and pages win.
    const bool syncing = m_syncing;
    m_syncing = true;
    QTableView::updateGeometries();
    m_syncing = syncing;
    SyncBars();
}

void MemDump::SyncBars()
{
    const bool syncing = m_syncing;
    m_syncing = true;
    const Text2ViewState& v = View2();
    const struct {
        QScrollBar* bar;
        int position, last, page;
    } spans[] = {{verticalScrollBar(), v.topRow, v.lastTopRow, v.pageRows},
                 {horizontalScrollBar(), v.firstUnit, v.lastFirstUnit, v.unitsPerPage}};
    for (const auto& s : spans) {
        s.bar->setRange(0, std::max(0, s.last));
        s.bar->setPageStep(std::max(1, s.page));
        s.bar->setSingleStep(1);
        s.bar->setValue(s.position);
        // A bar with nothing to scroll takes no clicks.
        s.bar->setEnabled(s.last > 0);
    }
    scrollContentsBy(0, 0);
    m_syncing = syncing;
}

void MemDump::SyncView()
{
    const Text2ViewState& v = View2();
    const int unitPixels = std::max(1, v.unitWidth * v.charWidth);
    if (horizontalHeader()->defaultSectionSize() != unitPixels)
        horizontalHeader()->setDefaultSectionSize(unitPixels);
    if (verticalHeader()->defaultSectionSize() != v.RowPitch())
        verticalHeader()->setDefaultSectionSize(v.RowPitch());
    updateGeometries();
}

void MemDump::Relayout()
{
    // The size handling counts the address column with the cells, as one client area.
    m_model->Resize(viewport()->width() + viewportMargins().left(), viewport()->height() + viewportMargins().top());
    SyncView();
}

void MemDump::SetFormat(int addressDigits, int unitFormat)
{
    m_model->SetFormat(addressDigits, unitFormat);
    Relayout();
}

void MemDump::ReloadFromSource()
{
    m_model->ReloadFromSource();
    Relayout();
}

void MemDump::GoToAddress(int unit)
{
    m_model->GoToAddress(unit);
    SyncBars();
    AfterCaretMove();
    setFocus(Qt::OtherFocusReason);
}

void MemDump::AfterCaretMove()
{
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void MemDump::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    Relayout();
}

void MemDump::paintEvent(QPaintEvent* event)
{
    // A page is told first which units the visible rows read.
    m_model->BeginPaint();
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    // The cells that show, a row at a time by the delegate: no grid, no selection and no style panel under a cell,
    // which keeps a page's repaint to the cells' own text and marks.
    // An area below the last row or right of the last unit holds no cell (rowAt and columnAt give -1 there).
    const QRect area = event->rect();
    const int firstRow = rowAt(area.top());
    const int firstColumn = columnAt(area.left());
    if (firstRow >= 0 && firstColumn >= 0) {
        const int lastRow = rowAt(area.bottom()) < 0 ? m_model->rowCount() - 1 : rowAt(area.bottom());
        const int lastColumn = columnAt(area.right()) < 0 ? m_model->columnCount() - 1 : columnAt(area.right());
        for (int row = firstRow; row <= lastRow; ++row)
            m_delegate->PaintCells(&painter, row, firstColumn, lastColumn, visualRect(m_model->index(row, firstColumn)));
    }
    PaintCaret(painter, false);
}

void MemDump::PaintCaret(QPainter& painter, bool inAddressColumn) const
{
    const Text2ViewState& v = View2();
    int x = 0, y = 0;
    if (!v.CaretPosition(&x, &y) || (v.caretColumn < v.fixedColumns) != inAddressColumn)
        return;
    if (!inAddressColumn)
        x -= AddressColumnWidth();
    painter.fillRect(TextScrollView::CaretRect(x, y, v.lineHeight), palette().color(QPalette::WindowText));
}

bool MemDump::event(QEvent* event)
{
    // The navigation keys are the view's while it has the focus, before any shortcut of the frame.
    if (event->type() == QEvent::ShortcutOverride &&
        TextScrollView::NavigationKeyOf(static_cast<QKeyEvent*>(event)->key()) != 0) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void MemDump::keyPressEvent(QKeyEvent* event)
{
    const int key = TextScrollView::NavigationKeyOf(event->key());
    if (key != 0) {
        // A navigation key is the view's whether or not it moved anything.
        event->accept();
        if (View2().NavigateKey(key, event->modifiers() & Qt::ControlModifier)) {
            SyncBars();
            AfterCaretMove();
        }
        return;
    }
    const QString text = event->text();
    if (!IsBarPage() || text.size() != 1 || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        event->ignore();
        return;
    }
    event->accept();
    // The delegate types the character over the caret's digit.
    const QModelIndex cell = m_model->IndexOfUnit(m_model->CaretUnit());
    if (!cell.isValid() || !edit(cell, QAbstractItemView::AnyKeyPressed, event))
        return;
    SyncBars();
    AfterCaretMove();
    if (DbgViewHooks().redrawDebugBars)
        DbgViewHooks().redrawDebugBars();
}

void MemDump::ClickAt(QPoint at)
{
    View2().Click(at.x(), at.y());
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    AfterCaretMove();
}

void MemDump::mousePressEvent(QMouseEvent* event)
{
    ClickAt(event->position().toPoint() + QPoint(AddressColumnWidth(), 0));
    event->accept();
}

void MemDump::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second press is a press.
    mousePressEvent(event);
}

void MemDump::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}

void MemDump::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}

void MemDump::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    const bool modified = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    Text2ViewState& v = View2();
    const int top = v.topRow;
    if (delta == 0 || !v.Wheel(delta, QApplication::wheelScrollLines(), modified)) {
        event->ignore();
        return;
    }
    event->accept();
    if (v.topRow != top)
        SyncBars();
}

void MemDump::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    View2().hasFocus = 1;
    AfterCaretMove();
}

void MemDump::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    View2().hasFocus = 0;
    AfterCaretMove();
}

QMenu* MemDump::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    auto add = [&](const char* text, int id) { DbgAddCommandItem(*menu, *this, text, id); };
    if (IsBarPage()) {
        add("Use HorzScroll", kCmdMemUseHorzScroll);
        menu->addSeparator();
        add("Docking View", kCmdBarDockingView);
        add("Hide", kCmdBarHide);
    } else if (m_doc && m_doc->Size() > 0) {
        add("Byte Format", kCmdDumpByteFormat);
        add("Short Hex Format", kCmdDumpShortFormat);
        add("Long Hex Format", kCmdDumpLongFormat);
        menu->addSeparator();
        add("Display by text format", kCmdDumpTextFormat);
    }
    return menu;
}

void MemDump::InstallCommands()
{
    DbgAddDisabledEditCommands(m_commands);
    if (IsBarPage()) {
        DbgAddViewCommand(m_commands, kCmdMemUseHorzScroll, [this] { ToggleHorzScroll(); },
                          [this] { return m_model->UseHorzScroll(); });
        DbgAddBarCommands(m_commands, this, kMemoryBarNumber);
        return;
    }
    // The dump is never modified, so it is never saved.
    m_commands.On(kCmdFileSave, [](int) {}, [](CmdUI& ui) { ui.enabled = false; });
    m_commands.On(kCmdFileSaveAs, [](int) {}, [](CmdUI& ui) { ui.enabled = false; });
    DbgAddViewCommand(m_commands, kCmdDumpTextFormat, [this] { ShowAsText(); });
    const struct {
        int id;
        int format;
    } formats[] = {{kCmdDumpByteFormat, kDumpBytes}, {kCmdDumpShortFormat, kDumpShorts}, {kCmdDumpLongFormat, kDumpLongs}};
    for (const auto& f : formats)
        DbgAddViewCommand(m_commands, f.id, [this, format = f.format] { SetFormat(0, format); },
                          [this, format = f.format] { return View2().unitWidth == format + 1; });
}

const AccelTable* MemDump::DocumentAccelerator() const
{
    return IsBarPage() ? nullptr : &EditorAccelTable();
}

int MemDump::DocumentMenu() const
{
    return IsBarPage() ? 0 : kMenuEditor;
}

void MemDump::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu(this);
    if (!menu->isEmpty())
        menu->exec(event->globalPos());
    delete menu;
}

bool MemDump::HasCommandHandler(int id) const
{
    return m_commands.HasCommandHandler(id);
}

bool MemDump::OnUpdateCommand(CmdUI& ui)
{
    return m_commands.OnUpdateCommand(ui);
}

bool MemDump::OnCommand(int id)
{
    return m_commands.OnCommand(id);
}

void MemDump::ToggleHorzScroll()
{
    m_model->SetUseHorzScroll(!m_model->UseHorzScroll());
    Relayout();
}

void MemDump::ShowAsText()
{
    if (DbgViewHooks().reopenViewAs)
        DbgViewHooks().reopenViewAs(this, ".ASM");
}
