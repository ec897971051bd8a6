// Source lines per second of the assembler on large generated programs for the QL3P7077: the CHIP statement
// (which compiles and loads the chip's symbol file) and then instructions matched against the chip's syntax graph,
// labels, anonymous labels, expressions and comments, read from a file through one source pass as a build reads
// it. The program folder is the one beside this executable (the build copies data/ there). The listed variant
// copies every line into the temporary listing as a build with a listing does.
//
// Run with 100k and 1M lines; the time per line of the two should be the same when the cost grows linearly with
// the size (the "per_line_ns" counter and the linear fit show it). Past the chip's ROM the words are counted but no longer stored,
// which changes nothing in the matching and evaluation that the benchmark measures.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/front/listing.h"
#include "asm/base/report.h"
#include "builder/build_driver.h"
#include "chip/program_image.h"
#include "platform/paths.h"

namespace {

// One block of eight lines: a new named label with an immediate expression, an immediate, a bank-0 register move,
// an anonymous label with its backward jump, a call of an earlier label, a NOP and a jump into an earlier block,
// with comments. Every block defines a label that no block before it had, so that the symbol table grows with the
// source as it does in a real program (a 1M-line source ends with 125000 labels in the name hash's fixed 1024
// buckets). The program is far bigger than the 14-bit address field of JMP and CALL, so the targets are masked to
// it: the references, their lookups and their evaluation cost what they cost in a program that fits.
std::string GenerateSource(int lines)
{
    std::string s = "        CHIP    QL3P7077\n";
    s.reserve(static_cast<size_t>(lines) * 36);
    char buf[128];
    for (int i = 0; i + 1 < lines; ++i) {
        const int block = i / 8;
        switch (i % 8) {
        case 0:
            std::snprintf(buf, sizeof buf, "Loop_%d:  MOV     A, #(%d + 3) & 0FFH   ; load\n", block, i & 0x7F);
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
            s += "        JMP     @B & 3FFFH         // back to the compare\n";
            continue;
        case 5:
            // A recent label and, every other block, one from far back.
            std::snprintf(buf, sizeof buf, "        CALL    Loop_%d & 3FFFH\n",
                          (block & 1) ? block / 2 : block - (block % 16));
            break;
        case 6:
            s += "        NOP\n";
            continue;
        default:
            std::snprintf(buf, sizeof buf, "        JMP     Loop_%d + 1 & 3FFFH\n", block - (block % 4));
            break;
        }
        s += buf;
    }
    return s;
}

// The same amount of statements, as firmware writes them with macros: most statements come from expansions of two
// macros (one with a LOCAL label, a default parameter and an expression argument, one that joins its argument to a
// register address) and from REPEAT blocks. Every block of eight statements is three source lines of invocations and a
// three-line REPEAT; the jump targets are masked as in GenerateSource. `lines` counts the statements assembled, so the
// lines-per-second figures of the two sources compare directly.
std::string GenerateMacroSource(int lines)
{
    std::string s = "        CHIP    QL3P7077\n"
                    "Step    MACRO   Base, Value:=<3>\n"
                    "        LOCAL   Here\n"
                    "Here:   MOV     A, #(Base + Value) & 0FFH   ; load\n"
                    "        ADD     A, #Base & 0FFH\n"
                    "        CMPRS   A, #Value\n"
                    "        JMP     Here & 3FFFH\n"
                    "        ENDM\n"
                    "Pair    MACRO   Reg\n"
                    "        B0MOV   0x8&Reg, #12H\n"
                    "        NOP\n"
                    "        ENDM\n";
    s.reserve(static_cast<size_t>(lines) * 12);
    char buf[128];
    for (int i = 0; i + 8 <= lines; i += 8) {
        std::snprintf(buf, sizeof buf, "        Step    %d\n        Pair    %d\n", i & 0x7F, (i / 8) & 7);
        s += buf;
        s += "        REPEAT  2\n        NOP\n        ENDM\n";
    }
    return s;
}

struct SourceFile {
    std::string path;
    SourceFile(int lines, std::string (*generate)(int))
    {
        char pattern[] = "/tmp/k7asmbench-XXXXXX.ASM";
        const int fd = mkstemps(pattern, 4);
        path = pattern;
        const std::string text = generate(lines);
        if (fd >= 0) {
            const ssize_t written = write(fd, text.data(), text.size());
            (void)written;
            close(fd);
        }
    }
    ~SourceFile() { std::remove(path.c_str()); }
};

// Assembles the generated source once per iteration. With `listed` the pass copies every line into the
// temporary listing as a build with a listing does (its merge into the listing file is not timed).
void RunAssembly(benchmark::State& state, bool listed, std::string (*generate)(int) = GenerateSource)
{
    if (!ImgImageReady() && !ImgAllocateImage()) {
        state.SkipWithError("no program image");
        return;
    }
    AppInitProgramFolder();
    const int lines = static_cast<int>(state.range(0));
    const SourceFile source(lines, generate);
    const std::string target = source.path.substr(0, source.path.size() - 4);
    g_AsmRequest.listing = listed ? 1 : 0;
    for (auto _ : state) {
        BuildResetAssembler();
        BuildResetChipState();
        AsmOpenListTemp(target, listed);
        AsmAssembleFile(source.path.c_str(), kPassSource);
        benchmark::DoNotOptimize(g_Emit.locationCounter);
        state.PauseTiming();
        AsmFinishListFile(target);
        state.ResumeTiming();
    }
    std::remove((target + ".LST").c_str());
    // The one error a good run reports is the end of the chip's ROM.
    if (g_Emit.locationCounter < static_cast<uint32_t>(lines) * 7 / 8 || g_ReportCounts.errorCount > 1)
        state.SkipWithError("the source did not assemble");
    state.SetComplexityN(lines);
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["per_line_ns"] = benchmark::Counter(static_cast<double>(lines) * 1e-9,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void AssembleLines(benchmark::State& state)
{
    RunAssembly(state, false);
}

// The listing keeps one record per line up to its fixed 0x80000 records, so the listed run stays below that.
void AssembleListedLines(benchmark::State& state)
{
    RunAssembly(state, true);
}

// Statements that come from macro expansions and REPEAT blocks: within a factor of two of AssembleLines.
void AssembleMacroLines(benchmark::State& state)
{
    RunAssembly(state, false, GenerateMacroSource);
}

// The fit to a cost linear in the number of lines (AssembleLines_BigO, AssembleLines_RMS) shows whether the cost
// grows linearly: a small RMS says that both sizes cost the same per line.
BENCHMARK(AssembleLines)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);
BENCHMARK(AssembleListedLines)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AssembleMacroLines)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
