// The driver that takes libFuzzer's place where the fuzzing engine is not available (a g++ build): one program
// holds every fuzz target, and `k7_fuzz_replay <target> <input>...` runs the target named first once on every file
// named after it, or on every file of a folder named there (in name order), so that ctest replays each committed
// seed corpus under the sanitizers. No file at all is a failure: a corpus that went missing must not pass unseen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Each target's entry points, renamed for this program (tests/fuzz/CMakeLists.txt): K7FuzzRun_<name> is its
// LLVMFuzzerTestOneInput and K7FuzzInit_<name> its LLVMFuzzerInitialize, when it has one.
#define K7_FUZZ_TARGET(name)                                                     \
    extern "C" int K7FuzzRun_##name(const uint8_t* data, size_t size);          \
    extern "C" __attribute__((weak)) int K7FuzzInit_##name(int* argc, char*** argv);
#include "fuzz_targets.inc"
#undef K7_FUZZ_TARGET

namespace {

struct FuzzTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
    int (*init)(int* argc, char*** argv);  // null when the target has none
};

const FuzzTarget kTargets[] = {
#define K7_FUZZ_TARGET(name) {#name, K7FuzzRun_##name, K7FuzzInit_##name},
#include "fuzz_targets.inc"
#undef K7_FUZZ_TARGET
};

namespace fs = std::filesystem;

const FuzzTarget* FindTarget(const char* name)
{
    for (const FuzzTarget& target : kTargets)
        if (std::strcmp(target.name, name) == 0)
            return &target;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    const FuzzTarget* target = argc > 1 ? FindTarget(argv[1]) : nullptr;
    if (target == nullptr) {
        std::fprintf(stderr, "usage: %s <target> <corpus folder or input file>...: no fuzz target '%s'; the targets "
                     "are:", argv[0], argc > 1 ? argv[1] : "");
        for (const FuzzTarget& t : kTargets)
            std::fprintf(stderr, " %s", t.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The target sees the command line that a program of its own would have: the program, then the inputs.
    argv[1] = argv[0];
    ++argv;
    --argc;
    if (target->init)
        target->init(&argc, &argv);
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        // Absolute: a target may change the current folder (a project build enters the project's folder).
        const fs::path arg = fs::absolute(argv[i]);
        if (argv[i][0] == '-')
            continue;  // libFuzzer's options mean nothing here
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            std::vector<fs::path> files;
            for (const fs::directory_entry& e : fs::directory_iterator(arg, ec))
                if (e.is_regular_file())
                    files.push_back(e.path());
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s %s <corpus folder or input file>...: no input found\n", argv[0],
                     target->name);
        return 2;
    }
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 2;
        }
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
        target->run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::fprintf(stderr, "replayed %zu inputs\n", inputs.size());
    return 0;
}
