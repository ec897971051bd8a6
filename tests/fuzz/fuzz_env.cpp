#include "fuzz_env.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "asm/directives/assembly_time_directives.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "builder/build_commands.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "builder/project.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "chip/sym_compiler.h"
#include "debugger/core_install.h"
#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

// The address checker's allocator, set for a process that runs one build after another for hours. Every check stays
// as it is; only two things of its own upkeep change (an ASAN_OPTIONS given at the start still decides over these):
// - freed memory waits in a quarantine of 32 MB (not 256 MB) before it is handed out again: still several whole
//   inputs' worth, so a use of memory freed within an input is caught as before, while the process no longer walks
//   through a quarter of a gigabyte of fresh pages, each a page fault;
// - free memory stays with the process rather than going back to the system every few seconds, which unmaps pages
//   that the next build maps again and stops every processor for a flush of its address cache.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "quarantine_size_mb=32:allocator_release_to_os_interval_ms=-1";
}

namespace fuzz {
namespace {

Env* s_env = nullptr;
std::vector<std::string> s_boxes;
HeadlessIdeUi s_ui;

// A fresh private folder: in memory when the system offers /dev/shm (every build writes and syncs its outputs),
// else under TMPDIR or /tmp.
std::string MakeRoot()
{
    std::vector<std::string> bases;
    if (access("/dev/shm", W_OK) == 0)
        bases.push_back("/dev/shm");
    if (const char* tmp = std::getenv("TMPDIR"))
        bases.push_back(tmp);
    bases.push_back("/tmp");
    for (const std::string& base : bases) {
        std::string pattern = base + "/k7fuzz-XXXXXX";
        if (mkdtemp(pattern.data()))
            return pattern;
    }
    std::fprintf(stderr, "fuzz: cannot make a temporary folder\n");
    std::abort();
}

void RemoveRoot()
{
    if (s_env) {
        std::error_code ec;
        fs::remove_all(s_env->root, ec);
    }
}

}  // namespace

const Env& Setup()
{
    if (s_env)
        return *s_env;
    if (!ImgImageReady() && !ImgAllocateImage()) {
        std::fprintf(stderr, "fuzz: cannot reserve the program image\n");
        std::abort();
    }
    CoreInstall();
    // A fuzzed source must never reach the command interpreter: .EXEC only counts as run.
    g_AsmRunCommandLine = [](const char*) { return 0; };
    s_env = new Env;
    s_env->root = MakeRoot();
    std::atexit(RemoveRoot);
    s_env->program = s_env->root + "/program/";
    s_env->work = s_env->root + "/work/";
    fs::create_directories(s_env->work);
    fs::copy(K7_DATA_DIR, s_env->program, fs::copy_options::recursive);
    AppSetProgramFolder(s_env->program);

    SetMessageBoxHandler([](const std::string& text, const std::string&, unsigned type) {
        s_boxes.push_back(text);
        if (s_ui.echo)
            std::fprintf(s_ui.echo, "message box: %s\n", text.c_str());
        return MessageBoxDefaultAnswer(type);
    });
    SetIdeUiServices(&s_ui);
    // K7_FUZZ_VERBOSE=1 shows every Build line and message box on standard error, to see what an input does.
    if (const char* verbose = std::getenv("K7_FUZZ_VERBOSE"); verbose && *verbose && *verbose != '0')
        s_ui.echo = stderr;
    // As `k7asm /a` builds: no window, the message file always written.
    g_CmdLineNoUi = 1;
    g_CmdLineBatch = 1;
    g_Cfg.report = 1;
    AsmInitSymbolKindClasses();
    AsmLoadErrInfoFile();

    // The shipped symbol files compiled once: every build then loads the .BOL files as they are.
    for (const fs::directory_entry& e : fs::directory_iterator(s_env->program + "SYMBOL")) {
        if (e.path().extension() != ".SYM")
            continue;
        std::string compiled;
        if (ChipCompileSymFile(e.path().string(), &compiled) != 1 || compiled.empty()) {
            std::fprintf(stderr, "fuzz: the shipped symbol file %s does not compile\n", e.path().c_str());
            std::abort();
        }
        fs::remove(e.path());
    }
    for (const fs::directory_entry& e : fs::directory_iterator(s_env->program + "USE_INC2"))
        if (e.path().extension() == ".INC")
            s_env->chips.push_back(e.path().stem().string());
    std::sort(s_env->chips.begin(), s_env->chips.end());
    return *s_env;
}

const std::vector<std::string>& Boxes()
{
    return s_boxes;
}

void ClearBoxes()
{
    s_boxes.clear();
}

std::vector<std::string> PaneLines()
{
    std::vector<std::string> lines;
    for (const HeadlessIdeUi::Location& loc : s_ui.buildPane)
        lines.push_back(HeadlessIdeUi::FormatLocation(loc));
    return lines;
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    if (!f || std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

std::string ReadFile(const std::string& path)
{
    // Read straight into the string: a stream and its buffers per file cost more than the read itself.
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    char block[16384];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, f)) != 0)
        bytes.append(block, got);
    std::fclose(f);
    return bytes;
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

void ClearWork()
{
    const Env& env = Setup();
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(env.work, ec))
        fs::remove_all(e.path(), ec);
}

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct BuildFiles {
    std::string source;
    std::string text;  // the source's bytes when the build started (the code-option step may rewrite them)
    int ok = 0;
    std::string err, lst, imagePath, image;
};
BuildFiles s_lastBuild;

