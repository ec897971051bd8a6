// Text macros: TEXTEQU, CATSTR and SUBSTR give a name a text that the tokenizer substitutes wherever the name is
// used; SIZESTR and INSTR measure texts. A text symbol (kind 22) keeps the pool offset of its NUL-terminated text
// as its value; a new text is stored beside the old one, which stays readable for a substitution still running.
#pragma once

#include <string>

struct SymbolRecord;

// The text of a text symbol, or null when the symbol is none or has no text.
const char* AsmTextOf(const SymbolRecord* symbol);
// Gives a text symbol its text: an undefined name that was already used is 136; a text equal to the symbol's own
// name (ignoring case) is 137 and abandons the statement. False when nothing was defined.
bool AsmDefineTextMacro(SymbolRecord* symbol, const std::string& text);
// Stores the text without the checks (the build's own text symbols).
void AsmSetTextMacro(SymbolRecord* symbol, const char* text);

// One text item: <text> (a text naming a text symbol stands for its text), %<token> or %(expression) with an
// optional format, or the name of a text symbol. False after the error (135 or 139).
bool AsmReadTextItem(std::string* text);

// name TEXTEQU item; name CATSTR item [,] item; name SUBSTR item, start [, length]; name SIZESTR item;
// name INSTR start, text [,] search.
void AsmDirTextEqu(SymbolRecord* label);
void AsmDirCatStr(SymbolRecord* label);
void AsmDirSubStr(SymbolRecord* label);
void AsmDirSizeStr(SymbolRecord* label);
void AsmDirInStr(SymbolRecord* label);

// The start position of SUBSTR and INSTR: an expression; 0 is message 83 and counts as 1.
uint32_t AsmEvalStartPosition();

// Installs the text symbols' hooks and directives.
void AsmInstallTextMacros();
