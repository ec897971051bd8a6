// #DEFINE, #UNDEF and the # spelling of conditional assembly, and the assembly-time switch: the words the lines
// select and the definition blocks they store, and the messages of misplaced or malformed directives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/symbols.h"
#include "declaration_fixture.h"

namespace {

using HashDirectives = DeclarationFixture;

// The expected words must be the complete output of the source, in order, because their number
// also serves as the expected location counter.
struct WordsCase {
    const char* name;
    const char* source;
    std::vector<uint16_t> words;
};
// Test names come from this operator through PrintToStringParamName, so each name has to be made
// of letters, digits and underscores and be unique within its suite.
std::ostream& operator<<(std::ostream& os, const WordsCase& c) { return os << c.name; }

class SelectedWords : public DeclarationFixture, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(SelectedWords, AreTheOnesTheDirectivesChoose)
{
    const WordsCase& c = GetParam();
    Assemble(c.source);
    // A source that assembles to the right words but also reports something still fails; the
    // streamed text shows which messages arrived.
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    // Only as many words as expected are fetched, so surplus output would go unnoticed here; the
    // location counter, which counts words, catches it below.
    EXPECT_EQ(Words(static_cast<uint32_t>(c.words.size())), c.words);
    EXPECT_EQ(g_Emit.locationCounter, c.words.size());
}

// The values are picked so that a wrong expansion shows in the word. SUB(7, 2) becomes 7-2 = 5,
// while swapped arguments would give -5. P*2 becomes (1+2)*2 = 6, which shows that the parenthesis
// after the blank belongs to the text and is no parameter list. In TWICE both X and x stand for
// the argument, giving 4+4 = 8. Without a working #UNDEF the second #DEFINE N would report a
// redefinition, and Q keeps its EQU value 3 because #UNDEF leaves it alone.
INSTANTIATE_TEST_SUITE_P(
    Defines, SelectedWords,
    ::testing::Values(
        WordsCase{"PlainText", "#DEFINE N 5\n        DW N\n", {5}},
        WordsCase{"ParametersInOrder", "#DEFINE SUB(a,b) a-b\n        DW SUB(7, 2)\n", {5}},
        WordsCase{"BlankBeforeTheParenthesisMakesItText", "#DEFINE P (1+2)\n        DW P*2\n", {6}},
        WordsCase{"JoinedTokens", "#DEFINE HEX(d) 0x ## d\n        DW HEX(1F)\n", {0x1F}},
        WordsCase{"ParameterNamesIgnoreCase", "#DEFINE TWICE(x) X+x\n        DW TWICE(4)\n", {8}},
        WordsCase{"DefinitionAtTheStartOfAStatement", "#DEFINE DATA DW 9\n        DATA\n        DW 1\n", {9, 1}},
        WordsCase{"SameTextAgainIsAccepted", "#DEFINE N 5\n#define n 5\n        DW N\n", {5}},
        WordsCase{"UndefRemovesTheName", "#DEFINE N 5\n#UNDEF N\n#DEFINE N 6\n        DW N\n", {6}},
        WordsCase{"UndefOfAnotherNameIsIgnored", "Q       EQU 3\n#UNDEF Q\n        DW Q\n", {3}}),
    ::testing::PrintToStringParamName());

// Each branch emits a different word, so the word names the branch that was taken. In the mixed
// case #ENDIF closes just the inner #IF 0: DW 2 belongs to the outer IF 1 again and is assembled.
INSTANTIATE_TEST_SUITE_P(
    HashConditions, SelectedWords,
    ::testing::Values(
        WordsCase{"IfElse", "#IF 0\n        DW 1\n#ELSE\n        DW 2\n#ENDIF\n", {2}},
        WordsCase{"Elif", "#IF 0\n        DW 1\n#ELIF 1\n        DW 3\n#ELSE\n        DW 4\n#ENDIF\n", {3}},
        WordsCase{"IfdefOfADefine", "#DEFINE ON 1\n#IFDEF ON\n        DW 1\n#ENDIF\n#IFNDEF ON\n        DW 2\n#ENDIF\n",
                  {1}},
        WordsCase{"MixedWithThePlainForms", "IF 1\n#IF 0\n        DW 1\n#ENDIF\n        DW 2\nENDIF\n", {2}}),
    ::testing::PrintToStringParamName());

// At most one branch is taken. With .SWITCH 3 the second value of ".CASE 2, 3" matches and gives
// 2; the later .CASE 3 would match as well but is skipped together with .DEFAULT, and DW 5 follows
// the .ENDS, hence {2, 5}. A switch nested in a skipped case has to be counted: if its .CASE and
// .ENDS were taken for those of the outer switch, the outer .CASE 2 would no longer select DW 2.
INSTANTIATE_TEST_SUITE_P(
    Switch, SelectedWords,
    ::testing::Values(
        WordsCase{"MatchingCaseAmongSeveralValues",
                  ".SWITCH 3\n.CASE 1\n        DW 1\n.CASE 2, 3\n        DW 2\n.CASE 3\n        DW 9\n.DEFAULT\n"
                  "        DW 4\n.ENDS\n        DW 5\n",
                  {2, 5}},
        WordsCase{"DefaultWhenNoCaseMatches",
                  ".SWITCH 7\n.CASE 1\n        DW 1\n.DEFAULT\n        DW 4\n.ENDS\n", {4}},
        WordsCase{"NoCaseAndNoDefault", ".SWITCH 7\n.CASE 1\n        DW 1\n.ENDS\n        DW 5\n", {5}},
        WordsCase{"FirstCaseTaken", ".SWITCH 1\n.CASE 1\n        DW 1\n.CASE 1\n        DW 2\n.ENDS\n", {1}},
        WordsCase{"SwitchInsideASkippedBranch",
                  "IF 0\n.SWITCH 1\n.CASE 1\n        DW 1\n.ENDS\nELSE\n        DW 2\nENDIF\n", {2}},
        WordsCase{"NestedSwitchInASkippedCase",
                  ".SWITCH 2\n.CASE 1\n.SWITCH 1\n.CASE 1\n        DW 1\n.ENDS\n.CASE 2\n        DW 2\n.ENDS\n", {2}},
        WordsCase{"LinesBeforeTheFirstCaseAreAssembled", ".SWITCH 0\n        DW 8\n.CASE 0\n        DW 0\n.ENDS\n",
                  {8, 0}}),
    ::testing::PrintToStringParamName());

// The texts are the full list of pane lines in their order, so a follow-up message that a case
// does not list makes it fail.
struct MessageCase {
    const char* name;
    const char* source;
    std::vector<std::string> texts;
    std::vector<uint16_t> words;  // what was still assembled
};
std::ostream& operator<<(std::ostream& os, const MessageCase& c) { return os << c.name; }

class DirectiveMessages : public DeclarationFixture, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(DirectiveMessages, AreReportedAndTheRestFollowsThem)
{
    const MessageCase& c = GetParam();
    Assemble(c.source);
    EXPECT_EQ(PaneTexts(), c.texts);
    // With no expected words this compares two empty lists, and the location counter alone shows
    // that nothing was assembled.
    EXPECT_EQ(Words(static_cast<uint32_t>(c.words.size())), c.words);
    EXPECT_EQ(g_Emit.locationCounter, c.words.size());
}

// The words tell how far each error reaches. A bad macro name ends the assembly, so the DW 1 after
// "#DEFINE DW 5" is missing, while the DW 1 before "#DEFINE L 5" stays. A faulty invocation loses
// just its own statement, and DW 2 still follows. After a redefinition the first text remains in
// force, so N gives 5. In ".CASE 1 2" the value 1 has already matched when the stray 2 is
// reported, so the branch is assembled.
INSTANTIATE_TEST_SUITE_P(
    All, DirectiveMessages,
    ::testing::Values(
        MessageCase{"RedefinitionWithOtherText", "#DEFINE N 5\n#DEFINE N 6\n        DW N\n",
                    {"'N' : macro redefinition", "         see declaration of 'N'"}, {5}},
        // The old text is shorter than the new one: the comparison stops at the lengths.
        MessageCase{"RedefinitionWithALongerText", "#DEFINE N 5\n#DEFINE N 5 + 0 + 0 + 0 + 0\n        DW N\n",
                    {"'N' : macro redefinition", "         see declaration of 'N'"}, {5}},
        MessageCase{"DefineOfAKeyword", "#DEFINE DW 5\n        DW 1\n", {"Macro_Name error, stop compile !!!"}, {}},
        MessageCase{"DefineOfALabel", "L:      DW 1\n#DEFINE L 5\n", {"Macro_Name error, stop compile !!!"}, {1}},
        MessageCase{"DefineWithoutAName", "#DEFINE\n", {"Macro_Name error, stop compile !!!"}, {}},
        MessageCase{"UndefWithoutAName", "#UNDEF\n        DW 1\n", {"Macro_Name error, stop compile !!!"}, {}},
        MessageCase{"BadParameterList", "#DEFINE F(a b) a\n",
                    {"'b' : unexpected in macro formal parameter list"}, {}},
        MessageCase{"InvocationWithoutParenthesis", "#DEFINE F(a) a\n        DW F 1\n        DW 2\n",
                    {"missing '(' in macro invocation"}, {2}},
        MessageCase{"TooFewArguments", "#DEFINE F(a,b) a+b\n        DW F(1)\n        DW 2\n",
                    {"not enough actual parameters for macro 'F'"}, {2}},
        MessageCase{"DefinitionThatExpandsItself", "#DEFINE X X+1\n        DW X\n",
                    {"Over TextEqu, Please check your program for loop-textequ !!!"}, {}},
        MessageCase{"CaseOutsideASwitch", ".CASE 1\n        DW 1\n", {"Not need CASE here !!!"}, {}},
        MessageCase{"DefaultOutsideASwitch", ".DEFAULT\n", {"Not need DEFAULT here !!!"}, {}},
        MessageCase{"EndsOutsideASwitch", "IF 1\n.ENDS\n", {"Not need ENDS here !!!"}, {}},
        MessageCase{"SecondDefaultAfterTheTakenOne",
                    ".SWITCH 5\n.DEFAULT\n        DW 1\n.DEFAULT\n        DW 2\n.ENDS\n", {"Not need DEFAULT here !!!"},
                    {1}},
        MessageCase{"SwitchLeftOpen", ".SWITCH 1\n.CASE 1\n        DW 1\n", {"Need ENDS but not find !!!"}, {1}},
        MessageCase{"CaseValuesNotSeparated", ".SWITCH 1\n.CASE 1 2\n        DW 1\n.ENDS\n", {"Not need char here !!!"},
                    {1}}),
    ::testing::PrintToStringParamName());

// Definitions that expand themselves stop the assembly instead of running for ever.
TEST_F(HashDirectives, AStatementThatExpandsItselfStops)
{
    // Here the name stands where a statement begins, not in an operand, so the replacement is
    // again a statement to expand. The counter of 0 shows that the DW 1 after it is not reached
    // either.
    Assemble("#DEFINE X X\n        X\n        DW 1\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{"Over TextEqu, Please check your program for loop-textequ !!!"});
    EXPECT_EQ(g_Emit.locationCounter, 0u);
}

TEST_F(HashDirectives, AStatementChainThroughItsOwnReplacementStops)
{
    // The backslash joins the two lines into one definition whose text is "DW 1", a line break and
    // "X". Each round can therefore emit a word before it meets X again, unlike the definition
    // that yields nothing but itself.
    Assemble("#DEFINE X DW 1\\\n X\n        X\n        DW 2\n");
    ASSERT_FALSE(PaneTexts().empty());
    // The number of rounds before the stop is left open; the bound of 4096 words just proves that
    // the expansion ended.
    EXPECT_LT(g_Emit.locationCounter, 0x1000u);
    EXPECT_NE(Words(1)[0], 2);
}

// ---- the stored blocks ----------------------------------------------------------------------------------------------

TEST_F(HashDirectives, ADefinitionWithoutParametersKeepsItsTextAsWritten)
{
    // The two blanks after the name are not part of the stored text, which begins with 'a'.
    // Without parameters, # and ## have no special meaning and stay as ordinary characters.
    Assemble("#DEFINE T  a #b ## c\n");
    const SymbolRecord* t = AsmFindSymbolOfKind("T", kSymDefine);
    ASSERT_NE(t, nullptr);
    const uint8_t* block = AsmPoolPtr(static_cast<uint32_t>(t->value));
    ASSERT_NE(block, nullptr);
    // The first byte tells a definition without a parameter list from one with a list, where the
    // same byte holds the parameter count.
    EXPECT_EQ(block[0], kDefineNoParamList);
    const std::vector<uint8_t> expected = {'a', ' ', '#', 'b', ' ', '#', '#', ' ', 'c', 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(block + 1, block + 1 + expected.size()), expected);
}

TEST_F(HashDirectives, ParametersBecomeMarkersInTheStoredBlock)
{
    // The body writes "two" for the parameter "Two": the match ignores case, while the parameter
    // entry keeps the spelling of the list.
    Assemble("#DEFINE F(one, Two) one+#two\n");
    const SymbolRecord* f = AsmFindSymbolOfKind("F", kSymDefine);
    ASSERT_NE(f, nullptr);
    const uint8_t* b = AsmPoolPtr(static_cast<uint32_t>(f->value));
    ASSERT_NE(b, nullptr);
    // An entry length covers the whole entry: four bytes of header, three letters and the NUL make
    // 8. In the text a parameter is a 0 followed by its number counted from 1, so a marker cannot
    // be confused with the two NULs at the end.
    const std::vector<uint8_t> expected = {
        2,                                    // parameter count
        8, 0, 1, 0, 'o', 'n', 'e', 0,         // entry length 8, marker 1, spare, "one"
        8, 0, 1, 0, 'T', 'w', 'o', 0,         // "Two"
        0, 1, '+', '"', 0, 2, '"', 0, 0};     // one + "two", the closing NULs
    EXPECT_EQ(std::vector<uint8_t>(b, b + expected.size()), expected);
}

struct EncodeCase {
    const char* name;
    std::string raw;
    std::vector<uint8_t> encoded;
};
std::ostream& operator<<(std::ostream& os, const EncodeCase& c) { return os << c.name; }

// The encoder is called directly with a text and a list of names, so no assembler state has to be
// set up.
class DefineText : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(DefineText, IsEncodedWithMarkers)
{
    // The position in this list gives the marker number: a becomes 0, 1 and b becomes 0, 2.
    const std::vector<std::string> params = {"a", "b"};
    EXPECT_EQ(AsmEncodeDefineText(GetParam().raw, &params), GetParam().encoded);
}

// Names are replaced as whole tokens, so "ab" and the a in "0a" stay. ## vanishes with the blanks
// around it, and # before a parameter puts the marker in quotes. For "x###b" both apply: two
// hashes join and the third quotes b, giving x"b". Before "(" there is nothing to quote and the
// three hashes are kept.
INSTANTIATE_TEST_SUITE_P(
    Forms, DefineText,
    ::testing::Values(
        EncodeCase{"Parameter", "a", {0, 1, 0, 0}},
        EncodeCase{"OtherNamesStay", "ab+b", {'a', 'b', '+', 0, 2, 0, 0}},
        EncodeCase{"NumbersAreNotNames", "0a+a", {'0', 'a', '+', 0, 1, 0, 0}},
        EncodeCase{"Quoted", "#a", {'"', 0, 1, '"', 0, 0}},
        EncodeCase{"Joined", "a ## b", {0, 1, 0, 2, 0, 0}},
        EncodeCase{"ThreeHashesBeforeAPunctuation", "a###(", {0, 1, '#', '#', '#', '(', 0, 0}},
        EncodeCase{"ThreeHashesBeforeAName", "x###b", {'x', '"', 0, 2, '"', 0, 0}},
        EncodeCase{"HashBeforeAnotherName", "#c", {'#', 'c', 0, 0}},
        EncodeCase{"ContinuedLine", std::string("a\nb"), {0, 1, '\n', 0, 2, 0, 0}}),
    ::testing::PrintToStringParamName());

TEST_F(HashDirectives, ABackslashAtTheLineEndContinuesTheDefinition)
{
    // The backslash is dropped but the line break stays in the text, as the '\n' between '+' and
    // the second marker shows.
    Assemble("#DEFINE TWO(x) x+\\\nx\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    const SymbolRecord* t = AsmFindSymbolOfKind("TWO", kSymDefine);
    ASSERT_NE(t, nullptr);
    DefineView view;
    // The view gives the text past the parameter entries, so its first byte is already the marker
    // of x.
    ASSERT_TRUE(AsmDefineViewOf(t, &view));
    EXPECT_EQ(view.paramCount, 1);
    EXPECT_EQ(std::vector<uint8_t>(view.text, view.text + 7), (std::vector<uint8_t>{0, 1, '+', '\n', 0, 1, 0}));
}

}  // namespace
