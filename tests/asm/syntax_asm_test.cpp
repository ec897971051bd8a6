// The syntax-driven instruction assembler: statements matched against a chip syntax compiled from the test's own
// .SYM text, with the words each statement must assemble to worked out from that text.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "asm/base/parse_ring.h"
#include "asm/encode/ram_operand_kinds.h"
#include "asm/encode/symbol_file_load.h"
#include "asm/syntax_fixture.h"
#include "chip/register_model.h"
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
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(g_Emit.locationCounter, c.words.size());
    EXPECT_EQ(Words(static_cast<uint32_t>(c.words.size())), c.words);
}

const WordCase kWordCases[] = {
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
        WordCase{"NoOperands", "NOP", {0x0000}},
};

INSTANTIATE_TEST_SUITE_P(
    Forms, SyntaxWords, ::testing::ValuesIn(kWordCases),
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
    EXPECT_EQ(g_Emit.locationCounter, 3u);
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
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_EQ(g_Report.asmStopped, 0);
    // The NOP after the bad statement is assembled.
    EXPECT_EQ(g_Emit.locationCounter, 1u);
}

const std::string kSyntaxError = k_Messages[msg::Syntax_Error].text;
const std::string kOverRange = k_Messages[msg::Over_Range].text;

const BadCase kBadCases[] = {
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
        BadCase{"SecondClassNeedsTheRest", "        USE CC", {kSyntaxError}},
};

INSTANTIATE_TEST_SUITE_P(Statements, SyntaxErrors, ::testing::ValuesIn(kBadCases), CaseNamed{});

// What the last emitted word was (g_Emit.lastEmitState) after instructions of the chip's syntax, as the built-in
// encoders leave it for the same instructions: 1 an ordinary word, 2 a conditional skip (CMPRS, INCS, DECS, INCMS,
// DECMS, BTS0, BTS1, B0BTS0, B0BTS1), 3 an unconditional transfer (JMP, RET, RETI); a transfer that a skip may
// pass over leaves 1. ENDP and the flow compiler read it.
const char* const kEmissionSyntax =
    "[SYNTAX]\n"
    "JMP     ADR_ABS         #: DW 8000 $1:0\n"
    "CALL    ADR_ABS         #: DW C000 $1:0\n"
    "RET                     #: DW 0E00\n"
    "RETI                    #: DW 0F00\n"
    "CMPRS   A , # CONST     #: DW 0600 $1:0\n"
    "CMPRS   A , CONST       #: DW 0700 $1:0\n"
    "INCS    CONST           #: DW 1500 $1:0\n"
    "INCMS   CONST           #: DW 1600 $1:0\n"
    "DECS    CONST           #: DW 2500 $1:0\n"
    "DECMS   CONST           #: DW 2600 $1:0\n"
    "BTS0    CONST           #: DW 5000 $1:0\n"
    "BTS1    CONST           #: DW 5F00 $1:0\n"
    "B0BTS0  CONST           #: DW 7000 $1:0\n"
    "B0BTS1  CONST           #: DW 7F00 $1:0\n"
    "BSET    CONST           #: DW 4800 $1:0\n"
    "MOV     A , # CONST     #: DW 2D00 $1:0\n"
    "FAR     ADR_ABS         #: DD 0E000000 $1:0\n"
    "NOP                     #: DW 0000\n";

struct EmissionCase {
    const char* name;
    const char* source;
    int state;
};

class SyntaxEmissionState : public SyntaxFixture, public ::testing::WithParamInterface<EmissionCase> {};

