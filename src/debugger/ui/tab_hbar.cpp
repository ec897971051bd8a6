/*
 * Shows pages of bytes as a grid or a hex dump and edits single grid cells in place. The page's
 * data callback is the only source of the bytes: every repaint reads the visible cells anew, and
 * Typed writes through the same callback. m_topRows remembers the scroll position of each page,
 * and CellAt, CellRect and the painting all count from it. A click goes through CellAt to
 * EditCell, which places the one shared editor; the editor then reports back through Typed and
 * Move. m_edited names the cell being edited and is -1 when there is none.
 */
#include "debugger/ui/tab_hbar.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>

#include "debugger/ui/hex_cell_edit.h"
#include "debugger/ui/text_view.h"
#include "debugger/ui/track_scroll_bar.h"
#include "platform/notify.h"

namespace {

constexpr int kEdge = 2;
// What the bar tells the main window after each write (the main window does nothing with it).
constexpr int kNotifyHexBarWrite = 10;

// The address is padded to suit the page size: 2560 reads "0xA00" on a page of 4096 bytes and
// "0x0A00" on one of 65536. toUpper also raises the x, so the prefix is put back afterwards.
QString SelectorText(int address, int total)
{
    const int digits = total <= 4096 ? 3 : total <= 65536 ? 4 : total > 1048576 ? 5 : 6;
    return QString("0x%1").arg(address, digits, 16, QChar('0')).toUpper().replace("0X", "0x");
}

}  // namespace

CTabHBar::CTabHBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("CTabHBar");
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName("115");
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->setObjectName("116");
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_vbar->setObjectName("117");
    m_selector = new QComboBox(this);
    m_selector->setObjectName("113");
    m_selector->hide();
    m_edit = new CHexCellEdit(this);
    m_edit->setObjectName("114");
    m_edit->setFont(TextViewFont());
    m_edit->hide();
    m_edit->changed = [this](const QString& text) { Typed(text); };
    m_edit->move = [this](int move) { Move(move); };
    connect(m_tabs, &QTabBar::currentChanged, this, [this] {
        m_edit->hide();
        // The old number belongs to the page just left; without the reset, Typed and Move could
        // apply it to the new page.
        m_edited = -1;
        UpdateScrollBars();
        update();
    });
    connect(m_vbar, &QScrollBar::actionTriggered, this, [this](int action) {
        // The bar moves one cell per line step; the routine clamps and writes the position.
        const int codes[] = {-1, kScrollLineDown, kScrollLineUp, kScrollPageDown, kScrollPageUp, kScrollThumbTrack, kScrollTop, kScrollBottom};
        if (action <= 0 || action >= static_cast<int>(std::size(codes)))
            return;
        const int position = m_vbar->sliderPosition();
        // The valueChanged handler below stays out while the routine moves the bar; the row it
        // returns is stored here instead.
        m_vbar->blockSignals(true);
        const int row = DbgTrackScrollBar(codes[action], position, m_vbar, 1);
        m_vbar->blockSignals(false);
        if (CurrentPage() >= 0)
            m_topRows[static_cast<std::size_t>(CurrentPage())] = row;
        m_edit->hide();
        update();
    });
    connect(m_vbar, &QScrollBar::valueChanged, this, [this](int row) {
        if (CurrentPage() >= 0)
            m_topRows[static_cast<std::size_t>(CurrentPage())] = row;
        update();
    });
    connect(m_selector, &QComboBox::activated, this, [this](int index) {
        // A part of 256 bytes is 16 rows at 16 cells a row, so entry 2 leads to row 32, address
        // 0x200.
        m_vbar->setValue(index * 16);
    });
}

