// The main frame's debugger tools: Fill RAM, Search Label and the Register Breakpoints dialog.
#pragma once

class CommandMap;

void AppInstallDebugToolCommands(CommandMap& map);
