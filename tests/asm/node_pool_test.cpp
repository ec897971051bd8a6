// The node pool: allocation order and the rover, exhaustion, the pool lists, nested headers and the release of a
// call graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/messages.h"
#include "asm/flow/node_pool.h"
#include "asm/base/report.h"
#include "support/asm_fixture.h"

namespace {

// Exercises the shared node pool g_NodePool through its allocation, free, reserve, list, header
// and graph-release calls, checking both what the calls return and the raw node fields. The pool
// is reset before and after each test, so indices are predictable: the first node handed out is 1,
// and index 0 serves as "no node" and as the end of a chain. Lists, headers and graph nodes draw
// on the same array, so g_NodePool.used doubles as a leak check. Calls expected to fail run under
// AsmWithRecovery, where a non-zero result means the statement was abandoned; the message is then
// read from the pane.
class NodePoolTest : public AsmReportFixture {
protected:
    void SetUp() override
    {
        // The pool is global and outlives the fixture object, so it is reset after the base set-up
        // here and before the base tear-down below.
        AsmReportFixture::SetUp();
        PoolReset();
    }
    void TearDown() override
    {
        PoolReset();
        AsmReportFixture::TearDown();
    }

    // Allocates every usable node (1 .. 4095).
    static void FillPool()
    {
        // Needs a freshly reset pool, since allocation number i must return exactly i. A failed
        // ASSERT_EQ leaves only this function, not the calling test.
        for (uint32_t i = 1; i < kNodePoolSize; ++i)
            ASSERT_EQ(PoolAllocNode(0, 0), i);
    }