BuildFiles RunBuild(const std::string& source)
{
    // The one thing a build is meant to carry into the next: the walk of `CHIP @SEARCH_ALL_CHIP` takes the next
    // chip file at every build. Each build here starts the walk afresh.
    g_CurrentChip.searchAllIndex = 0;
    g_TargetPath = source;
    const std::string text = ReadFile(source);
    BuildAssemble(1, 1, 0);
    BuildFiles b;
    b.source = source;
    b.text = text;
    b.ok = g_LastBuildOk;
    const std::string errPath = AppPathWithExt(source, "ERR");
    const std::string lstPath = AppPathWithExt(source, "LST");
    FUZZ_CHECK(Exists(errPath), "a build writes its message file");
    FUZZ_CHECK(Exists(lstPath), "every build writes its listing");
    FUZZ_CHECK(!Exists(AppPathWithExt(source, "LS0")), "the temporary listing leaves nothing behind");
    b.err = ReadFile(errPath);
    b.lst = ReadFile(lstPath);
    b.imagePath = g_LastImagePath;
    if (!b.imagePath.empty())
        b.image = ReadFile(b.imagePath);
    return b;
}

}  // namespace

bool BuildAndCheck(const std::string& source)
{
    s_lastBuild = RunBuild(source);
    const BuildFiles& b = s_lastBuild;
    FUZZ_CHECK(EndsWith(b.err, "\nSuccess") == (b.ok == 1),
               "the message file ends in Success exactly when the build succeeded");
    if (b.ok) {
        FUZZ_CHECK(!b.imagePath.empty() && Exists(b.imagePath), "a successful build wrote its image");
        FUZZ_CHECK(b.image.size() % 2 == 0, "an image holds whole 16-bit words");
        if (EndsWith(b.imagePath, ".QL3"))
            FUZZ_CHECK(b.image.size() >= 256 && b.image.compare(40, 4, "0006") == 0,
                       "a program file starts with its header");
    }
    return b.ok == 1;
}

void CheckRebuildIsTheSame(const std::string& before)
{
    const BuildFiles first = s_lastBuild;
    if (!before.empty())
        BuildAndCheck(before);
    // The build writes the options the source left open back into it: the rebuild starts from the same bytes.
    WriteFile(first.source, first.text);
    const BuildFiles again = RunBuild(first.source);
    FUZZ_CHECK(again.ok == first.ok, "the same source built again gives the same result");
    FUZZ_CHECK(again.err == first.err, "the same source built again gives the same messages");
    FUZZ_CHECK(again.lst == first.lst, "the same source built again gives the same listing");
    FUZZ_CHECK(again.imagePath == first.imagePath, "the same source built again writes the same image file");
    FUZZ_CHECK(again.image == first.image, "the same source built again gives the same image");
}

bool ProjectBuildAndCheck(const std::string& source, std::string* words)
{
    const std::string project = AppPathWithExt(source, "PRJ");
    WriteFile(project, "[LINK]\nITEM_1=" + AppPathFileName(source) + "\n");
    // Opening a project enters its folder; the process's own folder is given back afterwards.
    char* cwd = getcwd(nullptr, 0);
    PrjClearState();
    FUZZ_CHECK(PrjOpenProjectFile(project) == 1, "a project of one source opens");
    BuildRunCommand(kCmdBuildProject);
    const int ok = g_LastBuildOk;
    const std::string err = ReadFile(AppPathWithExt(project, "ERR"));
    if (ok) {
        FUZZ_CHECK(!g_LastImagePath.empty() && Exists(g_LastImagePath), "a successful project build wrote its image");
        *words = ImageWords(g_LastImagePath);
    }
    PrjClearState();
    if (cwd && chdir(cwd) != 0)
        std::fprintf(stderr, "fuzz: cannot return to %s\n", cwd);
    std::free(cwd);
    FUZZ_CHECK(EndsWith(err, "\nSuccess") == (ok == 1),
               "the project's message file ends in Success exactly when the build succeeded");
    return ok == 1;
}

std::string ImageWords(const std::string& path)
{
    const std::string image = ReadFile(path);
    if (EndsWith(path, ".QL3") || EndsWith(path, ".ql3"))
        return image.size() > 256 ? image.substr(256) : std::string();
    return image;
}

void Fail(const char* file, int line, const std::string& what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "\n%s:%d: the property does not hold: %s\n", file, line, what.c_str());
    for (const std::string& box : s_boxes)
        std::fprintf(stderr, "  message box: %s\n", box.c_str());
    for (const std::string& pane : PaneLines())
        std::fprintf(stderr, "  build pane: %s\n", pane.c_str());
    std::abort();
}

}  // namespace fuzz
