/*
 * Runs expressions written as source text through the assembler's evaluator and checks the value,
 * the kind, the messages and the global state each one leaves. The fixture registers check
 * functions for a few fixup kinds and defines a small set of symbols; a test then feeds a source
 * line, evaluates it under a recovery point and compares what came back. A table covers operators,
 * precedence, range edges and built-ins, and its rows are evaluated from two reader positions. The
 * separate tests cover what a value alone can't show: the token left current, fixups recorded for
 * symbols without a final value, attributes, bits, and state that callers read afterwards.
 * Evaluator, reader, symbol table and report are shared globals, so tests that evaluate several
 * sources reset the report or the table between them where an earlier result could colour the
 * next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "asm/base/addr_refs.h"
#include "asm/asm_state.h"
#include "asm/base/asm_globals.h"
#include "asm/expr/expr_eval.h"
#include "asm/expr_fixture.h"
#include "asm/base/fixup_records.h"
#include "asm/base/ref_chains.h"
#include "chip/chip_record.h"
#include "platform/paths.h"

using namespace exprtest;

namespace {

// The value '$' has in these tests unless a test moves the location counter; SetUp stores it there
// before each test.
constexpr uint32_t kLocation = 0x200;
// Put into the chip attributes by SetUp, so that @SYS(RAM_SIZE) has a known answer.
constexpr uint32_t kRamSize = 0x180;
constexpr int kCountingKind = 27;  // a kind whose check counts its calls and the values it saw
constexpr int kMixKind = 110;      // an operand kind at which '+' and '-' type their result strictly

// SetUp zeroes this count but not g_checkedValue, so the value is meaningful only after an operand
// of kCountingKind has been evaluated in the same test.
int g_checkCalls = 0;
uint32_t g_checkedValue = 0;
// Leaves the value as it found it, so a test can tell what the evaluator handed to the check from
// what the check made of it.
void CountingCheck(ExprValue& v)
{
    ++g_checkCalls;
    g_checkedValue = v.value;
}
// Registered for kind 21, the one HIGH uses: 0x1234 becomes 0x12. The mask drops what lies above
// bit 15 of the input.
void HighCheck(ExprValue& v)
{
    v.value = (v.value >> 8) & 0xFF;
}
// Registered for kind 20, the one LOW uses: 0x1234 becomes 0x34.
void LowCheck(ExprValue& v)
{
    v.value &= 0xFF;
}
// Adds an offset that no operand in these tests has by itself, so a result such as 0x1005 for
// "ATTR 5" proves that the attribute's check ran, and ran once.
void AttributeCheck(ExprValue& v)
{
    v.value += 0x1000;
}
// Stands in for the part that resolves anonymous labels. It overwrites the whole operand before
// setting kind and value, so nothing from the evaluator's earlier state shows in the result.
void AnonymousLabel(ExprValue& operand, bool)
{
    operand = ExprValue{};
    operand.SetKind(kSymCodeLabel);
    operand.value = 0x1F0;
}

// Adds check functions, a known location and RAM size, and a set of symbols with values chosen to
// be told apart in results. Tests take these names as given, so changing a value here changes the
// expected numbers in the table and in the single tests.
class ExprTest : public ExprFixture {
protected:
    void SetUp() override
    {
        // The base comes first because it resets the evaluator's state and installs the keyword
        // rows; the settings and symbols below build on that.
        ExprFixture::SetUp();
        // RamSize is a static member and outlives the test object, so the old value is kept here
        // and TearDown puts it back.
        savedRamSize_ = ChipAttributes::RamSize;
        ChipAttributes::RamSize = kRamSize;
        g_Emit.locationCounter = kLocation;
        // Starting from zero lets a test demand exactly one call of the check for one evaluation.
        g_checkCalls = 0;
        FixupKindReg(kCountingKind, CountingCheck, nullptr, nullptr);
        // The numbers 21 and 20 must match the kinds the evaluator records for HIGH and LOW; the
        // test of a pending symbol inside them reads the same numbers back from the reference
        // chain.
        FixupKindReg(21, HighCheck, AsmFixupKindHook, nullptr);
        FixupKindReg(20, LowCheck, AsmFixupKindHook, nullptr);
        FixupKindReg(kAttributeKind, AttributeCheck, AsmFixupKindHook, nullptr);
        // No check function here: this kind is registered for its effect on how '+' and '-' type
        // their result, not to convert a value.
        FixupKindReg(kMixKind, nullptr, AsmFixupKindHook, nullptr);
        label1_ = Define("LABEL1", kSymCodeLabel, 0x120);
        Define("LABEL2", kSymCodeLabel, 0x100);
        // The table expects DATA1 to evaluate to 0x40 with the data label kind, so the 0x10000
        // part of the stored value must not appear in a result.
        Define("DATA1", kSymDataLabel, 0x10040);
        reg_ = Define("REG", kSymEqu, 0x86);
        Define("SREG", kSymSysRegister, 0x0A);
        // A bit symbol packs its bit number above the address: 0x30086 is bit 3 of 0x86, which is
        // why @BIT(BITSYM) gives 3 and @INT(BITSYM) gives 0x86.
        Define("BITSYM", kSymBit, 0x30086);
        Define("X", kSymEqu, 7);
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp: this class's own change first, then the base.
        ChipAttributes::RamSize = savedRamSize_;
        ExprFixture::TearDown();
    }

    // A fresh symbol table with the fixture's keyword rows.
    void FreshTable()
    {
        // The keyword rows go in after the reset, into the new table. Loops that use the same
        // pending name in each round call this first; otherwise references from an earlier round
        // would still hang on the name and the expected chain of one entry would not hold.
        AsmResetSymbolTable();
        InstallKeywords();
    }

    uint32_t savedRamSize_ = 0;
    // Room for a table head, one keyword and the closing row, which is the shape
    // AsmInstallKeywordTable is given in the fixture as well.
    KeywordEntry rows2_[3];
    SymbolRecord* label1_ = nullptr;
    // Kept to compare by address with the register the evaluator notes, as a value alone would not
    // tell which symbol was named.
    SymbolRecord* reg_ = nullptr;
};

// ---- the table: every operator, precedence level and range edge ---------------------------------------------------

struct ExprCase {
    const char* text;
    // Compared in full 32 bits. Rows with a message leave it at 0 and it is not read there, as a
    // refused expression is checked against 0 directly.
    uint32_t value;
    int message = 0;  // 0: evaluates without a message
    // The marker for "not checked" is -1 because 0 is a real kind, that of a plain number.
    int kind = -1;    // the result's kind, when it matters
};

// GoogleTest finds this overload by argument-dependent lookup and prints the expression's text for
// a failing row instead of the bytes of the struct.
void PrintTo(const ExprCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

// Some rows read oddly at first. "7-2<<1" is (7-2)<<1 = 10. "4|2^3&6" takes 3&6 = 2, then 2^2 = 0,
// then 4|0 = 4. "1<<33" is 2 because only the low five bits of the count act, 33 & 31 = 1. "-1%10"
// is 5 because -1 is 4294967295 unsigned. "8//2" is 8 because the rest is a comment, and "1 2"
// ends quietly after the first number.
const ExprCase kCases[] = {
    // Precedence: a lower level binds tighter; equal levels reduce left to right.
    {"2+3*4", 14},
    {"10-4-3", 3},
    {"1<<2+1", 8},
    {"6&3|8", 10},
    {"(2+3)*4", 20},
    {"100/10/5", 2},
    {"2**3**2", 64},
    {"2*3**2", 18},
    {"7-2<<1", 10},
    {"1+1<3", 1},
    {"1==1<2", 1},
    {"4|2^3&6", 4},
    {"5&&0||1", 1},
    {"2*3==6", 1},
    {"1||2&&3|4^5&6==7<8<<9+10*11**2", 1},
    {"1 2", 1},
    // Each binary operator.
    {"12&10", 8},
    {"12^10", 6},
    {"12|3", 15},
    {"1<<31", 0x80000000},
    {"1<<33", 2},
    {"-1>>28", 15},
    {"0x80000000>>31", 1},
    {"7+8", 15},
    {"9-9", 0},
    {"6*7", 42},
    {"7/2", 3},
    {"7%2", 1},
    {"0xFFFFFFFE/2", 0x7FFFFFFF},
    {"-1%10", 5},
    {"8//2", 8},
    {"8 /*2*/ +1", 9},
    {"0FFH & 0x0F", 15},
    {"( 1 << ( 3 & 7 ) ) | 80H", 0x88},
    {"1<2", 1},
    {"2<1", 0},
    {"-1<0", 0},
    {"3>2", 1},
    {"2<=2", 1},
    {"3<=2", 0},
    {"3>=4", 0},
    {"4>=4", 1},
    {"3==3", 1},
    {"3!=3", 0},
    {"3!=4", 1},
    {"3&&0", 0},
    {"3&&4", 1},
    {"0||0", 0},
    {"0||5", 1},
    {"2**10", 1024},
    {"2**-1", 0},
    {"3**0", 1},
    {"10**9", 1000000000},
    {"2**31", 0x80000000},
    {"-2**31", 0x80000000},
    {"(-3)**3", 0xFFFFFFE5},
    {"-1**3", 0xFFFFFFFF},
    {"1++2", 0, msg::BAD_EXPRESS},
    {"1--2", 0, msg::BAD_EXPRESS},
    {"1->2", 0, msg::BAD_EXPRESS},
    {"1->*2", 0, msg::BAD_EXPRESS},
    // Range edges: unsigned 32 bits, nothing wraps.
    {"4294967295", 0xFFFFFFFF},
    {"3-5", 0, msg::Over_Range},
    {"5-3", 2},
    {"-2+1", 0xFFFFFFFF},
    {"2+(-1)", 0, msg::Over_Range},
    {"0xFFFFFFFF+0", 0xFFFFFFFF},
    {"0xFFFFFFFF+1", 0, msg::Over_Range},
    {"0xFFFF*0xFFFF", 0xFFFE0001},
    {"0x10000*0x10000", 0, msg::Over_Range},
    {"1*0xFFFFFFFF", 0xFFFFFFFF},
    {"0xFFFFFFFF*1", 0xFFFFFFFF},
    {"0*0xFFFFFFFF", 0},
    {"2*0x80000000", 0, msg::Over_Range},
    {"0x8000*0x1FFFF", 0, msg::Over_Range},  // judged by the operands' bit lengths (16 + 17)
    {"0x8000*0xFFFF", 0x7FFF8000},
    {"7/0", 0, msg::Over_Range},
    {"7%0", 0, msg::Over_Range},
    {"2**32", 0, msg::Over_Range},
    {"-2**32", 0, msg::Over_Range},
    {"(-2)**33", 0, msg::Over_Range},
    {"10**10", 0, msg::Over_Range},
    {"0**-1", 0, msg::Over_Range},
    // Prefix operators compose exactly, the rightmost applying first; after a leading '!' or '~' the value is
    // masked to 8 bits.
    {"-~5", 6},
    {"~~5", 5},
    {"-~~5", 0xFFFFFFFB},
    {"!5", 0},
    {"!!5", 1},
    {"!!!0", 1},
    {"!!!5", 0},
    {"!0", 1},
    {"~0", 0xFF},
    {"~0x1234", 0xCB},
    {"-1", 0xFFFFFFFF},
    {"!~-1", 1},
    {"!~5", 0},
    {"~-5", 4},
    {"-!0", 0xFFFFFFFF},
    {"+5", 5},
    {"- -5", 5},
    {"-(2+3)", 0xFFFFFFFB},
    {"*5", 0, msg::Bad_Value},
    {"--5", 0, msg::Bad_Value},
    // The conditional operator.
    {"1?7:9", 7},
    {"0?7:9", 9},
    {"1?2:3+4", 2},
    {"0?2:3+4", 7},
    {"1?0?5:6:7", 6},
    {"0?5:1?6:7", 6},
    {"(0?1:2)*3", 6},
    {"1+1?2:3", 2},
    {"1?7", 0, msg::Miss_Colon},
    // Syntax.
    {"1)", 0, msg::Detrop_SEnd},
    {"(1", 0, msg::Miss_SEnd},
    {"", 0, msg::Need_Value},
    {"1+", 0, msg::Need_Value},
    {"1+,2", 0, msg::Need_Value},
    {",", 0},
    // Symbols and the kinds of results.
    {"LABEL1-LABEL2", 0x20, 0, 0},
    {"LABEL1+2", 0x122, 0, kSymCodeLabel},
    {"LABEL1*2", 0x240, 0, 0},
    {"LABEL1/LABEL2", 1, 0, 0},
    {"LABEL1*LABEL2", 0, msg::BAD_EXPRESS},
    {"8/LABEL1", 0, msg::BAD_EXPRESS},
    {"LABEL1<DATA1", 0, msg::OP_SAME_TYPE},
    {"LABEL1<LABEL2", 0, 0, 0},
    {"LABEL1<<LABEL2", 0, msg::OP_NEED_INT},
    {"LABEL1**2", 0, msg::OP_NEED_INT},
    {"DATA1", 0x40, 0, kSymDataLabel},
    {"REG+1", 0x87, 0, 0},
    {"SREG", 0x0A, 0, kSymSysRegister},
    {"ACC", 0x82, 0, 0},
    {"$", kLocation, 0, kSymCodeLabel},
    {"$+1", kLocation + 1},
    {"BITSYM", 0, msg::No_Bit},
    // Built-in functions.
    {"@BIT(BITSYM)", 3},
    {"@INT(BITSYM)", 0x86},
    {"@FIELD(BITSYM)", 8},
    {"@FIELD(REG.3)", 8},
    {"@BIT(REG.3)", 3},
    {"@INT(REG.3)", 0x86},
    {"@BIT(REG.3)+1", 4},
    {"@INT(0x86.9)", 0, msg::Over_Bit2_Range},
    {"@INT(0x186.1)", 0, msg::Over_0x100},
    {"@INT(0x86 .1)", 0, msg::Detrop_Space},
    {"@INT(0x86)", 0, msg::Need_Bit},
    {"@INT 0x86.1", 0, msg::Miss_SStart},
    {"@BIT(REG.3", 0, msg::Miss_SEnd},
    {"@SYS(RAM_SIZE)", kRamSize},
    {"@SYS(ram_size)", kRamSize},
    {"@SYS(ROM_SIZE)", 0, msg::Syntax_Error},
    {"@SYS(RAM_SIZE", 0, msg::Miss_SEnd},
    {"@SIN_FF(0)", 127},
    {"@SIN_FF(90)", 255},
    {"@SIN_FF(30)", 190},
    {"@SIN_FF(270)", 0},
    {"@SIN_FF(360)", 126},
    {"@SIN_FF 1", 0, msg::Miss_SStart},
    {"@DEFINED(LABEL1)", 1},
    {"@DEFINED(NOPE)", 0},
    {"@UNUSED8", 0, msg::Cmd_X_here},
    {"HIGH(0x1234)", 0x12},
    {"LOW(0x1234)", 0x34},
    {"-HIGH(0x1234)", 0xFFFFFFEE},
    {"HIGH 1", 0, msg::Miss_SStart},
    {"HIGH(1", 0, msg::Miss_SEnd},
};

