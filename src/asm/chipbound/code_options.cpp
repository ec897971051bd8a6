/*
 * Collects the chip's code option choices from the source and turns them into the final 16-bit
 * option word. Real options are fields of one 64-bit value and virtual ones are bytes kept apart;
 * both are reached through one row number, virtual rows following the real ones. Parsed items fill
 * in the values and the defined bits first. ChipComputeOptionWord then runs the rules over those
 * same values, may ask the dialog, has the result written back to the source and shapes the word.
 * The shared state is g_CodeOptions, so the items must be parsed before that step.
 */
#include "asm/chipbound/code_options.h"

#include <cstdlib>
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/chipbound/code_option_writer.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_record.h"
#include "platform/ascii.h"
#include "platform/editor_services.h"
#include "platform/ide_settings.h"

OptionRuleProgram* g_OptionRuleProgram = nullptr;
CodeOptionServices g_CodeOptionServices;
std::set<std::string> g_OptionRulesMissingNamed;

namespace {

using namespace ChipAttributes;

// The rule interpreter never takes more steps than this: the compiler only jumps forward, so a program that
// loops was not made by it, and it is ended rather than left to hang the build.
constexpr uint32_t kRuleStepLimit = kOptionRuleWords * 64;

// The list holds the option name first, hence the minus one; a row that is no option counts 0
// values, so no "#k" fits it.
int ValueCount(int row)
{
    const OptionNameList* list = ChipOptionList(row);
    return list ? static_cast<int>(list->size()) - 1 : 0;
}

// Writes straight into the current values, so later rule tests see the forced value. The row must
// already be known to be an option, since neither the store nor the mask checks it. Forced and
// hidden marks are kept apart, and both count as settled in ChipOptionsNeedDialog.
void ForceRow(int row, uint32_t value, bool hide)
{
    const int rows = ChipOptionRowCount();
    ChipStoreOptionRowValue(row, value);
    if (row >= rows)
        (hide ? g_CodeOptions.tables.ruleHiddenVirtual : g_CodeOptions.tables.ruleForcedVirtual) |= 1u << (row - rows);
    else
        (hide ? g_CodeOptions.tables.ruleHiddenBits : g_CodeOptions.tables.ruleForcedBits) |= ChipOptionFieldMask(row);
}

// A row that a rule word names must be an option: a word naming anything else ends the run.
bool RowIsOption(uint32_t row)
{
    return ChipOptionList(static_cast<int>(row)) != nullptr;
}

ChipStatementPosition StatementPosition()
{
    return ChipStatementPosition{g_Reader.curLine, g_Reader.curFile};
}

// The value word of an item: "#k" (k below the value count, else 255) or a value name (-1 when none).
int ReadItemValue(int row)
{
    // A "#k" outside the list is reported as an error here, whereas ChipOptionValueIndex answers
    // -1 for it. Base 0 lets k be decimal, octal or hexadecimal. With 4 values, "#3" is the last
    // that passes. A lone "#" falls through to the name lookup and gives -1.
    if (!AsmScanName(kScanRawWord))
        return -1;
    const std::string word = g_NameStart;
    if (word.size() > 1 && word[0] == '#') {
        char* end = nullptr;
        const long k = std::strtol(word.c_str() + 1, &end, 0);
        if (*end != 0 || k < 0 || k > ValueCount(row) - 1)
            AsmErrorAbort(msg::Chk_Option_NoDef1);
        return static_cast<int>(k);
    }
    return ChipOptionValueIndex(row, word.c_str());
}

}  // namespace

// ---- rows ---------------------------------------------------------------------------------------------------------

uint64_t ChipOptionFieldMask(int row)
{
    // Precondition: a real row with a non-empty name list. The width 64 is handled apart because
    // shifting a 64-bit one by 64 is undefined. A field 2 bits wide at row 5 gives 3 << 5, that is
    // 0x60.
    const OptionNameList& list = g_CodeOptions.tables.names[row];
    const int width = ChipFieldWidth(static_cast<int>(list.size()) - 1);
    const uint64_t ones = width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
    return ones << (row & 63);
}

