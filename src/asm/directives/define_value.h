// Definitions of a name from a definition value (the right-hand side that AsmEvalEquValue reads): EQU definitions
// and `name = expression` at the start of a statement.
#pragma once

#include "asm/base/asm_globals.h"

struct SymbolRecord;

// Defines the symbol from a definition value; variant 0 for EQU, 1 for '='. A listing line gets an 'E' record with
// the value. By the value's kind: an alias (19) copies the value and the position (Symbol_Predef when the name was
// used before, and the statement is abandoned); a system register, a register bit, a bit, an immediate and kind 84
// give that kind plus the variant ('=' makes the partner kind that may be assigned again); their file-local forms
// (35, 38, 100) keep their kind; a value (66) gives 67 for '=', and for EQU a register symbol whose earlier uses
// are patched. Any other kind is Symbol_BadType, and the statement is abandoned. Except the register symbol, a
// name used before its definition reports Symbol_Predef at its first use.
void AsmDefineFromValue(SymbolRecord* symbol, const ExprValue& value, int variant);

// `name = expression`: the definition value after the '=' (the current token), defined with variant 1 unless it is
// still undefined.
void AsmDefineAssignment(SymbolRecord* symbol);
