// Values by name after a stop, on a program with 10,000 symbols: a data tip (goal: under 1 ms) cycling over the
// kinds of names a user rests the mouse on, and the Auto items collected at the PC (goal: under 0.2 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "chip/program_image.h"
#include "debugger/auto_items.h"
#include "debugger/data_tip_text.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "support/source_folder.h"

namespace {

constexpr int kSymbols = 10000;
constexpr int kDataLabels = 16;
constexpr int kCodeLabels = 100;

// Builds the program once for every benchmark of this file.
bool BuildOnce()
{
    static bool built = false;
    static bool tried = false;
    if (tried)
        return built;
    tried = true;
    if (!ImgImageReady() && !ImgAllocateImage())
        return false;
    AppInitProgramFolder();
    static const BenchSourceFolder folder("watchbench", "WATCH.ASM",
                                          BenchProgramWithManySymbols(kSymbols, kDataLabels, 4, kCodeLabels));
    if (folder.source.empty())
        return false;
    g_Cfg.report = 1;
    g_TargetPath = folder.source;
    g_BuildWriteOutputs = 1;
    BuildAssemble(1, 1, 0);
    built = g_LastBuildOk != 0;
    g_DebugInfoLoaded = 1;
    return built;
}

void BM_DataTip(benchmark::State& state)
{
    if (!BuildOnce()) {
        state.SkipWithError("the source did not build");
        return;
    }
    const std::vector<std::string> words = {"K9000", "V3", "V5[2]", "V1.3", "F0", "L42", "nothing", "V7"};
    size_t next = 0;
    for (auto _ : state) {
        std::string tip = DbgBuildHoverText(words[next], g_TargetPath, 20);
        benchmark::DoNotOptimize(tip.data());
        next = next + 1 == words.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataTip)->Unit(benchmark::kMicrosecond);

void BM_CollectAutoItems(benchmark::State& state)
{
    if (!BuildOnce()) {
        state.SkipWithError("the source did not build");
        return;
    }
    g_DebuggerMode = 1;
    uint32_t pc = 8;
    for (auto _ : state) {
        DbgCollectAutoItems(pc);
        benchmark::DoNotOptimize(g_AutoItems.data());
        pc = pc + 3 >= 8 + 3 * kCodeLabels ? 8 : pc + 3;
    }
    g_DebuggerMode = 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CollectAutoItems)->Unit(benchmark::kMicrosecond);

}  // namespace
