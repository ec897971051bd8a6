// The seven docking bars of the main frame: sizing bars (a dock widget with its three sizes, a title with an
// expand and a close button, the "Docking View" and "Hide" menu), tabbed bars (pages behind tabs at the bottom,
// each page with the callback that keeps its state in the layout archive) and the view bar (one view), their
// creation and placement, and the operations that show them and select their pages. The windows on their pages
// reach them through the frame's bar host (platform/ui/bar_host.h), which CTabbedBar's pages serve.
#pragma once

#include <QDockWidget>
#include <QPen>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/bar_host.h"
#include "shell/bar_layout_files.h"

class QComboBox;
class QMainWindow;
class QMenu;
class QTabWidget;
class QToolButton;

// What the main frame passes: every page and bar that the program has.
constexpr int kFrameBarOptions = 0x3C;

// Flags of a tabbed bar: the call-stack box; the tab images (bits 16 and up).
enum : int { kTabbedCallBox = 0x01, kTabbedImages338 = 0x10000, kTabbedImages339 = 0x20000 };

class CSizingControlBar : public QDockWidget, public SizingBar {
    Q_OBJECT
public:
    CSizingControlBar(const QString& caption, int id, QMainWindow& frame);
    int BarId() const override { return m_id; }

    // The view in front.
    virtual QWidget* GetContentWindow() const { return nullptr; }
    // The sizes of the bar's place taken from its geometry (when it shows) and given back to the frame's layout.
    void CaptureSizes();
    void ApplySizes();
    // The bars docked with this one on the same side (this one included), in their order along the row.
    std::vector<CSizingControlBar*> RowBars() const;
    // The expand button: the other bars of the row to their minimum; pressed again, equal shares with the
    // remainder to the first. Nothing for a bar alone in its row.
    void ToggleRowExpansion();
    // The row shared out evenly (the expanded state left).
    void ShareRowEvenly();
    bool IsRowExpanded() const { return m_expanded; }
    QToolButton* ExpandButton() const { return m_expandButton; }
    QToolButton* CloseButton() const { return m_closeButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_id;
    bool m_expanded = false;
    QToolButton* m_expandButton = nullptr;
    QToolButton* m_closeButton = nullptr;
};

class CTabbedBar : public CSizingControlBar, public TabbedPages {
    Q_OBJECT
public:
    CTabbedBar(const QString& caption, int id, int flags, QMainWindow& frame);

    // Appends a page with its view (the bar takes it) and its state callback; the first page is the current one.
    QWidget* AddPage(const std::string& name, QWidget* view, PageStateFn state) override;
    // Makes the page (a tab position) current; nothing for -1 or the current page. The page-change callback runs.
    void SelectPage(int page);
    int CurrentPage() const { return m_current; }
    // The view of the page-th shown page (null for -1 or out of range).
    QWidget* GetPageView(int page) const override;
    QWidget* GetContentWindow() const override { return GetPageView(m_current); }
    // The record-th page's tab taken away (it stands at tabPos) or given back at tabPos.
    void HidePageTab(int tabPos, int record) override;
    void ShowPageTab(int tabPos, int record) override;
    int PageCount() const override { return static_cast<int>(m_pages.size()); }
    int ShownPageCount() const override;
    std::string PageName(int record) const { return m_pages[static_cast<std::size_t>(record)].name; }
    void SetPageChangeCallback(std::function<void(int)> callback) { m_pageChanged = std::move(callback); }
    QTabWidget* Tabs() const { return m_tabs; }
    QComboBox* Box() const override { return m_box; }
    QDockWidget* Dock() override { return this; }

    int SerializeExtraState(Archive& ar) override;

private:
    struct PageRecord {
        QWidget* view = nullptr;
        PageStateFn state;
        bool shown = true;
        std::string name;
    };
    void TabChanged(int page);

    int m_flags;
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_box = nullptr;
    int m_current = 0;
    std::vector<PageRecord> m_pages;
    std::function<void(int)> m_pageChanged;
};

class CViewBar : public CSizingControlBar {
    Q_OBJECT
public:
    CViewBar(const QString& caption, int id, QWidget* view, PageStateFn state, QMainWindow& frame);
    QWidget* GetContentWindow() const override { return m_view; }
    int SerializeExtraState(Archive& ar) override;

private:
    QWidget* m_view;
    PageStateFn m_state;
};

extern int g_BarOptions;
extern CTabbedBar* g_OutputBar;
extern CTabbedBar* g_WatchBar;
extern CTabbedBar* g_MemoryBar;
extern CTabbedBar* g_VariableBar;
extern CTabbedBar* g_WorkspaceBar;
extern CViewBar* g_DisassemblyBar;
extern CTabbedBar* g_RegisterBar;
// The pens of the variable and watch grids: one pixel, dotted and solid, in the colour of button shadows.
extern QPen g_GridDottedPen;
extern QPen g_GridSolidPen;

// Creates the seven docking bars with their pages and places them.
void UiCreateDockingBars(QMainWindow& frame, int options);
// Every docking bar made, in creation order.
std::vector<CSizingControlBar*> UiDockingBars();
// The bar of command 380 + bar (null for any other).
CSizingControlBar* UiBarByNumber(int bar);

// The bar of command 380 + bar: shown with force, else toggled. 8 only with option 0x10; others do nothing.
void UiShowBar(int bar, int force);
int UiIsBarVisible(int bar);
// The page made current: 1 when the bar showed already; otherwise, with show, the bar shows and 0.
int UiSelectBarPage(CTabbedBar* bar, int page, int show);
int UiIsViewBarDocked(QWidget* window);
void UiToggleViewBarDocking(QWidget* window);

// The frame's bar popup: "&Bars-Simu" in a debug session, else "&Bars-Edit": the bars and toolbars, each checked
// while it shows.
QMenu* UiCreateBarsPopup(QWidget* parent);
