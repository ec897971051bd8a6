// The assembler's memory. Names, literals, symbol records and small chained records are carved from one 8 MB bump
// pool in the program image and released only by the build reset; fixed-size blocks (the reference chains',
// asm/base/ref_chains.h) come from a block pool whose blocks are released by zeroing one kind byte and reclaimed
// lazily.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "asm/base/fixup_registry.h"
#include "asm/base/symbols.h"

// ---- string pool ----------------------------------------------------------------------------------------------
// Offset 0 is never carved, so that 0 can stand for "none" in every 32-bit pool link.
constexpr uint32_t kPoolFirstOffset = 8;

// Puts the upward cursor at the pool's base and the limit at its top.
void AsmResetStringPool();
// Carves size bytes at the upward cursor (4-byte aligned). Reaching the limit is fatal message 63; the call then
// returns null (when the fatal report could not leave the statement) and nothing is written.
uint8_t* AsmPoolAlloc(size_t size);
// Rounds the upward cursor up to the pool's alignment and returns it: where the next carve begins. For a caller that
// has measured the room (AsmPoolRoom, which measures from there) and writes at the cursor before it carves.
uint8_t* AsmPoolAlignCursor();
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
