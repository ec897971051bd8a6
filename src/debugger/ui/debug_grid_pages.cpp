/*
 * Connects the variable and watch grids to the bars: it creates grid pages, supplies their layout
 * callback and fills the page and watch-list hooks. Refreshes then reach a grid through
 * UiDebugPageHooks, while the lists reach the panes through g_WatchListHooks.
 */
#include "debugger/ui/debug_grid_pages.h"

#include <QComboBox>
#include <QDockWidget>

#include "debugger/ui/auto_view.h"
#include "debugger/ui/debug_bars.h"
#include "debugger/watch_lists.h"
#include "editor/ui/source_jumps.h"

QWidget* UiGridPage(int kind)
{
    return DbgCreateGridPage(kind);
}

PageStateFn UiGridState()
{
    // The bar mode is read at each call, not when the callback is handed out.
    return [](QWidget* view, Archive& ar) { return DbgSerializeAutoViewState(view, ar, UiBarHost().BarMode()); };
}

void UiInstallGridPageHooks()
{
    DebugPageHooks& pages = UiDebugPageHooks();
    pages.refreshRows = [](QWidget* view) {
        if (auto* grid = qobject_cast<AutoView*>(view))
            grid->RefreshRows();
    };
    pages.appendWatch = [](QWidget* view, const std::string& name) {
        if (auto* grid = qobject_cast<AutoView*>(view))
            grid->AppendVariable(name.c_str());
    };
    pages.callStack = [] { return g_CallStackTexts; };

    g_WatchListHooks.setDebugPaneText = [](const char* text) { UiBarHost().SetDebugPaneText(text); };
    g_WatchListHooks.askString = [](const std::string& caption, std::string& text, int requireText, int lines) {
        return UiBarHost().AskString(caption, text, requireText, lines);
    };
    // The chosen entry's icon moves in the editors' margins.
    g_WatchListHooks.callStackMarkerChanged = [] {
        UiRedrawDebugBars();
        EditRepaintAllMargins();
    };

    // The box is connected only if the Variable bar exists by now, so the bars must be created
    // first. The activated signal comes from user choices alone; refilling the box selects no
    // stack entry.
    if (TabbedPages* variable = UiBarHost().Pages(DockBar::Variable); variable && variable->Box())
        QObject::connect(variable->Box(), &QComboBox::activated, variable->Dock(),
                         [](int index) { DbgSelectCallStackEntry(index); });
}
