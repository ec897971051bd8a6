// The declaration statements of the C-like language beside the assembly statements: typed variables of a type
// word, a TYPEDEF name or a struct (BYTE a, b[4]), TYPEDEF, STRUCT and UNION definitions with their member lists,
// and EXTERN of typed variables. The types and their records are user_types.h's; this file reads the source.
//
// Typed global variables get no address here: each is a symbol of kind 89 (91 in a library module) with its
// TypeLink (u16 type code, u16 array count) in the 4 bytes before the record, linked into the typed-data list for
// the RAM allocation after the assembly.
#pragma once

#include <cstdint>

struct KeywordEntry;
struct SymbolRecord;

// Runs a parse routine with the tokenizer's multi-line mode 2 (line ends read as blanks) under a recovery point
// of its own, and restores the mode afterwards. Returns 0 when the routine ran to its end, else the message it
// was abandoned with.
int AsmDeclareInScope(void (*routine)());

// Reads the name of a type being declared. A name not known yet becomes a new record and 1 is returned; a known
// name of kind k or k + 1 gives 0; a name referenced before without a definition is 99, any other known name 101
// (both abandon the statement). *symbol gets the record.
int AsmExpectTypeName(int kind, SymbolRecord** symbol);

// The type code of a type-word keyword (the current token): `unsigned` reads the next token, which must be char,
// short or long (their unsigned codes); -1 when it is not.
int AsmTypeWordCode(const KeywordEntry* row);

// Statement handlers.
void AsmDirTypeWord();
void AsmDirTypedef();
void AsmDirStruct();
void AsmDirUnion();
// A statement that begins with a TYPEDEF name or a struct name: variables of that type.
void AsmDeclareVariablesOfType(SymbolRecord* type);
// EXTERN BYTE / WORD / DWORD name [, name ...] (the type word is the current token).
void AsmDeclareExternTyped();

// Installs the handlers into their directive slots and the statement routine's declaration hook.
void AsmInstallTypedDeclarations();
