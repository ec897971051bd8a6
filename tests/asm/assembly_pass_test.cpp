// Small sources assembled through the source pass: labels, directives, statement-end checks, error recovery,
// includes, stops, text substitution, scrambled include files and the missing-file report.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/encode/emit.h"
#include "asm/expr/expr_eval.h"
#include "asm/front/keyword_tables.h"
#include "asm/encode/operands.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/scr_format.h"
#include "asm/front/statement_skip.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "source_pass_fixture.h"
#include "support/asm_fixture.h"
#include "symbol_table_fixture.h"

namespace {

using symtest::kTestKind;

// ---- test directives -------------------------------------------------------------------------------------------

// What the test directives saw, in order.
struct Call {
    // The name the routine passed to Note, which is the keyword it stands for in the sources
    // below.
    std::string what;
    uint32_t line = 0;
    uint32_t file = 0;
    uint32_t value = 0;
    const SymbolRecord* label = nullptr;
    // Copies of the emitter's DBS/DBE pairing state at the moment of the call. The data block
    // tests need them per call, because the state has moved on by the time the pass returns.
    int pairMode = 0;
    uint32_t pairAddress = 0;
};
// The list is static and outlives a single test, so SetUp has to clear it before the next source
// is assembled.
std::vector<Call>& Calls()
{
    static std::vector<Call> calls;
    return calls;
}
// Takes the position from the reader's current state, so a routine has to call it while the reader
// is still on the statement's line. A nested file assembled first would leave its own calls ahead
// of this one in the list.
void Note(const char* what, uint32_t value = 0, const SymbolRecord* label = nullptr)
{
    Call c;
    c.what = what;
    c.line = g_Reader.curLine;
    c.file = g_Reader.curFile;
    c.value = value;
    c.label = label;
    c.pairMode = g_Emit.dbPair.mode;
    c.pairAddress = g_Emit.dbPair.address;
    Calls().push_back(c);
}

// EMIT n: emits the instruction word n.
void EmitDirective()
{
    // The first read fetches the operand and the last one moves to whatever follows it, which the
    // pass checks as the statement's end. In "EMIT 1 2" the word 1 is emitted, and the 2 left as
    // current token brings "Not need char here !!!".
    AsmNextToken();
    const uint32_t value = g_Tok.token.value;
    Note("EMIT", value);
    AsmEmitCodeWord(value);
    AsmNextToken();
}

// JUMP name: emits a word whose value a later label fills in (a pending reference of the test fixup kind).
void JumpDirective()
{
    // The reference kind has to be set before the name is scanned, because the scan is what meets
    // the undefined name and leaves the pending reference.
    g_Tok.refMode = kTestKind;
    AsmScanToken();
    // An undefined name gives 0 as a placeholder, which the later label overwrites at the same
    // address. A name that is already defined gives its value at once and needs no patching.
    const uint32_t value = g_Tok.token.Kind() == kTokUndefined ? 0 : g_Tok.token.value;
    Note("JUMP", value);
    AsmEmitCodeWord(value);
    AsmNextToken();
}

// MARK: takes no operand.
void MarkDirective()
{
    Note("MARK");
    AsmNextToken();
}

// INC name: assembles another file, as the include directive does.
void IncDirective()
{
    // The name is copied out of the scanner's global pointer before the next token is read and
    // before another file goes through the same reader.
    std::string name;
    if (AsmScanName(kScanWord))
        name = g_NameStart;
    // The rest of the include statement is read before the nested pass starts, so that the
    // including file goes on behind it when control comes back.
    AsmNextToken();
    Note("INC");
    AsmAssembleFile(name.c_str(), kPassSource);
}

// FREF @F: a word whose value the next "@@:" of the file gives (a pending anonymous-label reference of the test
// fixup kind).
void FrefDirective()
{
    // Unlike JUMP, the operand goes through the expression evaluator, which handles "@F" through
    // g_ExprHooks.anonymousLabel. The tests that use FREF set that hook first.
    Note("FREF");
    g_Tok.refMode = kTestKind;
    const ExprValue value = AsmEvalExprCore();
    AsmEmitCodeWord(value.value);
}

// Only opens the block by raising the flag. The rule that just DB may follow, and the pairing of
// bytes, are the pass's work and are what the data block tests look at.
void DbsDirective()
{
    Note("DBS");
    g_DataBlockOpen = 1;
    AsmNextToken();
}

// Lowers the flag again, after which DB and NOP are ordinary statements.
void DbeDirective()
{
    Note("DBE");
    g_DataBlockOpen = 0;
    AsmNextToken();
}

// Reads the operands of a data statement up to the end of the line.
void SkipOperands()
{
    // The loop reads at least once, so the keyword that is current on entry is passed even when no
    // operand follows. It stops with the line end as current token, which is where a finished
    // statement has to leave the reader.
    do
        AsmNextToken();
    while (!AsmTokenIsLineEnd());
}

// The label is the name in front of the data word, or nullptr when the statement has none. No word
// is emitted, so in the data block test the location counter moves only through the NOP.
void DbRoutine(SymbolRecord* label)
{
    Note("DB", 0, label);
    SkipOperands();
}

// Records the call without reserving room or touching the symbol, so whatever happens to a
// declared label around DS is the pass's own doing.
void DsRoutine(SymbolRecord* label)
{
    Note("DS", 0, label);
    SkipOperands();
}

// name LEQU n: the name becomes a value.
void LequRoutine(SymbolRecord* label)
{
    AsmNextToken();
    const uint32_t value = g_Tok.token.value;
    Note("LEQU", value, label);
    // This is the one definition routine here that really changes its symbol: after "SIX LEQU 6"
    // the record has kind kSymEqu and value 6.
    label->StampDefine(kSymEqu, static_cast<int32_t>(value));
    AsmNextToken();
}

// Leaves the symbol's kind, value and flags alone. A test that finds the declared-only flag
// cleared after EQU therefore sees the work of the pass, not of this routine.
void EquRoutine(SymbolRecord* label)
{
    AsmNextToken();
    Note("EQU", g_Tok.token.value, label);
    AsmNextToken();
}

// Like EQU it only records the call, but its row carries 1 where LEQU and EQU carry 0. The test of
// assigned symbols uses SIZEQ and LEQU to show one word accepted and the other refused.
void SizeqRoutine(SymbolRecord* label)
{
    AsmNextToken();
    Note("SIZEQ", g_Tok.token.value, label);
    AsmNextToken();
}

// The text is passed over as raw characters instead of tokens, and it is not stored: a test that
// needs a symbol to have a text puts it into Texts() itself.
void TextEquRoutine(SymbolRecord* label)
{
    Note("TEXTEQU", 0, label);
    AsmSkipRestOfLine();
}

// On entry the current token is the instruction word, and its value is the number of its keyword
// row. For NOP that is 0x1234, the word the tests then find in the image.
void NopEncoder()
{
    Note("NOP", g_Tok.token.value);
    AsmEmitCodeWord(g_Tok.token.value);
    AsmNextToken();
}

// ---- hooks -----------------------------------------------------------------------------------------------------

std::map<const SymbolRecord*, std::string>& Texts()
{
    // The keys are addresses of symbol records, so entries must not outlive the symbols of one
    // test; SetUp clears the map.
    static std::map<const SymbolRecord*, std::string> texts;
    return texts;
}
// Returns nullptr for a symbol without a text. The pointer belongs to the string in the map and is
// good until that entry is changed or the map is cleared.
const char* PassTextOf(const SymbolRecord* symbol)
{
    auto it = Texts().find(symbol);
    return it == Texts().end() ? nullptr : it->second.c_str();
}

std::vector<std::string>& DecoderCalls()
{
    static std::vector<std::string> calls;
    return calls;
}
// A stand-in for the scrambled-include decoder: a file that starts with ".EnCode" holds a block, and its plain
// text is the rest of the file after the marker line.
bool FakeDecoder(const std::string& path, std::string_view text, std::string* plain)
{
    // The path is noted before the marker is looked for, so the list shows the files that were
    // offered, including those without a scrambled block.
    DecoderCalls().push_back(path);
    const std::string bytes(text);
    const std::string marker = ".EnCode\n";
    // The marker must stand at byte 0, and a text shorter than its 8 characters simply compares
    // unequal. Since a scrambled file with a byte-order mark decodes too, the mark must be gone
    // before the text gets here.
    if (bytes.compare(0, marker.size(), marker) != 0)
        return false;
    *plain = bytes.substr(marker.size());
    // True means that a block was found, even if the plain text is empty; the result, not the
    // length of the text, tells an empty source from an unscrambled one.
    return true;
}

std::vector<std::string>& StatusFiles()
{
    static std::vector<std::string> files;
    return files;
}
std::vector<uint32_t>& StatusLines()
{
    static std::vector<uint32_t> lines;
    return lines;
}
void StatusFile(const char* path)
{
    StatusFiles().push_back(path);
}
void StatusLine(uint32_t line)
{
    StatusLines().push_back(line);
}

// A keyword row has one pointer type for both forms of routine, so the ones that take a label are
// stored under the other type. A call is only defined after the pointer has been converted back to
// KeywordLabelRoutine.
KeywordRoutine AsLabelRoutine(KeywordLabelRoutine routine)
{
    return reinterpret_cast<KeywordRoutine>(routine);
}

// The set includes "." and "..", and it is empty when the folder can't be opened. It is meant for
// comparing two states of a folder, where those entries cancel out.
std::set<std::string> FolderEntries(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// The count is higher than the number of files in use: it includes ".", ".." and the descriptor
// that reading the folder itself takes. The surplus is the same in each call, so only two counts
// may be compared, not one count with a fixed number.
int OpenDescriptorCount()
{
    return static_cast<int>(FolderEntries("/proc/self/fd").size());
}

// ---- fixture ---------------------------------------------------------------------------------------------------

class AssemblyPassTest : public SourcePassFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the hook and keyword rows of this class are laid
        // over its state. The lists are static and still hold what an earlier test in the same
        // process left there.
        SourcePassFixture::SetUp();
        g_TokenizerHooks.textOf = PassTextOf;
        Calls().clear();
        Texts().clear();
        DecoderCalls().clear();
        StatusFiles().clear();
        StatusLines().clear();
        InstallRows();
    }

