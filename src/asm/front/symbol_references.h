// Recording a reference to a symbol at the current location while its name is scanned: the optional '$' suffix
// after the name is read from the source here.
#pragma once

// Reads the width after a width-suffix letter (upper case; the current character is the width's first digit):
// 4-9, or 1 and a second digit. Returns the width suffix's fixup kind, or -1 when the letter is none of A, C, D
// and O (nothing is read then) or the width is not one the letter takes.
int AsmReadWidthSuffix(int upperLetter);

// ---- recording references -------------------------------------------------------------------------------------
struct SymbolRecord;
// The operand kind remembered while a suffixed reference is recorded (5 = none).
extern int g_RefPendingAttributeKind;
// Records a pending reference to the symbol at the current location with fixup kind g_Tok.refMode, reading an
// optional '$' suffix right after the name (the current character): an attribute row records kind 30 + row (or,
// when the operand has a kind of its own, 38 + row, the operand's kind and 62), a width suffix records its
// kind. A suffix that nothing allows is error 24 and records nothing for the suffix. The symbol becomes
// g_PendingLabel. Returns false when nothing was recorded.
bool AsmAddSymbolReference(SymbolRecord* symbol);
// The same for a suffix that was read already, while the statement was scanned before its operands are evaluated:
// its letter, and the fixup kind of its width when it is a width suffix (-1 when none).
bool AsmAddSymbolReferenceWithSuffix(SymbolRecord* symbol, int letter, int widthKind);
