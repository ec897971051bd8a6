// The structured-flow compiler, driven through a test client that compiles rule texts as the code-option rule
// compiler does (flow_rule_client.h): words are 3 per test (0 jump on equality / 1 jump on inequality, row,
// value) plus one jump word per primitive, "<option> = <value>" emits 2 row value, ENDP emits 6, and a jump word
// holds its target location (the identity mapper). Options A B C D are rows 10 11 12 13; OFF is 0, ON is 1.
// Every expected word list below is worked out by hand from the compilation rules; the comments show how.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/flow/flow_compiler.h"
#include "asm/flow/flow_internal.h"
#include "asm/flow_rule_client.h"
#include "asm/base/messages.h"
#include "asm/source_pass_fixture.h"
#include "asm/base/string_pool.h"

namespace {

using flowtest::g_RuleClient;
using Words = std::vector<uint16_t>;

constexpr uint32_t kFirstLine = 10;  // the rule text starts on line 10 of the chip description

class FlowCompilerTest : public SourcePassFixture {
protected:
    void SetUp() override
    {
        SourcePassFixture::SetUp();
        AsmFlowReset();
        g_FlowHooks = FlowCodegenHooks{};
        g_FlowServices = AsmFlowServices{};
        g_RuleClient = flowtest::RuleClient{};
        g_AsmSourceFiles = {"/p/CHIP.INC"};
        g_Reader.curFile = 0;
        g_Listing.state = 0;
        g_Listing.recordCount = 0;
    }
    void TearDown() override
    {
        AsmFlowReset();
        g_FlowHooks = FlowCodegenHooks{};
        g_FlowServices = AsmFlowServices{};
        g_Listing.state = 0;
        g_Listing.recordCount = 0;
        SourcePassFixture::TearDown();
    }

    // Compiles the text; returns the client's result.
    int Compile(const std::string& text)
    {
        FILE* f = OpenSourceFile(NextSourceName("rules", ".inc"), text);
        EXPECT_NE(f, nullptr);
        return f ? flowtest::CompileRules(f, kFirstLine) : 0;
    }
    const Words& CompiledWords() const { return g_RuleClient.words; }
    // Compiles the text with the listing on; the client appends a listing record for every word.
    int CompileListed(const std::string& text)
    {
        g_RuleClient.listWords = true;
        FILE* f = OpenSourceFile(NextSourceName("rules", ".inc"), text);
        if (f == nullptr || !AsmBeginTextSource(f, kFirstLine)) {
            ADD_FAILURE() << "no rule text";
            return 0;
        }
        g_Listing.state = 2;
        return flowtest::CompileRulesFromInput();
    }
};

// ---- conditions: each operator, &&, ||, !, parentheses ----------------------------------------------------------

struct ConditionCase {
    const char* name;
    const char* condition;  // compiled as "IF <condition> {" / " B = ON" / "}" / "ENDP"
    Words words;
};

class ConditionWords : public FlowCompilerTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionWords, CompileToTheTestAndJumpWords)
{
    const ConditionCase& c = GetParam();
    EXPECT_EQ(Compile(std::string("IF ") + c.condition + " {\n B = ON\n}\nENDP\n"), 1);
    EXPECT_EQ(CompiledWords(), c.words);
    EXPECT_TRUE(PaneTexts().empty());
    EXPECT_EQ(g_Flow.blockKind, kFlowNoBlock);
    EXPECT_EQ(g_NodePool.used, 0);  // every node given back when the blocks closed
}

