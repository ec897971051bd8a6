#include "editor/line_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "platform/memory_pages.h"

namespace {

// Blocks start small, as most lists (an output pane, a short source) stay small, and double up to the largest.
constexpr std::size_t kFirstNodeBlock = std::size_t{4} << 10;
constexpr std::size_t kFirstTextBlock = std::size_t{4} << 10;
constexpr std::size_t kLargestBlock = std::size_t{4} << 20;
constexpr std::size_t kNodeAlign = alignof(void*);

std::size_t RoundUp(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

// Under the address sanitizer, a node not in use (freed, or not cut yet) is marked unaddressable, so that a
// position kept past its line's removal is caught as it would be with nodes from the heap.
void MarkUnused([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(start, bytes);
#endif
}

void MarkInUse([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(start, bytes);
#endif
}

}  // namespace

LineArena::~LineArena()
{
    for (const Block& block : m_blocks) {
        MarkInUse(block.start, block.bytes);
        if (block.mapped != 0)
            AppUnmapPages(block.start, block.mapped);
        else
            ::operator delete(block.start);
    }
}

char* LineArena::NewBlock(std::size_t* bytes, bool present)
{
    m_blocks.reserve(m_blocks.size() + 1);
    // A very large block comes in large pages, present at once.
    if (*bytes >= kAppLargePageBytes) {
        std::size_t mapped = 0;
        if (void* start = AppMapLargePages(*bytes, &mapped)) {
            m_blocks.push_back(Block{start, mapped, mapped});
            *bytes = mapped;
            return static_cast<char*>(start);
        }
    }
    // Otherwise from the heap, which hands a block given back by a list closed before to the next one (its pages
    // are present already); a large block's pages that are not yet present are made so in one step.
    void* start = ::operator new(*bytes);
    if (present && *bytes >= kAppPresentPagesMinimum)
        AppPrefaultPages(start, *bytes);
    m_blocks.push_back(Block{start, *bytes, 0});
    return static_cast<char*>(start);
}

void* LineArena::AllocateNode(std::size_t bytes)
{
    if (m_nodeSize == 0)
        m_nodeSize = RoundUp(std::max(bytes, sizeof(void*)), kNodeAlign);
    else if (RoundUp(std::max(bytes, sizeof(void*)), kNodeAlign) != m_nodeSize)
        return ::operator new(bytes);
    if (m_freeNodes != nullptr) {
        void* node = m_freeNodes;
        MarkInUse(node, m_nodeSize);
        std::memcpy(&m_freeNodes, node, sizeof(void*));
        return node;
    }
    if (m_nodeNext == m_nodeEnd) {
        m_nodeBlockBytes = m_nodeBlockBytes == 0 ? kFirstNodeBlock : std::min(m_nodeBlockBytes * 2, kLargestBlock);
        std::size_t blockBytes = std::max(m_nodeBlockBytes, m_nodeSize);
        // A node block's pages are made present a stretch at a time as nodes are cut, not all at once: the
        // block may be twice what the list comes to need.
        m_nodeBlock = m_nodeNext = NewBlock(&blockBytes, false);
        m_nodeEnd = m_nodeNext + blockBytes / m_nodeSize * m_nodeSize;
        MarkUnused(m_nodeBlock, blockBytes);
    }
    void* node = m_nodeNext;
    MarkInUse(node, m_nodeSize);
    m_nodeNext += m_nodeSize;
    m_nodePages.Keep(m_nodeBlock, static_cast<std::size_t>(m_nodeEnd - m_nodeBlock),
                     static_cast<std::size_t>(m_nodeNext - m_nodeBlock));
    return node;
}

void LineArena::FreeNode(void* node, std::size_t bytes) noexcept
{
    if (RoundUp(std::max(bytes, sizeof(void*)), kNodeAlign) != m_nodeSize) {
        ::operator delete(node);
        return;
    }
    std::memcpy(node, &m_freeNodes, sizeof(void*));
    m_freeNodes = node;
    MarkUnused(node, m_nodeSize);
}

void LineArena::ReserveText(std::size_t bytes)
{
    if (static_cast<std::size_t>(m_textEnd - m_textNext) >= bytes)
        return;
    // Lines of source text take about as many bytes of nodes as of text: the node blocks start that large
    // rather than doubling up to it from the smallest.
    std::size_t nodeBlock = kFirstNodeBlock;
    while (nodeBlock * 2 <= std::min(bytes, kLargestBlock))
        nodeBlock *= 2;
    m_nodeBlockBytes = std::max(m_nodeBlockBytes, nodeBlock / 2);
    m_textBlockBytes = std::max(m_textBlockBytes, bytes);
    m_textNext = NewBlock(&bytes, true);
    m_textEnd = m_textNext + bytes;
}

const char* LineArena::KeepText(const char* text, std::size_t length)
{
    if (static_cast<std::size_t>(m_textEnd - m_textNext) < length + 1) {
        m_textBlockBytes = m_textBlockBytes == 0 ? kFirstTextBlock : std::min(m_textBlockBytes * 2, kLargestBlock);
        std::size_t bytes = std::max(m_textBlockBytes, length + 1);
        m_textNext = NewBlock(&bytes, true);
        m_textEnd = m_textNext + bytes;
    }
    char* kept = m_textNext;
    if (length != 0)
        std::memcpy(kept, text, length);
    kept[length] = '\0';
    m_textNext += length + 1;
    return kept;
}