    // PoolIterNext returns the value at position and moves position on, with null at the end, so
    // the walk works on a copy of the head index.
    static std::vector<int32_t> Forward(const PoolList& list)
    {
        std::vector<int32_t> values;
        uint16_t position = list.Head();
        while (const int32_t* v = PoolIterNext(position))
            values.push_back(*v);
        return values;
    }
    // Walks from the tail over the previous links. Comparing it with Forward shows a broken back
    // link that a forward walk would miss.
    static std::vector<int32_t> Backward(const PoolList& list)
    {
        std::vector<int32_t> values;
        uint16_t position = list.Tail();
        while (const int32_t* v = PoolIterPrev(position))
            values.push_back(*v);
        return values;
    }
    // Each PushBack takes one pool node, so right after a reset ListOf({10, 20, 30}) occupies
    // nodes 1, 2 and 3.
    static PoolList ListOf(std::initializer_list<int32_t> values)
    {
        PoolList list;
        for (int32_t v : values)
            list.PushBack(v);
        return list;
    }
};

TEST_F(NodePoolTest, ResetLeavesEveryNodeFreeAndAllocationStartsAtOne)
{
    // Two allocations with non-zero links give the reset something to undo.
    PoolAllocNode(1, 2);
    PoolAllocNode(3, 4);
    PoolReset();
    // Starts at 0 because node 0 carries the free mark too, although it is not handed out.
    for (uint32_t i = 0; i < kNodePoolSize; ++i) {
        ASSERT_EQ(g_NodePool.nodes[i].linkA, kNodeFree) << i;
        ASSERT_EQ(g_NodePool.nodes[i].value, -1) << i;
    }
    EXPECT_EQ(g_NodePool.used, 0);
    EXPECT_EQ(g_NodePool.rover, 1);

    EXPECT_EQ(PoolAllocNode(7, 8), 1);
    EXPECT_EQ(PoolAllocNode(0, 0), 2);
    EXPECT_EQ(PoolAllocNode(0, 0), 3);
    EXPECT_EQ(g_NodePool.used, 3);
    // The links are stored; the value is left as it was.
    EXPECT_EQ(g_NodePool.nodes[1].linkA, 7);
    EXPECT_EQ(g_NodePool.nodes[1].linkB, 8);
    EXPECT_EQ(g_NodePool.nodes[1].value, -1);
}

TEST_F(NodePoolTest, TheRoverPassesOverAFreshlyFreedNodeUntilItWraps)
{
    PoolAllocNode(0, 0);
    PoolAllocNode(0, 0);
    PoolAllocNode(0, 0);
    // Three allocations leave the rover at 4, and freeing node 2 does not pull it back, so the
    // next allocation gives 4 rather than 2.
    PoolFreeNode(2);
    EXPECT_EQ(g_NodePool.used, 2);
    EXPECT_EQ(PoolAllocNode(0, 0), 4);
}

TEST_F(NodePoolTest, AfterTheLastIndexTheSearchStartsAgainAtOne)
{
    FillPool();
    EXPECT_EQ(g_NodePool.rover, 1);
    // Freed in descending order on purpose: the search runs upwards from the rover at 1, so 3
    // comes back before 7 whatever the order of the frees.
    PoolFreeNode(7);
    PoolFreeNode(3);
    EXPECT_EQ(PoolAllocNode(0, 0), 3);
    EXPECT_EQ(PoolAllocNode(0, 0), 7);
    EXPECT_EQ(g_NodePool.used, kNodePoolSize - 1);
}

TEST_F(NodePoolTest, AFullPoolIsOverEzltAndKeepsItsCount)
{
    FillPool();
    EXPECT_NE(AsmWithRecovery([] { PoolAllocNode(0, 0); }), 0);  // the statement is abandoned
    EXPECT_EQ(g_NodePool.used, kNodePoolSize - 1);
    EXPECT_EQ(g_Report.asmStopped, 1);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    ASSERT_EQ(PaneTexts().size(), 1u);
    EXPECT_EQ(PaneTexts()[0], "Over Stack, Please check your program for loop-struct !!!");
    // Node 0 was never handed out.
    EXPECT_EQ(g_NodePool.nodes[0].linkA, kNodeFree);
}

TEST_F(NodePoolTest, NoFreeNodeUnderTheLimitIsAnInternalError)
{
    FillPool();
    // All 4095 nodes are taken but the count claims room, so the search goes right round without a
    // hit. That gives a different message from a full pool.
    g_NodePool.used = 100;  // a count that no longer matches the nodes
    EXPECT_NE(AsmWithRecovery([] { PoolAllocNode(0, 0); }), 0);
    EXPECT_EQ(g_NodePool.used, 100);
    ASSERT_EQ(PaneTexts().size(), 1u);
    EXPECT_EQ(PaneTexts()[0], "Happen internal unknow error !!!");
}

TEST_F(NodePoolTest, OutsideARecoveryPointAFullPoolStopsTheAssemblyAndHandsOutNoNode)
{
    FillPool();
    PoolList list;
    // With no recovery point the error returns to PushBack, which must answer 0 and leave the list
    // empty instead of linking node 0 into it.
    EXPECT_EQ(list.PushBack(5), 0);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Head(), 0);
    EXPECT_EQ(g_Report.asmStopped, 1);
    EXPECT_EQ(g_NodePool.used, kNodePoolSize - 1);
}

TEST_F(NodePoolTest, ReserveAsksForRoomBeforeAnythingIsTaken)
{
    // Takes nodes 1 to 4092 of the 4095 usable ones, so exactly three remain: a reserve of 3 just
    // fits and one of 4 fails. Neither changes the count.
    for (uint32_t i = 1; i < kNodePoolSize - 3; ++i)
        PoolAllocNode(0, 0);
    EXPECT_TRUE(PoolReserve(3));
    EXPECT_NE(AsmWithRecovery([] { PoolReserve(4); }), 0);
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{"Over Stack, Please check your program for loop-struct !!!"}));
    EXPECT_EQ(g_NodePool.used, kNodePoolSize - 4);
}

TEST_F(NodePoolTest, FreeingLeavesNodeZeroFreeNodesAndIndicesPastThePoolAlone)
{
    PoolAllocNode(0, 0);
    PoolFreeNode(0);
    PoolFreeNode(2);      // free already
    PoolFreeNode(5000);   // past the pool
    EXPECT_EQ(g_NodePool.used, 1);
    PoolFreeNode(1);
    // The second free of node 1 finds it free already and must not count down again.
    PoolFreeNode(1);
    EXPECT_EQ(g_NodePool.used, 0);
    EXPECT_EQ(PoolNodeAt(4096), nullptr);
    EXPECT_EQ(PoolNodeAt(4095), &g_NodePool.nodes[4095]);
}

