/*
 * Carves assembler records out of one pool from both ends and keeps each symbol's pending uses in
 * chained blocks until a definition patches them. A use enters through AddReferenceRecord, which
 * stores the handle of the chain's head block in the symbol's own value field. A definition walks
 * the chain, applies and releases each record, and then overwrites that field with the real value.
 * The block allocator learns of releases only by rescanning a chunk, so a block's in-use byte must
 * be set before the next allocation. The patch results and the pending label travel through
 * globals shared by these routines.
 */
#include "asm/string_pool.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "asm/report.h"
#include "platform/message_box.h"

// ---- string pool ----------------------------------------------------------------------------------------------

namespace {
// Must stay a power of two, because both helpers below round by masking off the low bits.
constexpr uintptr_t kPoolAlign = 4;

// Rounds up to the next multiple of 4: an address ending in 5 moves to 8, one ending in 4 stays.
// The result can lie up to 3 bytes past the limit, so callers compare before they subtract.
uint8_t* AlignUp(uint8_t* p)
{
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + kPoolAlign - 1) & ~(kPoolAlign - 1));
}

uint8_t* AlignDown(uint8_t* p)
{
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) & ~(kPoolAlign - 1));
}

// The cursors are set by the build reset; a caller that runs before any build gets a fresh pool.
bool PoolReady()
{
    // If the pool itself does not exist, the reset leaves both cursors null and the result is
    // false, which callers treat as no room.
    if (!g_RecordCursor || !g_StringPoolLimit)
        AsmResetStringPool();
    return g_RecordCursor != nullptr;
}
}  // namespace

void AsmResetStringPool()
{
    if (!g_StringPool) {
        g_RecordCursor = g_StringPoolLimit = nullptr;
        return;
    }
    g_RecordCursor = g_StringPool + kPoolFirstOffset;
    g_StringPoolLimit = g_StringPool + kStringPoolSize;
}

void AsmPoolOverflow()
{
    AsmFatal(msg::Buffer_Over);
}

// Measures from the aligned cursor, since that is where the next record would start. Without the
// comparison, an aligned start beyond the limit would turn the negative difference into a huge
// size.
size_t AsmPoolRoom()
{
    if (!PoolReady())
        return 0;
    uint8_t* start = AlignUp(g_RecordCursor);
    return start < g_StringPoolLimit ? static_cast<size_t>(g_StringPoolLimit - start) : 0;
}

uint8_t* AsmPoolAlloc(size_t size)
{
    if (!PoolReady() || size > AsmPoolRoom()) {
        AsmPoolOverflow();
        return nullptr;
    }
    uint8_t* p = AlignUp(g_RecordCursor);
    // The cursor is kept aligned after each record: a 5-byte request at offset 8 moves it to 16.
    // Rounding can step over the limit, so the cursor is clamped and never passes it.
    uint8_t* end = AlignUp(p + size);
    g_RecordCursor = end < g_StringPoolLimit ? end : g_StringPoolLimit;
    return p;
}

uint8_t* AsmPoolAllocTop(size_t size)
{
    // The raw distance is tested first so that subtracting size from the limit cannot land below
    // the cursor by more than the alignment loss.
    if (!PoolReady() || size > static_cast<size_t>(g_StringPoolLimit - g_RecordCursor)) {
        AsmPoolOverflow();
        return nullptr;
    }
    // Aligning down can take up to 3 more bytes than were asked for, which may cross the cursor
    // even though the first test passed; hence the second test.
    uint8_t* p = AlignDown(g_StringPoolLimit - size);
    if (p < g_RecordCursor) {
        AsmPoolOverflow();
        return nullptr;
    }
    g_StringPoolLimit = p;
    return p;
}

// Tests against the whole pool, not the carved part, so a pointer into room not yet handed out
// still gets an offset. Null and foreign pointers give 0, the same value that ends a chain.
uint32_t AsmPoolOffset(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    if (!g_StringPool || !b || b < g_StringPool || b >= g_StringPool + kStringPoolSize)
        return 0;
    return static_cast<uint32_t>(b - g_StringPool);
}