    // Fills the table in the order head, keywords, closing row. The first number sorts the words
    // by how they are used: 7 for directives, 8 for data words that may have a name in front, 6
    // for words that define the name before them, and 5 for instructions. Rows of groups 8 and 6
    // hold label routines and need AsLabelRoutine.
    void InstallRows()
    {
        int n = 0;
        rows_[n++].InitTableHead(-2, -1, "PASSTEST", nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(7, "EMIT", 1, EmitDirective);
        rows_[n++] = KeywordEntry::KeywordRow(7, "JUMP", 1, JumpDirective);
        rows_[n++] = KeywordEntry::KeywordRow(7, "MARK", 1, MarkDirective);
        rows_[n++] = KeywordEntry::KeywordRow(7, "INC", 1, IncDirective);
        rows_[n++] = KeywordEntry::KeywordRow(7, "FREF", 1, FrefDirective);
        rows_[n++] = KeywordEntry::KeywordRow(7, "DBS", 2, DbsDirective);
        rows_[n++] = KeywordEntry::KeywordRow(7, "DBE", 5, DbeDirective);
        // NULLDIR, NULLDATA and HALT have no routine on purpose: they lead the pass to its "is not
        // supported yet" messages, one for each way a keyword is reached.
        rows_[n++] = KeywordEntry::KeywordRow(7, "NULLDIR", 1, nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(8, "DB", 0, AsLabelRoutine(DbRoutine));
        rows_[n++] = KeywordEntry::KeywordRow(8, "DS", 0, AsLabelRoutine(DsRoutine));
        rows_[n++] = KeywordEntry::KeywordRow(8, "NULLDATA", 0, nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(6, "LEQU", 0, AsLabelRoutine(LequRoutine));
        rows_[n++] = KeywordEntry::KeywordRow(6, "EQU", 0, AsLabelRoutine(EquRoutine));
        rows_[n++] = KeywordEntry::KeywordRow(6, "SIZEQ", 1, AsLabelRoutine(SizeqRoutine));
        rows_[n++] = KeywordEntry::KeywordRow(6, "TEXTEQU", 2, AsLabelRoutine(TextEquRoutine));
        rows_[n++] = KeywordEntry::KeywordRow(5, "NOP", 0x1234, NopEncoder);
        rows_[n++] = KeywordEntry::KeywordRow(5, "HALT", 0x4321, nullptr);
        rows_[n++] = KeywordEntry::ClosingRow();
        // 19 of the 24 rows are in use, counting the head and the closing row. Raise the size of
        // rows_ before adding more than five words.
        ASSERT_LE(n, static_cast<int>(sizeof rows_ / sizeof rows_[0]));
        AsmInstallKeywordTable(&rows_[0]);
    }

    // Assembles a file as the build does: outside any recovery point.
    void Assemble(const std::string& path) { AsmAssembleFile(path.c_str(), kPassSource); }

    // Writes MAIN.ASM and assembles it; returns its path.
    std::string AssembleText(const std::string& text)
    {
        // The same name is written on each call, so a second call in one test replaces the first
        // source. The path is returned because the expected messages start with it, as in
        // "<path>(2): ".
        const std::string path = Write("MAIN.ASM", text);
        Assemble(path);
        return path;
    }

    std::vector<std::string> CallNames() const
    {
        std::vector<std::string> names;
        for (const Call& c : Calls())
            names.push_back(c.what);
        return names;
    }

    // Gives nullptr when no symbol of that name has the given kind, so a lookup checks the kind as
    // well as the name.
    SymbolRecord* Symbol(const char* name, int kind) { return AsmFindSymbolOfKind(name, kind); }

    // The table is installed by address; as a member of the fixture it stays alive for the whole
    // test.
    KeywordEntry rows_[24];
};

// ---- labels and directives -------------------------------------------------------------------------------------

TEST_F(AssemblyPassTest, LabelsAndDirectivesRunInOrderAndFillTheImage)
{
    const std::string path = AssembleText("START:  EMIT 5\n        EMIT 6 ; comment\n\nLOOP:   EMIT 7\n");
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_TRUE(PaneLines().empty());
    EXPECT_EQ(g_CodeWords[0], 5);
    EXPECT_EQ(g_CodeWords[1], 6);
    EXPECT_EQ(g_CodeWords[2], 7);
    EXPECT_EQ(g_Emit.locationCounter, 3u);

    // The words lead back to their lines.
    EXPECT_EQ(ImgGetSourceRecord(0)->line, 1u);
    EXPECT_EQ(ImgGetSourceRecord(1)->line, 2u);
    EXPECT_EQ(ImgGetSourceRecord(2)->line, 4u);

    SymbolRecord* start = Symbol("START", kSymCodeLabel);
    // The source spells it LOOP; finding it as "loop" shows that symbol names are looked up
    // without regard to case.
    SymbolRecord* loop = Symbol("loop", kSymCodeLabel);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(start->value, 0);
    EXPECT_EQ(loop->value, 2);
    EXPECT_EQ(AsmPositionLine(start->position), 1u);
    EXPECT_EQ(AsmPositionLine(loop->position), 4u);
    EXPECT_EQ(AsmPositionFile(loop->position), 0u);
    EXPECT_EQ(g_LabelByAddress[2], loop);

    // The label list holds both, newest first.
    EXPECT_EQ(AsmSymbolAt(g_Pass.labelSymbols), loop);
    EXPECT_EQ(AsmSymbolAt(loop->link), start);
    // A link of 0 ends the label list, so START, the first label defined, is its last entry.
    EXPECT_EQ(start->link, 0u);

    ASSERT_EQ(g_AsmSourceFiles.size(), 1u);
    EXPECT_EQ(g_AsmSourceFiles[0], path);
    EXPECT_EQ(g_Pass.sourceSeen, 1);
    EXPECT_EQ(g_Report.asmStopped, 0);
    // The depth is the index of the innermost open recovery point, so -1 means that none is left
    // open after the pass.
    EXPECT_EQ(g_Report.errorJmpStack.depth, -1);
}

// Covers a label with a space behind it, one with the instruction directly behind the colon, and
// one with nothing behind it. L3 gets 2, the address after the two NOP words, although no word is
// emitted there.
TEST_F(AssemblyPassTest, ALabelLeavesTheRestOfItsLineToTheNextStatement)
{
    AssembleText("L1: NOP\nL2:NOP ; both\nL3:\n");
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_TRUE(PaneLines().empty());
    EXPECT_EQ((std::vector<std::string>{"NOP", "NOP"}), CallNames());
    EXPECT_EQ(g_CodeWords[0], 0x1234);
    EXPECT_EQ(g_CodeWords[1], 0x1234);
    EXPECT_EQ(Symbol("L1", kSymCodeLabel)->value, 0);
    EXPECT_EQ(Symbol("L2", kSymCodeLabel)->value, 1);
    EXPECT_EQ(Symbol("L3", kSymCodeLabel)->value, 2);
    EXPECT_EQ(AsmPositionLine(Symbol("L2", kSymCodeLabel)->position), 2u);
}

TEST_F(AssemblyPassTest, ALabelPatchesTheReferencesMadeBeforeIt)
{
    AssembleText("  JUMP FWD\n  EMIT 1\n  JUMP FWD\nFWD: EMIT 2\n  JUMP FWD\n");
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_TRUE(PaneLines().empty());
    // FWD stands at address 3. The words at 0 and 2 were emitted as 0 and patched when the label
    // came; address 4 is missing from the list because that reference needed no patch.
    EXPECT_EQ((std::vector<int32_t>{0, 2}), symtest::AppliedAddresses());
    EXPECT_EQ(g_CodeWords[0], 3);
    EXPECT_EQ(g_CodeWords[1], 1);
    EXPECT_EQ(g_CodeWords[2], 3);
    EXPECT_EQ(g_CodeWords[3], 2);
    EXPECT_EQ(g_CodeWords[4], 3);  // the use after the definition takes the value at once
}

TEST_F(AssemblyPassTest, DefinitionsAndDataWordsGetTheStatementsName)
{
    AssembleText("SIX LEQU 6\n    DB 1, 2\nTAB DB 3\n");
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_TRUE(PaneLines().empty());
    SymbolRecord* six = Symbol("SIX", kSymEqu);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->value, 6);
    ASSERT_EQ(Calls().size(), 3u);
    // LEQU is handed the very record that the symbol table returns for the name, so what the
    // routine stamps is visible to later lookups.
    EXPECT_EQ(Calls()[0].label, six);
    EXPECT_EQ(Calls()[1].what, "DB");
    EXPECT_EQ(Calls()[1].label, nullptr);  // a data word without a name
    // TAB is still of undefined kind because the test's DB routine defines nothing; the pass only
    // creates the record and hands it over.
    EXPECT_EQ(Calls()[2].label, Symbol("TAB", kTokUndefined));
}

// ---- statements that go wrong ----------------------------------------------------------------------------------

struct BadStatement {
    const char* line;
    const char* message;
};

// GoogleTest finds this overload through the type's namespace and uses it to show the parameter;
// without it a failing case would be printed as raw bytes.
void PrintTo(const BadStatement& c, std::ostream* os)
{
    *os << '"' << c.line << '"';
}

class BadStatementTest : public AssemblyPassTest, public ::testing::WithParamInterface<BadStatement> {};

// Each bad statement on line 2 is reported at its line; the statements before and after it are carried out.
TEST_P(BadStatementTest, IsReportedAtItsLineAndTheNextStatementRuns)
{
    const BadStatement& c = GetParam();
    const std::string path = AssembleText(std::string("  MARK\n") + c.line + "\n  MARK\n");
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    // An error in a statement makes the output invalid but does not stop the assembly; only that
    // statement is abandoned.
    EXPECT_EQ(g_Report.asmStopped, 0);
    ASSERT_EQ(PaneLines().size(), 1u) << c.line;
    EXPECT_EQ(PaneLines()[0], path + "(2): " + c.message) << c.line;
    // At least two calls, not exactly two: in cases such as "  EMIT 1 2" and "X LEQU 1 1" the
    // routine itself runs and is recorded before the surplus operand is found. Hence only the
    // first and the last call are compared.
    ASSERT_GE(Calls().size(), 2u);
    EXPECT_EQ(Calls().front().what, "MARK");
    EXPECT_EQ(Calls().back().what, "MARK");
    EXPECT_EQ(Calls().back().line, 3u);
    EXPECT_EQ(g_Report.errorJmpStack.depth, -1);
}

// The cases cover a name followed by no known word, a line that can't start a statement, a
// definition word without a name, surplus operands, keywords without a routine, and statement
// forms that the pass refuses as not supported yet.
INSTANTIATE_TEST_SUITE_P(
    AssemblyPass, BadStatementTest,
    ::testing::Values(BadStatement{"NAME WORD", "Unknown command !!!"},
                      BadStatement{"NAME 12", "Unknown command !!!"},
                      BadStatement{"  42", "Syntax error happen !!!"},
                      BadStatement{"  EQU 5", "Syntax error happen !!!"},
                      BadStatement{"  EMIT 1 2", "Not need char here !!!"},
                      BadStatement{"  MARK extra", "Not need char here !!!"},
                      BadStatement{"X LEQU 1 1", "Not need char here !!!"},
                      BadStatement{"  NULLDIR 1, 2", "The directive 'NULLDIR' is not supported yet"},
                      BadStatement{"  NULLDATA 1", "The directive 'NULLDATA' is not supported yet"},
                      BadStatement{"V NULLDATA 1", "The directive 'NULLDATA' is not supported yet"},
                      BadStatement{"  HALT", "The instruction 'HALT' is not supported yet"},
                      BadStatement{"  ( A )", "Assembling this instruction statement is not supported yet"},
                      BadStatement{"  * 2", "Assembling this instruction statement is not supported yet"},
                      BadStatement{"X = 5 6", "Not need char here !!!"}));

// The kind and flags are written straight into the record of NAME before the pass, so a case needs
// no source that would produce such a symbol.
struct SymbolStatement {
    int kind;
    uint8_t flags;
    const char* line;  // starts with the symbol NAME
    const char* message;
};

void PrintTo(const SymbolStatement& c, std::ostream* os)
{
    *os << "kind " << c.kind << " \"" << c.line << '"';
}

class SymbolStatementTest : public AssemblyPassTest, public ::testing::WithParamInterface<SymbolStatement> {};

// A statement that starts with a symbol of a given kind goes where that kind leads.
TEST_P(SymbolStatementTest, GoesWhereTheSymbolsKindLeads)
{
    const SymbolStatement& c = GetParam();
    // The symbol exists before the first line is read, so the statement meets it as already known
    // instead of creating it.
    SymbolRecord* s = AsmDefineSymbol("NAME");
    s->kind = static_cast<uint8_t>(c.kind);
    s->flags = c.flags;
    const std::string path = AssembleText(std::string(c.line) + "\n  MARK\n");
    ASSERT_EQ(PaneLines().size(), 1u) << c.line;
    EXPECT_EQ(PaneLines()[0], path + "(1): " + c.message) << c.line;
    ASSERT_EQ(Calls().size(), 1u) << c.line;
    EXPECT_EQ(Calls()[0].line, 2u);
}

const char* const kNotAnInstructionYet = "Assembling this instruction statement is not supported yet";
const char* const kMustBeCodeLabel = "The Symbol must be code label !!!";

// The flags matter as much as the kind. Kind 25 with the same line "NAME var" gives the message
// about variable declarations when it is defined, and the one about an undefined struct when it is
// only declared.
INSTANTIATE_TEST_SUITE_P(
    AssemblyPass, SymbolStatementTest,
    ::testing::Values(SymbolStatement{kSymMacro, 0, "NAME 1, 2", "Macro expansion is not supported yet"},
                      SymbolStatement{kSymExpandMacro, 0, "NAME", "Macro expansion is not supported yet"},
                      SymbolStatement{kSymDefine, 0, "NAME", "#DEFINE expansion is not supported yet"},
                      SymbolStatement{24, 0, "NAME var", "A variable declaration is not supported yet"},
                      SymbolStatement{25, 0, "NAME var", "A variable declaration is not supported yet"},
                      SymbolStatement{25, kSymFlagDeclaredOnly, "NAME var", "'var' uses undefined struct 'NAME'"},
                      SymbolStatement{47, 0, "NAME 1", "Calling a PROC is not supported yet"},
                      SymbolStatement{kSymDataLabel, 0, "NAME A", kNotAnInstructionYet},
                      SymbolStatement{kSymDeleted, 0, "NAME DB 1", "Syntax error happen !!!"},
                      SymbolStatement{kSymSegment, 0, "NAME", "The Symbol has been defined !!!"},
                      SymbolStatement{kSymCodeLabel, kSymFlagDeclaredOnly, "NAME = 1", kMustBeCodeLabel},
                      SymbolStatement{kSymCodeLabel, kSymFlagDeclaredOnly, "NAME DB 1", kMustBeCodeLabel},
                      SymbolStatement{kSymEquAssign, 0, "NAME = 1 2", "Not need char here !!!"}));

// The counterpart of the kSymDeleted case above, where DB after a deleted name is a syntax error.
// TEXTEQU is accepted, and it receives the old record rather than a new one.
TEST_F(AssemblyPassTest, ADeletedNameCanBecomeATextAgain)
{
    SymbolRecord* gone = AsmDefineSymbol("GONE");
    gone->kind = kSymDeleted;
    AssembleText("GONE TEXTEQU <X>\n");
    EXPECT_TRUE(PaneLines().empty());
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].what, "TEXTEQU");
    EXPECT_EQ(Calls()[0].label, gone);
}

