/*
 * Supplies the shell's part of loading and saving the settings. AppLoadShellSettings fills a set
 * of callbacks and hands them to AppLoadSettings, which runs them at its own points; through them
 * the recent lists are created, the last project is opened and the services are started. At the
 * end, AppSaveRecentLists and AppSaveProjectSetting write back what the session changed.
 */
#include "shell/settings_load.h"

#include <memory>

#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "builder/build_globals.h"
#include "debugger/debug_session.h"
#include "builder/project.h"
#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "platform/profile.h"
#include "platform/recent_list.h"
#include "platform/run_state.h"
#include "platform/settings_files.h"
#include "shell/shell_globals.h"
#include "platform/title_tip.h"
#include "tools/sync_service.h"

namespace {

std::unique_ptr<RecentFileList> g_recentFiles;
std::unique_ptr<RecentFileList> g_recentProjects;

constexpr int kRecentFileCount = 12;
constexpr int kRecentProjectCount = 4;
constexpr int kProjectFileTemplate = 359;

}  // namespace

RecentFileList* AppRecentFiles()
{
    return g_recentFiles.get();
}

RecentFileList* AppRecentProjects()
{
    return g_recentProjects.get();
}

void AppCreateRecentLists()
{
    g_recentProjects = std::make_unique<RecentFileList>(kRecentProjectCount, "RECENT_FILE", "Proj%d");
    g_recentProjects->ReadList(g_IdeIn2Path);
    g_recentFiles = std::make_unique<RecentFileList>(kRecentFileCount, "RECENT_FILE", "File%d");
    g_recentFiles->ReadList(g_IdeIn2Path);
}

void AppSaveRecentLists()
{
    // Both lists share a section of K7ASM.IN2: one write of the file, none when the lists are as they were read.
    ProfileBatch batch(g_IdeIn2Path);
    // The project list goes first because its write clears the shared section (true); in the other
    // order it would wipe the file entries just written.
    if (g_recentProjects)
        g_recentProjects->WriteList(g_IdeIn2Path, true);
    g_recentProjects.reset();
    if (g_recentFiles)
        g_recentFiles->WriteList(g_IdeIn2Path, false);
    g_recentFiles.reset();
    // The batch gathers both writes, so this comes after the second list.
    batch.Commit();
}

void AppLoadLastProject(const std::string& path)
{
    g_TargetPath = path;
    if (!g_TargetPath.empty()) {
        while (!PrjOpenProjectFile(g_TargetPath)) {
            // The prompt works on a copy, so a cancel leaves g_TargetPath at the path that failed.
            // A chosen file is tried in turn, and the question returns until one opens or the user
            // cancels.
            std::string chosen = g_TargetPath;
            if (!IdeUi().PromptFileName(kProjectFileTemplate, chosen, true))
                break;
            g_TargetPath = chosen;
        }
        // An open project ends the function here, so the debug settings for no project are not
        // loaded over its own.
        if (g_Project.open)
            return;
    }
    g_Project.open = 0;
    DbgLoadSaveDebugSettings(1);
}

void AppSaveProjectSetting()
{
    // Depends on the open flag, not on the path: after a cancelled prompt g_TargetPath still names
    // a file, but the empty text is written.
    AppWriteProjectKey(g_Project.open ? g_TargetPath : std::string());
    DbgLoadSaveDebugSettings(0);
}

int AppLoadShellSettings()
{
    SettingsLoadSteps steps;
    // These lambdas only describe the steps; none of them runs before AppLoadSettings calls it.
    steps.resetState = [] {
        PrjClearState();
        g_TargetBusy = 0;
        g_DebugSessionOpen = 0;
    };
    steps.createRecentLists = AppCreateRecentLists;
    steps.loadLastProject = [](const std::string& project) {
        AppLoadLastProject(project);
        // Chosen after the load, when the open flag is settled: mode 3 with a project, 2 without.
        UiSetBarMode(g_Project.open ? 3 : 2);
    };
    steps.startServices = [] {
        UiStartTitleTip();
        AsmLoadErrInfoFile();
        AsmInitSymbolKindClasses();
        ToolInitSyncService(g_IdeIn2Path);
    };
    steps.openReadme = [](const std::string& readme) { IdeUi().OpenDocumentFile(readme); };
    SettingsLoadMode mode;
    mode.forceReport = g_CmdLineForceReport != 0;
    mode.assembleOnly = g_CmdLineAssembleOnly != 0;
    mode.batch = g_CmdLineBatch != 0;
    return AppLoadSettings(steps, mode);
}