uint8_t* AsmPoolPtr(uint32_t offset)
{
    if (!g_StringPool || offset == 0 || offset >= kStringPoolSize)
        return nullptr;
    return g_StringPool + offset;
}

// ---- PoolChain ------------------------------------------------------------------------------------------------

uint32_t PoolChain::NextOf(const uint8_t* data)
{
    // The link sits directly before the data and is copied bytewise, so no typed access to pool
    // bytes is needed.
    uint32_t next;
    std::memcpy(&next, data - 4, sizeof next);
    return next;
}

// The old head is written into the new element before head changes; the other order would link the
// element to itself. The stored offset is that of the data, 4 bytes into the carved block, so both
// ForEach and NextOf work from data pointers.
uint8_t* PoolChain::Prepend(size_t size)
{
    uint8_t* element = AsmPoolAlloc(size + 4);
    if (!element)
        return nullptr;
    std::memcpy(element, &head, 4);
    head = AsmPoolOffset(element + 4);
    return element + 4;
}

uint8_t* PoolChain::Add8(uint32_t first, uint32_t second)
{
    uint8_t* data = Prepend(8);
    if (data) {
        const uint32_t words[2] = {first, second};
        std::memcpy(data, words, sizeof words);
    }
    return data;
}

uint8_t* PoolChain::Add12(uint32_t first, uint32_t second, uint32_t third)
{
    uint8_t* data = Prepend(12);
    if (data) {
        // The first two words are swapped on purpose of the layout: Add12(1, 2, 3) leaves 2, 1, 3
        // in memory, and readers must index accordingly.
        const uint32_t words[3] = {second, first, third};
        std::memcpy(data, words, sizeof words);
    }
    return data;
}

uint32_t PoolChain::Count() const
{
    uint32_t n = 0;
    ForEach([&n](uint8_t*) { ++n; });
    return n;
}

// ---- CBlockPool -----------------------------------------------------------------------------------------------

namespace {
// The headless message box answers OK; without a bound a machine out of memory would retry for ever.
constexpr int kMaxAllocRetries = 8;

// Rebuilds the bitmap from the blocks themselves, so a release needs no call into the pool. With
// 32-byte items, word 1 bit 3 is item 35, whose byte at 35 * 32 + 4 = 1124 is tested. A block that
// was allocated but not yet marked would count as free here.
uint32_t RefBlockReclaim(const uint8_t* chunk, uint32_t* bitmap, uint32_t itemSize, uint32_t itemsPerChunk)
{
    uint32_t used = 0;
    for (uint32_t w = 0; w < itemsPerChunk / 32; ++w) {
        uint32_t bits = 0;
        for (uint32_t b = 0; b < 32; ++b) {
            // The low byte of the second word: a head block's mark, or the kind of a further block's first slot.
            if (chunk[static_cast<size_t>(w * 32 + b) * itemSize + 4] != 0) {
                bits |= 1u << b;
                ++used;
            }
        }
        bitmap[w] = bits;
    }
    return used;
}
}  // namespace

// The item size must match the 32-byte chain blocks. With 4096 items per chunk the smallest handle
// is 4096, so the chain-end words 1 and 2 can never be mistaken for a handle.
CBlockPool g_RefBlockPool(32, 4096, RefBlockReclaim);

// Whole bitmap words are needed, so 33 items become 64 while 4096 stays. The bitmap's size is
// taken from the rounded member, which works because itemsPerChunk_ is declared before bitmap_.
CBlockPool::CBlockPool(uint32_t itemSize, uint32_t itemsPerChunk, ReclaimFn reclaim)
    : itemSize_(itemSize ? itemSize : 1),
      itemsPerChunk_(itemsPerChunk < 32 ? 32 : (itemsPerChunk + 31) / 32 * 32),
      bitmap_(itemsPerChunk_ / 32, 0),
      reclaim_(reclaim)
{
}

CBlockPool::~CBlockPool()
{
    FreeAll();
}

// Every handle given out before becomes stale: At returns null until new chunks exist, after which
// an old handle may name a different item.
void CBlockPool::FreeAll()
{
    for (uint8_t* chunk : chunks_)
        std::free(chunk);
    chunks_.clear();
    used_ = 0;
    current_ = 0;
    wordPos_ = 0;
    std::fill(bitmap_.begin(), bitmap_.end(), 0u);
}