const OptionNameList* ChipOptionList(int row)
{
    // Null also answers any row out of range, which lets callers use this as the validity test
    // before they index the tables.
    const int rows = ChipOptionRowCount();
    if (row >= 0 && row < rows)
        return g_CodeOptions.tables.names[row].empty() ? nullptr : &g_CodeOptions.tables.names[row];
    if (row >= rows && row < rows + g_CodeOptions.tables.virtualCount)
        return &g_CodeOptions.tables.virtualNames[row - rows];
    return nullptr;
}

uint32_t ChipOptionRowValue(int row)
{
    // The row is not checked here: any number from the real row count up indexes the virtual
    // values directly.
    const int rows = ChipOptionRowCount();
    if (row >= rows)
        return g_CodeOptions.tables.virtualValue[row - rows];
    return static_cast<uint32_t>((g_CodeOptions.value & ChipOptionFieldMask(row)) >> (row & 63));
}

void ChipStoreOptionRowValue(int row, uint32_t value)
{
    const int rows = ChipOptionRowCount();
    if (row >= rows) {
        g_CodeOptions.tables.virtualValue[row - rows] = static_cast<uint8_t>(value);
        return;
    }
    // Clears the old field before the new value goes in, and the mask keeps an oversized value out
    // of the neighbouring fields: 5 stored in a 2-bit field becomes 1. A virtual value is cut to a
    // byte instead.
    const uint64_t mask = ChipOptionFieldMask(row);
    g_CodeOptions.value = (g_CodeOptions.value & ~mask) | ((static_cast<uint64_t>(value) << (row & 63)) & mask);
}

// ---- bits and fields ----------------------------------------------------------------------------------------------

int ChipCodeOptionBitOp(uint32_t set[2], unsigned n, int op)
{
    // The two ways of choosing the half differ only from bit 64 up: n = 70 is bit 6 of the low
    // half under NEW_CODEOPTION, and bit 6 of the high half otherwise.
    const unsigned half = NEW_CODEOPTION ? ((n >> 5) & 1) : (n >= 32 ? 1 : 0);
    const uint32_t bit = 1u << (n & 31);
    switch (op) {
    case 0:
        set[half] |= bit;
        return 1;
    case 1:
        set[half] &= ~bit;
        return 1;
    default:
        return (set[half] & bit) != 0;
    }
}

int ChipGetCodeOptionField(unsigned n, int mask)
{
    return static_cast<int>((g_CodeOptions.value >> (n & 63)) & static_cast<uint32_t>(mask));
}

void ChipSetCodeOptionField(unsigned n, int v)
{
    // Nothing is cleared first, so the field must be zero beforehand: 2 set over 1 leaves 3. The
    // cast through 32 bits keeps a negative v from spreading its sign over the upper bits.
    g_CodeOptions.value |= static_cast<uint64_t>(static_cast<uint32_t>(v)) << (n & 63);
}

uint64_t ChipDefinedOptionBits()
{
    // Rows with an empty list are skipped because ChipOptionFieldMask needs a list to take the
    // width from.
    uint64_t bits = 0;
    const int rows = ChipOptionRowCount();
    for (int row = 0; row < rows; ++row)
        if (!g_CodeOptions.tables.names[row].empty())
            bits |= ChipOptionFieldMask(row);
    return bits;
}

int ChipFindOptionRow(const char* name)
{
    // Real rows are searched first, so a real option wins over a virtual one of the same name, and
    // the lowest row wins among equals. Case is ignored.
    const int rows = ChipOptionRowCount();
    for (int row = 0; row < rows; ++row)
        if (!g_CodeOptions.tables.names[row].empty() && AsciiEqualNoCase(g_CodeOptions.tables.names[row][0], name))
            return row;
    for (int i = 0; i < g_CodeOptions.tables.virtualCount; ++i) {
        const auto& names = g_CodeOptions.tables.virtualNames[i];
        if (!names.empty() && AsciiEqualNoCase(names[0], name))
            return rows + i;
    }
    return -1;
}