// ---- lists ----------------------------------------------------------------------------------------------------------

TEST_F(NodePoolTest, PushBackLinksBothWaysAndPopBackTakesTheTail)
{
    PoolList list = ListOf({10, 20, 30});
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Head(), 1);
    EXPECT_EQ(list.Tail(), 3);
    EXPECT_EQ(Forward(list), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(Backward(list), (std::vector<int32_t>{30, 20, 10}));
    // linkA points to the previous node and linkB to the next; 0 ends the chain at either side.
    EXPECT_EQ(g_NodePool.nodes[list.Head()].linkA, 0);
    EXPECT_EQ(g_NodePool.nodes[list.Tail()].linkB, 0);
    ASSERT_NE(list.TailValueAt(), nullptr);
    EXPECT_EQ(*list.TailValueAt(), 30);

    EXPECT_EQ(list.PopBack(), 30);
    EXPECT_EQ(list.Tail(), 2);
    EXPECT_EQ(g_NodePool.nodes[2].linkB, 0);
    // The popped node goes back to the pool at once, not when the list is cleared.
    EXPECT_EQ(g_NodePool.nodes[3].linkA, kNodeFree);
    EXPECT_EQ(list.PopBack(), 20);
    EXPECT_EQ(list.PopBack(), 10);
    EXPECT_EQ(list.Head(), 0);
    EXPECT_EQ(list.Tail(), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.TailValueAt(), nullptr);
    EXPECT_EQ(g_NodePool.used, 0);
}

TEST_F(NodePoolTest, ClearFreesEveryNode)
{
    PoolList list = ListOf({1, 2, 3, 4});
    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Head(), 0);
    EXPECT_EQ(list.Tail(), 0);
    EXPECT_EQ(g_NodePool.used, 0);
}

TEST_F(NodePoolTest, AppendMovesTheSourceInOneStep)
{
    PoolList a = ListOf({1, 2});
    PoolList b = ListOf({3, 4, 5});
    a.Append(b);
    EXPECT_EQ(Forward(a), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Backward(a), (std::vector<int32_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(a.Count(), 5);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Head(), 0);
    // Still five nodes in use: Append relinks the nodes of b behind those of a instead of copying
    // them, and b is emptied so that no node belongs to two lists.
    EXPECT_EQ(g_NodePool.used, 5);
}

TEST_F(NodePoolTest, AppendingAnEmptyListChangesNothing)
{
    PoolList a = ListOf({1, 2});
    PoolList empty;
    const uint16_t head = a.Head(), tail = a.Tail();
    a.Append(empty);
    EXPECT_EQ(a.Head(), head);
    EXPECT_EQ(a.Tail(), tail);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_TRUE(empty.Empty());
}

TEST_F(NodePoolTest, AnEmptyDestinationTakesOverTheSource)
{
    PoolList source = ListOf({7, 8});
    const uint16_t head = source.Head(), tail = source.Tail();
    PoolList dest;
    dest.Append(source);
    // The same head and tail indices show that the nodes themselves changed hands.
    EXPECT_EQ(dest.Head(), head);
    EXPECT_EQ(dest.Tail(), tail);
    EXPECT_EQ(dest.Count(), 2);
    EXPECT_TRUE(source.Empty());
}

TEST_F(NodePoolTest, FindReturnsTheFirstNodeWithTheValue)
{
    PoolList list = ListOf({5, 9, 5});
    // Find returns a node index, not a position or a value. The 5 sits in nodes 1 and 3 and the
    // first wins; 0 means not found.
    EXPECT_EQ(list.Find(5), list.Head());
    EXPECT_EQ(list.Find(9), 2);
    EXPECT_EQ(list.Find(4), 0);
}

TEST_F(NodePoolTest, NestedHeadersTakeANodeAndGiveItsListBack)
{
    const uint16_t header = PoolNewListHeader();
    ASSERT_NE(header, 0);
    EXPECT_EQ(g_NodePool.nodes[header].linkA, 0);
    EXPECT_EQ(g_NodePool.nodes[header].linkB, 0);
    PoolList* list = PoolListHeaderAt(header);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Empty());
    list->PushBack(1);
    list->PushBack(2);
    // One node for the header and one for each of the two values.
    EXPECT_EQ(g_NodePool.used, 3);

    // A node that holds no header is not taken for one.
    const uint16_t plain = PoolAllocNode(0, 0);
    EXPECT_EQ(PoolListHeaderAt(plain), nullptr);
    PoolFreeListHeader(plain);
    EXPECT_EQ(g_NodePool.used, 4);

    // Gives back the header together with its two list nodes, so the count falls from 4 to 1 and
    // only the plain node stays.
    PoolFreeListHeader(header);
    EXPECT_EQ(g_NodePool.used, 1);
    EXPECT_EQ(PoolListHeaderAt(header), nullptr);
    EXPECT_EQ(g_NodePool.nodes[header].linkA, kNodeFree);
}

