// The editor's text model on a large source: opening a 100,000-line file (about 3 MB) into a document, and the
// re-measure of the lexical state after an edit at the top, once when only the edited line changes and once when
// a block comment opened there runs down a given number of lines.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/edit_document.h"
#include "editor/line_measure.h"

namespace {

constexpr int kLines = 100000;

std::string MakeSource()
{
    std::string text;
    text.reserve(kLines * 32);
    for (int i = 0; i < kLines; ++i) {
        switch (i % 4) {
        case 0: text += "LABEL" + std::to_string(i) + ":\tMOV A,#" + std::to_string(i % 256) + "\r\n"; break;
        case 1: text += "\tADD A,R1\t; add \"quoted\"\r\n"; break;
        case 2: text += "\tDB \"text;\",0x20\r\n"; break;
        default: text += "\tJMP LABEL" + std::to_string(i - 3) + " // back\r\n"; break;
        }
        // A closing "*/" every thousand lines bounds the run of a comment opened above it.
        if (i % 1000 == 999)
            text += "; end */\r\n";
    }
    return text;
}

class SourceFile {
public:
    SourceFile()
    {
        char pattern[] = "/tmp/k7editorbenchXXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_folder = pattern;
        m_path = m_folder + "/big.asm";
        const std::string text = MakeSource();
        m_bytes = text.size();
        std::FILE* f = std::fopen(m_path.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
    ~SourceFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    const std::string& path() const { return m_path; }
    size_t bytes() const { return m_bytes; }

private:
    std::string m_folder, m_path;
    size_t m_bytes = 0;
};

SourceFile& Source()
{
    static SourceFile file;
    return file;
}

void BM_OpenLargeSource(benchmark::State& state)
{
    for (auto _ : state) {
        CMEditDoc doc;
        if (!doc.Open(Source().path())) {
            state.SkipWithError("cannot open the generated source");
            break;
        }
        benchmark::DoNotOptimize(doc.lines().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Source().bytes()));
}
BENCHMARK(BM_OpenLargeSource)->Unit(benchmark::kMillisecond);

// An in-line edit of the top line that changes no state: one or two lines are measured.
void BM_RemeasureInLineEdit(benchmark::State& state)
{
    CMEditDoc doc;
    doc.Open(Source().path());
    CLineList& lines = doc.lines();
    int measured = 0;
    for (auto _ : state) {
        lines.front().text += "x";
        measured = EditPropagateLexState(lines, lines.begin(), 0, 8);
        lines.front().text.pop_back();
        EditPropagateLexState(lines, lines.begin(), 0, 8);
    }
    state.counters["lines"] = measured;
}
BENCHMARK(BM_RemeasureInLineEdit);

// "/*" typed at the top and deleted again: the state changes down to the first "*/", about a thousand lines.
void BM_RemeasureCommentOpenedAtTop(benchmark::State& state)
{
    CMEditDoc doc;
    doc.Open(Source().path());
    CLineList& lines = doc.lines();
    int measured = 0;
    for (auto _ : state) {
        lines.front().text.insert(0, "/*");
        measured = EditPropagateLexState(lines, lines.begin(), 0, 8);
        lines.front().text.erase(0, 2);
        EditPropagateLexState(lines, lines.begin(), 0, 8);
    }
    state.counters["lines"] = measured;
}
BENCHMARK(BM_RemeasureCommentOpenedAtTop)->Unit(benchmark::kMicrosecond);

}  // namespace
