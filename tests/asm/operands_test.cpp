// Operand forms: bit operands, definition values, the operand-field routines and the anonymous and named local
// labels.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "asm/syntax_fixture.h"
#include "support/param_names.h"

namespace {

using syntest::SyntaxFixture;

// The instruction the label tests jump with: ADR_ABS of 14 bits at bit 0.
const char* const kJumpSyntax = "[SYNTAX]\nGO ADR_ABS #: DW 8000 $1:0\nNOP #: DW 0000\n";

// What one evaluation left behind.
struct Eval {
    // Assigned only when the evaluator returns, so it keeps its initial state if the statement was
    // abandoned. The same holds for field.
    ExprValue value;
    uint32_t field = 0;
    // The result of AsmWithRecovery: non-zero when the evaluation was given up part-way.
    int abandoned = 0;
    std::vector<std::string> texts;
};

// Runs one evaluator at a time on a piece of source text. Field, Bit and Equ choose the evaluator,
// and Run supplies the input, the recovery point and the collected messages.
class OperandTest : public SyntaxFixture {
protected:
    // Makes `source` the input, as the operand part of a statement whose first operand token is still to be read.
    void Feed(const std::string& source)
    {
        // Replaces the whole list, so a test can evaluate several sources one after another.
        g_AsmSourceFiles = {FeedOperandSource(source, "op")};
    }

    // Clears the pane first, so texts holds the messages of this evaluation alone. Run itself
    // resets nothing else: a location counter or report flag set by the test beforehand is meant
    // to reach the evaluator.
    template <class Body>
    Eval Run(const std::string& source, Body&& body)
    {
        Feed(source);
        ui.buildPane.clear();
        Eval e;
        e.abandoned = AsmWithRecovery([&] { body(e); });
        e.texts = PaneTexts();
        return e;
    }

    // An operand-field routine of kind `kind` and width `width`, started as the assembler starts it: with the
    // operand's first token read.
    Eval Field(const std::string& source, int kind, uint32_t width)
    {
        return Run(source, [kind, width](Eval& e) {
            // The field routines expect the first token to be read already, whereas Bit and Equ
            // call their evaluators straight away.
            AsmNextToken();
            e.field = k_OperandFieldRoutines[kind](width);
        });
    }

    Eval Bit(const std::string& source, int kind = 0)
    {
        return Run(source, [kind](Eval& e) { e.value = AsmEvalBitOperand(kind); });
    }