TEST_F(AssemblyPassTest, ASecondDefinitionOfALabelIsReportedWithTheFirst)
{
    const std::string path = AssembleText("TWICE: EMIT 1\n  MARK\nTWICE: EMIT 2\n  MARK\n");
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    ASSERT_EQ(PaneLines().size(), 2u);
    EXPECT_EQ(PaneLines()[0], path + "(3): The Symbol 'TWICE' has been defined");
    EXPECT_EQ(PaneLines()[1], path + "(1):          see declaration of 'TWICE'");
    EXPECT_EQ(Symbol("TWICE", kSymCodeLabel)->value, 0);
    EXPECT_EQ((std::vector<std::string>{"EMIT", "MARK", "MARK"}), CallNames());
}

TEST_F(AssemblyPassTest, ADeclaredLabelIsDefinedWhereItsColonStands)
{
    SymbolRecord* pub = AsmDefineSymbol("PUB");
    pub->kind = kSymCodeLabel;
    pub->flags = kSymFlagDeclaredOnly;
    AssembleText("  EMIT 1\nPUB: NOP\n");
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_TRUE(PaneLines().empty());
    EXPECT_EQ(pub->kind, kSymCodeLabel);
    EXPECT_EQ(pub->value, 1);
    // Both flags must be gone: with either left set, the record would still be marked as something
    // other than a finished definition.
    EXPECT_EQ(pub->flags & (kSymFlagDeclaredOnly | kSymFlagValueInChain), 0);
    EXPECT_EQ(AsmPositionLine(pub->position), 2u);
    EXPECT_EQ((std::vector<std::string>{"EMIT", "NOP"}), CallNames());
}

