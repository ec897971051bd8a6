/*
 * Keeps the references made to a symbol before its value is known, and applies or drops them when
 * it is defined. While they are pending, the symbol's value field holds the handle of a head
 * block, which has room for one record; further blocks hold two each. AddReferenceRecord appends
 * at the tail, and the define functions hand each record to an apply routine while the walk
 * releases the blocks. After a release the value field still holds the old handle, so it must be
 * overwritten before the symbol is used again. g_PendingLabel is cleared whenever its symbol is
 * defined or loses its chain this way.
 */
#include "asm/base/ref_chains.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "asm/base/report.h"

// ---- reference chains -----------------------------------------------------------------------------------------

RefChainHead* AsmRefHeadAt(uint32_t handle)
{
    return reinterpret_cast<RefChainHead*>(g_RefBlockPool.At(handle));
}

RefChainBlock* AsmRefBlockAt(uint32_t handle)
{
    return reinterpret_cast<RefChainBlock*>(g_RefBlockPool.At(handle));
}

void AsmRefChainCorrupt()
{
    AsmFatal(msg::Inter_Error);
}

namespace {
// The 32-bit link is split over the two slots: 0x00012345 puts 0x2345 in the first and 0x0001 in
// the second. Storing a whole record overwrites its half, so the link must be written after the
// slots are filled.
void SetChainWord(RefChainBlock& block, uint32_t word)
{
    block.slot[0].chain = static_cast<uint16_t>(word & 0xFFFF);
    block.slot[1].chain = static_cast<uint16_t>(word >> 16);
}

// A live head block of a symbol's chain, or null (a corrupt link is reported).
RefChainHead* LiveHead(uint32_t head)
{
    // A low mark byte of 0 means the head is no longer in use, as AsmRefChainCheckMarker leaves
    // it.
    RefChainHead* h = AsmRefHeadAt(head);
    if (!h || (h->mark & 0xFF) == 0) {
        AsmRefChainCorrupt();
        return nullptr;
    }
    return h;
}

// Clearing the flag makes the value field a plain value again, so a chain must be released before
// this call or its handle is lost.
void SetKindValue(SymbolRecord* symbol, int kind, int32_t value)
{
    symbol->kind = static_cast<uint8_t>(kind);
    symbol->value = value;
    symbol->flags &= static_cast<uint8_t>(~kSymFlagValueInChain);
}

void ReportDeclaration(uint32_t position, const SymbolRecord* symbol)
{
    if (!position)
        return;
    g_Report.reportPos = ReportPosition{AsmPositionLine(position), AsmPositionFile(position)};
    AsmReportf(kReportError, msg::Param_See_Declar, symbol->GetName());
}

// Applies and releases a symbol's pending references. Returns true when an apply routine reported a failure.
bool Patch(SymbolRecord* symbol, int kind, int32_t value, FixupApplyFn apply)
{
    if (g_PendingLabel == symbol)
        g_PendingLabel = nullptr;
    const uint32_t head = symbol->ChainHead();
    if (!head)
        return false;
    // The apply routine receives only the record, so the value and kind travel in g_Patch. The
    // failure mark is reset here so that one left by an earlier symbol does not count.
    g_Patch.value = value;
    g_Patch.kind = kind;
    g_Patch.failed = 0;
    // Decided once for the whole chain: an error reported by one application must not stop the others.
    const bool applying = g_Report.asmOutputValid != 0;
    // The blocks are released even when nothing is applied. The callers then replace the stale
    // handle through SetKindValue.
    AsmWalkRefChain(
        head,
        [&](FixupRecord& record) {
            if (applying)
                apply(record);
        },
        true);
    return g_Patch.failed != 0;
}
}  // namespace

uint32_t SymbolRecord::ChainHead() const
{
    return (kind == kSymUndefined || (flags & kSymFlagValueInChain)) ? static_cast<uint32_t>(value) : 0;
}

