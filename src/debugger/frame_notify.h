// The main frame's notification handler: the codes with which worker threads, tools, the emulator link and other
// instances of the program reach the user-interface thread. The handler runs on that thread; what it asks of the
// windows goes through the debugger's frame services.
#pragma once

#include <cstdint>

#include "platform/notify.h"

// The codes served (any other code, 0 included, does nothing and answers 1).
enum : int {
    kNotifyShowPcLine = 5,        // the PC's line shown (the run pacing's posts)
    kNotifyBuild = 6,             // a build that writes its outputs (wparam the keep-target flag, lparam follow-up)
    kNotifyActivateFile = 7,      // text: a path
    kNotifyShowPackedLine = 8,    // lparam: file index << 20 | line (0 nothing)
    kNotifyShowCodeAddress = 9,   // lparam: a code address
    kNotifyBuildFinished = 14,    // the build's after-build step
    kNotifyUserPort = 16,         // another instance asks for the printer port in use
};

std::intptr_t DbgOnIdeNotify(const Notification& n);
// Registers DbgOnIdeNotify as the main frame's handler (the main frame at its creation, the tests).
void DbgInstallNotifyHandler();
void DbgUninstallNotifyHandler();