TEST_F(AssemblyPassTest, ADeclaredNameOfTheWrongKindIsReported)
{
    SymbolRecord* data = AsmDefineSymbol("BUF");
    data->kind = kSymTypedDataLabel;
    data->flags = kSymFlagDeclaredOnly;
    // In the code segment a declared data label cannot become a code label; EQU defines it.
    const std::string path = AssembleText("BUF: NOP\nBUF EQU 3\n");
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], path + "(1): The Symbol 'BUF' has other type !!!");
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].what, "EQU");
    EXPECT_EQ(Calls()[0].label, data);
    // The test's EQU routine does not touch the flags, so it is the pass that ends the
    // declared-only state.
    EXPECT_EQ(data->flags & kSymFlagDeclaredOnly, 0);
}

TEST_F(AssemblyPassTest, AnAssignedSymbolTakesItsOwnDefinitionWordsAgain)
{
    SymbolRecord* size = AsmDefineSymbol("LEN");
    size->kind = kSymEquAssign;  // the '=' form: the tokenizer reports it as kind 66
    size->value = 3;
    const std::string path = AssembleText("LEN SIZEQ 4\nLEN LEQU 5\n");
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], path + "(2): Need EQU but not find !!!");
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].what, "SIZEQ");
    EXPECT_EQ(Calls()[0].label, size);
}

TEST_F(AssemblyPassTest, LabelsOutsideTheCodeSegmentAreDataLabels)
{
    // A segment kind other than the code segment's, with the counter preset to 0x40, makes the
    // colon define a typed data label at that address.
    g_Emit.segmentKind = 1;
    g_Emit.locationCounter = 0x40;
    AssembleText("COUNT:\nCOUNT:\n");
    SymbolRecord* count = Symbol("COUNT", kSymTypedDataLabel);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->value, 0x40);
    EXPECT_EQ(AsmSymbolAt(g_Pass.labelSymbols), count);
    // The two entries are the error for the second COUNT and the note that leads to the first. The
    // pane's text field holds the message without the "<path>(line): " part.
    ASSERT_EQ(ui.buildPane.size(), 2u);
    EXPECT_EQ(ui.buildPane[0].text, "The Symbol 'COUNT' has been defined");
}

// Tells a declared data label from a defined one. EXT is only declared and may take its room with
// DS; OWN counts as defined, so its DS is refused. Neither refused line reaches its routine, which
// leaves a single call.
TEST_F(AssemblyPassTest, ADeclaredDataLabelTakesItsRoomWithDs)
{
    g_Emit.segmentKind = 1;
    SymbolRecord* ext = AsmDefineSymbol("EXT");
    ext->kind = kSymDataLabel;
    ext->flags = kSymFlagDeclaredOnly;
    SymbolRecord* own = AsmDefineSymbol("OWN");
    own->kind = kSymDataLabel;
    const std::string path = AssembleText("EXT DS 2\nOWN DS 2\nEXT DB 1\n");
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].what, "DS");
    EXPECT_EQ(Calls()[0].label, ext);
    ASSERT_EQ(PaneLines().size(), 2u);
    EXPECT_EQ(PaneLines()[0], path + "(2): The Symbol has been defined !!!");
    EXPECT_EQ(PaneLines()[1], path + "(3): Syntax error happen !!!");
}

