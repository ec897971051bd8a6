// The assembler's memory and its one-pass bookkeeping. Names, literals, symbol records and small chained records
// are carved from one 8 MB bump pool in the program image and released only by the build reset. Pending uses of
// a symbol are kept in a reference chain of 32-byte blocks from a fixed-size block pool; a block is released by
// zeroing one kind byte and reclaimed lazily. When the symbol is defined, the definition routines back-patch every
// pending use through the fixup-kind registry and release the chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "asm/fixup_registry.h"
#include "asm/symbols.h"

// ---- string pool ----------------------------------------------------------------------------------------------
// Offset 0 is never carved, so that 0 can stand for "none" in every 32-bit pool link.
constexpr uint32_t kPoolFirstOffset = 8;

// Puts the upward cursor at the pool's base and the limit at its top.
void AsmResetStringPool();
// Carves size bytes at the upward cursor (4-byte aligned). Reaching the limit is fatal message 63; the call then
// returns null (when the fatal report could not leave the statement) and nothing is written.
uint8_t* AsmPoolAlloc(size_t size);
// Carves size bytes downward from the limit (records that grow from the pool's top). Fatal 63 when the limit
// would pass the upward cursor.
uint8_t* AsmPoolAllocTop(size_t size);
// Bytes left between the upward cursor and the limit.
size_t AsmPoolRoom();
// Reports the full pool (fatal 63), for scanners that fill the pool byte by byte.
void AsmPoolOverflow();
// Pool offsets of pointers into the pool, and back (null for 0 or an offset outside the pool).
uint32_t AsmPoolOffset(const void* p);
uint8_t* AsmPoolPtr(uint32_t offset);

// A singly linked chain of pool records. The head is the pool offset of the newest element's data; each element
// keeps the offset of the next element's data in the 4 bytes in front of its own.
struct PoolChain {
    uint32_t head = 0;

    // Carves size + 4 bytes and links the element in front; returns its data (null when the pool is full).
    uint8_t* Prepend(size_t size);
    uint8_t* Add8(uint32_t first, uint32_t second);                  // stores {first, second}
    uint8_t* Add12(uint32_t first, uint32_t second, uint32_t third);  // stores {second, first, third}
    // Calls fn(uint8_t* data) for each element, newest first.
    template <class Fn>
    void ForEach(Fn&& fn) const
    {
        for (uint32_t at = head; at;) {
            uint8_t* data = AsmPoolPtr(at);
            if (!data)
                return;
            const uint32_t nextAt = NextOf(data);
            fn(data);
            at = nextAt;
        }
    }
    uint32_t Count() const;
    bool IsEmpty() const { return head == 0; }
    void Reset() { head = 0; }

    static uint32_t NextOf(const uint8_t* data);
};

// ---- block pool -----------------------------------------------------------------------------------------------
// A fixed-size block allocator over a list of chunks. Items are named by 32-bit handles
// ((chunk + 1) * items per chunk + item), never 0, 1 or 2.
class CBlockPool {
public:
    // Given a chunk, rebuilds the bitmap (one bit per item) from the chunk's contents and returns the number of
    // items in use.
    using ReclaimFn = uint32_t (*)(const uint8_t* chunk, uint32_t* bitmap, uint32_t itemSize, uint32_t itemsPerChunk);

    // itemsPerChunk is rounded up to a multiple of 32 (at least 32).
    CBlockPool(uint32_t itemSize, uint32_t itemsPerChunk, ReclaimFn reclaim);
    ~CBlockPool();
    CBlockPool(const CBlockPool&) = delete;
    CBlockPool& operator=(const CBlockPool&) = delete;

    // An item's handle; 0 when memory was refused (after the retry box and fatal message 65).
    uint32_t Alloc();
    // Frees every chunk.
    void FreeAll();
    // The item of a handle; null for a handle that names no item.
    uint8_t* At(uint32_t handle) const;

    uint32_t ItemSize() const { return itemSize_; }
    uint32_t ItemsPerChunk() const { return itemsPerChunk_; }
    uint32_t ChunkCount() const { return static_cast<uint32_t>(chunks_.size()); }
    // The number of items the reclaim routine counts as in use, over all chunks.
    uint32_t CountInUse() const;

private:
    uint32_t itemSize_;
    uint32_t itemsPerChunk_;
    uint32_t used_ = 0;                // items handed out from the current chunk
    std::vector<uint32_t> bitmap_;     // one bit per item of the current chunk
    uint32_t current_ = 0;             // index of the current chunk; meaningless while there is none
    uint32_t wordPos_ = 0;             // rotating word position in the bitmap
    ReclaimFn reclaim_;
    std::vector<uint8_t*> chunks_;
};

// 32-byte blocks, 4096 per chunk; a block is in use while the low byte of its second word is not 0.
extern CBlockPool g_RefBlockPool;

// Shows "Please close some other applications and Press OK.\nInsufficient Memory Available" with OK and Cancel.
// OK returns 1 (try again); Cancel is fatal message 65 and returns 0.
int AsmRetryOutOfMemory();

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
// "Patch" below: g_PatchValue and g_PatchKind are set, the chain is walked and released, and each reference is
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
