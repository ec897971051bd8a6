// The call-graph analysis of a finished program image: the trace from both entries, the unused-code scan, the
// interrupt routine's worst-case cycles, the procedure calls for the RAM allocation, the levels and the deepest
// chain. Its time must grow with the calls and words of the program, not with the number of paths through it.
//
// The generated program has N routines in a chain from 20H, seven words each: a skip, a conditional jump over the
// first call, and three calls to the next routine (every 32nd routine calls the one seven further down with its
// last call instead), then a return. Each routine has two ways through it and two calls to the next on each way,
// so the paths from an entry multiply by four with every routine. The main program and the interrupt routine both
// call the first routine, and every routine is a procedure. N = 2,000 is as dense a graph as the node pool holds
// (one node per routine and one per call edge).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "asm/base/asm_globals.h"
#include "asm/flow/node_pool.h"
#include "asm/base/report.h"
#include "builder/call_depth.h"
#include "builder/call_graph.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/ide_services.h"

namespace {

constexpr uint32_t kCodeSize = 0x4000;
constexpr uint32_t kFirst = 0x20;
constexpr uint32_t kRoutineWords = 7;

int g_calls = 0;

void Word(uint32_t address, uint16_t word)
{
    *ImgGetCodeWordPtr(address) = word;
    ImgGetSourceRecord(address)->Set(0, address + 1);
}

uint32_t RoutineAt(int n)
{
    return kFirst + static_cast<uint32_t>(n) * kRoutineWords;
}

void GenerateProgram(int routines)
{
    for (uint32_t a = 0; a < kCodeSize; ++a)
        ImgGetSourceRecord(a)->Clear();
    g_ChipRecord.codeSize = kCodeSize;
    Word(0x00, 0x8000 | 0x10);
    Word(0x08, static_cast<uint16_t>(0xC000 | kFirst));
    Word(0x09, 0x0F00);
    Word(0x10, static_cast<uint16_t>(0xC000 | kFirst));
    Word(0x11, 0x8000 | 0x11);
    for (int n = 0; n < routines; ++n) {
        const uint32_t r = RoutineAt(n);
        if (n + 1 == routines) {
            Word(r, 0x0E00);
            continue;
        }
        const uint16_t next = static_cast<uint16_t>(0xC000 | RoutineAt(n + 1));
        const bool cross = n % 32 == 0 && n + 7 < routines;
        Word(r + 0, 0x0601);                                            // CMPRS A,#1
        Word(r + 1, static_cast<uint16_t>(0x8000 | (r + 4)));           // JMP over the first call
        Word(r + 2, next);
        Word(r + 3, static_cast<uint16_t>(0x8000 | (r + 5)));           // JMP to the last two calls
        Word(r + 4, next);
        Word(r + 5, cross ? static_cast<uint16_t>(0xC000 | RoutineAt(n + 7)) : next);
        Word(r + 6, 0x0E00);                                            // RET
    }
}

void InstallProcedureHooks(int routines)
{
    static int count = 0;
    count = routines;
    g_CallDepthHooks.buildProcTable = nullptr;
    g_CallDepthHooks.markProcEntries = [](uint16_t* marks, uint32_t size) {
        for (int n = 0; n < count; ++n)
            if (RoutineAt(n) < size)
                marks[RoutineAt(n)] = static_cast<uint16_t>(n + 1);
    };
    g_CallDepthHooks.addProcCall = [](uint32_t, uint32_t) { ++g_calls; };
}

template <void (*Analyse)()>
void Run(benchmark::State& state)
{
    const int routines = static_cast<int>(state.range(0));
    GenerateProgram(routines);
    const CallDepthHooks saved = g_CallDepthHooks;
    InstallProcedureHooks(routines);
    for (auto _ : state) {
        state.PauseTiming();
        PoolReset();
        g_CallGraph.root = 0;
        g_Report = ReportState{};
        UiClearBuildPane();
        g_calls = 0;
        state.ResumeTiming();
        Analyse();
    }
    if (g_calls == 0)
        state.SkipWithError("no procedure call was collected");
    state.counters["proc_calls"] = g_calls;
    state.counters["graph_nodes"] = g_NodePool.used;
    state.SetItemsProcessed(state.iterations() * routines);
    g_CallDepthHooks = saved;
    for (uint32_t a = 0; a < kCodeSize; ++a)
        ImgGetSourceRecord(a)->Clear();
    PoolReset();
    g_CallGraph.root = 0;
}

void BM_AnalyseWithReports(benchmark::State& state)
{
    Run<BuildAnalyseStackDepth>(state);
}
void BM_CollectForAllocation(benchmark::State& state)
{
    Run<BuildCollectCallGraph>(state);
}

BENCHMARK(BM_AnalyseWithReports)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectForAllocation)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
