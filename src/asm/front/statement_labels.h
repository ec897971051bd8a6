// The statement's keyword and '=' tokens, and labels defined at the location counter.
#pragma once

#include <string>

struct SymbolRecord;

// "name:" for a new name, and for a name that was only declared (PUBLIC, EXTERN).
void AsmDefineLabel(SymbolRecord* symbol);
void AsmRedefineDeclaredLabel(SymbolRecord* symbol);
// Puts a label at the head of the label list (g_Pass.labelSymbols), through the record's link field.
void AsmLinkIntoLabelList(SymbolRecord* symbol);
// Records the location counter as the last label's address and makes the last emission an ordinary word.
void AsmNoteLabelHere();
// True when the current token is '=' (the assignment operator).
bool AsmTokenIsAssign();
// The keyword row behind the current token, or null when the token is not a keyword.
struct KeywordEntry;
KeywordEntry* AsmTokenKeyword();


// A statement that needs a part of the assembler that is not built yet: a clear error, and the statement is
// abandoned (the build fails; the next statement is read as usual).
void NotSupported(const std::string& what);