// Joins the fixture with a table row as parameter, so each row gets its own SetUp and TearDown and
// no row sees the symbols or reports of another.
class ExprTableTest : public ExprTest, public ::testing::WithParamInterface<ExprCase> {
protected:
    void Check(const ExprCase& c, const Eval& e);
};

// As the first thing the reader delivers of its input.
TEST_P(ExprTableTest, ValueOrMessage)
{
    const ExprCase& c = GetParam();
    // Rows hold no line end, so it is added here. For a row such as "1+" or the empty one, that
    // line end is what the evaluator meets where a value is due.
    Check(c, Expr(std::string(c.text) + "\n"));
}

// Inside a line, the reader having delivered its blank before the expression: where the reader stands must not
// change what the expression gives.
TEST_P(ExprTableTest, ValueOrMessageInsideALine)
{
    const ExprCase& c = GetParam();
    // The chip description has declared PCL and PCH: a number with an H suffix names neither.
    g_Tok.pclAddress = 0x82;
    // The rows "0FFH & 0x0F" and the one ending in "80H" are those this concerns: they must still
    // read as 0xFF and 0x80 with both addresses already set.
    g_Tok.pchAddress = 0x83;
    Check(c, Run(std::string(" ") + c.text + "\n", [] {
              // Consumes the blank put in front of the row, which moves the reader off the start
              // of its input before the evaluation begins.
              AsmReadChar();
              return AsmEvalExpr();
          }));
}