// ---- the call graph's release ---------------------------------------------------------------------------------------

// A routine node with the address as value; edges are prepended as the call graph does.
uint16_t Routine(int32_t address)
{
    // linkB of a routine node heads its edge list, and 0 means no edges. The value is set
    // separately because allocation leaves it untouched.
    const uint16_t node = PoolAllocNode(0, 0);
    g_NodePool.nodes[node].value = address;
    return node;
}
void AddEdge(uint16_t from, uint16_t to, int32_t callAt)
{
    // An edge keeps the next edge in linkA and its target in linkB. The old head is passed in
    // before linkB of the routine is overwritten; after edges to x and then y, the chain runs y,
    // x, 0.
    const uint16_t edge = PoolAllocNode(g_NodePool.nodes[from].linkB, to);
    g_NodePool.nodes[edge].value = callAt;
    g_NodePool.nodes[from].linkB = edge;
}

TEST_F(NodePoolTest, ReleasingAGraphFreesANodeThatTwoEdgesReachOnce)
{
    const uint16_t root = Routine(0);
    const uint16_t x = Routine(0x10);
    const uint16_t y = Routine(0x20);
    const uint16_t z = Routine(0x30);
    AddEdge(root, x, 1);
    AddEdge(root, y, 2);
    AddEdge(x, z, 0x11);
    AddEdge(y, z, 0x21);
    const uint16_t other = Routine(0x40);  // not reachable: stays
    // Five routines and four edges. The release takes back all but the unreachable routine, which
    // leaves 1.
    EXPECT_EQ(g_NodePool.used, 9);

    PoolFreeGraphNode(root);
    EXPECT_EQ(g_NodePool.used, 1);
    for (uint16_t n : {root, x, y, z}) {
        EXPECT_EQ(g_NodePool.nodes[n].linkA, kNodeFree) << n;
        EXPECT_EQ(g_NodePool.nodes[n].value, -1) << n;
    }
    EXPECT_NE(g_NodePool.nodes[other].linkA, kNodeFree);
    // A second release of the same graph does nothing.
    PoolFreeGraphNode(root);
    EXPECT_EQ(g_NodePool.used, 1);
}

// The edges form the loop a, b, a and a self-loop on b. A release that did not recognise nodes it
// had already visited would not end; a count of 0 shows that both routines and all three edges
// were freed.
TEST_F(NodePoolTest, ReleasingAGraphWithALoopEnds)
{
    const uint16_t a = Routine(0x10);
    const uint16_t b = Routine(0x20);
    AddEdge(a, b, 1);
    AddEdge(b, a, 2);
    AddEdge(b, b, 3);
    PoolFreeGraphNode(a);
    EXPECT_EQ(g_NodePool.used, 0);
}

TEST_F(NodePoolTest, ReleasingAGraphFollowsEveryEdgeOfALongList)
{
    const uint16_t root = Routine(0);
    std::vector<uint16_t> targets;
    // Builds a chain of 50 edges hanging from the root, 101 nodes in all, so stopping early
    // anywhere along it would leave the count above 0.
    for (int i = 0; i < 50; ++i) {
        targets.push_back(Routine(0x100 + i));
        AddEdge(root, targets.back(), i);
    }
    PoolFreeGraphNode(root);
    EXPECT_EQ(g_NodePool.used, 0);
}

}  // namespace
