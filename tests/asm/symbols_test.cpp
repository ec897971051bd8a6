/*
 * Checks the symbol table from the hash up: which bucket a name falls into, which of several
 * records of one name a lookup returns, how a source position is packed, and how keyword rows
 * stand beside user symbols. The tests define records through the reader's current file and line
 * and look them up through g_SymbolLookup, g_DebuggerMode and the source record of a program
 * address, which together decide what is in scope. Records of one name are met newest first, so
 * the order of the definitions in a test is part of what it checks. Tests that switch on debugger
 * mode switch it off again themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "asm/base/ref_chains.h"
#include "asm/symbol_table_fixture.h"
#include "platform/run_state.h"
#include "support/param_names.h"

using namespace symtest;

namespace {

// Hides the Define of SymbolTableFixture with one that also gives the symbol a source position,
// which the scope and redefinition tests depend on.
class SymbolsTest : public SymbolTableFixture {
protected:
    // Defines a symbol with a kind, a value and a position.
    SymbolRecord* Define(const char* name, int kind, int32_t value = 0, uint32_t file = 0, uint32_t line = 1)
    {
        // The position is not an argument of the table's routines; they take it from the reader,
        // so it must be set before the symbol is defined.
        g_Reader.curFile = file;
        g_Reader.curLine = line;
        SymbolRecord* s = AsmDefineSymbol(name);
        EXPECT_NE(s, nullptr);
        AsmSetSymbolKindValue(s, kind, value);
        return s;
    }
    // The 0 leaves keywords out of the lookup, so a keyword of the same name cannot hide the user
    // symbol.
    SymbolRecord* Find(const char* name) { return Record(AsmLookupSymbol(name, 0)); }
    static SymbolRecord* Record(SymbolHead* head)
    {
        // A lookup can also return a keyword row, which shares just the SymbolHead, so the cast is
        // made after the check.
        return AsmIsSymbolRecord(head) ? static_cast<SymbolRecord*>(head) : nullptr;
    }
};

// ---- hash -----------------------------------------------------------------------------------------------------

struct HashCase {
    const char* name;
    uint32_t bucket;
};

class HashNameTest : public ::testing::TestWithParam<HashCase> {};

TEST_P(HashNameTest, XorOfLittleEndianWordsFoldedToTenBits)
{
    // Five bits of each byte of the folded word count, so the case bit 0x20 drops out: "Loop"
    // gives 0x6F4C ^ 0x706F = 0x1F23, and 0x1F00 >> 3 | 0x03 is again 0x3E3. Spellings of one name
    // must share a bucket, because a lookup walks a single one. "\x80\x81" is the word 0x8180,
    // which leaves 0x0100 >> 3 = 0x20.
    EXPECT_EQ(AsmHashName(GetParam().name), GetParam().bucket) << GetParam().name;
}

// "AB": word 0x4241, bucket ((0x0200) >> 3) | 0x01 = 0x41. "ABC": 0x4241 ^ 0x0043 = 0x4202 -> 0x42.
// "LOOP" and "loop": 0x4F4C ^ 0x504F = 0x1F03 and 0x6F6C ^ 0x706F = 0x1F03 -> 0x3E3.
INSTANTIATE_TEST_SUITE_P(Names, HashNameTest,
                         ::testing::Values(HashCase{"", 0}, HashCase{"A", 1}, HashCase{"AB", 0x41},
                                           HashCase{"ABC", 0x42}, HashCase{"LOOP", 0x3E3},
                                           HashCase{"Loop", 0x3E3}, HashCase{"loop", 0x3E3},
                                           HashCase{"\x80\x81", 0x20}),
    CaseNamedBy<&HashCase::name>{});

// ---- define and find ------------------------------------------------------------------------------------------

TEST_F(SymbolsTest, NamesAreFoundWithoutRegardToCase)
{
    SymbolRecord* loop = Define("Loop", kSymCodeLabel, 0x10);
    SymbolRecord* high = Define("\xC4x", kSymCodeLabel, 0x20);  // a byte above 0x7F is not a letter
    struct Case {
        const char* name;
        SymbolRecord* expected;
    };
    // \xC4 and \xE4 differ just in bit 0x20, which the hash ignores, so both names fall into one
    // bucket and the comparison of the names has to keep them apart. The x behind them is a letter
    // and matches in either case.
    for (const Case c : {Case{"Loop", loop}, Case{"LOOP", loop}, Case{"loop", loop}, Case{"lOoP", loop},
                         Case{"Loops", nullptr}, Case{"Loo", nullptr}, Case{"\xC4x", high}, Case{"\xC4X", high},
                         Case{"\xE4x", nullptr}})
        EXPECT_EQ(Find(c.name), c.expected) << c.name;
}

TEST_F(SymbolsTest, TheNewestDefinitionIsFoundFirstAndDeletedOnesAreSkipped)
{
    SymbolRecord* older = Define("x", kSymImmediate, 1);
    SymbolRecord* newer = Define("X", kSymImmediate, 2);
    EXPECT_EQ(Find("x"), newer);
    // Deleting changes the kind and leaves the record linked. An ordinary lookup steps over it to
    // the older record, while a search for kSymDeleted still finds it.
    newer->kind = kSymDeleted;
    EXPECT_EQ(Find("x"), older);
    EXPECT_EQ(AsmFindSymbolOfKind("x", kSymDeleted), newer);
    EXPECT_EQ(AsmFindSymbolOfKind("x", kSymImmediate), older);
    EXPECT_EQ(AsmFindSymbolOfKind("x", kSymCodeLabel), nullptr);
}

TEST_F(SymbolsTest, AScannedNameBecomesARecordWithoutBeingCopied)
{
    SymbolRecord* first = Define("Zeta", kSymCodeLabel);
    uint8_t* cursor = g_RecordCursor;
    // The slot is where the name of the next record will lie. Text written there becomes part of
    // the record when it is linked, which is why GetName() must return this same pointer.
    char* slot = AsmNameSlot();
    std::strcpy(slot, "zeta");
    SymbolRecord* s = AsmLinkPreparedRecord();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(s), cursor);
    EXPECT_EQ(s->GetName(), slot);
    EXPECT_EQ(g_Tok.curSymbol, s);
    EXPECT_EQ(s->kind, kSymUndefined);
    EXPECT_EQ(s->value, 0);
    EXPECT_EQ(s->position, 0u);
    EXPECT_EQ(s->NextInBucket(), first);
    // Five bytes are the four letters of "zeta" and its terminator. The cursor is then rounded up
    // to a multiple of 4, so that the next record starts aligned.
    EXPECT_GE(g_RecordCursor, cursor + SymbolRecord::kHeaderSize + 5);
    EXPECT_EQ(AsmPoolOffset(g_RecordCursor) % 4, 0u);

    // Linked behind an older record: the newest record at the bucket head stays first.
    std::strcpy(AsmNameSlot(), "ZETA");
    // Passing a record links the new one right after it instead of at the bucket head, so lookups
    // go on meeting the newer record s first.
    SymbolRecord* behind = AsmLinkPreparedRecord(first);
    EXPECT_EQ(AsmSymbolBucketHead(AsmHashName("zeta")), s);
    EXPECT_EQ(first->NextInBucket(), behind);
}

TEST_F(SymbolsTest, RedefiningAnExistingNameReportsItsOldPosition)
{
    SymbolRecord* old = Define("dup", kSymCodeLabel, 0, 0, 12);
    g_Reader.curLine = 20;
    // The clash is reported but the definition still takes place: a new record is made and hides
    // the old one. The message shows the name as written this time.
    SymbolRecord* s = AsmDefineSymbolChecked("DUP");
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s, old);
    EXPECT_EQ(Find("dup"), s);
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].text, "Can not use keyword : 'DUP' for variable !!!");
    EXPECT_EQ(ui.buildPane[0].line, 12);
    AsmDefineSymbolChecked("fresh");
    EXPECT_EQ(ui.buildPane.size(), 1u);
}

// ---- scopes ---------------------------------------------------------------------------------------------------

TEST_F(SymbolsTest, FileLocalSymbolsAreFoundOnlyFromTheirOwnFile)
{
    // Kind 43 is tied to the file in the record's position, so both records can carry one name.
    // Seen from file 3 neither fits, and the lookup gives null.
    SymbolRecord* inOne = Define("helper", 43, 0x10, 1, 5);
    SymbolRecord* inTwo = Define("helper", 43, 0x20, 2, 5);
    struct Case {
        uint32_t lookupFile;
        SymbolRecord* expected;
    };
    for (const Case c : {Case{1, inOne}, Case{2, inTwo}, Case{3, nullptr}}) {
        g_SymbolLookup.file = c.lookupFile;
        EXPECT_EQ(Find("HELPER"), c.expected) << c.lookupFile;
    }
    // A global symbol of the same name behind them is found from any other file.
    g_Reader.curFile = 0;
    SymbolRecord* global = Define("helper2", kSymCodeLabel);
    g_SymbolLookup.file = 9;
    EXPECT_EQ(Find("helper2"), global);
}

// The answers of the two scope callbacks, set by the test before a lookup, so that each row of its
// table decides what the PROC contains.
int g_containsLine = 0;
int g_containsAddress = 0;
int ContainsLine(const SymbolRecord*) { return g_containsLine; }
int ContainsAddress(const SymbolRecord*) { return g_containsAddress; }

TEST_F(SymbolsTest, ProcLocalSymbolsMatchOnlyInsideTheirProc)
{
    SymbolRecord* outer = Define("count", kSymImmediate, 1);
    // Defined after the outer symbol and therefore met first; the outer one is reached just when
    // the scope rule refuses this record.
    SymbolRecord* local = Define("count", kSymProcLocal, 2);
    local->scope = 3;
    g_SymbolLookup.procContainsLine = ContainsLine;
    g_SymbolLookup.procContainsAddress = ContainsAddress;
    struct Case {
        int debugger, lastBuildOk, inLine, inAddress;
        SymbolRecord* expected;
    };
    // The rows with a known range give the two callbacks opposite answers, so a lookup that asked
    // the wrong one would return the other symbol.
    const Case cases[] = {
        {0, 0, 0, 0, local},   // after a failed build the range is not known: always taken
        {0, 1, 1, 0, local},   // the lookup line lies inside the PROC
        {0, 1, 0, 1, outer},   // ... outside it
        {1, 1, 0, 1, local},   // debugger: the program address decides
        {1, 1, 1, 0, outer},
    };
    for (const Case& c : cases) {
        g_DebuggerMode = c.debugger;
        g_SymbolLookup.lastBuildOk = c.lastBuildOk;
        g_containsLine = c.inLine;
        g_containsAddress = c.inAddress;
        EXPECT_EQ(Find("count"), c.expected) << c.debugger << c.lastBuildOk << c.inLine << c.inAddress;
    }
    g_DebuggerMode = 0;
}

TEST_F(SymbolsTest, TheTokenizersScopeRuleRunsOnTheBucketWalk)
{
    SymbolRecord* a = Define("arg", kSymProcParam, 1);
    a->scope = 1;
    // The newer record is met first, so finding scope 1 means that the walk goes on after a record
    // whose name matches but which the condition refuses.
    SymbolRecord* b = Define("arg", kSymProcParam, 2);
    b->scope = 2;
    for (uint16_t scope : {1, 2}) {
        SymbolRecord* found =
            AsmFindSymbolIf("ARG", [scope](const SymbolRecord& s) { return s.scope == scope; });
        EXPECT_EQ(found, scope == 1 ? a : b);
    }
    EXPECT_EQ(AsmFindSymbolIf("arg", [](const SymbolRecord& s) { return s.scope == 3; }), nullptr);
}

// Places a program address in a chosen scope of a small scope tree, for the rules that rank
// symbols by how closely their scope encloses that address.
class DebuggerScopeTest : public SymbolsTest {
protected:
    void SetUp() override
    {
        // Must come first, since the base replaces g_SymbolLookup with a fresh context and would
        // wipe the fields set below.
        SymbolsTest::SetUp();
        saved_ = *ImgGetSourceRecord(kAddress);
        // Scope 3 lies inside scope 2, which lies in the root; scope 5 hangs off the root on its own.
        parents_[2] = 0;
        parents_[3] = 2;
        parents_[5] = 0;
        // The context points into this object. The base's TearDown puts the saved context back
        // while the object still exists, so no pointer to it stays behind.
        g_SymbolLookup.scopeParents = parents_;
        g_SymbolLookup.address = kAddress;
        g_DebuggerMode = 1;
    }
    void TearDown() override
    {
        g_DebuggerMode = 0;
        *ImgGetSourceRecord(kAddress) = saved_;
        SymbolsTest::TearDown();
    }
    // Scopes are looked up by address, so moving to another scope means rewriting the source
    // record of kAddress, which TearDown restores.
    void AtScope(uint8_t id) { ImgGetSourceRecord(kAddress)->scope = id; }

    static constexpr uint32_t kAddress = 0x123;
    // Indexed by scope id, with the id of the enclosing scope as the entry; 256 entries cover any
    // uint8_t id.
    uint8_t parents_[256] = {};
    AddressSourceRecord saved_{};
};

TEST_F(DebuggerScopeTest, FileLocalSymbolsPreferTheNearestEnclosingScope)
{
    SymbolRecord* outer = Define("tmp", 43, 0x10);
    outer->scope = 2;
    SymbolRecord* inner = Define("tmp", 43, 0x20);
    inner->scope = 3;
    struct Case {
        uint8_t at;
        SymbolRecord* expected;
        int distanceOuter;
    };
    // From scope 3 the inner symbol is at distance 0 and the outer one a step up at distance 1, so
    // the inner one wins. Scope 2 is not inside scope 3, so there the outer one is taken. Scope 5
    // reaches neither, which gives null and distance -1.
    for (const Case c : {Case{3, inner, 1}, Case{2, outer, 0}, Case{5, nullptr, -1}}) {
        AtScope(c.at);
        EXPECT_EQ(Find("tmp"), c.expected) << int(c.at);
        EXPECT_EQ(AsmScopeDistance(outer), c.distanceOuter) << int(c.at);
    }
}

TEST_F(DebuggerScopeTest, CodeLabelsTakeTheFirstMatchUnlessABetterOneFollows)
{
    // Defined first, so both code labels are met before it. Finding it from scope 3 shows that a
    // code label is kept as a candidate while the walk looks for a better match.
    SymbolRecord* local = Define("entry", 43, 0x10);
    local->scope = 3;
    SymbolRecord* older = Define("entry", kSymCodeLabel, 0x20);
    SymbolRecord* newer = Define("entry", kSymCodeLabel, 0x30);
    AtScope(5);  // the file-local one is out of scope: the newest code label wins
    EXPECT_EQ(Find("entry"), newer);
    AtScope(3);  // in scope, the file-local one is the better match
    EXPECT_EQ(Find("entry"), local);
    (void)older;
}

TEST_F(DebuggerScopeTest, ALoopInTheParentTableEndsTheWalk)
{
    // Scopes 7 and 8 name each other as parent, so the way up from 7 reaches neither scope 9 nor
    // the root. The walk must still end and report the symbol as out of scope.
    parents_[7] = 8;
    parents_[8] = 7;
    SymbolRecord* s = Define("v", 43);
    s->scope = 9;
    AtScope(7);
    EXPECT_EQ(AsmScopeDistance(s), -1);
}

// ---- positions ------------------------------------------------------------------------------------------------

struct PositionCase {
    uint32_t file, line;
    bool fits;
    uint32_t packed;
};

class PositionTest : public SymbolsTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionTest, PositionsPackFileAndLineOrAreReported)
{
    const PositionCase c = GetParam();
    uint32_t packed = 0xDEAD;
    EXPECT_EQ(AsmPackPosition(c.file, c.line, &packed), c.fits);
    SymbolRecord* s = AsmDefineSymbol("pos");
    s->position = 0x00100005;  // an older position that must not survive
    g_Reader.curFile = c.file;
    g_Reader.curLine = c.line;
    EXPECT_EQ(s->StampPosition(), c.fits);
    if (c.fits) {
        EXPECT_EQ(packed, c.packed);
        EXPECT_EQ(s->position, c.packed);
        EXPECT_EQ(AsmPositionFile(s->position), c.file);
        EXPECT_EQ(AsmPositionLine(s->position), c.line);
        EXPECT_TRUE(ui.buildPane.empty());
    } else {
        // A position that does not fit leaves 0, the value of a record without a position, rather
        // than the old one or a truncated one.
        EXPECT_EQ(s->position, 0u);
        // AsmPackPosition has failed on the same position before, and the two calls together leave
        // a single message.
        ASSERT_EQ(ui.buildPane.size(), 1u);
        EXPECT_NE(ui.buildPane[0].text.find("Source position out of range"), std::string::npos);
        // Reported once per build, and again after the next reset.
        s->StampPosition();
        EXPECT_EQ(ui.buildPane.size(), 1u);
        AsmResetSymbolTable();
        // The reset freed the earlier records, so s must not be used from here on; a new one is
        // defined to trigger the second message.
        AsmDefineSymbol("pos")->StampPosition();
        EXPECT_EQ(ui.buildPane.size(), 2u);
    }
}

// 4095 and 0xFFFFF are the largest values of the 12 file bits and the 20 line bits, which together
// fill the word; the last two cases go one past either limit.
INSTANTIATE_TEST_SUITE_P(Limits, PositionTest,
                         ::testing::Values(PositionCase{0, 1, true, 1}, PositionCase{3, 42, true, 0x30002A},
                                           PositionCase{4095, 0xFFFFF, true, 0xFFFFFFFF},
                                           PositionCase{4096, 1, false, 0}, PositionCase{1, 0x100000, false, 0}));

TEST_F(SymbolsTest, StampIfUnplacedKeepsAnExistingPosition)
{
    g_Reader.curLine = 7;
    SymbolRecord* s = AsmDefineSymbol("once");
    s->StampIfUnplaced();
    // With file 0 the packed position is the line number itself. As it is not 0, the second call
    // finds the symbol placed and changes nothing.
    EXPECT_EQ(s->position, 7u);
    g_Reader.curLine = 9;
    s->StampIfUnplaced();
    EXPECT_EQ(s->position, 7u);
    g_Emit.locationCounter = 0x44;
    // Takes the location counter as the value and, unlike StampIfUnplaced, replaces a position
    // that is already there.
    s->SetValueHere(kSymCodeLabel);
    EXPECT_EQ(s->value, 0x44);
    EXPECT_EQ(s->position, 9u);
}

// ---- kind classes ---------------------------------------------------------------------------------------------

TEST(SymbolKindClassTest, ClassesOfTheKinds)
{
    struct Case {
        int kind;
        uint8_t cls;
    };
    // The classes do not follow from ranges of kinds: 44 and 47 are code, while 45 and 46 between
    // them are data. Kinds without a class, and numbers that are no kind such as -1, give 0.
    for (const Case c : {Case{42, kClassCode}, Case{44, kClassCode}, Case{47, kClassCode}, Case{51, kClassCode},
                         Case{64, kClassCode}, Case{65, kClassCode}, Case{45, kClassData}, Case{46, kClassData},
                         Case{68, kClassData}, Case{71, kClassData}, Case{87, kClassData}, Case{89, kClassData},
                         Case{91, kClassData}, Case{97, kClassData}, Case{0, kClassValue}, Case{40, kClassValue}, Case{66, kClassValue},
                         Case{67, kClassValue}, Case{80, kClassBit}, Case{81, kClassBit}, Case{30, kClassSysReg},
                         Case{31, kClassSysReg}, Case{34, kClassSysReg}, Case{36, kClassSysReg},
                         Case{32, kClassSysBits}, Case{33, kClassSysBits}, Case{37, kClassSysBits},
                         Case{39, kClassSysBits}, Case{41, 0}, Case{90, 0}, Case{101, 0}, Case{102, 0},
                         Case{255, 0}, Case{-1, 0}})
        EXPECT_EQ(AsmSymbolKindClass(c.kind), c.cls) << c.kind;
}

// ---- keywords -------------------------------------------------------------------------------------------------

int g_liveValue = 0;

// Builds a small keyword table of a head, three rows and a closing row. InitTableHead enters it in
// k_KeywordTables, and a test then installs it into the keyword hash.
class KeywordTest : public SymbolsTest {
protected:
    void SetUp() override
    {
        SymbolsTest::SetUp();
        // Registered under a slot no shipped table uses; the fixture restores the registry afterwards.
        rows_[0].InitTableHead(kTestTable, -1, "TESTSET", nullptr);
        rows_[1] = KeywordEntry::KeywordRow(5, "MOV", 0x1800, nullptr);
        rows_[2] = KeywordEntry::KeywordRow(7, ".Code", 1, nullptr);
        // This row carries the address of g_liveValue besides its own value, so a test can change
        // the variable between two installations.
        rows_[3] = KeywordEntry::ValueRow("PCL", 0, &g_liveValue);
        rows_[4] = KeywordEntry::ClosingRow();
    }
    static constexpr int kTestTable = 42;
    // The registry and the keyword hash point into this array. The base's TearDown restores the
    // one and resets the other before the array goes away.
    KeywordEntry rows_[5];
};

TEST_F(KeywordTest, KeywordsComeBeforeUserSymbolsOnlyWhenAskedFor)
{
    EXPECT_EQ(k_KeywordTables[kTestTable], &rows_[0]);
    AsmInstallKeywordTable(k_KeywordTables[kTestTable]);
    SymbolRecord* user = Define("mov", kSymCodeLabel, 3);
    // With 1 the keyword wins although the user symbol was defined after the table was installed;
    // the result is then the table row itself, not a copy.
    SymbolHead* withKeywords = AsmLookupSymbol("Mov", 1);
    EXPECT_EQ(withKeywords, &rows_[1]);
    EXPECT_FALSE(AsmIsSymbolRecord(withKeywords));
    EXPECT_EQ(Find("Mov"), user);
    for (const char* name : {".code", ".CODE", ".Code"})
        EXPECT_EQ(AsmFindKeyword(name), &rows_[2]) << name;
    EXPECT_EQ(AsmFindKeyword("nope"), nullptr);
    EXPECT_EQ(AsmLookupSymbol("nope", 1), nullptr);
}

TEST_F(KeywordTest, ValueRowsTakeTheirLiveValueAtInstallation)
{
    g_liveValue = 0x82;
    AsmInstallKeywordTable(&rows_[0]);
    EXPECT_EQ(AsmFindKeyword("pcl")->value, 0x82);
    // Empties the hash but leaves the rows intact, so the same table can be installed again and
    // picks up 0x83.
    AsmClearKeywordHash();
    EXPECT_EQ(AsmFindKeyword("pcl"), nullptr);
    g_liveValue = 0x83;
    AsmInstallKeywordTable(&rows_[0]);
    EXPECT_EQ(AsmFindKeyword("PCL")->value, 0x83);
}

TEST_F(KeywordTest, InstallingATableTwiceKeepsEveryBucketFinite)
{
    AsmInstallKeywordTable(&rows_[0]);
    // Linking a row that is already in its bucket a second time could make the chain point back to
    // itself. Finding "MOV" would not show that, as the walk stops at the match.
    AsmInstallKeywordTable(&rows_[0]);
    EXPECT_EQ(AsmFindKeyword("MOV"), &rows_[1]);
    // XOR does not depend on order: "MOV" gives 0x4F4D ^ 0x0056 and "VOM" 0x4F56 ^ 0x004D, both
    // 0x4F1B.
    EXPECT_EQ(AsmFindKeyword("VOM"), nullptr);  // same bucket, no match: the walk must end
    AsmResetSymbolTable();
    EXPECT_EQ(AsmFindKeyword("MOV"), nullptr);
}

TEST_F(SymbolsTest, KeywordNamesAreCollectedFromTheEndInTableOrder)
{
    // The heads take over the registry entries of four tables with local arrays; the fixture puts
    // the former entries back afterwards.
    KeywordEntry all[3], init[4], init2[2], diff[3];
    all[0].InitTableHead(kTableAllCpu, -1, "ALLCPU", nullptr);
    all[1] = KeywordEntry::KeywordRow(7, "INCLUDE", 1, nullptr);
    all[2] = KeywordEntry::ClosingRow();
    init[0].InitTableHead(kTableInitCpu, -1, "INITCPU", nullptr);
    init[1] = KeywordEntry::KeywordRow(6, "MACRO", 0, nullptr);
    init[2] = KeywordEntry::KeywordRow(7, "IF", 2, nullptr);
    init[3] = KeywordEntry::ClosingRow();
    init2[0].InitTableHead(kTableInitCpu2, -1, "INITCPU2", nullptr);
    init2[1] = KeywordEntry::ClosingRow();  // a table without rows
    diff[0].InitTableHead(kTableDiffCpu, -1, "DIFFCPU", nullptr);
    diff[1] = KeywordEntry::KeywordRow(8, "DB", 0, nullptr);
    diff[2] = KeywordEntry::ClosingRow();

    const char* names[6] = {};
    // The count goes in as the number of slots and comes back as the number still free. Four names
    // into six slots leave 2, which is also the index of the last name stored.
    int count = 6;
    AsmCollectKeywordNames(names, &count);
    EXPECT_EQ(count, 2);
    // Slots are filled from the highest down, with the kTableInitCpu names first, then those of
    // kTableAllCpu and of kTableDiffCpu. The empty table between them adds nothing.
    EXPECT_STREQ(names[5], "MACRO");
    EXPECT_STREQ(names[4], "IF");
    EXPECT_STREQ(names[3], "INCLUDE");
    EXPECT_STREQ(names[2], "DB");
    EXPECT_EQ(names[1], nullptr);

    const char* few[2] = {};
    count = 2;
    AsmCollectKeywordNames(few, &count);
    // With two slots for four names the collection stops at 0 and keeps the names that come first
    // in table order.
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(few[1], "MACRO");
    EXPECT_STREQ(few[0], "IF");
}

}  // namespace