    Eval Equ(const std::string& source)
    {
        return Run(source, [](Eval& e) { e.value = AsmEvalEquValue(); });
    }
};

// ---- definition values -------------------------------------------------------------------------------------------

struct EquCase {
    const char* name;
    const char* source;
    // Kind and value are compared only for cases that are not abandoned; the abandoned rows just
    // carry 0.
    int kind;
    uint32_t value;
    std::vector<int> messages;  // ids, in order
    bool abandoned;
};

class EquValues : public OperandTest, public ::testing::WithParamInterface<EquCase> {};

TEST_P(EquValues, GiveTheirKindValueAndMessages)
{
    const EquCase& c = GetParam();
    Define("FLAGS", kSymSysRegister, 0x86);
    // A bit value holds the bit number from bit 16 upwards and the address below it, so 0x20031 is
    // bit 2 of address 0x31.
    Define("RBIT", kSymBit, 0x20031);
    Define("LATER", kSymUndefined, 0);
    const Eval e = Equ(c.source);
    std::vector<std::string> texts;
    for (int id : c.messages)
        texts.push_back(Text(id));
    EXPECT_EQ(e.texts, texts);
    EXPECT_EQ(e.abandoned != 0, c.abandoned);
    // An abandoned evaluation never assigned its value, so there is nothing to compare.
    if (!c.abandoned) {
        EXPECT_EQ(e.value.Kind(), c.kind);
        EXPECT_EQ(e.value.value, c.value);
    }
}

// 0x86.3 becomes 3 << 16 | 0x86 = 0x30086. FLAGS.3 has the same value but another kind, because
// its address comes from a system register symbol. Bit numbers end at 7. Not every message
// abandons the statement: #300 is reported and still yields 300, and an empty definition is
// reported and yields the undefined kind.
INSTANTIATE_TEST_SUITE_P(
    Values, EquValues,
    ::testing::Values(
        EquCase{"RegisterBit", "0x86.3", kSymBit, 0x30086, {}, false},
        EquCase{"SystemRegisterBit", "FLAGS.3", kSymSysRegBits, 0x30086, {}, false},
        EquCase{"BitEight", "0x86.8", 0, 0, {msg::Over_Bit2_Range}, true},
        EquCase{"BlankBeforeDot", "0x86 .3", 0, 0, {msg::Detrop_Space}, true},
        EquCase{"BlankAfterDot", "0x86. 3", kSymBit, 0x30086, {}, false},
        // 128 bytes of RAM: 0x90 is a system register, 0x7F user RAM, 0x100 beyond both.
        EquCase{"SystemRegisterArea", "0x90.1", kSymBit, 0x10090, {}, false},
        EquCase{"LastRamByte", "0x7F.1", kSymBit, 0x1007F, {}, false},
        EquCase{"BeyondRam", "0x100.1", 0, 0, {msg::Over_Bit1_Range}, true},
        EquCase{"ImmediateTooBig", "#300", kSymImmediate, 300, {msg::Over_Imm_Range}, false},
        EquCase{"Immediate", "#30", kSymImmediate, 30, {}, false},
        EquCase{"Expression", "5+2", kSymEqu, 7, {}, false},
        EquCase{"SystemRegister", "FLAGS", kSymSysRegister, 0x86, {}, false},
        EquCase{"BitSymbol", "RBIT", kSymBit, 0x20031, {}, false},
        EquCase{"NothingAfterIt", "", kSymUndefined, 0, {msg::EQU_Fail}, false}),
    CaseNamed{});

TEST_F(OperandTest, AnUndefinedNameGivesAValueOfKind40)
{
    const Eval e = Equ("NOWHERE");
    EXPECT_EQ(e.value.Kind(), kSymUndefined);
    ASSERT_EQ(e.texts.size(), 1u);
    EXPECT_EQ(e.texts[0], "\"NOWHERE\" is Undefine !!!");
}

TEST_F(OperandTest, ASystemRegisterBitIsCheckedByTheChipModel)
{
    // Static because the hook lambda captures nothing and could not reach a local otherwise. It
    // survives the test, hence the clear before use.
    static std::vector<uint32_t> checked;
    checked.clear();
    g_OperandHooks.checkRegisterBit = [](uint32_t address, uint32_t bit) { checked.push_back(address << 8 | bit); };
    Equ("0x90.1");
    Equ("0x7F.2");
    // Only 0x90 reaches the hook, packed as 0x90 << 8 | 1 = 0x9001; 0x7F is user RAM and is not
    // passed on.
    EXPECT_EQ(checked, (std::vector<uint32_t>{0x9001}));
    // While this flag is set the hook is not called, so the count below stays at 1. The flag is
    // global and is put back right after the evaluation.
    g_CurrentChip.loadingChipInc = 1;
    Equ("0x91.1");
    g_CurrentChip.loadingChipInc = 0;
    EXPECT_EQ(checked.size(), 1u);
}

// ---- bit operands ------------------------------------------------------------------------------------------------

TEST_F(OperandTest, BitOperands)
{
    Define("FLAGS", kSymSysRegister, 0x86);
    Define("RBIT", kSymBit, 0x20031);

    Eval e = Bit("0x86.3");
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(e.value.Kind(), kSymBit);
    EXPECT_EQ(e.value.value, 0x30086u);
    // The last operand value is the bare address without the bit number; for RBIT below that is
    // 0x31 out of 0x20031.
    EXPECT_EQ(g_Expr.lastOperandValue, 0x86u);

    e = Bit("FLAGS.7");
    EXPECT_EQ(e.value.Kind(), kSymSysRegBits);
    EXPECT_EQ(e.value.value, 0x70086u);

    e = Bit("RBIT");
    EXPECT_EQ(e.value.Kind(), kSymBit);
    EXPECT_EQ(e.value.value, 0x20031u);
    EXPECT_EQ(g_Expr.lastOperandValue, 0x31u);

    // Still 0 after the bits at 0x86 and 0x31, so it is the address 0x123 that sets the flag.
    EXPECT_EQ(g_HighRamBitSeen, 0);
    e = Bit("0x123.1");
    // A bit operand accepts this address, while a definition value rejects 0x100.1 as out of
    // range.
    EXPECT_EQ(e.value.value, 0x10123u);
    EXPECT_EQ(g_HighRamBitSeen, 1);

    e = Bit("0x86");
    EXPECT_EQ(e.texts, std::vector<std::string>{Text(msg::Need_Bit)});
    EXPECT_NE(e.abandoned, 0);
    e = Bit("0x86 .1");
    EXPECT_EQ(e.texts, std::vector<std::string>{Text(msg::Detrop_Space)});
    e = Bit("0x86.9");
    EXPECT_EQ(e.texts, std::vector<std::string>{Text(msg::Over_Bit2_Range)});
}

TEST_F(OperandTest, AnErrorInTheAddressGivesABitOfValueZero)
{
    // The unclosed parenthesis is reported, but the evaluation goes on and returns a usable bit of
    // value 0 instead of abandoning the statement.
    const Eval e = Bit("(1.2");
    EXPECT_EQ(e.abandoned, 0);
    EXPECT_EQ(e.value.Kind(), kSymBit);
    EXPECT_EQ(e.value.value, 0u);
    EXPECT_FALSE(e.texts.empty());
}

// ---- operand fields ------------------------------------------------------------------------------------------------

struct FieldCase {
    const char* name;
    const char* source;
    int kind;
    uint32_t width;
    // Compared only when no message is expected.
    uint32_t field;
    int message;  // 0: none
};

// The relative field kinds (67 + width) as the fixup kinds make them: the value less the location counter.
void RelativeCheck(ExprValue& value)
{
    // Sees the counter as the field routine has set it for the moment, so 0x12 gives 2 at counter
    // 0x10 but 1 when the routine has raised the counter to 0x11.
    value.value -= g_Emit.locationCounter;
}

class Fields : public OperandTest, public ::testing::WithParamInterface<FieldCase> {
protected:
    void SetUp() override
    {
        OperandTest::SetUp();
        // The kind number includes the width, so this check serves 8-bit relative fields only; a
        // relative case of another width would need its own registration.
        FixupKindReg(67 + 8, RelativeCheck, nullptr, nullptr);
    }
};

TEST_P(Fields, ReturnTheirFieldValue)
{
    const FieldCase& c = GetParam();
    // The expected results of the relative cases are worked out from this counter.
    g_Emit.locationCounter = 0x10;
    const Eval e = Field(c.source, c.kind, c.width);
    if (c.message) {
        EXPECT_EQ(e.texts, std::vector<std::string>{Text(c.message)});
    } else {
        EXPECT_TRUE(e.texts.empty()) << e.texts[0];
        EXPECT_EQ(e.field, c.field);
    }
    // The location counter is where it was, whatever the field did to it.
    EXPECT_EQ(g_Emit.locationCounter, 0x10u);
}

// An 8-bit IntOffset takes signed and unsigned values alike: -3 gives 0xFD and 200 stays 200,
// while -129 and 256 are out of range. For the relative kinds 0x12 - 0x10 is 2: AdrOfs1 returns
// that and AdrOfs0 one more. The Adr1 forms measure from a counter one higher, so Adr1Ofs1 returns
// 1 and Adr1Ofs0 returns 2.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Fields,
    ::testing::Values(
        FieldCase{"Const", "0x5A", 0, 8, 0x5A, 0},
        FieldCase{"IntOffset", "200", 1, 8, 200, 0},
        FieldCase{"IntOffsetNegative", "-3", 1, 8, 0xFD, 0},
        FieldCase{"IntOffsetLowest", "-128", 1, 8, 0x80, 0},
        FieldCase{"IntOffsetTooLow", "-129", 1, 8, 0, msg::Over_Range},
        FieldCase{"IntOffsetTooHigh", "256", 1, 8, 0, msg::Over_Range},
        FieldCase{"IntOffsetOtherOperator", "*3", 1, 8, 0, msg::Syntax_Error},
        FieldCase{"AdrAbs", "0x123", 2, 14, 0x123, 0},
        // Relative fields: the test registers a check that makes the value relative to the location counter.
        FieldCase{"AdrOfs0", "0x12", 3, 8, 3, 0},
        FieldCase{"AdrOfs1", "0x12", 4, 8, 2, 0},
        FieldCase{"Adr1Ofs0", "0x12", 6, 8, 2, 0},
        FieldCase{"Adr1Ofs1", "0x12", 7, 8, 1, 0},
        FieldCase{"Adr1Abs", "0x40", 5, 8, 0x40, 0},
        FieldCase{"Adr2Abs", "0x41", 8, 8, 0x41, 0},
        FieldCase{"Adr3Abs", "0x42", 9, 8, 0x42, 0}),
    CaseNamed{});