int ChipOptionValueIndex(int row, const char* word)
{
    const OptionNameList* list = ChipOptionList(row);
    if (!list || !word || !*word)
        return -1;
    if (word[0] == '#') {
        char* end = nullptr;
        const long k = std::strtol(word + 1, &end, 0);
        if (end == word + 1 || *end != 0 || k < 0 || k >= static_cast<long>(list->size()) - 1)
            return -1;
        return static_cast<int>(k);
    }
    // Entry 0 is the option's own name, so entry i stands for value i - 1. Empty entries have no
    // name to match; such a value can be reached only as "#k".
    for (size_t i = 1; i < list->size(); ++i)
        if (!(*list)[i].empty() && AsciiEqualNoCase((*list)[i], word))
            return static_cast<int>(i - 1);
    return -1;
}

// ---- the item -----------------------------------------------------------------------------------------------------

int ChipParseCodeOptionItem()
{
    if (!AsmScanName(kScanRawWord))
        return -1;
    const std::string name = g_NameStart;
    const int rows = ChipOptionRowCount();
    const int row = ChipFindOptionRow(name.c_str());
    if (row < 0)
        return -1;
    if (row < rows) {
        const uint64_t mask = ChipOptionFieldMask(row);
        // Testing the first bit of the field is enough, since an item marks its whole field as
        // defined at once.
        if (g_CodeOptions.defined & (uint64_t{1} << (row & 63)))
            AsmErrorAbort(msg::Chk_Option_Redef);
        const int value = ReadItemValue(row);
        // Nothing has been stored yet at this point, so an item with an unknown value leaves the
        // option undefined.
        if (value < 0)
            return -1;
        g_CodeOptions.defined |= mask;
        ChipStoreOptionRowValue(row, static_cast<uint32_t>(value));
        // Keeps the value as the source gave it, including the earlier items; the rules later
        // change only the current value.
        g_CodeOptions.sourceValue = g_CodeOptions.value;
        // The position is taken before the next token is read, because reading on can move the
        // reader to another line.
        g_CodeOptions.tables.positions[row] = StatementPosition();
        AsmNextToken();
        return row;
    }
    const int i = row - rows;
    if (g_CodeOptions.tables.virtualDefined & (1u << i))
        AsmErrorAbort(msg::Chk_Option_Redef);
    const int value = ReadItemValue(row);
    if (value < 0)
        return -1;
    g_CodeOptions.tables.virtualDefined |= 1u << i;
    g_CodeOptions.tables.virtualValue[i] = static_cast<uint8_t>(value);
    g_CodeOptions.tables.virtualSourceValue[i] = static_cast<uint8_t>(value);
    g_CodeOptions.tables.positions[row] = StatementPosition();
    AsmNextToken();
    return row;
}

// ---- the rules ------------------------------------------------------------------------------------------------------

