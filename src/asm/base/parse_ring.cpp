/*
 * Keeps the competing readings of a statement as lists and chains inside one fixed node array,
 * addressed by handles. Begin sets up the first reading; NextAlternative opens each round, and the
 * value, return-record and mark methods work on the state it selected until its next call settles
 * what is kept or freed. That settling relies on acceptedChain, savedStack and copyFlags, which
 * together tell whether the reading survives and who owns its stack. A full ring is reported
 * through the return value, and a half-copied chain is given back first.
 */
#include "asm/base/parse_ring.h"

namespace {
// IsFree looks at link alone: -1 there marks a free node, since links in use are 0 or a handle.
constexpr RingNode kFreeNode{-1, -1, -1, -1};
}  // namespace

// Fills the nodes itself rather than through Reset, which would skip them: usedCount starts at 0,
// and Reset takes that to mean that every node already holds the free pattern.
CExprNodeRing::CExprNodeRing()
{
    for (RingNode& n : nodes)
        n = kFreeNode;
    for (uint32_t& m : marks)
        m = 0;
}

// Only forgets the handles and frees no node, so whatever the old stacks held must be released or
// owned by an alternative before this runs.
void CExprNodeRing::ClearRound(int32_t alternative)
{
    currentAlternative = alternative;
    acceptedChain = 0;
    currentStack = 0;
    savedStack = 0;
    markDepth = 0;
    copyFlags = 0;
}

void CExprNodeRing::Reset()
{
    // Read before usedCount is cleared below. The shortcut holds because FreeNode writes the free
    // pattern back each time it lowers the count.
    const bool allFree = usedCount == 0;
    headAlternative = 0;
    ClearRound(0);
    usedCount = 0;
    // Alloc steps before it looks, so the first node handed out after a reset is index 1, handle
    // 2; handle 1 comes up only after the cursor wraps.
    cursor = 0;
    // A ring whose nodes were all given back is free already.
    if (allFree)
        return;
    for (RingNode& n : nodes)
        n = kFreeNode;
}

// ---- nodes ------------------------------------------------------------------------------------------------------

int32_t CExprNodeRing::Link(int32_t handle, int op, int32_t value)
{
    if (op != kRingOpInsertAlternative && op != kRingOpPushFront)
        return 0;
    // Allocated before any neighbour is touched, so a full ring leaves the list as it was.
    const int32_t fresh = Alloc();
    if (!fresh)
        return 0;
    RingNode& n = nodes[fresh - 1];
    n.value = value;
    if (op == kRingOpPushFront) {
        // A handle that names no node in use becomes 0, which starts a new chain of one node.
        n.link = At(handle) ? handle : 0;
        return fresh;
    }
    // After `handle` in its list; the new node takes over its link.
    RingNode* after = At(handle);
    if (!after)
        return fresh;
    // Sharing the link is what makes two value nodes siblings with a common rest. A caller
    // inserting an alternative must replace it, or two alternatives would own one stack.
    n.link = after->link;
    n.prev = handle;
    n.next = after->next;
    if (RingNode* following = At(after->next))
        following->prev = fresh;
    after->next = fresh;
    return fresh;
}

void CExprNodeRing::Unlink(int32_t handle)
{
    RingNode* n = At(handle);
    if (!n)
        return;
    if (RingNode* p = At(n->prev))
        p->next = n->next;
    if (RingNode* q = At(n->next))
        q->prev = n->prev;
    // The head moves on to the successor, so removing the first alternative keeps the rest of the
    // list reachable.
    if (headAlternative == handle)
        headAlternative = n->next;
    if (currentAlternative == handle)
        currentAlternative = 0;
    // The link is left alone, since callers free the node next and Free reads it.
    n->prev = 0;
    n->next = 0;
}

