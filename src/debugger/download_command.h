// The Download command (F8): a program file chosen by the user is loaded into the code image and put on the
// emulator, which then runs it freely (no debug session). The file prompt is the window's; the rest needs no
// display.
#pragma once

#include <string>

// The file prompt: title, filter and the path shown first; true with the chosen path, false when cancelled. The
// window installs it; without one the command has no file and ends.
extern bool (*g_DbgAskDownloadFile)(const char* title, const char* filter, std::string& path);

// The whole command.
void DbgDownloadCommand();
// The command after the file was chosen.
void DbgDownloadFile(const std::string& path);
// The command's enable rule: not while an attached emulator is running the target.
bool DbgDownloadEnabled();
