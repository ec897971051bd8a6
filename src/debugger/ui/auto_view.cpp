#include "debugger/ui/auto_view.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include "debugger/ui/debug_view_hooks.h"
#include "platform/archive.h"
#include "platform/run_state.h"
#include "platform/ui/text_codec.h"

namespace {

// The colour of a value that changed since the last stop.
const QColor kChangedColor(192, 0, 0);
// The splitter's grab band beyond the column line (the width of a window edge).
constexpr int kEdge = 2;

QString Text(const std::string& bytes)
{
    return UiText(bytes);
}

}  // namespace

AutoView::AutoView(QWidget* parent) : Text_View(parent), m_grid(View())
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    auto make = [this](int id, const QString& text, QKeySequence key, void (AutoView::*run)()) {
        auto* action = new QAction(text, this);
        action->setData(id);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
        return action;
    };
    m_copy = make(kIdGridCopy, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), &AutoView::Copy);
    m_cut = make(kIdGridCut, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), &AutoView::Cut);
    m_paste = make(kIdGridPaste, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), &AutoView::Paste);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &AutoView::UpdateCommandRules);
}

void AutoView::SetPageKind(int kind)
{
    m_grid.SetPageKind(kind, View().charWidth);
    RefreshRows();
}

void AutoView::RefreshRows()
{
    m_grid.RefreshRows();
    SyncScrollBars();
    UpdateCommandRules();
    viewport()->update();
}

void AutoView::AppendVariable(const char* name)
{
    View().currentRow = m_grid.GetRowCount();
    InsertEntry(name ? name : "");
}

void AutoView::InsertEntry(const std::string& text)
{
    if (m_grid.InsertEntry(text))
        SyncScrollBars();
    UpdateCommandRules();
    viewport()->update();
}

void AutoView::DeleteEntry()
{
    if (m_grid.DeleteEntry())
        SyncScrollBars();
    UpdateCommandRules();
    viewport()->update();
}

QRect AutoView::RowRect(int row) const
{
    const int r = row - View().topRow + 1;
    return QRect(0, r * RowPitch(), viewport()->width(), View().lineHeight);
}

// ---- edits ------------------------------------------------------------------------------------------------------

void AutoView::EditDone(const std::string& text)
{
    CommitEdit(text);
    if (DbgViewHooks().redrawDebugBars)
        DbgViewHooks().redrawDebugBars();
    viewport()->update();
}

void AutoView::CommitEdit(const std::string& text)
{
    m_grid.CommitValueEdit(text);
    viewport()->update();
}

void WatchVarView::CommitEdit(const std::string& text)
{
    if (m_grid.editState == 1) {
        m_grid.CommitNameEdit(text);
        SyncScrollBars();
        UpdateCommandRules();
        viewport()->update();
        return;
    }
    AutoView::CommitEdit(text);
}

void AutoView::OpenNameEdit(const std::string& text)
{
    m_grid.editState = 1;
    const QRect row = RowRect(View().currentRow);
    const QRect cell(2, row.y(), std::max(1, m_grid.nameWidth - 2), View().lineHeight);
    DbgCreateCellEdit(viewport(), cell, text, [this](QWidget*, const std::string& t) { EditDone(t); });
}

void AutoView::OpenValueEdit()
{
    std::string text;
    if (!m_grid.OpenValueEdit(&text))
        return;
    const QRect row = RowRect(View().currentRow);
    const int x = m_grid.nameWidth + m_grid.formatWidth + 1;
    const QRect cell(x, row.y(), std::max(1, viewport()->width() - x), View().lineHeight);
    DbgCreateCellEdit(viewport(), cell, text, [this](QWidget*, const std::string& t) { EditDone(t); });
}

bool AutoView::EndOpenEdit()
{
    if (m_grid.editState == 0 && !DbgOpenInPlaceEdit(viewport()))
        return false;
    DbgEndInPlaceEdit(viewport());
    return true;
}

bool AutoView::ToggleExpand(int x)
{
    const int rows = m_grid.GetRowCount();
    const bool taken = m_grid.ToggleExpand(x, View().lineHeight);
    if (m_grid.GetRowCount() != rows)
        SyncScrollBars();
    viewport()->update();
    return taken;
}

