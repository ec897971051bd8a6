// Source lines per second of the assembler on large generated programs for the QL3P7077: the CHIP statement
// (which compiles and loads the chip's symbol file) and then instructions matched against the chip's syntax graph,
// labels, anonymous labels, expressions and comments, read from a file through one source pass as a build reads
// it. The program folder is the one beside this executable (the build copies data/ there).
//
// Run with 100k and 1M lines; the time per line of the two should be the same when the cost grows linearly with
// the size (the "per_line_ns" counter shows it). Past the chip's ROM the words are counted but no longer stored,
// which changes nothing in the matching and evaluation that the benchmark measures.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "asm/asm_globals.h"
#include "asm/assembly_pass.h"
#include "asm/report.h"
#include "build/build_driver.h"
#include "build/build_globals.h"
#include "chip/program_image.h"
#include "platform/paths.h"

namespace {

// Named labels: the first blocks define them, later blocks jump back to them. Their number stays the same for every
// size, so that a bigger source costs more lines and not longer symbol-table buckets (the name hash has a fixed
// 1024 buckets).
constexpr int kNamedLabels = 512;

// One block of eight lines: a label (named in the first blocks, anonymous after them), immediates with
// expressions, a bank-0 register move, a backward jump and call, an anonymous label with its backward jump, and
// comments.
std::string GenerateSource(int lines)
{
    std::string s = "        CHIP    QL3P7077\n";
    s.reserve(static_cast<size_t>(lines) * 36);
    char buf[128];
    for (int i = 1; i < lines; ++i) {
        const int block = i / 8;
        switch (i % 8) {
        case 0:
            if (block < kNamedLabels)
                std::snprintf(buf, sizeof buf, "Loop_%d:  MOV     A, #(%d + 3) & 0FFH   ; load\n", block, i & 0x7F);
            else
                std::snprintf(buf, sizeof buf, "@@:     MOV     A, #(%d + 3) & 0FFH   ; load\n", i & 0x7F);
            break;
        case 1:
            std::snprintf(buf, sizeof buf, "        ADD     A, #%d\n", i & 0xFF);
            break;
        case 2:
            std::snprintf(buf, sizeof buf, "        B0MOV   0x8%d, #0%02XH\n", i & 7, (i * 7) & 0xFF);
            break;
        case 3:
            std::snprintf(buf, sizeof buf, "@@:     CMPRS   A, #%d * 2\n", i & 0x3F);
            break;
        case 4:
            s += "        JMP     @B                 // back to the compare\n";
            continue;
        case 5:
            std::snprintf(buf, sizeof buf, "        CALL    Loop_%d\n", block % kNamedLabels);
            break;
        case 6:
            s += "        NOP\n";
            continue;
        default:
            std::snprintf(buf, sizeof buf, "        JMP     Loop_%d + 1\n", (block / 2) % kNamedLabels);
            break;
        }
        s += buf;
    }
    return s;
}

struct SourceFile {
    std::string path;
    explicit SourceFile(int lines)
    {
        char pattern[] = "/tmp/k7asmbench-XXXXXX.ASM";
        const int fd = mkstemps(pattern, 4);
        path = pattern;
        const std::string text = GenerateSource(lines);
        if (fd >= 0) {
            const ssize_t written = write(fd, text.data(), text.size());
            (void)written;
            close(fd);
        }
    }
    ~SourceFile() { std::remove(path.c_str()); }
};

void AssembleLines(benchmark::State& state)
{
    if (!ImgImageReady() && !ImgAllocateImage()) {
        state.SkipWithError("no program image");
        return;
    }
    AppInitProgramFolder();
    const int lines = static_cast<int>(state.range(0));
    const SourceFile source(lines);
    g_BuildListing = 0;
    for (auto _ : state) {
        BuildResetAssembler();
        BuildResetChipState();
        AsmAssembleFile(source.path.c_str(), kPassSource);
        benchmark::DoNotOptimize(g_LocationCounter);
    }
    if (g_LocationCounter < static_cast<uint32_t>(lines) * 7 / 8)
        state.SkipWithError("the source did not assemble");
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["per_line_ns"] = benchmark::Counter(static_cast<double>(lines) * 1e-9,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

BENCHMARK(AssembleLines)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
