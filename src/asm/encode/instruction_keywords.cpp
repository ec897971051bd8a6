#include "asm/encode/instruction_keywords.h"

#include <algorithm>
#include <iterator>

#include "asm/base/asm_globals.h"
#include "asm/encode/builtin_registers.h"
#include "chip/chip_record.h"
#include "platform/run_state.h"

constinit std::array<KeywordRoutine, kChipEncoderCount> g_ChipEncoders{};
void (*g_AsmInstallOpcodeMap)(int familyIndex) = nullptr;

// The chip's row kinds are the keyword kinds of the same rows.
static_assert(int{kChipRowInstruction} == kKwInstruction && int{kChipRowFunction} == kKwFunction);
static_assert(int{kChipRowAccumulator} == kSymAccumulator && int{kChipRowValue} == kSymEqu);

namespace {

// Each set's head row, its rows, then the next head; the last set's rows end at the closing row.
struct TableLayout {
    size_t head[3];
    size_t closing;
};
constexpr int kSetIndexes[3] = {kTableQl33Base, kTableQl337x, kTablePic2Ql3};

TableLayout ComputeLayout()
{
    TableLayout layout{};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        layout.head[i] = at;
        const ChipInstructionSet* set = ChipFindInstructionSet(kSetIndexes[i]);
        at += 1 + (set ? set->rowCount : 0);
    }
    layout.closing = at;
    return layout;
}

const TableLayout& Layout()
{
    static const TableLayout layout = ComputeLayout();
    return layout;
}

size_t TableSize()
{
    return Layout().closing + 1;
}

// Big enough for the three sets (checked when they are built).
KeywordEntry g_instructionTables[160];
// The built-in value symbols: a head of no family, the rows and the closing row; big enough for the set.
KeywordEntry g_valueTable[16];

// The chip row behind a row of g_instructionTables, or null for a head, the closing row or a foreign row.
const ChipInstructionRow* ChipRowOf(const KeywordEntry* row)
{
    const TableLayout& layout = Layout();
    const auto at = reinterpret_cast<uintptr_t>(row);
    const auto lo = reinterpret_cast<uintptr_t>(&g_instructionTables[0]);
    const auto hi = reinterpret_cast<uintptr_t>(&g_instructionTables[layout.closing]);
    if (at < lo || at >= hi || (at - lo) % sizeof(KeywordEntry) != 0)
        return nullptr;
    const size_t index = (at - lo) / sizeof(KeywordEntry);
    for (int i = 2; i >= 0; --i) {
        if (index < layout.head[i])
            continue;
        if (index == layout.head[i])
            return nullptr;
        const ChipInstructionSet* set = ChipFindInstructionSet(kSetIndexes[i]);
        const size_t row = index - layout.head[i] - 1;
        return set && row < set->rowCount ? &set->rows[row] : nullptr;
    }
    return nullptr;
}

KeywordEntry MakeRow(const ChipInstructionRow& desc)
{
    KeywordEntry row = desc.kind == kChipRowValue
                           ? KeywordEntry::ValueRow(desc.name, desc.value, desc.liveValue())
                           : KeywordEntry::KeywordRow(desc.kind, desc.name, desc.value, nullptr);
    row.installType = desc.installType;
    return row;
}

}  // namespace

// ---- slots and rows ----------------------------------------------------------------------------------------------

const ChipInstructionRow* ChipInstructionRowOf(const KeywordEntry* row)
{
    return ChipRowOf(row);
}

ChipEncoder ChipEncoderOf(const KeywordEntry* row)
{
    const ChipInstructionRow* desc = ChipRowOf(row);
    return desc ? desc->encoder : ChipEncoder::None;
}

void ChipRefreshEncoderRoutines()
{
    const size_t size = TableSize();
    for (size_t i = 0; i < size; ++i) {
        KeywordEntry& row = g_instructionTables[i];
        if (const ChipInstructionRow* desc = ChipRowOf(&row); desc && desc->kind == kChipRowInstruction)
            row.handler.routine = desc->encoder == ChipEncoder::None ? nullptr : ChipEncoderSlot(desc->encoder);
    }
}

// ---- building ----------------------------------------------------------------------------------------------------

void ChipBuildInstructionTables()
{
    const TableLayout& layout = Layout();
    if (layout.closing >= std::size(g_instructionTables))
        return;
    for (int i = 0; i < 3; ++i) {
        const ChipInstructionSet* set = ChipFindInstructionSet(kSetIndexes[i]);
        KeywordEntry* head = &g_instructionTables[layout.head[i]];
        head->InitTableHead(set->index, set->parent, set->name, nullptr);
        for (size_t r = 0; r < set->rowCount; ++r)
            head[1 + r] = MakeRow(set->rows[r]);
    }
    g_instructionTables[layout.closing] = KeywordEntry::ClosingRow();

    const ChipInstructionSet* values = ChipBuiltinValueSet();
    if (values->rowCount + 2 > std::size(g_valueTable))
        return;
    g_valueTable[0].InitTableHead(values->index, values->parent, values->name, nullptr);
    for (size_t r = 0; r < values->rowCount; ++r)
        g_valueTable[1 + r] = MakeRow(values->rows[r]);
    g_valueTable[values->rowCount + 1] = KeywordEntry::ClosingRow();
}

void ChipInstructionTablesInit()
{
    static const bool built = (ChipBuildInstructionTables(), true);
    (void)built;
}

void AsmMarkAccumulatorSymbol()
{
    SymbolHead* a = AsmLookupSymbol("A", 0);
    if (a && AsmIsSymbolRecord(a)) {
        a->kind = kSymAccumulator;
        a->value = 0;
    }
}

// ---- the assembler's installer -------------------------------------------------------------------------------------

void AsmInstallChipKeywords(int index)
{
    ChipInstructionTablesInit();
    if (index < 0 || index >= kKeywordTableCount || !k_KeywordTables[index])
        return;
    if (g_DebuggerMode.load() != 0) {
        // The simulator's map is rebuilt from nothing, so that no entry of another family survives.
        if (g_AsmInstallOpcodeMap)
            g_AsmInstallOpcodeMap(index);
    } else {
        ChipRefreshEncoderRoutines();
    }
    // The tables of the family chain, the chain walked at most once around the table list.
    int root = index;
    for (int step = 0; step < kKeywordTableCount && index >= 0 && index < kKeywordTableCount; ++step) {
        KeywordEntry* head = k_KeywordTables[index];
        if (!head)
            break;
        if (g_DebuggerMode.load() == 0)
            AsmInstallKeywordTable(head);
        root = index;
        index = static_cast<int>(head->handler.parentIndex);
    }
    g_ChipRecord.rootFamilyIndex = k_KeywordTables[root]->value;
    if (g_DebuggerMode.load() == 0) {
        AsmInstallKeywordTable(g_valueTable);
        // The built-in registers become keywords beside the mnemonics when an emulator reported its register
        // model.
        ChipRegisterBuiltinSymbols();
    }
}