TEST_F(AssemblyPassTest, TheExternCheckAfterDsIsReportedWhenTheSizesDiffer)
{
    g_Emit.segmentKind = 1;
    // The hook answers false whatever it is given, so the mismatch does not depend on any real
    // sizes.
    g_PassHooks.externSizeMatches = [](SymbolRecord*) { return false; };
    SymbolRecord* ext = AsmDefineSymbol("EXT");
    ext->kind = kSymTypedVariable;
    ext->flags = kSymFlagDeclaredOnly;
    const std::string path = AssembleText("EXT DS 2\n");
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], path + "(1): The Symbol 'EXT' has other type !!!");
}

// ---- data blocks ---------------------------------------------------------------------------------------------------

TEST_F(AssemblyPassTest, InsideADataBlockOnlyDbAndEmptyStatementsAreAllowed)
{
    // The check is active only once a source has been seen, and the counter is preset so that the
    // pair addresses can be told from a default of 0.
    g_Pass.sourceSeen = 1;
    g_Emit.locationCounter = 0x20;
    const std::string path =
        AssembleText("  DBS\n  DB 1\n\n  ; note\n  NOP\n  DB 2\n  DB 3\n  DBE\n  NOP\n  DB 4\n");
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], path + "(5): Only DB can be used between DBS and DBE !!!");
    // Counts DB 1, DB 2 and DB 3; the DB 4 after DBE is not added.
    EXPECT_EQ(g_Emit.dbPair.count, 3u);
    // Each odd DB starts a pair at the location counter (the NOP moved it on); every DB inside the block pairs
    // its byte.
    std::vector<Call> dbs;
    for (const Call& c : Calls())
        if (c.what == "DB")
            dbs.push_back(c);
    ASSERT_EQ(dbs.size(), 4u);
    // DB 1 starts a pair at 0x20 and DB 2 completes it, so both show 0x20. The reported NOP has
    // moved the counter to 0x21 in between, and there DB 3 starts the next pair.
    const uint32_t pairAddresses[] = {0x20, 0x20, 0x21};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dbs[i].pairMode, 1);
        EXPECT_EQ(dbs[i].pairAddress, pairAddresses[i]) << i;
    }
    // After the block a DB pairs nothing, and a NOP is a statement like any other.
    EXPECT_EQ(dbs[3].pairMode, 0);
    EXPECT_EQ(Calls()[Calls().size() - 2].what, "NOP");
    EXPECT_EQ(Calls()[Calls().size() - 2].line, 9u);
}

TEST_F(AssemblyPassTest, DataBlocksOfAnAsmSourceAreCheckedFromItsFirstStatement)
{
    // The build reset leaves no source seen; the pass over MAIN.ASM marks it at its start, on every build alike.
    AsmResetAssemblyPass();
    EXPECT_EQ(g_Pass.sourceSeen, 0);
    const std::string path = AssembleText("  DBS\n  NOP\n  DB 1\n  DBE\n");
    EXPECT_EQ(g_Pass.sourceSeen, 1);
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], path + "(2): Only DB can be used between DBS and DBE !!!");
}

// The same source as in the test above, under a name that does not end in .ASM. The block is then
// not checked: the NOP passes without a message, and the DB is not paired.
TEST_F(AssemblyPassTest, DataBlocksOfOtherSourcesAreNotChecked)
{
    Assemble(Write("PART.INC", "  DBS\n  NOP\n  DB 1\n  DBE\n"));
    EXPECT_TRUE(PaneLines().empty());
    EXPECT_EQ(g_Emit.dbPair.count, 0u);
    for (const Call& c : Calls())
        EXPECT_EQ(c.pairMode, 0) << c.what;
}

// ---- the end of the pass -------------------------------------------------------------------------------------------

TEST_F(AssemblyPassTest, EndpEndsTheAssemblyAndKeepsTheOutputValid)
{
    // Adds the assembler's own directives, .ENDP among them. The rows of the fixture stay usable
    // beside them, as EMIT shows.
    AsmInstallDirectiveTables();
    AssembleText("  EMIT 1\n  .endp whatever ; comment\n  EMIT 2\n  DBS\n");
    // A stop alone is no error: .ENDP sets asmStopped and asmPassDone but leaves the output valid,
    // whereas the stops caused by missing files also clear asmOutputValid.
    EXPECT_EQ(g_Report.asmStopped, 1);
    EXPECT_EQ(g_Report.asmPassDone, 1);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_TRUE(PaneLines().empty());
    EXPECT_EQ((std::vector<std::string>{"EMIT"}), CallNames());
    EXPECT_EQ(g_Report.errorJmpStack.depth, -1);
}

TEST_F(AssemblyPassTest, ErrorAndEchoTakeTheRestOfTheirLine)
{
    AsmInstallDirectiveTables();
    const std::string path = AssembleText("  ECHO hello ; not shown\n  ERROR bad thing\n  ERROR\n  MARK\n");
    EXPECT_EQ(g_Report.asmStopped, 0);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    ASSERT_EQ(PaneLines().size(), 3u);
    // ECHO prints its text without file or line and keeps the blank in front of the comment; ERROR
    // adds the position, and uses "Error Here" when it has no text of its own.
    EXPECT_EQ(PaneLines()[0], "hello ");
    EXPECT_EQ(PaneLines()[1], path + "(2): bad thing");
    EXPECT_EQ(PaneLines()[2], path + "(3): Error Here");
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].line, 4u);
}

TEST_F(AssemblyPassTest, OpenBlocksAreReportedAtTheEndOfTheSource)
{
    const std::string path = Write("MAIN.ASM", "  MARK\n  MARK\n");
    // Wraps the normal statement handler to push one conditional entry. The depth test keeps the
    // later statements from pushing more, so exactly one block is open when the source ends.
    g_IdeStatementHandler = [] {
        // A block that the source opens and never closes.
        if (AsmCondDepth() == 0)
            AsmCondPushEntry(1);
        AsmProcessStatement();
    };
    Assemble(path);
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].text, "Need ENDIF but not find !!!");
}

TEST_F(AssemblyPassTest, AnonymousReferencesLeftAtTheEndAreReportedAtTheirLines)
{
    AsmInstallDirectiveTables();
    // Without this hook the evaluator would have nothing to resolve "@F" with, and no anonymous
    // reference would become pending.
    g_ExprHooks.anonymousLabel = AsmEvalAnonymousLabel;
    const std::string path = AssembleText("  FREF @F\n  EMIT 1\n  FREF @F\n");
    ASSERT_EQ(PaneLines().size(), 2u);
    EXPECT_EQ(PaneLines()[0], path + "(1): Need @@: / @@.name , but loss !!!");
    EXPECT_EQ(PaneLines()[1], path + "(3): Need @@: / @@.name , but loss !!!");
    // The pool's limit is back at its end, so nothing that was held there for the pending
    // references remains after they have been reported.
    EXPECT_EQ(g_StringPoolLimit, g_StringPool + kStringPoolSize);
    EXPECT_TRUE(symtest::AppliedAddresses().empty());
}