// Locations: a primitive takes 4 words (3 test words and its jump), the body "B = ON" 3 (2 11 1), ENDP 1.
const ConditionCase kConditionCases[] = {
    // 0-2 test "jump when A != ON", 3 jump to the end (7); 4-6 body; 7 ENDP.
    {"Equal", "A == ON", {1, 10, 1, 7, 2, 11, 1, 6}},
    {"NotEqual", "A != ON", {0, 10, 1, 7, 2, 11, 1, 6}},
    // A failing A or C leaves for the end (11); the body starts at 8.
    {"And", "A == ON && C == OFF", {1, 10, 1, 11, 1, 12, 0, 11, 2, 11, 1, 6}},
    // A holding A jumps to the body (8); a failing C to the end (11).
    {"Or", "A == ON || C == OFF", {0, 10, 1, 8, 1, 12, 0, 11, 2, 11, 1, 6}},
    // a && b || c: a failing A or C goes to D (8); a holding C goes to the body (12).
    {"AndThenOr", "A == ON && C == ON || D == ON", {1, 10, 1, 8, 0, 12, 1, 12, 1, 13, 1, 15, 2, 11, 1, 6}},
    // a || b && c: a holding A goes to the body (12); a failing C or D to the end (15).
    {"OrThenAnd", "A == ON || C == ON && D == ON", {0, 10, 1, 12, 1, 12, 1, 15, 1, 13, 1, 15, 2, 11, 1, 6}},
    // The group's holding A waits in the group list until && sends it to D (8).
    {"GroupThenAnd", "(A == ON || C == ON) && D == ON", {0, 10, 1, 8, 1, 12, 1, 15, 1, 13, 1, 15, 2, 11, 1, 6}},
    // The group's holding C waits until the end of the condition sends it to the body (12).
    {"AndThenGroup", "A == ON && (C == ON || D == ON)", {1, 10, 1, 15, 0, 12, 1, 12, 1, 13, 1, 15, 2, 11, 1, 6}},
    {"SingleGroup", "(A == ON)", {1, 10, 1, 7, 2, 11, 1, 6}},
    // !(a && b): a failing A makes the group hold (body, 8); the test of C is inverted (jump to the end when C
    // holds).
    {"NegatedAnd", "!(A == ON && C == ON)", {1, 10, 1, 8, 0, 12, 1, 11, 2, 11, 1, 6}},
    // !(a) || b: the test of A is inverted: A != ON jumps to the body (8).
    {"NegatedThenOr", "!(A == ON) || C == ON", {1, 10, 1, 8, 1, 12, 1, 11, 2, 11, 1, 6}},
    // !(A != OFF): the end jump is taken when A != OFF.
    {"NegatedNotEqual", "!(A != OFF)", {1, 10, 0, 7, 2, 11, 1, 6}},
    // Nested groups: a failing A goes to B (12); a holding C (from the inner group, through the outer one) and a
    // holding D go to the body (16); a failing B to the end (19).
    {"NestedGroups", "(A == ON && (C == ON || D == ON)) || B == OFF",
     {1, 10, 1, 12, 0, 12, 1, 16, 0, 13, 1, 16, 1, 11, 0, 19, 2, 11, 1, 6}},
    // !((a || b)): the inner group holds when A holds, so the negated group fails: A's jump goes to the end (11),
    // as does C's inverted test.
    {"NegatedNestedGroup", "!((A == ON || C == ON))", {0, 10, 1, 11, 0, 12, 1, 11, 2, 11, 1, 6}},
    // Line ends inside a condition are skipped (line mode 1), before an operator and after one.
    {"LineEndBeforeOperator", "A == ON\n && C == OFF\n", {1, 10, 1, 11, 1, 12, 0, 11, 2, 11, 1, 6}},
    {"LineEndAfterOperator", "A == ON &&\n C == OFF", {1, 10, 1, 11, 1, 12, 0, 11, 2, 11, 1, 6}},
};

INSTANTIATE_TEST_SUITE_P(Conditions, ConditionWords, ::testing::ValuesIn(kConditionCases),
                         [](const ::testing::TestParamInfo<ConditionCase>& info) { return info.param.name; });

// ---- constructs ---------------------------------------------------------------------------------------------------

struct ConstructCase {
    const char* name;
    const char* text;
    Words words;
};

