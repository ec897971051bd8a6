// The build driver: turns a build request into an assembled program image, its listing, its output files and
// its message files. A build runs to its end inside the call, on the user-interface thread; nothing else runs
// meanwhile. Every output name derives from g_TargetPath: NAME.ERR, NAME.LOG, NAME.LS0/NAME.LST, the image
// files and NAME.INI with its backup.
//
// The build's state lives in build/build_globals.h.
#pragma once

#include <string>

// ---- entries ----------------------------------------------------------------------------------------------------

// The entry of every source build. selector 1 takes the target from the focused editor unless keepTarget is set
// (and forces the rebuild); followUp is handed to the after-build step. Without a target nothing is built and
// g_LastBuildOk is 0.
void BuildAssemble(int selector, int keepTarget, int followUp);

// Builds the request stored by BuildAssemble and ends it (the in-progress flag is cleared).
void BuildRunRequest();

// Called by the debugger before a reset or a run: builds the project or the source when it is out of date. 1 when
// the program is built: the last build succeeded, the user did not cancel the out-of-date question and the editor
// asks for no rebuild. 0 at once, without a build, while a run, step or reset or its closing refresh is pending.
int BuildEnsureBuilt();

// Runs the step on the target; while it succeeds and asks for a repeated run (bit 0 of g_AsmRequest.runFlags,
// set by a chip whose description has ICE_MODE) it runs again with the run count raised and the code-option window
// off. g_AsmRequest.runFlags is 0 before and after.
using BuildStep = void (*)(const std::string& target);
void BuildRunWithRetry(BuildStep step, const std::string& target);

// One target: the message file and the logs around BuildAssembleTarget, and the per-target begin and end steps
// unless a project build does them. Sets g_LastBuildOk.
void BuildTarget(const std::string& target);

// Assembles one target and runs the post-assembly steps; returns g_Report.asmOutputValid.
int BuildAssembleTarget(const std::string& target);

// One item of a project build: the keep-INI flag cleared, the item's path posted as a plain Build-pane line,
// then BuildAssembleTarget of the item.
int BuildAssembleItem(const std::string& item);

// ---- steps (each also used on its own by the project build and the tests) ------------------------------------------

// The reset of every assembly: the linker's state, the assembler's (AsmResetBuildState: every cluster fresh, the
// pools emptied), the simulated RAM, and the segment counters a module starts with.
void BuildResetAssembler();
// The chip side of the reset: installs the four directive tables, clears the chip record and names the chip
// "Undef Chip" until a CHIP statement selects one.
void BuildResetChipState();

// Deletes NAME.ERR of g_TargetPath and, when the REPORT setting is on, starts a new one as the message file. The
// file is written to a temporary file and put in place by BuildFinishErrFile, so that a failed build never leaves
// a half-written message file. false when the file was asked for and cannot be made.
bool BuildOpenErrFile();
// Ends the message file: "\nSuccess" (no line end) when the output is valid, then puts it in place. false when
// the file could not be written (reported).
bool BuildFinishErrFile();
// Reports in the Build pane that the message file BuildOpenErrFile was asked for could not be made.
void BuildReportErrFileFailure();
// Drops the message file that BuildOpenErrFile started, unwritten, and its temporary file (a build that was stopped
// by an exception before it could finish the file).
void BuildAbandonErrFile();
// The chip's name until a CHIP statement selects one.
inline constexpr const char* kBuildUndefChipName = "Undef Chip";

// Clears the Build pane with its counters, posts "Compile ...", clears the per-target flags and deletes
// ERROR#XO.LOG in the target's folder.
void BuildBeginTarget(const std::string& target);
// The size report, g_BuildHadMessages and the end of the statement position.
void BuildEndTarget();
// The size report to the Build pane, for the chip of the build.
void BuildReportSizes();

// The rolling-code file NAME.INI beside a target (the extension replaced by "INI"); empty when the target has no
// extension.
std::string BuildIniPath(const std::string& target);
// At the start of a build: when NAME.INI exists, marks it found and reads its rolling-code definition; when a
// rolling-code word is set, copies the file to NAME.INI.backup unless that file exists.
void BuildPrepareIniFile(const std::string& iniPath);
// At the end of the pass: unless a `.ROLLING_CODE` of this build keeps it, deletes NAME.INI, but only when the
// file holds nothing but the rolling-code section that builds write. Returns true when the file was deleted.
bool BuildDropIniFile(const std::string& iniPath);
// True when the file holds the "Rolling Code" section with only the keys that `.ROLLING_CODE` writes, and
// nothing else but blank lines.
bool BuildIniHoldsOnlyRollingCode(const std::string& iniPath);

// The steps after the source pass (from the INI file to the output files and the release of the reference
// blocks), on the image and chip state the pass left. Returns g_Report.asmOutputValid.
int BuildFinishAssembly(const std::string& target);
// After a valid pass: every PUBLIC name must name a symbol the build defined; it is bound to it (a module-private
// kind becomes its public kind, so that other modules can join it). An unknown or only declared name is
// PubName_Unknow (102) at the PUBLIC statement.
void BuildCheckPublicNames();

// The name of the file that the emulator's firmware writes and every build deletes beside its target.
constexpr const char* kBuildIceLogName = "ERROR#XO.LOG";
