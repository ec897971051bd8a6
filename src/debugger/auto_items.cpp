// The Auto items of the instructions around the PC.
#include "debugger/auto_items.h"

#include "asm/base/asm_globals.h"
#include "asm/base/proc_records.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/directives/equ_directives.h"
#include "asm/expr/user_types.h"
#include "chip/program_image.h"
#include "chip/register_model.h"
#include "debugger/disassembler.h"
#include "debugger/target_values.h"
#include "debugger/target_values_ram.h"

// Emptied and refilled by each DbgCollectAutoItems; the items stand in the order the operands were
// first met, without duplicates.
std::vector<WatchItem> g_AutoItems;
// The procedure handle is 0 outside any procedure. The live locals belong to that handle and are
// rebuilt only when it changes.
DbgScope g_ScopeProc;

namespace {

// How many source lines are scanned, counted from the one holding the start address.
constexpr int kAutoLines = 3;
// The classes of ChipClassifyRamAddress.
constexpr int kRamClassUser = 1;

bool IsRegisterKind(int kind)
{
    return kind == kSymSysRegister || kind == kSymSysRegAlias || kind == kSymSysRegAliasPrivate;
}

WatchItem ItemOf(int kind, uint32_t target, int format = kWfHex)
{
    WatchItem item;
    item.SetKind(kind);
    item.SetFormat(format);
    item.target = target;
    return item;
}

// A register symbol (or keyword row) as an item: kind 9 when bit fields lie over it, else 4; a keyword row, which
// has no pool offset, by its register address.
WatchItem RegisterItem(const SymbolHead* head)
{
    const uint32_t address = static_cast<uint32_t>(head->value) & 0xFFFF;
    if (!AsmIsSymbolRecord(head))
        return ItemOf(kWiAddress, TargetAddressOf(kSpaceRamSymbol, address));
    // The cast is valid only after the test above; a keyword row is a bare SymbolHead.
    const auto* s = static_cast<const SymbolRecord*>(head);
    // Only the first child is looked at to decide whether bit fields lie over the register.
    const SymbolRecord* child = ChipFirstChildSymbol(s);
    return ItemOf(child != nullptr && child->kind == kSymSysRegBits ? kWiRegisterBits : kWiRegister,
                  AsmSymbolOffset(s));
}

// A name of the chip's syntax chosen by a field: a register gives its register item, the accumulator its value.
void AddSymbolOperand(uint32_t nameIndex)
{
    // The index comes from a decoded instruction, so it is checked against the table. A name that
    // is neither a register nor the accumulator adds nothing.
    const DbgSyntaxView syntax = DbgChipSyntaxView();
    if (syntax.names == nullptr || nameIndex >= syntax.names->size())
        return;
    const SymbolHead* head = AsmLookupSymbol((*syntax.names)[nameIndex].c_str(), 1);
    if (head == nullptr)
        return;
    if (IsRegisterKind(head->kind))
        DbgAddAutoItem(RegisterItem(head));
    else if (head->kind == kSymAccumulator)
        DbgAddAutoItem(ItemOf(kWiAddress, static_cast<uint32_t>(head->value) | 0x80000000u));
}

// A RAM operand that may name a system register: the register symbol at that address, when there is one.
void AddRegisterOperand(uint32_t address)
{
    // Keeps the index inside g_LabelByAddress, which can also hold symbols that aren't registers;
    // those are passed over.
    if (address >= kLabelByAddressCount)
        return;
    const SymbolRecord* s = g_LabelByAddress[address];
    if (s != nullptr && IsRegisterKind(s->kind))
        DbgAddAutoItem(RegisterItem(s));
}

// The typed variable (a live local of the scope's procedure, or a typed global) whose storage holds the address.
const SymbolRecord* FindLocalForAddress(uint32_t address, uint32_t* offset)
{
    // Writes the offset only on a match. A variable at 0x20 of size 4 holds 0x23 with offset 3 but
    // not 0x24. The test for address < start must precede the subtraction, which would otherwise
    // wrap, and a type of size 0 holds nothing.
    auto holds = [&](SymbolRecord* s) {
        const uint32_t link = AsmTypedSymbolTypeLink(s);
        const uint32_t size = AsmGetTypeCountSize(static_cast<uint16_t>(link & 0xFFFF), static_cast<uint16_t>(link >> 16));
        const uint32_t start = static_cast<uint32_t>(s->value) & 0xFFFF;
        if (size == 0 || address < start || address - start >= size)
            return false;
        *offset = address - start;
        return true;
    };
    // Locals are searched before globals, so a live local wins when both cover the address.
    for (uint32_t local : g_ScopeProc.liveLocals)
        if (SymbolRecord* s = AsmSymbolAt(local); s != nullptr && holds(s))
            return s;
    // No list can have more records than the pool has room for headers, so this bound ends the
    // walk even if the links form a loop.
    uint32_t steps = static_cast<uint32_t>(kStringPoolSize / SymbolRecord::kHeaderSize);
    for (SymbolRecord* s = AsmSymbolAt(g_TypedDataList); s != nullptr && steps-- > 0; s = s->NextInList())
        if (holds(s))
            return s;
    return nullptr;
}

// Compares the procedure the symbol's scope number resolves to with the current one. A zero on
// either side means no scope and is ruled out first.
bool InScope(const SymbolRecord* s)
{
    return g_ScopeProc.procedure != 0 && s->scope != 0 &&
           AsmProcByNumber(s->scope) == AsmSymbolAt(g_ScopeProc.procedure);
}

// The live locals of a procedure: its parameters, then its locals (their list through the symbols' link fields).
void RebuildLiveLocals(const SymbolRecord* procedure)
{
    // Cleared before the early return, so a null procedure or one without a block leaves no locals
    // of the previous scope behind.
    g_ScopeProc.liveLocals.clear();
    ProcBlock* block = procedure != nullptr ? AsmProcBlockOf(const_cast<SymbolRecord*>(procedure)) : nullptr;
    if (block == nullptr)
        return;
    ProcParam* param = AsmProcFirstParam(block);
    for (uint32_t i = 0; param != nullptr && i < block->paramCount; ++i, param = AsmProcNextParam(param))
        if (param->symbol != 0 && AsmSymbolAt(param->symbol) != nullptr)
            g_ScopeProc.liveLocals.push_back(param->symbol);
    // Bounds the walk, so a looping link chain can't hang the debugger.
    uint32_t steps = 4096;
    for (SymbolRecord* s = AsmSymbolAt(block->localVars); s != nullptr && steps-- > 0; s = s->NextInList())
        g_ScopeProc.liveLocals.push_back(AsmSymbolOffset(s));
}

}  // namespace