class ConstructWords : public FlowCompilerTest, public ::testing::WithParamInterface<ConstructCase> {};

TEST_P(ConstructWords, CompileToTheExpectedWords)
{
    const ConstructCase& c = GetParam();
    EXPECT_EQ(Compile(c.text), 1);
    EXPECT_EQ(CompiledWords(), c.words);
    EXPECT_TRUE(PaneTexts().empty());
    EXPECT_EQ(g_NodePool.used, 0);
}

const ConstructCase kConstructCases[] = {
    // 0-3 test and jump to the ELSE body (8); 4-6 then-branch; 7 jump to the end (11); 8-10 else-branch; 11 ENDP.
    {"IfElse", "IF (A == ON) {\n B = ON\n}\nELSE {\n B = OFF\n}\nENDP\n", {1, 10, 1, 8, 2, 11, 1, 11, 2, 11, 0, 6}},
    // The jump emitted at ELSE (7) is taken back: the false jump goes to the end (7), where ENDP lands.
    {"EmptyElse", "IF A == ON {\n B = ON\n}\nELSE {\n}\nENDP\n", {1, 10, 1, 7, 2, 11, 1, 6}},
    // An empty then-branch: the jump at ELSE (4) follows the test's jump directly.
    {"EmptyThen", "IF A == ON {\n}\nELSE {\n B = ON\n}\nENDP\n", {1, 10, 1, 5, 8, 2, 11, 1, 6}},
    // Each finished branch ends in a jump to the end (27); each failing test goes to the next condition or to the
    // ELSE body: A -> 8, C -> 16, D -> 24.
    {"ElseIfChain",
     "IF A == ON {\n B = ON\n}\nELSEIF C == ON {\n B = OFF\n}\nELSEIF D == OFF {\n C = ON\n}\nELSE {\n D = ON\n}\nENDP\n",
     {1, 10, 1, 8, 2, 11, 1, 27, 1, 12, 1, 16, 2, 11, 0, 27, 1, 13, 0, 24, 2, 12, 1, 27, 2, 13, 1, 6}},
    {"ElseIfWithoutElse", "IF A == ON {\n B = ON\n}\nELSEIF C == ON {\n B = OFF\n}\nENDP\n",
     {1, 10, 1, 8, 2, 11, 1, 15, 1, 12, 1, 15, 2, 11, 0, 6}},
    // Both blocks end at 11: the inner false jump and the outer one both go there.
    {"NestedIf", "IF A == ON {\n IF C == ON {\n  B = ON\n }\n}\nENDP\n", {1, 10, 1, 11, 1, 12, 1, 11, 2, 11, 1, 6}},
    // An ELSE right after an inner IF .. ELSE: the inner then-branch's jump (11) reached the inner end (15), where
    // the outer ELSE puts its own jump (15); both go to the outer end (19), and the outer false jump to 16.
    {"ElseAfterInnerIfElse",
     "IF A == ON {\n IF B == ON {\n  C = ON\n }\n ELSE {\n  C = OFF\n }\n}\nELSE {\n D = ON\n}\nENDP\n",
     {1, 10, 1, 16, 1, 11, 1, 12, 2, 12, 1, 19, 2, 12, 0, 19, 2, 13, 1, 6}},
    // Blank lines between "}" and ELSE.
    {"BlankLineBeforeElse", "IF A == ON {\n B = ON\n}\n\nELSE {\n B = OFF\n}\nENDP\n",
     {1, 10, 1, 8, 2, 11, 1, 11, 2, 11, 0, 6}},
    // "{" on a line of its own after ELSE (line ends are skipped up to the body).
    {"ElseBraceOnNextLine", "IF A == ON {\n B = ON\n}\nELSE\n{\n B = OFF\n}\nENDP\n",
     {1, 10, 1, 8, 2, 11, 1, 11, 2, 11, 0, 6}},
    // Two constructs one after the other: the second starts where the first ended.
    {"Sequence", "IF A == ON {\n B = ON\n}\nIF C == OFF {\n D = ON\n}\nENDP\n",
     {1, 10, 1, 7, 2, 11, 1, 1, 12, 0, 14, 2, 13, 1, 6}},
};

