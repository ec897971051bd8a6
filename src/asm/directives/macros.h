// Macros and their LOCAL names. A definition is stored in the string pool as one macro text: the parameter list
// (a count byte, then per parameter a 16-bit entry size, the kind byte, a spare byte, the name, and for a
// parameter with a default its text and that text's 16-bit length) followed by the body, in which the byte 0 and
// a parameter's number stand for each use of the parameter, ended by two zero bytes. The macro's symbol keeps the
// text's pool offset as its value, the definition's position, and in its scope field how many lines the body's
// first line lies below the definition. A redefinition stores a new text; an expansion that still reads the old
// one goes on undisturbed, since pool texts live until the build reset.
//
// An invocation reads one argument per parameter, stores the argument texts behind the new input frame's record
// and pushes the body as a macro frame; the reader inserts the arguments at the markers. LOCAL names are records
// of their own (not in the symbol hash) kept in a list whose running part belongs to the running expansions; the
// reader has the part of an expansion released when its frame ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asm/front/macro_text.h"

struct SymbolRecord;

// The parts of a stored macro text.
struct MacroView {
    std::vector<MacroParam> params;
    const uint8_t* body = nullptr;
};
// Reads the macro text of a macro symbol (kinds 20, 21); false when the symbol holds none.
bool AsmMacroViewOf(const SymbolRecord* symbol, MacroView* view);
// Stores a parameter list and a body as a macro text in the pool; the pool offset, or 0 (after fatal 63).
uint32_t AsmStoreMacroText(const std::vector<MacroParam>& params, const std::vector<uint8_t>& body);

// Reads the parameter list and the body of a definition and stores them for the symbol: kind 21 when bit 0 of
// `flags` is set and the source counts lines, else 20.
void AsmDefineMacro(SymbolRecord* symbol, int flags);
// The invocation of the macro symbol that starts the statement.
void AsmExpandMacro(SymbolRecord* macro);

// The MACRO and EXPAND definitions (the name must be new: fatal 126 otherwise), and PURGE.
void AsmDirMacro(SymbolRecord* label);
void AsmDirExpand(SymbolRecord* label);
void AsmDirPurge();

// LOCAL name [[,] name ...]: only inside a macro or loop body (216 otherwise).
void AsmDeclareLocals();
// The LOCAL name of the running expansions of the current file with that name, or null.
SymbolRecord* AsmFindMacroLocal(const char* name);
// True when the symbol is a LOCAL name of a running expansion.
bool AsmIsMacroLocal(const SymbolRecord* symbol);
// Releases the LOCAL names above `boundary` (list 0), newest first: a referenced name that was never defined is
// reported (214) at its declaration and defined as a code label 0; a kind this list cannot carry is 215. Other
// lists go to the file-local labels.
void AsmDropLocals(int list, uint32_t boundary);
// The build reset of the macro processor's lists.
void AsmResetMacroLists();

// Set once a LOCAL was declared in the build.
extern int g_MacroLocalsExist;

// Installs the macro processor's hooks into the reader, the tokenizer, the pass and the directive slots.
void AsmInstallMacroProcessor();
