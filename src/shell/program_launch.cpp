#include "shell/program_launch.h"

#include "platform/child_process.h"
#include "platform/paths.h"

void AppStartProgramInFolder(const std::string& name, const char* ext)
{
    AppLaunchProcess(AppProgramFilePath(nullptr, name, ext));
}
