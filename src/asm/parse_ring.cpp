/*
 * Implements the ring operations that touch several nodes: clearing, linking, freeing and copying.
 * Each works on handles through At, which yields null for 0 or a free node, so list ends need no
 * separate test. Nodes come from Alloc with zeroed links and go back through Free, which keeps
 * usedCount in step.
 */
#include "asm/parse_ring.h"

namespace {
constexpr RingNode kFreeNode{-1, -1, -1, -1};
}  // namespace

void CExprNodeRing::Reset()
{
    // Must be read before usedCount is cleared below, or the sweep would always be skipped.
    const bool allFree = usedCount == 0;
    headAlternative = 0;
    currentAlternative = 0;
    acceptedChain = 0;
    currentStack = 0;
    savedStack = 0;
    markDepth = 0;
    copyFlags = 0;
    usedCount = 0;
    cursor = 0;
    if (allFree)
        return;
    for (RingNode& n : nodes)
        n = kFreeNode;
}

int32_t CExprNodeRing::Link(int32_t handle, int op, int32_t value)
{
    if (op != kRingOpInsertAlternative && op != kRingOpPushFront)
        return 0;
    const int32_t fresh = Alloc();
    if (!fresh)
        return 0;
    RingNode& n = nodes[fresh - 1];
    n.value = value;
    if (op == kRingOpPushFront) {
        n.link = At(handle) ? handle : 0;
        return fresh;
    }
    // After `handle` in the alternative list; the new alternative takes over its link.
    RingNode* after = At(handle);
    if (!after)
        return fresh;
    n.link = after->link;
    n.prev = handle;
    n.next = after->next;
    // Inserting 9 after 3 in 3-7 sets 7's prev to 9; 3's next is overwritten last because it still
    // leads to 7 here.
    if (RingNode* following = At(after->next))
        following->prev = fresh;
    after->next = fresh;
    return fresh;
}

void CExprNodeRing::Release(int32_t handle, int op)
{
    // Ignores owner counts, unlike ReleaseShared.
    if (op == kRingOpFreeChain) {
        // A chain is never longer than the ring; a longer walk means a damaged link and stops.
        for (int left = kRingNodeCount; handle && left > 0; --left)
            handle = Free(handle);
        return;
    }
    if (op == kRingOpUnlinkAlternative) {
        RingNode* n = At(handle);
        if (!n)
            return;
        if (RingNode* p = At(n->prev))
            p->next = n->next;
        if (RingNode* q = At(n->next))
            q->prev = n->prev;
        if (headAlternative == handle)
            headAlternative = n->next;
        if (currentAlternative == handle)
            currentAlternative = 0;
        // Comes last, since freeing overwrites the prev and next read above; the chain behind link
        // stays allocated.
        Free(handle);
    }
}

int32_t CExprNodeRing::CopyChain(int32_t handle)
{
    int32_t first = 0;
    int32_t last = 0;
    for (int left = kRingNodeCount; handle && left > 0; --left) {
        const RingNode* n = At(handle);
        if (!n)
            break;
        const int32_t copy = Alloc();
        if (!copy) {
            // With three nodes free, a five-node chain fails at the fourth copy and the three made
            // are given back.
            Release(first, kRingOpFreeChain);
            return 0;
        }
        nodes[copy - 1].value = n->value;
        if (last)
            nodes[last - 1].link = copy;
        else
            first = copy;
        last = copy;
        handle = n->link;
    }
    return first;
}

