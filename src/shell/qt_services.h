// The user-interface services that the shell installs into the tool chain once the application object exists:
// the message box as a real modal box, WM_IDE_NOTIFY delivered on the user-interface thread, and the title tip's
// window in place of the headless tip. The first two work from
// any thread: a worker waits while the user-interface thread shows the box or runs the handler.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/ui_thread.h"  // the user-interface thread's helpers, which every window shares

// Shows one box on the calling thread (which must be the user-interface thread): owner the window with the focus,
// else the main window; caption the program's caption; buttons, icon and default button from the type; the focus
// is given back to the owner afterwards. Returns the button pressed (kIdOk ...).
int QtShowMessageBox(const std::string& text, const std::string& caption, unsigned type);

// Installs both services for the application (whose thread is the user-interface thread); UninstallQtServices
// puts the headless ones back (before the application object goes).
void InstallQtServices();
void UninstallQtServices();