INSTANTIATE_TEST_SUITE_P(Constructs, ConstructWords, ::testing::ValuesIn(kConstructCases),
                         [](const ::testing::TestParamInfo<ConstructCase>& info) { return info.param.name; });

// The compiler takes the last-emission state for the kind of the last word. An emitter that leaves it alone keeps
// the 3 of an inner ELSE's jump: the outer ELSE then emits no jump to the end and the outer then-branch runs on
// into the else-branch (C = OFF at 12-14 is followed by D = ON at 15-17). This is why the client's emitter sets
// the state for its words.
TEST_F(FlowCompilerTest, AnEmitterThatKeepsTheStateLetsTheOuterThenBranchFallThrough)
{
    g_RuleClient.emitterKeepsState = true;
    EXPECT_EQ(Compile("IF A == ON {\n IF B == ON {\n  C = ON\n }\n ELSE {\n  C = OFF\n }\n}\nELSE {\n D = ON\n}\nENDP\n"),
              1);
    EXPECT_EQ(CompiledWords(), (Words{1, 10, 1, 15, 1, 11, 1, 12, 2, 12, 1, 18, 2, 12, 0, 2, 13, 1, 6}));
}

// An ELSE body that is one unconditional jump: the false jump of the condition becomes a copy of it (word 100 at
// 3, with its source position), and both the body and the jump over it are taken back.
TEST_F(FlowCompilerTest, AnElseBodyOfOneJumpIsCopiedIntoTheJumpsThatReachIt)
{
    EXPECT_EQ(Compile("IF A == ON {\n B = ON\n}\nELSE {\n GOTO 100\n}\nENDP\n"), 1);
    EXPECT_EQ(CompiledWords(), (Words{1, 10, 1, 100, 2, 11, 1, 6}));
    EXPECT_EQ(g_RuleClient.positions[3].line, kFirstLine + 4);  // the GOTO line
    EXPECT_EQ(g_RuleClient.positions[3].file, 0u);
    EXPECT_EQ(g_RuleClient.code[8], 0);  // the taken-back body
    EXPECT_EQ(g_RuleClient.positions[8].line, 0u);
}

// A branch that ends in a pending conditional skip cannot be left at ELSE: message 192, no jump, and the
// compilation goes on (the output is no longer valid).
TEST_F(FlowCompilerTest, ASkipAtTheEndOfABranchIsReportedAtElse)
{
    EXPECT_EQ(Compile("IF A == ON {\n SKIP\n}\nELSE {\n B = ON\n}\nENDP\n"), 0);
    EXPECT_EQ(CompiledWords(), (Words{1, 10, 1, 5, 0x55, 2, 11, 1, 6}));
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{"The command can't be used at logic boundary"}));
}

TEST_F(FlowCompilerTest, ASkipAtTheEndOfTheLastBranchIsReportedAtItsEnd)
{
    EXPECT_EQ(Compile("IF A == ON {\n SKIP\n}\nENDP\n"), 0);
    EXPECT_EQ(CompiledWords(), (Words{1, 10, 1, 5, 0x55, 6}));
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{"The command can't be used at logic boundary"}));
}

// ---- line modes -----------------------------------------------------------------------------------------------------

TEST_F(FlowCompilerTest, InLineMode0TheLineEndEndsTheCondition)
{
    g_RuleClient.lineMode = kFlowLineEndsCondition;
    EXPECT_EQ(Compile("IF A == ON && C == ON\n B = ON\n}\nELSE\n B = OFF\n}\nENDP\n"), 1);
    EXPECT_EQ(CompiledWords(), (Words{1, 10, 1, 12, 1, 12, 1, 12, 2, 11, 1, 15, 2, 11, 0, 6}));
}