TEST_F(AssemblyPassTest, TheStatusWindowFollowsTheFileAndEveryFiveHundredLines)
{
    g_PassHooks.statusSetFile = StatusFile;
    g_PassHooks.statusSetLine = StatusLine;
    std::string text;
    for (int i = 0; i < 1200; ++i)
        text += "\n";
    const std::string path = AssembleText(text);
    // Of 1200 lines only 500 and 1000 are announced; the end of the file brings no call of its
    // own.
    EXPECT_EQ((std::vector<uint32_t>{500, 1000}), StatusLines());
    ASSERT_FALSE(StatusFiles().empty());
    EXPECT_EQ(StatusFiles().front(), path);
}

// ---- includes ----------------------------------------------------------------------------------------------------

TEST_F(AssemblyPassTest, AnIncludedFileIsFoundWithoutRegardToCaseAndReportsAtItsOwnLines)
{
    const std::string sub = Write("SUB.INC", "SUBL: EMIT 10\n  NAME WORD\n");
    const std::string path = AssembleText("  EMIT 1\n  INC sub.inc\n  EMIT 2\n  NAME2 WORD\n");
    ASSERT_EQ(PaneLines().size(), 2u);
    // The source asks for "sub.inc", but the message shows SUB.INC, the name the file has on disk.
    EXPECT_EQ(PaneLines()[0], sub + "(2): Unknown command !!!");
    EXPECT_EQ(PaneLines()[1], path + "(4): Unknown command !!!");
    ASSERT_EQ(g_AsmSourceFiles.size(), 2u);
    EXPECT_EQ(g_AsmSourceFiles[1], sub);
    SymbolRecord* subl = Symbol("SUBL", kSymCodeLabel);
    ASSERT_NE(subl, nullptr);
    // EMIT 1 in the main file took word 0, so the label at the start of the include gets 1: the
    // location counter runs on across files. Its file number 1 is the index of SUB.INC in
    // g_AsmSourceFiles.
    EXPECT_EQ(subl->value, 1);
    EXPECT_EQ(AsmPositionFile(subl->position), 1u);
    EXPECT_EQ(AsmPositionLine(subl->position), 1u);
    // The including file goes on behind the include line.
    ASSERT_EQ(Calls().size(), 4u);
    EXPECT_EQ(Calls()[3].what, "EMIT");
    EXPECT_EQ(Calls()[3].value, 2u);
    EXPECT_EQ(Calls()[3].line, 3u);
    EXPECT_EQ(Calls()[3].file, 0u);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Assembling files in another folder must leave the process's working directory as it was.
    EXPECT_EQ(std::string(cwd), savedCwd_);
}

TEST_F(AssemblyPassTest, AMissingIncludeStopsTheAssemblyAtTheIncludeLine)
{
    const std::string path = AssembleText("  EMIT 1\n  INC NONE.INC\n  EMIT 2\n");
    EXPECT_EQ(g_Report.asmStopped, 1);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    ASSERT_EQ(PaneLines().size(), 1u);
    // The file as the source wrote it and the full path it was looked for under, as every report of a named file
    // gives them.
    EXPECT_EQ(PaneLines()[0], path + "(2): File not exist, stop compile !!! Failed to open file (NONE.INC, searched as " +
                                  tempDir + "/NONE.INC): No such file or directory");
    EXPECT_EQ((std::vector<std::string>{"EMIT", "INC"}), CallNames());
    EXPECT_EQ(g_Report.errorJmpStack.depth, -1);
}

TEST_F(AssemblyPassTest, AStopInsideAnIncludeEndsTheIncludingPass)
{
    AsmInstallDirectiveTables();
    Write("STOP.INC", "  EMIT 10\n  .ENDP\n  EMIT 11\n");
    AssembleText("  INC STOP.INC\n  EMIT 2\n");
    EXPECT_EQ(g_Report.asmStopped, 1);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    // Neither EMIT 11 behind .ENDP nor EMIT 2 in the main file runs: the stop passes through the
    // include into the pass that called it.
    EXPECT_EQ((std::vector<std::string>{"INC", "EMIT"}), CallNames());
    EXPECT_EQ(Calls()[1].value, 10u);
    EXPECT_EQ(g_Report.errorJmpStack.depth, -1);
}

TEST_F(AssemblyPassTest, AnonymousReferencesAreReportedWhereTheirFileEnds)
{
    // Each file has its own "@@:" sequence: a reference left at the end of an include is reported there, before
    // the including file goes on, and the "@@:" after the include does not take it.
    AsmInstallDirectiveTables();
    g_ExprHooks.anonymousLabel = AsmEvalAnonymousLabel;
    const std::string sub = Write("REF.INC", "  FREF @F\n");
    AssembleText("  INC REF.INC\n@@:\n  MARK\n");
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], sub + "(1): Need @@: / @@.name , but loss !!!");
    EXPECT_EQ((std::vector<std::string>{"INC", "FREF", "MARK"}), CallNames());
    EXPECT_TRUE(symtest::AppliedAddresses().empty());
    // FREF fills word 0, so "@@:" in the main file stands at 1. Had the reference been carried
    // over, the word would have been patched to that; it keeps its placeholder 0.
    EXPECT_EQ(g_CodeWords[0], 0);
}

TEST_F(AssemblyPassTest, AnIncludeLoopStopsWithOverStackAndClosesItsFiles)
{
    // Counted before the first pass opens anything, so that the comparison at the end covers the
    // file of each nested level.
    const int descriptors = OpenDescriptorCount();
    const std::string path = AssembleText("  INC MAIN.ASM\n");
    EXPECT_EQ(g_Report.asmStopped, 1);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    // The innermost pass reports once, and the levels around it unwind without adding messages of
    // their own.
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], path + "(1): Over Stack, Please check your program for loop-include !!!");
    EXPECT_EQ(g_Report.errorJmpStack.depth, -1);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(g_Reader.inputFrame, kNoFrameRecord);
}

TEST_F(AssemblyPassTest, APassStartsWith255RecoveryPointsOpenButNotWith256)
{
    const std::string path = Write("DEEP.ASM", "DEEP: EMIT 1\n");
    // Only the depth number is raised to imitate nesting; no real recovery points lie behind it.
    // As the depth is the top index, 254 leaves room for exactly one more, the point the pass
    // opens for itself.
    g_Report.errorJmpStack.depth = 254;  // 255 points open
    g_Reader.curLine = 7;
    EXPECT_NO_THROW(Assemble(path));
    EXPECT_NE(Symbol("DEEP", kSymCodeLabel), nullptr);
    // The pass closes just its own point and gives back the depth it was started with.
    EXPECT_EQ(g_Report.errorJmpStack.depth, 254);
    EXPECT_EQ(g_Report.asmStopped, 0);

    g_Report.errorJmpStack.depth = 255;  // 256 points open: the pass is refused and the including statement abandoned
    bool abandoned = false;
    // The refusal comes out as an AsmAbandon exception, because the statement to be given up is
    // the including one, whose place the test takes here.
    try {
        Assemble(path);
    } catch (const AsmAbandon&) {
        abandoned = true;
    }
    EXPECT_TRUE(abandoned);
    EXPECT_EQ(g_Report.asmStopped, 1);
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].text, "Over Stack, Please check your program for loop-include !!!");
}

// ---- missing sources -----------------------------------------------------------------------------------------------

