// The debugger's docking bars brought up to date: on entering the debugging layout, after each stop, and the watch
// that the editor adds.
#include <QComboBox>

#include "debugger/ui/reg_view.h"
#include "chip/chip_record.h"
#include "editor/output_pane_model.h"
#include "platform/ui/text_codec.h"
#include "shell/dock_bars.h"
#include "shell/output_bar.h"

// Row i describes page record i of the memory bar, since UiRefreshSimuBars walks both in step;
// inserting or moving a row here needs the same change in the order of the bar's pages. A row with
// an empty function is shown on every chip.
std::vector<MemoryPageRow>& UiMemoryPageRows()
{
    // LCD and the USB FIFO windows only on chips that have them.
    static std::vector<MemoryPageRow> rows{{"RAM 1", {}},
                                           {"RAM 2", {}},
                                           {"LCD", [] { return ChipAttributes::LcdSize != 0; }},
                                           {"USB FIFO 0", [] { return ChipAttributes::UsbFifoSize[0] > 0; }},
                                           {"USB FIFO 1", [] { return ChipAttributes::UsbFifoSize[1] > 0; }},
                                           {"ROM", {}}};
    return rows;
}

DebugPageHooks& UiDebugPageHooks()
{
    // The hooks start out empty and are filled in from outside, so the functions below test each
    // one before calling it.
    static DebugPageHooks hooks;
    return hooks;
}

// ---- the debugger's bars ----------------------------------------------------------------------------------------

void UiRefreshSimuBars()
{
    g_TraceRingsReset = 0;
    const DebugPageHooks& hooks = UiDebugPageHooks();
    if (g_MemoryBar) {
        // The tab index counts the pages shown so far, the record index all of them. On a chip
        // with no LCD and only the first FIFO, the LCD is hidden at tab 2, record 2; USB FIFO 0
        // then takes tab 2 with record 3, and ROM ends at tab 3 with record 5.
        int tab = 0;
        int record = 0;
        for (const MemoryPageRow& row : UiMemoryPageRows()) {
            if (record >= g_MemoryBar->PageCount())
                break;
            if (row.enabled && !row.enabled()) {
                g_MemoryBar->HidePageTab(tab, record);
            } else {
                // The tab has to be back in place before GetPageView(tab) is asked for the view to
                // reload. Rows without a condition are not hidden by this loop and need no
                // restoring.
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
    // The register windows of option 0x01 lay their items out again.
    if (g_RegisterBar && (g_BarOptions & kBarOptionRegisterViews))
        for (int i = 0; i < g_RegisterBar->ShownPageCount(); ++i)
            if (auto* view = qobject_cast<RegView*>(g_RegisterBar->GetPageView(i)))
                view->Refresh();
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
    // Page 1 is asked for only with this option set; page 0 is refreshed either way.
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
        // Refilling the box changes its current index several times; the blocker keeps those steps
        // from reaching the connected slots as if an entry had been chosen.
        const QSignalBlocker quiet(box);
        box->clear();
        if (UiDebugPageHooks().callStack)
            for (const std::string& entry : UiDebugPageHooks().callStack())
                box->addItem(UiText(entry));
        // With no entries the box stays empty and without a current index.
        if (box->count() > 0)
            box->setCurrentIndex(0);
    }
    UiRedrawDebugBars();
    if (UiDebugPageHooks().refreshDisassembly)
        UiDebugPageHooks().refreshDisassembly();
}

void UiRedrawDebugBars()
{
    // update() only schedules a repaint, so calling this several times in a row costs little.
    for (CTabbedBar* bar : {g_MemoryBar, g_VariableBar, g_WatchBar, g_RegisterBar})
        if (bar && !bar->isHidden())
            if (QWidget* view = bar->GetContentWindow())
                view->update();
}

void UiAddWatch(const char* expression)
{
    if (!expression || !g_WatchBar)
        return;
    // The entry is added before a hidden bar is shown, and the bar is shown even when no hook is
    // installed.
    if (UiDebugPageHooks().appendWatch)
        UiDebugPageHooks().appendWatch(g_WatchBar->GetContentWindow(), expression);
    if (g_WatchBar->isHidden())
        g_WatchBar->show();
}

void UiShowCallTreePage()
{
    // An index of -1 means that there is no such page to select.
    if (g_CallTreePageIndex != -1)
        UiSelectBarPage(g_WorkspaceBar, g_CallTreePageIndex, 1);
}

