// The variable and watch grids: a Watch page of 65,536 rows (ROM words) scrolled by a page and repainted, an array
// of 65,535 elements opened with Enter, and the lists resolved at a session's start (four watch pages of 100 names,
// and the "All" and "DS" pages) on a program with 10,000 symbols. The goals are under 5 ms for a page scroll with
// its repaint, under 50 ms for opening the array and under 50 ms for the session start's resolve.
//
// No chip has the RAM for such an array, so the opened row is a member list built as the watch layer builds one for
// an array member of a typed symbol: plain bytes (no member type), one byte per element. Its element count is the
// item's 16-bit count, so 65,535 elements is the largest array a row can open.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <string>
#include <vector>

#include "support/offscreen_app.h"
#include "support/source_folder.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "chip/program_image.h"
#include "debugger/target_values.h"
#include "debugger/ui/auto_view.h"
#include "debugger/watch_lists.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "platform/run_state.h"

namespace {

constexpr int kRows = 65536;
constexpr int kSymbols = 10000;
constexpr int kDataLabels = 64;

// Watch 1 holding the rows given, shown offscreen during a session; null (the benchmark skipped) without a
// program image.
AutoView* ShowWatchPage(benchmark::State& state, std::vector<WatchItem> items, std::vector<std::string> names)
{
    BenchOffscreenApp();
    if (!ImgImageReady() && !ImgAllocateImage()) {
        state.SkipWithError("no program image");
        return nullptr;
    }
    g_DebugSessionOpen = 1;
    g_WatchItems[0] = std::move(items);
    g_WatchNames[0] = std::move(names);
    AutoView* view = DbgCreateGridPage(4);
    view->resize(480, 640);
    view->show();
    QApplication::processEvents();
    view->RefreshRows();
    return view;
}

void CloseWatchPage(AutoView* view)
{
    delete view;
    g_WatchItems[0].clear();
    g_WatchNames[0].clear();
    g_DebugSessionOpen = 0;
}

void BM_WatchPageScrollAndRepaint(benchmark::State& state)
{
    std::vector<WatchItem> items;
    std::vector<std::string> names;
    for (int i = 0; i < kRows; ++i) {
        WatchItem item;
        item.SetKind(kWiAddress);
        item.target = TargetAddressOf(kSpaceRomWord, static_cast<uint32_t>(i));
        items.push_back(item);
        names.push_back(std::string("ROM").append(std::to_string(i)));
    }
    AutoView* view = ShowWatchPage(state, std::move(items), std::move(names));
    if (!view)
        return;
    const int page = view->View().pageRows;
    const int last = view->verticalScrollBar()->maximum();
    int top = 0;
    for (auto _ : state) {
        top = top + page > last ? 0 : top + page;
        view->ScrollToRow(top);
        view->viewport()->repaint();
    }
    state.counters["rows"] = view->View().rowCount;
    state.counters["page"] = page;
    CloseWatchPage(view);
}
BENCHMARK(BM_WatchPageScrollAndRepaint)->Unit(benchmark::kMillisecond);

void BM_OpenArrayWithEnter(benchmark::State& state)
{
    WatchItem array;
    array.SetKind(kWiMemberList);
    array.index = 0xFFFF;  // the element count
    array.elementSize = 1;
    AutoView* view = ShowWatchPage(state, {array}, {"Table"});
    if (!view)
        return;
    const auto enter = [view] {
        view->View().currentRow = 0;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        view->viewport()->repaint();
    };
    for (auto _ : state) {
        enter();
        state.PauseTiming();
        if (view->View().rowCount != 0x10000)
            state.SkipWithError("the array did not open into its elements");
        enter();  // closed again for the next open
        state.ResumeTiming();
    }
    state.counters["elements"] = 0xFFFF;
    CloseWatchPage(view);
}
BENCHMARK(BM_OpenArrayWithEnter)->Unit(benchmark::kMillisecond);

// The program: 10,000 symbols, of which 64 one-byte data labels and the rest EQU constants.
void BM_ResolveListsAtSessionStart(benchmark::State& state)
{
    if (!ImgImageReady() && !ImgAllocateImage()) {
        state.SkipWithError("no program image");
        return;
    }
    AppInitProgramFolder();
    const BenchSourceFolder folder("gridsbench", "GRIDS.ASM", BenchProgramWithManySymbols(kSymbols, kDataLabels, 1));
    if (folder.source.empty()) {
        state.SkipWithError("cannot write the source");
        return;
    }
    g_TargetPath = folder.source;
    g_BuildWriteOutputs = 1;
    BuildAssemble(1, 1, 0);
    if (!g_LastBuildOk) {
        state.SkipWithError("the source did not build");
        return;
    }
    g_DebuggerMode = 1;
    for (int k = 0; k < kWatchPages; ++k) {
        g_WatchNames[k].clear();
        for (int i = 0; i < 100; ++i)
            g_WatchNames[k].push_back(std::string(i % 2 ? "V" : "K")
                                          .append(std::to_string(i % 2 ? (k * 100 + i) % kDataLabels : k * 100 + i)));
    }
    for (auto _ : state) {
        g_RegisterRebuild = 1;
        DbgResolveWatchLists();
        benchmark::DoNotOptimize(g_IoDataItems.size());
    }
    state.counters["all"] = static_cast<double>(g_IoAllItems.size());
    state.counters["ds"] = static_cast<double>(g_IoDataItems.size());
    for (int k = 0; k < kWatchPages; ++k)
        g_WatchNames[k].clear();
    g_DebuggerMode = 0;
}
BENCHMARK(BM_ResolveListsAtSessionStart)->Unit(benchmark::kMillisecond);

}  // namespace
