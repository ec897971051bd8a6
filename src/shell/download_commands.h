// The main frame's Download command (F8) with its enable rule, its file prompt, and the emulator link's choice
// dialog.
#pragma once

class CommandMap;

void AppInstallDownloadCommand(CommandMap& map);