// Appends a record in order of use. Five references take three blocks: the first goes in the head,
// the second and third in one further block, the fourth and fifth in another. False means the
// record was not added; a failed allocation leaves the existing chain as it was.
bool SymbolRecord::AddReferenceRecord(const FixupRecord& filled)
{
    // A further block counts as free while the kind byte of its first slot is 0, so kind 0 can never be kept.
    if ((filled.kindWord & 0xFF) == 0 || (kind != kSymUndefined && !(flags & kSymFlagValueInChain))) {
        AsmRefChainCorrupt();
        return false;
    }
    const uint32_t head = ChainHead();
    if (!head) {
        const uint32_t h = g_RefBlockPool.Alloc();
        RefChainHead* hb = AsmRefHeadAt(h);
        if (!hb)
            return false;
        hb->value = 0;
        hb->mark = 1;
        hb->first = 0;
        // A tail equal to the head's own handle means that there are no further blocks.
        hb->tail = h;
        hb->slot = filled;
        hb->slot.chain = kRefHeadUsed;
        value = static_cast<int32_t>(h);
        return true;
    }
    RefChainHead* hb = LiveHead(head);
    if (!hb)
        return false;
    // A further block that holds the record in its first slot and ends the chain there; 0 when none is left.
    const auto NewBlock = [&filled]() -> uint32_t {
        const uint32_t b = g_RefBlockPool.Alloc();
        RefChainBlock* nb = AsmRefBlockAt(b);
        if (!nb)
            return 0;
        nb->slot[0] = filled;
        nb->slot[1] = FixupRecord{};
        SetChainWord(*nb, kRefChainEndsAfterFirst);
        return b;
    };
    if (hb->tail == head) {
        // The head slot is empty when the chain was made only to hold a value, or when its sole
        // reference was taken back.
        if (hb->slot.chain == kRefHeadEmpty) {
            hb->slot = filled;
            hb->slot.chain = kRefHeadUsed;
            return true;
        }
        if (hb->slot.chain != kRefHeadUsed) {
            AsmRefChainCorrupt();
            return false;
        }
        const uint32_t b = NewBlock();
        if (!b)
            return false;
        hb->first = b;
        hb->tail = b;
        return true;
    }
    RefChainBlock* tb = AsmRefBlockAt(hb->tail);
    if (!tb) {
        AsmRefChainCorrupt();
        return false;
    }
    const uint32_t word = AsmRefChainWord(*tb);
    if (word == kRefChainEndsAfterFirst) {
        tb->slot[1] = filled;
        SetChainWord(*tb, kRefChainEndsAfterSecond);
        return true;
    }
    if (word != kRefChainEndsAfterSecond) {
        AsmRefChainCorrupt();
        return false;
    }
    const uint32_t b = NewBlock();
    if (!b)
        return false;
    // The old tail is linked only once the new block is complete. Its end mark gives way to the
    // handle, which also says that both of its slots are in use.
    SetChainWord(*tb, b);
    hb->tail = b;
    return true;
}

// Gives a symbol a value while its references stay pending. The value goes into the head block
// because the symbol's own field holds the handle; the flag lets ChainHead find the chain whatever
// the kind is. Without a chain, a head with an empty slot is made to carry the value.
bool AsmSetSymbolChainValue(SymbolRecord* symbol, int32_t value)
{
    const uint32_t head = symbol->ChainHead();
    if (head) {
        RefChainHead* hb = LiveHead(head);
        if (!hb)
            return false;
        hb->value = static_cast<uint32_t>(value);
        symbol->flags |= kSymFlagValueInChain;
        return true;
    }
    const uint32_t h = g_RefBlockPool.Alloc();
    RefChainHead* hb = AsmRefHeadAt(h);
    if (!hb)
        return false;
    hb->value = static_cast<uint32_t>(value);
    hb->mark = 1;
    hb->first = 0;
    hb->tail = h;
    hb->slot = FixupRecord{};
    hb->slot.chain = kRefHeadEmpty;
    symbol->value = static_cast<int32_t>(h);
    symbol->flags |= kSymFlagValueInChain;
    return true;
}

// Retires a head that holds no reference and returns 1; a head with references is left alone and
// gives 0. LiveHead refuses the block afterwards.
int AsmRefChainCheckMarker(uint32_t head)
{
    RefChainHead* hb = AsmRefHeadAt(head);
    if (!hb || hb->slot.chain == kRefHeadUsed || hb->first != 0)
        return 0;
    hb->mark &= ~0xFFu;
    return 1;
}