// ---- cell clicks ------------------------------------------------------------------------------------------------

void LocalVarView::OnCellClick(int x, int y)
{
    const AutoGrid& g = m_grid;
    if (!g_DebugSessionOpen.load() || g.GetRowCount() == 0 || View().currentRow >= g.GetRowCount())
        return;
    if (x == -1 || x < g.nameWidth) {
        ToggleExpand(x);
    } else if (x <= g.nameWidth + g.formatWidth) {
        if (g.settings.perRowFormat && m_grid.CycleRowFormat())
            viewport()->update();
    } else {
        OpenValueEdit();
    }
}

void WatchVarView::OnCellClick(int x, int y)
{
    const int current = View().currentRow;
    const int rows = m_grid.GetRowCount();
    if (x == -1 || x < m_grid.nameWidth) {
        if (current < rows) {
            if (ToggleExpand(x))
                return;
            if (const WatchItem* item = m_grid.Row(current); item && item->depth == 0) {
                const std::string* name = DbgWatchRowName(m_grid.list, current);
                OpenNameEdit(name ? *name : m_grid.RowName(current));
            }
        } else if (current == rows && m_grid.settings.trailingRow) {
            OpenNameEdit("");
        }
        return;
    }
    if (!g_DebugSessionOpen.load() || rows == 0 || current >= rows)
        return;
    if (x <= m_grid.nameWidth + m_grid.formatWidth) {
        if (m_grid.settings.perRowFormat && m_grid.CycleRowFormat()) {
            m_grid.MarkChanged();
            viewport()->update();
        }
    } else {
        OpenValueEdit();
    }
}

// ---- commands -----------------------------------------------------------------------------------------------------

void AutoView::UpdateCommandRules()
{
    m_copy->setEnabled(!m_grid.CurrentNameText().empty());
    m_cut->setEnabled(m_grid.CurrentIsTopLevelEntry());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    m_paste->setEnabled(data && data->hasText() && m_grid.CanInsertHere());
}

void AutoView::Copy()
{
    const std::string text = m_grid.CurrentNameText();
    if (!text.empty())
        QApplication::clipboard()->setText(Text(text));
}

void AutoView::Cut()
{
    if (!m_grid.CurrentIsTopLevelEntry())
        return;
    Copy();
    DeleteEntry();
}

void AutoView::Paste()
{
    if (!m_grid.CanInsertHere())
        return;
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        InsertEntry(UiBytes(text));
}

QMenu* AutoView::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    auto add = [&](int id, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { RunMenuCommand(id); });
        return action;
    };
    if (m_grid.settings.barNumber == kBarRegister && m_grid.pageKind >= 8 && m_grid.pageKind <= 11)
        add(kIdGridResetDefault, QStringLiteral("Reset to default"));
    if (!m_grid.settings.perRowFormat) {
        const int formats[] = {0, 1, 3};
        const int ids[] = {kIdGridHexDisplay, kIdGridDecDisplay, kIdGridAsciiDisplay};
        const char* texts[] = {"Hex. Display", "Dec. Display", "ASCLL Display"};
        for (int i = 0; i < 3; ++i) {
            QAction* action = add(ids[i], QString::fromLatin1(texts[i]));
            action->setCheckable(true);
            action->setChecked(m_grid.pageFormat == formats[i]);
        }
        menu->addSeparator();
    }
    DbgAddBarItems(*menu, this, m_grid.settings.barNumber);
    return menu;
}

void AutoView::RunMenuCommand(int id)
{
    switch (id) {
    case kIdGridHexDisplay: m_grid.pageFormat = 0; break;
    case kIdGridDecDisplay: m_grid.pageFormat = 1; break;
    case kIdGridAsciiDisplay: m_grid.pageFormat = 3; break;
    case kIdGridResetDefault:
        DbgResetRegisterLayout();
        RefreshRows();
        break;
    default: return;
    }
    viewport()->update();
}

