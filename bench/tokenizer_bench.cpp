// Tokens per second of the assembler's tokenizer over a large generated source: the statement scan of every line,
// reading through the character reader from a file, as an assembly pass does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "asm/base/asm_globals.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "chip/program_image.h"

namespace {

// Ten rows: the head, eight keywords and the closing row at index 9. Another keyword needs a
// larger array and the closing row moved to the new last index.
KeywordEntry g_rows[10];

void InstallKeywords()
{
    // The eight keywords are the ones GenerateSource writes; a new instruction or directive there
    // needs its row here.
    g_rows[0].InitTableHead(-2, -1, "BENCH", nullptr);
    g_rows[1] = KeywordEntry::KeywordRow(5, "MOV", 0x2D00, nullptr);
    g_rows[2] = KeywordEntry::KeywordRow(5, "ADD", 0x1000, nullptr);
    g_rows[3] = KeywordEntry::KeywordRow(5, "JMP", 0x8000, nullptr);
    g_rows[4] = KeywordEntry::KeywordRow(5, "BTS1", 0x4000, nullptr);
    g_rows[5] = KeywordEntry::KeywordRow(29, "A", 0, nullptr);
    g_rows[6] = KeywordEntry::KeywordRow(6, "EQU", 0, nullptr);
    g_rows[7] = KeywordEntry::KeywordRow(8, "DB", 0, nullptr);
    g_rows[8] = KeywordEntry::KeywordRow(8, "DW", 0, nullptr);
    g_rows[9] = KeywordEntry::ClosingRow();
    AsmInstallKeywordTable(&g_rows[0]);
}

// Names run from 000 to 511, so %03d always gives three digits. As 512 is a multiple of 8, each of
// the eight line forms meets only 64 values of n: label lines carry 000, 008, 016 and so on.
constexpr int kNames = 512;

// A source of `lines` lines in the usual mix: labels, instructions with registers, numbers in every notation,
// symbols, data lists, character constants, operators and comments.
std::string GenerateSource(int lines)
{
    std::string s;
    s.reserve(static_cast<size_t>(lines) * 40);
    char buf[160];
    for (int i = 0; i < lines; ++i) {
        const int n = i % kNames;
        const int m = (n * 7) % kNames;
        const int k = (n + 1) % kNames;
        switch (i % 8) {
        case 0:
            std::snprintf(buf, sizeof buf, "Label_%03d:\tMOV\tA, #0%02XH\t\t; load the constant\n", n, i & 0xFF);
            break;
        case 1:
            std::snprintf(buf, sizeof buf, "\tADD\tA, Var_%03d + %d\n", n, i & 0x3F);
            break;
        case 2:
            std::snprintf(buf, sizeof buf, "\tDB\t%d, 0x%X, 1010B, 'x', (Var_%03d >> 2) & 0FH\n", i & 0x7F, i, n);
            break;
        case 3:
            std::snprintf(buf, sizeof buf, "\tJMP\tLabel_%03d\t// jump back\n", m);
            break;
        case 4:
            std::snprintf(buf, sizeof buf, "Value_%03d\tEQU\t%dD * 2 - 1\n", n, i & 0xFFF);
            break;
        case 5:
            std::snprintf(buf, sizeof buf, "\tBTS1\tFlag_%03d.%d\n", n, i & 7);
            break;
        case 6:
            std::snprintf(buf, sizeof buf, "\tDW\tValue_%03d, Label_%03d, 1234H /* data */\n", n, k);
            break;
        default:
            std::snprintf(buf, sizeof buf, "\tMOV\tA, Var_%03d <= 0x20 && Value_%03d != 3\n", n, n);
            break;
        }
        s += buf;
    }
    return s;
}

// Enters 4 * 512 = 2048 symbols, each with its number as value. Prefixes and format must match
// those in GenerateSource, or the names of the source would count as new. It has to run after the
// symbol table is reset.
void DefineNames()
{
    char name[32];
    const char* prefixes[] = {"Label_", "Var_", "Value_", "Flag_"};
    // Paired with prefixes by index, so both arrays must keep the same order.
    const int kinds[] = {kSymCodeLabel, kSymDataLabel, kSymEqu, kSymBit};
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < kNames; ++i) {
            std::snprintf(name, sizeof name, "%s%03d", prefixes[p], i);
            if (SymbolRecord* s = AsmDefineSymbol(name)) {
                s->kind = static_cast<uint8_t>(kinds[p]);
                s->value = i;
            }
        }
}

struct SourceFile {
    std::string path;
    size_t bytes = 0;
    explicit SourceFile(int lines)
    {
        // A writable array, because mkstemp replaces the Xs in place; the path is copied only
        // after that.
        char pattern[] = "/tmp/k7bench-XXXXXX";
        const int fd = mkstemp(pattern);
        path = pattern;
        const std::string text = GenerateSource(lines);
        bytes = text.size();
        if (fd >= 0) {
            const ssize_t written = write(fd, text.data(), text.size());
            (void)written;
            close(fd);
        }
    }
    ~SourceFile() { std::remove(path.c_str()); }
};

// Scans the whole file once in the statement scan; returns the number of tokens.
int64_t TokenizeFile(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    // Every pass starts from the same reader and tokenizer state, whatever the pass before left
    // behind.
    AsmResetInputState();
    AsmResetTokenizerState();
    g_Reader.pendingOriginLine = 1;
    g_Reader.pendingOriginFile = 0;
    AsmPushOrPopFileFrame(0, f);
    int64_t tokens = 0;
    AsmWithRecovery([&] {
        for (;;) {
            AsmNextToken();
            // Counted before the end test, so the end token is included: an empty file gives 1.
            ++tokens;
            // The end of input is a character token with all 32 value bits set. The kind is tested
            // too, so that a token of another kind with that value does not stop the scan.
            if (g_Tok.token.Kind() == kTokChar && g_Tok.token.value == 0xFFFFFFFFu)
                break;
        }
    });
    // The null file takes the frame off again, before the file it reads from is closed.
    AsmPushOrPopFileFrame(0, nullptr);
    std::fclose(f);
    return tokens;
}

// With `defined` every name of the source is a symbol; without, every name is new (the statement scan prepares
// a record for each without linking it).
void RunTokenizer(benchmark::State& state, bool defined)
{
    if (!ImgImageReady()) {
        state.SkipWithError("no program image");
        return;
    }
    g_Report = ReportState{};
    // The reset comes before DefineNames, which would otherwise lose its symbols.
    AsmResetSymbolTable();
    InstallKeywords();
    if (defined)
        DefineNames();
    g_AsmSourceFiles = {"BENCH.ASM"};
    // Static, so that the 100,000 lines are generated and written once, outside the timed loop,
    // and both benchmarks read the same file. It is removed when the program exits normally.
    static const SourceFile source(100000);
    int64_t tokens = 0;
    for (auto _ : state)
        tokens += TokenizeFile(source.path);
    // The tokens of all iterations are summed, and kIsRate divides the sum by the measured time.
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.bytes));
    // Keeps the defined names from reaching a benchmark that runs later.
    AsmResetSymbolTable();
}

void BM_TokenizeDefinedNames(benchmark::State& state)
{
    RunTokenizer(state, true);
}

void BM_TokenizeNewNames(benchmark::State& state)
{
    RunTokenizer(state, false);
}

}  // namespace

BENCHMARK(BM_TokenizeDefinedNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenizeNewNames)->Unit(benchmark::kMillisecond);