uint32_t AsmCountReferences(uint32_t head)
{
    uint32_t n = 0;
    AsmWalkRefChain(head, [&n](FixupRecord&) { ++n; }, false);
    return n;
}

void AsmReleaseReferences(SymbolRecord* symbol)
{
    const uint32_t head = symbol->ChainHead();
    if (g_PendingLabel == symbol)
        g_PendingLabel = nullptr;
    if (!head)
        return;
    // The value stored in the chain is read before the walk releases the head, and becomes the
    // symbol's value again. A plain forward reference has none and ends with 0.
    int32_t kept = 0;
    if (symbol->flags & kSymFlagValueInChain) {
        if (RefChainHead* hb = AsmRefHeadAt(head))
            kept = static_cast<int32_t>(hb->value);
    }
    AsmWalkRefChain(head, [](FixupRecord&) {}, true);
    symbol->value = kept;
    symbol->flags &= static_cast<uint8_t>(~kSymFlagValueInChain);
}

// The result points into the pool, so it is good only until that reference is removed or the chain
// is released. Null stands for no chain, an empty head or a corrupt one.
FixupRecord* AsmLastReferenceSlot(SymbolRecord* symbol)
{
    const uint32_t head = symbol ? symbol->ChainHead() : 0;
    if (!head)
        return nullptr;
    RefChainHead* hb = LiveHead(head);
    if (!hb)
        return nullptr;
    if (hb->tail == head) {
        if (hb->slot.chain == kRefHeadUsed)
            return &hb->slot;
        if (hb->slot.chain != kRefHeadEmpty)
            AsmRefChainCorrupt();
        return nullptr;
    }
    RefChainBlock* tb = AsmRefBlockAt(hb->tail);
    const uint32_t word = tb ? AsmRefChainWord(*tb) : 0;
    if (word == kRefChainEndsAfterFirst)
        return &tb->slot[0];
    if (word == kRefChainEndsAfterSecond)
        return &tb->slot[1];
    AsmRefChainCorrupt();
    return nullptr;
}

// Returns the kind of the newest reference to g_PendingLabel, or -1 when there is none. With
// remove set, that reference is also taken off the chain, so it will not be patched later.
int AsmTakeLastReferenceKind(int remove)
{
    SymbolRecord* symbol = g_PendingLabel;
    FixupRecord* last = AsmLastReferenceSlot(symbol);
    if (!last)
        return -1;
    const int kind = last->Kind();
    if (!remove)
        return kind;
    const uint32_t head = symbol->ChainHead();
    RefChainHead* hb = AsmRefHeadAt(head);
    if (hb->tail == head) {
        hb->slot.chain = kRefHeadEmpty;
        return kind;
    }
    RefChainBlock* tb = AsmRefBlockAt(hb->tail);
    // Changing the end mark is enough to drop the second record; its old contents are ignored and
    // overwritten by the next append.
    if (AsmRefChainWord(*tb) == kRefChainEndsAfterSecond) {
        SetChainWord(*tb, kRefChainEndsAfterFirst);
        return kind;
    }
    // The tail block becomes empty: unlink it and make the block before it the tail.
    if (hb->first == hb->tail) {
        hb->first = 0;
        hb->tail = head;
    } else {
        uint32_t at = hb->first;
        // Blocks link forward only, so the one before the tail has to be searched from the first.
        // The budget, the number of items in the pool, ends the search if the links form a loop.
        uint64_t budget = static_cast<uint64_t>(g_RefBlockPool.ChunkCount()) * g_RefBlockPool.ItemsPerChunk();
        for (;;) {
            RefChainBlock* block = AsmRefBlockAt(at);
            if (!block || budget-- == 0) {
                AsmRefChainCorrupt();
                return kind;
            }
            if (AsmRefChainWord(*block) == hb->tail) {
                // A block gets a successor only when both of its slots are full, so as the new
                // tail it ends after its second slot.
                SetChainWord(*block, kRefChainEndsAfterSecond);
                hb->tail = at;
                break;
            }
            at = AsmRefChainWord(*block);
        }
    }
    tb->slot[0].kindWord &= ~0xFFu;
    return kind;
}