void AutoView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// ---- keys ---------------------------------------------------------------------------------------------------------

bool AutoView::event(QEvent* event)
{
    // The enable rules are brought up to date before a key can reach the commands' shortcuts.
    if (event->type() == QEvent::ShortcutOverride)
        UpdateCommandRules();
    return Text_View::event(event);
}

void AutoView::keyPressEvent(QKeyEvent* event)
{
    if (m_grid.editState != 0) {
        event->ignore();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: OnCellClick(-1, 0); break;
    case Qt::Key_Insert:
        if (m_grid.CanInsertHere()) {
            InsertEntry("");
            OpenNameEdit("");
        }
        break;
    case Qt::Key_Delete: DeleteEntry(); break;
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
        // Without Ctrl, or with Shift, the letter does nothing in a grid.
        if (ctrl && !shift) {
            UpdateCommandRules();
            QAction* action = event->key() == Qt::Key_C ? m_copy : event->key() == Qt::Key_V ? m_paste : m_cut;
            if (action->isEnabled())
                action->trigger();
        }
        break;
    default: Text_View::keyPressEvent(event); return;
    }
    event->accept();
}

// ---- mouse --------------------------------------------------------------------------------------------------------

void AutoView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int h = View().lineHeight;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (at.y() < h) {
        EndOpenEdit();
        m_painted = 0;
        if (!m_splitting && at.x() >= m_grid.nameWidth && at.x() <= m_grid.nameWidth + m_grid.formatWidth + kEdge) {
            m_splitting = true;
            m_grabOffset = at.x() - m_grid.nameWidth;
            m_trackerX = m_grid.nameWidth;
            viewport()->update();
        }
        return;
    }
    TextViewState& v = View();
    const int rows = m_grid.GetRowCount();
    int row = at.y() / RowPitch() + v.topRow - 1;
    m_rowClicked = row < rows;
    if (m_grid.settings.trailingRow) {
        row = std::min(row, rows);
        if (row < v.topRow)
            return;
    } else if (row >= rows || row < 0) {
        row = v.currentRow;
    }
    if (row == v.currentRow) {
        if (!EndOpenEdit())
            m_clickPending = 1;
        viewport()->update();
        return;
    }
    const int before = rows;
    if (!EndOpenEdit())
        viewport()->update();
    const int removed = before - m_grid.GetRowCount();
    if (removed > 0 && row > v.currentRow)
        row -= removed;
    v.currentRow = std::clamp(row, 0, m_grid.GetRowCount() + (m_grid.settings.trailingRow ? 0 : -1));
    if (v.currentRow < 0)
        v.currentRow = 0;
    UpdateCommandRules();
    viewport()->update();
}

void AutoView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_splitting) {
        viewport()->setCursor(Qt::SizeHorCursor);
        m_trackerX = at.x() - m_grabOffset;
        viewport()->update();
        return;
    }
    m_clickPending = 0;
    if (!m_rowClicked) {
        const bool band = at.y() < View().lineHeight && at.x() >= m_grid.nameWidth &&
                          at.x() <= m_grid.nameWidth + m_grid.formatWidth + kEdge;
        viewport()->setCursor(band ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return;
    }
    m_rowClicked = 0;
    const WatchItem* item = m_grid.Row(View().currentRow);
    if ((event->buttons() & Qt::LeftButton) && item && item->depth == 0)
        StartDrag();
}

void AutoView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_splitting) {
        m_splitting = false;
        const int cw = View().charWidth;
        m_grid.nameWidth = std::max(cw, std::min(at.x() - m_grabOffset, viewport()->width() - 5));
        m_trackerX = -1;
        viewport()->setCursor(Qt::ArrowCursor);
        viewport()->update();
        return;
    }
    if (m_clickPending) {
        m_clickPending = 0;
        m_rowClicked = 0;
        OnCellClick(at.x(), at.y());
    }
}

void AutoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (at.y() >= View().lineHeight && m_grid.editState == 0 && !DbgOpenInPlaceEdit(viewport()))
        OnCellClick(at.x(), at.y());
}

