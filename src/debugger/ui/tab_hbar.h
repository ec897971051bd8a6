// The tabbed hex and register bar: pages of memory cells (or a hex dump) read and written through each page's data
// callback, a cell editor placed over the clicked cell, and scroll bars that move one cell per step. Nothing in the
// program creates it; it is kept so that its pages and its editing work as described.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class CHexCellEdit;
class QComboBox;
class QScrollBar;
class QTabBar;

// The data callback's requests.
enum TabHRequest : int { kTabHRead = 5, kTabHWrite = 6, kTabHGeometry = 7 };

// One page: its kind (1-3 memory grids, 6 a hex dump, above 6 register pages), its caption, its size in bytes
// and cells per row, and its data callback (request, address, value) -> value; request 7 gives the size when the
// row gives none.
struct TabHPage {
    int kind = 1;
    std::string caption;
    int size = 0;
    int columns = 16;
    std::function<int(int request, int address, int value)> data;
};

class CTabHBar : public QWidget {
public:
    explicit CTabHBar(QWidget* parent = nullptr);

    void SetPages(const std::vector<TabHPage>& pages);
    int CurrentPage() const;
    void SelectPage(int page);

    // The cell at a point of the bar (-1 none), the cell's rectangle, and the editor placed over a cell.
    int CellAt(QPoint p) const;
    QRect CellRect(int cell) const;
    void EditCell(int cell);
    int EditedCell() const { return m_edited; }

    QTabBar* Tabs() const { return m_tabs; }
    QScrollBar* HorizontalBar() const { return m_hbar; }
    QScrollBar* VerticalBar() const { return m_vbar; }
    QComboBox* Selector() const { return m_selector; }
    CHexCellEdit* CellEdit() const { return m_edit; }
    // The first row shown, per page.
    int TopRow() const;

    // The text of dump line `line` of a kind-6 page.
    QString DumpLine(int line) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const TabHPage* Page() const;
    int PageSize() const;
    int Rows() const;
    int CellWidth() const;
    int CellHeight() const;
    QRect GridRect() const;
    void UpdateScrollBars();
    void Move(int move);
    void Typed(const QString& text);

    std::vector<TabHPage> m_pages;
    std::vector<int> m_topRows;
    QTabBar* m_tabs;
    QScrollBar* m_hbar;
    QScrollBar* m_vbar;
    QComboBox* m_selector;
    CHexCellEdit* m_edit;
    int m_edited = -1;
};
