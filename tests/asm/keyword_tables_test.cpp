/*
 * Checks the assembler's directive words from three sides: the static tables that hold them, the
 * keyword hash that finds them, and the handler slots that supply their routines. The fixture
 * installs the tables before each test, which links the rows into the hash and copies the slot
 * routines into them. A changed slot therefore takes effect at the next install, and tests that
 * change one install again. Slots are global, so the fixture saves and restores them. Layout tests
 * walk the row arrays directly, and the lookup tests compare what the hash returns with those same
 * rows.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "asm/front/keyword_tables.h"
#include "asm/base/report.h"
#include "asm/symbol_table_fixture.h"
#include "support/param_names.h"

using namespace symtest;

namespace {

// Folds ASCII letters alone and leaves '.', '#' and '@' as they are, so names that differ just in
// case become equal strings.
std::string Upper(const char* name)
{
    std::string s(name);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The rows of a registered table, head excluded, up to the next row of kind 13.
std::vector<KeywordEntry*> RowsOf(int index)
{
    std::vector<KeywordEntry*> rows;
    KeywordEntry* head = k_KeywordTables[index];
    // An unregistered index yields an empty list, so callers that need the first or last row have
    // to check the size first.
    if (!head)
        return rows;
    // The head itself has the end kind, so the walk starts one row later. The pointers lead to the
    // live rows, and links or handlers read through them are the current ones.
    for (KeywordEntry* row = head + 1; row->kind != kSymTableEnd; ++row)
        rows.push_back(row);
    return rows;
}

// The order matters: it is the order of installation that the link test replays, row by row.
// Sorting this list by name or index would break that test.
constexpr int kDirectiveTables[] = {kTableInitCpu, kTableInitCpu2, kTableAllCpu, kTableDiffCpu};

// Each test starts with the directive tables installed and no chip family, so the chip's
// instruction words are not in the hash.
class KeywordTablesTest : public SymbolTableFixture {
protected:
    void SetUp() override
    {
        SymbolTableFixture::SetUp();
        // The slots are copied before the test can change them, and the install comes after the
        // base set-up so that it works on the fixture's symbol tables.
        savedSlots_ = g_DirHandlers;
        AsmInstallDirectiveTables();
    }
    void TearDown() override
    {
        g_DirHandlers = savedSlots_;
        SymbolTableFixture::TearDown();
    }

    std::array<DirHandlerSlot, kDirHandlerCount> savedSlots_;
};

// ---- lookups --------------------------------------------------------------------------------------------------

struct WordCase {
    const char* written;   // as a source might write it
    const char* rowName;   // the row it must find
    int kind;
    int32_t value;         // the conditional class for directives
    DirHandler slot;
};

// The fixture is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second test base.
class DirectiveWordTest : public KeywordTablesTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(DirectiveWordTest, FoundWithoutRegardToCaseWithItsClassAndSlot)
{
    const WordCase& c = GetParam();
    // The assertion below guards the later lines, which read through this pointer.
    KeywordEntry* row = AsmFindKeyword(c.written);
    ASSERT_NE(row, nullptr) << c.written;
    // The row keeps its own spelling whatever the source wrote: ".CODE_OPTION" finds the row
    // ".Code_Option".
    EXPECT_STREQ(row->name, c.rowName);
    EXPECT_EQ(row->kind, c.kind);
    EXPECT_EQ(row->value, c.value);
    EXPECT_EQ(AsmDirHandlerOf(row), c.slot);
    // Through the general lookup too, ahead of any user symbol.
    EXPECT_EQ(AsmLookupSymbol(c.written, 1), row);
}

// Several words may share one handler: #IF uses that of IF, and #ELIF that of ELSEIF. Similar
// words may also differ, as .ENDP and ENDP do, or cross over, as .ENCODE goes to the NoList
// handler and .NOENCODE to the List handler. DBS and DBE carry the classes of IF and ENDIF, 2 and
// 5. The words of kinds 17 and 18 have no handler, and their value alone tells them apart, such as
// 0 for @B and 1 for @F.
INSTANTIATE_TEST_SUITE_P(
    Words, DirectiveWordTest,
    ::testing::Values(
        WordCase{".code", ".CODE", 7, 1, DirHandler::AsmDirCode},
        WordCase{".Code", ".CODE", 7, 1, DirHandler::AsmDirCode},
        WordCase{".CODE", ".CODE", 7, 1, DirHandler::AsmDirCode},
        WordCase{"elseifdef", "ELSEIFDEF", 7, 3, DirHandler::AsmDirElseifdef},
        WordCase{"ifIdnI", "IFIDNI", 7, 2, DirHandler::AsmDirIfidni},
        WordCase{"Else", "ELSE", 7, 4, DirHandler::AsmDirElse},
        WordCase{"endif", "ENDIF", 7, 5, DirHandler::AsmDirEndif},
        WordCase{"dbs", "DBS", 7, 2, DirHandler::AsmDirDbs},
        WordCase{"Dbe", "DBE", 7, 5, DirHandler::AsmDirDbe},
        WordCase{"#if", "#IF", 7, 2, DirHandler::AsmDirIf},
        WordCase{"#elif", "#ELIF", 7, 3, DirHandler::AsmDirElseif},
        WordCase{"#Else", "#ELSE", 7, 4, DirHandler::AsmDirElse},
        WordCase{"#endif", "#ENDIF", 7, 5, DirHandler::AsmDirEndif},
        WordCase{".switch", ".SWITCH", 7, 6, DirHandler::AsmDirSwitch},
        WordCase{".Case", ".CASE", 7, 7, DirHandler::AsmDirCase},
        WordCase{".default", ".DEFAULT", 7, 8, DirHandler::AsmDirDefault},
        WordCase{".ends", ".ENDS", 7, 9, DirHandler::AsmDirEnds},
        WordCase{".CODE_OPTION", ".Code_Option", 7, 1, DirHandler::AsmDirCodeOption},
        WordCase{".help", ".Help", 7, 1, DirHandler::ChipParseOptionHelp},
        WordCase{".ENCODE", ".EnCode", 7, 1, DirHandler::AsmDirNoList},
        WordCase{".noencode", ".NoEnCode", 7, 1, DirHandler::AsmDirList},
        WordCase{".ram_endadr", ".Ram_EndAdr", 7, 1, DirHandler::AsmDirRamEndAdr},
        WordCase{"chip", "CHIP", 7, 1, DirHandler::ChipHandleChipDirective},
        WordCase{"Error", "ERROR", 7, 1, DirHandler::AsmHandleErrorDirective},
        WordCase{".endp", ".ENDP", 7, 1, DirHandler::AsmHandleEndpDirective},
        WordCase{"endp", "ENDP", 7, 1, DirHandler::AsmDirEndp},
        WordCase{"equ", "EQU", 6, 0, DirHandler::AsmDirEqu},
        WordCase{"Equ_Rmw", "EQU_RMW", 6, 0, DirHandler::AsmDirEquRmw},
        WordCase{"textequ", "TEXTEQU", 6, 2, DirHandler::AsmDirTextEqu},
        WordCase{"SizeStr", "SIZESTR", 6, 1, DirHandler::AsmDirSizeStr},
        WordCase{"substr", "SUBSTR", 6, 2, DirHandler::AsmDirSubStr},
        WordCase{"proc", "PROC", 6, 0, DirHandler::AsmDirProc},
        WordCase{"db", "DB", 8, 0, DirHandler::AsmDirDb},
        WordCase{"includeBin", "INCLUDEBIN", 8, 0, DirHandler::AsmIncludeBinary},
        WordCase{"VOID", "void", 9, 0, DirHandler::AsmDirTypeWord},
        WordCase{"Unsigned", "unsigned", 9, 1, DirHandler::AsmDirTypeWord},
        WordCase{"dword", "DWORD", 9, 7, DirHandler::AsmDirTypeWord},
        WordCase{"Long", "long", 9, 6, DirHandler::AsmDirTypeWord},
        WordCase{"@@", "@@", 12, 0, DirHandler::AsmDefineAnonymousLabel},
        WordCase{"@b", "@B", 17, 0, DirHandler::None},
        WordCase{"@f", "@F", 17, 1, DirHandler::None},
        WordCase{"@defined", "@DEFINED", 18, 7, DirHandler::None},
        WordCase{"@Sin_FF", "@SIN_FF", 18, 5, DirHandler::None},
        WordCase{"@set_global_int", "@SET_GLOBAL_INT", 18, 6, DirHandler::None},
        WordCase{"local", "LOCAL", 7, 1, DirHandler::AsmDeclareLocals}),
    CaseNamedBy<&WordCase::written>{});

TEST_F(KeywordTablesTest, OnlyDirectiveWordsAreKeywordsBeforeAChipIsSelected)
{
    // Besides the instruction words, the list holds near misses: CODE lacks its dot, ELSEIFX has
    // one letter too many, and #IFE has no # form although IFE exists. A lookup by prefix or
    // without the leading sign would accept them.
    for (const char* name : {"MOV", "HIGH", "LOW", "A", "CODE", "ELSEIFX", "#IFE", "@", ""})
        EXPECT_EQ(AsmFindKeyword(name), nullptr) << name;
}

// ---- table layout ---------------------------------------------------------------------------------------------

struct TableCase {
    // The row count leaves out the head and the closing row, so adding a directive to a table
    // means raising the count here, and also the first or last name if the new row stands at an
    // edge.
    int index;
    const char* head;
    size_t rows;
    const char* first;
    const char* last;
};

class TableLayoutTest : public KeywordTablesTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(TableLayoutTest, HeadRowsAndClosingRow)
{
    const TableCase& c = GetParam();
    KeywordEntry* head = k_KeywordTables[c.index];
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->name, c.head);
    EXPECT_EQ(head->kind, kSymTableEnd);
    // A head carries the index of its own table, which ties the array to the place where it is
    // registered.
    EXPECT_EQ(head->value, c.index);
    EXPECT_EQ(head->handler.parentIndex, -1);
    EXPECT_EQ(head->second.routine, nullptr);

    const std::vector<KeywordEntry*> rows = RowsOf(c.index);
    // This has to be fatal: front() and back() on an empty list are undefined.
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_STREQ(rows.front()->name, c.first);
    EXPECT_STREQ(rows.back()->name, c.last);
    // The row walk stopped here, so the row exists and has the end kind. Its value -1 and its name
    // "-1" show that it closes the table and is not the head of a following one, whose value would
    // be an index.
    const KeywordEntry* closing = rows.back() + 1;
    EXPECT_EQ(closing->kind, kSymTableEnd);
    EXPECT_EQ(closing->value, -1);
    EXPECT_EQ(closing->handler.parentIndex, -1);
    EXPECT_STREQ(closing->name, "-1");
}

INSTANTIATE_TEST_SUITE_P(Tables, TableLayoutTest,
                         ::testing::Values(TableCase{kTableAllCpu, "ALLCPU", 15, "INCLUDE", "PUBLIC"},
                                           TableCase{kTableInitCpu, "INITCPU", 65, "MACRO", "LOCAL"},
                                           TableCase{kTableInitCpu2, "INITCPU2", 26, "PROC", "UNION"},
                                           TableCase{kTableDiffCpu, "DIFFCPU", 38, ".ASSEMBLY",
                                                     ".ROLLING_CODE_FFFF"}),
    CaseNamedBy<&TableCase::head>{});

// The names are compared in upper case because the lookup ignores case. Two rows such as "long"
// and "LONG" would be the same word to it, and one would hide the other.
TEST_F(KeywordTablesTest, EveryRowNameIsUniqueAcrossTheDirectiveTables)
{
    std::set<std::string> seen;
    for (int index : kDirectiveTables)
        for (const KeywordEntry* row : RowsOf(index))
            EXPECT_TRUE(seen.insert(Upper(row->name)).second) << row->name << " in table " << index;
}

TEST_F(KeywordTablesTest, EveryRowIsReachableAndCarriesWhatItsKindNeeds)
{
    for (int index : kDirectiveTables) {
        for (KeywordEntry* row : RowsOf(index)) {
            SCOPED_TRACE(row->name);
            // Each row is the one the hash gives for its own name: no other row shadows it.
            EXPECT_EQ(AsmFindKeyword(row->name), row);
            // The directive tables leave these fields at zero, so a row that begins to use one of
            // them needs a change here.
            EXPECT_EQ(row->scope, 0);
            EXPECT_EQ(row->flags, 0);
            EXPECT_EQ(row->second.routine, nullptr);
            EXPECT_EQ(row->installType, 0);
            const DirHandler slot = AsmDirHandlerOf(row);
            // The meaning of the value depends on the kind, so each kind has its own range. A kind
            // not listed here fails the test, which forces a decision about its value and handler
            // when one is added.
            switch (row->kind) {
            case 7:
                // The classes run from 1 for a plain directive to 9 for .ENDS.
                EXPECT_GE(row->value, 1);
                EXPECT_LE(row->value, 9);
                EXPECT_NE(slot, DirHandler::None);
                break;
            case 6:
                EXPECT_GE(row->value, 0);
                EXPECT_LE(row->value, 2);
                EXPECT_NE(slot, DirHandler::None);
                break;
            case 8:
                EXPECT_EQ(row->value, 0);
                EXPECT_NE(slot, DirHandler::None);
                break;
            case 9:
            case 12:
                // The value is left unchecked for these kinds; for type words it is the number of
                // the type, for example 7 for DWORD.
                EXPECT_NE(slot, DirHandler::None);
                break;
            case 17:
            case 18:
                // These words appear inside expressions and references, so they have neither a
                // slot nor a routine.
                EXPECT_EQ(slot, DirHandler::None);
                EXPECT_EQ(row->handler.routine, nullptr);
                break;
            default:
                // The cast makes the kind print as a number even if its type is a character type.
                ADD_FAILURE() << "unexpected kind " << int(row->kind);
            }
        }
    }
}

TEST_F(KeywordTablesTest, TheEditorGetsExactlyTheDirectiveWords)
{
    // The array is larger than needed, so the call can be seen to leave the front part unused.
    std::vector<const char*> names(200, nullptr);
    // The count goes in as the capacity and comes back as the number of free places. Names are
    // filled in from the end, so with 144 names it drops from 200 to 56 and they occupy 56 to 199.
    int count = static_cast<int>(names.size());
    AsmCollectKeywordNames(names.data(), &count);
    // 144 is the sum of the four tables: 65 + 26 + 15 + 38. It changes with the row counts of the
    // layout test.
    EXPECT_EQ(static_cast<int>(names.size()) - count, 144);
    std::set<std::string> collected;
    for (size_t i = static_cast<size_t>(count); i < names.size(); ++i) {
        ASSERT_NE(names[i], nullptr);
        EXPECT_NE(AsmFindKeyword(names[i]), nullptr) << names[i];
        collected.insert(names[i]);
    }
    // As many different names as entries means that no word was handed over twice.
    EXPECT_EQ(collected.size(), 144u);
}

// ---- installation ---------------------------------------------------------------------------------------------

std::vector<uint32_t> HashSnapshot()
{
    // This copies the bucket heads of the keyword half of the hash. The chains behind them hang on
    // the rows' own links, so a full comparison needs those too.
    return std::vector<uint32_t>(g_SymbolHash[1], g_SymbolHash[1] + kNameHashBuckets);
}

TEST_F(KeywordTablesTest, InstallingAgainLeavesTheHashAsItWas)
{
    const std::vector<uint32_t> first = HashSnapshot();
    // The links are saved in table order and compared later by the same double loop, so one
    // running index is enough to pair them.
    std::vector<uint32_t> links;
    for (int index : kDirectiveTables)
        for (const KeywordEntry* row : RowsOf(index))
            links.push_back(row->next);

    // The hash is not cleared here, so the rows are already linked. Linking one a second time
    // could make it follow itself, and a lookup along that chain would not end.
    AsmInstallDirectiveTables();
    EXPECT_EQ(HashSnapshot(), first);
    size_t i = 0;
    for (int index : kDirectiveTables)
        for (const KeywordEntry* row : RowsOf(index))
            EXPECT_EQ(row->next, links[i++]) << row->name;

    // The next build clears the hash and installs again: the same buckets and links.
    AsmClearKeywordHash();
    // This proves that the clearing worked; otherwise the second install would again be one into a
    // filled hash and repeat the check above.
    EXPECT_EQ(AsmFindKeyword("IF"), nullptr);
    AsmInstallDirectiveTables();
    EXPECT_EQ(HashSnapshot(), first);
    // The index starts over because the comparison runs through the saved links a second time.
    i = 0;
    for (int index : kDirectiveTables)
        for (const KeywordEntry* row : RowsOf(index))
            EXPECT_EQ(row->next, links[i++]) << row->name;
}

TEST_F(KeywordTablesTest, TablesAreInstalledInTheirOrder)
{
    // Into a cleared hash, the n-th row installed gets installed-row index n; every bucket head holds the newest
    // row of its bucket and every row links to the one installed before it in the same bucket.
    AsmClearKeywordHash();
    AsmInstallDirectiveTables();
    // The test builds the expected bucket heads on its own. Zero stands for an empty bucket and
    // also for the end of a chain.
    std::vector<uint32_t> expectedHeads(kNameHashBuckets, 0);
    uint32_t n = 0;
    for (int index : kDirectiveTables) {
        for (const KeywordEntry* row : RowsOf(index)) {
            const uint32_t bucket = AsmHashName(row->name);
            // Before this row is entered, the expected head is the previous row of its bucket. If
            // the 3rd and the 9th row share a bucket, the 3rd links to 0, the 9th to 3, and the
            // head ends up as 9.
            EXPECT_EQ(row->next, expectedHeads[bucket]) << row->name;
            // Incrementing before the assignment gives the first row the index 1 and keeps 0 free
            // for "none".
            expectedHeads[bucket] = ++n;
        }
    }
    EXPECT_EQ(HashSnapshot(), expectedHeads);
}

// ---- handler slots --------------------------------------------------------------------------------------------

std::vector<std::string> g_calls;
void TestIfRoutine() { g_calls.push_back("if"); }
// A null label is a valid call, for a statement without one, and is logged as plain "db".
void TestDbRoutine(SymbolRecord* label) { g_calls.push_back(label ? std::string("db ") + label->GetName() : "db"); }

TEST_F(KeywordTablesTest, ExistingRoutinesAreWiredAndEmptySlotsLeaveTheRowWithout)
{
    EXPECT_EQ(AsmKeywordRoutine(AsmFindKeyword("ERROR")), &AsmHandleErrorDirective);
    EXPECT_EQ(AsmKeywordRoutine(AsmFindKeyword("echo")), &AsmHandleEchoDirective);
    EXPECT_EQ(AsmKeywordRoutine(AsmFindKeyword(".Endp")), &AsmHandleEndpDirective);

    // Both slots are emptied first because the start-up wiring may have filled them. The install
    // then has to clear the routines that the rows received from the fixture's install.
    AsmDirHandlerSlot(DirHandler::AsmDirOrg) = DirHandlerSlot{};
    AsmDirHandlerSlot(DirHandler::AsmDirDw) = DirHandlerSlot{};
    AsmInstallDirectiveTables();
    EXPECT_EQ(AsmFindKeyword("ORG")->handler.routine, nullptr);
    EXPECT_EQ(AsmFindKeyword("DW")->handler.routine, nullptr);
}

TEST_F(KeywordTablesTest, ARoutineAssignedToASlotReachesEveryRowOfItAtTheNextInstall)
{
    g_calls.clear();
    // The three slots start empty, so any routine found later comes from this test and not from
    // the start-up wiring.
    for (DirHandler id : {DirHandler::AsmDirIf, DirHandler::AsmDirIfe, DirHandler::AsmDirDb})
        AsmDirHandlerSlot(id) = DirHandlerSlot{};
    AsmInstallDirectiveTables();

    // IF and #IF share this slot, so one assignment serves both rows; IFE has its own slot and
    // stays empty.
    AsmDirHandlerSlot(DirHandler::AsmDirIf).routine = TestIfRoutine;
    AsmDirHandlerSlot(DirHandler::AsmDirDb).labelRoutine = TestDbRoutine;
    EXPECT_EQ(AsmKeywordRoutine(AsmFindKeyword("IF")), nullptr);  // not before the tables are installed again

    AsmClearKeywordHash();
    AsmInstallDirectiveTables();
    // Both spellings are called, which puts two "if" entries into the log.
    for (const char* word : {"if", "#IF"}) {
        KeywordRoutine routine = AsmKeywordRoutine(AsmFindKeyword(word));
        ASSERT_NE(routine, nullptr) << word;
        routine();
    }
    EXPECT_EQ(AsmKeywordRoutine(AsmFindKeyword("IFE")), nullptr);

    KeywordLabelRoutine db = AsmKeywordLabelRoutine(AsmFindKeyword("db"));
    ASSERT_NE(db, nullptr);
    // A real symbol is passed so that the log can show its name, proving that the label reaches
    // the routine unchanged.
    SymbolRecord* label = AsmDefineSymbol("Table");
    ASSERT_NE(label, nullptr);
    db(label);
    db(nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"if", "if", "db Table", "db"}));

    // A label routine is never handed out as a plain one, nor the other way round.
    EXPECT_EQ(AsmKeywordRoutine(AsmFindKeyword("DB")), nullptr);
    EXPECT_EQ(AsmKeywordLabelRoutine(AsmFindKeyword("IF")), nullptr);

    // Emptying the slot empties the rows at the next install.
    AsmDirHandlerSlot(DirHandler::AsmDirIf).routine = nullptr;
    // The hash is not cleared this time: an install refreshes the routine even in rows that are
    // already linked.
    AsmInstallDirectiveTables();
    EXPECT_EQ(AsmKeywordRoutine(AsmFindKeyword("#if")), nullptr);
}

TEST_F(KeywordTablesTest, ARoutineOfTheWrongShapeIsNotPutInARow)
{
    // DB takes the statement's label: a plain routine in its slot must not be called without one.
    AsmDirHandlerSlot(DirHandler::AsmDirDb) = DirHandlerSlot{TestIfRoutine, nullptr};
    // IF takes nothing: a label routine in its slot must not be called as a plain one.
    AsmDirHandlerSlot(DirHandler::AsmDirIf) = DirHandlerSlot{nullptr, TestDbRoutine};
    // Each slot now holds just the pointer of the wrong type, and the install has to leave the
    // rows empty instead of falling back on it.
    AsmInstallDirectiveTables();
    EXPECT_EQ(AsmFindKeyword("DB")->handler.routine, nullptr);
    EXPECT_EQ(AsmFindKeyword("IF")->handler.routine, nullptr);
}

TEST_F(KeywordTablesTest, RowsThatAreNotOursHaveNoSlot)
{
    // This row is a local object with a plausible kind and name, so the answer depends on whether
    // a row belongs to the directive tables and not on what it contains.
    KeywordEntry foreign = KeywordEntry::KeywordRow(7, "X", 1, nullptr);
    EXPECT_EQ(AsmDirHandlerOf(&foreign), DirHandler::None);
    EXPECT_EQ(AsmDirHandlerOf(nullptr), DirHandler::None);
    EXPECT_EQ(AsmDirHandlerOf(k_KeywordTables[kTableAllCpu]), DirHandler::None);  // a head row
    EXPECT_EQ(AsmKeywordRoutine(nullptr), nullptr);
    EXPECT_EQ(AsmKeywordLabelRoutine(nullptr), nullptr);
}

}  // namespace

// The skipper's first look at a word: every installed directive of a conditional class (not the plain one) is
// announced by its first letter, in either case, and its length; a directive of the plain class alone is not,
// and after the hash is cleared no word is.
TEST_F(KeywordTablesTest, ConditionalDirectivesAreAnnouncedByTheirShape)
{
    // Each entry is a first letter in lower case and a length, so IFDEF is held as 'i' and 5, and
    // different words of one shape fall together.
    std::set<std::pair<int, size_t>> conditional;
    for (const int table : kDirectiveTables)
        for (const KeywordEntry* row : RowsOf(table))
            if (row->kind == kKwDirective && row->value != 1) {
                const size_t length = std::string(row->name).size();
                const int first = static_cast<unsigned char>(row->name[0]);
                EXPECT_TRUE(AsmMayBeConditionalKeyword(first, length)) << row->name;
                // The distance between the cases in ASCII is 32. A word that begins with '#' or
                // '.' passes through both lines unchanged.
                const int lower = first >= 'A' && first <= 'Z' ? first + 32 : first;
                const int upper = first >= 'a' && first <= 'z' ? first - 32 : first;
                EXPECT_TRUE(AsmMayBeConditionalKeyword(lower, length)) << row->name;
                EXPECT_TRUE(AsmMayBeConditionalKeyword(upper, length)) << row->name;
                conditional.insert({lower, length});
            }
    ASSERT_FALSE(conditional.empty());
    // A positive answer means just "maybe": ECHO has the same shape as ELSE, so the full lookup
    // still has to decide. A negative answer has to be certain, or a conditional directive inside
    // a skipped branch would be missed.
    EXPECT_EQ(conditional.count({'e', 4}), 1u);  // ELSE
    EXPECT_FALSE(AsmMayBeConditionalKeyword('M', 3));  // MOV
    EXPECT_FALSE(AsmMayBeConditionalKeyword('e', 3));  // EQU
    // The shapes have to go together with the hash, so that a word without a row is no longer
    // announced.
    AsmClearKeywordHash();
    EXPECT_FALSE(AsmMayBeConditionalKeyword('I', 2));  // IF
    EXPECT_FALSE(AsmMayBeConditionalKeyword('e', 4));  // ELSE
}
