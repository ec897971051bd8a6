// The program's start. `k7asm /a file.asm` (also `-a`, either letter case) builds the source without a window:
// the Build lines go to standard output, message boxes to standard error, and the exit status is 0 only when the
// build succeeded. Without `/a` the main window opens (with `/r` it builds the file and starts the scripted run).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/window_loader.h"
#include "chip/program_image.h"
#include "debugger/core_install.h"
#include "platform/ascii.h"
#include "platform/ide_services.h"
#include "platform/memory_pages.h"
#include "platform/paths.h"
#include "shell/batch_build.h"
#include "shell/command_line.h"
#include "shell/settings_load.h"
#include "shell/shell_globals.h"

namespace {

// Whether the arguments hold the switch /a (or -a), which asks for a build without a window.
bool AsksForBuild(const std::vector<std::string>& args)
{
    for (const std::string& arg : args)
        if (AppArgIsSwitch(arg) && arg.size() == 2 && (arg[1] == 'a' || arg[1] == 'A'))
            return true;
    return false;
}

// A build from the command line is over in a few milliseconds: its code, tables and heap are made present in one
// step rather than met a page fault at a time. This runs before the static initialisers of every other file (the
// lowest priority number is the first), whose code, data and allocations would otherwise be the first pages
// faulted in. Making pages present changes nothing that the program can see; the heap's settings change the
// allocator for the whole process, so only a build from the command line takes them (the C library hands the
// program's arguments to such a function as it does to main).
__attribute__((constructor(101))) void PrefaultBeforeInitialisers(int argc, char** argv)
{
    AppPrefaultProgram();
    if (argc > 0 && argv != nullptr && AsksForBuild(std::vector<std::string>(argv + 1, argv + argc)))
        AppPrefaultHeap();
}

// Ends a build from the command line once its files are written and closed. The system takes back a process's
// memory at once when it ends; running the destructors of every global table, freeing the pools and unmapping them
// first (each unmapping a flush of the address caches, dear on a virtual machine) would cost a small build a tenth
// of its time for nothing that anyone sees. A build under the address sanitizer ends the ordinary way, so that its
// leak check at the end runs.
int EndBatchBuild(int status)
{
#if !defined(K7_ADDRESS_SANITIZER)
    std::fflush(nullptr);
    std::_Exit(status);
#endif
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!ImgAllocateImage()) {
        std::fprintf(stderr, "k7asm: cannot reserve the program image (%zu bytes)\n", kProgramImageSize);
        return kExitNotBuilt;
    }
    CoreInstall();
    AppInitProgramFolder();

    // `/a` builds without a window (and needs no display); everything else opens the window.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const CommandLine commandLine = AppParseCommandLine(args);
    if (commandLine.mode != 'a') {
        // `/a` without a file has nothing to build: it says so rather than open a window in its place.
        if (commandLine.file.empty() && AsksForBuild(args)) {
            std::fprintf(stderr, "k7asm: /a needs the source file to build: k7asm /a NAME.ASM\n");
            return kExitNotBuilt;
        }
        return AppRunWindowModule(argc, argv);
    }
    const std::string& file = commandLine.file;

    if (!AppBatchSourceReadable(file))
        return kExitNotBuilt;

    // Batch build: no window, every Build line on standard output, and the message file forced on so that
    // NAME.ERR records the result as well. The settings files are read as the windowed start reads them (no
    // project, no readme); the recent lists are written back at the end, as the program does when it closes.
    AppSetBatchBuildFlags();
    HeadlessUi().echo = stdout;
    AppSetSettingsPaths();
    AppLoadShellSettings();
    const int status = AppBuildCommandLineSource(file);
    AppSaveRecentLists();
    return EndBatchBuild(status);
}