// Judges one row for both tests. A row without a message must leave the pane empty and the output
// valid; a row with one must show it first, yield 0 and mark the output invalid. Later messages
// are not compared, as one error may lead to more.
void ExprTableTest::Check(const ExprCase& c, const Eval& e)
{
    // Holds for refused rows too: AsmEvalExpr catches ordinary errors itself and returns, so the
    // recovery point set by Run is not reached.
    EXPECT_EQ(e.abandoned, 0) << c.text;
    if (c.message == 0) {
        EXPECT_TRUE(e.texts.empty()) << c.text << ": " << (e.texts.empty() ? "" : e.texts[0]);
        EXPECT_EQ(e.value.value, c.value) << c.text;
        EXPECT_EQ(g_Report.asmOutputValid, 1) << c.text;
        if (c.kind >= 0) {
            EXPECT_EQ(e.value.Kind(), c.kind) << c.text;
        }
        // Callers can read the result from the global as well as from the return value; both must
        // agree.
        EXPECT_EQ(g_Expr.lastOperandValue, c.value) << c.text;
    } else {
        ASSERT_FALSE(e.texts.empty()) << c.text;
        EXPECT_EQ(e.texts[0], Text(c.message)) << c.text;
        EXPECT_EQ(e.value.value, 0u) << c.text;  // a refused operation leaves no partial result
        EXPECT_EQ(g_Report.asmOutputValid, 0) << c.text;
    }
    EXPECT_EQ(g_Expr.recoveryMode, 0) << c.text;
    // A depth of -1 means no recovery point is left on the stack. One left behind by an evaluation
    // would send a later error to a place that has already returned.
    EXPECT_EQ(g_Report.errorJmpStack.depth, -1) << c.text;
}

// ValuesIn gives one instance of each TEST_P per row, so a row added to the table is run from both
// reader positions without further code.
INSTANTIATE_TEST_SUITE_P(Expressions, ExprTableTest, ::testing::ValuesIn(kCases));

// ---- the token after the expression ----------------------------------------------------------------------------

TEST_F(ExprTest, AnAssignmentOperatorEndsTheExpressionAndStaysCurrent)
{
    // X is 7 by SetUp. The '=' must be left for the statement that called the evaluator, so it is
    // neither consumed nor reported as a bad operator.
    const Eval e = Expr("X = 5\n");
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(e.value.value, 7u);
    EXPECT_EQ(g_Tok.token.Kind(), kTokOperator);
    EXPECT_EQ(AsmOperatorPrecedence(g_Tok.token), 13);
}

