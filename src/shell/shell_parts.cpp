#include "shell/shell_parts.h"

#include "builder/debug_session.h"
#include "shell/settings_load.h"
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

int ShellParts::LoadSettings()
{
    return AppLoadShellSettings();
}

void ShellParts::SaveProjectSetting()
{
    AppSaveProjectSetting();
}

void ShellParts::BreakExecution()
{
    SimRequestStop();
}

void ShellParts::EndDebugSession()
{
    DbgEndSession();
}