uint32_t CBlockPool::Alloc()
{
    // Releases do not lower used_, so it can overstate the current chunk. Only the reclaim pass
    // below finds out how many items are really in use.
    if (chunks_.empty() || used_ >= itemsPerChunk_) {
        // The current chunk is full (as far as we know): reuse the first chunk that is less than three quarters
        // in use, else take a new one.
        bool found = false;
        if (reclaim_) {
            for (uint32_t i = 0; i < chunks_.size(); ++i) {
                // Each call overwrites bitmap_, so when a chunk is accepted the bitmap already
                // describes it. If none is accepted, it describes the last chunk tried and has to
                // be cleared for the new one.
                const uint32_t inUse = reclaim_(chunks_[i], bitmap_.data(), itemSize_, itemsPerChunk_);
                // For 4096 items the threshold is 3072. Demanding a quarter free keeps the scan
                // from being repeated after just a few allocations.
                if (inUse < itemsPerChunk_ / 4 * 3) {
                    current_ = i;
                    used_ = inUse;
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            // Handles must fit in 32 bits: (chunk + 1) * items per chunk + item.
            if ((static_cast<uint64_t>(chunks_.size()) + 2) * itemsPerChunk_ > 0xFFFFFFFFull) {
                AsmFatal(msg::NewMem_Error);
                return 0;
            }
            const size_t bytes = static_cast<size_t>(itemSize_) * itemsPerChunk_;
            uint8_t* chunk = nullptr;
            for (int attempt = 0;; ++attempt) {
                // Zeroed, so that items never handed out read as free when the chunk is reclaimed.
                chunk = static_cast<uint8_t*>(std::calloc(1, bytes));
                if (chunk)
                    break;
                // Attempts count from 0, so the ninth failed allocation is the last, after at most
                // eight retry boxes.
                if (attempt >= kMaxAllocRetries) {
                    AsmFatal(msg::NewMem_Error);
                    return 0;
                }
                if (!AsmRetryOutOfMemory())
                    return 0;
            }
            chunks_.push_back(chunk);
            current_ = static_cast<uint32_t>(chunks_.size() - 1);
            used_ = 0;
            std::fill(bitmap_.begin(), bitmap_.end(), 0u);
        }
        wordPos_ = 0;
    }
    const uint32_t words = static_cast<uint32_t>(bitmap_.size());
    for (uint32_t n = 0; n < words; ++n) {
        // The search starts at the word that served the last request, so full words before it are
        // not retested each time, and it wraps so that no word is missed.
        const uint32_t w = (wordPos_ + n) % words;
        if (bitmap_[w] != 0xFFFFFFFFu) {
            // The number of trailing one bits is the index of the lowest free bit: a word ending
            // in 0111 gives 3. The word is known not to be all ones, so the shift stays below 32.
            const uint32_t bit = static_cast<uint32_t>(std::countr_one(bitmap_[w]));
            bitmap_[w] |= 1u << bit;
            wordPos_ = w;
            ++used_;
            // In the first chunk of 4096, word 1 bit 3 gives 4096 + 32 + 3 = 4131. At reverses
            // this: 4131 / 4096 is chunk number 1 and the remainder is item 35.
            return (current_ + 1) * itemsPerChunk_ + w * 32 + bit;
        }
    }
    // The count said there was room but the bitmap has none: take the chunk as full and look again.
    used_ = itemsPerChunk_;
    // Marking the chunk full forces the second call into the reclaim or new-chunk branch, which
    // supplies a fresh bitmap.
    return Alloc();
}

uint8_t* CBlockPool::At(uint32_t handle) const
{
    // Chunk numbers start at 1, so any handle below itemsPerChunk_, including the 0 of a failed
    // Alloc, yields null. Whether the item is still in use is not checked.
    const uint32_t chunk = handle / itemsPerChunk_;
    if (chunk == 0 || chunk > chunks_.size())
        return nullptr;
    return chunks_[chunk - 1] + static_cast<size_t>(handle % itemsPerChunk_) * itemSize_;
}

uint32_t CBlockPool::CountInUse() const
{
    if (!reclaim_)
        return 0;
    // A separate bitmap is used because the reclaim routine writes its result, and bitmap_ must go
    // on describing the current chunk.
    std::vector<uint32_t> scratch(bitmap_.size());
    uint32_t total = 0;
    for (uint8_t* chunk : chunks_)
        total += reclaim_(chunk, scratch.data(), itemSize_, itemsPerChunk_);
    return total;
}

int AsmRetryOutOfMemory()
{
    const int answer =
        AppMessageBox("Please close some other applications and Press OK.\nInsufficient Memory Available",
                      kMbOkCancel | kMbIconWarning);
    if (answer == kIdOk)
        return 1;
    AsmFatal(msg::NewMem_Error);
    return 0;
}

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
// Splits a 32-bit link over the two 16-bit chain fields: 0x00011170 puts 0x1170 in slot 0 and 1 in
// slot 1. Call it after copying records into the slots, since a copy overwrites the chain field.
void SetChainWord(RefChainBlock& block, uint32_t word)
{
    block.slot[0].chain = static_cast<uint16_t>(word & 0xFFFF);
    block.slot[1].chain = static_cast<uint16_t>(word >> 16);
}

// A live head block of a symbol's chain, or null (a corrupt link is reported).
RefChainHead* LiveHead(uint32_t head)
{
    RefChainHead* h = AsmRefHeadAt(head);
    if (!h || (h->mark & 0xFF) == 0) {
        AsmRefChainCorrupt();
        return nullptr;
    }
    return h;
}

// The flag must go together with the value, otherwise ChainHead would take the plain value for a
// block handle.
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
    g_ReportPos = ReportPosition{AsmPositionLine(position), AsmPositionFile(position)};
    AsmReportf(1, msg::Param_See_Declar, symbol->GetName());
}

// Applies and releases a symbol's pending references. Returns true when an apply routine reported a failure.
bool Patch(SymbolRecord* symbol, int kind, int32_t value, FixupApplyFn apply)
{
    // The pending label names a symbol whose last reference may still be taken back; once the
    // chain is released there is nothing left to take.
    if (g_PendingLabel == symbol)
        g_PendingLabel = nullptr;
    const uint32_t head = symbol->ChainHead();
    if (!head)
        return false;
    g_PatchValue = value;
    g_PatchKind = kind;
    g_PatchFailed = 0;
    // Decided once for the whole chain: an error reported by one application must not stop the others.
    const bool applying = g_AsmOutputValid != 0;
    // The walk frees the blocks but leaves their head handle in symbol->value. Callers therefore
    // have to store the real value before anything asks for the symbol's chain or allocates a
    // block.
    AsmWalkRefChain(
        head,
        [&](FixupRecord& record) {
            if (applying)
                apply(record);
        },
        true);
    return g_PatchFailed != 0;
}
}  // namespace