// An expression across the end of what the reader holds of its file at once (16 KB) is read whole.
TEST_F(ExprTest, AnExpressionAcrossTheReadersBufferEndIsReadWhole)
{
    constexpr size_t kBufferBytes = 16384;
    // The expression's line is 14 bytes long. Counted in the source string, byte 16384 falls
    // between the first '+' and "2000" for 7, and between "2000" and the second '+' for 11. For 15
    // and 18 the source is 16383 and 16380 bytes long and ends just short of that mark.
    for (size_t before : {kBufferBytes - 7, kBufferBytes - 11, kBufferBytes - 15, kBufferBytes - 18}) {
        // A comment line, then the expression's line starting `before` bytes into the file; the reader stands on
        // the line's second blank.
        const std::string source = ";" + std::string(before - 2, 'x') + "\n  1000+2000+X\n";
        const Eval e = Run(source, [] {
            AsmSkipLine();
            AsmReadChar();
            AsmReadChar();
            return AsmEvalExpr();
        });
        EXPECT_TRUE(e.texts.empty()) << before;
        EXPECT_EQ(e.value.value, 3007u) << before;
        // Guards against a value that is right by luck while part of the line is still waiting to
        // be read.
        EXPECT_TRUE(AsmTokenIsLineEnd()) << before;
    }
}

// "PCL" and "PCH" arm the note of their addresses: the next number with an H suffix is the address, wherever it
// stands in an expression.
TEST_F(ExprTest, AnHSuffixNumberAfterPclIsItsAddress)
{
    // The leading blank and PCL are read by hand, which sets the note; the evaluation then meets
    // 0CEH behind "1+". The sum is 1 + 0xCE = 0xCF, while the address noted is 0xCE, the number
    // alone.
    const Eval e = Run(" PCL 1+0CEH\n", [] {
        AsmReadChar();
        AsmNextToken();
        return AsmEvalExpr();
    });
    EXPECT_EQ(e.value.value, 0xCFu);
    EXPECT_EQ(g_Tok.pclAddress, 0xCE);
    // Only PCL was named, so the other address must stay untouched.
    EXPECT_EQ(g_Tok.pchAddress, 0);
}

// A label of the open PROC hides a global EQU of its name; outside the PROC the EQU is seen.
TEST_F(ExprTest, AProcLabelHidesAnEquOfItsNameInItsScope)
{
    Define("Y", kSymEqu, 5);
    SymbolRecord* label = Define("Y", kSymProcLabel, 0x150);
    // The label belongs to scope 3 and is visible only while curProcScope has the same number; the
    // EQU keeps its value 5 throughout.
    label->scope = 3;
    auto inLine = [] {
        AsmReadChar();
        return AsmEvalExpr();
    };
    g_Tok.curProcScope = 3;
    const Eval inside = Run(" Y+1\n", inLine);
    EXPECT_EQ(inside.value.value, 0x151u);
    // A PROC label comes out of the evaluation as an ordinary code label, so callers need not know
    // the two apart.
    EXPECT_EQ(inside.value.Kind(), kSymCodeLabel);
    g_Tok.curProcScope = 0;
    const Eval outside = Run(" Y+1\n", inLine);
    EXPECT_EQ(outside.value.value, 6u);
    EXPECT_EQ(outside.value.Kind(), 0);
}

TEST_F(ExprTest, TheTokenAfterTheExpressionIsCurrent)
{
    const Eval e = Expr("1+2 , 9\n");
    EXPECT_EQ(e.value.value, 3u);
    EXPECT_TRUE(g_Tok.token.Kind() == kTokChar && g_Tok.token.value == static_cast<uint32_t>(','));
    // An empty expression before a comma is an omitted argument and gives 0 without a message. The
    // table's empty row shows the contrast: before a line end the same gap is reported as a
    // missing value.
    const Eval first = Expr(", 9\n");
    EXPECT_EQ(first.value.value, 0u);
    EXPECT_TRUE(g_Tok.token.Kind() == kTokChar && g_Tok.token.value == static_cast<uint32_t>(','));
}

TEST_F(ExprTest, AnUndefinedNameInAGeneralExpressionIsReportedOnce)
{
    Eval e = Expr("NOPE+1\n");
    ASSERT_EQ(e.texts.size(), 1u);
    EXPECT_EQ(e.texts[0], Undefined("NOPE"));
    EXPECT_EQ(e.value.value, 0u);
    // Run empties the pane first, so an empty pane here means that the second use of the name was
    // not reported again. The output must nevertheless stay marked as invalid.
    e = Expr("NOPE+2\n");
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(g_Report.asmOutputValid, 0);
}

TEST_F(ExprTest, AFailedOperandStillSetsThePatchKindAndRunsItsCheck)
{
    // The subtraction is refused as it would go below zero, yet the operand is carried through to
    // the end: patch kind set, check called once, with 0 as the value.
    const Eval e = Operand("3-5\n", kCountingKind);
    ASSERT_FALSE(e.texts.empty());
    EXPECT_EQ(e.texts[0], Text(msg::Over_Range));
    EXPECT_EQ(e.value.value, 0u);
    EXPECT_EQ(g_Patch.kind, 0);
    EXPECT_EQ(g_checkCalls, 1);
    EXPECT_EQ(g_checkedValue, 0u);
}

TEST_F(ExprTest, AnOperandResultLosesItsKindButThePatchKindKeepsIt)
{
    const Eval e = Operand("LABEL1+2\n", kCountingKind);
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(e.value.value, 0x122u);
    // The kind moves from the value to g_Patch.kind. The caller therefore gets a plain number,
    // while the record of what is patched still knows that it came from a code label.
    EXPECT_EQ(e.value.Kind(), 0);
    EXPECT_EQ(g_Patch.kind, kSymCodeLabel);
    EXPECT_EQ(g_checkedValue, 0x122u);
    EXPECT_EQ(g_Expr.lastOperandValue, 0x122u);
}

TEST_F(ExprTest, TwoTypedTermsAreRefusedWhereTheFieldTypesItsResult)
{
    // The same sum passes for one kind and is refused for the other, which shows that the operand
    // kind decides and not the operator alone.
    EXPECT_TRUE(Operand("LABEL1+LABEL2\n", kCountingKind).texts.empty());
    Eval e = Operand("LABEL1+LABEL2\n", kMixKind);
    ASSERT_FALSE(e.texts.empty());
    EXPECT_EQ(e.texts[0], Text(msg::BAD_EXPRESS));
    e = Operand("LABEL1-DATA1\n", kMixKind);
    ASSERT_FALSE(e.texts.empty());
    EXPECT_EQ(e.texts[0], Text(msg::OP_SAME_TYPE));
    // A number takes the kind of the term added to it.
    e = Operand("2+LABEL1\n", kMixKind);
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(g_Patch.kind, kSymCodeLabel);
}

// ---- pending symbols --------------------------------------------------------------------------------------------

