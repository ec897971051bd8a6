// Native words that the assembler generates for constructs other than instruction statements: the return and
// jump words, the counting loop, the accumulator load, the overwriting of a symbol's uses with NOPs (a parameter
// that the RAM allocation finds unused), and the words of a procedure call (argument moves, CALL, copy-back).
#pragma once

#include <cstdint>
#include <vector>

#include "asm/base/fixup_registry.h"

struct SymbolRecord;

// RET (0x0E00).
void AsmEmitRetWord();
// JMP to the operand that follows (fixup kind 90, a 14-bit code address); the emission state becomes 3.
void AsmEmitJumpOperand();
// The counter M that follows is counted down (DECMS, 0x2600 + M) or up (INCMS, 0x1600 + M) and, until it skips,
// a JMP goes back to `target`. M is a number or register below 256 (else 42), a system register or a data label
// (its low 8 bits); any other operand is 13. The emission state becomes 1.
void AsmEmitCountLoop(uint32_t target, bool down);
// A operand that follows: nothing for A itself, else MOV A,M (0x1E00 + M, fixup kind 122). The emission state
// becomes 1.
void AsmEmitLoadAccumulator();
// Every word in the symbol's reference chain becomes 0 (NOP), with its listing record.
void AsmNopOutReferences(SymbolRecord* symbol);

// ---- procedure calls --------------------------------------------------------------------------------------------

// Where an argument comes from: the operand at the current token (loaded as MOV A loads it: #I or an immediate
// symbol with MOV A,#I, else MOV A,M), or a parameter's default, a RAM address (MOV A,M) or an immediate
// (MOV A,#I). A default above 0xFF cannot be put into the word: message 42, and the statement is abandoned.
enum class ArgumentForm { Operand, DefaultRam, DefaultImmediate };
struct ArgumentSource {
    ArgumentForm form = ArgumentForm::Operand;
    uint32_t value = 0;          // the default
    bool ramOnly = false;        // a reference parameter: the operand must be a RAM operand (else 203)
};
// A reference argument: after the call its parameter is copied back into the argument's RAM cell.
struct CallCopyBack {
    SymbolRecord* param = nullptr;
    uint32_t loadAt = 0;         // where the argument's load word was emitted (its low byte is the cell)
    SymbolRecord* argument = nullptr;  // the argument's pending symbol, when its load left a reference
    FixupRecord argumentRef{};
};
// Loads A from the source, then MOV M,A (0x1F00) into the parameter with a reference of kind 122 while the
// parameter's address is pending. Fills *copy (loadAt, argument) for a reference parameter when copy is given.
void AsmEmitArgumentMove(const ArgumentSource& source, SymbolRecord* param, CallCopyBack* copy);
// CALL (0xC000 | the 14-bit start address, or 0xC000 with a reference of kind 90 while the address is pending),
// then for each copy: MOV A,M of the parameter and MOV M,A into the argument's cell.
void AsmEmitCallWithCopyBack(SymbolRecord* proc, const std::vector<CallCopyBack>& copies);
