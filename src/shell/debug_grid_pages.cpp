/*
 * Ties the debugger's grid views to the docking bars by filling in hook functions, so that the
 * bars' code refreshes pages and adds watches without knowing the grid class.
 */
#include "shell/debug_grid_pages.h"

#include <QComboBox>

#include "debugger/ui/auto_view.h"
#include "debugger/watch_lists.h"
#include "shell/bar_layout_files.h"
#include "shell/output_bar.h"
#include "shell/shared_dialogs.h"
#include "shell/source_jumps.h"

QWidget* UiGridPage(int kind)
{
    return DbgCreateGridPage(kind);
}

PageStateFn UiGridState()
{
    // g_BarMode is read when the function runs, not when it is handed out.
    return [](QWidget* view, Archive& ar) { return DbgSerializeAutoViewState(view, ar, g_BarMode); };
}

void UiInstallGridPageHooks()
{
    DebugPageHooks& pages = UiDebugPageHooks();
    pages.refreshRows = [](QWidget* view) {
        // The cast gives null for a page of another class, which is then passed over.
        if (auto* grid = qobject_cast<AutoView*>(view))
            grid->RefreshRows();
    };
    pages.appendWatch = [](QWidget* view, const std::string& name) {
        if (auto* grid = qobject_cast<AutoView*>(view))
            grid->AppendVariable(name.c_str());
    };
    pages.callStack = [] { return g_CallStackTexts; };

    g_WatchListHooks.setDebugPaneText = [](const char* text) { UiSetDebugPaneText(text); };
    g_WatchListHooks.askString = UiAskString;
    // The chosen entry's icon moves in the editors' margins.
    g_WatchListHooks.callStackMarkerChanged = [] {
        UiRedrawDebugBars();
        EditRepaintAllMargins();
    };

    // The bar must exist by now, or its box stays unconnected. The signal comes from the user's
    // choice, not from a refill by code.
    if (g_VariableBar && g_VariableBar->Box())
        QObject::connect(g_VariableBar->Box(), &QComboBox::activated, g_VariableBar,
                         [](int index) { DbgSelectCallStackEntry(index); });
}
