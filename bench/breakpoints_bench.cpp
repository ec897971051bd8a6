// The breakpoint table on a full 64K-word image, every word a line of its own: F9 on the last line (set and
// removed again, each a scan of the whole image) must answer in well under a millisecond, and re-applying 255
// breakpoints at a reset (every break byte cleared, every row armed by a scan of its line) in under 10 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "asm/base/asm_globals.h"
#include "chip/program_image.h"
#include "debugger/breakpoints.h"
#include "platform/run_state.h"

namespace {

const std::string kSource = "/bench/BIG.ASM";

void FullImage()
{
    for (uint32_t a = 0; a < kCodeAddressCount; ++a)
        ImgGetSourceRecord(a)->Set(0, a + 1);
    g_Emit.highestEmitted = kCodeAddressCount;
    g_AsmSourceFiles = {kSource};
    g_DebugInfoLoaded = 1;
    g_BreakpointsUnbound = 0;
    DbgClearAllBreakpoints();
}

void BM_ToggleOnTheLastLine(benchmark::State& state)
{
    FullImage();
    const int line = static_cast<int>(kCodeAddressCount);
    for (auto _ : state) {
        int entry = 0;
        benchmark::DoNotOptimize(DbgToggleBreakpoint(kSource, line, &entry, 0));
        benchmark::DoNotOptimize(DbgToggleBreakpoint(kSource, line, &entry, 0));
    }
    state.SetLabel("set and removed");
}
BENCHMARK(BM_ToggleOnTheLastLine)->Unit(benchmark::kMicrosecond);

void BM_ReapplyAFullTable(benchmark::State& state)
{
    FullImage();
    for (int k = 0; k < kBreakpointRows; ++k) {
        int entry = 0;
        DbgToggleBreakpoint(kSource, 1 + k * 256, &entry, 0);
        if (k % 9 == 1)  // 29 count triggers: within the 31 counted slots
            g_BreakpointTable[entry - 1].type = kBreakCountTrigger;
    }
    for (auto _ : state)
        DbgReapplyBreakpoints();
}
BENCHMARK(BM_ReapplyAFullTable)->Unit(benchmark::kMillisecond);

}  // namespace
