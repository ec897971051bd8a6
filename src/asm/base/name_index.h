// The index of the symbol records by name, behind AsmFirstSymbolNamed and the symbol table's linking (symbols.h).
// A bucket holds every name whose hash falls into it, and a big program puts hundreds of names into one bucket:
// walking it for every name read would make the cost of a source grow with the square of its size. The index
// keeps, for each name, the records of that name in bucket-walk order, so that a lookup meets exactly the records
// the walk would have accepted by name, in the same order.
//
// The bucket chains stay the one truth. The index copies each bucket's head as it last saw it; a bucket whose head
// changed behind its back (the hash cleared or carved anew) makes it rebuild itself from the chains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "asm/base/symbols.h"

// Where the index's arrays live. A big program's index holds megabytes, written whole as it grows, and on a
// virtual machine the first write to a fresh small page costs about as much as a page fault, even when the page
// was made present in advance; a large page (two megabytes) costs about as much as a few dozen small ones. So the
// arrays of a big index are carved from blocks of large pages: the entries from the front of a block, where they
// grow in place, and the slot tables from its back, each on memory never carved before, which is zero without
// being written. The arrays of a small index (a chip's registers and a few labels) stay on the heap, where a large
// page would cost more than it saves.
class NameIndexMemory {
public:
    NameIndexMemory() = default;
    NameIndexMemory(const NameIndexMemory&) = delete;
    NameIndexMemory& operator=(const NameIndexMemory&) = delete;
    ~NameIndexMemory();

    // A slot table of `bytes`, zeroed. Throws std::bad_alloc when the system refuses.
    void* TakeZeroed(std::size_t bytes);
    // Makes the entry array `entries` (`bytes` long, null for none) `newBytes` long, keeping its content; in place
    // when it can. Returns where it now is. Throws std::bad_alloc when the system refuses.
    void* GrowEntries(void* entries, std::size_t bytes, std::size_t newBytes);
    // Gives back an array that TakeZeroed or GrowEntries gave (null: nothing).
    void Give(void* array, std::size_t bytes);

private:
    struct Block {
        char* base = nullptr;
        std::size_t size = 0;
        std::size_t front = 0;  // end of the entries carved from the front
        std::size_t back = 0;   // start of the slot tables carved from the back
        int live = 0;           // arrays carved from it and not yet given back
    };
    // Bytes from which an array is carved from a block rather than taken from the heap.
    static constexpr std::size_t kBlockArrayBytes = std::size_t{1} << 16;
    // A fresh block of at least `bytes`, the one carved from from now on.
    Block& NewBlock(std::size_t bytes);
    Block* BlockOf(const void* array);

    std::vector<Block> blocks_;  // the last one is carved from
};

class SymbolNameIndex {
public:
    SymbolNameIndex() = default;
    SymbolNameIndex(const SymbolNameIndex&) = delete;
    SymbolNameIndex& operator=(const SymbolNameIndex&) = delete;
    ~SymbolNameIndex();

    // The first record of a name (null: no record has it), with the cursor on it.
    SymbolRecord* First(const char* name, const AsmNameHashes& hashes, SymbolNameCursor* cursor);
    // The record after the cursor's, and the cursor moved onto it.
    SymbolRecord* Next(SymbolNameCursor* cursor);
    // Sets the cursor onto an entry (0: the end) and returns its record.
    SymbolRecord* Place(SymbolNameCursor* cursor, uint32_t entry) const;

    // Before a record is linked into `bucket`: whether the index is up to date with the chains, so that the link
    // can be added to it (otherwise it is rebuilt after the link).
    bool Usable(uint32_t bucket);
    // `record` was linked into its bucket right behind `predecessor`, the last record of the same name that the
    // walk meets before it (null: it is the first of its name).
    void Added(SymbolRecord* record, const SymbolRecord* predecessor, const AsmNameHashes& hashes);
    // Forgets everything; the hash is empty (the symbol-table reset).
    void Clear();
    // Builds the index again from the bucket chains.
    void Rebuild();

    // Calls visit(context, record) for every record of the bucket chains, each once, in the index's order. The
    // index first catches up with chains changed behind its back. `visit` must not link records.
    void VisitAll(void (*visit)(void*, SymbolRecord&), void* context);

private:
    struct Entry {
        uint32_t record = 0;    // pool offset
        uint32_t nextSame = 0;  // the next record of the same name in walk order
    };
    struct Slot {
        uint32_t hash = 0;
        uint32_t first = 0;   // 0: the slot is free
        uint32_t record = 0;  // the record of the first entry, so that a lookup finds it without the entries
    };

    static uint32_t FoldedHash(const char* name) { return AsmHashNameBoth(name).folded; }
    const char* NameOf(const Slot& slot) const;
    const Slot* Find(const char* name, uint32_t h) const;
    Slot* FindOrInsert(const char* name, uint32_t h);
    void Grow();
    uint32_t NewEntry(uint32_t record);
    // No entries and every slot free; the arrays keep their size.
    void Empty();

    NameIndexMemory memory_;
    Entry* entries_ = nullptr;  // entry 0 is no entry: an entry number 0 ends a list
    uint32_t entryCount_ = 0;
    uint32_t entryCapacity_ = 0;
    Slot* slots_ = nullptr;
    std::size_t slotCount_ = 0;  // a power of two, or 0 before the first name
    std::size_t used_ = 0;
    uint32_t seenHead_[kNameHashBuckets] = {};
    const uint32_t* hash_ = nullptr;
    const uint8_t* pool_ = nullptr;
    uint32_t generation_ = 0;  // counts the times the index was emptied or built anew
    std::vector<uint32_t> scratch_;
};

// The one index of the symbol table.
extern SymbolNameIndex g_SymbolNameIndex;

// The lookups run for every name the tokenizer reads: their first steps are inline.

inline SymbolRecord* SymbolNameIndex::First(const char* name, const AsmNameHashes& hashes, SymbolNameCursor* cursor)
{
    const Slot* slot = Usable(hashes.bucket) ? Find(name, hashes.folded) : nullptr;
    if (!slot)
        return Place(cursor, 0);
    cursor->entry = slot->first;
    cursor->generation = generation_;
    cursor->record = slot->record;
    return AsmSymbolAt(slot->record);
}

inline SymbolRecord* SymbolNameIndex::Place(SymbolNameCursor* cursor, uint32_t entry) const
{
    cursor->entry = entry;
    cursor->generation = generation_;
    cursor->record = entry != 0 && entry < entryCount_ ? entries_[entry].record : 0;
    return entry != 0 ? AsmSymbolAt(cursor->record) : nullptr;
}

inline bool SymbolNameIndex::Usable(uint32_t bucket)
{
    if (!g_SymbolHash[0] || !g_StringPool)
        return false;
    if (hash_ != g_SymbolHash[0] || pool_ != g_StringPool || seenHead_[bucket] != g_SymbolHash[0][bucket])
        Rebuild();
    return true;
}

// Every entry names a record that was in the pool the index is kept for (Usable checks that it still is).
inline const char* SymbolNameIndex::NameOf(const Slot& slot) const
{
    return reinterpret_cast<const char*>(pool_) + slot.record + SymbolRecord::kHeaderSize;
}

inline const SymbolNameIndex::Slot* SymbolNameIndex::Find(const char* name, uint32_t h) const
{
    if (slotCount_ == 0)
        return nullptr;
    const std::size_t mask = slotCount_ - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.first == 0)
            return nullptr;
        if (slot.hash == h && AsmNameEquals(NameOf(slot), name))
            return &slot;
    }
}
