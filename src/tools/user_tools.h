// The file prompt for an assembly source or header, and the user tools of section [HOTKEY] in K7ASM.INI: key
// F<n> holds a command line that the run command hands to the shell, and that the edit command lets the user
// change.
#pragma once

#include <string>

// Dialog "Open .ASM / .H": the chosen path when that file exists, else the empty text (also on Cancel).
std::string ToolPromptAsmOrHeaderPath();

// The settings key of user tool n ("F<n>").
std::string ToolHotKeyName(int n);
// Asks for user tool n's command line (prompt "Hot-Key F<n>") and stores it on OK; 1 on OK, 0 on Cancel.
int ToolEditHotKey(int n);
// Runs user tool n's command line through /bin/sh -c and waits for it: the shell's exit status, or -1 when the
// key is empty (nothing is run) or the shell could not be started.
int ToolRunHotKey(int n);
