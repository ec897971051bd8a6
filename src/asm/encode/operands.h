// The operand forms above the expression evaluator: bit operands written as register.bit or as a bit symbol, the
// right-hand side of a definition, the ten operand-field routines through which the syntax-driven instruction
// assembler turns an operand of a matched syntax record into its field value, and the anonymous and named local
// labels (@@:, @@.name:, @B, @F, @B.name, @F.name).
//
// Anonymous labels belong to the source file they are written in. Each file has its own `@@:` sequence (the
// reader saves and clears the flags and the address of the last `@@:` when a file starts), and its own part of
// the file-local list: the pending `@F` references and the `@@.name` records of a file sit in the string pool's
// top region above the boundary the reader saved when the file started (g_Reader.localLists.top[1] and
// g_Reader.localLists.boundary[1] count bytes of that region). So an `@@:` resolves only the `@F` references of its own
// file: a JMP @F before an INCLUDE is not taken by an `@@:` inside the included file, and when a file ends the
// references it left are reported there (Loss_AA, and Local_Undef for a named label that was never defined).
#pragma once

#include <cstdint>

#include "asm/base/asm_globals.h"
#include "chip/ram_attribute_kinds.h"

// ---- operand-field routines -------------------------------------------------------------------------------------
// A routine takes the field width (the low 24 bits of a syntax record's operand descriptor), parses the operand
// starting with the current token, and returns the field value.
using OperandFieldRoutine = uint32_t (*)(uint32_t width);
// Indexed by operand-kind number. Kinds 0-9 are the assembler's own fields below; the register model installs
// the routines of the RAM-attribute kinds (from g_RamAttributeFirstKind on) when a symbol file is loaded. A null
// entry has no routine.
extern OperandFieldRoutine k_OperandFieldRoutines[kOperandKindCount];

// Operand kinds 0-9 (CONST .. ADR3_ABS).
uint32_t AsmFieldConst(uint32_t width);
// Set while the syntax assembler reads an operand field that follows '#': the field is an immediate, and a name in
// it stays a number (a register named there does not become a data label).
extern int g_FieldAfterHash;
uint32_t AsmFieldIntOffset(uint32_t width);
uint32_t AsmFieldAdrAbs(uint32_t width);
uint32_t AsmFieldAdrOfs0(uint32_t width);
uint32_t AsmFieldAdrOfs1(uint32_t width);
uint32_t AsmFieldAdr1Abs(uint32_t width);
uint32_t AsmFieldAdr1Ofs0(uint32_t width);
uint32_t AsmFieldAdr1Ofs1(uint32_t width);
uint32_t AsmFieldAdr2Abs(uint32_t width);
uint32_t AsmFieldAdr3Abs(uint32_t width);

// ---- bit operands and definition values -------------------------------------------------------------------------
// A bit operand under fixup kind k: a bit symbol (kind 80, or 32 for a bit of a system register), or an address
// expression, '.', and a bit number below 8. The result's value is address | bit << 16 (kind 80, or 32 when the
// address was a system register); g_Expr.lastOperandValue is the (converted) address. Errors in the address
// expression end at the routine's own recovery point (the result is then a bit of kind 80 with value 0); a
// missing '.', blanks before it and a bit number of 8 or more abandon the statement.
ExprValue AsmEvalBitOperand(int kind);
// The right-hand side of a definition (EQU, '=', procedure parameters): an immediate #n (kind 82), a bit (80 or
// 32), a system register (30), an alias (19) or an expression (kind 66), optionally followed by '.' and a bit
// number. A result of kind 40 means nothing may be defined from it.
ExprValue AsmEvalEquValue();

// ---- anonymous labels --------------------------------------------------------------------------------------------
// The `@@` statement keyword: "@@:" or "@@.name:". The statement ends after the colon.
void AsmDefineAnonymousLabel();
// The evaluator's operand for a token of kind 17 (@B value 0, @F value 1), with an optional ".name". A pending
// operand (@F, and @B in a relocatable build) follows the pending rules: `restricted` (a prefix operator or an
// operator other than '+' before it) or a mode that records nothing is Need_Value, a second pending symbol
// Two_Undef.
void AsmEvalAnonymousLabel(ExprValue& operand, bool restricted);
// The reader's hook for the end of a file's part of the file-local list (list 1); other lists go to the hook
// that was installed before. Reports what the file left unresolved and releases its part of the region.
void AsmDropFileLocals(int list, uint32_t boundary);

// ---- services of other parts ------------------------------------------------------------------------------------
// Each may be left null: the step is then skipped.
struct AsmOperandHooks {
    // The chip model's check that a register and bit exist (46, 48), for a system-register bit of a definition.
    void (*checkRegisterBit)(uint32_t address, uint32_t bit) = nullptr;
    // The structured-flow compiler takes the address of an `@@:` while it has asked for one (anonymous-label
    // flag bit 1).
    void (*flowLabel)(uint32_t address) = nullptr;
};
extern AsmOperandHooks g_OperandHooks;

// ---- state ------------------------------------------------------------------------------------------------------
// A bit operand addressed RAM at 0x100 or above; the register-mask tests of the bit-access checks are skipped
// while it is set. Set until the end of the build.
extern int g_HighRamBitSeen;
// The kind byte of a file-local entry that names a `@@.name` record (a pending reference has its fixup kind
// there, always below 137).
constexpr uint32_t kLocalLabelEntryKind = 0xFF;
