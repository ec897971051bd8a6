#include "asm/base/name_index.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "asm/base/string_pool.h"
#include "platform/memory_pages.h"

// ---- memory ---------------------------------------------------------------------------------------------------

namespace {
constexpr std::size_t kCarveAlign = 64;

std::size_t AlignCarve(std::size_t bytes)
{
    return (bytes + kCarveAlign - 1) / kCarveAlign * kCarveAlign;
}
}  // namespace

NameIndexMemory::~NameIndexMemory()
{
    for (const Block& block : blocks_)
        AppUnmapPages(block.base, block.size);
}

NameIndexMemory::Block* NameIndexMemory::BlockOf(const void* array)
{
    const char* p = static_cast<const char*>(array);
    for (Block& block : blocks_)
        if (p >= block.base && p < block.base + block.size)
            return &block;
    return nullptr;
}

NameIndexMemory::Block& NameIndexMemory::NewBlock(std::size_t bytes)
{
    // Each block at least twice the one before, so that a growing index maps few of them.
    std::size_t size = blocks_.empty() ? kAppLargePageBytes : blocks_.back().size * 2;
    while (size < bytes)
        size *= 2;
    std::size_t mapped = 0;
    void* base = AppMapLargePages(size, &mapped);
    if (base == nullptr)
        throw std::bad_alloc();
    // A block that nothing lives in any more is given back.
    if (!blocks_.empty() && blocks_.back().live == 0) {
        AppUnmapPages(blocks_.back().base, blocks_.back().size);
        blocks_.pop_back();
    }
    Block block;
    block.base = static_cast<char*>(base);
    block.size = mapped;
    block.back = mapped;
    blocks_.push_back(block);
    return blocks_.back();
}

void* NameIndexMemory::TakeZeroed(std::size_t bytes)
{
    if (bytes < kBlockArrayBytes) {
        void* p = std::calloc(bytes, 1);
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }
    const std::size_t carve = AlignCarve(bytes);
    Block* block = blocks_.empty() ? nullptr : &blocks_.back();
    if (block == nullptr || block->back - block->front < carve)
        block = &NewBlock(carve);
    block->back -= carve;
    ++block->live;
    return block->base + block->back;
}

void* NameIndexMemory::GrowEntries(void* entries, std::size_t bytes, std::size_t newBytes)
{
    Block* at = entries != nullptr ? BlockOf(entries) : nullptr;
    if (newBytes < kBlockArrayBytes && at == nullptr) {
        void* p = std::realloc(entries, newBytes);
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }
    const std::size_t carve = AlignCarve(newBytes);
    if (at != nullptr && at == &blocks_.back() && carve <= at->back) {
        // The entries stand at the front of the block carved from: they grow in place.
        at->front = carve;
        return entries;
    }
    // They move to the front of the block carved from when it has none yet (only slot tables at its back), or
    // else to a fresh one.
    Block* block = blocks_.empty() ? nullptr : &blocks_.back();
    if (block == nullptr || block->front != 0 || block->back < carve)
        block = &NewBlock(carve);
    char* moved = block->base;
    if (entries != nullptr)
        std::memcpy(moved, entries, bytes);
    block->front = carve;
    ++block->live;
    Give(entries, bytes);  // may give back the block they leave, and move `block` within blocks_
    return moved;
}

void NameIndexMemory::Give(void* array, std::size_t bytes)
{
    if (array == nullptr)
        return;
    Block* block = BlockOf(array);
    if (block == nullptr) {
        std::free(array);
        return;
    }
    (void)bytes;  // a block's arrays are counted, not measured
    if (--block->live == 0 && block != &blocks_.back()) {
        AppUnmapPages(block->base, block->size);
        blocks_.erase(blocks_.begin() + (block - blocks_.data()));
    }
}

// ---- the index ------------------------------------------------------------------------------------------------

SymbolNameIndex g_SymbolNameIndex;

namespace {
// A small program's names (the chip's registers and a few labels) fit in the first table.
constexpr std::size_t kFirstSlots = 1024;
constexpr std::size_t kQuadrupleSlotsBelow = 65536;
constexpr uint32_t kFirstEntries = 1024;
}  // namespace

SymbolNameIndex::~SymbolNameIndex()
{
    memory_.Give(entries_, std::size_t{entryCapacity_} * sizeof(Entry));
    memory_.Give(slots_, slotCount_ * sizeof(Slot));
}

SymbolRecord* SymbolNameIndex::Next(SymbolNameCursor* cursor)
{
    uint32_t entry = cursor->entry;
    if (cursor->generation != generation_) {
        // Built anew since: the record the walk stands on is looked up again.
        entry = 0;
        if (const SymbolRecord* last = AsmSymbolAt(cursor->record)) {
            const char* name = last->GetName();
            const AsmNameHashes hashes = AsmHashNameBoth(name);
            if (Usable(hashes.bucket))
                if (const Slot* slot = Find(name, hashes.folded))
                    for (entry = slot->first; entry != 0 && entries_[entry].record != cursor->record;)
                        entry = entries_[entry].nextSame;
        }
    }
    entry = entry != 0 && entry < entryCount_ ? entries_[entry].nextSame : 0;
    return Place(cursor, entry);
}

