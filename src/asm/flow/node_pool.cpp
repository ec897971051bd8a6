#include "asm/flow/node_pool.h"

#include "asm/base/messages.h"
#include "asm/base/report.h"

constinit NodePool g_NodePool;

namespace {

bool InPool(uint16_t index)
{
    return index != 0 && index < kNodePoolSize;
}

bool InUse(uint16_t index)
{
    return InPool(index) && g_NodePool.nodes[index].linkA != kNodeFree;
}

// The first free node at or above `from`, or 0.
uint16_t FindFree(uint32_t from)
{
    for (uint32_t i = from; i < kNodePoolSize; ++i) {
        if (g_NodePool.nodes[i].linkA == kNodeFree)
            return static_cast<uint16_t>(i);
    }
    return 0;
}

}  // namespace

// ---- the pool ---------------------------------------------------------------------------------------------------

void PoolReset()
{
    // Only what differs is written: a build that used few nodes leaves the pages of the rest untouched, which
    // spares a short build a copy of every page of the pool.
    for (uint32_t i = 0; i < kNodePoolSize; ++i) {
        PoolNode& n = g_NodePool.nodes[i];
        if (n.linkA != kNodeFree || n.linkB != kNodeFree || n.value != -1)
            n = PoolNode{kNodeFree, kNodeFree, -1};
        if (!g_NodePool.headers[i].Empty() || g_NodePool.headers[i].Head() != 0 || g_NodePool.headers[i].Tail() != 0)
            g_NodePool.headers[i] = PoolList{};
        if (g_NodePool.isHeader[i] != 0)
            g_NodePool.isHeader[i] = 0;
    }
    g_NodePool.used = 0;
    g_NodePool.rover = 1;
}

bool PoolReserve(uint32_t count)
{
    if (g_NodePool.used + count < kNodePoolSize)
        return true;
    AsmFatal(msg::Over_EZLT);
    return false;
}

uint16_t PoolAllocNode(uint16_t linkA, uint16_t linkB)
{
    if (!PoolReserve(1))
        return 0;
    uint16_t index = FindFree(g_NodePool.rover);
    if (index == 0)
        index = FindFree(1);
    if (index == 0) {
        AsmFatal(msg::Inter_Error);
        return 0;
    }
    ++g_NodePool.used;
    g_NodePool.rover = index + 1 == kNodePoolSize ? 1 : static_cast<uint16_t>(index + 1);
    g_NodePool.nodes[index].linkA = linkA;
    g_NodePool.nodes[index].linkB = linkB;
    return index;
}

void PoolFreeNode(uint16_t index)
{
    if (!InUse(index))
        return;
    g_NodePool.nodes[index].linkA = kNodeFree;
    g_NodePool.isHeader[index] = 0;
    if (g_NodePool.used > 0)
        --g_NodePool.used;
}

PoolNode* PoolNodeAt(uint16_t index)
{
    return index < kNodePoolSize ? &g_NodePool.nodes[index] : nullptr;
}

namespace {
// The value of the node at the position; the position moves to its next (link B) or previous (link A) node.
int32_t* Step(uint16_t& position, bool forward)
{
    if (!InPool(position)) {
        position = 0;
        return nullptr;
    }
    PoolNode& node = g_NodePool.nodes[position];
    position = forward ? node.linkB : node.linkA;
    return &node.value;
}
}  // namespace

int32_t* PoolIterNext(uint16_t& position)
{
    return Step(position, true);
}

int32_t* PoolIterPrev(uint16_t& position)
{
    return Step(position, false);
}

// ---- nested list headers ----------------------------------------------------------------------------------------

uint16_t PoolNewListHeader()
{
    const uint16_t index = PoolAllocNode(0, 0);
    if (index != 0) {
        g_NodePool.headers[index] = PoolList{};
        g_NodePool.isHeader[index] = 1;
    }
    return index;
}

PoolList* PoolListHeaderAt(uint16_t index)
{
    if (!InUse(index) || !g_NodePool.isHeader[index])
        return nullptr;
    return &g_NodePool.headers[index];
}

void PoolFreeListHeader(uint16_t index)
{
    PoolList* list = PoolListHeaderAt(index);
    if (list == nullptr)
        return;
    list->Clear();
    PoolFreeNode(index);
}

// ---- the call graph's release -----------------------------------------------------------------------------------

void PoolFreeGraphNode(uint16_t index)
{
    if (!InUse(index))
        return;
    PoolNode& node = g_NodePool.nodes[index];
    if (node.value == -1)
        return;
    node.value = -1;
    uint16_t edge = node.linkB;
    PoolFreeNode(index);
    // Every pass frees an edge node and a freed node ends the walk, so even a damaged edge list ends.
    while (InUse(edge)) {
        const PoolNode& e = g_NodePool.nodes[edge];
        // The next edge is read before the edge node is freed: freeing overwrites link A.
        const uint16_t next = e.linkA;
        PoolFreeGraphNode(e.linkB);
        PoolFreeNode(edge);
        edge = next;
    }
}

// ---- lists ------------------------------------------------------------------------------------------------------

uint16_t PoolList::PushBack(int32_t value)
{
    const uint16_t index = PoolAllocNode(tail_, 0);
    if (index == 0)
        return 0;
    g_NodePool.nodes[index].value = value;
    if (tail_ != 0)
        g_NodePool.nodes[tail_].linkB = index;
    else
        head_ = index;
    tail_ = index;
    ++count_;
    return index;
}

int32_t PoolList::PopBack()
{
    if (!InUse(tail_)) {
        *this = PoolList{};
        return 0;
    }
    const uint16_t index = tail_;
    const int32_t value = g_NodePool.nodes[index].value;
    const uint16_t previous = g_NodePool.nodes[index].linkA;
    if (InPool(previous)) {
        g_NodePool.nodes[previous].linkB = 0;
        tail_ = previous;
        --count_;
    } else {
        *this = PoolList{};
    }
    PoolFreeNode(index);
    return value;
}

void PoolList::Clear()
{
    uint16_t index = head_;
    // Bounded by the pool, so that a damaged list cannot hold the walk.
    for (uint32_t steps = 0; InUse(index) && steps < kNodePoolSize; ++steps) {
        const uint16_t next = g_NodePool.nodes[index].linkB;
        PoolFreeNode(index);
        index = next;
    }
    *this = PoolList{};
}

void PoolList::Append(PoolList& source)
{
    if (&source == this || source.count_ == 0)
        return;
    if (count_ == 0) {
        *this = source;
    } else {
        g_NodePool.nodes[tail_].linkB = source.head_;
        g_NodePool.nodes[source.head_].linkA = tail_;
        tail_ = source.tail_;
        count_ = static_cast<uint16_t>(count_ + source.count_);
    }
    source = PoolList{};
}

uint16_t PoolList::Find(int32_t key) const
{
    uint16_t index = head_;
    for (uint32_t steps = 0; InUse(index) && steps < kNodePoolSize; ++steps) {
        if (g_NodePool.nodes[index].value == key)
            return index;
        index = g_NodePool.nodes[index].linkB;
    }
    return 0;
}

int32_t* PoolList::TailValueAt() const
{
    return InUse(tail_) ? &g_NodePool.nodes[tail_].value : nullptr;
}
