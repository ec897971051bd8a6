// The memory behind one list of lines: its nodes, cut from blocks that grow with the list, and the text of lines
// as they were loaded, kept back to back. A block of some size comes as pages of its own made present in one step,
// which on a virtual machine costs far less than meeting each page by a fault as it is first written. Freed nodes
// are reused by the same list; the blocks go back when the last list that uses the arena goes.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/memory_pages.h"

class LineArena {
public:
    LineArena() = default;
    ~LineArena();
    LineArena(const LineArena&) = delete;
    LineArena& operator=(const LineArena&) = delete;

    // A node of `bytes` bytes, aligned for a pointer; every node of one arena has the same size (a request of
    // another size, which a list never makes, comes from the heap).
    void* AllocateNode(std::size_t bytes);
    void FreeNode(void* node, std::size_t bytes) noexcept;

    // Copies `length` bytes and a NUL behind them into the arena; the copy stays where it is as long as the arena.
    const char* KeepText(const char* text, std::size_t length);
    // Makes room for about `bytes` of text to be kept next, in one block, and for the lines' nodes in blocks of a
    // like size.
    void ReserveText(std::size_t bytes);

private:
    struct Block {
        void* start;
        std::size_t bytes;
        std::size_t mapped;  // the bytes mapped for a block of large pages; 0 for a block from the heap
    };
    // A block of at least *bytes (*bytes receives its size). With `present`, a large block's pages are made
    // present at once.
    char* NewBlock(std::size_t* bytes, bool present);

    std::vector<Block> m_blocks;
    std::size_t m_nodeSize = 0;
    void* m_freeNodes = nullptr;  // freed nodes, each holding the next one's address
    char* m_nodeBlock = nullptr;
    char* m_nodeNext = nullptr;
    char* m_nodeEnd = nullptr;
    std::size_t m_nodeBlockBytes = 0;
    AppPagesAhead m_nodePages;
    char* m_textNext = nullptr;
    char* m_textEnd = nullptr;
    std::size_t m_textBlockBytes = 0;
};

// The allocator of a line list. Each list made empty gets an arena of its own; a list moved from or swapped keeps
// sharing the arena its nodes came from, so every node goes back to where it came from.
template <class T>
class LineArenaAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;
    using is_always_equal = std::false_type;

    LineArenaAllocator() : m_arena(std::make_shared<LineArena>()) {}
    // Copied even where a container would move it, so that a list moved from still has an arena.
    LineArenaAllocator(const LineArenaAllocator&) noexcept = default;
    LineArenaAllocator& operator=(const LineArenaAllocator&) noexcept = default;
    template <class U>
    LineArenaAllocator(const LineArenaAllocator<U>& other) noexcept : m_arena(other.m_arena)
    {
    }

    // A copy of a list starts an arena of its own.
    LineArenaAllocator select_on_container_copy_construction() const { return LineArenaAllocator(); }

    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= alignof(void*), "an arena node is aligned for a pointer only");
        if (n != 1)
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(m_arena->AllocateNode(sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n != 1)
            std::allocator<T>().deallocate(p, n);
        else
            m_arena->FreeNode(p, sizeof(T));
    }

    LineArena& arena() const { return *m_arena; }

    template <class U>
    bool operator==(const LineArenaAllocator<U>& other) const noexcept
    {
        return m_arena == other.m_arena;
    }

private:
    template <class U>
    friend class LineArenaAllocator;
    std::shared_ptr<LineArena> m_arena;
};
