/*
 * Checks the memory behind the assembler's symbols and the back-patching of forward references.
 * Records are carved upward from the string pool's start and downward from its limit, and running
 * out is a fatal error that jumps out to AsmWithRecovery, which then returns a nonzero message id.
 * A reference to an undefined symbol is stored as a fixup in blocks from g_RefBlockPool; defining
 * the symbol walks that chain in the order of use, patches the code words and gives the blocks
 * back. Many tests therefore end by checking that no block is still in use. Pools, tables and the
 * report are globals, reset by the fixture or by the test itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/base/ref_chains.h"
#include "asm/symbol_table_fixture.h"
#include "platform/message_box.h"

using namespace symtest;

namespace {

class StringPoolTest : public SymbolTableFixture {};

// ---- string pool ----------------------------------------------------------------------------------------------

TEST_F(StringPoolTest, CarvesAlignedRecordsAfterTheReservedStart)
{
    // Two odd sizes in a row show the rounding: the first record starts aligned anyway, the second
    // does so only if the 3 bytes before it were padded to 4.
    uint8_t* a = AsmPoolAlloc(3);
    uint8_t* b = AsmPoolAlloc(5);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_GE(AsmPoolOffset(a), kPoolFirstOffset);
    EXPECT_EQ(AsmPoolOffset(a) % 4, 0u);
    EXPECT_EQ(AsmPoolOffset(b) % 4, 0u);
    EXPECT_EQ(b - a, 4);  // 3 bytes rounded up to the alignment
    EXPECT_EQ(AsmPoolPtr(AsmPoolOffset(b)), b);
    // Offset 0 means "no record" in both directions: it converts to null, and a pointer from
    // outside the pool converts to it. The reserved start keeps real records away from that value.
    EXPECT_EQ(AsmPoolPtr(0), nullptr);
    // The offset just past the last byte is the first one out of range.
    EXPECT_EQ(AsmPoolPtr(static_cast<uint32_t>(kStringPoolSize)), nullptr);
    int outside = 0;
    EXPECT_EQ(AsmPoolOffset(&outside), 0u);
}

TEST_F(StringPoolTest, TopRecordsGrowDownwardAndLowerTheLimit)
{
    uint8_t* top = g_StringPoolLimit;
    uint8_t* r1 = AsmPoolAllocTop(16);
    uint8_t* r2 = AsmPoolAllocTop(16);
    EXPECT_EQ(r1, top - 16);
    EXPECT_EQ(r2, top - 32);
    EXPECT_EQ(g_StringPoolLimit, r2);
    // A reset gives back the space at both ends: the limit returns to the end of the pool and the
    // cursor to the first usable offset.
    AsmResetSymbolTable();
    EXPECT_EQ(g_StringPoolLimit, g_StringPool + kStringPoolSize);
    EXPECT_EQ(g_RecordCursor, g_StringPool + kPoolFirstOffset);
}

// Leaves `room` bytes between the cursor and the limit, and marks the bytes at and above the limit.
void SqueezePool(size_t room)
{
    const size_t free = static_cast<size_t>(g_StringPoolLimit - g_RecordCursor);
    // Taking all but `room` bytes from the top lowers the limit and leaves the cursor alone. A
    // failed ASSERT here ends this helper and not the test that called it.
    ASSERT_NE(AsmPoolAllocTop(free - room), nullptr);
    // These 64 bytes lie inside the top record just taken, so a write past the free space would
    // change the pattern.
    std::memset(g_StringPoolLimit, 0xA5, 64);
}

bool LimitBytesIntact()
{
    for (int i = 0; i < 64; ++i)
        if (g_StringPoolLimit[i] != 0xA5)
            return false;
    return true;
}

// One byte more than is free must fail before anything moves: the cursor stays, the bytes at the
// limit stay, and the report is marked as stopped.
TEST_F(StringPoolTest, FullPoolIsFatalBufferOverAndWritesNothing)
{
    SqueezePool(64);
    uint8_t* cursorBefore = g_RecordCursor;
    // A pointer value the pool cannot return: if it is still there afterwards, the jump left the
    // lambda before the assignment.
    uint8_t* got = reinterpret_cast<uint8_t*>(1);
    const int id = AsmWithRecovery([&] { got = AsmPoolAlloc(65); });
    EXPECT_NE(id, 0);  // the statement was abandoned
    EXPECT_EQ(got, reinterpret_cast<uint8_t*>(1));
    EXPECT_EQ(g_RecordCursor, cursorBefore);
    EXPECT_TRUE(LimitBytesIntact());
    EXPECT_EQ(g_Report.asmStopped, 1);
    ASSERT_EQ(PaneTexts().size(), 1u);
    EXPECT_EQ(PaneTexts()[0], "Buffer over range to record data !!!");

    // Exactly what is left still fits.
    g_Report = ReportState{};
    EXPECT_EQ(AsmWithRecovery([&] { got = AsmPoolAlloc(64); }), 0);
    EXPECT_EQ(got, cursorBefore);
    EXPECT_TRUE(LimitBytesIntact());
}

TEST_F(StringPoolTest, DefiningANameThatDoesNotFitIsFatalAndLinksNothing)
{
    // The sizes meet exactly: 20 bytes of record, 19 characters and the closing zero make 40. One
    // more character needs 41.
    SqueezePool(40);  // room for a 20-byte record and a name of at most 19 characters
    const std::string fits(19, 'f');
    const std::string tooLong(20, 't');
    SymbolRecord* s = nullptr;
    EXPECT_EQ(AsmWithRecovery([&] { s = AsmDefineSymbol(fits.c_str()); }), 0);
    ASSERT_NE(s, nullptr);
    // The first name used up the free space, so the pool is reset and squeezed again to give the
    // longer name the same 40 bytes.
    AsmResetSymbolTable();
    SqueezePool(40);
    EXPECT_NE(AsmWithRecovery([&] { AsmDefineSymbol(tooLong.c_str()); }), 0);
    EXPECT_TRUE(LimitBytesIntact());
    // The lookup accepts a symbol of any kind, so null means that the failed definition did not
    // link its record under the name.
    EXPECT_EQ(AsmFindSymbolIf(tooLong.c_str(), [](const SymbolRecord&) { return true; }), nullptr);
    EXPECT_EQ(PaneTexts().back(), "Buffer over range to record data !!!");
}

// The same limit seen from the other end: 33 bytes do not fit into 32, and the limit must not have
// been lowered when the error is raised.
TEST_F(StringPoolTest, TopRecordsThatWouldCrossTheCursorAreFatal)
{
    SqueezePool(32);
    uint8_t* limit = g_StringPoolLimit;
    EXPECT_NE(AsmWithRecovery([] { AsmPoolAllocTop(33); }), 0);
    EXPECT_EQ(g_StringPoolLimit, limit);
    EXPECT_EQ(PaneTexts().back(), "Buffer over range to record data !!!");
}

// ---- PoolChain ------------------------------------------------------------------------------------------------

TEST_F(StringPoolTest, PoolChainKeepsElementsNewestFirstInTheirWordOrder)
{
    PoolChain chain;
    EXPECT_TRUE(chain.IsEmpty());
    EXPECT_EQ(chain.Count(), 0u);
    chain.Add12(1, 2, 3);
    chain.Add8(4, 5);
    uint8_t* raw = chain.Prepend(2);
    ASSERT_NE(raw, nullptr);
    raw[0] = 'x';
    raw[1] = 'y';
    EXPECT_EQ(chain.Count(), 3u);

    std::vector<std::vector<uint32_t>> seen;
    int index = 0;
    chain.ForEach([&](uint8_t* data) {
        std::vector<uint32_t> words;
        // Words to read from each element, newest first: none from the two raw bytes, two from
        // Add8 and three from Add12. Reading words from the raw element would run past its two
        // bytes.
        const int n = index == 0 ? 0 : (index == 1 ? 2 : 3);
        for (int i = 0; i < n; ++i) {
            uint32_t w;
            std::memcpy(&w, data + 4 * i, 4);
            words.push_back(w);
        }
        if (index == 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 2), "xy");
        }
        seen.push_back(words);
        ++index;
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], (std::vector<uint32_t>{4, 5}));
    EXPECT_EQ(seen[2], (std::vector<uint32_t>{2, 1, 3}));  // Add12 stores {second, first, third}
    chain.Reset();
    EXPECT_TRUE(chain.IsEmpty());
}

// ---- CBlockPool -----------------------------------------------------------------------------------------------

uint32_t MarkByteReclaim(const uint8_t* chunk, uint32_t* bitmap, uint32_t itemSize, uint32_t items)
{
    // Stands in for the pool's reclaim routine. It looks at byte 4 of every item, sets one bit for
    // each item in use and returns their number, from which the pool can tell how full a chunk is.
    // The item count must be a multiple of 32, as a remainder would not be visited.
    uint32_t used = 0;
    for (uint32_t w = 0; w < items / 32; ++w) {
        bitmap[w] = 0;
        for (uint32_t b = 0; b < 32; ++b)
            if (chunk[(w * 32 + b) * itemSize + 4]) {
                bitmap[w] |= 1u << b;
                ++used;
            }
    }
    return used;
}

// Allocates n items and marks each as in use.
std::vector<uint32_t> TakeMarked(CBlockPool& pool, int n)
{
    std::vector<uint32_t> handles;
    for (int i = 0; i < n; ++i) {
        uint32_t h = pool.Alloc();
        EXPECT_NE(pool.At(h), nullptr);
        // The mark has to be set by the user of the item: without it the reclaim routine would
        // count the item as free, and the pool could hand it out again.
        pool.At(h)[4] = 1;
        handles.push_back(h);
    }
    return handles;
}

// With 32 items to a chunk, 70 items need three chunks (32 + 32 + 6). Both the handles and the
// addresses behind them must be distinct, and low values such as 0 and 1 stay free to mark the end
// of a chain.
TEST(BlockPoolTest, HandsOutDistinctItemsAndNeverTheChainEndValues)
{
    CBlockPool pool(32, 32, MarkByteReclaim);
    std::vector<uint32_t> handles = TakeMarked(pool, 70);
    std::set<uint32_t> distinct(handles.begin(), handles.end());
    std::set<uint8_t*> items;
    for (uint32_t h : handles) {
        EXPECT_GT(h, 2u);
        items.insert(pool.At(h));
    }
    EXPECT_EQ(distinct.size(), 70u);
    EXPECT_EQ(items.size(), 70u);
    EXPECT_EQ(pool.ChunkCount(), 3u);
    EXPECT_EQ(pool.CountInUse(), 70u);
    EXPECT_EQ(pool.At(0), nullptr);
    EXPECT_EQ(pool.At(1), nullptr);
    EXPECT_EQ(pool.At(5 * 32), nullptr);  // a chunk that does not exist
    pool.FreeAll();
    EXPECT_EQ(pool.ChunkCount(), 0u);
    // A handle from before FreeAll gives null and not a pointer into freed memory.
    EXPECT_EQ(pool.At(handles[0]), nullptr);
}

struct ReuseCase {
    int released;       // items of the first chunk released before the pool needs a chunk again
    bool reusesFirst;   // a chunk less than three quarters in use is taken again
};

class BlockPoolReuseTest : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(BlockPoolReuseTest, ReusesAChunkOnlyBelowThreeQuartersInUse)
{
    const ReuseCase c = GetParam();
    CBlockPool pool(32, 32, MarkByteReclaim);
    std::vector<uint32_t> first = TakeMarked(pool, 32);
    // With both chunks full, the next Alloc has to choose between taking the first chunk again and
    // making a third.
    TakeMarked(pool, 32);  // the second chunk, filled
    ASSERT_EQ(pool.ChunkCount(), 2u);
    // Every third item is released, so the free places are spread over the chunk: nine releases
    // reach item 24 of 32.
    for (int i = 0; i < c.released; ++i)
        pool.At(first[static_cast<size_t>(i) * 3])[4] = 0;  // released by zeroing the kind byte
    uint32_t h = pool.Alloc();
    uint8_t* item = pool.At(h);
    // The item's address is compared, not its handle, to find out which chunk it came from.
    bool inFirstChunk = false;
    for (uint32_t f : first)
        inFirstChunk |= pool.At(f) == item;
    EXPECT_EQ(inFirstChunk, c.reusesFirst);
    EXPECT_EQ(pool.ChunkCount(), c.reusesFirst ? 2u : 3u);
    if (c.reusesFirst) {
        EXPECT_EQ(item[4], 0) << "the item handed out again must be one that was released";
    }
}

INSTANTIATE_TEST_SUITE_P(Chunks, BlockPoolReuseTest,
                         ::testing::Values(ReuseCase{9, true},     // 23 of 32 in use
                                           ReuseCase{8, false},    // 24 of 32: three quarters exactly
                                           ReuseCase{0, false}));

// OK makes the routine return 1 so that its caller can try again. Cancel raises the fatal error,
// so the call does not return and its result is compared only in the OK case.
TEST_F(StringPoolTest, RetryBoxOkTriesAgainAndCancelIsFatal)
{
    struct Case {
        int answer;
        int result;
        bool abandoned;
    };
    for (const Case c : {Case{kIdOk, 1, false}, Case{kIdCancel, 0, true}}) {
        std::string shown;
        MessageBoxHandler before = SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
            shown = text;
            return c.answer;
        });
        int result = -1;
        const int id = AsmWithRecovery([&] { result = AsmRetryOutOfMemory(); });
        // The earlier handler goes back before the checks, because the new one refers to locals of
        // this loop pass.
        SetMessageBoxHandler(before);
        EXPECT_EQ(shown, "Please close some other applications and Press OK.\nInsufficient Memory Available");
        EXPECT_EQ(id != 0, c.abandoned);
        if (!c.abandoned) {
            EXPECT_EQ(result, c.result);
        }
    }
    EXPECT_EQ(PaneTexts().back(), "Insufficient Memory Available !!!");
}

// ---- reference chains and back-patching -----------------------------------------------------------------------

class ReferenceCountTest : public SymbolTableFixture, public ::testing::WithParamInterface<int> {};

// Each reference starts as the word 0x1000 and the symbol becomes 0x25, so 0x1025 shows that the
// value was put in once and the rest of the word kept. Addresses must be applied oldest first,
// though the chain is reached from its head.
TEST_P(ReferenceCountTest, DefinitionPatchesEveryReferenceInOrderAndFreesTheChain)
{
    const int n = GetParam();
    SymbolRecord* s = AsmDefineSymbol("forward");
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < n; ++i) {
        *ImgGetCodeWordPtr(0x100 + i) = 0x1000;
        ASSERT_TRUE(s->AddReference(RefAt{0x100 + i}));
    }
    EXPECT_EQ(s->kind, kSymUndefined);
    EXPECT_EQ(AsmCountReferences(s->ChainHead()), static_cast<uint32_t>(n));
    // The head holds one reference, every further block two.
    EXPECT_EQ(g_RefBlockPool.CountInUse(), static_cast<uint32_t>(1 + n / 2));

    AsmDefineSymbolValue(s, kSymCodeLabel, 0x25);

    std::vector<int32_t> expected;
    for (int i = 0; i < n; ++i)
        expected.push_back(0x100 + i);
    EXPECT_EQ(AppliedAddresses(), expected);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(ImgGetCodeWord(0x100 + i), 0x1025u);
    for (int kind : AppliedPatchKinds())
        EXPECT_EQ(kind, kSymCodeLabel);
    EXPECT_EQ(g_RefBlockPool.CountInUse(), 0u);
    EXPECT_EQ(s->kind, kSymCodeLabel);
    EXPECT_EQ(s->value, 0x25);
    EXPECT_EQ(s->ChainHead(), 0u);
    EXPECT_TRUE(PaneTexts().empty());
}

// The counts cover the block shapes: 1 fills the head alone, 2 leaves a further block half full, 3
// fills it, and 5 needs two full ones. That is 1, 2, 2 and 3 blocks in use.
INSTANTIATE_TEST_SUITE_P(Counts, ReferenceCountTest, ::testing::Values(1, 2, 3, 5));

TEST_F(StringPoolTest, LongChainsAcrossManyChunksKeepTheirOrder)
{
    // Enough blocks that their handles pass 0x10000, so chain words use both 16-bit halves.
    constexpr int kRefs = 140000;
    SymbolRecord* s = AsmDefineSymbol("far");
    for (int i = 0; i < kRefs; ++i)
        ASSERT_TRUE(s->AddReference(RefAt{i}));
    // 140000 references need 1 + 70000 = 70001 blocks, more than 16 bits can number.
    EXPECT_GT(g_RefBlockPool.ChunkCount(), 16u);
    AsmResolveSymbolValue(s, kSymCodeLabel, 0);
    ASSERT_EQ(AppliedAddresses().size(), static_cast<size_t>(kRefs));
    for (int i = 0; i < kRefs; ++i)
        ASSERT_EQ(AppliedAddresses()[i], i);
    EXPECT_EQ(g_RefBlockPool.CountInUse(), 0u);

    // Released blocks are taken again before new chunks are made.
    const uint32_t chunks = g_RefBlockPool.ChunkCount();
    SymbolRecord* t = AsmDefineSymbol("again");
    for (int i = 0; i < kRefs; ++i)
        ASSERT_TRUE(t->AddReference(RefAt{i}));
    // The second chain is as long as the first, so an unchanged chunk count shows that it was
    // built from released blocks alone.
    EXPECT_EQ(g_RefBlockPool.ChunkCount(), chunks);
}

// Once the output is invalid, patching has no use, but the definition still has to release the
// chain and set the kind and value, as later statements may use the symbol.
TEST_F(StringPoolTest, AfterAnErrorDefinitionsDropReferencesUnpatched)
{
    SymbolRecord* s = AsmDefineSymbol("late");
    *ImgGetCodeWordPtr(0x200) = 0x1000;
    s->AddReference(RefAt{0x200});
    s->AddReference(RefAt{0x201});
    g_Report.asmOutputValid = 0;
    AsmDefineSymbolValue(s, kSymCodeLabel, 0x33);
    EXPECT_TRUE(AppliedAddresses().empty());
    EXPECT_EQ(ImgGetCodeWord(0x200), 0x1000u);
    EXPECT_EQ(g_RefBlockPool.CountInUse(), 0u);
    EXPECT_EQ(s->kind, kSymCodeLabel);
    EXPECT_EQ(s->value, 0x33);
}

// The middle reference fails, and the third address in the list shows that the walk went on. The
// error carries the line of the failing reference, 12; the note after it carries the line of the
// definition, 40, which StampDefine took from the reader.
TEST_F(StringPoolTest, AFailedApplyKeepsPatchingTheRestAndPointsAtTheDeclaration)
{
    g_Reader.curFile = 0;
    g_Reader.curLine = 40;
    SymbolRecord* s = AsmDefineSymbol("target");
    s->AddReference(RefAt{0x10, kTestKind, 11});
    s->AddReference(RefAt{0x11, kFailingKind, 12});
    s->AddReference(RefAt{0x12, kTestKind, 13});
    s->StampDefine(kSymCodeLabel, 7);
    EXPECT_EQ(AppliedAddresses(), (std::vector<int32_t>{0x10, 0x11, 0x12}));
    ASSERT_EQ(ui.buildPane.size(), 2u);
    EXPECT_EQ(ui.buildPane[0].text, "The value over range !!!");
    EXPECT_EQ(ui.buildPane[0].line, 12);
    EXPECT_EQ(ui.buildPane[1].text, "         see declaration of 'target'");
    EXPECT_EQ(ui.buildPane[1].line, 40);
}

// An emptied slot and numbers that no kind owns must be refused before a routine is called through
// them. The patch value of 5 and the two filled words would show any write, and the 9 in the
// expression any change by a check.
TEST_F(StringPoolTest, KindsWithoutRoutinesAreSkippedSafely)
{
    k_FixupKinds.apply[99] = nullptr;
    k_FixupKinds.hook[99] = nullptr;
    k_FixupKinds.check[99] = nullptr;
    FixupRecord none{0x40, 99, 1, 0, 0};
    FixupRecord beyond{0x41, 200, 1, 0, 0};  // a kind byte no kind owns, as a damaged module file may hold
    *ImgGetCodeWordPtr(0x40) = 0x1111;
    *ImgGetCodeWordPtr(0x41) = 0x2222;
    g_Patch.value = 5;
    EXPECT_FALSE(AsmCallFixupApply(none));
    EXPECT_FALSE(AsmCallFixupApply(beyond));
    AsmApplyFixup(none);
    AsmApplyFixupForLabel(beyond);
    AsmApplyFixupTrackWritten(beyond);
    ExprValue v{0, 9, 0};
    EXPECT_FALSE(AsmCallFixupCheck(99, v));
    EXPECT_FALSE(AsmCallFixupCheck(137, v));
    EXPECT_FALSE(AsmCallFixupCheck(-1, v));
    EXPECT_FALSE(AsmCallFixupHook(99));
    EXPECT_FALSE(AsmCallFixupHook(500));
    EXPECT_EQ(v.value, 9u);
    EXPECT_EQ(ImgGetCodeWord(0x40), 0x1111u);
    EXPECT_EQ(ImgGetCodeWord(0x41), 0x2222u);

    // A definition whose references have no apply routine still releases them.
    SymbolRecord* s = AsmDefineSymbol("orphan");
    // The kind has no routine to patch with, so the word stays, but the block must still come back
    // to the pool.
    s->AddReference(RefAt{0x40, 99});
    AsmDefineSymbolValue(s, kSymCodeLabel, 1);
    EXPECT_EQ(ImgGetCodeWord(0x40), 0x1111u);
    EXPECT_EQ(g_RefBlockPool.CountInUse(), 0u);
}

int g_hookKind = -1;
// Leaves two traces, its own variable and the tokenizer's reference mode, so the test can tell
// that the hook ran and with which kind.
void TestHook(int kind)
{
    g_hookKind = kind;
    g_Tok.refMode = kind;
}
// Keeps the low eight bits, so 0x1234 comes back as 0x34 and the test sees that the check changed
// the value in place.
void TestCheck(ExprValue& v)
{
    v.value &= 0xFF;
}

// The table takes kinds from 0 up to one below kFixupKindCount. Both neighbours of that range are
// registered as well and must write nothing, as they would land outside the arrays.
TEST_F(StringPoolTest, RegistrarsFillTheirSlotAndIgnoreKindsOutsideTheTable)
{
    FixupKindReg(50, TestCheck, TestHook, RecordingApply);
    FixupKindReg(kFixupKindCount, TestCheck, TestHook, RecordingApply);
    FixupKindReg(-1, TestCheck, TestHook, RecordingApply);
    EXPECT_TRUE(AsmCallFixupHook(50));
    EXPECT_EQ(g_hookKind, 50);
    EXPECT_EQ(g_Tok.refMode, 50);
    ExprValue v{0, 0x1234, 0};
    EXPECT_TRUE(AsmCallFixupCheck(50, v));
    EXPECT_EQ(v.value, 0x34u);
    FixupRecord r{0x30, 50, 1, 0, 0};
    g_Patch.value = 3;
    *ImgGetCodeWordPtr(0x30) = 0;
    EXPECT_TRUE(AsmCallFixupApply(r));
    EXPECT_EQ(ImgGetCodeWord(0x30), 3u);
}

// Three references give one message, at the line of the oldest. Reporting also releases the chain,
// which is why the second call finds nothing and adds no message.
TEST_F(StringPoolTest, AnUndefinedSymbolIsReportedOnceAtItsFirstReference)
{
    SymbolRecord* s = AsmDefineSymbol("ghost");
    s->AddReference(RefAt{0x10, kTestKind, 5});
    s->AddReference(RefAt{0x11, kTestKind, 7});
    s->AddReference(RefAt{0x12, kTestKind, 9});
    AsmReportUndefinedSymbol(s);
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].text, "\"ghost\" is Undefine !!!");
    EXPECT_EQ(ui.buildPane[0].line, 5);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_TRUE(AppliedAddresses().empty());
    EXPECT_EQ(g_RefBlockPool.CountInUse(), 0u);
    EXPECT_EQ(s->ChainHead(), 0u);
    AsmReportUndefinedSymbol(s);  // nothing left to report
    EXPECT_EQ(ui.buildPane.size(), 1u);
}

TEST_F(StringPoolTest, DefinitionBeforeUseReportsTheFirstReferenceThenTheDeclaration)
{
    g_Reader.curLine = 3;
    SymbolRecord* s = AsmDefineSymbol("early");
    s->StampPosition();  // declared at line 3
    s->AddReference(RefAt{0x10, kTestKind, 20});
    s->AddReference(RefAt{0x11, kTestKind, 21});
    g_Reader.curLine = 30;
    AsmDefineBeforeUse(s, kSymImmediate, 0x42);
    ASSERT_EQ(ui.buildPane.size(), 2u);
    EXPECT_EQ(ui.buildPane[0].text, "The Symbol must be defined before used !!!");
    EXPECT_EQ(ui.buildPane[0].line, 20);
    EXPECT_EQ(ui.buildPane[1].text, "         see declaration of 'early'");
    EXPECT_EQ(ui.buildPane[1].line, 3);
    EXPECT_TRUE(AppliedAddresses().empty());
    EXPECT_EQ(s->kind, kSymImmediate);
    EXPECT_EQ(s->value, 0x42);
    EXPECT_EQ(AsmPositionLine(s->position), 30u);
    EXPECT_EQ(g_RefBlockPool.CountInUse(), 0u);
}

// A data label's value holds its size in the upper 16 bits and its address in the lower 16. Size 3
// at 0x100 fills entries 0x100 to 0x102; size 5 at 0x3FFD would reach 0x4001 and is cut at 0x3FFF.
// Size 0 still fills one entry.
TEST_F(StringPoolTest, AddressRangesStopAtTheLastLabelEntry)
{
    struct Case {
        int32_t value;
        uint32_t first, last;  // entries expected to name the symbol
    };
    for (const Case c : {Case{(3 << 16) | 0x100, 0x100, 0x102}, Case{(5 << 16) | 0x3FFD, 0x3FFD, 0x3FFF},
                         Case{0x3FFF, 0x3FFF, 0x3FFF}, Case{static_cast<int32_t>(0xFFFF3000u), 0x3000, 0x3FFF}}) {
        // Each case needs an empty table, because an entry that is already taken keeps its first
        // symbol.
        AsmResetSymbolTable();
        SymbolRecord* s = AsmDefineSymbol("range");
        AsmDefineSymbolWord(s, kSymDataLabel, c.value);
        EXPECT_EQ(s->value, c.value);
        for (uint32_t a = 0; a < kLabelByAddressCount; ++a)
            ASSERT_EQ(g_LabelByAddress[a] == s, a >= c.first && a <= c.last) << std::hex << c.value << " at " << a;
    }
    // An address the table does not cover enters nothing.
    AsmResetSymbolTable();
    SymbolRecord* high = AsmDefineSymbol("high");
    AsmDefineSymbolWord(high, kSymDataLabel, (2 << 16) | 0x4000);
    for (SymbolRecord* entry : g_LabelByAddress)
        ASSERT_EQ(entry, nullptr);
}

// The second symbol covers 0x80 and 0x81 but gets only 0x81, as an entry in use is not
// overwritten.
TEST_F(StringPoolTest, TheFirstSymbolAtAnAddressKeepsItsEntry)
{
    SymbolRecord* a = AsmDefineSymbol("first");
    SymbolRecord* b = AsmDefineSymbol("second");
    AsmDefineSymbolWord(a, kSymDataLabel, 0x80);
    AsmDefineSymbolWord(b, kSymDataLabel, (2 << 16) | 0x80);
    EXPECT_EQ(g_LabelByAddress[0x80], a);
    EXPECT_EQ(g_LabelByAddress[0x81], b);
}

// Using a constant as a RAM operand turns it into a data label of size 1, so 0x85 becomes 0x10085.
// The second call must not link the record again: at the head of the list it would become its own
// successor.
TEST_F(StringPoolTest, DataSymbolsJoinTheListOnce)
{
    SymbolRecord* r = AsmDefineSymbol("reg");
    AsmSetSymbolKindValue(r, kSymEqu, 0x85);
    AsmDefineDataSymbol(r);
    AsmDefineDataSymbol(r);  // a second use as a RAM operand
    EXPECT_EQ(r->kind, kSymDataLabel);
    EXPECT_EQ(r->value, 0x10085);
    EXPECT_EQ(g_DataSymbols, AsmSymbolOffset(r));
    EXPECT_EQ(r->NextInList(), nullptr);
    EXPECT_EQ(g_LabelByAddress[0x85], r);

    // For a library target the same call gives the library kind. The new symbol goes to the front
    // of the list, with the earlier one behind it.
    g_AsmRequest.libraryTarget = 1;
    SymbolRecord* lib = AsmDefineSymbol("libreg");
    AsmSetSymbolKindValue(lib, kSymEqu, 0x90);
    AsmDefineDataSymbol(lib);
    EXPECT_EQ(lib->kind, kSymLibDataLabel);
    EXPECT_EQ(AsmSymbolAt(g_DataSymbols), lib);
    EXPECT_EQ(lib->NextInList(), r);
}

// Both the tag of the referring word and the value decide: tag 0xFFFF leaves the symbol a
// constant, tag 1 makes 0x85 a data label, and with the same tag 0x5000, above the label table's
// last address, stays a constant.
TEST_F(StringPoolTest, RegisterDefinitionBecomesADataLabelWhenATaggedWordUsesIt)
{
    struct Case {
        uint16_t tag;
        int32_t value;
        int kind;
    };
    for (const Case c : {Case{0xFFFF, 0x85, kSymEqu}, Case{0x0001, 0x85, kSymDataLabel},
                         Case{0x0001, 0x5000, kSymEqu}}) {
        AsmResetSymbolTable();
        k_FixupKinds.apply[110] = [](FixupRecord&) {};  // only the tracking matters here, not the field it patches
        const uint16_t saved = g_WordTags[0x300];
        g_WordTags[0x300] = c.tag;
        SymbolRecord* s = AsmDefineSymbol("port");
        s->AddReference(RefAt{0x300, 110});
        AsmDefineRegisterSymbol(s, c.value);
        // The tag table is global, so the entry is put back before the checks.
        g_WordTags[0x300] = saved;
        EXPECT_EQ(s->kind, c.kind) << c.tag << " " << c.value;
        EXPECT_EQ(g_Expr.trackRegister, 0);
        EXPECT_EQ(g_RefBlockPool.CountInUse(), 0u);
    }
}

// The argument chooses between looking and taking: 0 returns the newest kind and leaves all four
// references, 1 removes it. The kinds 5 to 8 also give the count left, so after taking 8 there are
// 8 - 5 = 3.
TEST_F(StringPoolTest, TakingTheLastReferenceWalksBackThroughTheChain)
{
    SymbolRecord* s = AsmDefineSymbol("jump");
    for (int kind : {5, 6, 7, 8})
        s->AddReference(RefAt{0x10 + kind, kind});
    g_PendingLabel = s;
    EXPECT_EQ(AsmTakeLastReferenceKind(0), 8);
    EXPECT_EQ(AsmCountReferences(s->ChainHead()), 4u);
    for (int expected : {8, 7, 6, 5}) {
        EXPECT_EQ(AsmTakeLastReferenceKind(1), expected);
        EXPECT_EQ(AsmCountReferences(s->ChainHead()), static_cast<uint32_t>(expected - 5));
    }
    // An empty chain gives -1, and so does the call further down, when no label is pending.
    EXPECT_EQ(AsmTakeLastReferenceKind(1), -1);
    EXPECT_EQ(g_RefBlockPool.CountInUse(), 1u);  // only the head block, its slot empty

    // The emptied chain takes references again, and a definition forgets the pending label.
    s->AddReference(RefAt{0x20});
    s->AddReference(RefAt{0x21});
    EXPECT_EQ(AsmCountReferences(s->ChainHead()), 2u);
    AsmDefineSymbolValue(s, kSymCodeLabel, 1);
    EXPECT_EQ(AppliedAddresses(), (std::vector<int32_t>{0x20, 0x21}));
    EXPECT_EQ(g_PendingLabel, nullptr);
    EXPECT_EQ(AsmTakeLastReferenceKind(1), -1);
}

// Addresses inside and outside the range are mixed, so references are taken from the start and the
// middle of the chain, and the rest must close up in order. The result is 0 while references
// remain and 1 once the chain is empty and its blocks are released.
TEST_F(StringPoolTest, ReferencesInsideARangeArePatchedAndTheOthersKeptInOrder)
{
    SymbolRecord* s = AsmDefineSymbol("local");
    for (int32_t a : {0x10, 0x90, 0x50, 0x20, 0xA0})
        s->AddReference(RefAt{a});
    // No definition runs here, so the value and kind the apply routine works with are set by hand.
    g_Patch.value = 1;
    g_Patch.kind = kSymProcLabel;
    EXPECT_EQ(AsmPatchReferencesInRange(s, 0x10, 0x60, RecordingApply), 0);
    EXPECT_EQ(AppliedAddresses(), (std::vector<int32_t>{0x10, 0x50, 0x20}));
    std::vector<int32_t> left;
    AsmWalkRefChain(s->ChainHead(), [&](FixupRecord& r) { left.push_back(r.address); }, false);
    EXPECT_EQ(left, (std::vector<int32_t>{0x90, 0xA0}));
    EXPECT_EQ(AsmPatchReferencesInRange(s, 0x80, 0x100, RecordingApply), 1);
    EXPECT_EQ(g_RefBlockPool.CountInUse(), 0u);
    EXPECT_EQ(s->ChainHead(), 0u);
}

// The symbol gets an address while its references stay pending. The value therefore moves to the
// head block, and a flag in the record tells where to find it. More references can still be added,
// and releasing the chain brings the value back and clears the flag.
TEST_F(StringPoolTest, DefineHereKeepsTheAddressInTheChainHead)
{
    SymbolRecord* s = AsmDefineSymbol("reloc");
    s->AddReference(RefAt{0x10});
    g_Emit.locationCounter = 0x345;
    s->DefineHere(43);
    EXPECT_EQ(s->kind, 43);
    EXPECT_TRUE(s->flags & kSymFlagValueInChain);
    RefChainHead* head = AsmRefHeadAt(s->ChainHead());
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->value, 0x345u);
    EXPECT_EQ(AsmCountReferences(s->ChainHead()), 1u);
    s->AddReference(RefAt{0x11});
    EXPECT_EQ(AsmCountReferences(s->ChainHead()), 2u);

    // A symbol without references gets an empty head that only carries the value.
    SymbolRecord* t = AsmDefineSymbol("plain");
    t->DefineHere(43);
    EXPECT_EQ(AsmCountReferences(t->ChainHead()), 0u);
    EXPECT_EQ(AsmRefHeadAt(t->ChainHead())->value, 0x345u);
    EXPECT_EQ(AsmRefChainCheckMarker(t->ChainHead()), 1);  // empty head: released
    EXPECT_EQ(AsmRefChainCheckMarker(s->ChainHead()), 0);

    // Releasing the references moves the value back into the record.
    AsmReleaseReferences(s);
    EXPECT_EQ(s->value, 0x345);
    EXPECT_FALSE(s->flags & kSymFlagValueInChain);
}

// Neither call may change the symbol: the defined one keeps its 5, and the undefined one gets no
// chain. Kind 0 is not valid for a reference, and both calls end in the recovery jump.
TEST_F(StringPoolTest, AReferenceToADefinedValueOrOfKindZeroIsRefused)
{
    SymbolRecord* s = AsmDefineSymbol("done");
    AsmSetSymbolKindValue(s, kSymImmediate, 5);
    bool added = true;
    EXPECT_NE(AsmWithRecovery([&] { added = s->AddReference(RefAt{0x10}); }), 0);
    EXPECT_EQ(s->value, 5);
    SymbolRecord* u = AsmDefineSymbol("pending");
    EXPECT_NE(AsmWithRecovery([&] { added = u->AddReference(RefAt{0x10, 0}); }), 0);
    EXPECT_EQ(u->ChainHead(), 0u);
    EXPECT_EQ(PaneTexts().back(), "Happen internal unknow error !!!");
}

// The head is full with one reference, so a second one needs a new block. The filler jumps out
// while that reference is being made, and a count of one block shows that no half-filled block
// stays behind.
TEST_F(StringPoolTest, AFillerThatAbandonsLeavesTheChainAsItWas)
{
    SymbolRecord* s = AsmDefineSymbol("half");
    s->AddReference(RefAt{0x10});
    const int id = AsmWithRecovery([&] {
        s->AddReference([](FixupRecord&) { AsmJumpToRecovery(msg::Bad_Dot); });
    });
    EXPECT_EQ(id, msg::Bad_Dot);
    EXPECT_EQ(AsmCountReferences(s->ChainHead()), 1u);
    EXPECT_EQ(g_RefBlockPool.CountInUse(), 1u);
}

// The first definition finds a pending symbol and patches its reference. The second finds a value
// already there and replaces 9 by 10, without applying the old reference again.
TEST_F(StringPoolTest, ValueDefinitionsResolveOnlyPendingSymbols)
{
    SymbolRecord* s = AsmDefineSymbol("size");
    s->AddReference(RefAt{0x10});
    AsmDefineValueKind(s, kSymEquAssign, 9);
    EXPECT_EQ(AppliedAddresses(), (std::vector<int32_t>{0x10}));
    EXPECT_EQ(s->kind, kSymEquAssign);
    AsmDefineValueKind(s, kSymEquAssign, 10);  // an existing '=' symbol is simply set again
    EXPECT_EQ(s->value, 10);
    EXPECT_EQ(AppliedAddresses().size(), 1u);
}

}  // namespace