void CExprNodeRing::Release(int32_t handle, int op)
{
    // A chain is never longer than the ring; a longer walk means a damaged link and stops.
    switch (op) {
    case kRingOpFreeChain:
        for (int left = kRingNodeCount; handle && left > 0; --left)
            handle = Free(handle);
        return;
    case kRingOpReleaseValues:
        for (int left = kRingNodeCount; handle && left > 0; --left) {
            RingNode* n = At(handle);
            if (!n)
                return;
            // A node with a sibling shares the rest of the chain with it; a node without a link ends the chain.
            if (n->prev || n->next || n->link == 0) {
                Unlink(handle);
                Free(handle);
                return;
            }
            handle = Free(handle);
        }
        return;
    case kRingOpUnlinkAlternative:
        if (At(handle)) {
            Unlink(handle);
            Free(handle);
        }
        return;
    default:
        return;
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
        // Each copy comes from Alloc with link 0, so the new chain is properly ended at every step
        // and can be released if the next allocation fails.
        const int32_t copy = Alloc();
        if (!copy) {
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

int32_t CExprNodeRing::FirstValueNode() const
{
    const RingNode* a = At(currentAlternative);
    return a ? a->value : 0;
}

int CExprNodeRing::ChainLength(int32_t handle) const
{
    int n = 0;
    for (; n < kRingNodeCount; ++n) {
        const RingNode* node = At(handle);
        if (!node)
            break;
        handle = node->link;
    }
    return n;
}

// ---- alternatives -----------------------------------------------------------------------------------------------

int32_t CExprNodeRing::Begin(int32_t value)
{
    const int32_t v = Alloc();
    if (!v)
        return 0;
    nodes[v - 1].value = value;
    const int32_t a = Alloc();
    if (!a) {
        Free(v);
        return 0;
    }
    nodes[a - 1].value = v;
    headAlternative = a;
    // Leaves no current alternative, so the first NextAlternative starts at the head.
    ClearRound(0);
    return v;
}

// Relies on the built nodes standing in front of the saved stack, as PushMark puts them there; the
// saved nodes themselves are not freed.
void CExprNodeRing::DropBuiltStack()
{
    for (int left = kRingNodeCount; currentStack && currentStack != savedStack && left > 0; --left)
        currentStack = Free(currentStack);
    currentStack = savedStack;
}

int32_t CExprNodeRing::NextAlternative()
{
    int32_t next = headAlternative;
    if (const int32_t cur = currentAlternative) {
        RingNode* a = At(cur);
        DropBuiltStack();
        markDepth = 0;
        // Read before the releases below, which wipe the node. It also picks up an alternative
        // that PopReturnRecord inserted during this round.
        next = a ? a->next : 0;
        if (a) {
            // The stack the alternative had is the round's to free once the alternative took a copy.
            if (copyFlags & 1)
                Release(savedStack, kRingOpFreeChain);
            // No double free with the release above: the copy flag is set only once a value was
            // accepted, so here the alternative's link is still the saved stack and is freed once.
            if (!acceptedChain) {
                Release(a->value, kRingOpReleaseValues);
                Release(a->link, kRingOpFreeChain);
                Release(cur, kRingOpUnlinkAlternative);
            }
        }
    }
    ClearRound(next);
    const RingNode* a = At(next);
    if (!a) {
        currentAlternative = 0;
        return 0;
    }
    // Both name the alternative's own chain, not a copy; PushMark grows currentStack in front of
    // it while savedStack marks where to stop.
    currentStack = savedStack = a->link;
    const RingNode* first = At(a->value);
    return first ? first->value : 0;
}

int32_t CExprNodeRing::InsertAlternative()
{
    const int32_t a = Alloc();
    if (!a)
        return 0;
    RingNode& n = nodes[a - 1];
    n.value = 0;
    RingNode* cur = At(currentAlternative);
    if (!cur) {
        n.next = headAlternative;
        if (RingNode* h = At(headAlternative))
            h->prev = a;
        headAlternative = a;
        return a;
    }
    // With the list A, B and B current, the result is A, new, B: the walk has already passed that
    // place, so the new reading waits for the next token.
    n.next = currentAlternative;
    n.prev = cur->prev;
    if (RingNode* p = At(cur->prev))
        p->next = a;
    cur->prev = a;
    if (headAlternative == currentAlternative)
        headAlternative = a;
    return a;
}

int32_t CExprNodeRing::Receiver(int32_t* valueNode, int32_t value)
{
    if (!acceptedChain) {
        const int32_t first = FirstValueNode();
        RingNode* n = At(first);
        if (!n)
            return 0;
        n->value = value;
        // Remembers this node rather than the chain's head, because AddValueWithLink may put
        // another node in front. With p in front of v in front of x, a later value w must become a
        // sibling of v and link to x.
        acceptedChain = first;
        *valueNode = first;
        return currentAlternative;
    }
    const int32_t alt = InsertAlternative();
    if (!alt)
        return 0;
    const int32_t node = Link(acceptedChain, kRingOpInsertAlternative, value);
    if (!node) {
        Release(alt, kRingOpUnlinkAlternative);
        return 0;
    }
    nodes[alt - 1].value = node;
    *valueNode = node;
    return alt;
}

bool CExprNodeRing::Snapshot(int32_t receiver)
{
    RingNode* r = At(receiver);
    if (!r)
        return false;
    // Copied before the receiver's link is overwritten, so a failure leaves its old stack in
    // place. A result of 0 is a failure only if there was a stack to copy.
    const int32_t copy = CopyChain(currentStack);
    if (currentStack && !copy)
        return false;
    if (receiver == currentAlternative)
        copyFlags |= 1;
    r->link = copy;
    return true;
}

int32_t CExprNodeRing::AddValue(int32_t value)
{
    int32_t node = 0;
    const int32_t receiver = Receiver(&node, value);
    if (!receiver || !Snapshot(receiver))
        return 0;
    return receiver;
}

int32_t CExprNodeRing::AddValueWithLink(int32_t linkValue, int32_t value)
{
    int32_t node = 0;
    const int32_t receiver = Receiver(&node, value);
    if (!receiver)
        return 0;
    const int32_t front = Link(node, kRingOpPushFront, linkValue);
    if (!front)
        return 0;
    nodes[receiver - 1].value = front;
    if (!Snapshot(receiver))
        return 0;
    return receiver;
}

bool CExprNodeRing::SetFirstValue(int32_t value, int32_t second)
{
    const int32_t first = FirstValueNode();
    RingNode* n = At(first);
    if (!n)
        return false;
    // The chain needs at least two nodes; both are checked before either is written.
    RingNode* after = At(n->link);
    if (!after)
        return false;
    n->value = value;
    after->value = second;
    acceptedChain = first;
    return Snapshot(currentAlternative);
}

// Leaves acceptedChain alone, so the current reading is still dropped after its round unless some
// record accepts the token for it.
int32_t CExprNodeRing::PopReturnRecord(int32_t tail, int32_t a, int32_t b)
{
    const RingNode* top = At(currentStack);
    if (!top || !At(currentAlternative))
        return -1;
    const int32_t index = top->value;
    const int32_t stack = CopyChain(top->link);
    if (top->link && !stack)
        return -1;
    int32_t chain = CopyChain(tail);
    if (tail && !chain) {
        Release(stack, kRingOpFreeChain);
        return -1;
    }
    // b (when given) first, then a, then the record in front of them.
    const int32_t values[3] = {b, a, index};
    // Pushing to the front reverses the order: with record 12, a = 7, b = 9 and a tail starting at
    // x, the chain reads 12, 7, 9, x; with b = 0 it reads 12, 7, x.
    for (int i = b ? 0 : 1; i < 3; ++i) {
        const int32_t front = Link(chain, kRingOpPushFront, values[i]);
        if (!front) {
            Release(chain, kRingOpFreeChain);
            Release(stack, kRingOpFreeChain);
            return -1;
        }
        chain = front;
    }
    const int32_t alt = Link(currentAlternative, kRingOpInsertAlternative, chain);
    if (!alt) {
        Release(chain, kRingOpFreeChain);
        Release(stack, kRingOpFreeChain);
        return -1;
    }
    // Replaces the link that Link took over from the current alternative, so each owns a separate
    // stack.
    nodes[alt - 1].link = stack;
    return index;
}

// ---- the mark stack ---------------------------------------------------------------------------------------------

bool CExprNodeRing::PushMark(uint32_t mark, int32_t stackValue)
{
    if (markDepth < 0 || markDepth >= kRingMarkStackSize)
        return false;
    const int32_t node = Link(currentStack, kRingOpPushFront, stackValue);
    if (!node)
        return false;
    currentStack = node;
    // A mark of 0 is still stored here, as the bit alone, so that PopMark drops the stack node
    // that came with it.
    marks[markDepth++] = mark | kRingMarkDropsTop;
    return true;
}

bool CExprNodeRing::PushValue(uint32_t mark)
{
    if (mark == 0)
        return true;
    if (markDepth < 0 || markDepth >= kRingMarkStackSize)
        return false;
    marks[markDepth++] = mark;
    return true;
}

uint32_t CExprNodeRing::PopMark()
{
    while (markDepth > 0 && markDepth <= kRingMarkStackSize) {
        const uint32_t m = marks[--markDepth];
        // The comparison keeps a pop from freeing nodes of the saved stack.
        if ((m & kRingMarkDropsTop) && currentStack != savedStack)
            currentStack = Free(currentStack);
        // A mark holding only the bit has no record to visit, so the loop goes on: with 5 below
        // it, its stack node is dropped and 5 is returned.
        if (m & ~kRingMarkDropsTop)
            return m & ~kRingMarkDropsTop;
    }
    DropBuiltStack();
    markDepth = 0;
    return 0;
}