void AutoView::focusInEvent(QFocusEvent* event)
{
    Text_View::focusInEvent(event);
    m_hasFocus = 1;
    viewport()->update();
}

void AutoView::focusOutEvent(QFocusEvent* event)
{
    Text_View::focusOutEvent(event);
    m_hasFocus = 0;
    viewport()->update();
}

// ---- drag and drop ------------------------------------------------------------------------------------------------

namespace {
// The grid a drag started in and where its drop landed (within the same grid), for the move's deletion.
struct DropRecord {
    AutoView* target = nullptr;
    int row = -1;
};
DropRecord g_lastDrop;
}  // namespace

void AutoView::StartDrag()
{
    const std::string text = m_grid.CurrentNameText();
    if (text.empty())
        return;
    const int source = View().currentRow;
    auto* data = new QMimeData;
    data->setText(Text(text));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropActions actions =
        m_grid.settings.trailingRow ? (Qt::CopyAction | Qt::MoveAction) : Qt::DropActions(Qt::CopyAction);
    m_dragSource = 1;
    g_lastDrop = {};
    const Qt::DropAction done = drag->exec(actions, Qt::CopyAction);
    m_dragSource = 0;
    if (done != Qt::MoveAction || !m_grid.settings.trailingRow)
        return;
    std::vector<WatchItem>& items = *m_grid.list.items;
    int from = source;
    int landed = View().currentRow;
    const bool here = g_lastDrop.target == this;
    if (here && g_lastDrop.row <= source)
        ++from;  // the new entry went in above the source
    if (from < 0 || from >= static_cast<int>(items.size()))
        return;
    int taken = 1;
    while (from + taken < static_cast<int>(items.size()) && items[static_cast<std::size_t>(from + taken)].depth > 0)
        ++taken;
    View().currentRow = from;
    m_grid.DeleteEntry();
    if (here)
        View().currentRow = landed > from ? landed - taken : landed;
    m_grid.RefreshRows();
    SyncScrollBars();
    UpdateCommandRules();
    viewport()->update();
}

int AutoView::DropRow(const QPoint& at, bool sameGrid) const
{
    if (at.y() < View().lineHeight)
        return -1;
    const int row = at.y() / RowPitch() + View().topRow - 1;
    const int rows = m_grid.GetRowCount();
    if (row < 0 || row > rows)
        return -1;
    if (sameGrid && row == View().currentRow)
        return -1;
    if (row < rows && m_grid.Row(row)->depth != 0)
        return -1;
    return row;
}

