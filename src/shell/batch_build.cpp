/*
 * Builds one source from the command line and turns the outcome into an exit status.
 * AppBatchSourceReadable and AppSetBatchBuildFlags are separate steps for the caller;
 * AppBuildCommandLineSource calls neither and checks only the extension and the full path before
 * it hands the target to BuildAssemble through g_TargetPath.
 */
#include "shell/batch_build.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "platform/file_errors.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "shell/shell_globals.h"

namespace {

void ReportUnreadable(const std::string& file)
{
    AppMessageBox("Failed to open file (" + file + "): " + AppOpenFailureReason(file), kMbOk | kMbIconQuestion);
}

}  // namespace

bool AppBatchSourceReadable(const std::string& file)
{
    if (AppFileExists(file))
        return true;
    ReportUnreadable(file);
    return false;
}

void AppSetBatchBuildFlags()
{
    g_CmdLineForceReport = 1;
    g_CmdLineAssembleOnly = 1;
    g_CmdLineNoUi = 1;
    g_CmdLineBatch = 1;
}

int AppBuildCommandLineSource(const std::string& file)
{
    if (!AppPathHasExt(file, {".ASM"})) {
        AppMessageBox("The filename can't be accessed !!!", kMbOk | kMbIconQuestion);
        return kExitNotBuilt;
    }
    const std::optional<std::string> full = AppFullPath(file);
    if (!full) {
        ReportUnreadable(file);
        return kExitNotBuilt;
    }
    g_TargetPath = *full;
    g_BuildWriteOutputs = 1;
    try {
        BuildAssemble(1, 1, 0);
    } catch (const std::exception& e) {
        // The message file that the build had started is left unwritten (the old one stays as it was).
        BuildAbandonErrFile();
        // Flushed first, so that the build's buffered output comes before the error line when both
        // streams go to one place.
        std::fflush(stdout);
        std::fprintf(stderr, "k7asm: the build was stopped: %s\n", e.what());
        // Set here because the exception may have left the result of an earlier build.
        g_LastBuildOk = 0;
        return kExitBuildFailed;
    }
    std::fflush(stdout);
    return g_LastBuildOk ? kExitBuilt : kExitBuildFailed;
}
