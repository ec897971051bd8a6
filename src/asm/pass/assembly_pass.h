// The assembler's frame around its single pass: a source file is opened, pushed on the input stack and read
// statement by statement, each statement under a recovery point of its own, so that an error abandons only the
// statement it occurs in. The statement routine decides by the kind of a statement's first token what the
// statement is (a label, an assignment, a directive, a data definition, an instruction, a macro call ...) and
// hands it to the routine that carries it out. Included files and the chip description are assembled through the
// same two routines one level deeper.
//
// The pass's globals live in asm_globals.h (assembly pass block). Services of parts of the assembler that are
// built later are reached through g_PassHooks; a statement that needs a service that is not there yet gets a clear
// error instead of being dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "asm/front/file_names.h"
#include "asm/front/pass_hooks.h"
#include "asm/front/statement_labels.h"

struct SymbolRecord;

// The recovery depth at which a source pass no longer starts (256 recovery points would be open).
constexpr int kPassDepthLimit = 255;
// Text substitutions (TEXTEQU names that start a statement) one statement may go through.
constexpr int kStatementSubstitutions = 20;
// The status window shows the line being read when it moved on by this many lines.
constexpr uint32_t kLineProgressStep = 500;
// The name under which the open protected file of a pass without a path is registered.
constexpr const char* kInternalFileName = "QuElT Internal File : ";

// ---- the pass -------------------------------------------------------------------------------------------------
// Assembles one file from its own folder in the given mode (kPass...). A folder that cannot be entered or a file
// that cannot be opened is reported (AsmReportSourceNotFound) and fails the build.
void AsmAssembleFile(const char* path, int mode);
// One pass over a file: opens it (names are looked up without regard to case), registers it as a source file,
// pushes it on the input stack and runs g_IdeStatementHandler until the pass ends. Without a path it reads the
// open g_Pass.internalFile. Refused with Over_Stack (59) when 256 recovery points are open already.
void AsmAssembleSourcePass(const char* path);
// One statement.
void AsmProcessStatement();

// Shows the line in the status window when it moved on by kLineProgressStep or more since the last one shown.
void AsmShowLineProgress(uint32_t line);

// A source that cannot be found: outside any recovery point the error line "Source File %s not found", else
// File_Null (68) at the current statement; either way the assembly stops. A reason (empty: none) is added as
// "Failed to open file (name): reason".
void AsmReportSourceNotFound(const char* name, const std::string& reason);

// The pass's part of the build reset.
void AsmResetAssemblyPass();