void AutoView::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_grid.settings.trailingRow && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void AutoView::dragMoveEvent(QDragMoveEvent* event)
{
    const bool same = event->source() == this;
    const int row = DropRow(event->position().toPoint(), same);
    if (!m_grid.settings.trailingRow || !event->mimeData()->hasText() || row < 0) {
        event->ignore();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const Qt::DropAction action = ctrl ? Qt::CopyAction : Qt::MoveAction;
    if (!(event->possibleActions() & action)) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void AutoView::dropEvent(QDropEvent* event)
{
    const bool same = event->source() == this;
    int row = DropRow(event->position().toPoint(), same);
    if (!m_grid.settings.trailingRow || !event->mimeData()->hasText() || row < 0) {
        event->ignore();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const Qt::DropAction action = ctrl ? Qt::CopyAction : Qt::MoveAction;
    int format = kWfHex;
    if (auto* source = qobject_cast<AutoView*>(event->source()))
        if (const WatchItem* dragged = source->Grid().Row(source->View().currentRow))
            format = dragged->GetFormat();
    const int rows = m_grid.GetRowCount();
    if (same && action == Qt::MoveAction && row > View().currentRow && row < rows) {
        // Downwards within the grid: past the target entry and the rows opened under it.
        ++row;
        while (row < rows && m_grid.Row(row)->depth > 0)
            ++row;
    }
    g_lastDrop = {this, row};
    View().currentRow = row;
    const int before = m_grid.GetRowCount();
    InsertEntry(UiBytes(event->mimeData()->text()));
    if (m_grid.GetRowCount() > before)
        if (WatchItem* inserted = const_cast<WatchItem*>(m_grid.Row(row)); inserted && inserted->GetFormat() != kWfBinary)
            inserted->SetFormat(format);
    m_grid.MarkChanged();
    event->setDropAction(action);
    event->accept();
}

// ---- painting -----------------------------------------------------------------------------------------------------

void AutoView::DrawHeader(QPainter& p)
{
    const int h = View().lineHeight;
    const int width = viewport()->width();
    const QPalette& pal = palette();
    p.fillRect(0, 0, width, h, pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::ButtonText));
    const int valueX = m_grid.nameWidth + m_grid.formatWidth;
    p.drawText(QRect(0, 0, m_grid.nameWidth, h), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(" Name"));
    p.drawText(QRect(valueX, 0, std::max(0, width - valueX), h), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral(" Value"));
    if (m_grid.formatWidth)
        p.drawText(QRect(m_grid.nameWidth, 0, m_grid.formatWidth, h), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("  "));
    p.setPen(pal.color(QPalette::WindowText));
    p.drawLine(0, h, width, h);
    p.drawLine(m_grid.nameWidth, 0, m_grid.nameWidth, h);
    if (m_grid.formatWidth)
        p.drawLine(valueX, 0, valueX, h);
}

int AutoView::DrawRows(QPainter& p)
{
    const TextViewState& v = View();
    const int h = v.lineHeight;
    const int pitch = RowPitch();
    const int q = 3 * h / 8;
    const int width = viewport()->width();
    const int height = viewport()->height();
    const QPalette& pal = palette();
    const bool inverted = m_hasFocus || m_grid.editState != 0;
    QPen dotted(pal.color(QPalette::Dark), 1, Qt::DotLine);
    QPen solid(pal.color(QPalette::Dark), 1, Qt::SolidLine);
    const int rows = m_grid.GetRowCount();
    // The vertical tree line of each level: where it starts and the mid-line of its last row so far.
    struct Level {
        int start = -1;
        int last = -1;
    };
    Level levels[64];
    auto closeLevels = [&](int above) {
        for (int l = 63; l > above; --l) {
            if (levels[l].start >= 0 && levels[l].last >= 0) {
                p.setPen(solid);
                p.drawLine(l * h - q, levels[l].start, l * h - q, levels[l].last);
            }
            levels[l] = {};
        }
    };
    int y = h + 1;
    int row = v.topRow;
    int previousDepth = -1;
    int previousBoxBottom = y;
    for (; row < rows && y < height; ++row, y += pitch) {
        const WatchItem item = *m_grid.Row(row);
        bool changed = false;
        const std::string value = m_grid.ValueCell(row, &changed);
        const std::string name = m_grid.RowName(row);
        const WatchItem& now = *m_grid.Row(row);
        const bool current = row == v.currentRow && inverted;
        QColor textColor = pal.color(QPalette::Text);
        if (current) {
            p.fillRect(0, y, width, h + 1, pal.color(QPalette::Text));
            textColor = pal.color(QPalette::Base);
        }
        const int d = std::min<int>(now.depth, 62);
        const int m = y + h / 2 - 1;
        const bool parent = IsParentKind(now.GetKind());
        closeLevels(d);
        if (d >= 1) {
            if (levels[d].start < 0)
                levels[d].start = previousDepth == d - 1 ? previousBoxBottom : y;
            levels[d].last = m;
            p.setPen(solid);
            const int stubEnd = parent ? (d + 1) * h - 2 * q + 1 : (d + 1) * h - q;
            p.drawLine(d * h - q, m, stubEnd, m);
        }
        if (parent) {
            const int left = (d + 1) * h - 2 * q + 1, right = (d + 1) * h;
            const int top = m - q + 1, bottom = m + q;
            p.setPen(current ? textColor : pal.color(QPalette::WindowText));
            p.drawRect(left, top, right - left, bottom - top);
            if (d <= 4) {
                p.drawLine(left + 3, m, right - 2, m);
                if (!IsOpenParentKind(now.GetKind()))
                    p.drawLine((d + 1) * h - q, top + 3, (d + 1) * h - q, bottom - 2);
            } else {
                p.drawLine(left + 2, top + 2, right - 2, bottom - 2);
                p.drawLine(left + 2, bottom - 2, right - 2, top + 2);
            }
            previousBoxBottom = bottom;
        } else {
            previousBoxBottom = m;
        }
        previousDepth = d;
        p.setPen(textColor);
        const int nameX = (d + 1) * h + q;
        p.setClipRect(0, y, m_grid.nameWidth, h + 1);
        p.drawText(QRect(nameX, y, std::max(0, m_grid.nameWidth - nameX + v.charWidth), h),
                   Qt::AlignLeft | Qt::AlignVCenter, Text(name));
        p.setClipping(false);
        if (m_grid.settings.perRowFormat) {
            static const char letters[] = "HDBC";
            p.drawText(QRect(m_grid.nameWidth + 1, y, m_grid.formatWidth, h), Qt::AlignLeft | Qt::AlignVCenter,
                       QString(QChar::fromLatin1(letters[item.GetFormat()])));
        }
        if (changed && !current)
            p.setPen(kChangedColor);
        const int valueX = m_grid.nameWidth + m_grid.formatWidth + 1;
        p.drawText(QRect(valueX, y, std::max(0, width - valueX), h), Qt::AlignLeft | Qt::AlignVCenter, Text(value));
        p.setPen(dotted);
        p.drawLine(0, y + h, width, y + h);
    }
    closeLevels(0);
    if (m_grid.settings.trailingRow && row == rows && y < height) {
        if (row == v.currentRow && inverted)
            p.fillRect(0, y, width, h + 1, pal.color(QPalette::Text));
        p.setPen(dotted);
        p.drawLine(0, y + h, width, y + h);
        y += pitch;
    }
    return y;
}

void AutoView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QPalette& pal = palette();
    p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    if (!g_DebugSessionOpen.load())
        return;
    // A stop may have removed rows opened under an entry that now stands for something else.
    if (View().rowCount != m_grid.GetRowCount()) {
        m_grid.RefreshRows();
        SyncScrollBars();
    }
    p.setFont(TextViewFont());
    DrawHeader(p);
    const int bottom = DrawRows(p);
    p.setPen(QPen(pal.color(QPalette::Dark), 1, Qt::DotLine));
    const int h = View().lineHeight;
    p.drawLine(m_grid.nameWidth, h + 1, m_grid.nameWidth, bottom);
    if (m_grid.formatWidth)
        p.drawLine(m_grid.nameWidth + m_grid.formatWidth, h + 1, m_grid.nameWidth + m_grid.formatWidth, bottom);
    if (m_splitting && m_trackerX >= 0)
        p.fillRect(m_trackerX, 0, m_grid.formatWidth + kEdge, viewport()->height(), pal.color(QPalette::Highlight));
    m_painted = 1;
}

// ---- pages and layout state ---------------------------------------------------------------------------------------

AutoView* DbgCreateGridPage(int kind, QWidget* parent)
{
    AutoView* view = nullptr;
    if ((kind >= 4 && kind <= 11))
        view = new WatchVarView(parent);
    else
        view = new LocalVarView(parent);
    view->SetPageKind(kind);
    return view;
}

int DbgSerializeAutoViewState(QWidget* grid, Archive& ar, int barMode)
{
    auto* view = qobject_cast<AutoView*>(grid);
    if (barMode != 4 || !view)
        return 1;
    AutoGrid& g = view->Grid();
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(g.nameWidth);
        if (!g.settings.perRowFormat)
            ar << static_cast<std::int32_t>(g.pageFormat);
        return 1;
    }
    std::int32_t width = 0, format = 0;
    ar >> width;
    if (!g.settings.perRowFormat) {
        ar >> format;
        if (format < 0 || format > 3)
            return 0;
    }
    // A width from the file is kept inside what a window can show.
    g.nameWidth = std::clamp<std::int32_t>(width, view->View().charWidth, 4096);
    if (!g.settings.perRowFormat)
        g.pageFormat = format;
    view->viewport()->update();
    return 1;
}
