// The editor's data tips: the text shown while the mouse rests on a name in an editor window, built from the
// symbol table of the last build and, during a session, the target's values. The debugger installs its source of
// tips (DbgInstallDataTips) in place of the headless one; the symbol of the last tip is what Go to Definition goes
// to.
#pragma once

#include <cstdint>
#include <string>

// The tip for a text that starts with a name ("COUNT", "TABLE[2]", "FLAGS.3", "dev.mode"), under the mouse in
// line `line` (1-based) of the file `path`. Empty while a build runs, without debug information, for an unknown
// name, a name only declared (PUBLIC or EXTERN) and a kind without a tip.
std::string DbgBuildHoverText(const std::string& text, const std::string& path, int line);

// The name of the symbol found by the last tip ("" none).
extern std::string g_CaretSymbolName;
// The definition position (file index << 20 | line) of the symbol of the last tip; 0 when none, when it has no
// position, or when it is a system register or one of its bit fields (kinds 30 and 32).
uint32_t DbgGetCaretSymbolDefinition();
