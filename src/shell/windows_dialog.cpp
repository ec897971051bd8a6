/*
 * Lists the area's document windows in a multiple-selection list and runs commands on the selected
 * rows. The list and m_windows are filled together, so a row number leads from an item to its
 * window; the pointers are guarded and turn null when a window is destroyed. A button's slot
 * collects the selected rows, resolves them to windows and acts on them; save, close and minimise
 * then rebuild the list with the area's current window selected. When the user changes the
 * selection, the buttons are re-evaluated and, if exactly one row is selected, that window is
 * activated and the dialog closes.
 */
#include "shell/windows_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <algorithm>

#include "shell/child_frames.h"

namespace {

// A row of the list: the window's small icon 2 pixels from the left edge, as tall and wide as the row, and its
// title from (row height + 4) pixels, in the selection's colours when selected.
class WindowRowPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        painter->fillRect(r, selected ? pal.highlight() : pal.base());
        const int h = r.height();
        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        if (!icon.isNull())
            icon.paint(painter, QRect(r.left() + 2, r.top(), h, h));
        painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        // With a row 18 high starting at x 0, the icon covers x 2 to 19 and the text starts at 22.
        // A row narrower than that gets a text width of 0 instead of a negative one.
        const QRect text(r.left() + h + 4, r.top(), std::max(0, r.width() - h - 4), h);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.rect = r;
            focus.palette = pal;
            focus.state = option.state;
            focus.backgroundColor = selected ? pal.highlight().color() : pal.base().color();
            // The style that draws the frame is taken from the view, so an option without a widget
            // gets no focus frame.
            if (const QWidget* w = option.widget)
                w->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, w);
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // paint() draws the icon as large as the row is high, so the minimum of 18 also keeps the
        // icons from shrinking with a small font.
        return {size.width() + 6, std::max(size.height(), 18)};
    }
};

}  // namespace

// Activate needs exactly one target and an arrangement at least two. An id not named here, such as
// kWinDlgOk, is enabled whatever the count.
bool WindowsDlgButtonEnabled(int id, int selected)
{
    switch (id) {
    case kWinDlgActivate: return selected == 1;
    case kWinDlgSave:
    case kWinDlgClose:
    case kWinDlgMinimize: return selected >= 1;
    case kWinDlgCascade:
    case kWinDlgTileHorz:
    case kWinDlgTileVert: return selected >= 2;
    default: return true;
    }
}

void UiTileWindows(QMdiArea& area, bool stacked)
{
    QRect room = area.viewport()->rect();
    std::vector<QMdiSubWindow*> shown;
    // Creation order does not change when another window is activated, so tiling the same windows
    // again puts them in the same places.
    for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isHidden())
            continue;
        // The highest minimised window sets the limit: in a viewport 600 high with an icon at y
        // 570, the bottom becomes 569 and 570 pixel rows remain.
        if (sub->isMinimized())
            room.setBottom(std::min(room.bottom(), sub->geometry().top() - 1));  // the icons keep their row
        else
            shown.push_back(sub);
    }
    const int n = static_cast<int>(shown.size());
    // Icons that reach up to the top leave no room, and then the windows keep their geometry.
    if (n == 0 || room.height() <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        QRect r;
        if (stacked) {
            // Both edges are computed from the whole height instead of adding up a rounded share:
            // 100 pixels for 3 windows give tops 0, 33 and 66 and heights 33, 33 and 34, with no
            // gap and no pixels left over.
            const int top = room.top() + room.height() * i / n;
            r = QRect(room.left(), top, room.width(), room.top() + room.height() * (i + 1) / n - top);
        } else {
            const int left = room.left() + room.width() * i / n;
            r = QRect(left, room.top(), room.left() + room.width() * (i + 1) / n - left, room.height());
        }
        shown[static_cast<std::size_t>(i)]->setGeometry(r);
    }
}

