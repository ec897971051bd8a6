// The value layer as the variable and memory grids call it at every paint: one read of a target value with its
// display name, on a program with 10,000 symbols (16 data labels of 4 bytes, the rest EQU constants), cycling over
// RAM bytes inside and outside the labels, bit fields and a register's bits. The goal is under 2 microseconds a
// read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "asm/base/symbols.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "chip/program_image.h"
#include "debugger/target_values.h"
#include "debugger/target_values_ram.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "support/source_folder.h"

namespace {

constexpr int kSymbols = 10000;
constexpr int kDataLabels = 16;

void BM_ReadValueWithName(benchmark::State& state)
{
    if (!ImgImageReady() && !ImgAllocateImage()) {
        state.SkipWithError("no program image");
        return;
    }
    AppInitProgramFolder();
    const BenchSourceFolder folder("valuesbench", "VALUES.ASM", BenchProgramWithManySymbols(kSymbols, kDataLabels, 4));
    if (folder.source.empty()) {
        state.SkipWithError("cannot write the source");
        return;
    }
    g_Cfg.report = 1;
    g_TargetPath = folder.source;
    g_BuildWriteOutputs = 1;
    BuildAssemble(1, 1, 0);
    if (!g_LastBuildOk) {
        state.SkipWithError("the source did not build");
        return;
    }
    std::vector<uint32_t> addresses;
    for (uint32_t a = 0; a < 0x80; ++a)
        addresses.push_back(a);  // plain bytes, in and outside the labels
    for (uint32_t a = 0x20; a < 0x60; a += 3)
        addresses.push_back(TargetBitField(a, static_cast<int>(a % 8), 1));
    for (int bit = 0; bit < 8; ++bit)
        addresses.push_back(TargetBitField(0x86, bit, 1));  // PFLAG: the register's bit names
    size_t next = 0;
    std::string name;
    for (auto _ : state) {
        int info = 0;
        benchmark::DoNotOptimize(DbgReadTargetValue(addresses[next], &name, &info));
        benchmark::DoNotOptimize(name.data());
        next = next + 1 == addresses.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadValueWithName)->Unit(benchmark::kNanosecond);

}  // namespace
