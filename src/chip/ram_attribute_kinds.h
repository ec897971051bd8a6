// The chip-model vocabularies that the symbol-file compiler reads syntax with: the twelve RAM-attribute operand
// kinds that follow the assembler's ten own operand fields (their names, field widths and numbering, which the
// compiled symbol file stores), the default value masks of the base kinds, and the nine restriction-rule names.
// What the kinds and rules do when a statement is assembled is the assembler's (asm/encode/ram_operand_kinds.h).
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