// The buttons are made before the connections because Button() searches m_buttons, and Refresh()
// comes last because it needs the list and the buttons. The area is held by reference and must
// outlive the dialog.
CWindowsDlg::CWindowsDlg(QMdiArea& area, QWidget* parent) : QDialog(parent), m_area(area)
{
    setWindowTitle("Windows");
    auto* label = new QLabel("Select &window:", this);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setIconSize(QSize(16, 16));
    m_list->setItemDelegate(new WindowRowPainter(m_list));
    label->setBuddy(m_list);

    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_list);
    auto* right = new QVBoxLayout;
    const std::pair<int, const char*> buttons[] = {
        {kWinDlgActivate, "&Actvate"},          {kWinDlgOk, "&Ok"},
        {kWinDlgSave, "&Save"},                 {kWinDlgClose, "&Close Window(s)"},
        {kWinDlgCascade, "Cascade"},            {kWinDlgTileHorz, "Tile &Horizontaly"},
        {kWinDlgTileVert, "Tile &Verticaly"},   {kWinDlgMinimize, "Minimize"},
    };
    for (const auto& [id, text] : buttons) {
        auto* b = new QPushButton(text, this);
        // The id travels with the button as a property; Button() and UpdateButtons() read it back,
        // so both must use this same property name.
        b->setProperty("k7ControlId", id);
        // A push button in a dialog is auto-default and would take the Enter key while it has the
        // focus; with that off, Enter stays with Ok.
        b->setAutoDefault(false);
        m_buttons.push_back(b);
        right->addWidget(b);
    }
    right->addStretch();
    Button(kWinDlgOk)->setDefault(true);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    connect(Button(kWinDlgOk), &QPushButton::clicked, this, &QDialog::accept);
    connect(Button(kWinDlgActivate), &QPushButton::clicked, this, [this] { ActivateSingle(); });
    connect(Button(kWinDlgSave), &QPushButton::clicked, this, [this] { OnSave(); });
    connect(Button(kWinDlgClose), &QPushButton::clicked, this, [this] { OnCloseWindows(); });
    connect(Button(kWinDlgMinimize), &QPushButton::clicked, this, [this] { OnMinimize(); });
    // The inner lambda captures nothing, which lets it convert to the plain function pointer that
    // OnArrange() takes.
    connect(Button(kWinDlgCascade), &QPushButton::clicked, this,
            [this] { OnArrange([](QMdiArea& area) { area.cascadeSubWindows(); }); });
    connect(Button(kWinDlgTileHorz), &QPushButton::clicked, this,
            [this] { OnArrange([](QMdiArea& area) { UiTileWindows(area, true); }); });
    connect(Button(kWinDlgTileVert), &QPushButton::clicked, this,
            [this] { OnArrange([](QMdiArea& area) { UiTileWindows(area, false); }); });
    // The buttons are updated first because ActivateSingle() may end the dialog.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        UpdateButtons();
        ActivateSingle();
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { ActivateSingle(); });

    Refresh();
    m_list->setFocus();
}

// Null for an id that has no button, such as kWinDlgList.
QPushButton* CWindowsDlg::Button(int id) const
{
    for (QPushButton* b : m_buttons)
        if (b->property("k7ControlId").toInt() == id)
            return b;
    return nullptr;
}

// Null for a row out of range and also for a window destroyed since the last Fill(), so callers
// test the result.
QMdiSubWindow* CWindowsDlg::WindowAt(int row) const
{
    return row >= 0 && row < static_cast<int>(m_windows.size()) ? m_windows[static_cast<std::size_t>(row)].data()
                                                                 : nullptr;
}

// Every document window, the topmost first.
void CWindowsDlg::Fill()
{
    // Clearing the list could otherwise report a selection change while the list and m_windows do
    // not match.
    const QSignalBlocker block(m_list);
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    m_windows.clear();
    QList<QMdiSubWindow*> subs = m_area.subWindowList(QMdiArea::StackingOrder);
    // Qt returns the stacking order with the topmost window last.
    std::reverse(subs.begin(), subs.end());
    for (QMdiSubWindow* sub : subs) {
        // The constructor appends the item to m_list, so adding the window to m_windows in the
        // same pass keeps both indexed by the same row. The row shows at most 256 characters; the
        // tooltip has the whole title.
        auto* item = new QListWidgetItem(sub->windowIcon(), sub->windowTitle().left(256), m_list);
        item->setToolTip(sub->windowTitle());
        m_windows.emplace_back(sub);
    }
    m_list->setUpdatesEnabled(true);
}