// Settles the references whose address is in start up to but not including end, and returns 1 when
// none remain. For 0x20 to 0x30, a reference at 0x25 is applied and one at 0x30 is kept. Only the
// failure mark of g_Patch is set here; its value and kind stay as they were.
int AsmPatchReferencesInRange(SymbolRecord* symbol, int32_t start, int32_t end, FixupApplyFn apply)
{
    const uint32_t head = symbol->ChainHead();
    if (!head)
        return 1;
    const bool valueInChain = (symbol->flags & kSymFlagValueInChain) != 0;
    RefChainHead* hb = AsmRefHeadAt(head);
    const int32_t chainValue = hb ? static_cast<int32_t>(hb->value) : 0;
    // The references that stay are copied out, the chain is released, and a new chain takes them in their order.
    std::vector<FixupRecord> kept;
    g_Patch.failed = 0;
    const bool applying = g_Report.asmOutputValid != 0;
    AsmWalkRefChain(
        head,
        [&](FixupRecord& record) {
            if (record.address >= start && record.address < end) {
                if (applying && apply)
                    apply(record);
            } else {
                kept.push_back(record);
            }
        },
        true);
    // With 0 here ChainHead finds no chain, so the first kept record starts a new head instead of
    // being added to the released one.
    symbol->value = 0;
    for (const FixupRecord& record : kept)
        symbol->AddReferenceRecord(record);
    // This also runs when no reference was kept: the symbol then gets an empty head, as its flag
    // still says that the value is in a chain.
    if (valueInChain)
        AsmSetSymbolChainValue(symbol, chainValue);
    return kept.empty() ? 1 : 0;
}

// ---- definitions ----------------------------------------------------------------------------------------------

void AsmSetSymbolKindValue(SymbolRecord* symbol, int kind, int32_t value)
{
    if (g_PendingLabel == symbol)
        g_PendingLabel = nullptr;
    SetKindValue(symbol, kind, value);
    symbol->StampPosition();
}

// The position is stamped before the report, so a failed reference is reported together with the
// new position. AsmDefineSymbolValue leaves the position as it was.
void AsmResolveSymbolValue(SymbolRecord* symbol, int kind, int32_t value)
{
    const bool failed = Patch(symbol, kind, value, AsmApplyFixup);
    SetKindValue(symbol, kind, value);
    symbol->StampPosition();
    if (failed)
        ReportDeclaration(symbol->position, symbol);
}

void AsmDefineSymbolValue(SymbolRecord* symbol, int kind, int32_t value)
{
    const FixupApplyFn apply =
        (AsmSymbolKindClass(kind) & (kClassCode | kClassValue)) ? AsmApplyFixupForLabel : AsmApplyFixupForValue;
    const bool failed = Patch(symbol, kind, value, apply);
    SetKindValue(symbol, kind, value);
    if (failed)
        ReportDeclaration(symbol->position, symbol);
}

// The value packs an address in the low half and a count in the high half: 0x00030120 enters the
// symbol at 0x120, 0x121 and 0x122. A count of 0 still enters one address, and an address that
// already has a label keeps it. References are patched with the address alone, while the symbol
// keeps the whole value.
void AsmDefineSymbolWord(SymbolRecord* symbol, int kind, int32_t value)
{
    const bool failed = Patch(symbol, kind, value & 0xFFFF, AsmApplyFixupForValue);
    const uint32_t address = static_cast<uint32_t>(value) & 0xFFFF;
    const uint32_t count = static_cast<uint32_t>(value) >> 16;
    // The table ends at 0x3FFF: a range that runs past it is entered up to its last entry.
    for (uint32_t i = 0; i == 0 || i < count; ++i) {
        const uint32_t at = address + i;
        if (at >= kLabelByAddressCount)
            break;
        if (!g_LabelByAddress[at])
            g_LabelByAddress[at] = symbol;
    }
    SetKindValue(symbol, kind, value);
    if (failed)
        ReportDeclaration(symbol->position, symbol);
}

