// The fixed pool that holds the readings of a statement while the syntax-driven instruction assembler matches it
// against the chip's syntax graph. A statement may match several syntax records at once; every reading that is
// still possible keeps its captured values and its stack of return records in nodes of this pool, so that a
// statement costs no allocation and a syntax graph can never make the matcher grow without bound.
//
// The pool is 64 nodes of four 32-bit words, handed out round-robin, and a stack of 64 mark entries beside them.
// Nodes are named by handles 1..64 (node index + 1), so that 0 can stand for "none" in every link word.
//
// Chains (captured values, return stacks) are singly linked through the link word, newest first. A chain node
// may be shared by several readings: its third word counts the owners beyond the first, and ReleaseShared frees
// a chain only down to the first node that another reading still owns.
#pragma once

#include <cstdint>

constexpr int kRingNodeCount = 64;
constexpr int kRingMarkStackSize = 64;

// The ops of Link and Release.
enum : int {
    kRingOpInsertAlternative = 13,  // Link: the new node becomes the next alternative after the given one
    kRingOpFreeChain = 35,          // Release: frees the whole chain along the links
    kRingOpPushFront = 36,          // Link: the given node becomes the new node's link (a chain grows at the front)
    kRingOpUnlinkAlternative = 40,  // Release: unlinks the node from the alternative list and frees it
};

// Four words, in this order. A free node has all four words -1.
struct RingNode {
    int32_t value;
    int32_t link;  // the next node of a chain (handle, 0 = end)
    int32_t prev;  // alternative nodes: previous alternative; chain nodes: owners beyond the first
    int32_t next;  // alternative nodes: next alternative
};

class CExprNodeRing {
public:
    // Fields in this order.
    int32_t headAlternative = 0;
    int32_t currentAlternative = 0;
    int32_t acceptedChain = 0;
    int32_t currentStack = 0;
    int32_t savedStack = 0;
    int32_t markDepth = 0;
    int32_t copyFlags = 0;
    int32_t usedCount = 0;
    int32_t cursor = 0;  // node index 0-63 of the last node handed out
    RingNode nodes[kRingNodeCount];
    // The mark stack; bit 31 of an entry says that the top node of the current stack goes with the mark.
    uint32_t marks[kRingMarkStackSize];

    CExprNodeRing()
    {
        for (RingNode& n : nodes)
            n = RingNode{-1, -1, -1, -1};
        for (uint32_t& m : marks)
            m = 0;
    }

    // Every node free, nothing used, cursor and head at 0, the mark stack empty. A ring whose nodes were all
    // given back is already free, and only its fields are cleared.
    void Reset();
    // A free node (link, prev and next 0; the value is the caller's): the cursor moves on by one, modulo 64,
    // until it reaches a free node. 0 when all 64 are in use (the search stops after one round).
    int32_t Alloc()
    {
        if (usedCount >= kRingNodeCount)
            return 0;
        for (int step = 0; step < kRingNodeCount; ++step) {
            cursor = static_cast<int32_t>(static_cast<uint32_t>(cursor + 1) % kRingNodeCount);
            if (IsFree(cursor)) {
                RingNode& n = nodes[cursor];
                n.link = 0;
                n.prev = 0;
                n.next = 0;
                ++usedCount;
                return cursor + 1;
            }
        }
        return 0;
    }
    // Frees a node and returns its link (0 for a handle that names no node in use).
    int32_t Free(int32_t handle)
    {
        RingNode* n = At(handle);
        return n ? FreeNode(n) : 0;
    }
    // Allocates a node holding value and links it as op says (kRingOpInsertAlternative or kRingOpPushFront).
    // Returns it, or 0 when the ring is full or the op is unknown (nothing changes then).
    int32_t Link(int32_t handle, int op, int32_t value);
    // kRingOpFreeChain or kRingOpUnlinkAlternative.
    void Release(int32_t handle, int op);
    // One more reading owns the chain from handle on (nothing for 0).
    void Share(int32_t handle)
    {
        if (RingNode* n = At(handle))
            ++n->prev;
    }
    // Gives up one ownership of the chain from handle: nodes are freed until one is reached that another
    // reading still owns (its owner count goes down instead).
    void ReleaseShared(int32_t handle)
    {
        for (int left = kRingNodeCount; handle && left > 0; --left) {
            RingNode* n = At(handle);
            if (!n)
                return;
            if (n->prev > 0) {
                --n->prev;
                return;
            }
            handle = FreeNode(n);
        }
    }
    // A new chain with the same values; 0 when it does not fit (nothing is left allocated then) or for 0.
    int32_t CopyChain(int32_t handle);

    // The mark stack. PushMark returns false when all 64 entries are in use.
    bool PushMark(uint32_t mark)
    {
        if (markDepth < 0 || markDepth >= kRingMarkStackSize)
            return false;
        marks[markDepth++] = mark;
        return true;
    }
    // The top entry, popped; 0 when the stack is empty.
    uint32_t PopMark()
    {
        if (markDepth <= 0 || markDepth > kRingMarkStackSize)
            return 0;
        return marks[--markDepth];
    }

    // The node of a handle, or null for a handle that names no node.
    RingNode* At(int32_t handle)
    {
        const uint32_t index = static_cast<uint32_t>(handle) - 1u;
        return (index < kRingNodeCount && !IsFree(static_cast<int>(index))) ? &nodes[index] : nullptr;
    }
    const RingNode* At(int32_t handle) const
    {
        const uint32_t index = static_cast<uint32_t>(handle) - 1u;
        return (index < kRingNodeCount && !IsFree(static_cast<int>(index))) ? &nodes[index] : nullptr;
    }
    bool IsFree(int index) const { return nodes[index].link == -1; }

private:
    // Frees a node in use and returns its link.
    int32_t FreeNode(RingNode* n)
    {
        const int32_t link = n->link;
        *n = RingNode{-1, -1, -1, -1};
        --usedCount;
        return link;
    }
};
