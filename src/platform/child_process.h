// Starting another program without waiting for it: the writer programs, the form generator and the live-update
// program. The program's path and each of its arguments are handed over apart, never as one command line that a
// shell or a parser would split again, so blanks and quotes in a folder name stay part of the path.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Starts `program` with the given arguments (argument 0 is the program path itself), in the current folder and
// environment, and returns at once. Nobody waits for the program; its exit is collected in the background so that
// it leaves no zombie behind. False when the program could not be started.
bool AppLaunchProcess(const std::string& program, const std::vector<std::string>& args = {});
// Starts `program` as AppLaunchProcess does and returns its process id, for which the caller then waits with
// AppWaitProcess; -1 when the program could not be started.
long AppSpawnProcess(const std::string& program, const std::vector<std::string>& args);
// Waits for a process that AppSpawnProcess started: its exit status (0 to 255), 256 + the signal's number when a
// signal ended it, or -1 when it cannot be waited for.
int AppWaitProcess(long pid);
// The exit status of AppWaitProcess that stands for a signal.
inline constexpr int kProcessSignalBase = 256;

// Starts `program` without arguments and waits until it has ended, however long that takes; meanwhile
// `whileWaiting` (when given) runs about every 20 ms on the calling thread, so that a window keeps painting. False
// when the program could not be started.
bool AppRunProcessAndWait(const std::string& program, const std::function<void()>& whileWaiting);
