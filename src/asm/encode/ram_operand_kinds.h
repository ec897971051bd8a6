// What the chip's RAM-attribute operand kinds and restriction rules do when a statement is assembled: the
// operand routines that evaluate, pack and access-check a RAM or bit operand (bound to the kind numbers that the
// loaded symbol file stores), and the checks the restriction rules apply to an assembled word. The vocabularies
// themselves (names, widths, numbering) are the chip's (chip/ram_attribute_kinds.h).
#pragma once

#include <cstdint>

#include "chip/ram_attribute_kinds.h"

// The first RAM-attribute kind number of the loaded symbol file (-1 while none is loaded).
extern int g_RamAttributeFirstKind;
// Called by the symbol-file loader with the stored first kind number: records it and binds the twelve operand
// routines below to k_OperandFieldRoutines[first .. first + 11]. A number whose twelve slots would not lie
// behind the base kinds inside the table binds nothing (and leaves no routine of an earlier file bound).
void ChipInstallRamAttributeRoutines(int firstIndex);

// ---- operand routines of the RAM-attribute kinds ----------------------------------------------------------------
// Each takes the field width (the low 24 bits of the syntax record's operand descriptor), evaluates the operand
// that starts with the current token, leaves the word tag of the next emitted word in g_Emit.operandHighPart, runs the
// kind's access check on the operand and returns the field value (never wider than the field).
//
// Bit operands (register.bit or a bit symbol): the result is (bit << 8) + the address's low byte; it is also left
// in g_Emit.operandFieldValue, where the bit checks read the bit number. BITX evaluates the address as a banked RAM
// field (fixup kind 120 on the small core, else 122), BIT0 as a bank-0 field (113).
uint32_t ChipFieldBitxRead(uint32_t width);    // BITX_RD
uint32_t ChipFieldBitxWrite(uint32_t width);   // BITX_RW
uint32_t ChipFieldBit0Read(uint32_t width);    // BIT0_RD
uint32_t ChipFieldBit0Write(uint32_t width);   // BIT0_RW
// Banked RAM operands: fixup kind width + 114; the address bits above the field become the word tag.
uint32_t ChipFieldBankedRead(uint32_t width);    // BX_RD
uint32_t ChipFieldBankedWrite(uint32_t width);   // BX_WR
uint32_t ChipFieldBankedModify(uint32_t width);  // BX_RW
// Bank-0 RAM operands: the plain field of the width (AsmEvalRamOperandField); word tag 0.
uint32_t ChipFieldBank0Read(uint32_t width);    // B0_RD
uint32_t ChipFieldBank0Write(uint32_t width);   // B0_WR
uint32_t ChipFieldBank0Modify(uint32_t width);  // B0_RW
// An immediate byte that may not be 0xE6 or 0xE7 (fixup kind 131), and a bank-0 byte below 0x80 (kind 132).
uint32_t ChipFieldConstNoE6E7(uint32_t width);   // CONST_NoE6E7
uint32_t ChipFieldBank0No80FF(uint32_t width);   // B0_RW_No80FF
// The bank-0 RAM field of w bits: the assembler's plain field (fixup kind w + 105), word tag 0, a register named
// in it becoming a data label.
uint32_t AsmEvalRamOperandField(uint32_t width);

// The register-access checks the routines run on g_Expr.lastOperandValue (the instruction encoders' checks). Each may
// be left null: the check is then skipped.
struct ChipAccessChecks {
    void (*registerRead)() = nullptr;
    void (*registerWrite)() = nullptr;
    void (*registerModify)() = nullptr;
    void (*bitTest)() = nullptr;
    void (*bitWrite)() = nullptr;
};
extern ChipAccessChecks g_RegisterAccessChecks;

// ---- restriction rules ------------------------------------------------------------------------------------------
enum ChipSyntaxRuleNumber : uint32_t {
    kRuleB0MovMiE6E7 = 0,
    kRuleB0XchA80 = 1,
    kRuleNoBts0 = 2,
    kRuleNoBts1 = 3,
    kRuleJmpTableAdd = 4,
    kRuleJmpTableJmp = 5,
    kRulePclLimit = 6,
    kRulePclLimit7384 = 7,
    kRulePclReadLimit = 8,
};
// Applies rule `rule` to the assembled word (its low byte is the operand). The messages (229, 236, 237, 238, 242)
// are errors after which the statement is kept and the assembly goes on; the PCL rules do nothing here, and a
// number beyond the list is ignored.
void ChipApplySyntaxRule(uint32_t word, uint32_t rule);
// The jump table of the chip syntax: armed by an ADD to PCL (rule 4), its first entry's address, and (in
// ChipAttributes::JumpTableNext) the address the next entry must have.
extern int g_JumpTableArmed;
extern int32_t g_JumpTableStart;
