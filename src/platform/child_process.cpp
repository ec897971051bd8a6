/*
 * Starts programs with posix_spawn and collects their exit with waitpid. AppSpawnProcess is the
 * common start; the callers differ in who waits: the caller itself, a detached thread, or a
 * polling loop. A process id can be collected only once, so each child needs exactly one waiter.
 */
#include "platform/child_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

long AppSpawnProcess(const std::string& program, const std::vector<std::string>& args)
{
    if (program.empty())
        return -1;
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

int AppWaitProcess(long pid)
{
    int status = 0;
    pid_t result;
    // A signal handled by this process can interrupt waitpid while the child still runs, so EINTR
    // means wait again.
    do
        result = ::waitpid(static_cast<pid_t>(pid), &status, 0);
    while (result < 0 && errno == EINTR);
    if (result < 0)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Exit status 3 gives 3, while an end by signal 9 gives 256 + 9 = 265, so the two ranges never
    // overlap.
    if (WIFSIGNALED(status))
        return kProcessSignalBase + WTERMSIG(status);
    return -1;
}

bool AppLaunchProcess(const std::string& program, const std::vector<std::string>& args)
{
    const long pid = AppSpawnProcess(program, args);
    if (pid < 0)
        return false;
    std::thread([pid] { AppWaitProcess(pid); }).detach();
    return true;
}

bool AppRunProcessAndWait(const std::string& program, const std::function<void()>& whileWaiting)
{
    const long pid = AppSpawnProcess(program, {});
    if (pid < 0)
        return false;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        // Errors other than EINTR end the loop too, since the child can no longer be waited for.
        // The exit status is not reported.
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (whileWaiting)
            whileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