// Tries the most specific description first: a typed variable, then a data label, then a bare user
// RAM address. An address that fits none of these gives a not-found item on the first line and
// nothing on later ones. The returned item counts only when add comes back true.
WatchItem DbgAutoItemForRam(uint32_t address, bool firstLine, bool* add)
{
    *add = true;
    uint32_t offset = 0;
    if (const SymbolRecord* typed = FindLocalForAddress(address, &offset)) {
        WatchItem item = ItemOf(kWiMemberPath, AsmSymbolOffset(typed));
        item.aux = offset & 0xFFFF;
        item.steps = 0xFF;
        return item;
    }
    if (const SymbolRecord* label = DbgDataLabelAt(address, &offset)) {
        // A private label is used only while its own procedure is the current scope; otherwise the
        // address is treated as unnamed.
        const bool wanted = label->kind == kSymDataLabel || (label->kind == kSymLibDataPrivate && InScope(label));
        // The high half of the value is the element count: 0x00040030 gives 4.
        const uint32_t count = static_cast<uint32_t>(label->value) >> 16;
        if (wanted && count <= 1 && offset == 0) {
            // Returns at once instead of falling through, so such a label doesn't turn up as a
            // bare address either.
            if (label->position == 0) {
                *add = false;
                return {};
            }
            return ItemOf(DbgByteHasBitSymbols(address) ? kWiData : kWiElement, AsmSymbolOffset(label));
        }
        // For an array the offset becomes the element index, so the item shows the one element
        // accessed. A single-element label with a nonzero offset matches neither case and goes on
        // to the class test.
        if (wanted && count > 1) {
            WatchItem item = ItemOf(kWiElement, AsmSymbolOffset(label));
            item.index = static_cast<uint16_t>(offset);
            return item;
        }
    }
    if (ChipClassifyRamAddress(address) == kRamClassUser)
        return ItemOf(kWiAddress, TargetAddressOf(kSpaceRamByte, address));
    if (firstLine)
        return ItemOf(kWiNotFound, TargetAddressOf(kSpaceRamByte, address));
    *add = false;
    return {};
}

