// The build driver's state that the build steps share: the target, the per-build run flags and the outcome that
// the debugger and the tools read between builds.
#pragma once

#include <cstdint>
#include <string>

// The target of the next build: the project file while a project is open, else a source file. Every output name
// is derived from it.
extern std::string g_TargetPath;

// Per-build bits: 0 re-run requested, 1 outputs suppressed (the emulator run of a repeated build), 2 no
// code-option window, 3 the CHIP operand was `@SEARCH_ALL_CHIP`, 4 `MASK_TEST_CODE` seen; bits 5 and up count
// the repeated runs.
extern uint32_t g_BuildRunFlags;
constexpr uint32_t kBuildRunRerun = 1u << 0;
constexpr uint32_t kBuildRunNoOutputs = 1u << 1;
constexpr uint32_t kBuildRunNoOptionWindow = 1u << 2;
constexpr uint32_t kBuildRunSearchAllChip = 1u << 3;
constexpr uint32_t kBuildRunMaskTestCode = 1u << 4;
constexpr int kBuildRunCountShift = 5;

extern int g_BuildCancelled;       // the user broke the build off in the code-option dialog
// The source is one item of a project build: its result is a module file. Defined with the assembler's globals,
// which also read it while the item is assembled.
extern int g_BuildLibraryTarget;
extern std::string g_LastImagePath;  // the image file written last; cleared whenever a rebuild starts
