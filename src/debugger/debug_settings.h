// The debugger's own sections of the debug settings (the project file, or K7ASM.IN2 without a project): the four
// watch pages ("WATCH_0" to "WATCH_3", keys "VAR_%d"), the workspace tree's sort flags ("ORDER") and the register
// layout ("REGISTER_0"). DbgLoadSaveDebugSettings (debug_session.h) runs them first, then the breakpoints, the
// register breakpoint and the project's item lists.
#pragma once

#include <string>
#include <vector>

// The workspace tree's sort flags: the include files and the library files listed by name.
extern int g_PrjIncludeSortByName;
extern int g_PrjLibrarySortByName;

// load 1 reads, 0 writes (only the pages and the layout that changed). false when a write failed.
bool DbgLoadSaveWatchSettings(int load, const std::string& file);

// The lines of the "REGISTER_0" section for a register dirty byte: 1 the layout text line by line, 2 the names
// of the register page's entries with their formats, five to a line. Empty for 0.
std::vector<std::string> DbgRegisterLayoutLines(int dirty);