TEST_F(ExprTest, APendingSymbolAsAnAddedTermRecordsOneFixupOfTheOperandKind)
{
    // Both orders are tried because the pending symbol reaches the addition once as its left and
    // once as its right operand.
    for (const char* text : {"LATER+2\n", "2+LATER\n"}) {
        FreshTable();
        // Differs from the 0x200 of SetUp, so the address found in the reference slot must come
        // from the counter at the time of the evaluation.
        g_Emit.locationCounter = 0x40;
        const Eval e = Operand(text, symtest::kTestKind);
        EXPECT_TRUE(e.texts.empty()) << text;
        // The pending symbol counts as 0, which leaves the constant 2 as the part its later value
        // is added to.
        EXPECT_EQ(e.value.value, 2u) << text;
        EXPECT_EQ(g_Patch.kind, kExprPendingKind) << text;
        SymbolRecord* later = Linked("LATER");
        ASSERT_NE(later, nullptr) << text;
        EXPECT_EQ(ReferenceKinds(later), std::vector<int>{symtest::kTestKind}) << text;
        EXPECT_EQ(AsmLastReferenceSlot(later)->address, 0x40) << text;
    }
}

struct RefusedCase {
    const char* text;
    std::string message;
};

TEST_F(ExprTest, APendingSymbolIsRefusedWhereItsValueCouldNotBeAddedLater)
{
    // The message depends on where the pending symbol stands. Named directly behind an operator
    // other than '+', it is reported by name. As the left side of an operator that can't take it,
    // or as a condition, it is a missing value. Inside brackets or HIGH behind such an operator,
    // it is an undefined symbol without a name. Two pending terms in one sum have a message of
    // their own.
    const RefusedCase cases[] = {
        {"LATER-2", Text(msg::Over_Range)},        // it counts as 0 and the subtraction is unsigned
        {"2-LATER", Undefined("LATER")},
        {"-LATER", Undefined("LATER")},
        {"~LATER", Undefined("LATER")},
        {"3*LATER", Undefined("LATER")},
        {"LATER*2", Text(msg::Need_Value)},
        {"LATER<<1", Text(msg::Need_Value)},
        {"1+LATER<<2", Text(msg::Need_Value)},
        {"LATER+1<<2", Text(msg::Need_Value)},
        {"(2+LATER+1)<<2", Text(msg::Need_Value)},  // the sum holds LATER although its kind is a number's
        {"LATER+1==5", Text(msg::Need_Value)},
        {"3-(LATER+1)", Text(msg::Undef_Symbol)},
        {"-(LATER+1)", Text(msg::Undef_Symbol)},
        {"(2+LATER)+0?1:2", Text(msg::Need_Value)},
        {"LATER+LATER2", Text(msg::Two_Undef)},
        {"LATER+(1)+LATER2", Text(msg::Two_Undef)},
        {"(LATER)*2", Text(msg::Need_Value)},
        {"-(LATER)", Text(msg::Undef_Symbol)},
        {"LATER?1:2", Text(msg::Need_Value)},
        {"HIGH(LATER)*2", Text(msg::Need_Value)},
        {"-HIGH(LATER)", Text(msg::Undef_Symbol)},
        {"@BIT(LATER.1)", Undefined("LATER")},
    };
    for (const RefusedCase& c : cases) {
        FreshTable();
        // Together with the fresh table this makes each case stand alone: an undefined name is
        // reported once only, and an invalid mark from the case before would satisfy the check
        // below.
        g_Report = ReportState{};
        const Eval e = Operand(std::string(c.text) + "\n", symtest::kTestKind);
        ASSERT_FALSE(e.texts.empty()) << c.text;
        EXPECT_EQ(e.texts[0], c.message) << c.text;
        EXPECT_EQ(e.value.value, 0u) << c.text;
        EXPECT_EQ(g_Report.asmOutputValid, 0) << c.text;
        EXPECT_EQ(g_Expr.recoveryMode, 0) << c.text;
    }
}

TEST_F(ExprTest, TheBranchNotTakenRecordsNoFixup)
{
    Eval e = Operand("0?LATER:5\n", symtest::kTestKind);
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(e.value.value, 5u);
    EXPECT_EQ(g_Patch.kind, 0);
    // ReferenceKinds returns an empty list for a null symbol as well, so this holds whether or not
    // the name was entered in the table.
    EXPECT_TRUE(ReferenceKinds(Linked("LATER")).empty());

    // Nor through a built-in or an attribute of its own.
    for (const char* text : {"1?5:HIGH(LATER)\n", "0?ATTR LATER:5\n"}) {
        FreshTable();
        // Kind 19 allows attributes; under kTestKind the ATTR row would be refused before the
        // branch could be tested.
        e = Operand(text, 19);
        EXPECT_TRUE(e.texts.empty()) << text;
        EXPECT_EQ(e.value.value, 5u) << text;
        EXPECT_EQ(g_Patch.kind, 0) << text;
        EXPECT_TRUE(ReferenceKinds(Linked("LATER")).empty()) << text;
    }

    FreshTable();
    e = Operand("1?LATER+3:5\n", symtest::kTestKind);
    EXPECT_TRUE(e.texts.empty());
    // LATER counts as 0 and 3 remains; the 5 of the branch not taken has no part in it.
    EXPECT_EQ(e.value.value, 3u);
    EXPECT_EQ(g_Patch.kind, kExprPendingKind);
    EXPECT_EQ(ReferenceKinds(Linked("LATER")), std::vector<int>{symtest::kTestKind});

    // The pending symbol of the branch taken still counts against the rest of the expression.
    FreshTable();
    e = Operand("(1?LATER:5)+LATER2\n", symtest::kTestKind);
    ASSERT_FALSE(e.texts.empty());
    EXPECT_EQ(e.texts[0], Text(msg::Two_Undef));
}

TEST_F(ExprTest, HighAndLowRecordTheirOwnFixupKind)
{
    Eval e = Operand("HIGH(LATER)\n", symtest::kTestKind);
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(e.value.value, 0u);
    EXPECT_EQ(g_Patch.kind, kExprPendingKind);
    // The reference carries HIGH's kind and not that of the operand around it, since the byte has
    // to be picked from the final value of LATER.
    EXPECT_EQ(ReferenceKinds(Linked("LATER")), std::vector<int>{21});

    e = Operand("LOW(LATER2+0x1234)+1\n", symtest::kTestKind);
    EXPECT_TRUE(e.texts.empty());
    // LATER2 counts as 0, so the bracket is 0x1234, its low byte 0x34, and the 1 added outside
    // gives 0x35.
    EXPECT_EQ(e.value.value, 0x35u);
    EXPECT_EQ(ReferenceKinds(Linked("LATER2")), std::vector<int>{20});
}

