#include "shell/shell_parts.h"

#include "asm/report.h"
#include "asm/symbols.h"
#include "builder/project.h"
#include "builder/debug_session.h"
#include "editor/edit_view_model.h"
#include "platform/run_state.h"
#include "platform/ide_settings.h"
#include "shell/editor_windows.h"
#include "shell/shell_globals.h"
#include "sim/sim_run.h"

namespace {
ShellParts* g_installed = nullptr;
}

ShellParts& Parts()
{
    static ShellParts defaults;
    return g_installed ? *g_installed : defaults;
}

ShellParts* SetShellParts(ShellParts* parts)
{
    ShellParts* before = g_installed;
    g_installed = parts;
    return before;
}

bool ShellParts::OpenDocument(const std::string& path)
{
    return EditOpenDocumentWindow(path);
}

int ShellParts::EditOverwriteMode()
{
    return g_EditOverwriteMode;
}

bool ShellParts::SaveAllModifiedDocuments()
{
    return EditAskSaveAllModified();
}

int ShellParts::LoadSettings()
{
    AppLoadToolChainDefaults();
    return 1;
}

void ShellParts::BreakExecution()
{
    SimRequestStop();
}

void ShellParts::EndDebugSession()
{
    DbgEndSession();
}

void AppLoadToolChainDefaults()
{
    PrjClearState();
    g_TargetBusy = 0;
    g_DebugSessionOpen = 0;
    g_CfgReport = g_CmdLineForceReport ? 1 : 0;
    AsmLoadErrInfoFile();
    AsmInitSymbolKindClasses();
}
