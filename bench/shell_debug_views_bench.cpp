// The Disassembly bar's listing and the memory dump, offscreen (QT_QPA_PLATFORM=offscreen). Goals: the listing of
// a 65,536-word image from 100 source files builds in under 200 ms; a page of either view repaints in under 5 ms
// with the ROM page (65,536 words) or a 16 MB binary file scrolled anywhere; a 16 MB binary file opens in under
// 200 ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/build_globals.h"
#include "chip/program_image.h"
#include "debugger/disassembly_listing.h"
#include "debugger/mem_dump_doc.h"
#include "debugger/target_values_pages.h"
#include "debugger/ui/disassembly_view.h"
#include "debugger/ui/mem_dump_view.h"
#include "support/offscreen_app.h"

namespace fs = std::filesystem;

namespace {

// The listing benchmarks use source files written to a temporary folder and address records
// computed in memory, so nothing has to be assembled. Sources are loaded into a listing first,
// then its rows are built from the records. The dump benchmarks feed the same view class from a
// page callback or from a 16 MB file. The repaint benchmarks prepare their view once, then jump
// far away and paint in every iteration.
constexpr uint32_t kImageWords = 0x10000;
constexpr int kFiles = 100;
constexpr size_t kBinBytes = 16u << 20;

std::string BenchFolder()
{
    // The process id keeps runs at the same time apart, and the static makes the folder only on
    // the first call.
    static const std::string folder = [] {
        const fs::path p = fs::temp_directory_path() / ("k7_bench_views_" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p.string();
    }();
    return folder;
}

// 100 sources of 700 lines each, and an image in which every file holds 655 words: instructions on most lines,
// a table of data words every 50 lines, a gap of empty words at the end.
std::vector<std::string> MakeSources()
{
    std::vector<std::string> paths;
    for (int f = 0; f < kFiles; ++f) {
        std::string text;
        for (int l = 1; l <= 700; ++l)
            text += "\tMOV\tA,#" + std::to_string(l & 0xFF) + "\t; line " + std::to_string(l) + " of file " +
                    std::to_string(f) + "\r\n";
        // A file's position in this list is the file number that MakeRecords gives its words, so
        // the order must stay that of f.
        paths.push_back(BenchFolder() + "/SRC" + std::to_string(f) + ".ASM");
        std::FILE* out = std::fopen(paths.back().c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    return paths;
}

std::vector<AddressSourceRecord> MakeRecords()
{
    std::vector<AddressSourceRecord> records(kImageWords);
    for (uint32_t a = 0; a < kImageWords; ++a) {
        const uint32_t file = a / 655;
        if (file >= kFiles)
            continue;  // empty words
        const uint32_t line = (a % 655) + 1;
        AddressSourceRecord& r = records[a];
        r.Set(file, line % 50 == 0 ? line - 1 : line);
        if (line % 50 == 0 || line % 50 == 49)
            r.state = 1;
    }
    return records;
}

// On false the state is already marked as skipped, and the caller must return without entering its
// loop.
bool Prepare(benchmark::State& state)
{
    if (!ImgImageReady() && !ImgAllocateImage()) {
        state.SkipWithError("no program image");
        return false;
    }
    return true;
}

void BM_ListingOf65536WordsFrom100Files(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    const std::vector<std::string> paths = MakeSources();
    const std::vector<AddressSourceRecord> records = MakeRecords();
    for (auto _ : state) {
        // A fresh listing each time, so loading the sources is timed along with building the rows.
        DisassemblyListing listing;
        DbgLoadListingSources(listing, paths);
        DbgBuildListingRows(listing, records.data(), kImageWords);
        benchmark::DoNotOptimize(listing.rows.size());
    }
}
BENCHMARK(BM_ListingOf65536WordsFrom100Files)->Unit(benchmark::kMillisecond);

void BM_DisassemblyPageRepaint(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    BenchOffscreenApp();
    const std::vector<std::string> paths = MakeSources();
    const std::vector<AddressSourceRecord> records = MakeRecords();
    DbgLoadListingSources(g_DisListing, paths);
    DbgBuildListingRows(g_DisListing, records.data(), kImageWords);
    // No build ran here, so the flags that a build would leave are set by hand before the view is
    // made.
    g_DisListing.built = true;
    g_LastBuildOk = 1;
    DisView view;
    view.resize(900, 700);
    view.show();
    view.Relayout();
    QApplication::processEvents();
    int address = 0;
    for (auto _ : state) {
        // 7919 is odd and so shares no factor with 65,536: every address is visited before one
        // repeats. The ninth step wraps, from 63352 to 5735.
        address = (address + 7919) % static_cast<int>(kImageWords);
        view.GoToAddress(address);
        // repaint() paints at once, where update() would only queue the painting outside the
        // measured call.
        view.viewport()->repaint();
    }
    state.counters["rows"] = static_cast<double>(g_DisListing.rows.size());
}
BENCHMARK(BM_DisassemblyPageRepaint)->Unit(benchmark::kMillisecond);

// A ROM page of 65,536 code words, each read through the page callback as a paint reads it.
void RomPage(uint32_t index, intptr_t* value, int* code)
{
    // code carries the request in and the answer out. A size request yields 131,072, twice the
    // word count, with the format in value; a read yields one word and a code of 1; other requests
    // get 0 and leave value alone.
    switch (*code) {
    case kPageSize:
        *code = 2 * static_cast<int>(kImageWords);
        *value = kPageFormatCodeWords;
        break;
    case kPageRead:
        *value = ImgGetCodeWord(index);
        *code = 1;
        break;
    default: *code = 0; break;
    }
}

// The view must have its data before this call, since its unit count is the divisor below.
void ScrollAnywhereAndRepaint(benchmark::State& state, MemDump& view)
{
    view.resize(900, 700);
    view.show();
    QApplication::processEvents();
    const int units = view.Model().UnitCount();
    int unit = 0;
    for (auto _ : state) {
        // The sum is taken in 64 bits so that it cannot overflow before the remainder. With 65,536
        // units the step amounts to 54,919.
        unit = static_cast<int>((static_cast<int64_t>(unit) + 1234567) % units);
        view.GoToAddress(unit);
        view.viewport()->repaint();
    }
}

void BM_RomPageRepaint(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    BenchOffscreenApp();
    MemDump view(&RomPage);
    // A view on a callback is loaded explicitly here, before its units are counted.
    view.ReloadFromSource();
    ScrollAnywhereAndRepaint(state, view);
}
BENCHMARK(BM_RomPageRepaint)->Unit(benchmark::kMillisecond);

std::string MakeBin()
{
    const std::string path = BenchFolder() + "/BIG.BIN";
    // Written once per process, then shared by both benchmarks of the binary file.
    if (!fs::exists(path)) {
        std::vector<char> bytes(kBinBytes);
        // The product is shifted, then cut to a byte: i = 100 gives 3100 >> 3 = 387, stored as
        // 0x83.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 31 >> 3);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return path;
}

void BM_Bin16MbRepaint(benchmark::State& state)
{
    BenchOffscreenApp();
    MemDumpDoc doc;
    if (!doc.OnOpenDocument(MakeBin())) {
        state.SkipWithError("the file does not open");
        return;
    }
    MemDump view(&doc);
    ScrollAnywhereAndRepaint(state, view);
    // This counter holds the units in one row, not those of the whole file.
    state.counters["units"] = view.Model().UnitsPerRow();
}
BENCHMARK(BM_Bin16MbRepaint)->Unit(benchmark::kMillisecond);

void BM_Bin16MbOpens(benchmark::State& state)
{
    BenchOffscreenApp();
    // Made ahead of the loop, so that writing the file is not timed.
    const std::string path = MakeBin();
    for (auto _ : state) {
        MemDumpDoc doc;
        if (!doc.OnOpenDocument(path)) {
            state.SkipWithError("the file does not open");
            return;
        }
        // Declared after the document, so the view is destroyed first, while the document it was
        // given still exists.
        MemDump view(&doc);
        benchmark::DoNotOptimize(view.Model().UnitCount());
    }
}
BENCHMARK(BM_Bin16MbOpens)->Unit(benchmark::kMillisecond);

}  // namespace