WatchItem DbgAutoItemForBit(uint32_t address, int bit)
{
    // The table holds 256 addresses for each bit in turn, so address 0x20 bit 3 is entry 0x320.
    // Both range checks are needed to stay inside its 2,048 entries.
    if (address < 0x100 && bit >= 0 && bit < 8) {
        const SymbolRecord* s = g_BitNameByAddress[address + static_cast<uint32_t>(bit) * 256];
        if (s != nullptr && (s->kind == kSymBit || (s->kind == kSymLibBitPrivate && InScope(s))))
            return ItemOf(kWiBit, AsmSymbolOffset(s), kWfBinary);
    }
    // Without a usable name the bit is shown by address as a field one bit wide; a negative bit
    // number is taken as bit 0.
    return ItemOf(kWiAddress, TargetBitField(address, bit < 0 ? 0 : bit, 1), kWfBinary);
}

void DbgAddAutoItem(const WatchItem& item)
{
    // A linear search is enough for the few operands of three lines. The item met first keeps its
    // place, and the same symbol with another index or aux counts as a different item.
    for (const WatchItem& listed : g_AutoItems)
        if (listed.flags == item.flags && listed.target == item.target && listed.index == item.index &&
            listed.aux == item.aux)
            return;
    g_AutoItems.push_back(item);
}

// Walks forward from the address only, taking in the rest of its source line and the lines whose
// code follows it in memory. The position carries over from line to line. The scope must be set
// beforehand, because the RAM and bit lookups read g_ScopeProc.
void DbgCollectAutoItems(uint32_t address)
{
    g_AutoItems.clear();
    std::vector<DbgDecodedOperand> operands;
    uint32_t at = address;
    for (int line = 0; line < kAutoLines && at < kCodeAddressCount; ++line) {
        const AddressSourceRecord record = g_SourceRecords[at];
        // Code without a valid source line ends the whole scan, even when fewer than three lines
        // have been seen.
        if (!record.IsValidCodeLine())
            break;
        // A line is a run of neighbouring addresses with equal source records, so one line can
        // cover several instructions.
        for (; at < kCodeAddressCount && g_SourceRecords[at].Equals(record); ++at) {
            if (!g_SourceRecords[at].IsCodeLine())
                continue;
            // The vector is reused for every word, so operands of the previous instruction must
            // not remain.
            operands.clear();
            if (!DbgDecodeInstruction(ImgGetCodeWord(at), nullptr, &operands))
                continue;
            for (const DbgDecodedOperand& o : operands) {
                switch (o.use) {
                case DbgOperandUse::kSymbol: AddSymbolOperand(o.nameIndex); break;
                case DbgOperandUse::kSysRegister: AddRegisterOperand(o.address); break;
                case DbgOperandUse::kBit: DbgAddAutoItem(DbgAutoItemForBit(o.address, o.bit)); break;
                case DbgOperandUse::kRam: {
                    bool add = false;
                    // Only the first line may report a RAM address that can't be shown.
                    const WatchItem item = DbgAutoItemForRam(o.address, line == 0, &add);
                    if (add)
                        DbgAddAutoItem(item);
                    break;
                }
                }
            }
        }
    }
}

// Sets the scope and then collects, in that order, since the collection resolves private labels
// and typed locals through the scope. The locals are rebuilt only when the procedure changes,
// while the items are collected on every call because the address may have moved within it.
void DbgSetScope(const SymbolRecord* procedure, uint32_t address)
{
    const uint32_t handle = procedure != nullptr ? AsmSymbolOffset(procedure) : 0;
    g_ScopeProc.address = address;
    g_SymbolLookup.address = address;
    if (handle != g_ScopeProc.procedure) {
        g_ScopeProc.procedure = handle;
        RebuildLiveLocals(procedure);
    }
    DbgCollectAutoItems(address);
}
