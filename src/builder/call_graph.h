// The call graph of a program: one routine node per routine that the control-flow trace reached, and one edge node
// per call from a routine to another. Everything lives in the node pool (asm/flow/node_pool.h), linked by 16-bit node
// indices (0 = none), so it stays there for the workspace's call tree until the next build resets the pool.
//
// A routine node: link A = its level cache (0 while the routine is being traced, which is how the trace tells a
// recursion), link B = the head of its edge list, value = the routine's entry address.
// An edge node: link A = the next edge of the list, link B = the target routine node, value = the calling address
// (-1 for the two entry edges of the root). Edges are prepended, so a list runs newest first.
#pragma once

#include <cstdint>

// Called for every node of a walk with the edge value that led there and the walk's own copy of the context. A
// non-zero result stops the descent below the node.
using CallGraphVisitor = int (*)(uint16_t node, int32_t edgeValue, int& context);

struct CallGraph {
    uint16_t root = 0;
    // Allocates a routine node with the value and makes it the root. 0 when the pool refused.
    uint16_t SetRoot(int32_t value);
    // Releases the whole graph and forgets the root. A build start that resets the pool only forgets the root.
    void Clear();
    // With a root: depth 0, then every target of the root's edges visited with context 0.
    void Walk(CallGraphVisitor visitor);
};
extern CallGraph g_CallGraph;

// The walk's state: the visitor and the current depth (the number of nodes above the one being visited).
struct CallGraphWalkState {
    CallGraphVisitor visitor = nullptr;
    int depth = 0;
};
extern CallGraphWalkState g_CallGraphWalk;

// Allocates a routine node with the address and adds an edge from `from` to it. Returns the new node; 0 when the
// pool refused (nothing is added then).
uint16_t CallGraphAddCall(uint16_t from, int32_t edgeValue, int32_t address);
// Prepends an edge from `from` to `target`. False when the pool refused.
bool CallGraphAddEdge(uint16_t from, int32_t edgeValue, uint16_t target);
bool CallGraphHasEdgeTo(uint16_t node, uint16_t target);
// The node's level: 1 + the largest level of its targets, cached in link A. A cached non-zero value is returned at
// once. A node met again while its own level is being computed (a call loop) counts as level 0 there, so a graph
// with a loop still ends.
int CallGraphLevel(uint16_t node);
// Clears the level cache of every node reachable from the root, so that the next CallGraphLevel computes afresh.
void CallGraphClearLevels();
// Visits a node: the visitor, then, unless it stopped the descent, every edge target with the edge's value and a
// copy of the context as the visitor left it.
void CallGraphVisit(uint16_t node, int32_t edgeValue, int context);
