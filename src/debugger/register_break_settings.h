// The register breakpoint's place in the debug settings: loaded and saved (section "Ram_Break") after the
// breakpoints and before the project's item lists, with the same direction and file. The register breakpoint's
// code fills the hook; while it is empty nothing is read or written.
#pragma once

#include <string>

// load 1 reads, 0 writes; false when a write failed.
extern bool (*g_DbgRegisterBreakSettings)(int load, const std::string& file);
