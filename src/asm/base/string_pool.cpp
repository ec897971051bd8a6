#include "asm/base/string_pool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "platform/memory_pages.h"
#include "platform/message_box.h"

// ---- string pool ----------------------------------------------------------------------------------------------

namespace {
constexpr uintptr_t kPoolAlign = 4;

uint8_t* AlignUp(uint8_t* p)
{
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + kPoolAlign - 1) & ~(kPoolAlign - 1));
}

uint8_t* AlignDown(uint8_t* p)
{
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) & ~(kPoolAlign - 1));
}

// The pool fills front to back; the pages ahead of the cursor are made present before the records and names written
// at the cursor reach them. The pages stay for the builds that follow.
AppPagesAhead s_poolPages;

void KeepAheadOfCursor()
{
    s_poolPages.Keep(g_StringPool, kStringPoolSize, static_cast<size_t>(g_RecordCursor - g_StringPool));
}

// The cursors are set by the build reset; a caller that runs before any build gets a fresh pool.
bool PoolReady()
{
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
    uint8_t* end = AlignUp(p + size);
    g_RecordCursor = end < g_StringPoolLimit ? end : g_StringPoolLimit;
    KeepAheadOfCursor();
    return p;
}

uint8_t* AsmPoolAlignCursor()
{
    g_RecordCursor = AlignUp(g_RecordCursor);
    return g_RecordCursor;
}

uint8_t* AsmPoolAllocTop(size_t size)
{
    if (!PoolReady() || size > static_cast<size_t>(g_StringPoolLimit - g_RecordCursor)) {
        AsmPoolOverflow();
        return nullptr;
    }
    uint8_t* p = AlignDown(g_StringPoolLimit - size);
    if (p < g_RecordCursor) {
        AsmPoolOverflow();
        return nullptr;
    }
    g_StringPoolLimit = p;
    return p;
}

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
    uint32_t next;
    std::memcpy(&next, data - 4, sizeof next);
    return next;
}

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

CBlockPool g_RefBlockPool(32, 4096, RefBlockReclaim);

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

void CBlockPool::FreeAll()
{
    for (uint8_t* chunk : chunks_)
        AppUnmapPages(chunk, static_cast<size_t>(itemSize_) * itemsPerChunk_);
    chunks_.clear();
    used_ = 0;
    current_ = 0;
    wordPos_ = 0;
    std::fill(bitmap_.begin(), bitmap_.end(), 0u);
}

uint32_t CBlockPool::Alloc()
{
    if (chunks_.empty() || used_ >= itemsPerChunk_) {
        // The current chunk is full (as far as we know): reuse the first chunk that is less than three quarters
        // in use, else take a new one.
        bool found = false;
        if (reclaim_) {
            for (uint32_t i = 0; i < chunks_.size(); ++i) {
                const uint32_t inUse = reclaim_(chunks_[i], bitmap_.data(), itemSize_, itemsPerChunk_);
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
                // Fresh pages of its own, which read as zeros: items never handed out read as free when the chunk
                // is reclaimed. A chunk is taken only when the others are full, so that the build is about to fill
                // it too: its pages are made present in one step rather than met one page fault at a time.
                chunk = static_cast<uint8_t*>(AppMapPresentPages(bytes));
                if (chunk)
                    break;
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
        const uint32_t w = (wordPos_ + n) % words;
        if (bitmap_[w] != 0xFFFFFFFFu) {
            const uint32_t bit = static_cast<uint32_t>(std::countr_one(bitmap_[w]));
            bitmap_[w] |= 1u << bit;
            wordPos_ = w;
            ++used_;
            return (current_ + 1) * itemsPerChunk_ + w * 32 + bit;
        }
    }
    // The count said there was room but the bitmap has none: take the chunk as full and look again.
    used_ = itemsPerChunk_;
    return Alloc();
}

uint8_t* CBlockPool::At(uint32_t handle) const
{
    const uint32_t chunk = handle / itemsPerChunk_;
    if (chunk == 0 || chunk > chunks_.size())
        return nullptr;
    return chunks_[chunk - 1] + static_cast<size_t>(handle % itemsPerChunk_) * itemSize_;
}

uint32_t CBlockPool::CountInUse() const
{
    if (!reclaim_)
        return 0;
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
