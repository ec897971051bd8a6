// The assembler's one-pass bookkeeping: the pending uses of a symbol are kept in a reference chain of 32-byte
// blocks from the string pool's block pool (asm/base/string_pool.h). When the symbol is defined, the definition
// routines back-patch every pending use through the fixup-kind registry and release the chain.
#pragma once

#include <cstddef>
#include <cstdint>

#include "asm/base/fixup_registry.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"

// ---- reference chains -----------------------------------------------------------------------------------------
// The head block: the symbol's value word, the in-use mark, the first further block, the tail block, and one
// record slot whose chain word is the head's state (0 the slot holds a reference, 3 it is empty).
struct RefChainHead {
    uint32_t value;
    uint32_t mark;     // low byte 1 while in use
    uint32_t first;    // handle of the first further block, 0 none
    uint32_t tail;     // handle of the block filled last (the head's own handle while only the head is used)
    FixupRecord slot;
};
// A further block: two slots. slot[0].chain | slot[1].chain << 16 is the block's chain word: 1 only the first
// slot is used and the chain ends, 2 both are used and it ends, anything else both are used and it is the
// handle of the next block.
struct RefChainBlock {
    FixupRecord slot[2];
};
static_assert(sizeof(RefChainHead) == 32 && sizeof(RefChainBlock) == 32);

constexpr uint16_t kRefHeadUsed = 0;
constexpr uint16_t kRefHeadEmpty = 3;
constexpr uint32_t kRefChainEndsAfterFirst = 1;
constexpr uint32_t kRefChainEndsAfterSecond = 2;

RefChainHead* AsmRefHeadAt(uint32_t handle);
RefChainBlock* AsmRefBlockAt(uint32_t handle);
inline uint32_t AsmRefChainWord(const RefChainBlock& block)
{
    return static_cast<uint32_t>(block.slot[0].chain) | static_cast<uint32_t>(block.slot[1].chain) << 16;
}

// Reports a corrupt chain (internal error 64).
void AsmRefChainCorrupt();

// Calls routine(FixupRecord&) for the head's slot when it holds a reference, then for each slot of the further
// blocks in order. With clear set, each block is released as the walk leaves it.
template <class Routine>
void AsmWalkRefChain(uint32_t head, Routine&& routine, bool clear)
{
    RefChainHead* h = AsmRefHeadAt(head);
    if (!h)
        return;
    uint32_t at = h->first;
    if (h->slot.chain == kRefHeadUsed)
        routine(h->slot);
    if (clear)
        h->mark &= ~0xFFu;
    // A chain never has more blocks than the pool has items; a longer walk means a corrupt link.
    uint64_t budget = static_cast<uint64_t>(g_RefBlockPool.ChunkCount()) * g_RefBlockPool.ItemsPerChunk();
    while (at) {
        RefChainBlock* block = AsmRefBlockAt(at);
        if (!block || budget-- == 0) {
            AsmRefChainCorrupt();
            return;
        }
        const uint32_t word = AsmRefChainWord(*block);
        routine(block->slot[0]);
        if (word != kRefChainEndsAfterFirst)
            routine(block->slot[1]);
        if (clear)
            block->slot[0].kindWord &= ~0xFFu;
        at = (word == kRefChainEndsAfterFirst || word == kRefChainEndsAfterSecond) ? 0 : word;
    }
}

// Gives the symbol a head block (state 3, mark 1) when it has no chain, and stores the value in its word 0.
bool AsmSetSymbolChainValue(SymbolRecord* symbol, int32_t value);
// When the head's slot is empty and no further block follows, releases the head block and returns 1; else 0.
int AsmRefChainCheckMarker(uint32_t head);
// Releases every block of a symbol's chain without applying anything; the symbol keeps no chain.
void AsmReleaseReferences(SymbolRecord* symbol);
// The number of references in a chain.
uint32_t AsmCountReferences(uint32_t head);

// The slot of the last reference of a symbol's chain (fatal 64 for a corrupt chain word; null when none).
FixupRecord* AsmLastReferenceSlot(SymbolRecord* symbol);
// The fixup kind of the last reference of g_PendingLabel (-1 when there is none); with remove set that reference
// is dropped.
int AsmTakeLastReferenceKind(int remove);

// Applies, through `apply`, each reference of the symbol whose code address lies in [start, end) and takes it
// out of the chain; the others stay in their order. Returns 1 when no reference remains.
int AsmPatchReferencesInRange(SymbolRecord* symbol, int32_t start, int32_t end, FixupApplyFn apply);

// ---- definitions ----------------------------------------------------------------------------------------------
// "Patch" below: g_Patch.value and g_Patch.kind are set, the chain is walked and released, and each reference is
// applied only when the build's output is still valid at the start of the walk (after an error earlier in the
// build the references are dropped unpatched). When an apply reported an error, message 208 names the symbol's
// declaration afterwards.
void AsmSetSymbolKindValue(SymbolRecord* symbol, int kind, int32_t value);   // no patching; stamps the position
void AsmResolveSymbolValue(SymbolRecord* symbol, int kind, int32_t value);   // patch, then kind, value, position
void AsmDefineSymbolValue(SymbolRecord* symbol, int kind, int32_t value);    // patch by class, then kind, value
void AsmDefineSymbolWord(SymbolRecord* symbol, int kind, int32_t value);     // low 16 bits; enters the labels
void AsmDefineRegisterSymbol(SymbolRecord* symbol, int32_t value);
void AsmDefineDataSymbol(SymbolRecord* symbol);
void AsmDefineValueKind(SymbolRecord* symbol, int kind, int32_t value);
void AsmDefineBeforeUse(SymbolRecord* symbol, int kind, int32_t value);
// For a symbol that still has references: reports "\"%s\" is Undefine !!!" at its first reference and releases
// the chain.
void AsmReportUndefinedSymbol(SymbolRecord* symbol);