// The value field has two meanings. For an undefined symbol it is a chain handle or 0; for any
// other kind it is a handle only while the flag is set, and the symbol's own value then sits in
// the head block.
uint32_t SymbolRecord::ChainHead() const
{
    return (kind == kSymUndefined || (flags & kSymFlagValueInChain)) ? static_cast<uint32_t>(value) : 0;
}

// Fills storage in a fixed order: the head's slot, then slot 0 and slot 1 of each further block.
// With four references the head holds one, the first block two with its chain word pointing
// onward, and the second block one with chain word 1.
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
        // A recycled block still holds old contents, so every field is written. The state word
        // follows the record copy because the copy brings its own chain field along.
        hb->value = 0;
        hb->mark = 1;
        hb->first = 0;
        hb->tail = h;
        hb->slot = filled;
        hb->slot.chain = kRefHeadUsed;
        value = static_cast<int32_t>(h);
        return true;
    }
    RefChainHead* hb = LiveHead(head);
    if (!hb)
        return false;
    if (hb->tail == head) {
        // An empty head slot occurs when the head was made only to carry a value, or when its sole
        // reference was taken back. Filling it first keeps the references in order.
        if (hb->slot.chain == kRefHeadEmpty) {
            hb->slot = filled;
            hb->slot.chain = kRefHeadUsed;
            return true;
        }
        if (hb->slot.chain != kRefHeadUsed) {
            AsmRefChainCorrupt();
            return false;
        }
        const uint32_t b = g_RefBlockPool.Alloc();
        RefChainBlock* nb = AsmRefBlockAt(b);
        if (!nb)
            return false;
        nb->slot[0] = filled;
        nb->slot[1] = FixupRecord{};
        SetChainWord(*nb, kRefChainEndsAfterFirst);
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
    const uint32_t b = g_RefBlockPool.Alloc();
    RefChainBlock* nb = AsmRefBlockAt(b);
    if (!nb)
        return false;
    nb->slot[0] = filled;
    nb->slot[1] = FixupRecord{};
    SetChainWord(*nb, kRefChainEndsAfterFirst);
    // The old tail is linked only once the new block is complete, so a failed allocation leaves
    // the chain as it was.
    SetChainWord(*tb, b);
    hb->tail = b;
    return true;
}

