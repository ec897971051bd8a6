// Native words that the assembler generates for constructs other than instruction statements: the return and
// jump words, the counting loop, the accumulator load, and the overwriting of a symbol's uses with NOPs (a
// parameter that the RAM allocation finds unused).
#pragma once

#include <cstdint>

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
