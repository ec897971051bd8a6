/*
 * Records address references in groups by target or as loose ones, and can move a symbol's pending
 * reference chain into a group before that chain is released.
 */
#include "asm/base/addr_refs.h"

#include "asm/base/ref_chains.h"

AddrRefTable g_AddrRefTable;

void AddrRefTable::BeginGroup(uint32_t target)
{
    groups_.push_back(Group{target, {}});
}

void AddrRefTable::AddRef(int32_t address, int kind)
{
    if (!groups_.empty())
        groups_.back().refs.push_back(AddrRef{address, static_cast<uint8_t>(kind)});
}

void AddrRefTable::AddLooseRef(int32_t address, int kind)
{
    loose_.push_back(AddrRef{address, static_cast<uint8_t>(kind)});
}

void AddrRefTable::Clear()
{
    groups_.clear();
    loose_.clear();
}

void AsmHandReferencesToAddrTable(SymbolRecord* symbol)
{
    const uint32_t head = symbol != nullptr ? symbol->ChainHead() : 0;
    if (head == 0)
        return;
    const RefChainHead* h = AsmRefHeadAt(head);
    // The count check keeps a group without references out of the table.
    if (h != nullptr && (symbol->flags & kSymFlagValueInChain) && AsmCountReferences(head) > 0) {
        g_AddrRefTable.BeginGroup(h->value);
        AsmWalkRefChain(head, [](FixupRecord& r) { g_AddrRefTable.AddRef(r.address, r.Kind()); }, false);
    }
    // Runs even when no group was made, and must follow the walk, which still reads the chain.
    AsmReleaseReferences(symbol);
}