struct RefusedLineCase {
    const char* name;
    int lineMode;
    const char* text;
};

class RefusedByLineMode : public FlowCompilerTest, public ::testing::WithParamInterface<RefusedLineCase> {};

TEST_P(RefusedByLineMode, IsLogAndOr)
{
    g_RuleClient.lineMode = GetParam().lineMode;
    EXPECT_EQ(Compile(GetParam().text), 0);
    ASSERT_FALSE(PaneTexts().empty());
    EXPECT_EQ(PaneTexts()[0], "Only && || can be use for logic operator");
}

const RefusedLineCase kRefusedLineCases[] = {
    {"BraceInLineMode0", kFlowLineEndsCondition, "IF A == ON {\n B = ON\n}\nENDP\n"},
    {"BraceAfterElseInLineMode0", kFlowLineEndsCondition, "IF A == ON\n B = ON\n}\nELSE {\n}\nENDP\n"},
    {"LineEndInLineMode2", kFlowLineEndRefused, "IF A == ON\n && C == ON {\n}\nENDP\n"},
};

INSTANTIATE_TEST_SUITE_P(LineModes, RefusedByLineMode, ::testing::ValuesIn(kRefusedLineCases),
                         [](const ::testing::TestParamInfo<RefusedLineCase>& info) { return info.param.name; });

// In line mode 2 an ELSE followed by the line end closes the block at once: its body is empty, so the jump at
// ELSE is taken back.
TEST_F(FlowCompilerTest, InLineMode2AnElseAtTheLineEndClosesTheBlock)
{
    g_RuleClient.lineMode = kFlowLineEndRefused;
    EXPECT_EQ(Compile("IF A == ON {\n B = ON\n}\nELSE\nENDP\n"), 1);
    EXPECT_EQ(CompiledWords(), (Words{1, 10, 1, 7, 2, 11, 1, 6}));
    EXPECT_EQ(g_NodePool.used, 0);
}

// ---- the listing --------------------------------------------------------------------------------------------------

// With the listing on, every word has a listing record (the client appends {location, 4, word}); a jump's record
// gets the word it is patched with.
TEST_F(FlowCompilerTest, JumpsArePatchedInTheirListingRecords)
{
    const Words expected{0, 10, 1, 8, 1, 12, 0, 11, 2, 11, 1, 6};
    EXPECT_EQ(CompileListed("IF A == ON || C == OFF {\n B = ON\n}\nENDP\n"), 1);
    ASSERT_EQ(g_Listing.recordCount, expected.size());
    for (uint32_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_ListRecords[i].value, static_cast<int32_t>(i)) << i;
        EXPECT_EQ(g_ListRecords[i].code, expected[i]) << i;
    }
}

// The jump taken back at an empty ELSE loses its listing code; ENDP then lands on its location.
TEST_F(FlowCompilerTest, ATakenBackJumpLosesItsListingCode)
{
    EXPECT_EQ(CompileListed("IF A == ON {\n B = ON\n}\nELSE {\n}\nENDP\n"), 1);
    ASSERT_EQ(g_Listing.recordCount, 9u);
    EXPECT_EQ(g_ListRecords[3].code, 7);  // the false jump, to the end
    EXPECT_EQ(g_ListRecords[7].value, 7);  // the jump at ELSE, taken back
    EXPECT_EQ(g_ListRecords[7].code, 0);
    EXPECT_EQ(g_ListRecords[8].value, 7);  // ENDP
    EXPECT_EQ(g_ListRecords[8].code, 6);
}

// A copied jump takes the listing code of the one-word ELSE body.
TEST_F(FlowCompilerTest, ACopiedJumpTakesItsListingCode)
{
    EXPECT_EQ(CompileListed("IF A == ON {\n B = ON\n}\nELSE {\n GOTO 100\n}\nENDP\n"), 1);
    EXPECT_EQ(g_ListRecords[3].code, 100);
    EXPECT_EQ(g_ListRecords[7].code, 0);  // the jump at ELSE, taken back
    EXPECT_EQ(g_ListRecords[8].code, 0);  // the GOTO, taken back
}

