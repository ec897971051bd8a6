#include "debugger/debug_session.h"

#include <optional>

#include "builder/build_debugger_hooks.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_settings.h"
#include "debugger/register_break.h"
#include "debugger/target_values.h"

#include "builder/build_globals.h"
#include "builder/project.h"
#include "platform/editor_services.h"
#include "platform/message_box.h"
#include "platform/notify.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/settings_files.h"
#include "platform/run_state.h"

void DbgClearSessionFlags()
{
    g_IceAttached = 0;
    g_DebugSessionOpen = 0;
    g_TargetAttached = 0;
    g_AttachNotified = 0;
    g_DebuggerMode = 0;
}

void DbgEndSession()
{
    // ROM words edited during the session go back before the session flag goes.
    DbgRevertRomPatches();
    DbgClearSessionFlags();
    AppSetRunState(kRunIdle);
    IdeSendNotify(NotifyTarget::MainFrame, kNotifySessionEnded);
}

void DbgEndSessionAndInvalidateBuild()
{
    DbgEndSession();
    g_BreakpointsUnbound = 1;
    g_LastBuildOk = 0;
    g_DebugInfoLoaded = 0;
}

void DbgBindBreakpointFiles(int buildOk)
{
    g_BreakpointsUnbound = buildOk ? 0 : 1;
    g_SavedEditCount = 0;
    DbgBindBreakpointFileIndexes();
}

std::string DbgSettingsFileWithoutProject()
{
    // The settings file of the running program; before start-up has set it, the program folder's.
    return g_IdeIn2Path.empty() ? AppProgramFilePath(nullptr, "K7ASM", ".IN2") : g_IdeIn2Path;
}

bool DbgLoadSaveDebugSettings(int load)
{
    const std::string file = g_Project.open ? g_TargetPath : DbgSettingsFileWithoutProject();
    if (load && g_Project.open)
        g_Project.folder = AppPathFolderUp(g_TargetPath, 0);
    // A save writes the file once, every section together: a kill or a failed write never leaves the breakpoint
    // rows of one save beside the file list of another (a row would then name another file).
    std::optional<ProfileBatch> batch;
    if (!load)
        batch.emplace(file);
    // The watch pages, ORDER and REGISTER_0; then the breakpoints, the register breakpoint and the item lists.
    bool ok = DbgLoadSaveWatchSettings(load, file);
    ok = DbgLoadSaveBreakpoints(load, file) && ok;
    ok = DbgLoadSaveRegisterBreak(load, file.c_str()) != 0 && ok;
    ok = PrjLoadOrSaveItemLists(load, file) && ok;
    if (batch && !batch->Commit() && ok) {
        // Every section was accepted and the file itself could not be replaced: the old file stays whole.
        AppMessageBox((g_Project.open ? "Can not write the project file [ " : "Can not write the settings file [ ") +
                          file + " ]",
                      kMbOk | kMbIconQuestion);
        ok = false;
    }
    // The margins show what was loaded or that a save emptied the table.
    DbgRefreshBreakpointMarkers(-1);
    return ok;
}

void DbgInstallBuildHooks()
{
    g_BuildDebuggerHooks.endSession = DbgEndSession;
    g_BuildDebuggerHooks.endSessionAndInvalidateBuild = DbgEndSessionAndInvalidateBuild;
    g_BuildDebuggerHooks.clearSessionFlags = DbgClearSessionFlags;
    g_BuildDebuggerHooks.bindBreakpointFiles = DbgBindBreakpointFiles;
    g_BuildDebuggerHooks.loadSaveDebugSettings = DbgLoadSaveDebugSettings;
}
