// The per-user record of the printer ports that running instances of the program hold: one small file per process
// in $XDG_RUNTIME_DIR/k7asm/ports/, named by the process id and holding "port starttime". An entry whose process
// no longer runs (or whose id now belongs to a process started at another time) is ignored and removed. Without
// $XDG_RUNTIME_DIR nothing is recorded and no other instance is seen; the port claim then stays the only guard.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The folder of the entries ("" when $XDG_RUNTIME_DIR is unset or not usable).
std::string InstanceRegistryFolder();
// Records the port this process uses (0 removes its entry). False when nothing could be written.
bool InstanceRegistryRecordPort(int port);
// The same for another process (a test's second instance): its start time is read from the system.
bool InstanceRegistryRecordPortOf(pid_t pid, int port);
// The nonzero ports of the other live processes' entries.
std::vector<int> InstanceRegistryOtherPorts();