TEST_F(OperandTest, LaterWordFieldsRaiseTheLocationCounterWhileTheyAreEvaluated)
{
    static uint32_t seen = 0;
    // Absolute fields of width 8 pass through this kind, so the check can note the counter in the
    // middle of an evaluation. The variable is static because the lambda captures nothing.
    FixupKindReg(76 + 8, [](ExprValue&) { seen = g_Emit.locationCounter; }, nullptr, nullptr);
    g_Emit.locationCounter = 0x20;
    // Pairs each absolute field kind with its expected raise: 0 for AdrAbs, then 1, 2 and 3 for
    // Adr1Abs, Adr2Abs and Adr3Abs.
    for (const auto& [kind, raise] : std::vector<std::pair<int, uint32_t>>{{2, 0}, {5, 1}, {8, 2}, {9, 3}}) {
        // Cleared each time, so a check that did not run cannot pass on the value of the round
        // before.
        seen = 0;
        Field("1", kind, 8);
        EXPECT_EQ(seen, 0x20u + raise) << kind;
        EXPECT_EQ(g_Emit.locationCounter, 0x20u);
    }
    // After an error of the build the counter is left alone.
    g_Report.asmOutputValid = 0;
    // Kind 9 would otherwise show 0x23, which is also what the last round left in seen, so 0x20
    // proves that the check ran and the raise was skipped.
    Field("1", 9, 8);
    EXPECT_EQ(seen, 0x20u);
}