void ChipRunOptionRules()
{
    // The marks start from nothing at each run, so they tell only of the rules that applied this
    // time. Values that an earlier run forced stay in place.
    g_CodeOptions.tables.ruleForcedBits = g_CodeOptions.tables.ruleHiddenBits = 0;
    g_CodeOptions.tables.ruleForcedVirtual = g_CodeOptions.tables.ruleHiddenVirtual = 0;
    const OptionRuleProgram* program = g_OptionRuleProgram;
    if (!program)
        return;
    const uint16_t* code = program->code;
    // An operand past the end of the program reads as kRuleEnd instead of running off the array.
    auto at = [code](uint32_t pc) -> uint32_t { return pc < kOptionRuleWords ? code[pc] : static_cast<uint32_t>(kRuleEnd); };
    int lastDisplayRow = -1;
    uint32_t pc = 0;
    for (uint32_t steps = 0; steps < kRuleStepLimit && pc < kOptionRuleWords; ++steps) {
        const uint32_t word = code[pc];
        switch (word) {
        case kRuleIfEqual:
        case kRuleIfNotEqual: {
            const uint32_t row = at(pc + 1);
            if (!RowIsOption(row))
                return;
            const bool equal = ChipOptionRowValue(static_cast<int>(row)) == at(pc + 2);
            // Jumps when the test named by the word holds, else steps over its four words. At
            // location 0, the words 0 5 1 9 continue at 9 when row 5 has the value 1, and at 4
            // otherwise; with 1 as the first word the two outcomes change places.
            pc = (equal == (word == kRuleIfEqual)) ? at(pc + 3) : pc + 4;
            break;
        }
        case kRuleForce:
        case kRuleHide: {
            const uint32_t row = at(pc + 1);
            if (!RowIsOption(row))
                return;
            ForceRow(static_cast<int>(row), at(pc + 2), word == kRuleHide);
            pc += 3;
            break;
        }
        case kRuleDisplay: {
            const uint32_t row = at(pc + 2);
            // This guards the index array and does not ask whether the row is an option.
            if (row >= static_cast<uint32_t>(kOptionIndexSize))
                return;
            g_CodeOptions.tables.displayIndex[row] = static_cast<uint8_t>(at(pc + 1));
            lastDisplayRow = static_cast<int>(row);
            pc += 3;
            break;
        }
        case kRuleHelp:
            // The help belongs to the last display word that was actually run, not the one that
            // stands before it in the program. Without one it is skipped, but its two words are
            // still stepped over.
            if (lastDisplayRow >= 0)
                g_CodeOptions.tables.helpIndex[lastDisplayRow] = static_cast<uint8_t>(at(pc + 1));
            pc += 2;
            break;
        case kRuleEnd:
            return;
        default:
            // Jumps share the number space of the rule words, so a plain jump cannot name a
            // location below 7; the target operand of a test can.
            pc = word;
            break;
        }
    }
}

int ChipOptionsNeedDialog(uint64_t saved, uint64_t open)
{
    const uint64_t ruled = g_CodeOptions.tables.ruleForcedBits | g_CodeOptions.tables.ruleHiddenBits;
    // Only bits the source itself set count here: with saved 01, value 11 and defined 10, the
    // rules overrode a source choice and the answer is 1.
    if ((saved ^ g_CodeOptions.value) & g_CodeOptions.defined)
        return 1;
    if (open & ~ruled)
        return 1;
    const uint32_t ruledVirtual = g_CodeOptions.tables.ruleForcedVirtual | g_CodeOptions.tables.ruleHiddenVirtual;
    // Virtual options have no bits in the 64-bit value, so they are checked one by one for being
    // left unsettled.
    for (int i = 0; i < g_CodeOptions.tables.virtualCount; ++i) {
        const uint32_t bit = 1u << i;
        if (!(g_CodeOptions.tables.virtualDefined & bit) && !(ruledVirtual & bit))
            return 1;
    }
    return 0;
}

// ---- the final word -------------------------------------------------------------------------------------------------

uint16_t ChipShapeOptionWord(uint64_t value)
{
    // Only the low 32 bits take part. The XOR comes last, so it can also flip a bit that the OR
    // mask has just set.
    uint32_t w = static_cast<uint32_t>(value);
    w = ((w & g_CodeOptions.andMask) | g_CodeOptions.orMask) ^ g_CodeOptions.xorMask;
    for (int g = 0; g < 4; ++g) {
        uint32_t group = 0;
        for (int i = 0; i < 4; ++i)
            group |= static_cast<uint32_t>(g_CodeOptions.swapTable[g * 4 + i]) << (8 * i);
        bool ended = false;
        for (int p = 0; p < 4; ++p) {
            // The test covers this byte and those above it in the group, so a zero byte with a
            // pair after it does not end the list; it only names bit 0 twice, which changes
            // nothing. A group that runs out ends the whole table.
            const uint32_t rest = group >> (8 * p);
            if (rest == 0) {
                ended = true;
                break;
            }
            const uint32_t a = rest & 0xF;
            const uint32_t b = (rest >> 4) & 0xF;
            const uint32_t bitA = (w >> a) & 1;
            const uint32_t bitB = (w >> b) & 1;
            // Toggling both bits swaps them when they differ, and equal bits need no change. The
            // byte 0x71 names bits 1 and 7, so 0x0002 becomes 0x0080.
            if (bitA != bitB)
                w ^= (1u << a) | (1u << b);
        }
        if (ended)
            break;
    }
    w &= 0xFFFF;
    // Exchanges the two bytes: 0x1234 leaves as 0x3412.
    return static_cast<uint16_t>(((w & 0xFF) << 8) | (w >> 8));
}

