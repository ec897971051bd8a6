// The directives that act while the source is assembled rather than when the program runs: .ASM_CMD and
// .ASM_PRINTF write the assembly-time log (by default the target's NAME.LOG), .EXEC hands a command line to the
// system's command interpreter and waits until it has finished.
#pragma once

#include <cstdio>

// The open assembly-time log; the build driver closes it at the start and the end of every target.
extern FILE* g_AsmCmdLogFile;
void AsmCloseCmdLog();

// While an assembly may still be thrown away and made again, the logs it appends to are noted with their sizes.
// Rewinding closes the log and cuts each noted log back to its size before the assembly (one it made is removed),
// so that the assembly made again leaves them as one assembly does; ending the notes forgets them.
void AsmNoteCmdLogAppends();
void AsmRewindCmdLogAppends();
void AsmEndCmdLogNotes();

// Runs a command line and waits for it (the start-up wiring installs the system's command interpreter). Left
// null, .EXEC refuses its command with an error.
extern int (*g_AsmRunCommandLine)(const char* commandLine);

void AsmDirAsmCmd();
void AsmDirAsmPrintf();
void AsmDirExec();

void AsmInstallAssemblyTimeDirectives();
