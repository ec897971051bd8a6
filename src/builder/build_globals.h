// The build driver's state that the build steps share: the target, the per-build run flags and the outcome that
// the debugger and the tools read between builds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"

// The target of the next build: the project file while a project is open, else a source file. Every output name
// is derived from it.
extern std::string g_TargetPath;

extern std::string g_LastImagePath;  // the image file written last; cleared whenever a rebuild starts

// ---- the project --------------------------------------------------------------------------------------------------
// The open project's state (builder/project.h reads and writes it; the build reads it). Closing a project assigns
// ProjectState{}.
struct ProjectState {
    int open = 0;                          // a project is open: the build builds the project, not a single source
    std::string folder;                    // the project file's folder with a trailing separator: the base of the
                                           // relative item paths and of the module folders
    std::vector<std::string> sourceFiles;  // LINK: full paths of the items in link order, the main source first
    std::string mainSource;                // the full path of the LINK list's first item
    std::string openFile;                  // the document opened when the project is activated
    std::vector<std::string> headerFiles;  // HEAD
    std::vector<std::string> includeFiles; // DEPEND
    // The names as the project file stored them, by full path, with the folder they were read against: a save
    // writes an item's name back as it was stored (LIB\DELAY.ASM stays so) while it still names that file.
    std::map<std::string, std::pair<std::string, std::string>> storedItemNames;

    bool operator==(const ProjectState&) const = default;
};
extern ProjectState g_Project;

// ---- the build request and the build flags ------------------------------------------------------------------------
// Plain ints: builds run on the user-interface thread only and never overlap.
extern int g_BuildSourceSelector;    // 1: the target comes from the focused editor when the caller asks; forces
                                     // the rebuild
extern int g_BuildFollowUp;          // handed to the after-build step
extern int g_BuildWriteOutputs;      // write the output files; set by every BuildAssemble
extern int g_BuildInProgress;        // from the start of a build to its after-build step (no symbol tips)
extern int g_LastBuildOk;            // the result of the last build: 1 success
extern int g_BuildLinkStep;          // link the project's module files instead of assembling
// How the project's modules are linked: the OPTIMIZATION setting as the last project build started, kept apart from
// the setting on purpose (a change of the setting applies from the next project build, not to one under way, and
// the workspace's Compile item follows the modules as they were built).
extern int g_LinkMode;
enum LinkMode : int {
    kLinkAbsolute = 0,     // every module is assembled at its final addresses
    kLinkRelocatable = 1,  // the link places the modules' code
};
extern int g_ProjectBuildActive;     // a project build runs: it does the per-target begin and end steps itself
extern int g_BuildHadMessages;       // the last target produced at least one error or warning
// g_AsmRequest.iniFound and g_AsmRequest.keepIni, the rolling-code file's flags, are shared with the assembler's
// directive that writes the file, and g_ReassemblyTarget, which `.REASSEMBLY` sets: they live in asm/base/asm_globals.h.

// ---- the logs of a build --------------------------------------------------------------------------------------------
// The simulator's run log: the target's NAME.LOG, appended to ("at") unless a script command asks otherwise. The
// build sets the name and mode; the file is opened on first use.
extern std::string g_SimRunLogName;
extern std::string g_SimRunLogMode;