TEST_F(OperandTest, AnAdr1Ofs0FieldTwoWordsAheadYieldsTwo)
{
    FixupKindReg(67 + 8, RelativeCheck, nullptr, nullptr);
    g_Emit.locationCounter = 10;
    // The counter is raised to 11 during the evaluation, 12 - 11 is 1, and the Ofs0 form adds one,
    // which gives 2.
    const Eval e = Field("12", 6, 8);
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(e.field, 2u);
    EXPECT_EQ(g_Emit.locationCounter, 10u);
}

TEST_F(OperandTest, ConstMarksTheWordAsBankZeroAndIntOffsetTakesHalvesOfDataLabels)
{
    // Starts from a non-zero value so that the write of 0 can be seen.
    g_Emit.operandHighPart = 0xFFFF;
    Field("7", 0, 8);
    EXPECT_EQ(g_Emit.operandHighPart, 0);

    Define("DLAB", kSymDataLabel, 0x10034);
    // The ^ operator on a data label picks the low half here: 0x10034 gives 0x34.
    Eval e = Field("^DLAB", 1, 16);
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(e.field, 0x34u);
    // A plain number has no halves to take. The error is reported, yet the field routine returns 0
    // and the statement is not abandoned.
    e = Field("^5", 1, 16);
    EXPECT_EQ(e.texts, std::vector<std::string>{"Need the symbol which be defined at .DATA segment !!!"});
    EXPECT_EQ(e.abandoned, 0);
    EXPECT_EQ(e.field, 0u);
}

// ---- anonymous and named local labels --------------------------------------------------------------------------------

class LocalLabelTest : public SyntaxFixture {
protected:
    void SetUp() override
    {
        SyntaxFixture::SetUp();
        LoadSyntax(kJumpSyntax);
        RecordingKind(syntest::kAdrAbs14Kind);
        InstallInclude();
    }

    // A stand-in for INCLUDE: "INCL name" assembles the file of the test's folder one level deeper.
    static void Include()
    {
        AsmScanName(kScanRawWord);
        // Copied into a string before the next token is read, since g_NameStart belongs to the
        // scanner; a null name becomes an empty one.
        const std::string name = g_NameStart ? g_NameStart : "";
        AsmNextToken();
        AsmAssembleFile((Folder() + "/" + name).c_str(), kPassSource);
    }
    // Include is a static function called through the keyword table and has no fixture to ask, so
    // the test's folder is passed to it through this static.
    static std::string& Folder()
    {
        static std::string folder;
        return folder;
    }
    void InstallInclude()
    {
        Folder() = tempDir;
        // The table has a head row, the one keyword and a closing row, and is installed by the
        // address of its head.
        rows_[0].InitTableHead(-2, -1, "LOCALTEST", nullptr);
        rows_[1] = KeywordEntry::KeywordRow(7, "INCL", 1, Include);
        rows_[2] = KeywordEntry::ClosingRow();
        AsmInstallKeywordTable(&rows_[0]);
    }

