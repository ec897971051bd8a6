// The two settings files of the program, K7ASM.INI and K7ASM.IN2: their value encodings, the start-up loader
// that reads every key into the configuration globals (repairing bad values and writing the repair back at once),
// and the writers of the settings commands. Everything here is plain file work, so the windowed program and the
// batch build (`/a`) load the settings the same way.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The file names of the two settings files, as they lie in the program folder (or the per-user settings folder).
inline constexpr const char* kIdeIniName = "K7ASM.INI";
inline constexpr const char* kIdeIn2Name = "K7ASM.IN2";

// The settings files: g_IdeIniPath (K7ASM.INI: build, simulation and warning settings, the last project, the
// title) and g_IdeIn2Path (K7ASM.IN2: emulator settings, optimisation, the editor cell, the recent lists, the
// search histories, the debug settings without a project).
extern std::string g_IdeIniPath;
extern std::string g_IdeIn2Path;

// Sets both paths in the program folder. When the program folder cannot be written (an installed program), the
// files live in the per-user settings folder instead (see AppUserSettingsFolder); a file that is not there yet
// starts as a copy of the program folder's one, when the program folder has one.
void AppSetSettingsPaths();

// The level word: "Enable" 0, "Disable" 1, "Once" 2, "Waring" or "Warning" 3 (ignoring case); any other text
// gives def.
int AppParseWarningLevel(std::string_view text, int def);
// A level setting of K7ASM.INI: a level word gives its value and nothing is written; otherwise the key is read
// as an integer (def when missing) and written back as "Disable" for 1, "Once" for 2 and "Enable" otherwise;
// the integer is the result.
int AppReadWarningSetting(std::string_view section, std::string_view key, int def);
// The yes/no word: "YES" 1, "NO" 0 (ignoring case); any other text, also a missing key: mode 1 gives 1, mode 2
// writes "NO" and gives 0, mode 3 writes "YES" and gives 1, any other mode gives 0 without writing.
int AppReadYesNo(std::string_view section, std::string_view key, const std::string& file, int mode);

// The steps of the start-up loader that belong to parts above this layer, in the order the loader calls them.
// An empty step is skipped.
struct SettingsLoadSteps {
    std::function<void()> resetState;          // project state and run flags cleared, forced rebuild set
    std::function<void()> createRecentLists;   // the recent file and project lists created and read
    // The last project reopened (the path may be empty: no project) and the bar layout chosen by it.
    std::function<void(const std::string& project)> loadLastProject;
    std::function<void()> startServices;       // title tip, message help, symbol-kind classes, sync service
    std::function<void(const std::string& readme)> openReadme;  // the readme, once after a version change
};

// How the program was started, as far as the loader cares.
struct SettingsLoadMode {
    bool forceReport = false;   // `/a`: the report setting is 1 whatever REPORT says
    bool assembleOnly = false;  // `/a`: the Project key is not read and no project is opened
    bool batch = false;         // `/a` and `/r`: the Project key reads as empty; no readme, VERSION not written
};

// The start-up loader: reads K7ASM.INI and K7ASM.IN2 into the configuration globals with every key's default
// and repair, calling the steps in their places; makes the chip descriptions read-only. Returns 1.
int AppLoadSettings(const SettingsLoadSteps& steps, const SettingsLoadMode& mode);

// The Project key written at shutdown: the path, or the empty text without a project.
bool AppWriteProjectKey(const std::string& projectPath);
// EDIT_X and/or EDIT_Y of K7ASM.IN2 from g_EditCellWidth and g_EditCellHeight, as "%d".
void AppSaveEditorCellSize(int saveWidth, int saveHeight, int cellWidth, int cellHeight);

// The values the settings commands write (section ICE of K7ASM.IN2 unless noted).
// RD_SWBRK: "DISABLE", "DETECT", "BYPASS" for modes 0 to 2.
bool AppWriteSwBreakMode(int mode);
// EV_POWER: "NULL", "3.3V", "5.0V" for 0 to 2.
bool AppWriteEvPower(int value);
// OPTIMIZATION of section INI: "NO" or "YES".
bool AppWriteOptimization(int value);
// EV_CLOCK and then EV_CLOCK_SEL, both "%d".
bool AppWriteEvClock(int clock, int clockSel);
// ADD_PORT as "0x%X".
bool AppWriteAddPort(int port);
// The text ADD_PORT shows in its prompt: "0x%X".
std::string AppFormatAddPort(int port);
