// Where an installed program keeps what it writes. In a build tree or a portable copy the program folder can be
// written and everything stays there. Installed, the program folder is read-only: the settings files then live in
// the per-user settings folder ($XDG_CONFIG_HOME/k7asm/, else ~/.config/k7asm/) and compiled files in the per-user
// cache folder ($XDG_CACHE_HOME/k7asm/, else ~/.cache/k7asm/), which are read first.
#pragma once

#include <string>

// Whether the program folder can take new and changed files: it is not an installed data folder, it exists, has write permission bits and is writable
// by this process. (The permission bits count even for a user whom the system lets write anyway, so that a
// read-only installation behaves the same for everyone.) An empty program folder means the current folder.
bool AppProgramFolderWritable();

// The per-user folders with a trailing '/'; created (with their parents) when `create` is set. Empty when no home
// folder is known or the folder cannot be made.
std::string AppUserSettingsFolder(bool create);
std::string AppUserCacheFolder(bool create);

// The file a program-folder path is written to: the path itself while the program folder is writable, else the
// same path below the per-user cache folder (its folders made as needed). A path outside the program folder is
// returned as it is.
std::string AppWritableProgramPath(const std::string& programPath);
// The file a program-folder path is read from: the per-user cache folder's copy when the program folder is
// read-only and that copy exists, else the path itself.
std::string AppReadableProgramPath(const std::string& programPath);