TEST_F(AssemblyPassTest, AMissingSourceIsReportedByNameAndReason)
{
    // Only a regular file is a source: a folder, a FIFO or a device (here one that reads as empty) is reported as
    // a missing file is, each with the reason it cannot be read.
    std::filesystem::create_directories(tempDir + "/DIR.ASM");
    std::filesystem::create_symlink("/dev/null", tempDir + "/NULL.ASM");
    // A link that points to itself can't be resolved, so the system answers with its "Too many
    // levels of symbolic links" error.
    std::filesystem::create_symlink(tempDir + "/LOOP.ASM", tempDir + "/LOOP.ASM");
    // Opening a FIFO for reading normally blocks until a writer appears. This case would hang if
    // the kind of file were not looked at before such an open.
    ASSERT_EQ(mkfifo((tempDir + "/FIFO.ASM").c_str(), 0600), 0);
    // The last component has 304 characters, more than the 255 bytes that common Linux file
    // systems allow for one name.
    const std::string longName = tempDir + "/" + std::string(300, 'L') + ".ASM";
    const std::pair<std::string, std::string> cases[] = {
        {tempDir + "/NOPE.ASM", "No such file or directory"},
        {tempDir + "/NOFOLDER/X.ASM", "No such file or directory"},
        {tempDir + "/DIR.ASM", "Is a directory"},
        {tempDir + "/NULL.ASM", "it is a device, not a file"},
        {tempDir + "/FIFO.ASM", "it is a FIFO, not a file"},
        {tempDir + "/LOOP.ASM", "Too many levels of symbolic links"},
        {longName, "File name too long"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        ui.buildPane.clear();
        // A fresh report state for each case: the stop of the case before would otherwise satisfy
        // the checks below or keep the next pass from running.
        g_Report = ReportState{};
        OpenErrFile();
        Assemble(name);
        EXPECT_EQ(g_Report.asmStopped, 1);
        EXPECT_EQ(g_Report.asmOutputValid, 0);
        ASSERT_EQ(ui.buildPane.size(), 1u);
        const std::string text = "Source File " + name + " not found. Failed to open file (" + name + "): " + reason;
        EXPECT_EQ(ui.buildPane[0].text, text);
        // A source that can't be opened has no position to jump to, so the pane entry names no
        // file, though the message text does.
        EXPECT_EQ(ui.buildPane[0].file, "");
        EXPECT_NE(CloseErrFile().find("error : " + text), std::string::npos);
    }
    // A file is not entered into the list unless it could be read, so none of the seven names
    // takes up a file number.
    EXPECT_TRUE(g_AsmSourceFiles.empty());
}

// ---- text substitution -------------------------------------------------------------------------------------------

TEST_F(AssemblyPassTest, ATextNameAtTheStartOfAStatementIsReplacedByItsText)
{
    // TL stands for a label name and TE for a directive. The replacement must therefore happen
    // before the statement is classified, and the text is then read as though it stood in the
    // source.
    SymbolRecord* lbl = AsmDefineSymbol("TL");
    lbl->kind = kSymTextEqu;
    Texts()[lbl] = "HERE";
    SymbolRecord* op = AsmDefineSymbol("TE");
    op->kind = kSymTextEqu;
    Texts()[op] = "EMIT";
    AssembleText("  EMIT 1\nTL: EMIT 2\nTE 9\nTE  8\n");
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_TRUE(PaneLines().empty());
    SymbolRecord* here = Symbol("HERE", kSymCodeLabel);
    ASSERT_NE(here, nullptr);
    // The colon behind TL belongs to the replaced name: the label defined is HERE, at address 1
    // after the first EMIT.
    EXPECT_EQ(here->value, 1);
    EXPECT_EQ(g_CodeWords[0], 1);
    EXPECT_EQ(g_CodeWords[1], 2);
    EXPECT_EQ(g_CodeWords[2], 9);
    EXPECT_EQ(g_CodeWords[3], 8);
    EXPECT_EQ(ImgGetSourceRecord(3)->line, 4u);
}

// The word behind the name has to be looked at before replacing. If T were replaced by its text
// first, EMIT would run and the TEXTEQU routine would not get T as its label.
TEST_F(AssemblyPassTest, ATextNameFollowedByTextEquIsGivenANewText)
{
    SymbolRecord* t = AsmDefineSymbol("T");
    t->kind = kSymTextEqu;
    Texts()[t] = "EMIT";
    AssembleText("T textequ <MARK>\n");
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].what, "TEXTEQU");
    EXPECT_EQ(Calls()[0].label, t);
    EXPECT_TRUE(PaneLines().empty());
}

TEST_F(AssemblyPassTest, ATextThatNamesItselfStopsAfterTwentyRestarts)
{
    SymbolRecord* self = AsmDefineSymbol("SELF");
    self->kind = kSymTextEqu;
    // The replacement is the same name again, so each restart of the statement meets a text name
    // once more. Only the limit on restarts ends it, and that stops the assembly, so the second
    // MARK does not run.
    Texts()[self] = "SELF";
    const std::string path = AssembleText("  MARK\nSELF\n  MARK\n");
    EXPECT_EQ(g_Report.asmStopped, 1);
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], path + "(2): Over TextEqu, Please check your program for loop-textequ !!!");
    EXPECT_EQ((std::vector<std::string>{"MARK"}), CallNames());
    // The input frames opened for the replacement texts are gone, although the statement was cut
    // off in the middle of them.
    EXPECT_EQ(g_Reader.inputFrame, kNoFrameRecord);
}

// ---- scrambled include files -------------------------------------------------------------------------------------

TEST_F(AssemblyPassTest, AScrambledIncludeIsReadFromItsPlainTextAndTheUsersFilesStayAsTheyAre)
{
    g_PassHooks.decodeScrambled = FakeDecoder;
    const std::string scrambled = Write("CHIP.INC", ".EnCode\nPLAIN: EMIT 9\n");
    const std::string usersCopy = "USERS: EMIT 1\n";
    // A file of the user's own with a similar name. It must be neither read in place of the plain
    // text nor overwritten by it, which the USERS label and the bytes compared at the end show.
    Write("CHIP_NoEnC.INC", usersCopy);
    const std::string main = Write("MAIN.ASM", "  INC chip.inc\n");
    // Taken after the sources are written and before the pass, so that any file the assembler
    // leaves behind shows up as a difference.
    const std::set<std::string> before = FolderEntries(tempDir);

    Assemble(main);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_TRUE(PaneLines().empty());
    EXPECT_NE(Symbol("PLAIN", kSymCodeLabel), nullptr);
    EXPECT_EQ(Symbol("USERS", kSymCodeLabel), nullptr);
    EXPECT_EQ(g_CodeWords[0], 9);
    ASSERT_EQ(g_AsmSourceFiles.size(), 2u);
    EXPECT_EQ(g_AsmSourceFiles[1], scrambled);  // messages lead to the file the user wrote
    EXPECT_EQ((std::vector<std::string>{scrambled}), DecoderCalls());

    // Nothing was written or removed beside the sources.
    EXPECT_EQ(FolderEntries(tempDir), before);
    EXPECT_EQ(ReadFileBytes(tempDir + "/CHIP_NoEnC.INC"), usersCopy);
}

TEST_F(AssemblyPassTest, AnIncludeWithoutAScrambledBlockIsReadAsItStands)
{
    g_PassHooks.decodeScrambled = FakeDecoder;
    const std::string plain = Write("PLAIN.INC", "ASIS: EMIT 4\n");
    // Lies beside the plain include under a similar name, and must not be picked up when the
    // decoder reports no block.
    Write("PLAIN_NoEnC.INC", "OTHER: EMIT 5\n");
    Write("B.ASM", "BLBL: EMIT 6\n");
    AssembleText("  INC PLAIN.INC\n  INC B.ASM\n");
    EXPECT_NE(Symbol("ASIS", kSymCodeLabel), nullptr);
    EXPECT_EQ(Symbol("OTHER", kSymCodeLabel), nullptr);
    EXPECT_NE(Symbol("BLBL", kSymCodeLabel), nullptr);
    // Only the .INC file was offered to the decoder.
    EXPECT_EQ((std::vector<std::string>{plain}), DecoderCalls());
}