TEST_F(ExprTest, ANotFinalLabelFollowsThePendingRules)
{
    SymbolRecord* open = Define("OPEN", kSymCodeLabel, 0);
    ASSERT_TRUE(AsmSetSymbolChainValue(open, 0x300));  // its value is kept in its chain: not final yet
    const Eval e = Operand("OPEN+1\n", symtest::kTestKind);
    EXPECT_TRUE(e.texts.empty());
    // The result is 1 and not 0x301: a value still kept in the chain must not be used as if it
    // were final.
    EXPECT_EQ(e.value.value, 1u);
    EXPECT_EQ(g_Patch.kind, kExprPendingKind);
    EXPECT_EQ(ReferenceKinds(open), std::vector<int>{symtest::kTestKind});
    const Eval refused = Operand("2-OPEN\n", symtest::kTestKind);
    ASSERT_FALSE(refused.texts.empty());
    EXPECT_EQ(refused.texts[0], Undefined("OPEN"));
}

// ---- operand attributes -----------------------------------------------------------------------------------------

TEST_F(ExprTest, AnAttributeGivesThePendingSymbolItsKindAndConvertsTheValue)
{
    Eval e = Operand("ATTR LATER\n", 19);
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(ReferenceKinds(Linked("LATER")), std::vector<int>{kAttributeKind});

    e = Operand("ATTR 5\n", 19);  // an operand kind that allows attributes and has no range of its own
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(e.value.value, 0x1005u);

    const RefusedCase cases[] = {
        {"ATTR 5", Text(msg::Syntax_Error)},  // only where the operand kind allows attributes
        {"-ATTR 5", Text(msg::Attrib_Order_Error)},
        {"ATTR ATTR 5", Text(msg::Attrib_Repeat_Error)},
    };
    for (const RefusedCase& c : cases) {
        // The first case needs a kind that does not allow attributes; the other two need one that
        // does, or they would fail for that reason instead of for order or repetition.
        const int kind = std::string(c.text) == "ATTR 5" ? symtest::kTestKind : 19;
        e = Operand(std::string(c.text) + "\n", kind);
        ASSERT_FALSE(e.texts.empty()) << c.text;
        EXPECT_EQ(e.texts[0], c.message) << c.text;
    }
}

// ---- bits -------------------------------------------------------------------------------------------------------

TEST_F(ExprTest, ABitIsAllowedOnlyAsTheWholeExpression)
{
    Eval e = BitCore("BITSYM,\n");
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(e.value.Kind(), kSymBit);
    EXPECT_EQ(e.value.value, 0x30086u);
    EXPECT_TRUE(g_Tok.token.Kind() == kTokChar && g_Tok.token.value == static_cast<uint32_t>(','));

    // Brackets and the branch taken of a conditional hand the bit on unchanged, so it still counts
    // as the whole expression.
    for (const char* text : {"(BITSYM)\n", "1?BITSYM:0\n"}) {
        e = BitCore(text);
        EXPECT_TRUE(e.texts.empty()) << text;
        EXPECT_EQ(e.value.Kind(), kSymBit) << text;
        EXPECT_EQ(e.value.value, 0x30086u) << text;
    }
    for (const char* text : {"BITSYM+1\n", "1+BITSYM\n", "-BITSYM\n", "ATTR BITSYM\n", "(1)+(BITSYM)\n"}) {
        // BitCore passes no operand kind, so the mode is set here. With 19, the kind under which
        // attributes are accepted above, the ATTR row fails because of the bit and not because of
        // the attribute.
        g_Tok.refMode = 19;
        e = BitCore(text);
        ASSERT_FALSE(e.texts.empty()) << text;
        EXPECT_EQ(e.texts[0], Text(msg::No_Operator)) << text;
    }
}

// ---- state the callers read ---------------------------------------------------------------------------------

TEST_F(ExprTest, TheNamedRegisterIsTrackedForTheFirstOperandOnly)
{
    g_Expr.trackRegister = 1;
    Expr("REG+1\n");
    EXPECT_EQ(g_Expr.namedRegister, static_cast<SymbolHead*>(reg_));
    // The evaluation clears the request itself, so a caller has to set it again before each
    // expression it wants tracked.
    EXPECT_EQ(g_Expr.trackRegister, 0);

    g_Expr.trackRegister = 1;
    Expr("1+REG\n");
    // REG is named, but as the second operand. The null also shows that the register noted by the
    // evaluation before does not linger.
    EXPECT_EQ(g_Expr.namedRegister, nullptr);

    g_Expr.trackRegister = 1;
    Expr("ACC\n");
    ASSERT_NE(g_Expr.namedRegister, nullptr);
    EXPECT_EQ(g_Expr.namedRegister, static_cast<SymbolHead*>(AsmFindKeyword("ACC")));
}

TEST_F(ExprTest, TheCodeLabelFlagCoversTheWholeExpression)
{
    Expr("5\n");
    EXPECT_EQ(g_Expr.codeLabelUsed, 0);
    // The difference of two labels is a plain number, yet the flag stays set, because it tells
    // that a code label was used and not what the result is.
    Expr("1+(LABEL1-LABEL2)\n");
    EXPECT_EQ(g_Expr.codeLabelUsed, 1);
    Expr("DATA1\n");
    // Back to 0 after an evaluation that had set it, so the flag speaks for the latest expression
    // only.
    EXPECT_EQ(g_Expr.codeLabelUsed, 0);
    Expr("@SYS(RAM_SIZE)\n");
    EXPECT_EQ(g_Expr.codeLabelUsed, 1);
}

TEST_F(ExprTest, TheLocationCounterIsNotedAtEachDollar)
{
    const uint8_t savedSegment = g_Emit.segmentKind;
    g_Expr.lastDollarValue = 0;
    g_Emit.locationCounter = 0x345;
    g_Emit.segmentKind = 4;
    g_Emit.lastEmitState = 3;
    EXPECT_EQ(Expr("$-5\n").value.value, 0x340u);
    // The note holds the location itself, 0x345, and not the expression's result, 0x340.
    EXPECT_EQ(g_Expr.lastDollarValue, 0x345u);
    EXPECT_EQ(g_Emit.lastEmitState, 1);

    g_Emit.segmentKind = 1;  // in data the emit state is left alone
    g_Emit.lastEmitState = 3;
    g_Emit.locationCounter = 0x20;
    EXPECT_EQ(Expr("$\n").value.value, 0x20u);
    EXPECT_EQ(g_Expr.lastDollarValue, 0x20u);
    EXPECT_EQ(g_Emit.lastEmitState, 3);
    g_Emit.segmentKind = savedSegment;
}

