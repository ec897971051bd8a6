// The element and member steps written after a variable's name in an operand: table[3], rec.field, rec.inner.b,
// d.base::x. They are read from the source right after the name and move the operand from the variable's start to
// the part they name. A typed global has no address during the assembly (the RAM allocation gives it one later):
// its operand stays a pending reference, and the steps' offset is the constant part that the code word carries
// until the reference adds the address.
#pragma once

#include <cstdint>

struct SymbolRecord;

// What the steps after a name resolved to. The instruction matcher reads the steps when it meets the token (it
// needs the operand's width before the operand is evaluated) and leaves them here; the evaluation of the same token
// takes them over.
struct TypeOperand {
    SymbolRecord* symbol = nullptr;  // the symbol whose steps wait for the evaluation (null: none)
    uint32_t offset = 0;             // bytes from the variable's start
    int bitPosition = -1;            // a bit field member: its bit within the byte at `offset`; else -1
    int widthCode = -1;              // the width of the part reached: -1 none, 0 byte, 1 word, 2 double word
};
extern TypeOperand g_TypeOperand;

// Kinds that carry a type: parameters, procedure locals and typed globals (87-91).
bool AsmIsTypedSymbolKind(int kind);

// Whether a step follows at the current character for a symbol of one of those kinds: '[' , "::", or a '.' while
// the type is a structure or union (after a scalar, ".3" stays a bit number for the caller).
bool AsmTypedStepFollows(SymbolRecord* symbol);

// Reads the steps after the name of a typed symbol from the current character: "[index]" (an expression),
// ".member" and "::member", in any sequence. With `requireScalar` the part reached must be of a type word from
// char to DWORD (a structure or `void` has no width). Messages (the statement is abandoned): 1 for an unknown
// member, a member of something that is not a structure or union, an index on something that is not an array, a
// malformed step or a part without a width; 44 for an index not below the array count; 143, 144 and 145 for a
// member that two bases hold. Returns false when a report did not leave through a recovery point. The token is the
// symbol's again afterwards, and the state of an evaluation around the call is kept.
bool AsmReadTypedOperand(SymbolRecord* symbol, bool requireScalar, TypeOperand* out);

// The evaluator's side: the steps that the matcher left for this token's symbol, if any (they are forgotten in any
// case).
bool AsmTakeTypeOperand(const SymbolRecord* symbol, TypeOperand* steps);
// Forgets steps nobody took (a new statement).
void AsmForgetTypeOperand();