void CTabHBar::SetPages(const std::vector<TabHPage>& pages)
{
    m_pages = pages;
    // The rows are sized before the tabs change, because TopRow indexes them with the current tab.
    m_topRows.assign(pages.size(), 0);
    // Removing and adding tabs would otherwise run the currentChanged handler with the lists half
    // built.
    const QSignalBlocker quiet(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (const TabHPage& p : pages)
        m_tabs->addTab(QString::fromStdString(p.caption));
    m_tabs->setCurrentIndex(pages.empty() ? -1 : 0);
    // The layout code ignores its event, so null will do; it also sets the scroll ranges for the
    // new pages.
    resizeEvent(nullptr);
    update();
}

int CTabHBar::CurrentPage() const { return m_tabs->currentIndex(); }
void CTabHBar::SelectPage(int page) { m_tabs->setCurrentIndex(page); }

const TabHPage* CTabHBar::Page() const
{
    const int i = CurrentPage();
    return i >= 0 && i < static_cast<int>(m_pages.size()) ? &m_pages[static_cast<std::size_t>(i)] : nullptr;
}

// A fixed size wins; otherwise the callback is asked each time and a negative answer counts as 0.
// The painting calls this for each cell, so the geometry request should be cheap.
int CTabHBar::PageSize() const
{
    const TabHPage* p = Page();
    if (!p)
        return 0;
    if (p->size > 0)
        return p->size;
    return p->data ? std::max(0, p->data(kTabHGeometry, 0, 0)) : 0;
}

// Part rows count as whole ones: 20 bytes at 16 per row make 2 rows. A dump has 16 bytes per row
// whatever its column count, but a column count of 0 or less gives no rows for either.
int CTabHBar::Rows() const
{
    const TabHPage* p = Page();
    if (!p || p->columns <= 0)
        return 0;
    if (p->kind == 6)
        return (PageSize() + 15) / 16;
    return (PageSize() + p->columns - 1) / p->columns;
}

int CTabHBar::TopRow() const { return CurrentPage() >= 0 ? m_topRows[static_cast<std::size_t>(CurrentPage())] : 0; }
int CTabHBar::CellWidth() const { return 2 * TextViewCharWidth() + kEdge * 2; }
int CTabHBar::CellHeight() const { return TextViewLineHeight() + kEdge; }

// The area left by the tabs and the two scroll bars, taken from their present geometry, so it is
// right only after resizeEvent has placed them.
QRect CTabHBar::GridRect() const
{
    const int top = m_tabs->geometry().bottom() + 1;
    return QRect(0, top, width() - m_vbar->width(), height() - top - m_hbar->height());
}

void CTabHBar::resizeEvent(QResizeEvent*)
{
    const int sb = m_vbar->sizeHint().width();
    m_tabs->setGeometry(0, 0, width(), m_tabs->sizeHint().height());
    const bool wide = width() > 40 * TextViewCharWidth();
    // The selector needs a bar wider than 40 characters and a page of more than one 256-byte part;
    // the tabs then give up its 12 characters of width.
    m_selector->setVisible(wide && PageSize() > 256);
    if (m_selector->isVisible()) {
        m_selector->setGeometry(width() - 12 * TextViewCharWidth(), 0, 12 * TextViewCharWidth(),
                                m_tabs->height());
        m_tabs->setGeometry(0, 0, width() - m_selector->width(), m_tabs->sizeHint().height());
    }
    m_vbar->setGeometry(width() - sb, m_tabs->height(), sb, height() - m_tabs->height() - sb);
    m_hbar->setGeometry(0, height() - sb, width() - sb, sb);
    // This comes last because it counts the visible rows from the geometry set above.
    UpdateScrollBars();
}

void CTabHBar::UpdateScrollBars()
{
    const int pageRows = std::max(1, GridRect().height() / CellHeight());
    // On a page change the bar still holds the old page's value. If setRange clamped it with
    // signals on, valueChanged would store that in the new page's m_topRows before TopRow is read
    // below.
    const QSignalBlocker quiet(m_vbar);
    // With 16 rows of which 10 fit, the last top row is 6; a page that fits completely gets the
    // range 0 to 0.
    m_vbar->setRange(0, std::max(0, Rows() - pageRows));
    m_vbar->setPageStep(pageRows);
    m_vbar->setValue(TopRow());
    m_hbar->setRange(0, 0);
    // The page selector lists the start addresses of the page's 256-byte parts.
    const QSignalBlocker quietSelector(m_selector);
    m_selector->clear();
    const TabHPage* p = Page();
    const int total = PageSize();
    if (p && total > 256)
        for (int a = 0; a < total; a += 256)
            m_selector->addItem(p->kind == 1 ? QString("Page%1").arg(a / 256, 0, 16).toUpper().replace("PAGE", "Page")
                                             : SelectorText(a, total));
}

QString CTabHBar::DumpLine(int line) const
{
    const TabHPage* p = Page();
    if (!p || !p->data)
        return {};
    const int base = line * 16;
    QString text = QString(" %1 :").arg(base, 4, 16, QChar('0')).toUpper();
    for (int i = 0; i < 16; ++i) {
        if (i == 8)
            text += " -";
        const int v = base + i < PageSize() ? p->data(kTabHRead, base + i, 0) & 0xFF : 0;
        text += QString(" %1").arg(v, 2, 16, QChar('0')).toUpper();
    }
    return text;
}

// Returns -1 for page kinds 4 to 6, which have no editable cells, and for points outside the grid
// or past the last byte.
int CTabHBar::CellAt(QPoint point) const
{
    const TabHPage* p = Page();
    const QRect grid = GridRect();
    if (!p || p->kind == 6 || p->kind == 4 || p->kind == 5 || !grid.contains(point))
        return -1;
    const int column = (point.x() - grid.left()) / CellWidth();
    const int row = (point.y() - grid.top()) / CellHeight() + TopRow();
    const int cell = row * p->columns + column;
    // Without the column test, a click right of a 16-column grid at column 17 of row 0 would hit
    // cell 17, which lies in row 1.
    return column < p->columns && cell < PageSize() ? cell : -1;
}

QRect CTabHBar::CellRect(int cell) const
{
    const TabHPage* p = Page();
    if (!p || cell < 0 || p->columns <= 0)
        return {};
    const QRect grid = GridRect();
    return QRect(grid.left() + (cell % p->columns) * CellWidth(),
                 grid.top() + (cell / p->columns - TopRow()) * CellHeight(), CellWidth(), CellHeight());
}

void CTabHBar::EditCell(int cell)
{
    const TabHPage* p = Page();
    if (!p || !p->data || cell < 0 || cell >= PageSize())
        return;
    const int row = cell / p->columns;
    const int pageRows = std::max(1, GridRect().height() / CellHeight());
    // The scroll comes before the placing, since CellRect uses the top row that valueChanged
    // stores. With 10 visible rows from row 0, cell 293 at 16 columns is in row 18, so the top row
    // becomes 9.
    if (row < TopRow())
        m_vbar->setValue(row);
    else if (row >= TopRow() + pageRows)
        m_vbar->setValue(row - pageRows + 1);
    m_edited = cell;
    m_edit->SetEditing(true, 2);
    m_edit->setText(QString("%1").arg(p->data(kTabHRead, cell, 0) & 0xFF, 2, 16, QChar('0')).toUpper());
    m_edit->setGeometry(CellRect(cell));
    if (p->kind > 6)
        m_edit->setToolTip(QString("0x%1").arg(cell, 4, 16, QChar('0')).toUpper().replace("0X", "0x"));
    m_edit->show();
    m_edit->setFocus();
    m_edit->setCursorPosition(0);
}

void CTabHBar::Move(int move)
{
    const TabHPage* p = Page();
    if (!p || m_edited < 0)
        return;
    // Rows and columns wrap into the neighbouring row.
    int cell = m_edited;
    switch (move) {
    case kCellUp: cell -= p->columns; break;
    case kCellDown: cell += p->columns; break;
    case kCellNext: ++cell; break;
    default: --cell; break;
    }
    // A move off either end is dropped and the editor stays: up from cell 5 at 16 columns gives
    // -11.
    if (cell >= 0 && cell < PageSize())
        EditCell(cell);
}

// Writes the typed hex value at once, on each change the editor reports. Text that is no hex
// number, including empty text, writes nothing.
void CTabHBar::Typed(const QString& text)
{
    const TabHPage* p = Page();
    if (!p || !p->data || m_edited < 0)
        return;
    bool ok = false;
    const int typed = text.toInt(&ok, 16);
    if (!ok)
        return;
    // The callback answers a write with the value it holds afterwards, which may differ from the
    // typed one.
    const int stored = p->data(kTabHWrite, m_edited, typed) & 0xFF;
    if (stored != typed) {
        // The cell shows what the target kept; the caret goes after the highest digit that differs.
        const QString shown = QString("%1").arg(stored, static_cast<int>(text.size()), 16, QChar('0')).toUpper();
        // If F7 is typed and F0 is kept, one digit agrees and the caret goes to position 2; if 3F
        // becomes 2F, it goes to position 1.
        int differs = 0;
        while (differs < shown.size() && shown[differs] == text[differs])
            ++differs;
        m_edit->setText(shown);
        m_edit->setCursorPosition(std::min(static_cast<int>(shown.size()), differs + 1));
    }
    IdeSendNotify(NotifyTarget::MainFrame, kNotifyHexBarWrite);
    update();
}

void CTabHBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect grid = GridRect();
    painter.fillRect(grid, palette().color(QPalette::Base));
    const TabHPage* p = Page();
    if (!p || !p->data)
        return;
    painter.setFont(TextViewFont());
    const QFontMetrics metrics(TextViewFont());
    const int lh = CellHeight();
    // One extra row covers the strip at the bottom where only part of a row fits.
    const int rows = std::max(1, grid.height() / lh + 1);
    if (p->kind == 6) {
        for (int r = 0; r < rows && TopRow() + r < Rows(); ++r)
            painter.drawText(grid.left(), grid.top() + r * lh + metrics.ascent(), DumpLine(TopRow() + r));
        return;
    }
    if (p->kind == 4 || p->kind == 5) {
        if (p->kind == 5)
            painter.drawText(grid.left() + kEdge, grid.top() + metrics.ascent(), "Helo");
        return;
    }
    // Three pens: the border colour, then twice halved in brightness.
    const QColor border = palette().color(QPalette::Mid);
    const QColor pens[3] = {border, border.darker(200), border.darker(400)};
    for (int r = 0; r < rows; ++r) {
        const int row = TopRow() + r;
        for (int c = 0; c < p->columns; ++c) {
            const int cell = row * p->columns + c;
            if (cell >= PageSize())
                break;
            const QRect rect = CellRect(cell);
            // Columns 3 and 11 get the middle pen, 7 and 15 the darkest, which marks groups of
            // four and eight cells.
            painter.setPen(pens[(c % 8 == 7) ? 2 : (c % 4 == 3) ? 1 : 0]);
            // A one-pixel pen draws one pixel beyond the rectangle's width and height, so the
            // rectangle shrinks to keep the border inside its cell.
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(rect, Qt::AlignCenter,
                             QString("%1").arg(p->data(kTabHRead, cell, 0) & 0xFF, 2, 16, QChar('0')).toUpper());
        }
    }
}

void CTabHBar::mousePressEvent(QMouseEvent* event)
{
    const int cell = CellAt(event->position().toPoint());
    if (cell >= 0)
        EditCell(cell);
    else
        QWidget::mousePressEvent(event);
}
