// The syntax-driven instruction assembler. A chip whose instruction set comes from its compiled symbol file gets
// its instructions assembled here: the statement's tokens are matched against the chip's syntax graph (the
// records of g_ChipSyntax) while every reading that is still possible is kept alive in the node ring; the first
// reading that reaches the end of the statement builds its instruction words from the base words and the values
// it captured, the chip's restriction rules are applied, and the words are emitted.
//
// A statement costs no allocation: the readings, their captured values and their return records live in the
// ring's 64 nodes and its 64-entry mark stack (parse_ring.h). A syntax graph that would need more, or that leads
// the matcher round in a circle, fails the statement with a message instead of looping or writing past either.
//
// A reading that reaches an operand record asks for the operand only while no record visited before has taken the
// current token (so a word such as A, written before the operand forms, is not read as an operand); all readings
// go on together, those that took the token and those that read the operand.
#pragma once

#include <cstdint>

#include "asm/encode/symbol_file_load.h"

class CExprNodeRing;

// A reading may capture at most this many values; a further capture drops the reading.
constexpr int kSyntaxMaxValues = 12;

// The statement routine's instruction slot: a statement that starts with an instruction of the chip's syntax
// table (kind 19), with a variable (kinds 68, 87-91, 98) or with an operator or punctuation character.
void AsmAssembleInstruction();

// Matches the statement from the entry record and emits its words. An entry of -1 is Syntax_Error.
void AsmAssembleSyntaxStatement(int32_t entry);
// The entry for a statement that begins with a variable: by its width class (data labels use class 0).
int32_t AsmSyntaxEntryByWidth();
// The entry for a statement that begins with an operator or punctuation character.
int32_t AsmSyntaxEntryByChar();

// Services of the register model and of the post-assembly checks. Each may be left null: the step is skipped.
struct AsmSyntaxHooks {
    // Applies restriction rule `rule` (its number) to the assembled word (the chip model's rule behaviour).
    void (*applyRule)(uint32_t word, uint32_t rule) = nullptr;
    // Records the address of a green-mode entry word (0x6CCA) for the post-assembly checks.
    void (*recordGreenEntry)(uint32_t address) = nullptr;
};
extern AsmSyntaxHooks g_SyntaxHooks;

// The ring of the statement being matched (for tests and diagnostics).
CExprNodeRing& AsmSyntaxRing();

// The statement's operand-symbol list: the data labels its operand tokens named, in order (at most
// kSyntaxMaxValues). Sets *count.
struct SymbolRecord;
SymbolRecord* const* AsmSyntaxOperandSymbols(int* count);