// Lets a symbol carry a value while its references are still pending. If a chain exists only the
// head's value word changes; otherwise an empty head is created and its handle replaces the
// symbol's value.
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

// Works on the handle alone, so the owning symbol's value and flag are left as they are. On 1,
// that handle names a released block.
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
    // The carried value is read before the walk releases the head, then moved back into the
    // symbol. A chain without a carried value leaves 0, meaning no chain.
    int32_t kept = 0;
    if (symbol->flags & kSymFlagValueInChain) {
        if (RefChainHead* hb = AsmRefHeadAt(head))
            kept = static_cast<int32_t>(hb->value);
    }
    AsmWalkRefChain(head, [](FixupRecord&) {}, true);
    symbol->value = kept;
    symbol->flags &= static_cast<uint8_t>(~kSymFlagValueInChain);
}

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
    // A missing tail block becomes word 0, which matches neither end marker and so falls through
    // to the corruption report.
    const uint32_t word = tb ? AsmRefChainWord(*tb) : 0;
    if (word == kRefChainEndsAfterFirst)
        return &tb->slot[0];
    if (word == kRefChainEndsAfterSecond)
        return &tb->slot[1];
    AsmRefChainCorrupt();
    return nullptr;
}

// The kind is read before anything is altered. Dropping a reference rewrites only state words,
// except when a tail block loses its sole record and has to be unlinked. The head block stays
// allocated even when its slot becomes empty.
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
    if (AsmRefChainWord(*tb) == kRefChainEndsAfterSecond) {
        SetChainWord(*tb, kRefChainEndsAfterFirst);
        return kind;
    }
    // The tail block becomes empty: unlink it and make the block before it the tail.
    if (hb->first == hb->tail) {
        hb->first = 0;
        hb->tail = head;
    } else {
        // Links run forward only, so the predecessor of the tail is found by walking from the
        // first block. The budget ends the walk if a corrupt link forms a loop.
        uint32_t at = hb->first;
        uint64_t budget = static_cast<uint64_t>(g_RefBlockPool.ChunkCount()) * g_RefBlockPool.ItemsPerChunk();
        for (;;) {
            RefChainBlock* block = AsmRefBlockAt(at);
            if (!block || budget-- == 0) {
                AsmRefChainCorrupt();
                return kind;
            }
            if (AsmRefChainWord(*block) == hb->tail) {
                // A block gets a successor only after both its slots are filled, so the
                // predecessor must now end after its second slot.
                SetChainWord(*block, kRefChainEndsAfterSecond);
                hb->tail = at;
                break;
            }
            at = AsmRefChainWord(*block);
        }
    }
    // Clearing the kind byte releases the block, which is done only after no link leads to it any
    // more.
    tb->slot[0].kindWord &= ~0xFFu;
    return kind;
}

