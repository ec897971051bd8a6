/*
 * Builds the call graph in the shared node pool and walks it depth first. A routine node holds its
 * address in value, its cached level in linkA and its first edge in linkB; an edge is a pool node
 * too, with the next edge in linkA and the called node in linkB. Clear and SetRoot come before the
 * calls are added; levels are computed on demand and stay cached until cleared.
 */
#include "builder/call_graph.h"

#include <vector>

#include "asm/flow/node_pool.h"

CallGraph g_CallGraph;
CallGraphWalkState g_CallGraphWalk;

namespace {

// The nodes of a graph form a directed acyclic graph once the loop check has passed; the helpers below also end on a
// graph with a loop, by keeping track of the nodes on their own path.
PoolNode* Node(uint16_t index)
{
    return index == 0 ? nullptr : PoolNodeAt(index);
}

}  // namespace

uint16_t CallGraph::SetRoot(int32_t value)
{
    const uint16_t node = PoolAllocNode(0, 0);
    if (node == 0)
        return 0;
    PoolNodeAt(node)->value = value;
    root = node;
    return node;
}

void CallGraph::Clear()
{
    if (root != 0)
        PoolFreeGraphNode(root);
    root = 0;
}

// The root itself is not visited: each entry hanging from it starts with context 0. Nothing here
// stops at a call loop, so the visitor has to end the descent.
void CallGraph::Walk(CallGraphVisitor visitor)
{
    if (root == 0 || visitor == nullptr)
        return;
    g_CallGraphWalk.visitor = visitor;
    g_CallGraphWalk.depth = 0;
    for (uint16_t edge = PoolNodeAt(root)->linkB; edge != 0;) {
        const PoolNode* e = PoolNodeAt(edge);
        CallGraphVisit(e->linkB, e->value, 0);
        edge = e->linkA;
    }
}

void CallGraphVisit(uint16_t node, int32_t edgeValue, int context)
{
    if (Node(node) == nullptr)
        return;
    // The visitor may change this call's own copy of context: the new value reaches the routines
    // below, not the siblings. Nonzero skips everything below the node.
    if (g_CallGraphWalk.visitor(node, edgeValue, context) != 0)
        return;
    ++g_CallGraphWalk.depth;
    for (uint16_t edge = PoolNodeAt(node)->linkB; edge != 0;) {
        const PoolNode* e = PoolNodeAt(edge);
        CallGraphVisit(e->linkB, e->value, context);
        edge = e->linkA;
    }
    --g_CallGraphWalk.depth;
}

bool CallGraphAddEdge(uint16_t from, int32_t edgeValue, uint16_t target)
{
    PoolNode* f = Node(from);
    if (f == nullptr)
        return false;
    // The new edge goes to the head of the list, so walks meet the latest call first.
    const uint16_t edge = PoolAllocNode(f->linkB, target);
    if (edge == 0)
        return false;
    PoolNodeAt(edge)->value = edgeValue;
    PoolNodeAt(from)->linkB = edge;
    return true;
}

uint16_t CallGraphAddCall(uint16_t from, int32_t edgeValue, int32_t address)
{
    // Asks for room for the node and its edge together, before either is taken.
    if (Node(from) == nullptr || !PoolReserve(2))
        return 0;
    const uint16_t node = PoolAllocNode(0, 0);
    if (node == 0)
        return 0;
    PoolNodeAt(node)->value = address;
    if (!CallGraphAddEdge(from, edgeValue, node)) {
        PoolFreeNode(node);
        return 0;
    }
    return node;
}

bool CallGraphHasEdgeTo(uint16_t node, uint16_t target)
{
    const PoolNode* n = Node(node);
    if (n == nullptr)
        return false;
    for (uint16_t edge = n->linkB; edge != 0;) {
        const PoolNode* e = PoolNodeAt(edge);
        if (e->linkB == target)
            return true;
        edge = e->linkA;
    }
    return false;
}

namespace {

// A leaf has level 1 and a caller one more than its deepest callee: for root -> main -> A, A gets
// 1, main 2 and the root 3.
int LevelOf(uint16_t node, std::vector<uint8_t>& onPath)
{
    PoolNode* n = Node(node);
    if (n == nullptr || onPath[node])
        return 0;
    if (n->linkA != 0)
        return n->linkA;
    onPath[node] = 1;
    int deepest = 0;
    for (uint16_t edge = n->linkB; edge != 0;) {
        const PoolNode* e = PoolNodeAt(edge);
        const int level = LevelOf(e->linkB, onPath);
        if (level > deepest)
            deepest = level;
        edge = e->linkA;
    }
    // The path test comes before the cache, so a flag left set would give 0 to the next caller of
    // this node.
    onPath[node] = 0;
    // A graph has fewer nodes than the pool, so a level always fits the 16-bit cache.
    n->linkA = static_cast<uint16_t>(deepest + 1);
    return deepest + 1;
}

void ClearLevels(uint16_t node, std::vector<uint8_t>& seen)
{
    PoolNode* n = Node(node);
    if (n == nullptr || seen[node])
        return;
    // Stays set, unlike the path flags, so shared routines are cleared once and loops end.
    seen[node] = 1;
    n->linkA = 0;
    for (uint16_t edge = n->linkB; edge != 0;) {
        const PoolNode* e = PoolNodeAt(edge);
        ClearLevels(e->linkB, seen);
        edge = e->linkA;
    }
}

}  // namespace

int CallGraphLevel(uint16_t node)
{
    std::vector<uint8_t> onPath(kNodePoolSize, 0);
    return LevelOf(node, onPath);
}

void CallGraphClearLevels()
{
    std::vector<uint8_t> seen(kNodePoolSize, 0);
    ClearLevels(g_CallGraph.root, seen);
}
