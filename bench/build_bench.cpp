// A whole build as a user waits for it: `k7asm /a NAME.ASM` from the start of the process to its end, listing,
// message file and program file included, on sources that build successfully; and the same build run inside this
// process (BuildAssemble), which leaves out the process start and is the one to profile.
//
// The sources have the shape of large firmware sources for these chips, whose ROM holds a few thousand words:
// their bulk is comments, EQU definitions, macro definitions, conditional blocks for the other boards of a
// product line and tables of data words, and the code that the chosen board assembles fills the ROM up to a room
// check. Every module of 40 lines has the same shape, so that the cost per line of the 20K, 200K and 1M-line
// sources compares directly. Past 0x80000 lines the listing stops with its warning, as it does for a user.
//
// A source without a code-option block gets one from its first build (the options it leaves open, written into
// the source); a user builds it many times after that. The first build of each source is therefore not measured.
//
// The second argument 1 spreads a source over 11 files (a main file that includes 10 others, each with a procedure
// that the main file calls), as firmware sources are usually kept.
//
// BuildProcess/3/0 is the three-line build: the process's start-up cost, reported as CPU time ("cpu_ms", user and
// system time of the process) beside the wall time. Every process build also reports its rate over that CPU time
// ("lines_per_cpu_second").
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "chip/program_image.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"

extern char** environ;

namespace {

// The three-line program: the chip, the reset jump past the chip's reserved words, and its target.
const char* const kThreeLines = "        CHIP    QL3P7077\n"
                                "        JMP     8\n"
                                "        ORG     8\n";

constexpr int kModuleLines = 40;

// The first lines of a firmware source: the chip, the board, the reset jump to the code after the vectors.
constexpr const char* kFirmwareHead = "        CHIP    QL3P7077\n"
                                      "VARIANT EQU     2               ; the board this build is for\n"
                                      "        ORG     0\n"
                                      "        JMP     Start\n"
                                      "        ORG     8\n"
                                      "Start:  NOP\n";
constexpr int kFirmwareHeadLines = 6;

// Appends modules numbered from *next while they fit in `lines` lines of the file counted by *count.
void AppendModules(std::string& s, int lines, int* count, int* next)
{
    std::string m;
    for (; *count + kModuleLines <= lines; ++*next, *count += kModuleLines) {
        const int n = *next;
        m = "M" + std::to_string(n);
        const std::string num = std::to_string(n);
        s += "; ---- module " + num + " ----------------------------------------------------------------\n"
             "; Keeps the state of channel " + num + ": its limits, its step and its table.\n"
             ";\n" +
             m + "_Base     EQU     (" + num + " * 4) & 0FFH     ; first register\n" +
             m + "_Limit    EQU     " + m + "_Base + 10H\n" +
             m + "_Mask     EQU     (1 << (" + num + " & 7)) | 80H\n" +
             m + "_Step     EQU     " + std::to_string(n % 13) + " * 2 + 1\n"
             "\n" +
             m + "_Load     MACRO   Reg, Value\n"
             "        MOV     A, #Value & 0FFH\n"
             "        B0MOV   Reg, A\n"
             "        ENDM\n"
             "\n"
             "        IF      VARIANT == 1            ; the first board\n"
             "        MOV     A, #" + m + "_Base\n"
             "        B0MOV   0x80, A\n"
             "        ADD     A, #" + m + "_Step\n"
             "        CMPRS   A, #10\n"
             "        NOP\n"
             "        ELSEIF  VARIANT == 3\n"
             "        MOV     A, #" + m + "_Limit & 0FFH\n"
             "        NOP\n"
             "        ELSE\n"
             "        IF      $ < 0F00H               ; room left in the ROM\n" +
             m + "_Entry:\n"
             "        " + m + "_Load 0x81, " + m + "_Mask\n"
             "        MOV     A, #" + m + "_Step\n"
             "@@:     ADD     A, #1\n"
             "        CMPRS   A, #40\n"
             "        JMP     @B\n"
             "        ENDIF\n"
             "        ENDIF\n"
             "; the table of steps, as data words\n"
             "        IF      $ < 0F00H\n"
             "        DW      " + m + "_Base, " + m + "_Limit, " + m + "_Mask\n"
             "        ENDIF\n"
             "\n"
             ";\n"
             "; end of the module\n"
             ";\n";
    }
}

std::string GenerateFirmware(int lines)
{
    std::string s = kFirmwareHead;
    int count = kFirmwareHeadLines;
    int n = 0;
    s.reserve(static_cast<size_t>(lines) * 30);
    AppendModules(s, lines, &count, &n);
    for (; count < lines; ++count)
        s += "; the end\n";
    return s;
}

// A source of 11 files: the main file and 10 include files of the same share of the lines. Each include file
// starts with a procedure of its own, which the main file calls, and then holds modules as above.
constexpr int kIncludeFiles = 10;

std::string IncludeName(int i)
{
    return "PART" + std::to_string(i) + ".INC";
}

std::vector<std::string> GenerateManyFiles(int lines)
{
    const int share = lines / (kIncludeFiles + 1);
    std::vector<std::string> files(kIncludeFiles + 1);
    int n = 0;
    for (int i = 0; i < kIncludeFiles; ++i) {
        const std::string p = "Part" + std::to_string(i);
        std::string& s = files[static_cast<size_t>(i) + 1];
        s.reserve(static_cast<size_t>(share) * 30);
        s = "; " + IncludeName(i) + ": procedure " + p + " and modules of channels\n" +
            p + "   PROC    x, y\n"
                "        MOV     A, x\n"
                "        ADD     A, y\n"
                "        ENDP\n";
        int count = 5;
        AppendModules(s, share, &count, &n);
        for (; count < share; ++count)
            s += "; the end\n";
    }
    std::string& s = files[0];
    s = kFirmwareHead;
    int count = kFirmwareHeadLines;
    for (int i = 0; i < kIncludeFiles; ++i, ++count)
        s += "        INCLUDE " + IncludeName(i) + "\n";
    for (int i = 0; i < kIncludeFiles; ++i, ++count)
        s += "        Part" + std::to_string(i) + "(#" + std::to_string(i) + ", #1)\n";
    const int mainLines = lines - share * kIncludeFiles;
    AppendModules(s, mainLines, &count, &n);
    for (; count < mainLines; ++count)
        s += "; the end\n";
    return files;
}

// A source file in a folder of its own (its outputs land beside it), removed with everything the builds wrote.
struct SourceFolder {
    std::string dir;
    std::string source;
    explicit SourceFolder(int lines, bool manyFiles = false)
    {
        char pattern[] = "/tmp/k7buildbench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        dir = pattern;
        std::vector<std::string> texts;
        if (manyFiles)
            texts = GenerateManyFiles(lines);
        else
            texts.push_back(lines <= 3 ? std::string(kThreeLines) : GenerateFirmware(lines));
        for (size_t i = 0; i < texts.size(); ++i) {
            const std::string path = dir + "/" + (i == 0 ? "BENCH.ASM" : IncludeName(static_cast<int>(i) - 1));
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (f == nullptr || std::fwrite(texts[i].data(), 1, texts[i].size(), f) != texts[i].size()) {
                if (f != nullptr)
                    std::fclose(f);
                return;
            }
            std::fclose(f);
        }
        source = dir + "/BENCH.ASM";
    }
    ~SourceFolder()
    {
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
    }
};

void SetCounters(benchmark::State& state, int lines)
{
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}

// `k7asm /a BENCH.ASM` of the program folder beside this benchmark, its output to /dev/null.
// The second argument, when 1, spreads the source over 11 files (GenerateManyFiles).
void BuildProcess(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const SourceFolder folder(lines, state.range(1) != 0);
    if (folder.source.empty()) {
        state.SkipWithError("cannot write the source");
        return;
    }
    AppInitProgramFolder();
    const std::string program = g_ProgramFolder + "k7asm";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string a = "/a";
    std::string file = folder.source;
    char* argv[] = {const_cast<char*>(program.c_str()), a.data(), file.data(), nullptr};
    double cpuSeconds = 0;
    // One build: false when it failed; its CPU time is added to *cpu.
    auto build = [&](double* cpu) {
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
            return false;
        int status = 0;
        struct rusage usage {};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return false;
        *cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        return true;
    };
    // The first build writes the code-option block into the source, once, as it does for a user; the builds
    // measured are those that follow.
    double firstBuild = 0;
    bool failed = !build(&firstBuild);
    for (auto _ : state) {
        if (failed || !build(&cpuSeconds)) {
            failed = true;
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        state.SkipWithError("k7asm /a did not build the source");
        return;
    }
    SetCounters(state, lines);
    state.counters["cpu_ms"] = benchmark::Counter(cpuSeconds * 1e3 / static_cast<double>(state.iterations()));
    // The rate over the process's own CPU time: on a machine that other work keeps busy, the wall time counts the
    // waits for a processor as well.
    if (cpuSeconds > 0)
        state.counters["lines_per_cpu_second"] =
            benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()) / cpuSeconds);
}

