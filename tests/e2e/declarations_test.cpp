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
        WordsCase{"SwitchOnAnEqu", "MODE    EQU 2\n.SWITCH MODE\n.CASE 1\n        DW 1\n.CASE 2\n        NOP\n"
                                   ".DEFAULT\n        DW 3\n.ENDS\n        RET\n",
                  {kNop, kRet}}),
    CaseNamed());

struct MessageCase {
    const char* name;
    const char* body;     // the lines after the CHIP line (line 2 on)
    const char* message;  // the message file's line that must appear
};
std::ostream& operator<<(std::ostream& os, const MessageCase& c) { return os << c.name; }

class DeclarationMessages : public ProgramFolderTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(DeclarationMessages, FailTheBuildAtTheirLine)
{
    const MessageCase& c = GetParam();
    WriteFileBytes(Work("D.ASM"), std::string("        CHIP    QL3P7077\n") + c.body);
    const ProgramRun run = program.Run({"/a", "D.ASM"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_NE(run.exitCode, 0) << run.out << run.err;
    const std::string err = ReadFileBytes(Work("D.ERR"));
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    All, DeclarationMessages,
    ::testing::Values(
        MessageCase{"RecursiveStruct", "STRUCT s { s inner }\n", "D.ASM(2) : error : 'inner' uses undefined struct 's'"},
        MessageCase{"ArrayOfZero", "WORD w[0]\n", "D.ASM(2) : error : Array size can't be 0 !!!"},
        MessageCase{"DefineThatExpandsItself", "#DEFINE LOOPY LOOPY+1\n        DW LOOPY\n",
                    "D.ASM(2) : error : Over TextEqu, Please check your program for loop-textequ !!!"},
        MessageCase{"CaseOutsideASwitch", ".CASE 1\n", "D.ASM(2) : error : Not need CASE here !!!"},
        MessageCase{"SwitchLeftOpen", ".SWITCH 1\n", "error : Need ENDS but not find !!!"}),
    CaseNamed());

}  // namespace