// In a relocatable build the word that uses '$' moves with the code: '$' is pending like a symbol not yet defined
// and records a loose reference {location, fixup kind} that the placement patches with the word's own address.
TEST_F(ExprTest, InARelocatableBuildTheLocationIsPendingAndRecordsALooseReference)
{
    g_AsmRequest.linkPlacementPending = 1;
    // The table of address references is global; it is emptied here and again at the end so that
    // the comparison sees only what this test records.
    g_AddrRefTable.Clear();
    std::vector<std::pair<int32_t, int>> loose;
    // Collects the loose references as pairs of address and kind, starting afresh on each call,
    // and passes over those that are not loose.
    auto looseRefs = [&loose] {
        loose.clear();
        g_AddrRefTable.ForEach([&loose](bool isLoose, uint32_t, const std::vector<AddrRef>& refs) {
            if (isLoose)
                for (const AddrRef& r : refs)
                    loose.emplace_back(r.address, r.kind);
        });
        return loose;
    };

    const Eval e = Operand("$+2\n", symtest::kTestKind);
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(e.value.value, 2u);  // only the constant part; the placement adds the word's address
    EXPECT_EQ(g_Patch.kind, kExprPendingKind);
    EXPECT_EQ(g_Expr.lastDollarValue, kLocation);
    EXPECT_EQ(looseRefs(), (std::vector<std::pair<int32_t, int>>{{kLocation, symtest::kTestKind}}));

    // The pending rules: nothing but an added term (13), one pending operand (35), and a fixup kind to record
    // (13 where every value must be known).
    const struct {
        const char* text;
        int kind;
        int message;
    } refused[] = {
        {"-$\n", symtest::kTestKind, msg::Need_Value},
        {"2*$\n", symtest::kTestKind, msg::Need_Value},
        {"$+$\n", symtest::kTestKind, msg::Two_Undef},
        {"$\n", 0, msg::Need_Value},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        g_Report = ReportState{};
        // Kind 0 marks the row to be run as a general expression, which has no fixup kind to
        // record and therefore can't take a pending value.
        const Eval bad = c.kind ? Operand(c.text, c.kind) : Expr(c.text);
        EXPECT_EQ(bad.texts.empty() ? std::string() : bad.texts[0], Text(c.message));
    }

    // The link step assembles nothing: there '$' is the location itself.
    g_AsmRequest.linkStep = 1;
    // The placement is still marked as pending here, so it is the link step alone that turns '$'
    // back into a number: 0x200 + 2.
    EXPECT_EQ(Operand("$+2\n", symtest::kTestKind).value.value, kLocation + 2);
    g_AsmRequest.linkStep = 0;
    g_AsmRequest.linkPlacementPending = 0;
    g_AddrRefTable.Clear();
}

TEST_F(ExprTest, TheGlobalIntRegisterIsExchangedAndSurvivesTheReset)
{
    g_GlobalIntRegister = 0;
    // The built-in returns what the register held before and stores its argument, so the first
    // call gives 0 and leaves 5 behind.
    EXPECT_EQ(Expr("@SET_GLOBAL_INT(5)\n").value.value, 0u);
    // The build's reset, then the fixture's state (keywords, source) again for the next evaluation.
    AsmResetBuildState();
    EXPECT_EQ(g_GlobalIntRegister, 5u);
    // Both are called, in this order, to stay in balance with the pair GoogleTest runs around the
    // test. SetUp alone would save the test's own RAM size as the old one, and the final TearDown
    // would then leave 0x180 in the chip attributes.
    TearDown();
    SetUp();
    EXPECT_EQ(Expr("@SET_GLOBAL_INT(9)\n").value.value, 5u);
    EXPECT_EQ(g_GlobalIntRegister, 9u);
    // The register survives the build reset by design, so it is cleared by hand for the tests that
    // follow.
    g_GlobalIntRegister = 0;
}

TEST_F(ExprTest, DefinedReadsAStatementNameAndRecordsNothing)
{
    Define("#FLAG", kSymEqu, 1);
    EXPECT_EQ(Expr("@DEFINED(#FLAG)\n").value.value, 1u);
    // NOPE is undefined, so the built-in gives 0 and the sum is 1. It must not turn the operand
    // into a pending one, although the same name outside @DEFINED would.
    const Eval e = Operand("@DEFINED(NOPE)+1\n", symtest::kTestKind);
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(e.value.value, 1u);
    EXPECT_EQ(g_Patch.kind, 0);
    EXPECT_TRUE(ReferenceKinds(Linked("NOPE")).empty());
    // A missing name or bracket stops the assembly.
    for (const char* text : {"@DEFINED(\n", "@DEFINED(LABEL1\n", "@DEFINED LABEL1\n"}) {
        g_Report = ReportState{};
        const Eval missing = Expr(text);
        ASSERT_FALSE(missing.texts.empty()) << text;
        EXPECT_EQ(missing.texts[0], Text(std::string(text) == "@DEFINED LABEL1\n" ? msg::Miss_SStart : msg::Miss_SEnd))
            << text;
        EXPECT_EQ(g_Report.asmStopped, 1) << text;
        // Unlike an ordinary error, which the evaluator settles itself, this one leaves through
        // the recovery point that Run has set.
        EXPECT_NE(missing.abandoned, 0) << text;
    }
}