// ---- bad input ----------------------------------------------------------------------------------------------------

struct BadCase {
    const char* name;
    const char* text;
    std::vector<std::string> messages;  // the Build pane's lines, with their positions
};

class BadRuleText : public FlowCompilerTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadRuleText, IsReportedAndEndsTheCompilation)
{
    const BadCase& c = GetParam();
    EXPECT_EQ(Compile(c.text), 0);
    EXPECT_EQ(PaneLines(), c.messages);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    // Whatever was left open, closing the routine gave every node back.
    EXPECT_EQ(g_Flow.blockKind, kFlowNoBlock);
    EXPECT_EQ(g_NodePool.used, 0);
}

const std::string kLossEndif = "/p/CHIP.INC(10): Need .ENDIF before end of routine, but not found !!!";

const BadCase kBadCases[] = {
    {"ElseWithoutIf", "}\nELSE {\n}\nENDP\n", {"/p/CHIP.INC(11): missing .IF before .ELSExx / .ENDIF"}},
    {"ElseWithoutBrace", "ELSE {\nENDP\n", {"/p/CHIP.INC(10): missing .IF before .ELSExx / .ENDIF"}},
    {"ElseIfWithoutIf", "}\nELSEIF A == ON {\n}\nENDP\n", {"/p/CHIP.INC(11): missing .IF before .ELSExx / .ENDIF"}},
    {"CloseWithoutIf", "}\nENDP\n", {"/p/CHIP.INC(11): missing .IF before .ELSExx / .ENDIF"}},
    {"UnclosedIf", "IF A == ON {\n B = ON\nENDP\n", {kLossEndif}},
    {"UnclosedIfAndElse", "IF A == ON {\n B = ON\n}\nELSE {\n B = OFF\nENDP\n", {kLossEndif}},
    {"EndOfFileInCondition", "IF A == ON", {"/p/CHIP.INC(10): missing .ENDIF before EOF", kLossEndif}},
    // The end of the file is reported on the last line.
    {"EndOfFileAfterSkippedLineEnd", "IF A == ON\n", {"/p/CHIP.INC(10): missing .ENDIF before EOF", kLossEndif}},
    {"EndOfFileAfterElse", "IF A == ON {\n}\nELSE\n", {"/p/CHIP.INC(12): missing .ENDIF before EOF", kLossEndif}},
    {"CloseParenWithoutOpen", "IF A == ON) {\n}\nENDP\n", {"/p/CHIP.INC(10): missing '(' before ')'", kLossEndif}},
    {"OpenParenNotClosed", "IF (A == ON {\n}\nENDP\n", {"/p/CHIP.INC(10): missing ')' before EOL", kLossEndif}},
    {"BitwiseAnd", "IF A == ON & C == ON {\n}\nENDP\n",
     {"/p/CHIP.INC(10): Only && || can be use for logic operator", kLossEndif}},
    {"NoOperator", "IF A == ON C == ON {\n}\nENDP\n",
     {"/p/CHIP.INC(10): Only && || can be use for logic operator", kLossEndif}},
    {"NestedUnclosed", "IF A == ON {\n IF C == ON {\n  B = ON\n}\nENDP\n",
     {kLossEndif}},
};

INSTANTIATE_TEST_SUITE_P(BadInput, BadRuleText, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.name; });

// A group left open still gets its code before the message: the test of A and its jump (not resolved).
TEST_F(FlowCompilerTest, AMissingCloseParenIsReportedAfterTheCodeIsEmitted)
{
    EXPECT_EQ(Compile("IF (A == ON {\n}\nENDP\n"), 0);
    EXPECT_EQ(CompiledWords(), (Words{1, 10, 1, 0}));
}