void CWindowsDlg::SelectActive()
{
    // Without the block, selecting the one active row would reach ActivateSingle() and accept the
    // dialog, even while it is being constructed. This is why Refresh() calls UpdateButtons()
    // itself.
    const QSignalBlocker block(m_list);
    m_list->clearSelection();
    QMdiSubWindow* active = m_area.currentSubWindow();
    for (int row = 0; row < m_list->count(); ++row)
        if (active && WindowAt(row) == active) {
            m_list->item(row)->setSelected(true);
            // NoUpdate moves the keyboard position to the row without touching the selection just
            // made.
            m_list->setCurrentRow(row, QItemSelectionModel::NoUpdate);
        }
}

void CWindowsDlg::UpdateButtons()
{
    const int selected = static_cast<int>(SelectedRows().size());
    for (QPushButton* b : m_buttons)
        b->setEnabled(WindowsDlgButtonEnabled(b->property("k7ControlId").toInt(), selected));
}

void CWindowsDlg::Refresh()
{
    Fill();
    SelectActive();
    UpdateButtons();
}

// The rows come in ascending order, topmost window first; closing and minimising walk the result
// backwards and rely on that.
std::vector<int> CWindowsDlg::SelectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->isSelected())
            rows.push_back(row);
    return rows;
}

// Reached from the button, a double click and a selection change; with no row or several rows
// selected it does nothing and the dialog stays open.
void CWindowsDlg::ActivateSingle()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    QMdiSubWindow* sub = WindowAt(rows.front());
    if (!sub)
        return;
    if (sub->isMinimized())
        sub->showNormal();
    m_area.setActiveSubWindow(sub);
    accept();
}

void CWindowsDlg::OnSave()
{
    // The cast gives null both for a window of another class and for one that is gone, so such
    // rows are skipped.
    for (int row : SelectedRows())
        if (auto* frame = dynamic_cast<CChd2Frame*>(WindowAt(row)))
            frame->SaveModified();
    Refresh();
}

// From the last selected window to the first; a window whose document refuses to close stops the rest.
void CWindowsDlg::OnCloseWindows()
{
    // The rows are collected once, and m_windows is not refilled until Refresh(), so the remaining
    // row numbers stay right while windows close.
    const std::vector<int> rows = SelectedRows();
    m_area.setUpdatesEnabled(false);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        QMdiSubWindow* sub = WindowAt(*it);
        if (sub && !sub->close())
            break;
    }
    // A refused close leaves the loop by break, not by return, so that updates are switched on
    // again and the list is rebuilt in that case too.
    m_area.setUpdatesEnabled(true);
    Refresh();
}

void CWindowsDlg::OnMinimize()
{
    const std::vector<int> rows = SelectedRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (QMdiSubWindow* sub = WindowAt(*it))
            sub->showMinimized();
    Refresh();
}

void CWindowsDlg::OnArrange(void (*arrange)(QMdiArea& area))
{
    // The marks use the same row numbers as m_windows. With rows 1 and 3 of four selected, the
    // first pass restores 3 and then 1, and the second minimises 2 and then 0.
    std::vector<bool> selected(m_windows.size(), false);
    for (int row : SelectedRows())
        selected[static_cast<std::size_t>(row)] = true;
    m_area.setUpdatesEnabled(false);
    // The selected ones are restored before the others are minimised: a window restored while another is still
    // maximised would take over its maximised state.
    for (bool restore : {true, false})
        for (int row = m_list->count() - 1; row >= 0; --row) {
            QMdiSubWindow* sub = WindowAt(row);
            if (!sub || selected[static_cast<std::size_t>(row)] != restore)
                continue;
            if (restore)
                sub->showNormal();
            else
                sub->showMinimized();
        }
    // By now the unselected windows are minimised, so the arrangement concerns the selected ones.
    // The list is not rebuilt afterwards, which keeps the selection for another arrangement.
    arrange(m_area);
    m_area.setUpdatesEnabled(true);
}
