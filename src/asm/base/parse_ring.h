// The fixed pool that holds the readings of a statement while the syntax-driven instruction assembler matches it
// against the chip's syntax graph. A statement may match several syntax records at once; every reading that is
// still possible is an alternative of the pool, with the values it has captured and a stack of records to return
// to, so that a statement costs no allocation and a syntax graph can never make the matcher grow without bound.
//
// The pool is 64 nodes of four 32-bit words, handed out round-robin, and a stack of 64 mark entries beside them.
// Nodes are named by handles 1..64 (node index + 1), so that 0 can stand for "none" in every link word.
//
// - An alternative node: value = the head node of its value chain; link = its stack (a chain); prev and next =
//   its neighbours in the list of alternatives.
// - A value chain: the reading's position (a record index) in its first node, then the captured values, newest
//   first. Readings that branch from one another share the part of the chain captured before they branched: the
//   first nodes of such chains are siblings (prev and next link them) with the same link, and a chain is released
//   (kRingOpReleaseValues) only down to the first node that has a sibling.
// - A stack: return records, top first, never shared: an alternative that accepts the token takes a copy.
//
// The matcher works one token at a time: NextAlternative selects each reading in turn (its round), the records
// that accept the token add values through AddValue and AddValueWithLink (the first into the reading itself, the
// others into new readings inserted before it, for the next token), and a reading that accepted nothing in its
// round is dropped when the next one is selected. Inside a round the matcher walks the graph with the mark stack:
// PushMark enters a sub-graph (its return record goes onto the current stack), PushValue keeps a further record to
// visit, PopMark goes back to the newest of them.
#pragma once

#include <cstdint>

constexpr int kRingNodeCount = 64;
constexpr int kRingMarkStackSize = 64;
// A mark with this bit was pushed together with a node of the current stack, which PopMark drops with it.
constexpr uint32_t kRingMarkDropsTop = 0x80000000u;

// The ops of Link and Release.
enum : int {
    kRingOpInsertAlternative = 13,  // Link: the new node becomes the next alternative after the given one
    kRingOpFreeChain = 35,          // Release: frees the whole chain along the links
    kRingOpPushFront = 36,          // Link: the given node becomes the new node's link (a chain grows at the front)
    kRingOpReleaseValues = 36,      // Release: frees a value chain down to the first node that has a sibling
    kRingOpUnlinkAlternative = 40,  // Release: unlinks the node from the alternative list and frees it
};

// Four words, in this order. A free node has all four words -1.
struct RingNode {
    int32_t value;
    int32_t link;  // the next node of a chain (handle, 0 = end)
    int32_t prev;  // the previous alternative (or sibling)
    int32_t next;  // the next alternative (or sibling)
};

class CExprNodeRing {
public:
    // Fields in this order.
    int32_t headAlternative = 0;
    int32_t currentAlternative = 0;
    int32_t acceptedChain = 0;  // the value node that the round's first accepted value went into; 0 = none yet
    int32_t currentStack = 0;
    int32_t savedStack = 0;     // the current alternative's stack as its round began
    int32_t markDepth = 0;
    int32_t copyFlags = 0;      // bit 0: the alternative took a copy of the stack: the saved one is the round's
    int32_t usedCount = 0;
    int32_t cursor = 0;  // node index 0-63 of the last node handed out
    RingNode nodes[kRingNodeCount];
    uint32_t marks[kRingMarkStackSize];

    CExprNodeRing();

    // ---- nodes ----------------------------------------------------------------------------------------------
    // Every node free, nothing used, no alternative, the cursor at 0, the mark stack empty.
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
    // Allocates a node holding value and links it as op says: kRingOpInsertAlternative puts it after the given
    // node in its list (it takes that node's link as its own), kRingOpPushFront makes the given node its link.
    // Returns it, or 0 when the ring is full or the op is unknown (nothing changes then).
    int32_t Link(int32_t handle, int op, int32_t value);
    // kRingOpFreeChain, kRingOpReleaseValues or kRingOpUnlinkAlternative.
    void Release(int32_t handle, int op);
    // A new chain with the same values; 0 when it does not fit (nothing is left allocated then) or for 0.
    int32_t CopyChain(int32_t handle);

