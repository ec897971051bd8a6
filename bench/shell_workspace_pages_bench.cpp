// The Workspace bar's pages after a build: the file page of a project of 1,000 sources and headers with their
// include files, and the call page of a call graph of 2,000 routines. The goal is under 100 ms for each fill.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/offscreen_app.h"
#include "asm/flow/node_pool.h"
#include "builder/build_globals.h"
#include "builder/call_graph.h"
#include "builder/ui/workspace_call_view.h"
#include "builder/ui/workspace_file_view.h"

namespace {

void BM_FileViewAfterBuild(benchmark::State& state)
{
    BenchOffscreenApp();
    g_TargetPath = "/bench/BIG.PRJ";
    g_Project = ProjectState{};
    g_Project.open = 1;
    g_Project.folder = "/bench/";
    std::vector<std::string> files;
    for (int i = 0; i < 800; ++i)
        g_Project.sourceFiles.push_back("/bench/src/S" + std::to_string(i) + ".ASM");
    for (int i = 0; i < 200; ++i)
        g_Project.headerFiles.push_back("/bench/inc/H" + std::to_string(i) + ".INC");
    files = g_Project.sourceFiles;
    for (int i = 0; i < 300; ++i)
        files.push_back("/bench/lib/I" + std::to_string(i) + (i % 10 ? ".INC" : ".LIB"));
    File_View page;
    for (auto _ : state) {
        page.CollectIncludeFiles(files);
        benchmark::DoNotOptimize(page.topLevelItemCount());
    }
    g_Project = ProjectState{};
    g_TargetPath.clear();
}
BENCHMARK(BM_FileViewAfterBuild)->Unit(benchmark::kMillisecond);

void BM_CallTreeAfterBuild(benchmark::State& state)
{
    BenchOffscreenApp();
    g_TargetPath = "/bench/BIG.PRJ";
    PoolReset();
    g_CallGraph.root = 0;
    // The reset entry calls 1,000 routines in a chain of fans: routine k calls k+1 and k+2; the interrupt entry
    // another 1,000 alike; the last of each calls back to the first, closing a loop.
    const uint16_t root = g_CallGraph.SetRoot(-1);
    for (int32_t entry : {0, 8}) {
        const uint16_t top = CallGraphAddCall(root, -1, entry);
        std::vector<uint16_t> nodes;
        uint16_t prev = top;
        for (int i = 0; i < 1000; ++i) {
            prev = CallGraphAddCall(prev, 0, 0x100 + entry * 0x1000 + i);
            nodes.push_back(prev);
        }
        CallGraphAddEdge(nodes.back(), 0, nodes.front());
    }
    Call_View page;
    for (auto _ : state) {
        page.BuildCallTree();
        benchmark::DoNotOptimize(page.topLevelItemCount());
    }
    PoolReset();
    g_CallGraph.root = 0;
    g_TargetPath.clear();
}
BENCHMARK(BM_CallTreeAfterBuild)->Unit(benchmark::kMillisecond);

}  // namespace