void ChipComputeOptionWord()
{
    // A run with the search-all-chip flag skips rules, dialog and write-back, and only shapes the
    // value as it stands.
    if (!(g_AsmRequest.runFlags & kBuildRunSearchAllChip)) {
        if (g_ChipAttributes.iceChipModel != 0)
            return;
        if (!(g_AsmRequest.runFlags & kBuildRunMaskTestCode)) {
            g_Report.reportPos = {g_CurrentChip.statementPos.line, g_CurrentChip.statementPos.file};
            AsmReportKeepPosition(msg::AsmOpt3_Format);
            AsmStopAssembly();
            return;
        }
        // Only the bits of options the chip defines can be open: a bit that belongs to no option has nothing
        // for the user to choose.
        const uint64_t open =
            ChipDefinedOptionBits() & g_CodeOptions.validMask &
            ~(g_CodeOptions.defined | g_CodeOptions.fixedHigh[0] | g_CodeOptions.fixedLow[0]);
        // Taken before the rules run, so that the difference later covers what the rules and the
        // dialog changed together.
        const uint64_t saved = g_CodeOptions.value;
        int result = 1;

        OptionRuleProgram program;
        // An editor's rebuild request shows the dialog whatever the batch and suppression flags say.
        const bool dialogShown =
            g_RebuildRequest || !(g_CmdLineBatch || (g_AsmRequest.runFlags & kBuildRunNoOptionWindow));
        // Without the rule section no dialog comes: a build that would show it says why, once per chip and run.
        const bool sayWhenMissing = dialogShown && !g_OptionRulesMissingNamed.count(AsciiUpper(g_CurrentChip.name));
        if (ChipCompileOptionRules(&program, sayWhenMissing)) {
            // The program is a local of this block, so each return below must clear the global
            // pointer first. It stays set while the dialog runs.
            g_OptionRuleProgram = &program;
            ChipRunOptionRules();
            const int need = ChipOptionsNeedDialog(saved, open);
            // An assembly made again after the choice was written into the source asks nothing a second time.
            if (g_OptionBlockWrite.choiceWritten)
                result = 1;
            else if (dialogShown)
                result = g_CodeOptionServices.runDialog ? g_CodeOptionServices.runDialog(need) : 1;
        } else if (sayWhenMissing) {
            g_OptionRulesMissingNamed.insert(AsciiUpper(g_CurrentChip.name));
        }
        if (result == 2) {
            g_OptionRuleProgram = nullptr;
            g_AsmRequest.cancelled = 1;
            g_Report.asmOutputValid = 0;
            AsmOutputPrintf("Assembly be breaked !!!");
            return;
        }
        // Stops before the write-back, so an assembly that already has errors does not change the
        // source.
        if (!g_Report.asmOutputValid) {
            g_OptionRuleProgram = nullptr;
            return;
        }
        // Computed before the fixed high bits are added, so those bits are not taken for changed
        // options and written into the source.
        const uint64_t changed = saved ^ g_CodeOptions.value;
        g_CodeOptions.value |= g_CodeOptions.fixedHigh[0];
        // A failure to rewrite the source has been reported; it does not count as a changed source.
        if (!g_OptionBlockWrite.choiceWritten && ChipWriteCodeOptionBlock(open, changed) == 1 &&
            g_AsmRequest.libraryTarget && g_AsmRequest.linkExpectMain)
            g_AsmRequest.optionSourceChanged = 1;
        g_OptionRuleProgram = nullptr;
    }
    g_CodeOptionWord = ChipShapeOptionWord(g_CodeOptions.value);
}
