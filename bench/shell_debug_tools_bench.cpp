// The debugger's tools at their sizes: Fill RAM over 16,384 bytes (goal: under 20 ms), the Search Symbol dialog's
// list of 10,000 code labels (goal: under 50 ms to fill) and the register window's layout of 200 registers (goal:
// under 1 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "asm/expr/symbol_query.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "debugger/core_install.h"
#include "debugger/fill_ram.h"
#include "debugger/register_view_state.h"
#include "debugger/ui/search_symbol_dlg.h"
#include <QComboBox>
#include "platform/paths.h"
#include "platform/run_state.h"
#include "support/offscreen_app.h"

namespace {

// One assembled program of 10,000 labels serves all three benchmarks: the first to run builds it
// through Program(), and each skips itself when that build failed. The RAM fill goes through the
// debugger's fill routine with canned input, the symbol list is filled by constructing the dialog
// anew in every iteration, and the register layout works on names and addresses made up here. The
// loops only do the work; its result is checked after them.
constexpr int kLabels = 10000;

// A program with 10,000 code labels, built once in a folder of its own (removed at the end).
struct BuiltProgram {
    std::string dir;
    bool ok = false;
    // Every early return leaves ok false, which is how the benchmarks learn that there is no
    // program to use.
    BuiltProgram()
    {
        CoreInstall();
        if (!ImgImageReady() && !ImgAllocateImage())
            return;
        AppInitProgramFolder();
        char pattern[] = "/tmp/k7toolsbench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        // Set only once mkdtemp has made the folder, so the destructor removes nothing when the
        // constructor gave up earlier.
        dir = pattern;
        std::string text = "        CHIP    QL3P7077\n.CODE\n        ORG     0\n        JMP     L0\n        ORG     8\n";
        // The labels stand on lines without code, so L0 to L9999 all get address 8, that of the
        // NOP, and the image holds only a few words however many labels there are.
        for (int i = 0; i < kLabels; ++i)
            text += "L" + std::to_string(i) + ":\n";
        text += "        NOP\n        JMP     L0\n";
        const std::string path = dir + "/TOOLS.ASM";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            return;
        const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        std::fclose(f);
        if (!written)
            return;
        g_TargetPath = path;
        BuildAssemble(1, 1, 0);
        ok = g_LastBuildOk != 0;
    }
    ~BuiltProgram()
    {
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
    }
};

BuiltProgram& Program()
{
    // Built on the first call, so a run filtered to one benchmark still gets its program, and the
    // build stays outside the timed loops. A failed build is not tried again.
    static BuiltProgram program;
    return program;
}

void BM_FillRam16K(benchmark::State& state)
{
    if (!Program().ok) {
        state.SkipWithError("the program did not build");
        return;
    }
    const uint32_t ramSize = ChipAttributes::RamSize;
    // 0x4000 is the 16,384 bytes of the goal. The old size is put back after the loop because the
    // other benchmarks share this global.
    ChipAttributes::RamSize = 0x4000;
    g_DebugSessionOpen = 1;
    int filled = 0;
    for (auto _ : state) {
        // The lambda takes the place of the user's input and accepts it at once. The results are
        // summed, so the check below holds only if the calls returned 1 on average.
        filled += DbgRunFillRam([](FillRamInput& in) {
            in = {"0", "4000", "A5", kFillByData, ""};
            return true;
        });
    }
    ChipAttributes::RamSize = ramSize;
    g_DebugSessionOpen = 0;
    if (filled != static_cast<int>(state.iterations()))
        state.SkipWithError("a fill was refused");
    state.SetItemsProcessed(state.iterations() * 0x4000);
}
BENCHMARK(BM_FillRam16K)->Unit(benchmark::kMillisecond);

void BM_SearchSymbolList10000(benchmark::State& state)
{
    BenchOffscreenApp();
    if (!Program().ok) {
        state.SkipWithError("the program did not build");
        return;
    }
    int names = 0;
    for (auto _ : state) {
        std::string caption1, caption2;
        AsmBeginSymbolSearch(0, &caption1, &caption2);
        CSearchSymbolDlg dialog(caption1, caption2, 0);
        names = dialog.NameCombo()->count();
        benchmark::DoNotOptimize(names);
    }
    if (names < kLabels)
        state.SkipWithError("the list misses labels");
}
BENCHMARK(BM_SearchSymbolList10000)->Unit(benchmark::kMillisecond);

void BM_RegisterWindowLayout200(benchmark::State& state)
{
    if (!Program().ok) {
        state.SkipWithError("the program did not build");
        return;
    }
    std::vector<std::string> names;
    std::vector<uint32_t> addresses;
    for (int i = 0; i < 200; ++i) {
        names.push_back("R" + std::to_string(i));
        addresses.push_back(static_cast<uint32_t>(i));
    }
    // The view keeps pointers to both vectors, so they are declared before it and outlive it.
    RegViewState view;
    view.names = &names;
    view.addresses = &addresses;
    g_DebugSessionOpen = 1;
    // The same view is laid out repeatedly, so a layout that added to the previous one would end
    // with more than 200 items and fail the check.
    for (auto _ : state)
        benchmark::DoNotOptimize(view.Layout(800, 600, 8, 16));
    g_DebugSessionOpen = 0;
    if (view.items.size() != 200)
        state.SkipWithError("not every register was laid out");
}
BENCHMARK(BM_RegisterWindowLayout200)->Unit(benchmark::kMicrosecond);

}  // namespace
