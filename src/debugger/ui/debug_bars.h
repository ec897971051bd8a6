// The debugger's docking bars brought up to date: on entering the debugging layout, after each stop, and the watch
// that the editor adds. The bars are the main frame's; their pages are the debugger's views.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// A row of the memory pages: its caption and, for a page that some chips lack, whether it shows now.
struct MemoryPageRow {
    const char* name;
    std::function<bool()> enabled;  // empty: always there
};
// The memory pages (the debugger's memory access puts its rows here; until then every page is always there).
std::vector<MemoryPageRow>& UiMemoryPageRows();

// What the debugger's views do on the pages, once they exist; each is empty until then.
struct DebugPageHooks {
    std::function<void(QWidget* view)> refreshRows;       // a grid page's rows recounted
    std::function<void(QWidget* view)> reloadMemory;      // a memory page read again from its source
    std::function<void(QWidget* view, const std::string&)> appendWatch;
    std::function<void()> showDisassemblyAtPc;
    std::function<void()> refreshDisassembly;             // after a stop: the listing's view to the PC
    std::function<std::vector<std::string>()> callStack;  // the call-stack entries' texts
};
DebugPageHooks& UiDebugPageHooks();

// Cleared by each refresh of the debugger's bars: the next read of the trace page resets the trace and RAM-access
// rings, then sets it.
extern int g_TraceRingsReset;

void UiRefreshSimuBars();
void UiRefreshDebugViews();
void UiRefreshVariablePages();
void UiRedrawDebugBars();
void UiAddWatch(const char* expression);
void UiShowCallTreePage();
