// The node pool: one fixed array of 4096 small nodes that holds the short-lived linked structures of the
// assembler and the linker (the stacks and jump lists of the structured-flow compiler, its block-local variables,
// the call graph of the call-depth analysis). Nodes are addressed by 16-bit indices; index 0 is never handed out
// and means "no node" in every link and list header, so 4095 nodes are usable. The pool never grows: running out
// of nodes is an assembler error (Over_EZLT, 62), not an allocation failure.
//
// A node is free exactly when its link A is 0xFFFF. Allocation searches for a free node from a rover that moves on
// past every node handed out, so freshly freed nodes are spread over the pool.
#pragma once

#include <cstdint>

constexpr uint32_t kNodePoolSize = 4096;
constexpr uint16_t kNodeFree = 0xFFFF;  // link A of a free node

// Link A: the previous node of a list (a call-graph node's level cache, an edge's next edge). Link B: the next
// node of a list (a call-graph node's first edge, an edge's target). Value: the payload; -1 in a call-graph node
// that PoolFreeGraphNode has released.
struct PoolNode {
    uint16_t linkA;
    uint16_t linkB;
    int32_t value;
};

// A list header: head node, tail node, count (all 0 = empty). The list is doubly linked through link A (previous)
// and link B (next); the head's link A and the tail's link B are 0. A header is either an object of its own (the
// flow compiler's stacks and lists, the call-depth stack) or a nested header that takes a pool node of its own
// (PoolNewListHeader).
class PoolList {
public:
    // Appends a node holding `value`; returns its index (0 when the pool refused: the list is then unchanged).
    uint16_t PushBack(int32_t value);
    // Removes the tail node and returns its value; 0 for an empty list.
    int32_t PopBack();
    // Frees every node; the list is empty afterwards.
    void Clear();
    // Moves all nodes of `source` to the end of this list in one step; `source` is empty afterwards.
    void Append(PoolList& source);
    // The first node from the head whose value equals `key`, or 0.
    uint16_t Find(int32_t key) const;
    // The value of the tail node, or null for an empty list.
    int32_t* TailValueAt() const;

    uint16_t Head() const { return head_; }
    uint16_t Tail() const { return tail_; }
    uint16_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }

private:
    uint16_t head_ = 0;
    uint16_t tail_ = 0;
    uint16_t count_ = 0;
};

struct NodePool {
    // As PoolReset leaves it, so that the pool is usable before the first build resets it.
    constexpr NodePool()
    {
        for (PoolNode& n : nodes)
            n = PoolNode{kNodeFree, kNodeFree, -1};
    }

    PoolNode nodes[kNodePoolSize] = {};
    // The nested list headers, by the index of the node each one takes (valid while isHeader is set).
    PoolList headers[kNodePoolSize] = {};
    uint8_t isHeader[kNodePoolSize] = {};
    uint16_t rover = 1;  // where the next free-node search starts: 1 after a reset; wraps from 4096 to 1
    uint16_t used = 0;   // nodes in use
};
extern NodePool g_NodePool;

// Every node free (links 0xFFFF, value -1), no node in use, the rover at 1.
void PoolReset();
// Allocates a free node with the two links (its value stays as it was) and returns its index. A pool that would
// have 4096 or more nodes in use is Over_EZLT (62); no free node found is Inter_Error (64). Both stop the assembly
// and abandon the statement, with the use count unchanged; outside any recovery point the call returns 0.
uint16_t PoolAllocNode(uint16_t linkA, uint16_t linkB);
// Reports Over_EZLT (62), as PoolAllocNode does, unless `count` more nodes can be allocated. Returns true when
// they can. A caller that must allocate several nodes for one step asks first, so that the step never stops
// half-done.
bool PoolReserve(uint32_t count);
// Frees a node in use (link A = 0xFFFF, one node less in use). Index 0, an index past the pool and a node that is
// free already are left alone.
void PoolFreeNode(uint16_t index);
// The node at an index, or null past the pool.
PoolNode* PoolNodeAt(uint16_t index);

// Walks: return the value of the node at `position` and move the position to its link B (next) or link A
// (previous). A walk starts at the head (or tail) and ends when the position becomes 0; null then.
int32_t* PoolIterNext(uint16_t& position);
int32_t* PoolIterPrev(uint16_t& position);

// A nested list header in a node of its own (both links 0); returns the node index (0 when the pool refused).
uint16_t PoolNewListHeader();
// The nested header in node `index`, or null when that node holds none.
PoolList* PoolListHeaderAt(uint16_t index);
// Clears the nested list and frees the node that holds its header. Anything else than a nested header is left
// alone.
void PoolFreeListHeader(uint16_t index);

// Releases a call-graph node and everything reachable from it: a node whose value is already -1 was released
// before and stops the walk; otherwise its value becomes -1, it is freed, and for each edge of its edge list
// (through link A of the edge nodes) the edge's target is released first, then the edge node.
void PoolFreeGraphNode(uint16_t index);
