#include "fuzz_env.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "asm/report.h"
#include "asm/symbols.h"
#include "chip/program_image.h"
#include "chip/sym_compiler.h"
#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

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
    g_CfgReport = 1;
    AsmInitSymbolKindClasses();
    AsmLoadErrInfoFile();

    // The shipped symbol files compiled once: every build then loads the .BOL files as they are.
    for (const fs::directory_entry& e : fs::directory_iterator(s_env->program + "SYMBOL")) {
        if (e.path().extension() != ".SYM")
            continue;
        if (ChipCompileSymFile(e.path().string()) != 1) {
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
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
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