// Nesting deeper than the node pool holds (an open group keeps 6 nodes): Over_EZLT stops the assembly; closing
// the routine reports the IF left open and gives all nodes back.
TEST_F(FlowCompilerTest, NestingPastThePoolIsOverEzlt)
{
    const std::string text = "IF " + std::string(700, '(') + "A == ON" + std::string(700, ')') + " {\n}\nENDP\n";
    EXPECT_EQ(Compile(text), 0);
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{"Over Stack, Please check your program for loop-struct !!!",
                                                     "Need .ENDIF before end of routine, but not found !!!"}));
    EXPECT_EQ(g_Report.asmStopped, 1);
    EXPECT_EQ(g_Flow.blockKind, kFlowNoBlock);
    EXPECT_EQ(g_Flow.parenDepth, 0);
    EXPECT_EQ(g_NodePool.used, 0);
}

// Groups nested as deep as the pool allows still compile.
TEST_F(FlowCompilerTest, DeepGroupsWithinThePoolCompile)
{
    const std::string text = "IF " + std::string(600, '(') + "A == ON" + std::string(600, ')') + " {\n}\nENDP\n";
    EXPECT_EQ(Compile(text), 1);
    EXPECT_EQ(CompiledWords(), (Words{1, 10, 1, 4, 6}));
    EXPECT_EQ(g_NodePool.used, 0);
}

// ---- the block stack ----------------------------------------------------------------------------------------------

TEST_F(FlowCompilerTest, RoutineLevelIsNoBlockOrTheRoutineAndOpenGroupsAreClosed)
{
    EXPECT_TRUE(AsmFlowAtRoutineLevel());
    AsmFlowBeginRoutine();
    EXPECT_TRUE(AsmFlowAtRoutineLevel());
    ASSERT_TRUE(flow::PushBlock(kFlowIfBlock));
    EXPECT_FALSE(AsmFlowAtRoutineLevel());
    AsmFlowOpenParen(false);
    AsmFlowOpenParen(true);
    EXPECT_EQ(g_Flow.parenDepth, 2);
    EXPECT_FALSE(AsmFlowAtRoutineLevel());
    EXPECT_EQ(g_Flow.blockKind, kFlowIfBlock);
    EXPECT_EQ(g_Flow.parenDepth, 0);
    AsmFlowEndRoutine();  // reports the IF block
    EXPECT_EQ(g_Flow.blockKind, kFlowNoBlock);
    EXPECT_EQ(g_NodePool.used, 0);
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{"Need .ENDIF before end of routine, but not found !!!"}));
}

TEST_F(FlowCompilerTest, ResetClosesEverythingAndEmptiesThePool)
{
    AsmFlowBeginRoutine();
    ASSERT_TRUE(flow::PushBlock(kFlowIfBlock));
    g_Flow.elseBodyStart = 5;
    g_Flow.lastBlockEnd = 9;
    g_Flow.groupList.PushBack(1);
    AsmFlowReset();
    EXPECT_EQ(g_Flow.blockKind, kFlowNoBlock);
    EXPECT_EQ(g_Flow.elseBodyStart, -1);
    EXPECT_EQ(g_Flow.lastBlockEnd, -1);
    EXPECT_TRUE(g_Flow.groupList.Empty());
    EXPECT_TRUE(g_Flow.kindStack.Empty());
    EXPECT_EQ(g_NodePool.used, 0);
    EXPECT_EQ(g_NodePool.rover, 1);
    EXPECT_TRUE(PaneTexts().empty());
}

TEST_F(FlowCompilerTest, ConstructsNeedTheClientsHooks)
{
    AsmFlowBeginRoutine();
    EXPECT_EQ(AsmWithRecovery([] { AsmFlowIf(); }), msg::Inter_Error);
    EXPECT_EQ(g_Flow.blockKind, kFlowRoutine);
    AsmFlowEndRoutine();
}

// ---- the block-local frame ----------------------------------------------------------------------------------------