    // The lines of the Build pane with their line numbers, "file(line): text" without the folder.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const std::string& l : PaneLines()) {
            // Looks for the last slash before the first parenthesis, so a slash inside the message
            // text is not mistaken for part of the path. A line without a slash is kept whole.
            const size_t slash = l.rfind('/', l.find('('));
            lines.push_back(slash == std::string::npos ? l : l.substr(slash + 1));
        }
        return lines;
    }

    // A member and not a local of InstallInclude, because the installed table is used later, when
    // the test assembles its source.
    KeywordEntry rows_[3];
};

TEST_F(LocalLabelTest, ForwardAndBackwardAnonymousLabels)
{
    Assemble("@@:     NOP\n"          // 0
             "        GO @F\n"        // 1 -> 3
             "        GO @B\n"        // 2 -> 0
             "@@:     NOP\n"          // 3
             "        GO @B\n"        // 4 -> 3
             "        GO @F+1\n"      // 5 -> 7 + 1
             "        NOP\n"          // 6
             "@@:\n"
             "        NOP\n");        // 7
    EXPECT_EQ(PaneLines(), std::vector<std::string>{});
    // A jump is 0x8000 plus its target. @F takes the next label and @B the latest one before it,
    // so the jumps at 2 and 4 go to 0 and 3. The label standing alone on its line names word 7, so
    // @F+1 gives 0x8008.
    EXPECT_EQ(Words(8), (std::vector<uint16_t>{0x0000, 0x8003, 0x8000, 0x0000, 0x8003, 0x8008, 0x0000, 0x0000}));
}

TEST_F(LocalLabelTest, BackwardBeforeAnyLabelOfTheFileIsLoss)
{
    Assemble("        GO @B\n");
    EXPECT_EQ(Lines(), std::vector<std::string>{"MAIN.ASM(1): " + Text(msg::Loss_AA)});
}

TEST_F(LocalLabelTest, NamedLocalLabels)
{
    Assemble("@@.loop: NOP\n"           // 0
             "        GO @F.done\n"     // 1 -> 4
             "        GO @B.loop\n"     // 2 -> 0
             "        NOP\n"            // 3
             "@@.done: NOP\n"           // 4
             "@@.loop: GO @B.loop\n");  // 5 -> 5: the newer definition
    EXPECT_EQ(PaneLines(), std::vector<std::string>{});
    // A local name may be defined again. The label on the last line takes effect before the
    // statement behind it, so that jump goes to itself at 5 and not to word 0.
    EXPECT_EQ(Words(6), (std::vector<uint16_t>{0x0000, 0x8004, 0x8000, 0x0000, 0x0000, 0x8005}));
}

TEST_F(LocalLabelTest, AForwardReferenceBeforeAnIncludeIsNotTakenByALabelInside)
{
    Write("SUB.INC", "@@:     NOP\n        GO @B\n");
    Assemble("        GO @F\n"      // 0 -> 4
             "        INCL SUB.INC\n"  // 1, 2
             "        NOP\n"        // 3
             "@@:     NOP\n");      // 4
    EXPECT_EQ(PaneLines(), std::vector<std::string>{});
    // The jump at 0 skips the label at 1, which belongs to the included file, and waits for the
    // one at 4. Inside the include, @B finds that file's own label and gives 0x8001.
    EXPECT_EQ(Words(5), (std::vector<uint16_t>{0x8004, 0x0000, 0x8001, 0x0000, 0x0000}));
}