void SymbolNameIndex::Added(SymbolRecord* record, const SymbolRecord* predecessor, const AsmNameHashes& hashes)
{
    const uint32_t bucket = hashes.bucket;
    const char* name = record->GetName();
    Slot* slot = FindOrInsert(name, hashes.folded);
    const uint32_t entry = NewEntry(AsmSymbolOffset(record));
    if (!predecessor) {
        entries_[entry].nextSame = slot->first;
        slot->first = entry;
        slot->record = entries_[entry].record;
    } else {
        const uint32_t at = AsmSymbolOffset(predecessor);
        uint32_t h = slot->first;
        while (h != 0 && entries_[h].record != at)
            h = entries_[h].nextSame;
        if (h == 0) {
            // The chains were changed in a way the index did not follow: it starts again from them.
            Rebuild();
            return;
        }
        entries_[entry].nextSame = entries_[h].nextSame;
        entries_[h].nextSame = entry;
    }
    seenHead_[bucket] = g_SymbolHash[0][bucket];
}

void SymbolNameIndex::Empty()
{
    ++generation_;
    entryCount_ = 0;
    if (slots_ != nullptr && used_ != 0)
        std::memset(static_cast<void*>(slots_), 0, slotCount_ * sizeof(Slot));
    used_ = 0;
    std::memset(seenHead_, 0, sizeof seenHead_);
    hash_ = g_SymbolHash[0];
    pool_ = g_StringPool;
}

void SymbolNameIndex::Clear()
{
    Empty();
    if (hash_) {
        // Whatever the buckets hold is taken in: the reset clears them, but the index never assumes it.
        for (uint32_t b = 0; b < kNameHashBuckets; ++b)
            if (hash_[b] != 0) {
                Rebuild();
                return;
            }
    }
}

void SymbolNameIndex::Rebuild()
{
    Empty();
    if (!hash_ || !pool_)
        return;
    std::vector<uint32_t>& chain = scratch_;
    // A chain holds at most as many records as fit in the pool; a longer walk is a loop in the links.
    const std::size_t maxRecords = kStringPoolSize / SymbolRecord::kHeaderSize;
    for (uint32_t b = 0; b < kNameHashBuckets; ++b) {
        seenHead_[b] = hash_[b];
        chain.clear();
        for (SymbolRecord* s = AsmSymbolBucketHead(b); s && chain.size() < maxRecords; s = s->NextInBucket())
            chain.push_back(AsmSymbolOffset(s));
        // Newest last: each record goes in front of those of its name met after it.
        for (std::size_t i = chain.size(); i-- > 0;) {
            const char* name = AsmSymbolAt(chain[i])->GetName();
            Slot* slot = FindOrInsert(name, FoldedHash(name));
            const uint32_t entry = NewEntry(chain[i]);
            entries_[entry].nextSame = slot->first;
            slot->first = entry;
            slot->record = chain[i];
        }
    }
}

void SymbolNameIndex::VisitAll(void (*visit)(void*, SymbolRecord&), void* context)
{
    if (!g_SymbolHash[0] || !g_StringPool)
        return;
    bool behind = hash_ != g_SymbolHash[0] || pool_ != g_StringPool;
    for (uint32_t b = 0; b < kNameHashBuckets && !behind; ++b)
        behind = seenHead_[b] != g_SymbolHash[0][b];
    if (behind)
        Rebuild();
    for (uint32_t entry = 1; entry < entryCount_; ++entry)
        if (SymbolRecord* s = AsmSymbolAt(entries_[entry].record))
            visit(context, *s);
}

SymbolNameIndex::Slot* SymbolNameIndex::FindOrInsert(const char* name, uint32_t h)
{
    // Up to three quarters full: a lookup's cost is the cache miss on its first slot, and a denser table misses
    // less often than a longer probe costs.
    if ((used_ + 1) * 4 > slotCount_ * 3)
        Grow();
    const std::size_t mask = slotCount_ - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.first == 0) {
            slot.hash = h;
            ++used_;
            return &slot;  // its first entry is set by the caller
        }
        if (slot.hash == h && AsmNameEquals(NameOf(slot), name))
            return &slot;
    }
}

void SymbolNameIndex::Grow()
{
    // Up to a mid-sized table the steps are four times as large, so that fewer tables are written only to be
    // thrown away; beyond it they double, so that the largest table is never more than twice what its names need.
    const std::size_t factor = slotCount_ < kQuadrupleSlotsBelow ? 4 : 2;
    const std::size_t count = slotCount_ == 0 ? kFirstSlots : slotCount_ * factor;
    auto* fresh = static_cast<Slot*>(memory_.TakeZeroed(count * sizeof(Slot)));
    const std::size_t mask = count - 1;
    for (std::size_t k = 0; k < slotCount_; ++k) {
        const Slot& slot = slots_[k];
        if (slot.first == 0)
            continue;
        std::size_t i = slot.hash & mask;
        while (fresh[i].first != 0)
            i = (i + 1) & mask;
        fresh[i] = slot;
    }
    memory_.Give(slots_, slotCount_ * sizeof(Slot));
    slots_ = fresh;
    slotCount_ = count;
}

uint32_t SymbolNameIndex::NewEntry(uint32_t record)
{
    if (entryCount_ + 1 >= entryCapacity_) {
        const uint32_t capacity = entryCapacity_ == 0 ? kFirstEntries : entryCapacity_ * 2;
        entries_ = static_cast<Entry*>(memory_.GrowEntries(entries_, std::size_t{entryCount_} * sizeof(Entry),
                                                           std::size_t{capacity} * sizeof(Entry)));
        entryCapacity_ = capacity;
    }
    if (entryCount_ == 0)
        entries_[entryCount_++] = Entry{};  // entry 0 stands for none
    entries_[entryCount_] = Entry{record, 0};
    return entryCount_++;
}