// The range is half open: with start 0x100 and end 0x110, address 0x10F is taken and 0x110 stays.
// References in range leave the chain even when output is invalid or apply is null. The patch
// value and kind globals are not set here, so they must already hold what apply needs.
int AsmPatchReferencesInRange(SymbolRecord* symbol, int32_t start, int32_t end, FixupApplyFn apply)
{
    const uint32_t head = symbol->ChainHead();
    if (!head)
        return 1;
    // Flag and carried value are saved first because the walk releases the head block that stores
    // the value.
    const bool valueInChain = (symbol->flags & kSymFlagValueInChain) != 0;
    RefChainHead* hb = AsmRefHeadAt(head);
    const int32_t chainValue = hb ? static_cast<int32_t>(hb->value) : 0;
    // The references that stay are copied out, the chain is released, and a new chain takes them in their order.
    std::vector<FixupRecord> kept;
    g_PatchFailed = 0;
    const bool applying = g_AsmOutputValid != 0;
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
    // With the old handle cleared, the first kept record starts a new chain. The flag is left set,
    // which is what lets AddReferenceRecord accept a symbol that is not undefined.
    symbol->value = 0;
    for (const FixupRecord& record : kept)
        symbol->AddReferenceRecord(record);
    // This also runs when nothing was kept, creating an empty head so that the carried value is
    // not lost.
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

// The position is stamped before the report, so a failure points at the statement that now defines
// the symbol. AsmDefineSymbolValue does not stamp and reports the position already stored.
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

// The value packs an address in the low half and a count in the high half. 0x00030020 patches
// references with 0x20 and enters addresses 0x20, 0x21 and 0x22, while the symbol keeps the full
// word. A count of 0 still enters one address, and an address already taken keeps its first
// symbol.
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
    // The tracking global is borrowed to learn whether any patched use set it. It is cleared
    // before the patch, read after it, and restored so that an enclosing evaluation keeps its own
    // state.
    const int savedTrack = g_ExprTrackRegister;
    g_ExprTrackRegister = 0;
    const bool failed = Patch(symbol, kSymEqu, value, AsmApplyFixupTrackWritten);
    const bool usedAsRam = g_ExprTrackRegister != 0;
    g_ExprTrackRegister = savedTrack;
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
    if (address >= kLabelByAddressCount)
        return;
    if (!g_LabelByAddress[address])
        g_LabelByAddress[address] = symbol;
    symbol->kind = static_cast<uint8_t>(g_AsmRequest.libraryTarget ? kSymLibDataLabel : kSymDataLabel);
    // Bit 16 is added above the address, so 0x20 is stored as 0x10020. The table entry above uses
    // the plain address and has to be made from it.
    symbol->value = static_cast<int32_t>(address | 0x10000);
    symbol->flags &= static_cast<uint8_t>(~kSymFlagValueInChain);
    // The symbol goes to the front of a list linked by pool offsets, so it must itself lie in the
    // string pool.
    symbol->link = g_DataSymbols;
    g_DataSymbols = AsmSymbolOffset(symbol);
}

void AsmDefineValueKind(SymbolRecord* symbol, int kind, int32_t value)
{
    if (symbol->kind == kSymUndefined)
        AsmResolveSymbolValue(symbol, kind, value);
    else
        AsmSetSymbolKindValue(symbol, kind, value);
}

void AsmDefineBeforeUse(SymbolRecord* symbol, int kind, int32_t value)
{
    if (g_PendingLabel == symbol)
        g_PendingLabel = nullptr;
    // Saved because StampPosition replaces it, and the closing report is meant to show where the
    // symbol stood before this definition.
    const uint32_t oldPosition = symbol->position;
    bool reported = false;
    if (const uint32_t head = symbol->ChainHead()) {
        // The error is raised for the first reference only, but the walk continues so that every
        // block is released. No reference is patched.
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
            g_ReportPos = ReportPosition{static_cast<uint32_t>(record.line), static_cast<uint32_t>(record.file)};
            AsmWriteError(std::string("\"") + symbol->GetName() + "\" is Undefine !!!");
            // Later definitions see this flag in Patch and drop their references without applying
            // them.
            g_AsmOutputValid = 0;
        },
        true);
    // The walk has released the blocks, so the handle is cleared. An undefined symbol then reads
    // as having no chain, and a new reference would start a fresh one.
    symbol->value = 0;
    symbol->flags &= static_cast<uint8_t>(~kSymFlagValueInChain);
}
