/*
 * Holds the operand-kind and restriction-rule words and appends them to the lists the caller
 * passes in. A word's position in its list serves as its number, so the order of these tables
 * fixes the numbering. The limits and widths use that same number as index, which means that
 * reordering a table means changing the matching width entries too.
 */
#include "chip/ram_attribute_kinds.h"

#include "chip/chip_record.h"

const char* const k_BaseOperandKindNames[kBaseOperandKindCount] = {
    "CONST",  "INT_OFS",   "ADR_ABS",   "ADR_OFS0", "ADR_OFS1",
    "ADR1_ABS", "ADR1_OFS0", "ADR1_OFS1", "ADR2_ABS", "ADR3_ABS",
};

const char* const k_RamAttributeKindNames[kRamAttributeKindCount] = {
    "BITX_RD", "BITX_RW", "BIT0_RD", "BIT0_RW", "BX_RD", "BX_WR",
    "BX_RW",   "B0_RD",   "B0_WR",   "B0_RW",   "CONST_NoE6E7", "B0_RW_No80FF",
};

const char* const k_RestrictionRuleNames[kRestrictionRuleCount] = {
    "B0MOV_MI_E6E7", "B0XCH_A_80", "NO_BTS0", "NO_BTS1", "JMP_TABLE_ADD",
    "JMP_TABLE_JMP", "PCL_LIMIT",  "PCL_LIMIT_7384", "PCL_READ_LIMIT",
};

void ChipOperandLimitsDefault(int* limits)
{
    limits[0] = 255;   // CONST
    limits[4] = 2047;  // ADR_OFS1
    limits[5] = 255;   // ADR1_ABS
}

void ChipAddRamAttributeKinds(std::vector<std::string>& kindList, int* widths, int* firstIndex)
{
    // The list's size before the append is the first new number: with ten base words BITX_RD gets
    // 10 and B0_RW_No80FF gets 21.
    const int first = static_cast<int>(kindList.size());
    *firstIndex = first;
    for (const char* name : k_RamAttributeKindNames)
        kindList.emplace_back(name);
    widths[0] = 8;   // CONST
    widths[2] = 14;  // ADR_ABS
    // Bit kinds carry (bit << 8) + the address's low byte.
    widths[first + 0] = 11;
    widths[first + 1] = 11;
    widths[first + 2] = 11;
    // Eleven bits suffice: bit 7 of low byte 0xFF gives 0x7FF.
    widths[first + 3] = 11;
    // The banked byte kinds address 64 registers per bank on the small core.
    const int banked = ChipAttributes::SmallCore ? 6 : 8;
    widths[first + 4] = banked;
    widths[first + 5] = banked;
    widths[first + 6] = banked;
    for (int i = 7; i < kRamAttributeKindCount; ++i)
        widths[first + i] = 8;
}

void ChipAddRestrictionNames(std::vector<std::string>& ruleList)
{
    for (const char* name : k_RestrictionRuleNames)
        ruleList.emplace_back(name);
}

void ChipSyntaxInitHook(std::vector<std::string>* /*valueHookNames*/) {}
