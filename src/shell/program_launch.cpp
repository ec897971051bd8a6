#include "shell/program_launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/paths.h"

extern char** environ;

void AppStartProgramInFolder(const std::string& name, const char* ext)
{
    const std::string path = AppProgramFilePath(nullptr, name, ext);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        return;
    // Nobody waits for the program; this thread collects its exit so that it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
}