TEST_P(SyntaxEmissionState, IsLeftByTheLastInstruction)
{
    LoadSyntax(kEmissionSyntax);
    g_Emit.lastEmitState = 0;
    Assemble(GetParam().source);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(g_Emit.lastEmitState, GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, SyntaxEmissionState,
    ::testing::Values(EmissionCase{"Nop", "        NOP\n", 1}, EmissionCase{"Call", "        CALL 5\n", 1},
                      EmissionCase{"BitSet", "        BSET 0x20\n", 1},
                      EmissionCase{"Move", "        MOV A, #1\n", 1}, EmissionCase{"Jump", "        JMP 5\n", 3},
                      EmissionCase{"Return", "        RET\n", 3}, EmissionCase{"InterruptReturn", "        RETI\n", 3},
                      EmissionCase{"CompareImmediate", "        CMPRS A, #1\n", 2},
                      EmissionCase{"CompareMemory", "        CMPRS A, 0x20\n", 2},
                      EmissionCase{"IncrementSkip", "        INCS 0x20\n", 2},
                      EmissionCase{"IncrementMemorySkip", "        INCMS 0x20\n", 2},
                      EmissionCase{"DecrementSkip", "        DECS 0x20\n", 2},
                      EmissionCase{"DecrementMemorySkip", "        DECMS 0x20\n", 2},
                      EmissionCase{"BitTestZero", "        BTS0 0x20\n", 2},
                      EmissionCase{"BitTestOneLast", "        BTS1 0xFF\n", 2},
                      EmissionCase{"BankZeroBitTestZero", "        B0BTS0 0x20\n", 2},
                      EmissionCase{"BankZeroBitTestOneLast", "        B0BTS1 0xFF\n", 2},
                      EmissionCase{"JumpAfterASkip", "        CMPRS A, #1\n        JMP 5\n", 1},
                      EmissionCase{"ReturnAfterASkip", "        INCMS 0x20\n        RET\n", 1},
                      EmissionCase{"WordAfterAJump", "        JMP 5\n        NOP\n", 1},
                      // A two-word instruction is an ordinary one, whatever its first word looks like.
                      EmissionCase{"TwoWords", "        JMP 5\n        FAR 5\n", 1}),
    CaseNamed{});

// The matcher keeps what it learnt of the graph from a statement for the statements of the same shape after it: a
// statement assembles to the same words and gets the same messages when its shape was met before, whatever values
// the statements before it had. Every good statement of the tables above is assembled three times (words are stored
// until the first error), then the good and the bad ones in turn, twice: the first time some of their shapes are
// new, the other times all of them are known.
TEST_F(SyntaxAsmTest, AStatementOfAShapeMetBeforeGivesTheSameWordsAndMessages)
{
    std::string source;
    std::vector<uint16_t> words;
    std::vector<std::string> texts;
    for (int round = 0; round < 3; ++round) {
        for (const WordCase& c : kWordCases) {
            source += std::string("        ") + c.statement + "\n";
            words.insert(words.end(), c.words.begin(), c.words.end());
        }
    }
    const size_t stored = words.size();
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(kWordCases) || i < std::size(kBadCases); ++i) {
            if (i < std::size(kBadCases)) {
                source += std::string(kBadCases[i].source) + "\n";
                texts.insert(texts.end(), kBadCases[i].texts.begin(), kBadCases[i].texts.end());
            }
            if (i < std::size(kWordCases)) {
                source += std::string("        ") + kWordCases[i].statement + "\n";
                words.insert(words.end(), kWordCases[i].words.begin(), kWordCases[i].words.end());
            }
        }
    }
    Assemble(source);
    EXPECT_EQ(PaneTexts(), texts);
    EXPECT_EQ(g_Report.asmStopped, 0);
    EXPECT_EQ(g_Emit.locationCounter, words.size());
    words.resize(stored);
    EXPECT_EQ(Words(static_cast<uint32_t>(stored)), words);
}

class SyntaxWithoutTables : public SyntaxFixture {};

TEST_F(SyntaxWithoutTables, StatementsForTheSyntaxAreSyntaxErrors)
{
    Define("VAR", kSymDataLabel, 0x10031);
    Assemble("        ( 5\n        VAR\n");
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{Text(msg::Syntax_Error), Text(msg::Syntax_Error)}));
    EXPECT_EQ(g_Emit.locationCounter, 0u);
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
    EXPECT_EQ(g_Emit.locationCounter, 1u);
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
    EXPECT_EQ(g_Report.asmStopped, 0);
    EXPECT_EQ(g_Emit.locationCounter, 1u);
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
    EXPECT_EQ(g_Emit.locationCounter, 1u);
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
    EXPECT_EQ(g_Emit.locationCounter, 1u);
}