void AsmDefineRegisterSymbol(SymbolRecord* symbol, int32_t value)
{
    const int savedTrack = g_Expr.trackRegister;
    // Tracking starts from 0 so that a nonzero value afterwards comes from this symbol's
    // references; the caller's setting is put back below.
    g_Expr.trackRegister = 0;
    const bool failed = Patch(symbol, kSymEqu, value, AsmApplyFixupTrackWritten);
    const bool usedAsRam = g_Expr.trackRegister != 0;
    g_Expr.trackRegister = savedTrack;
    // This must come before AsmDefineDataSymbol, which takes the address from the symbol's value.
    SetKindValue(symbol, kSymEqu, value);
    // Only an address the data-label table covers can become a data label; any other stays a register value.
    if (usedAsRam && static_cast<uint32_t>(value) < kLabelByAddressCount)
        AsmDefineDataSymbol(symbol);
    if (failed)
        ReportDeclaration(symbol->position, symbol);
}

void AsmDefineDataSymbol(SymbolRecord* symbol)
{
    if (g_PendingLabel == symbol)
        g_PendingLabel = nullptr;
    // Already a data label: it is on the list once, and linking it again would make the list a loop.
    if (symbol->kind == kSymDataLabel || symbol->kind == kSymLibDataLabel)
        return;
    const uint32_t address = static_cast<uint32_t>(symbol->value);
    // A negative value becomes a large unsigned one and is turned away here too. Addresses that
    // pass are below 0x4000, so the bit added to the value below cannot collide with them: 0x45
    // becomes 0x10045.
    if (address >= kLabelByAddressCount)
        return;
    if (!g_LabelByAddress[address])
        g_LabelByAddress[address] = symbol;
    symbol->kind = static_cast<uint8_t>(g_AsmRequest.libraryTarget ? kSymLibDataLabel : kSymDataLabel);
    symbol->value = static_cast<int32_t>(address | 0x10000);
    symbol->flags &= static_cast<uint8_t>(~kSymFlagValueInChain);
    symbol->link = g_DataSymbols;
    g_DataSymbols = AsmSymbolOffset(symbol);
}

void AsmDefineValueKind(SymbolRecord* symbol, int kind, int32_t value)
{
    // Only an undefined symbol can have references waiting for this value; any other just takes
    // the new kind and value.
    if (symbol->kind == kSymUndefined)
        AsmResolveSymbolValue(symbol, kind, value);
    else
        AsmSetSymbolKindValue(symbol, kind, value);
}

// Defines a symbol that may not be used before its definition. Earlier references are released
// without being applied, and only the first is reported, however many there are.
void AsmDefineBeforeUse(SymbolRecord* symbol, int kind, int32_t value)
{
    if (g_PendingLabel == symbol)
        g_PendingLabel = nullptr;
    // Saved before StampPosition replaces it, so that the report names the position the symbol had
    // until now.
    const uint32_t oldPosition = symbol->position;
    bool reported = false;
    if (const uint32_t head = symbol->ChainHead()) {
        AsmWalkRefChain(
            head,
            [&reported](FixupRecord& record) {
                if (reported)
                    return;
                reported = true;
                AsmErrorAt(msg::Symbol_Predef,
                           ReportPosition{static_cast<uint32_t>(record.line), static_cast<uint32_t>(record.file)});
            },
            true);
    }
    SetKindValue(symbol, kind, value);
    symbol->StampPosition();
    if (reported)
        ReportDeclaration(oldPosition, symbol);
}

void AsmReportUndefinedSymbol(SymbolRecord* symbol)
{
    if (g_PendingLabel == symbol)
        g_PendingLabel = nullptr;
    const uint32_t head = symbol->ChainHead();
    if (!head)
        return;
    bool reported = false;
    AsmWalkRefChain(
        head,
        [&](FixupRecord& record) {
            if (reported)
                return;
            reported = true;
            g_Report.reportPos = ReportPosition{static_cast<uint32_t>(record.line), static_cast<uint32_t>(record.file)};
            AsmWriteError(std::string("\"") + symbol->GetName() + "\" is Undefine !!!");
            // With the output marked invalid, later definitions still release their chains but no
            // longer apply the references.
            g_Report.asmOutputValid = 0;
        },
        true);
    // The kind stays undefined, so the value would still be read as a chain handle; 0 makes a
    // second call find nothing to report.
    symbol->value = 0;
    symbol->flags &= static_cast<uint8_t>(~kSymFlagValueInChain);
}