uint32_t TestTypeSize(uint16_t code)
{
    switch (code) {
    case 3: return 1;  // BYTE
    case 5: return 2;  // WORD
    case 7: return 4;  // DWORD
    default: return 0;
    }
}

LocalVarHeader* NewHeader(uint16_t typeCode, uint16_t count, int32_t scopeEnd)
{
    auto* h = reinterpret_cast<LocalVarHeader*>(AsmPoolAlloc(sizeof(LocalVarHeader)));
    *h = LocalVarHeader{g_Emit.locationCounter, scopeEnd, 0, typeCode, count};
    return h;
}

TEST_F(FlowCompilerTest, BlockLocalsGetFrameOffsetsAndScopeEnds)
{
    g_FlowServices.typeSize = TestTypeSize;
    AsmFlowBeginRoutine();
    LocalVarHeader* w = NewHeader(5, 0, 0);  // WORD at routine level
    AsmFlowAddBlockLocal(w);
    EXPECT_EQ(w->frameOffset, 2u);

    g_Emit.locationCounter = 0x20;
    ASSERT_TRUE(flow::PushBlock(kFlowIfBlock));
    LocalVarHeader* bytes = NewHeader(3, 3, -1);  // BYTE[3] inside the block
    AsmFlowAddBlockLocal(bytes);
    EXPECT_EQ(bytes->frameOffset, 5u);
    EXPECT_EQ(g_Flow.blockLocalCount, 1u);
    g_Emit.locationCounter = 0x40;
    flow::PopBlock();
    EXPECT_EQ(bytes->scopeEnd, 0x40);
    EXPECT_EQ(g_Flow.frameSize, 2u);
    EXPECT_EQ(g_Flow.blockLocalCount, 1u);  // the routine's own variable

    ASSERT_TRUE(flow::PushBlock(kFlowIfBlock));
    LocalVarHeader* d = NewHeader(7, 0, -1);  // DWORD in a second block: shares the space of the first
    AsmFlowAddBlockLocal(d);
    EXPECT_EQ(d->frameOffset, 6u);
    g_Emit.locationCounter = 0x50;
    flow::PopBlock();
    EXPECT_EQ(d->scopeEnd, 0x50);
    EXPECT_EQ(g_Flow.largestFrame, 6u);

    AsmFlowEndRoutine();
    EXPECT_EQ(w->scopeEnd, 0);  // the end of the routine marks nothing
    EXPECT_EQ(g_Flow.frameSize, 0u);
    EXPECT_EQ(g_NodePool.used, 0);
}

TEST_F(FlowCompilerTest, ElseEndsTheScopeOfTheThenBranchsLocals)
{
    g_FlowServices.typeSize = TestTypeSize;
    AsmSetFlowCodegenHooks(flowtest::RuleHooks());
    AsmFlowBeginRoutine();
    ASSERT_TRUE(flow::PushBlock(kFlowIfBlock));
    LocalVarHeader* v = NewHeader(5, 2, -1);
    AsmFlowAddBlockLocal(v);
    EXPECT_EQ(g_Flow.frameSize, 4u);
    FILE* f = OpenSourceFile(NextSourceName("rules", ".inc"), " {\n");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(AsmBeginTextSource(f, kFirstLine));
    g_Emit.locationCounter = 0x30;
    EXPECT_EQ(AsmWithRecovery([] { AsmFlowElse(); }), 0);
    EXPECT_EQ(v->scopeEnd, 0x30);
    EXPECT_EQ(g_Flow.frameSize, 0u);
    AsmFlowEndRoutine();
}

TEST_F(FlowCompilerTest, AHeaderOutsideTheStringPoolIsNotTaken)
{
    AsmFlowBeginRoutine();
    LocalVarHeader outside{};
    AsmFlowAddBlockLocal(&outside);
    EXPECT_EQ(g_Flow.blockLocalCount, 0u);
    AsmFlowEndRoutine();
}

}  // namespace
