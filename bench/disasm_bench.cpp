// Disassembly speed: every one of the 65,536 code words of an image turned into instruction text through the
// shipped QL3P7077 syntax, as the disassembly window does for a whole image. "Text" builds the texts; "Operands"
// runs the decode without text, as the Auto items do. The goal is the whole image in under 30 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "asm/encode/symbol_file_load.h"
#include "chip/program_image.h"
#include "chip/sym_compiler.h"
#include "chip/sym_loader.h"
#include "debugger/disassembler.h"
#include "platform/paths.h"

namespace {

constexpr uint32_t kImageWords = 0x10000;

// Loads the shipped chip's syntax and fills the image with every word value once.
bool Prepare(benchmark::State& state)
{
    if (!ImgImageReady() && !ImgAllocateImage()) {
        state.SkipWithError("no program image");
        return false;
    }
    AppInitProgramFolder();
    const std::optional<std::string> sym = ReadWholeFile(g_ProgramFolder + "SYMBOL/QL3P7077.SYM");
    BolImage image;
    if (!sym || !ChipCompileSymText(*sym, image) || ChipLoadBolBytes(ChipSerializeBolImage(image)) != 1) {
        state.SkipWithError("the shipped syntax does not load");
        return false;
    }
    for (uint32_t a = 0; a < kImageWords; ++a)
        *ImgGetCodeWordPtr(a) = static_cast<uint16_t>(a);
    return true;
}

void Disassemble(benchmark::State& state, bool withText)
{
    if (!Prepare(state))
        return;
    std::string text;
    std::vector<DbgDecodedOperand> operands;
    for (auto _ : state) {
        int known = 0;
        for (uint32_t cursor = 0; cursor < kImageWords;) {
            operands.clear();
            known += DbgDisassemble(&cursor, withText ? &text : nullptr, &operands);
        }
        benchmark::DoNotOptimize(known);
    }
    state.SetItemsProcessed(state.iterations() * kImageWords);
}

void BM_DisassembleImageText(benchmark::State& state) { Disassemble(state, true); }
void BM_DisassembleImageOperands(benchmark::State& state) { Disassemble(state, false); }

}  // namespace

BENCHMARK(BM_DisassembleImageText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisassembleImageOperands)->Unit(benchmark::kMillisecond);