TEST_F(AssemblyPassTest, AScrambledIncludeWithAnEmptyPlainTextReadsAsAnEmptyFile)
{
    g_PassHooks.decodeScrambled = FakeDecoder;
    // The decoder returns true with an empty text. If that were taken for "no block", the marker
    // line itself would be assembled and reported.
    Write("EMPTY.INC", ".EnCode\n");
    AssembleText("  INC EMPTY.INC\n  MARK\n");
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_TRUE(PaneLines().empty());
    EXPECT_EQ((std::vector<std::string>{"INC", "MARK"}), CallNames());
}

// ---- byte-order marks ------------------------------------------------------------------------------------------------

// Editors put a UTF-8 byte-order mark in front of 8-bit text: it is no part of the source, in a main file or an
// include file, plain or scrambled. UTF-16 text is refused with a message that says so.
TEST_F(AssemblyPassTest, AUtf8ByteOrderMarkIsSkippedAndUtf16IsRefused)
{
    g_PassHooks.decodeScrambled = FakeDecoder;
    // A hex escape runs on as long as hex digits follow, so the text directly behind the mark must
    // not begin with a digit or a letter from A to F; "I", "T" and "." end the escape.
    Write("MARKED.INC", "\xEF\xBB\xBFINCL: EMIT 2\n");
    // The mark stands in front of the marker line, where the decoder would not recognise the block
    // unless the mark had been taken off first.
    Write("SCRAM.INC", "\xEF\xBB\xBF.EnCode\nPLAIN: EMIT 3\n");
    const std::string main = Write("MAIN.ASM", "\xEF\xBB\xBFTOP: EMIT 1\n  INC MARKED.INC\n  INC SCRAM.INC\n");
    Assemble(main);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_TRUE(PaneLines().empty()) << ::testing::PrintToString(PaneLines());
    EXPECT_NE(Symbol("TOP", kSymCodeLabel), nullptr);
    EXPECT_NE(Symbol("INCL", kSymCodeLabel), nullptr);
    EXPECT_NE(Symbol("PLAIN", kSymCodeLabel), nullptr);
    EXPECT_EQ(g_CodeWords[0], 1);
    EXPECT_EQ(g_CodeWords[1], 2);
    EXPECT_EQ(g_CodeWords[2], 3);

    for (const char* mark : {"\xFF\xFE", "\xFE\xFF"}) {
        SCOPED_TRACE(mark[0] == '\xFF' ? "little-endian" : "big-endian");
        // The second round needs a clean state, because the first one has stopped the assembly and
        // left its message in the pane.
        g_Report = ReportState{};
        ui.buildPane.clear();
        // The length 14 is given because the text contains zero bytes that would end a plain C
        // string. "\000" uses all three digits of an octal escape, so the 9 behind it is a
        // character. The body is the same for both marks, so the refusal has to rest on the mark.
        const std::string wide = Write("WIDE.INC", std::string(mark) + std::string("E\0M\0I\0T\0 \0009\0\n\0", 14));
        const std::string path = AssembleText("  EMIT 1\n  INC WIDE.INC\n  EMIT 2\n");
        EXPECT_EQ(g_Report.asmStopped, 1);
        EXPECT_EQ(g_Report.asmOutputValid, 0);
        ASSERT_EQ(PaneLines().size(), 1u);
        EXPECT_EQ(PaneLines()[0], path + "(2): Failed to open file (" + wide +
                                      "): the file is UTF-16 text; the assembler reads 8-bit text (save it as ANSI or "
                                      "UTF-8)");
    }
}

// ---- internal sources ----------------------------------------------------------------------------------------------

TEST_F(AssemblyPassTest, AnInternalSourceCountsItsOwnLines)
{
    const std::string path = Write("CHIPDESC.INC", "  EMIT 1\n  EMIT 2\n");
    // This mode still records source lines for the words, unlike kPassProtectedNoPosition in the
    // next test, whose words carry 0xFFFFFFFF.
    AsmAssembleFile(path.c_str(), kPassInternal);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(ImgGetSourceRecord(0)->line, 1u);
    EXPECT_EQ(ImgGetSourceRecord(1)->line, 2u);
    EXPECT_EQ(g_Pass.sourceSeen, 0);  // not an .ASM file
}

TEST_F(AssemblyPassTest, AProtectedSourceWithoutPositionIsReadFromTheOpenFile)
{
    const std::string body = "  EMIT 3\n  EMIT 4\n";
    // The generator hands out 1, 2, 3 and so on, which makes the encoded bytes the same on each
    // run.
    uint16_t seed = 1;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ScrEncode(reinterpret_cast<const uint8_t*>(body.data()), body.size(), 0x1234,
                          [&seed] { return seed++; }, &bytes));
    const std::string path = Write("PROT.SCR", std::string(bytes.begin(), bytes.end()));
    // Taken before the file is opened, so equal counts at the end prove that the pass closed it.
    const int descriptors = OpenDescriptorCount();
    g_Pass.internalFile = std::fopen(path.c_str(), "rb");
    ASSERT_NE(g_Pass.internalFile, nullptr);
    // The pass reads from the file's current position, so the caller has to move past the header
    // first.
    ASSERT_EQ(std::fseek(g_Pass.internalFile, kScrHeaderSize, SEEK_SET), 0);

    // AsmAssembleFile takes the mode as an argument; the source pass called directly takes it from
    // g_Pass, so it has to be set before the call. The null path makes the pass read the file that
    // is already open.
    g_Pass.mode = kPassProtectedNoPosition;
    AsmAssembleSourcePass(nullptr);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_TRUE(PaneLines().empty());
    EXPECT_EQ(g_CodeWords[0], 3);
    EXPECT_EQ(g_CodeWords[1], 4);
    // Its code carries no source line.
    EXPECT_EQ(ImgGetSourceRecord(0)->line, 0xFFFFFFFFu);
    EXPECT_EQ(ImgGetSourceRecord(1)->line, 0xFFFFFFFFu);
    ASSERT_EQ(g_AsmSourceFiles.size(), 1u);
    EXPECT_EQ(g_AsmSourceFiles[0], kInternalFileName);
    // The pass owned the file and closed it.
    EXPECT_EQ(g_Pass.internalFile, nullptr);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(AssemblyPassTest, APassWithoutPathAndWithoutAnOpenFileIsAMissingSource)
{
    g_Pass.internalFile = nullptr;
    AsmAssembleSourcePass(nullptr);
    EXPECT_EQ(g_Report.asmStopped, 1);
    ASSERT_EQ(ui.buildPane.size(), 1u);
    // No reason follows "not found", in contrast to the cases with a path: here there was no path
    // to open and so no system error to quote.
    EXPECT_EQ(ui.buildPane[0].text, std::string("Source File ") + kInternalFileName + " not found");
}

// ---- the file list -------------------------------------------------------------------------------------------------

TEST_F(AssemblyPassTest, SourceFilesAreRegisteredOnceWithoutRegardToCase)
{
    // The result is the file's index in g_AsmSourceFiles, the number that symbol positions carry.
    // The whole path is compared without regard to case, so "/A/main.asm" gives 0 again and four
    // calls leave two entries.
    EXPECT_EQ(AsmRegisterSourceFile("/a/MAIN.ASM"), 0u);
    EXPECT_EQ(AsmRegisterSourceFile("/a/sub.inc"), 1u);
    EXPECT_EQ(AsmRegisterSourceFile("/A/main.asm"), 0u);
    EXPECT_EQ(AsmRegisterSourceFile("/a/SUB.INC"), 1u);
    EXPECT_EQ(g_AsmSourceFiles.size(), 2u);
}

}  // namespace
