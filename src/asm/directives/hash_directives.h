// #DEFINE text definitions with and without parameters, #UNDEF, and the expansion of a #DEFINE name where it is
// used. (The # spelling of conditional assembly runs the IF family's own routines; see keyword_tables.cpp.)
//
// A definition is stored in the string pool as one block: a count byte (0xFF when the name was not followed
// directly by '('), one entry per parameter (u16 entry length, a byte 1, a spare byte, the name and a NUL), the
// replacement text and two NUL bytes. In the text of a definition with a parameter list every use of a parameter
// is the byte 0 followed by the parameter's number, so the reader inserts the arguments as it does for macros.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SymbolRecord;

constexpr uint8_t kDefineNoParamList = 0xFF;

// The parts of a stored definition block.
struct DefineView {
    int paramCount = -1;              // -1: no parameter list (count byte 0xFF)
    std::vector<std::string> params;
    const uint8_t* text = nullptr;    // the replacement, ended by two NUL bytes
    uint32_t blockLength = 0;         // the whole block, the two NUL bytes included
};
// Reads the block of a #DEFINE symbol (kind 23); false when the symbol holds none.
bool AsmDefineViewOf(const SymbolRecord* symbol, DefineView* view);

// Builds the replacement text of a definition from the raw characters of its line(s): parameter uses become
// markers, '#' before a parameter quotes the argument, "##" joins two tokens, "###" before a character that
// cannot start a name stays as it is. Without a parameter list the text is kept as written. Ends in two NULs.
std::vector<uint8_t> AsmEncodeDefineText(const std::string& raw, const std::vector<std::string>* params);

// #DEFINE name[(params)] text
void AsmDirDefine();
// #UNDEF name
void AsmDirUndef();
// Expands the #DEFINE name `symbol` at the current position by pushing its replacement as an input frame.
// Returns false when nothing was pushed.
bool AsmExpandDefine(SymbolRecord* symbol);

// Installs the handlers and the tokenizer's expansion hook.
void AsmInstallHashDirectives();