TEST_F(ExprTest, FileSizeIsTheLengthOfTheNamedFile)
{
    const std::string folder = tempDir + "/data/";
    std::filesystem::create_directories(folder);
    WriteFileBytes(folder + "TABLE.BIN", std::string(300, '\x5A'));
    WriteFileBytes(folder + "EMPTY.BIN", "");
    AppSetProgramFolder(folder);
    // Names in sources are written with backslashes, as a leading '/' would be an operator.
    std::string written = folder;
    for (char& ch : written)
        if (ch == '/')
            ch = '\\';
    struct {
        std::string text;
        uint32_t value;
        int message;
        // Whether the error stops the assembly: an unreadable file or a missing name does, a
        // missing bracket does not.
        bool stops;
        std::string detail = {};  // behind the message's text
    } const cases[] = {
        {"@FILESIZE(" + written + "TABLE.BIN)", 300, 0, false},
        {"@FILESIZE(" + written + "table.bin)+1", 301, 0, false},  // the name on disk is found ignoring case
        {"@FILESIZE($:EMPTY.BIN)", 0, 0, false},                    // "$:" is the program folder
        // The message names the file as the source wrote it and where it was looked for, and says why it cannot
        // be read.
        {"@FILESIZE(" + written + "NONE.BIN)", 0, msg::File_Null, true,
         " Failed to open file (" + written + "NONE.BIN, searched as " + folder + "NONE.BIN): No such file or directory"},
        {"@FILESIZE(NONE.BIN)", 0, msg::File_Null, true,
         " Failed to open file (NONE.BIN, searched as " + std::filesystem::current_path().string() +
             "/NONE.BIN): No such file or directory"},
        {"@FILESIZE(", 0, msg::Source_Error, true},  // no name before the line end
        {"@FILESIZE " + written + "TABLE.BIN", 0, msg::Miss_SStart, false},
        {"@FILESIZE(" + written + "TABLE.BIN", 0, msg::Miss_SEnd, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears asmStopped as well, which is compared case by case below.
        g_Report = ReportState{};
        const Eval e = Expr(c.text + "\n");
        if (c.message) {
            ASSERT_FALSE(e.texts.empty());
            EXPECT_EQ(e.texts[0], Text(c.message) + c.detail);
            EXPECT_EQ(g_Report.asmStopped, c.stops ? 1 : 0);
        } else {
            // GoogleTest evaluates the streamed part only when the expectation fails, and then
            // there is a first text to print.
            EXPECT_TRUE(e.texts.empty()) << e.texts[0];
            EXPECT_EQ(e.value.value, c.value);
            EXPECT_EQ(e.value.Kind(), 0);
        }
    }
    AppSetProgramFolder("");
}

TEST_F(ExprTest, OperandsOfOtherPartsComeThroughTheirHooks)
{
    rows2_[0].InitTableHead(-2, -1, "ANON", nullptr);
    rows2_[1] = KeywordEntry::KeywordRow(kTokAnonLabel, "@B", 0, nullptr);
    rows2_[2] = KeywordEntry::ClosingRow();
    AsmInstallKeywordTable(&rows2_[0]);
    // No hook is installed yet, as the fixture's SetUp emptied them. The operand is then reported
    // as a missing value.
    Eval e = Expr("@B+1\n");
    ASSERT_FALSE(e.texts.empty());
    EXPECT_EQ(e.texts[0], Text(msg::Need_Value));
    g_Report = ReportState{};
    g_ExprHooks.anonymousLabel = AnonymousLabel;
    e = Expr("@B+1\n");
    EXPECT_TRUE(e.texts.empty());
    // 0x1F0 from the hook plus 1; the code label kind it set survives the addition as it does for
    // a named label.
    EXPECT_EQ(e.value.value, 0x1F1u);
    EXPECT_EQ(e.value.Kind(), kSymCodeLabel);
}

TEST_F(ExprTest, ParenthesisedArgument)
{
    struct Case {
        const char* text;
        int value;    // what AsmEvalParenExpr returned; -1 when the error left it through the caller's point
        int message;
    };
    // REG and 7 are accepted without brackets, a code label is not, though the difference of two
    // labels inside brackets is. The missing closing bracket returns 0 to the caller, while the
    // bare label leaves the call before the assignment, so -1 stays.
    const Case cases[] = {
        {"  (1+2)\n", 3, 0},
        {"(LABEL1-LABEL2)\n", 0x20, 0},
        {"REG\n", 0x86, 0},
        {"7\n", 7, 0},
        {"(1+2\n", 0, msg::Miss_SEnd},
        {"LABEL1\n", -1, msg::Need_Value},
    };
    for (const Case& c : cases) {
        g_Report = ReportState{};
        int value = -1;
        // Run is not used because the call yields an int and not an ExprValue; feeding, clearing
        // the pane and the recovery point are therefore spelled out.
        Feed(c.text);
        ui.buildPane.clear();
        AsmWithRecovery([&value] { value = AsmEvalParenExpr(); });
        EXPECT_EQ(value, c.value) << c.text;
        if (c.message) {
            ASSERT_FALSE(PaneTexts().empty()) << c.text;
            EXPECT_EQ(PaneTexts()[0], Text(c.message)) << c.text;
        } else {
            EXPECT_TRUE(PaneTexts().empty()) << c.text;
        }
        EXPECT_EQ(g_Expr.recoveryMode, 0) << c.text;
    }
}

TEST_F(ExprTest, DeepNestingIsRefusedBeforeItExhaustsTheStack)
{
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')') + "\n";
    const Eval e = Expr(deep);
    ASSERT_FALSE(e.texts.empty());
    EXPECT_EQ(e.texts[0], "More than 200 nested parentheses in one expression !!!");
    EXPECT_EQ(g_Report.asmStopped, 1);

    g_Report = ReportState{};
    // One level above the limit and, below, exactly at it: 201 is refused and 200 must still
    // evaluate.
    const Eval over = Expr(std::string(201, '(') + "1" + std::string(201, ')') + "\n");
    ASSERT_FALSE(over.texts.empty());
    EXPECT_EQ(over.texts[0], "More than 200 nested parentheses in one expression !!!");

    g_Report = ReportState{};
    const std::string fine = std::string(200, '(') + "1" + std::string(200, ')') + "\n";
    const Eval ok = Expr(fine);
    EXPECT_TRUE(ok.texts.empty());
    EXPECT_EQ(ok.value.value, 1u);
}

TEST_F(ExprTest, WithoutARecoveryPointAnErrorStopsTheAssemblyAndTheEvaluationEnds)
{
    // '*' can't start an operand, so the error arises in the middle, with "+3" still to come. With
    // no recovery point to go to, the core has to return by itself, with 0 and the assembly
    // stopped.
    Feed("1+*2+3\n");
    const ExprValue v = AsmEvalExprCore();
    EXPECT_EQ(v.value, 0u);
    EXPECT_EQ(g_Report.asmStopped, 1);
    ASSERT_FALSE(PaneTexts().empty());
    EXPECT_EQ(PaneTexts()[0], Text(msg::Bad_Value));

    // A built-in's argument form called on its own ends as well.
    g_Report = ReportState{};
    // Feed leaves the pane alone, so the message of the first half must be removed before the
    // second is judged.
    ui.buildPane.clear();
    Feed("(1+\n");
    ExprValue operand;
    operand.value = 0x77;
    AsmEvalByteSelect(operand, 21);
    EXPECT_EQ(g_Report.asmStopped, 1);
    ASSERT_FALSE(PaneTexts().empty());
    EXPECT_EQ(PaneTexts()[0], Text(msg::Need_Value));
}

}  // namespace