    // ---- alternatives -----------------------------------------------------------------------------------------
    // One alternative whose value chain is one node holding value, and no current alternative. Returns the value
    // node (0 when the ring is full).
    int32_t Begin(int32_t value);
    // Ends the round of the current alternative (dropping it when it accepted nothing) and selects the next one
    // (the head when there is no current alternative). Returns the first value of its chain; with none left,
    // currentAlternative is 0 and so is the result.
    int32_t NextAlternative();
    // An alternative node inserted before the current alternative (the head when that was the head, or when
    // there is none). 0 when the ring is full.
    int32_t InsertAlternative();
    // The value of the round for the reading. The first in a round goes into the current alternative's first
    // value node; a later one starts a new alternative before the current one, whose first node is a sibling of
    // that node (the two readings share what was captured before). The receiving alternative gets the current
    // stack (Snapshot). Returns the receiving alternative, 0 when the ring is full.
    int32_t AddValue(int32_t value);
    // The same with a further node holding linkValue in front of the value node: the value is captured and the
    // reading's new position is linkValue.
    int32_t AddValueWithLink(int32_t linkValue, int32_t value);
    // Stores value in the current alternative's first node (which becomes the accepted chain) and second in the
    // node after it; the alternative gets the current stack (Snapshot). False when there is no such node.
    bool SetFirstValue(int32_t value, int32_t second);
    // The end of a sub-graph: the top of the current stack is the record to return to. A new alternative,
    // inserted after the current one so that it reads the same token, continues there: its stack is a copy of
    // the rest of the current stack, its chain the return record, a, and b when it is not 0, in front of a copy of
    // tail. Returns the record, or -1 when the current stack is empty or the ring is full.
    int32_t PopReturnRecord(int32_t tail, int32_t a, int32_t b);
    // Gives the receiving alternative a private copy of the current stack. When the receiver is the current
    // alternative, the stack it had (the saved stack, which the round still walks) is freed when its round ends.
    // False when the ring is full.
    bool Snapshot(int32_t receiver);

    // ---- the mark stack ---------------------------------------------------------------------------------------
    // Pushes mark | kRingMarkDropsTop and chains stackValue onto the current stack. False when the mark stack or
    // the ring is full.
    bool PushMark(uint32_t mark, int32_t stackValue);
    // Pushes mark when it is not 0. False when the mark stack is full.
    bool PushValue(uint32_t mark);
    // Pops marks until one is not 0 (dropping the top of the current stack for each mark with the bit) and returns
    // it without the bit. With no marks left the current stack goes back to the saved stack (freeing what was
    // built since), the depth becomes 0 and 0 is returned.
    uint32_t PopMark();

    // ---- reading ----------------------------------------------------------------------------------------------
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
    // The current alternative's first value node (0 when none).
    int32_t FirstValueNode() const;
    // The number of nodes of a chain (at most the ring's size).
    int ChainLength(int32_t handle) const;

private:
    // Frees a node in use and returns its link.
    int32_t FreeNode(RingNode* n)
    {
        const int32_t link = n->link;
        *n = RingNode{-1, -1, -1, -1};
        --usedCount;
        return link;
    }
    // Takes a node out of the list it stands in (alternatives or siblings).
    void Unlink(int32_t handle);
    // The alternative that takes a value of the round: the current one for the first, else a new one.
    int32_t Receiver(int32_t* valueNode, int32_t value);
    // Frees the current stack down to (not including) the saved stack.
    void DropBuiltStack();
    // No accepted value, no stacks, no marks: the state before a round of `alternative` (0 for none).
    void ClearRound(int32_t alternative);
};
