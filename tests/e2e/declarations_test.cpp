// `k7asm /a` on QL3P7077 sources that use the declaration language, #DEFINE, the # conditionals and the
// assembly-time switch: the declarations themselves emit nothing, the chosen lines land where they belong, and
// bad declarations fail the build with their numbered messages.
//
// Word layouts used below: NOP 0x0000, RET 0x0E00.
#include <gtest/gtest.h>

#include <string>

#include "e2e/words_fixture.h"
#include "support/param_names.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace {

constexpr uint16_t kNop = 0x0000;
constexpr uint16_t kRet = 0x0E00;

class DeclarationWords : public WordsFixture {};

TEST_P(DeclarationWords, AssembleToTheseWords)
{
    ExpectTheCaseWords();
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, DeclarationWords,
    ::testing::Values(
        WordsCase{"TypesAndVariablesEmitNothing",
                  "STRUCT pt { BYTE x\n BYTE y }\nTYPEDEF WORD count\npt where\ncount n, table[4]\n"
                  "        NOP\n        RET\n",
                  {kNop, kRet}},
        WordsCase{"DefineWithParameters",
                  "#DEFINE PAIR(a, b) DW a\\\n        DW b\n        PAIR(1, 2)\n        RET\n", {1, 2, kRet}},
        WordsCase{"HashConditionals", "#DEFINE FAST 1\n#IFDEF FAST\n        NOP\n#ELSE\n        DW 5\n#ENDIF\n"
                                      "        RET\n",
                  {kNop, kRet}},
        WordsCase{"ExternGivenItsRoomWithDs",
                  "        EXTERN  WORD buf\n.DATA\nbuf     DS 2\n.CODE\n        NOP\n        RET\n", {kNop, kRet}},
        WordsCase{"SwitchOnAnEqu", "MODE    EQU 2\n.SWITCH MODE\n.CASE 1\n        DW 1\n.CASE 2\n        NOP\n"
                                   ".DEFAULT\n        DW 3\n.ENDS\n        RET\n",
                  {kNop, kRet}}),
    CaseNamed());

class DeclarationMessages : public BuildMessageFixture {};

TEST_P(DeclarationMessages, FailTheBuildAtTheirLine)
{
    ExpectTheCaseMessage();
}

INSTANTIATE_TEST_SUITE_P(
    All, DeclarationMessages,
    ::testing::Values(
        BuildMessageCase{"RecursiveStruct", "STRUCT s { s inner }\n",
                         "M.ASM(2) : error : 'inner' uses undefined struct 's'"},
        BuildMessageCase{"ArrayOfZero", "WORD w[0]\n", "M.ASM(2) : error : Array size can't be 0 !!!"},
        BuildMessageCase{"DefineThatExpandsItself", "#DEFINE LOOPY LOOPY+1\n        DW LOOPY\n",
                    "M.ASM(2) : error : Over TextEqu, Please check your program for loop-textequ !!!"},
        BuildMessageCase{"CaseOutsideASwitch", ".CASE 1\n", "M.ASM(2) : error : Not need CASE here !!!"},
        BuildMessageCase{"SwitchLeftOpen", ".SWITCH 1\n", "error : Need ENDS but not find !!!"},
        // A WORD declared EXTERN takes two bytes: DS 1 gives it room of another size.
        BuildMessageCase{"ExternGivenRoomOfAnotherSize", "        EXTERN  WORD buf\n.DATA\nbuf     DS 1\n",
                         "M.ASM(4) : error : The Symbol 'buf' has other type !!!"}),
    CaseNamed());

}  // namespace