TEST_F(SyntaxLimits, AWordIsTriedBeforeTheOperandThatCouldReadIt)
{
    // After MOV both A (a word) and a CONST operand are possible: A goes on as the word, a number as the operand.
    LoadSyntax("[SYNTAX]\nMOV A , # CONST #: DW 2D00 $1:0\nMOV CONST , A #: DW 1F00 $1:0\n");
    Assemble("        MOV A, #3\n        MOV 0x44, A\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(Words(2), (std::vector<uint16_t>{0x2D03, 0x1F44}));
}

// A reading that took the token does not take the operand away from a reading that asked for it before: after
// B0MOV both the range of the registers 0x80-0x87 (B0MOV M,#I) and a bank-0 operand (B0MOV M,A) can read 0x80.
TEST_F(SyntaxLimits, EveryReadingGoesOnFromTheNextToken)
{
    LoadSyntax("[NAME]\nB0MOV_REG : 0x80 ~ 0x87\n[SYNTAX]\n"
               "B0MOV A , B0_RD #: DW 2E00 $1:0\n"
               "B0MOV B0_WR , A #: DW 2F00 $1:0\n"
               "B0MOV B0MOV_REG , # CONST #: DW 3000 $1:8 $2:0\n");
    // The bank-0 operands check the chip's registers: the ones the source names are declared.
    for (uint32_t address : {0x80u, 0x85u, 0x87u, 0x90u}) {
        const int index = ChipRegisterIndex(address);
        ChipDeclareRegister(index, kRegKindReadWrite);
        RegisterReadMask[index] = RegisterWriteMask[index] = 0xFF;
    }
    Assemble("        B0MOV 0x80, A\n        B0MOV 0x87, A\n        B0MOV 0x85, #3\n        B0MOV A, 0x80\n"
             "        B0MOV 0x90, A\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(Words(5), (std::vector<uint16_t>{0x2F80, 0x2F87, 0x3503, 0x2E80, 0x2F90}));
    ChipClearRegisterMasks();
}

TEST_F(SyntaxAsmTest, AnArrayNeedsItsIndexAndTheStatementListsItsDataLabels)
{
    SymbolRecord* table = Define("TABLE", kSymDataLabel, 0x40040);
    SymbolRecord* var = Define("VAR", kSymDataLabel, 0x10025);
    Assemble("        RLD VAR\n");
    int count = 0;
    SymbolRecord* const* symbols = AsmSyntaxOperandSymbols(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(symbols[0], var);
    Assemble("        RLD TABLE[1]\n");
    symbols = AsmSyntaxOperandSymbols(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(symbols[0], table);
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());

    // An array without its index.
    Assemble("        RLD TABLE\n        NOP\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Array_Need)});
    EXPECT_EQ(Words(3), (std::vector<uint16_t>{0x7025, 0x7041, 0x0000}));
    EXPECT_EQ(g_Emit.locationCounter, 3u);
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
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(Words(4), (std::vector<uint16_t>{0x1087, 0x0087, 0x53D2, 0x53D6}));
}

}  // namespace

// ---- the node ring ---------------------------------------------------------------------------------------------------

namespace {

int NodeOf(int32_t handle)
{
    return handle - 1;
}

// The values of a chain, first node first.
std::vector<int32_t> ChainValues(const CExprNodeRing& ring, int32_t handle)
{
    std::vector<int32_t> values;
    for (int left = kRingNodeCount; left > 0; --left) {
        const RingNode* n = ring.At(handle);
        if (!n)
            break;
        values.push_back(n->value);
        handle = n->link;
    }
    return values;
}

// The alternatives in list order: each one's value chain.
std::vector<std::vector<int32_t>> Alternatives(const CExprNodeRing& ring)
{
    std::vector<std::vector<int32_t>> all;
    for (int32_t a = ring.headAlternative; a && all.size() < kRingNodeCount; a = ring.At(a)->next)
        all.push_back(ChainValues(ring, ring.At(a)->value));
    return all;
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

TEST(ParseRing, BeginMakesOneReadingThatTheFirstRoundSelects)
{
    CExprNodeRing ring;
    ring.Reset();
    const int32_t v = ring.Begin(77);
    ASSERT_NE(v, 0);
    EXPECT_EQ(ring.usedCount, 2);
    EXPECT_EQ(ring.NextAlternative(), 77);
    EXPECT_NE(ring.currentAlternative, 0);
    // Nothing accepted in its round: the next selection drops it, and none is left.
    EXPECT_EQ(ring.NextAlternative(), 0);
    EXPECT_EQ(ring.currentAlternative, 0);
    EXPECT_EQ(ring.headAlternative, 0);
    EXPECT_EQ(ring.usedCount, 0);
}

TEST(ParseRing, AThreeNodeChainIsFreedWhole)
{
    CExprNodeRing ring;
    const int32_t chain = ring.Link(ring.Link(ring.Link(0, kRingOpPushFront, 3), kRingOpPushFront, 2),
                                    kRingOpPushFront, 1);
    EXPECT_EQ(ChainValues(ring, chain), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(ring.usedCount, 3);
    ring.Release(chain, kRingOpFreeChain);
    EXPECT_EQ(ring.usedCount, 0);
}

// The first value of a round goes into the reading itself, each later one into a new reading before it whose chain
// shares what the two had captured before; releasing one chain stops at the shared part.
TEST(ParseRing, ReadingsThatBranchShareTheirEarlierValues)
{
    CExprNodeRing ring;
    ring.Begin(10);
    ASSERT_EQ(ring.NextAlternative(), 10);
    const int32_t reading = ring.currentAlternative;
    EXPECT_EQ(ring.AddValueWithLink(20, 5), reading);  // captures 5, goes on at 20
    EXPECT_EQ(ring.NextAlternative(), 0);               // the round is over; the reading stays
    ASSERT_EQ(ring.NextAlternative(), 20);
    EXPECT_EQ(ring.AddValue(30), reading);
    const int32_t other = ring.AddValueWithLink(40, 6);
    ASSERT_NE(other, 0);
    EXPECT_NE(other, reading);
    EXPECT_EQ(ring.headAlternative, other);  // before the reading of the round
    ring.NextAlternative();
    EXPECT_EQ(Alternatives(ring), (std::vector<std::vector<int32_t>>{{40, 6, 5}, {30, 5}}));
    // 2 alternatives, 30 and its sibling 6 over the shared 5, and 40.
    EXPECT_EQ(ring.usedCount, 6);
    const int32_t shared = ring.At(ring.At(reading)->value)->link;
    ring.Release(ring.At(other)->value, kRingOpReleaseValues);
    EXPECT_EQ(ring.usedCount, 4);
    EXPECT_EQ(ChainValues(ring, ring.At(reading)->value), (std::vector<int32_t>{30, 5}));
    EXPECT_EQ(ring.At(shared)->value, 5);
    ring.Release(ring.At(reading)->value, kRingOpReleaseValues);
    EXPECT_EQ(ring.usedCount, 2);  // the two alternative nodes
}

TEST(ParseRing, EachReadingThatAcceptsKeepsACopyOfTheCurrentStack)
{
    CExprNodeRing ring;
    ring.Begin(1);
    ASSERT_EQ(ring.NextAlternative(), 1);
    ASSERT_TRUE(ring.PushMark(0, 100));
    ASSERT_TRUE(ring.PushMark(7, 200));
    EXPECT_EQ(ChainValues(ring, ring.currentStack), (std::vector<int32_t>{200, 100}));
    EXPECT_EQ(ring.marks[0], kRingMarkDropsTop);
    EXPECT_EQ(ring.marks[1], 7u | kRingMarkDropsTop);
    const int32_t first = ring.AddValue(2);
    const int32_t second = ring.AddValue(3);
    EXPECT_EQ(ChainValues(ring, ring.At(first)->link), (std::vector<int32_t>{200, 100}));
    EXPECT_EQ(ChainValues(ring, ring.At(second)->link), (std::vector<int32_t>{200, 100}));
    EXPECT_NE(ring.At(first)->link, ring.At(second)->link);
    // Popping goes back: each mark with the bit drops the node pushed with it; the first mark is 0 and is
    // passed over.
    EXPECT_EQ(ring.PopMark(), 7u);
    EXPECT_EQ(ChainValues(ring, ring.currentStack), (std::vector<int32_t>{100}));
    EXPECT_EQ(ring.PopMark(), 0u);
    EXPECT_EQ(ring.currentStack, ring.savedStack);
    EXPECT_EQ(ring.markDepth, 0);
    // The round's end keeps both readings and frees nothing of theirs.
    ring.NextAlternative();
    ring.NextAlternative();
    EXPECT_EQ(Alternatives(ring), (std::vector<std::vector<int32_t>>{{3}, {2}}));
    EXPECT_EQ(ring.usedCount, 2 + 2 + 2 * 2);
}

TEST(ParseRing, PushValuePushesOnlyAMarkThatIsNotZeroAndTheStackHoldsSixtyFour)
{
    CExprNodeRing ring;
    ring.Begin(1);
    ring.NextAlternative();
    EXPECT_TRUE(ring.PushValue(0));
    EXPECT_EQ(ring.markDepth, 0);
    for (uint32_t i = 1; i <= kRingMarkStackSize; ++i)
        ASSERT_TRUE(ring.PushValue(i));
    EXPECT_FALSE(ring.PushValue(99));
    EXPECT_FALSE(ring.PushMark(99, 1));
    EXPECT_EQ(ring.markDepth, kRingMarkStackSize);
    EXPECT_EQ(ring.PopMark(), static_cast<uint32_t>(kRingMarkStackSize));
    while (ring.markDepth > 0)
        ring.PopMark();
    EXPECT_EQ(ring.PopMark(), 0u);
    ring.Reset();
    EXPECT_EQ(ring.markDepth, 0);
    EXPECT_EQ(ring.usedCount, 0);
}

// The end of a sub-graph goes on at the record on top of the stack, as a reading after the current one (it reads the
// same token), with the values given in front of a copy of the rest.
TEST(ParseRing, PopReturnRecordContinuesAtTheTopOfTheStack)
{
    CExprNodeRing ring;
    ring.Begin(1);
    ring.NextAlternative();
    const int32_t tail = ring.Link(ring.Link(0, kRingOpPushFront, 8), kRingOpPushFront, 9);
    ASSERT_TRUE(ring.PushMark(0, 50));
    ASSERT_TRUE(ring.PushMark(0, 60));
    EXPECT_EQ(ring.PopReturnRecord(tail, 42, 0), 60);
    const int32_t cont = ring.At(ring.currentAlternative)->next;
    ASSERT_NE(cont, 0);
    EXPECT_EQ(ChainValues(ring, ring.At(cont)->value), (std::vector<int32_t>{60, 42, 9, 8}));
    EXPECT_EQ(ChainValues(ring, ring.At(cont)->link), (std::vector<int32_t>{50}));
    EXPECT_EQ(ring.PopReturnRecord(0, 42, 43), 60);
    EXPECT_EQ(ChainValues(ring, ring.At(ring.At(ring.currentAlternative)->next)->value),
              (std::vector<int32_t>{60, 42, 43}));
    // Without a return record there is nothing to go on at.
    ring.PopMark();
    EXPECT_EQ(ring.PopReturnRecord(0, 1, 0), -1);
    // The next selection is the first continuation, with the same token.
    EXPECT_EQ(ring.NextAlternative(), 60);
}

TEST(ParseRing, SetFirstValueFillsTheFirstTwoNodes)
{
    CExprNodeRing ring;
    ring.Begin(1);
    ring.NextAlternative();
    ring.AddValueWithLink(2, 3);
    ring.NextAlternative();
    ASSERT_EQ(ring.NextAlternative(), 2);
    EXPECT_TRUE(ring.SetFirstValue(4, 5));
    EXPECT_EQ(ChainValues(ring, ring.FirstValueNode()), (std::vector<int32_t>{4, 5}));
    EXPECT_NE(ring.acceptedChain, 0);
}

TEST(ParseRing, ACopyThatDoesNotFitLeavesNothingBehind)
{
    CExprNodeRing ring;
    const int32_t chain = ring.Link(ring.Link(0, kRingOpPushFront, 5), kRingOpPushFront, 4);
    const int32_t copy = ring.CopyChain(chain);
    ASSERT_NE(copy, 0);
    EXPECT_NE(copy, chain);
    EXPECT_EQ(ChainValues(ring, copy), (std::vector<int32_t>{4, 5}));
    while (ring.Alloc() != 0) {
    }
    ring.Free(chain);  // one node free, the copy needs two
    const int32_t used = ring.usedCount;
    EXPECT_EQ(ring.CopyChain(copy), 0);
    EXPECT_EQ(ring.usedCount, used);
}

}  // namespace
