// The RAM allocation by call tree on a large program: procedures each with a local variable, in levels of 100,
// every procedure calling `fan` procedures of the next level (a dense call graph without loops, 20 levels deep
// for 2,000 procedures), the main code calling the first level. The
// procedure records are made the way PROC, the local declaration, the calls and ENDP leave them; only the
// allocation (the procedure table and the placement) is timed. Its time grows with the number of calls, not with
// the number of paths through the graph (which grows exponentially with the depth).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/flow/flow_compiler.h"
#include "asm/decl/procedures.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "asm/expr/user_types.h"
#include "builder/build_driver.h"
#include "builder/ram_allocation.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"

namespace {

constexpr int kLevelWidth = 100;

// The procedures that procedure i calls: `fan` distinct ones of the next level (13 is prime to the level width).
std::vector<int> CalleesOf(int i, int procedures, int fan)
{
    std::vector<int> callees;
    const int next = (i / kLevelWidth + 1) * kLevelWidth;
    for (int k = 0; k < fan && k < kLevelWidth; ++k) {
        const int j = next + (i * 7 + k * 13) % kLevelWidth;
        if (j < procedures)
            callees.push_back(j);
    }
    return callees;
}

// Makes the program's procedures, the last one first, so that every callee exists when its callers are made.
void MakeProgram(int procedures, int fan)
{
    BuildResetAssembler();
    std::vector<SymbolRecord*> procs(static_cast<size_t>(procedures), nullptr);
    for (int i = procedures - 1; i >= 0; --i) {
        const std::string name = "P" + std::to_string(i);
        SymbolRecord* s = AsmDefineSymbol(name.c_str());
        s->kind = kSymProc;
        AsmFlowBeginRoutine();
        AsmMakeProcBlock(s, kProcMakeDefined);
        const std::string local = "t" + std::to_string(i);
        AsmDeclareProcLocal(local.c_str(), kTypeByte, 0);
        if (SymbolRecord* t = AsmFindSymbolOfKind(local.c_str(), kSymProcLocal))
            t->flags |= kSymFlagReferenced;
        for (int j : CalleesOf(i, procedures, fan))
            AsmNoteProcCall(procs[static_cast<size_t>(j)]);
        ProcBlock* block = AsmProcBlockOf(s);
        block->frameSize = static_cast<uint16_t>(g_Flow.largestFrame);
        block->endAddress = block->startAddress;
        g_Procs.current = 0;
        g_Procs.currentNumber = 0;
        g_Tok.curProcScope = 0;
        AsmFlowEndRoutine();
        procs[static_cast<size_t>(i)] = s;
    }
    for (int i = 0; i < kLevelWidth && i < procedures; ++i)
        AsmNoteProcCall(procs[static_cast<size_t>(i)]);
}

void RamAllocation(benchmark::State& state)
{
    if (!ImgImageReady() && !ImgAllocateImage()) {
        state.SkipWithError("no program image");
        return;
    }
    const int procedures = static_cast<int>(state.range(0));
    const int fan = static_cast<int>(state.range(1));
    // A chip with RAM up to the register area of the top page, so that every variable finds room.
    ChipAttributes::RamSize = 0xE00;
    for (auto _ : state) {
        state.PauseTiming();
        MakeProgram(procedures, fan);
        state.ResumeTiming();
        LinkBuildProcTable();
        LinkAllocateProcVariables(0);
        if (!g_Report.asmOutputValid) {
            state.SkipWithError("the allocation failed");
            return;
        }
    }
    int64_t calls = 0;
    for (int i = 0; i < procedures; ++i)
        calls += static_cast<int64_t>(CalleesOf(i, procedures, fan).size());
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["calls_per_second"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(RamAllocation)
    ->Args({2000, 4})
    ->Args({2000, 16})
    ->Args({2000, 64})
    ->Args({8000, 16})
    ->Unit(benchmark::kMillisecond);
