// The program's start. `k7asm /a file.asm` (also `-a`, either letter case) builds the source without a window:
// the Build lines go to standard output, message boxes to standard error, and the exit status is 0 only when the
// build succeeded.
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "asm/report.h"
#include "asm/symbols.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "chip/program_image.h"
#include "debugger/core_install.h"
#include "platform/ascii.h"
#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

enum ExitStatus : int {
    kExitBuilt = 0,        // the build succeeded
    kExitBuildFailed = 1,  // the build ran and failed
    kExitNotBuilt = 2,     // nothing was built: no file, a file that cannot be read or is not a source
};

bool PathExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A switch begins with '-' or '/'. Paths on this system begin with '/' too, so an argument that begins with '/'
// is a switch only when it has no further '/' and names no existing file ("/a", "/R", "/x").
bool IsSwitch(const std::string& arg)
{
    if (arg.size() < 2)
        return false;
    if (arg[0] == '-')
        return true;
    return arg[0] == '/' && arg.find('/', 1) == std::string::npos && !PathExists(arg);
}

int Usage()
{
    std::fprintf(stderr, "usage: k7asm /a file.asm\n");
    return kExitNotBuilt;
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

    std::vector<std::string> args(argv + 1, argv + argc);

    // The file name is the first argument that is not a switch; without one the switches are not looked at.
    std::string file;
    for (const std::string& arg : args) {
        if (!IsSwitch(arg)) {
            file = arg;
            break;
        }
    }
    if (file.empty())
        return Usage();

    // The first switch whose letter is a or r (either case) decides; other switches, and switches with more
    // letters, are skipped.
    char mode = 0;
    for (const std::string& arg : args) {
        if (!IsSwitch(arg) || arg.size() != 2)
            continue;
        char letter = AsciiToLower(arg[1]);
        if (letter == 'a' || letter == 'r') {
            mode = letter;
            break;
        }
    }
    if (mode == 'r') {
        std::fprintf(stderr, "k7asm: /r needs the debugger, which this program does not have yet\n");
        return kExitNotBuilt;
    }
    if (mode != 'a')
        return Usage();

    // Only a regular file is a source: a folder, a FIFO (which would wait for a writer for ever) or a device
    // (such as /dev/zero, which never ends) is refused before anything is written.
    if (!AppFileExists(file)) {
        AppMessageBox("Failed to open file (" + file + ").", kMbOk | kMbIconQuestion);
        return kExitNotBuilt;
    }

    // Batch build: no window, every Build line on standard output, and the message file forced on so that
    // NAME.ERR records the result as well.
    g_CmdLineNoUi = 1;
    g_CmdLineBatch = 1;
    g_CfgReport = 1;
    HeadlessUi().echo = stdout;

    AsmInitSymbolKindClasses();
    AsmLoadErrInfoFile();

    if (!AppPathHasExt(file, {".ASM"})) {
        AppMessageBox("The filename can't be accessed !!!", kMbOk | kMbIconQuestion);
        return kExitNotBuilt;
    }
    std::optional<std::string> full = AppFullPath(file);
    if (!full) {
        AppMessageBox("Failed to open file (" + file + ").", kMbOk | kMbIconQuestion);
        return kExitNotBuilt;
    }
    g_TargetPath = *full;
    g_BuildWriteOutputs = 1;
    try {
        BuildAssemble(1, 1, 0);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "k7asm: the build was stopped: %s\n", e.what());
        return kExitBuildFailed;
    }
    std::fflush(stdout);
    return g_LastBuildOk ? kExitBuilt : kExitBuildFailed;
}
