/*
 * Brings the main frame's debugging bars up to date by walking their pages through the bar host
 * and handing the widgets to hooks. The hook and memory row tables are function-local statics that
 * other code can fill; an empty hook skips its step. UiRefreshSimuBars covers memory tabs, log,
 * registers, watches and disassembly, while UiRefreshDebugViews covers variables, the call-stack
 * box, a repaint and the listing. Both clear g_TraceRingsReset first.
 */
#include "debugger/ui/debug_bars.h"

#include <QComboBox>
#include <QDockWidget>

#include "builder/ui/workspace_bar_pages.h"
#include "chip/chip_record.h"
#include "debugger/ui/reg_view.h"
#include "editor/output_pane_model.h"
#include "platform/ui/bar_host.h"
#include "platform/ui/text_codec.h"

int g_TraceRingsReset = 0;

// A row's position is its record number, which the tab calls below use, so reordering rows here
// means reordering the pages and their data callbacks too.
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
    static DebugPageHooks hooks;
    return hooks;
}

// ---- the debugger's bars ----------------------------------------------------------------------------------------

void UiRefreshSimuBars()
{
    g_TraceRingsReset = 0;
    BarHost& host = UiBarHost();
    const int options = host.BarOptions();
    const DebugPageHooks& hooks = UiDebugPageHooks();
    if (TabbedPages* memory = host.Pages(DockBar::Memory)) {
        // `record` counts all rows, `tab` only the shown ones, so a hidden row does not advance
        // `tab`. On a chip without LCD but with both FIFOs, record 2 is hidden at tab 2, then USB
        // FIFO 0 (record 3) takes tab 2, USB FIFO 1 tab 3 and ROM tab 4.
        int tab = 0;
        int record = 0;
        for (const MemoryPageRow& row : UiMemoryPageRows()) {
            if (record >= memory->PageCount())
                break;
            if (row.enabled && !row.enabled()) {
                memory->HidePageTab(tab, record);
            } else {
                // The tab must be shown before the reload, which looks the page up by its shown
                // position.
                if (row.enabled)
                    memory->ShowPageTab(tab, record);
                if (hooks.reloadMemory)
                    hooks.reloadMemory(memory->GetPageView(tab));
                ++tab;
            }
            ++record;
        }
    }
    // Nothing when the Log pane does not exist.
    if (options & kBarOptionLog)
        host.SendLogPaneCode(kPaneClear);
    TabbedPages* registers = host.Pages(DockBar::Register);
    // The register windows of option 0x01 lay their items out again.
    if (registers && (options & kBarOptionRegisterViews))
        for (int i = 0; i < registers->ShownPageCount(); ++i)
            if (auto* view = qobject_cast<RegView*>(registers->GetPageView(i)))
                view->Refresh();
    // Pages of these bars that are not grids may be passed too; the installed hook casts the
    // widget and ignores them.
    if (hooks.refreshRows) {
        for (TabbedPages* bar : {registers, host.Pages(DockBar::Watch)})
            if (bar)
                for (int i = 0; i < bar->ShownPageCount(); ++i)
                    hooks.refreshRows(bar->GetPageView(i));
    }
    QDockWidget* disassembly = host.Bar(DockBar::Disassembly);
    if ((options & kBarOptionDisassembly) && disassembly && !disassembly->isHidden() && hooks.showDisassemblyAtPc)
        hooks.showDisassemblyAtPc();
}

void UiRefreshVariablePages()
{
    const DebugPageHooks& hooks = UiDebugPageHooks();
    BarHost& host = UiBarHost();
    TabbedPages* variable = host.Pages(DockBar::Variable);
    if (!variable || !hooks.refreshRows)
        return;
    // Page 1 is refreshed only while its option is on; page 0 always is.
    if (host.BarOptions() & kBarOptionLocalPage)
        hooks.refreshRows(variable->GetPageView(1));
    hooks.refreshRows(variable->GetPageView(0));
}

void UiRefreshDebugViews()
{
    g_TraceRingsReset = 0;
    UiRefreshVariablePages();
    TabbedPages* variable = UiBarHost().Pages(DockBar::Variable);
    if (variable && variable->Box()) {
        QComboBox* box = variable->Box();
        // Keeps the refill from announcing index changes. Entry 0 is selected afterwards, so an
        // entry the user chose earlier does not stay selected.
        const QSignalBlocker quiet(box);
        box->clear();
        if (UiDebugPageHooks().callStack)
            for (const std::string& entry : UiDebugPageHooks().callStack())
                box->addItem(UiText(entry));
        if (box->count() > 0)
            box->setCurrentIndex(0);
    }
    UiRedrawDebugBars();
    if (UiDebugPageHooks().refreshDisassembly)
        UiDebugPageHooks().refreshDisassembly();
}

void UiRedrawDebugBars()
{
    BarHost& host = UiBarHost();
    // Only the content window of a bar that is not hidden is repainted; update() queues a paint
    // and recounts no rows.
    for (DockBar bar : {DockBar::Memory, DockBar::Variable, DockBar::Watch, DockBar::Register})
        if (TabbedPages* pages = host.Pages(bar); pages && !pages->Dock()->isHidden())
            if (QWidget* view = pages->GetContentWindow())
                view->update();
}

void UiAddWatch(const char* expression)
{
    TabbedPages* watch = UiBarHost().Pages(DockBar::Watch);
    if (!expression || !watch)
        return;
    if (UiDebugPageHooks().appendWatch)
        UiDebugPageHooks().appendWatch(watch->GetContentWindow(), expression);
    // A hidden Watch bar is opened so that the added expression can be seen.
    if (watch->Dock()->isHidden())
        watch->Dock()->show();
}

void UiShowCallTreePage()
{
    if (g_CallTreePageIndex != -1)
        UiBarHost().SelectBarPage(DockBar::Workspace, g_CallTreePageIndex, 1);
}

