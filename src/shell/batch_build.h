// The build of one source named on the command line, without a window (`/a`) or before the scripted run (`/r`).
// The program's start without Qt and the application object both come here, so that a source is checked, flagged
// and built the same way whichever of them reads the command line.
#pragma once

#include <string>

// The program's exit status after `/a`.
enum BatchExitStatus : int {
    kExitBuilt = 0,        // the build succeeded
    kExitBuildFailed = 1,  // the build ran and failed
    kExitNotBuilt = 2,     // nothing was built: no file, a file that cannot be read or is not a source
};

// Whether `file` can be read as a source. Only a regular file is one: a folder, a FIFO (which would wait for a
// writer for ever) or a device (such as /dev/zero, which never ends) is refused before anything is opened or
// written, with "Failed to open file (<file>): <the reason>" in a message box.
bool AppBatchSourceReadable(const std::string& file);

// The flags of `/a`: no window, the message file forced on, assemble only, batch.
void AppSetBatchBuildFlags();

// Builds `file` (a ".ASM" source; otherwise "The filename can't be accessed !!!") and returns the exit status.
// g_LastBuildOk tells the result as well; a build stopped by an exception has failed.
int AppBuildCommandLineSource(const std::string& file);
