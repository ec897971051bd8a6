// The syntax-driven instruction assembler: statements matched against a chip syntax compiled from the test's own
// .SYM text, with the words each statement must assemble to worked out from that text.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "asm/parse_ring.h"
#include "asm/ram_operand_kinds.h"
#include "asm/symbol_file_load.h"
#include "asm/syntax_fixture.h"
#include "support/param_names.h"

namespace {

using syntest::SyntaxFixture;

// Every record type the compiler writes: groups, a range with a negative minimum, an item of pattern alternatives,
// a named pattern, an `||` item over both, operand kinds, RAM operand words, a 32-bit word, a statement of two
// words, rules, a statement that begins with a character and one that begins with a RAM operand, a name that
// belongs to two groups, and a name that begins statements on its own and as a group member.
const char* const kSyntax =
    "[FUNC_$]\n"
    "H = AA, 8, 0xFF\n"
    "[NAME]\n"
    "REG : R0 ; R1 ; R2 ; R3\n"
    "SH : -4 ~ 3\n"
    "BREG : 0x80 ~ 0x87\n"
    "MODE : + ; - ; * ; /\n"
    "PAIR : REG , REG #: 0 $1:0 $2:2\n"
    "EITHER : MODE || PAIR\n"
    "G1 : AA ; BB\n"
    "G2 : BB ; CC\n"
    "OPS : ADDX ; SUBX\n"
    "[SYNTAX]\n"
    "LD    REG , # CONST     #: DW 1000 $1:8 $2:0\n"
    "SHF   SH                #: DW 2000 $1:0\n"
    "BM    BREG , # CONST    #: DW 3000 $1:8 $2:0\n"
    "BM    CONST , A         #: DW 2F00 $1:0\n"
    "OPX   MODE              #: DW 3000 $1:0\n"
    "OPY   EITHER            #: DW 4000 $1:0\n"
    "GO    ADR_ABS           #: DW 8000 $1:0\n"
    "FAR   ADR_ABS           #: DD 12340000 $1:0\n"
    "TWO   CONST             #: DW 5000 $1:0 \\\n"
    "                        #: DW 6000\n"
    "RLD   RAM_BYTE          #: DW 7000 $1:0\n"
    "BT    BIT_USER          #: DW 7800 $1:0\n"
    "IM    IMM_BYTE          #: DW 7C00 $1:0\n"
    "RULE  CONST             #: DW 0900 $1:0 => NO_BTS0 => JMP_TABLE_JMP\n"
    "( CONST )               #: DW 0A00 $1:0\n"
    "RAM_BYTE , # CONST      #: DW 0 $1:8 $2:0\n"
    "USE   G1                #: DW 0E00 $1:0\n"
    "USE   G2 , #            #: DW 0F00 $1:4\n"
    "OPS   CONST             #: DW 0C00 $1:8 $2:0\n"
    "ADDX  #                 #: DW 0D00\n"
    "NOP                     #: DW 0000\n";

class SyntaxAsmTest : public SyntaxFixture {
protected:
    void SetUp() override
    {
        SyntaxFixture::SetUp();
        LoadSyntax(kSyntax);
    }
};

struct WordCase {
    const char* name;
    const char* statement;
    std::vector<uint16_t> words;
};

class SyntaxWords : public SyntaxAsmTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(SyntaxWords, AssemblesToTheWordsOfItsSyntaxLine)
{
    const WordCase& c = GetParam();
    Assemble(std::string("        ") + c.statement + "\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(g_AsmOutputValid, 1);
    EXPECT_EQ(g_LocationCounter, c.words.size());
    EXPECT_EQ(Words(static_cast<uint32_t>(c.words.size())), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SyntaxWords,
    ::testing::Values(
        // A group member yields its position; the immediate is the CONST field.
        WordCase{"Group", "LD R2, #0x34", {0x1234}},
        // The range -4 ~ 3 with adjustment 0: -1 is the fourth value (3), 3 the last (7), -4 the first (0).
        WordCase{"NegativeRange", "SHF -1", {0x2003}},
        WordCase{"RangeTop", "SHF 3", {0x2007}},
        WordCase{"RangeBottom", "SHF -4", {0x2000}},
        // 0x85 is the sixth value of 0x80 ~ 0x87; 0x88 is no value of it, but another form takes it as a constant.
        WordCase{"PositiveRange", "BM 0x85, #1", {0x3501}},
        WordCase{"NumberOutsideTheRangeOfOneForm", "BM 0x88, A", {0x2F88}},
        // Pattern alternatives are numbered from 0 in the order written.
        WordCase{"PatternAlternative", "OPX *", {0x3002}},
        // EITHER: MODE gives its number, PAIR the word 0 with R1 at bit 0 and R2 at bit 2.
        WordCase{"AlternativeOfAlternatives", "OPY /", {0x4003}},
        WordCase{"AlternativeNamedPattern", "OPY R1, R2", {0x4009}},
        WordCase{"Address", "GO 0x123", {0x8123}},
        // A DD word: the high half first.
        WordCase{"DoubleWord", "FAR 0x0567", {0x1234, 0x0567}},
        // A backslash line adds a second instruction word.
        WordCase{"TwoInstructionWords", "TWO 7", {0x5007, 0x6000}},
        // A statement that begins with '(' starts at the character's entry.
        WordCase{"CharacterEntry", "(0x42)", {0x0A42}},
        // BB is member 1 of G1 and member 0 of G2: the statement takes the reading that completes.
        WordCase{"FirstClassOfTwo", "USE BB", {0x0E01}},
        WordCase{"SecondClassOfTwo", "USE BB, #", {0x0F00}},
        // SUBX is member 1 of OPS, which begins a statement of its own.
        WordCase{"GroupEntry", "SUBX 9", {0x0D09}},
        WordCase{"OwnEntryBesideGroupEntry", "ADDX #", {0x0D00}},
        WordCase{"NoOperands", "NOP", {0x0000}}),
    [](const ::testing::TestParamInfo<WordCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(SyntaxAsmTest, ATwoWordInstructionMarksItsFirstAndSecondWord)
{
    Assemble("        FAR 5\n        NOP\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(ImgGetSourceRecord(0)->state, 3);
    EXPECT_EQ(ImgGetSourceRecord(1)->state, 2);
    EXPECT_EQ(ImgGetSourceRecord(2)->state, 3);
    EXPECT_EQ(ImgGetSourceRecord(1)->line, 1u);
}

TEST_F(SyntaxAsmTest, OperandsOfRamWordsComeFromTheToken)
{
    // A data label reads as a byte variable; its operand is the low byte of its address.
    Define("VAR", kSymDataLabel, 0x10025);
    Define("FLAG", kSymBit, 0x30026);      // bit 3 of 0x26
    Define("IMM", kSymImmediate, 0x5A);
    Assemble("        RLD VAR\n        BT FLAG\n        IM IMM\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(Words(3), (std::vector<uint16_t>{0x7025, 0x7B26, 0x7C5A}));
}

TEST_F(SyntaxAsmTest, AStatementBeginningWithAVariableUsesTheByteEntry)
{
    Define("VAR", kSymDataLabel, 0x10031);
    Assemble("        VAR, #7\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(Words(1), (std::vector<uint16_t>{0x3107}));
}

TEST_F(SyntaxAsmTest, AnArrayElementIsAddedToTheAddress)
{
    // Four elements: the size code in the high half.
    Define("TABLE", kSymDataLabel, 0x40040);
    Assemble("        RLD TABLE[2]\n        RLD TABLE [3]\n        RLD TABLE[4]\n        NOP\n");
    EXPECT_EQ(Words(2), (std::vector<uint16_t>{0x7042, 0x7043}));
    ASSERT_EQ(PaneTexts().size(), 1u);
    EXPECT_EQ(PaneTexts()[0], Text(msg::Over_Range));
    // The bad statement emits nothing; the next one follows it.
    EXPECT_EQ(g_CodeWords[2], 0x0000);
    EXPECT_EQ(g_LocationCounter, 3u);
}

TEST_F(SyntaxAsmTest, RulesOfTheWordAreAppliedInOrder)
{
    Assemble("        RULE 0x12\n");
    EXPECT_EQ(Words(1), (std::vector<uint16_t>{0x0912}));
    // NO_BTS0 is rule 2, JMP_TABLE_JMP rule 5.
    EXPECT_EQ(syntest::AppliedRules(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0x0912u, 2u}, {0x0912u, 5u}}));
}

TEST_F(SyntaxAsmTest, LabelsAndForwardReferencesReachTheField)
{
    RecordingKind(syntest::kAdrAbs14Kind);
    Assemble("BACK:   NOP\n        GO BACK\n        GO AHEAD+1\n        NOP\nAHEAD:  GO AHEAD\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(Words(5), (std::vector<uint16_t>{0x0000, 0x8000, 0x8005, 0x0000, 0x8004}));
}

struct BadCase {
    const char* name;
    const char* source;
    std::vector<std::string> texts;
};

class SyntaxErrors : public SyntaxAsmTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SyntaxErrors, AreReportedAndTheNextStatementFollows)
{
    const BadCase& c = GetParam();
    Assemble(std::string(c.source) + "\n        NOP\n");
    EXPECT_EQ(PaneTexts(), c.texts);
    EXPECT_EQ(g_AsmOutputValid, 0);
    EXPECT_EQ(g_AsmStopped, 0);
    // The NOP after the bad statement is assembled.
    EXPECT_EQ(g_LocationCounter, 1u);
}

const std::string kSyntaxError = k_Messages[msg::Syntax_Error].text;
const std::string kOverRange = k_Messages[msg::Over_Range].text;

INSTANTIATE_TEST_SUITE_P(
    Statements, SyntaxErrors,
    ::testing::Values(
        // A number that only a range item could have taken: its range is what is wrong. The range message
        // names the interval; one that reaches below 0 has no such text and is the plain range message.
        BadCase{"NumberAboveItsRange", "        BM 0x88, #1", {"The value must limit 0x80 - 0x87 !!!"}},
        BadCase{"NumberBelowItsPositiveRange", "        BM 0x7F, #1", {"The value must limit 0x80 - 0x87 !!!"}},
        BadCase{"NumberOutsideItsRange", "        SHF 4", {kOverRange}},
        BadCase{"NumberBelowItsRange", "        SHF -5", {kOverRange}},
        // With a range refused and the rest of the statement wrong as well, the range is still named.
        BadCase{"RangeRefusedAndMoreWrong", "        BM 0x88, #", {"The value must limit 0x80 - 0x87 !!!"}},
        BadCase{"WrongWord", "        LD R4, #1", {kSyntaxError}},
        BadCase{"MissingOperand", "        LD R1,", {kSyntaxError}},
        BadCase{"TooManyTokens", "        NOP NOP", {kSyntaxError}},
        BadCase{"CharacterWithoutEntry", "        ) 5", {kSyntaxError}},
        BadCase{"OperatorWithoutEntry", "        + 5", {kSyntaxError}},
        BadCase{"SecondClassNeedsTheRest", "        USE CC", {kSyntaxError}}),
    CaseNamed{});

class SyntaxWithoutTables : public SyntaxFixture {};

TEST_F(SyntaxWithoutTables, StatementsForTheSyntaxAreSyntaxErrors)
{
    Define("VAR", kSymDataLabel, 0x10031);
    Assemble("        ( 5\n        VAR\n");
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{Text(msg::Syntax_Error), Text(msg::Syntax_Error)}));
    EXPECT_EQ(g_LocationCounter, 0u);
}

// ---- limits ------------------------------------------------------------------------------------------------------

class SyntaxLimits : public SyntaxFixture {};

TEST_F(SyntaxLimits, AThirteenthCapturedValueDropsTheReading)
{
    // Twelve parameters can be placed; a pattern of thirteen compiles with a message, and its image still loads.
    std::string sym = "[NAME]\nB : 0 ~ 1\n[SYNTAX]\nTWELVE";
    for (int i = 0; i < 12; ++i)
        sym += i ? " , B" : " B";
    sym += " #: DW 0";
    for (int i = 1; i <= 12; ++i) {
        // Parameters 10-12 cannot be written as $n:pos (the separator is the character after the first digit),
        // so only nine are placed; the rest stay unplaced, which the compiler reports.
        if (i <= 9)
            sym += " $" + std::to_string(i) + ":" + std::to_string(i - 1);
    }
    sym += "\nTHIRTEEN";
    for (int i = 0; i < 13; ++i)
        sym += i ? " , B" : " B";
    sym += " #: DW 0 $1:0\n";
    LoadSyntax(sym, false);

    Assemble("        TWELVE 1,1,1,1,1,1,1,1,1,1,1,1\n"
             "        THIRTEEN 1,1,1,1,1,1,1,1,1,1,1,1,1\n");
    EXPECT_EQ(g_CodeWords[0], 0x01FF);
    ASSERT_EQ(PaneTexts().size(), 1u);
    EXPECT_EQ(PaneTexts()[0], k_Messages[msg::Syntax_Error].text);
    EXPECT_EQ(g_LocationCounter, 1u);
}

TEST_F(SyntaxLimits, AFullRingFailsTheStatementWithAMessage)
{
    // Forty range items that all take the number 5: forty readings with a value each need more than 64 nodes.
    std::string names = "[NAME]\n";
    std::string statements = "[SYNTAX]\n";
    for (int i = 0; i < 40; ++i) {
        names += "R" + std::to_string(i) + " : " + std::to_string(i % 2) + " ~ 255\n";
        statements += "WIDE R" + std::to_string(i) + " #: DW 0 $1:0\n";
    }
    statements += "NOP #: DW 0000\n";
    LoadSyntax(names + statements);

    Assemble("        WIDE 5\n        NOP\n");
    ASSERT_EQ(PaneTexts().size(), 1u);
    EXPECT_EQ(PaneTexts()[0], "The statement has too many readings for the chip's syntax table !!!");
    EXPECT_EQ(g_AsmStopped, 0);
    EXPECT_EQ(g_LocationCounter, 1u);
    EXPECT_LE(AsmSyntaxRing().usedCount, kRingNodeCount);
}

TEST_F(SyntaxLimits, AGraphThatCirclesFailsTheStatementInsteadOfLooping)
{
    LoadSyntax("[SYNTAX]\nLOOPY #: DW 0001\nNOP #: DW 0000\n");
    SymbolRecord* loopy = AsmFindSymbolOfKind("LOOPY", kSymAlias);
    ASSERT_NE(loopy, nullptr);
    // Its entry becomes an alternative that starts at itself.
    const uint32_t entry = loopy->position;
    ASSERT_LT(entry, g_ChipSyntax.records.size());
    g_ChipSyntax.records[entry] = SyntaxRecord::Typed(entry, kRecAlternative);

    Assemble("        LOOPY\n        NOP\n");
    ASSERT_EQ(PaneTexts().size(), 1u);
    EXPECT_EQ(PaneTexts()[0], "The chip's syntax table leads this statement round in a circle !!!");
    EXPECT_EQ(g_LocationCounter, 1u);
}

TEST_F(SyntaxLimits, AnOperandKindWithoutARoutineIsReported)
{
    // BX_RD is a RAM-attribute kind whose routine the register model installs.
    LoadSyntax("[SYNTAX]\nMOV A , BX_RD #: DW 1E00 $1:0\nNOP #: DW 0000\n");
    ASSERT_GE(g_RamAttributeFirstKind, 10);
    OperandFieldRoutine saved = k_OperandFieldRoutines[g_RamAttributeFirstKind + 4];
    k_OperandFieldRoutines[g_RamAttributeFirstKind + 4] = nullptr;
    Assemble("        MOV A, 0x85\n        NOP\n");
    k_OperandFieldRoutines[g_RamAttributeFirstKind + 4] = saved;
    ASSERT_EQ(PaneTexts().size(), 1u);
    EXPECT_EQ(PaneTexts()[0], "The operand kind 14 of the chip's syntax table has no routine !!!");
    EXPECT_EQ(g_LocationCounter, 1u);
}

TEST_F(SyntaxLimits, AWordIsTriedBeforeTheOperandThatCouldReadIt)
{
    // After MOV both A (a word) and a CONST operand are possible: A goes on as the word, a number as the operand.
    LoadSyntax("[SYNTAX]\nMOV A , # CONST #: DW 2D00 $1:0\nMOV CONST , A #: DW 1F00 $1:0\n");
    Assemble("        MOV A, #3\n        MOV 0x44, A\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(Words(2), (std::vector<uint16_t>{0x2D03, 0x1F44}));
}

// ---- the chip's bank-register and bit-test warnings ----------------------------------------------------------------

TEST_F(SyntaxLimits, WordsThatTheChipRulesWarnAbout)
{
    LoadSyntax("[SYNTAX]\nW CONST(16) #: DW 0 $1:0\n");
    const int32_t savedRbank = ChipAttributes::RBANK_LIMIT;
    const int32_t savedTest = ChipAttributes::B0_B_TS01_LIMIT;
    ChipAttributes::RBANK_LIMIT = 1;
    ChipAttributes::B0_B_TS01_LIMIT = 1;
    // CONST(16): the tests give the value straight through (no fixup kind checks 16-bit fields here).
    Assemble("        W 0x1087\n        W 0x0087\n        W 0x53D2\n        W 0x53D6\n");
    ChipAttributes::RBANK_LIMIT = savedRbank;
    ChipAttributes::B0_B_TS01_LIMIT = savedTest;
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{Text(msg::Bug_RBANK), Text(msg::Not_Support_B0_B_ST01)}));
    // Warnings keep the build's output valid and the words.
    EXPECT_EQ(g_AsmOutputValid, 1);
    EXPECT_EQ(Words(4), (std::vector<uint16_t>{0x1087, 0x0087, 0x53D2, 0x53D6}));
}

}  // namespace

// ---- the node ring ---------------------------------------------------------------------------------------------------

namespace {

int NodeOf(int32_t handle)
{
    return handle - 1;
}

TEST(ParseRing, AllocationGoesRoundFromTheCursor)
{
    CExprNodeRing ring;
    EXPECT_EQ(ring.usedCount, 0);
    ring.cursor = 4;
    const int32_t a = ring.Alloc();
    EXPECT_EQ(NodeOf(a), 5);
    // Node 5 in use, node 6 free.
    ring.cursor = 4;
    EXPECT_EQ(NodeOf(ring.Alloc()), 6);
    ring.cursor = 63;
    EXPECT_EQ(NodeOf(ring.Alloc()), 0);
    EXPECT_EQ(ring.usedCount, 3);
    const RingNode* n = ring.At(a);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->link, 0);
    EXPECT_EQ(n->prev, 0);
    EXPECT_EQ(n->next, 0);
}

TEST(ParseRing, AFullRingRefusesInsteadOfSearchingForever)
{
    CExprNodeRing ring;
    for (int i = 0; i < kRingNodeCount; ++i)
        ASSERT_NE(ring.Alloc(), 0) << i;
    EXPECT_EQ(ring.Alloc(), 0);
    EXPECT_EQ(ring.Link(1, kRingOpPushFront, 7), 0);
    EXPECT_EQ(ring.usedCount, kRingNodeCount);
    // One freed node is found again wherever the cursor stands.
    ring.Free(10);
    EXPECT_EQ(ring.Alloc(), 10);
}

TEST(ParseRing, ChainsAreFreedWholeOrDownToASharedNode)
{
    CExprNodeRing ring;
    const int32_t c = ring.Link(0, kRingOpPushFront, 3);
    const int32_t b = ring.Link(c, kRingOpPushFront, 2);
    const int32_t a = ring.Link(b, kRingOpPushFront, 1);
    EXPECT_EQ(ring.usedCount, 3);
    ring.Release(a, kRingOpFreeChain);
    EXPECT_EQ(ring.usedCount, 0);

    const int32_t tail = ring.Link(ring.Link(0, kRingOpPushFront, 30), kRingOpPushFront, 20);
    const int32_t first = ring.Link(tail, kRingOpPushFront, 10);
    ring.Share(tail);
    const int32_t second = ring.Link(tail, kRingOpPushFront, 11);
    EXPECT_EQ(ring.usedCount, 4);
    ring.ReleaseShared(first);  // the tail stays for the second chain
    EXPECT_EQ(ring.usedCount, 3);
    EXPECT_EQ(ring.At(tail)->value, 20);
    ring.ReleaseShared(second);
    EXPECT_EQ(ring.usedCount, 0);
}

TEST(ParseRing, CopiesAndAlternatives)
{
    CExprNodeRing ring;
    const int32_t chain = ring.Link(ring.Link(0, kRingOpPushFront, 5), kRingOpPushFront, 4);
    const int32_t copy = ring.CopyChain(chain);
    ASSERT_NE(copy, 0);
    EXPECT_NE(copy, chain);
    EXPECT_EQ(ring.At(copy)->value, 4);
    EXPECT_EQ(ring.At(ring.At(copy)->link)->value, 5);
    EXPECT_EQ(ring.usedCount, 4);

    // An alternative inserted after another takes its link and sits between it and its next.
    const int32_t first = ring.Alloc();
    ring.headAlternative = first;
    const int32_t third = ring.Link(first, kRingOpInsertAlternative, 3);
    const int32_t second = ring.Link(first, kRingOpInsertAlternative, 2);
    EXPECT_EQ(ring.At(first)->next, second);
    EXPECT_EQ(ring.At(second)->prev, first);
    EXPECT_EQ(ring.At(second)->next, third);
    EXPECT_EQ(ring.At(third)->prev, second);
    ring.Release(second, kRingOpUnlinkAlternative);
    EXPECT_EQ(ring.At(first)->next, third);
    EXPECT_EQ(ring.At(third)->prev, first);
    ring.Release(first, kRingOpUnlinkAlternative);
    EXPECT_EQ(ring.headAlternative, third);

    // A copy that does not fit leaves nothing behind.
    while (ring.Alloc() != 0) {
    }
    ring.Free(chain);  // one node free, the copy needs two
    const int32_t used = ring.usedCount;
    EXPECT_EQ(ring.CopyChain(copy), 0);
    EXPECT_EQ(ring.usedCount, used);
}

TEST(ParseRing, TheMarkStackHoldsSixtyFourEntries)
{
    CExprNodeRing ring;
    for (uint32_t i = 1; i <= kRingMarkStackSize; ++i)
        ASSERT_TRUE(ring.PushMark(i));
    EXPECT_FALSE(ring.PushMark(99));
    EXPECT_EQ(ring.markDepth, kRingMarkStackSize);
    EXPECT_EQ(ring.PopMark(), static_cast<uint32_t>(kRingMarkStackSize));
    while (ring.markDepth > 0)
        ring.PopMark();
    EXPECT_EQ(ring.PopMark(), 0u);
    ring.Reset();
    EXPECT_EQ(ring.markDepth, 0);
    EXPECT_EQ(ring.usedCount, 0);
}

}  // namespace