// The same build inside this process: BuildAssemble as `/a` calls it, listing and output files included.
void BuildInProcess(benchmark::State& state)
{
    if (!ImgImageReady() && !ImgAllocateImage()) {
        state.SkipWithError("no program image");
        return;
    }
    AppInitProgramFolder();
    const int lines = static_cast<int>(state.range(0));
    const SourceFolder folder(lines, state.range(1) != 0);
    if (folder.source.empty()) {
        state.SkipWithError("cannot write the source");
        return;
    }
    g_Cfg.report = 1;
    auto build = [&folder]() {
        g_TargetPath = folder.source;
        g_BuildWriteOutputs = 1;
        BuildAssemble(1, 1, 0);
        return g_LastBuildOk != 0;
    };
    // As above, the build that writes the code-option block into the source is not measured.
    if (!build()) {
        state.SkipWithError("the source did not build");
        return;
    }
    for (auto _ : state) {
        if (!build()) {
            state.SkipWithError("the source did not build");
            return;
        }
    }
    SetCounters(state, lines);
}

// The sizes of both: {lines, 11 files}.
void Sources(benchmark::internal::Benchmark* b)
{
    for (const int lines : {20000, 200000, 1000000})
        b->Args({lines, 0});
    b->Args({200000, 1});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BuildProcess)->Args({3, 0})->Apply(Sources);
BENCHMARK(BuildInProcess)->Apply(Sources);

}  // namespace
