// The chip-model vocabularies that the symbol-file compiler reads syntax with, and what they do when a statement
// is assembled: the twelve RAM-attribute operand kinds that follow the assembler's ten own operand fields (their
// names, field widths and numbering, which the compiled symbol file stores, and the operand routines that
// evaluate, pack and access-check a RAM or bit operand), the default value masks of the base kinds, and the nine
// restriction-rule names with the checks they apply to an assembled word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The assembler's own operand fields (CONST .. ADR3_ABS) take the kind numbers 0-9.
constexpr int kBaseOperandKindCount = 10;
constexpr int kRamAttributeKindCount = 12;
// Kind numbers 0-21 when the base list has its ten words.
constexpr int kOperandKindCount = kBaseOperandKindCount + kRamAttributeKindCount;
constexpr int kRestrictionRuleCount = 9;

// The ten base words, in kind order.
extern const char* const k_BaseOperandKindNames[kBaseOperandKindCount];
// The twelve RAM-attribute words, in the order they are appended.
extern const char* const k_RamAttributeKindNames[kRamAttributeKindCount];
// The restriction rules by number.
extern const char* const k_RestrictionRuleNames[kRestrictionRuleCount];

// Sets the value masks of the base kinds: CONST 255, ADR_OFS1 2047, ADR1_ABS 255; the other entries are left as
// they are (the caller zeroes the ten entries first). A zero entry means the field's own width decides.
void ChipOperandLimitsDefault(int* limits);
// Appends the twelve RAM-attribute words to the kind list and stores the number of the first one in *firstIndex;
// widths has one int per kind of the list after the append (kOperandKindCount when the list held the ten base
// words): width[0] (CONST) = 8, width[2] (ADR_ABS) = 14, and one width per RAM-attribute kind. The banked byte
// kinds are 6 bits wide on the small core (the chip attribute SmallCore), else 8.
void ChipAddRamAttributeKinds(std::vector<std::string>& kindList, int* widths, int* firstIndex);
// Appends the nine restriction-rule names in rule-number order.
void ChipAddRestrictionNames(std::vector<std::string>& ruleList);
// Fills the value-hook list; this system has no value hooks, so the list stays empty.
void ChipSyntaxInitHook(std::vector<std::string>* valueHookNames);

// The first RAM-attribute kind number of the loaded symbol file (-1 while none is loaded).
extern int g_RamAttributeFirstKind;
// Called by the symbol-file loader with the stored first kind number: records it and binds the twelve operand
// routines below to k_OperandFieldRoutines[first .. first + 11]. A number whose twelve slots would not lie
// behind the base kinds inside the table binds nothing (and leaves no routine of an earlier file bound).
void ChipInstallRamAttributeRoutines(int firstIndex);

// ---- operand routines of the RAM-attribute kinds ----------------------------------------------------------------
// Each takes the field width (the low 24 bits of the syntax record's operand descriptor), evaluates the operand
// that starts with the current token, leaves the word tag of the next emitted word in g_OperandHighPart, runs the
// kind's access check on the operand and returns the field value (never wider than the field).
//
// Bit operands (register.bit or a bit symbol): the result is (bit << 8) + the address's low byte; it is also left
// in g_OperandFieldValue, where the bit checks read the bit number. BITX evaluates the address as a banked RAM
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

// The register-access checks the routines run on g_LastOperandValue (the instruction encoders' checks). Each may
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
