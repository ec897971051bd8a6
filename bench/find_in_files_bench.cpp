// Find in Files over a generated tree of 100 folders of 100 sources of 12 KB without a match (goal: at most 30
// microseconds a file, warm cache, one thread), and over one 100 MB file (goal: 300 MB/s or more).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/find_in_files.h"

namespace {

// Lines of a typical source, none of them holding the text searched for.
std::string SourceBytes(size_t size)
{
    const char* lines[] = {"LABEL1:\tMOV A,#0x20\t; load the count\r\n", "\tADD A,R1\r\n",
                           "\tDB \"text;\",0x20\t; bytes\r\n", "\tJMP LABEL1 // back\r\n"};
    std::string bytes;
    for (size_t i = 0; bytes.size() < size; ++i)
        bytes += lines[i % 4];
    bytes.resize(size);
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

class CountingPane : public FindInFilesPane {
public:
    void ResetLocations(int) override {}
    int AddLocation(const std::string&, int) override { return 1; }
};

struct Tree {
    std::string root;
    Tree(int folders, int files, size_t size)
    {
        char name[] = "/tmp/k7fif-XXXXXX";
        root = mkdtemp(name);
        const std::string bytes = SourceBytes(size);
        for (int d = 0; d < folders; ++d) {
            const std::string folder = root + "/d" + std::to_string(d);
            mkdir(folder.c_str(), 0755);
            for (int f = 0; f < files; ++f)
                WriteFile(folder + "/f" + std::to_string(f) + ".asm", bytes);
        }
    }
    ~Tree() { std::filesystem::remove_all(root); }
};

void Search(const std::string& folder)
{
    CountingPane pane;
    g_FindFlags = kFindFlagStart | kFindFlagSubfolders;
    g_FindText = "NOWHERE";
    g_FindOccurrences = 0;
    g_FindRunning.store(1);
    EditFindInFilesThreadProc(pane, {folder}, "*.asm;*.inc;*.h");
}

void BM_TreeOf10000SourcesWithoutAMatch(benchmark::State& state)
{
    Tree tree(100, 100, 12 * 1024);
    for (auto _ : state)
        Search(tree.root);
    // Files a second: 33,334 or more meets the goal.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TreeOf10000SourcesWithoutAMatch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneFileOf100MB(benchmark::State& state)
{
    Tree tree(1, 1, 100u * 1024 * 1024);
    for (auto _ : state)
        Search(tree.root);
    state.SetBytesProcessed(state.iterations() * 100LL * 1024 * 1024);
}
BENCHMARK(BM_OneFileOf100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