TEST_F(LocalLabelTest, WhatAnIncludedFileLeavesOpenIsReportedWhereItWasWritten)
{
    Write("SUB.INC", "        NOP\n        GO @F\n        GO @F.never\n");
    Assemble("        INCL SUB.INC\n@@:     NOP\n@@.never: NOP\n");
    // Both messages carry the file and line of the reference, although the labels of the including
    // file would have matched by name.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"SUB.INC(2): " + Text(msg::Loss_AA),
                                                 "SUB.INC(3): The local name 'never' not be defined !!!"}));
    // Nothing of the included file was patched by the labels after it.
    EXPECT_EQ(g_CodeWords[1], 0x8000);
    EXPECT_EQ(g_CodeWords[2], 0x8000);
}

TEST_F(LocalLabelTest, AForwardReferenceLeftAtTheEndIsLoss)
{
    Assemble("        NOP\n        GO @F\n");
    // The line reported is that of the reference, not the end of the file.
    EXPECT_EQ(Lines(), std::vector<std::string>{"MAIN.ASM(2): " + Text(msg::Loss_AA)});
    // The region of the string pool's top is empty again.
    EXPECT_EQ(g_StringPoolLimit, g_StringPool + kStringPoolSize);
}

struct LabelError {
    const char* name;
    const char* source;
    int message;
};

class LocalLabelErrors : public LocalLabelTest, public ::testing::WithParamInterface<LabelError> {};

TEST_P(LocalLabelErrors, AbandonTheStatement)
{
    const LabelError& c = GetParam();
    Assemble(c.source);
    ASSERT_FALSE(PaneTexts().empty());
    // Only the first message is compared, so further ones from the same source do not matter; the
    // check below shows that the assembly as a whole was not stopped.
    EXPECT_EQ(PaneTexts()[0], Text(c.message));
    EXPECT_EQ(g_Report.asmStopped, 0);
}

// The first five cases are malformed or unknown names. @F+@F has two open labels in one
// expression, which is an error of its own, separate from the operator cases that follow.
INSTANTIATE_TEST_SUITE_P(
    Forms, LocalLabelErrors,
    ::testing::Values(LabelError{"NoColon", "@@ NOP\n", msg::Bad_AA},
                      LabelError{"NamedNoColon", "@@.x NOP\n", msg::Bad_AA},
                      LabelError{"NamedNoName", "@@.:\n", msg::Bad_AA},
                      LabelError{"ReferenceNoName", "        GO @B.\n", msg::Bad_AA},
                      LabelError{"NamedUnknown", "        GO @B.nowhere\n", msg::Loss_AA},
                      LabelError{"TwoPending", "        GO @F+@F\n@@:\n", msg::Two_Undef},
                      // A pending @F is only added to: no prefix operator, no other operator on either side.
                      LabelError{"Negated", "        GO -@F\n@@:\n", msg::Need_Value},
                      LabelError{"Complemented", "        GO ~@F\n@@:\n", msg::Need_Value},
                      LabelError{"Inverted", "        GO !@F\n@@:\n", msg::Need_Value},
                      LabelError{"NamedNegated", "        GO -@F.x\n@@.x:\n", msg::Need_Value},
                      LabelError{"Subtracted", "        GO 2-@F\n@@:\n", msg::Need_Value},
                      LabelError{"Multiplied", "        GO 2*@F\n@@:\n", msg::Need_Value},
                      LabelError{"MultipliedAfter", "        GO @F*2\n@@:\n", msg::Need_Value}),
    CaseNamed{});

TEST_F(LocalLabelTest, AForwardReferenceIsAddedToOrHasSomethingSubtractedFromIt)
{
    Assemble("        GO 2+@F\n"  // 0 -> 2 + 3
             "        GO @F+1\n"  // 1 -> 3 + 1
             "        NOP\n"      // 2
             "@@:     NOP\n");    // 3
    EXPECT_EQ(PaneLines(), std::vector<std::string>{});
    // The constant may stand on either side: 2+@F becomes 2 + 3 = 5 and @F+1 becomes 3 + 1 = 4.
    EXPECT_EQ(Words(4), (std::vector<uint16_t>{0x8005, 0x8004, 0x0000, 0x0000}));
}

TEST_F(LocalLabelTest, AnonymousLabelsBelongInCode)
{
    // With this segment kind both label forms are refused. Two messages are expected because the
    // error on the first line does not keep the second from being assembled.
    g_Emit.segmentKind = 1;
    Assemble("@@:\n@@.x:\n");
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{Text(msg::Code_AA), Text(msg::Code_AA)}));
}

}  // namespace
