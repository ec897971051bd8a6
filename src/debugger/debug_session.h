// The debug session's beginning and end as the build and the project see them: ending a session, binding the
// breakpoints to a new build, and the debug settings that carry the project's item lists. The build driver and the
// project reach them through their table of debugger hooks (builder/build_debugger_hooks.h), which
// DbgInstallBuildHooks fills.
#pragma once

#include <string>

// Fills the build driver's table of debugger hooks with the routines below.
void DbgInstallBuildHooks();

// Clears the emulator-attached, session, target-attached, opening-told and debugger-mode flags.
void DbgClearSessionFlags();
// Ends a debug session: the session flags cleared, the run state idle, and the main frame told (notification
// code 4, session ended), which also resets the RAM window's data.
void DbgEndSession();
// DbgEndSession, the breakpoints marked unbound, and neither the last build nor its debug information counted
// any longer.
void DbgEndSessionAndInvalidateBuild();
// After a build: the breakpoints count as unbound after a failed build and bound after a successful one; the
// saves counted since the last build start again from 0.
void DbgBindBreakpointFiles(int buildOk);

// The main frame's notification code for an ended session.
constexpr int kNotifySessionEnded = 4;

// Loads (load 1) or saves (load 0) the debug settings: in the project file while a project is open, else in
// K7ASM.IN2 of the program folder. Loading with a project open first makes the project file's folder the project
// folder. The project's item lists (LINK, HEAD, DEPEND) are loaded or saved last. false when a write failed
// (reported).
bool DbgLoadSaveDebugSettings(int load);
// The settings file without a project.
std::string DbgSettingsFileWithoutProject();
