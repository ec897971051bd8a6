// `k7asm /a` on QL3P7077 sources that use macros, LOCAL names, text macros, loops, forced errors and includes:
// the words land where the expansions put them, and bad input gets its numbered message instead of a hang.
//
// Word layouts used below: NOP 0x0000, RET 0x0E00, JMP 0x8000 | target.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "asm/front/scrambled_include.h"
#include "e2e/words_fixture.h"
#include "support/param_names.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace {

constexpr uint16_t kNop = 0x0000;
constexpr uint16_t kRet = 0x0E00;
constexpr uint16_t kJmp = 0x8000;

class MacroWords : public WordsFixture {};

TEST_P(MacroWords, AssembleToTheseWords)
{
    ExpectTheCaseWords();
}

INSTANTIATE_TEST_SUITE_P(
    Macros, MacroWords,
    ::testing::Values(
        WordsCase{"ParametersInOrder", "Pair    MACRO First, Second\n        DW First\n        DW Second\n"
                                       "        ENDM\n"
                                       "        Pair 1, 2\n        Pair 3, 4\n",
                  {1, 2, 3, 4}},
        WordsCase{"DefaultAndGivenArgument", "M1      MACRO X:=<5>\n        DW X\n        ENDM\n        M1\n"
                                             "        M1 7\n",
                  {5, 7}},
        WordsCase{"MissingPlainArgumentIsEmpty", "M1      MACRO X, Y\n        DW 1 X Y\n        ENDM\n        M1 ,2\n",
                  {1, 2}},
        WordsCase{"BracketedArgumentKeepsItsComma", "M1      MACRO X\n        DW X\n        ENDM\n        M1 <1, 2>\n",
                  {1, 2}},
        WordsCase{"EscapedCommaStaysInTheArgument", "M1      MACRO X\n        DW X\n        ENDM\n        M1 1!,2\n",
                  {1, 2}},
        WordsCase{"JoinGluesAParameterToText", "M1      MACRO X\n        DW 1&X\n        DW X&0\n        ENDM\n"
                                               "        M1 5\n",
                  {15, 50}},
        WordsCase{"VarargTakesTheRest", "M1      MACRO X, Rest:VARARG\n        DW X\n        DW Rest\n        ENDM\n"
                                        "        M1 1, 2, 3, 4\n",
                  {1, 2, 3, 4}},
        // MOV A, #imm is 0x2D00 | imm: the '#' in front of the parameter stays in front of the argument.
        WordsCase{"ImmediateOfAParameter", "LoadA   MACRO N\n        MOV     A, #N\n        ENDM\n        LoadA 0x25\n",
                  {0x2D25}},
        WordsCase{"LocationCounterArgument", "M1      MACRO X\n        DW X\n        ENDM\n        NOP\n"
                                             "        M1 %$\n",
                  {kNop, 1}},
        WordsCase{"PercentValueArgument", "Five    EQU 5\nM1      MACRO X\n        DW X\n        ENDM\n"
                                          "        M1 %Five\n",
                  {5}},
        WordsCase{"LocalLabelsDifferPerExpansion",
                  "M1      MACRO\n        LOCAL Here\nHere:   JMP Here\n        ENDM\n        M1\n        M1\n",
                  {kJmp | 0, kJmp | 1}},
        WordsCase{"LocalForwardReference",
                  "M1      MACRO\n        LOCAL Skip\n        JMP Skip\n        NOP\nSkip:   RET\n        ENDM\n"
                  "        M1\n",
                  {kJmp | 2, kNop, kRet}},
        WordsCase{"NestedRepeatInABody",
                  "M1      MACRO N\n        REPEAT N\n        NOP\n        ENDM\n        RET\n        ENDM\n"
                  "        M1 2\n"
                  "        DW 7\n",
                  {kNop, kNop, kRet, 7}},
        WordsCase{"MacroDefinedInsideABody",
                  "Outer   MACRO\nInner   MACRO\n        DW 8\n        ENDM\n        ENDM\n        Outer\n"
                  "        Inner\n",
                  {8}},
        WordsCase{"MacroCallsMacroOnItsLastLine",
                  "Ma      MACRO\n        NOP\n        ENDM\nMb      MACRO\n        RET\n        Ma\n        ENDM\n"
                  "        Mb\n        Mb\n        DW 3\n",
                  {kRet, kNop, kRet, kNop, 3}},
        // A comment ends the argument list and is no part of the body that follows.
        WordsCase{"LineCommentAfterTheArguments",
                  "ONEW    MACRO X\n        DW X\n        ENDM\n        ONEW 7 // comment\n        ONEW 6// c\n",
                  {7, 6}},
        WordsCase{"BlockCommentsAmongTheArguments",
                  "Pair    MACRO A1, A2\n        DW A1\n        DW A2\n        ENDM\n        Pair 8, 9 /* c */\n"
                  "        Pair 1, /* c */ 2\n",
                  {8, 9, 1, 2}},
        // A second definition of a name replaces its text; expansions before it keep the old one.
        WordsCase{"RedefinedMacroTakesTheNewText",
                  "M1      MACRO\n        DW 1\n        ENDM\n        M1\nM1      MACRO\n        DW 2\n        ENDM\n"
                  "        M1\n",
                  {1, 2}},
        WordsCase{"PurgedMacroNameCanBeUsedAgain",
                  "M1      MACRO\n        DW 1\n        ENDM\n        M1\n        PURGE M1\nM1      MACRO\n"
                  "        DW 2\n"
                  "        ENDM\n        M1\n",
                  {1, 2}},
        WordsCase{"ConditionalOnAnArgument",
                  "M1      MACRO X\n        IFB <X>\n        DW 0\n        ELSE\n        DW X\n        ENDIF\n"
                  "        ENDM\n"
                  "        M1\n        M1 4\n",
                  {0, 4}},
        WordsCase{"IdnComparesArguments",
                  "M1      MACRO X\n        IFIDNI <X>,<abc>\n        DW 1\n        ELSE\n        DW 2\n        ENDIF\n"
                  "        ENDM\n        M1 ABC\n        M1 abd\n",
                  {1, 2}}),
    CaseNamed());

INSTANTIATE_TEST_SUITE_P(
    Loops, MacroWords,
    ::testing::Values(
        WordsCase{"RepeatZeroAssemblesNothing", "        REPEAT 0\n        NOP\n        ENDM\n        RET\n", {kRet}},
        WordsCase{"RepeatThree", "        REPEAT 3\n        DW 6\n        ENDM\n        RET\n", {6, 6, 6, kRet}},
        WordsCase{"ForEmptyListAssemblesNothing", "        FOR v, <>\n        DW v\n        ENDM\n        RET\n"
                                                  "", {kRet}},
        WordsCase{"ForWithAnEmptyValue", "        FOR v, <1,,3>\n        DW v 7\n        ENDM\n", {1, 7, 7, 3, 7}},
        WordsCase{"ForcOnePassPerCharacter", "        FORC c, <ABC>\n        DW 0x&c\n        ENDM\n", {0xA, 0xB, 0xC}},
        WordsCase{"ExitmEndsTheWholeLoop",
                  "Count   = 0\n        REPEAT 5\nCount   = Count + 1\n        IF Count == 2\n        EXITM\n"
                  "        ENDIF\n"
                  "        DW Count\n        ENDM\n        DW 9\n",
                  {1, 9}},
        WordsCase{"LocalInsideALoopPass",
                  "        REPEAT 2\n        LOCAL Here\nHere:   JMP Here\n        ENDM\n", {kJmp | 0, kJmp | 1}}),
    CaseNamed());

INSTANTIATE_TEST_SUITE_P(
    TextMacros, MacroWords,
    ::testing::Values(
        WordsCase{"TexteqSubstitutes", "Val     TEXTEQU <2+3>\n        DW Val\n", {5}},
        WordsCase{"SubstrTakesAPart", "Txt     TEXTEQU <123>\nPart    SUBSTR Txt, 2, 1\n        DW Part\n", {2}},
        WordsCase{"SubstrToTheEnd", "Part    SUBSTR <1234>, 3\n        DW Part\n", {34}},
        WordsCase{"CatstrJoins", "Both    CATSTR <1>, <2>\n        DW Both\n", {12}},
        WordsCase{"PercentValueText", "Five    EQU 5\nTxt     TEXTEQU %<Five>\n        DW Txt\n", {5}},
        WordsCase{"SizestrCounts", "Len     SIZESTR <hello>\n        DW Len\n", {5}},
        WordsCase{"InstrFromTheStart", "Pos     INSTR 1, <hello>, <l>\n        DW Pos\n", {3}},
        WordsCase{"InstrFromALaterStart", "Pos     INSTR 4, <hello>, <l>\n        DW Pos\n", {4}},
        // One past the last character is an empty part to search: not found, and no message.
        WordsCase{"InstrJustPastTheText", "Pos     INSTR 6, <hello>, <l>\n        DW Pos\n", {0}},
        WordsCase{"InstrNotFound", "Pos     INSTR 1, <hello>, <z>\n        DW Pos\n        RET\n", {0, kRet}},
        WordsCase{"ForcedErrorsThatDoNotHold",
                  "        .ERRNZ 0\n        .ERRE 1\n        .ERRB <x>\n        .ERRNB <>\n        .ERRIDN <a>,<A>\n"
                  "        .ERRDIFI <a>,<A>\n        RET\n",
                  {kRet}},
        WordsCase{"ListingSwitchesAndTitle",
                  "        TITLE anything at all\n        .NOLIST\n        NOP\n        .LIST\n        .LISTMACROALL\n"
                  "        .NOLISTIF\n        RET\n",
                  {kNop, kRet}}),
    CaseNamed());

// ---- messages -------------------------------------------------------------------------------------------------------

class MacroMessages : public BuildMessageFixture {};

TEST_P(MacroMessages, FailTheBuildAtTheirLine)
{
    // An include cycle for the case that needs one.
    WriteFileBytes(Work("A.INC"), "        INCLUDE B.INC\n");
    WriteFileBytes(Work("B.INC"), "        INCLUDE A.INC\n");
    ExpectTheCaseMessage();
}

INSTANTIATE_TEST_SUITE_P(
    Macros, MacroMessages,
    ::testing::Values(
        BuildMessageCase{"RequiredArgumentMissing", "M1      MACRO X:REQ\n        DW X\n        ENDM\n        M1\n",
                    "M.ASM(5) : error : Loss required macro parameter, stop compile !!!"},
        BuildMessageCase{"MoreArgumentsThanParameters", "M1      MACRO X\n        DW X\n        ENDM\n        M1 1, 2\n",
                    "M.ASM(5) : error : Not need char here !!!"},
        BuildMessageCase{"EndmMissing", "M1      MACRO\n        NOP\n", "error : Macro format error, stop compile !!!"},
        BuildMessageCase{"BadQualifier", "M1      MACRO X:ODD\n        ENDM\n",
                    "M.ASM(2) : error : Macro format error, stop compile !!!"},
        BuildMessageCase{"SelfExpandingOnItsLastLine", "M1      MACRO\n        M1\n        ENDM\n        M1\n",
                    "M.ASM(5) : error : Over Stack, Please check your program for loop-macro !!!"},
        BuildMessageCase{"SelfExpandingBeforeItsEnd", "M1      MACRO\n        M1\n        NOP\n        ENDM\n        M1\n",
                    "error : Over Stack, Please check your program for loop-macro !!!"},
        BuildMessageCase{"LocalOutsideABody", "        LOCAL Here\n", "M.ASM(2) : error : LOCAL only be used in macro !!!"},
        BuildMessageCase{"LocalNeverDefined", "M1      MACRO\n        LOCAL Gone\n        JMP Gone\n        ENDM\n"
                                         "        M1\n",
                    "error : The local name 'Gone' not be defined !!!"},
        BuildMessageCase{"ExitmOutsideABody", "        EXITM\n", "M.ASM(2) : error : EXITM only be used in macro !!!"},
        BuildMessageCase{"TextMacroOfItself", "Txt     TEXTEQU <Txt>\n",
                    "M.ASM(2) : error : TEXTEQU can't be defined by itself !!!"},
        BuildMessageCase{"TextItemNotAText", "Txt     TEXTEQU nothing\n"
                                        "", "M.ASM(2) : error : Need text string but not find !!!"},
        BuildMessageCase{"SubstrStartZero", "Part    SUBSTR <abc>, 0\n",
                    "M.ASM(2) : error : The string position must start from 1 !!!"},
        BuildMessageCase{"SubstrBeyondTheText", "Part    SUBSTR <abc>, 2, 5\n",
                    "M.ASM(2) : error : The string position must start from 1 !!!"},
        BuildMessageCase{"InstrStartBeyondTheText", "Pos     INSTR 7, <hello>, <l>\n",
                    "M.ASM(2) : error : The string position must start from 1 !!!"},
        BuildMessageCase{"ForWithoutBrackets", "        FOR v, 1, 2\n        ENDM\n",
                    "M.ASM(2) : error : Macro format error, stop compile !!!"},
        // The lines after an invocation keep their numbers, whether the invocation ends at its line end or in
        // a comment.
        BuildMessageCase{"LineAfterAnInvocation", "M1      MACRO\n        NOP\n        ENDM\n        M1\n        BAD A\n",
                    "M.ASM(6) : error : Unknown command !!!"},
        BuildMessageCase{"LineAfterAnInvocationWithAComment",
                    "M1      MACRO\n        NOP\n        ENDM\n        M1 ; one\n        M1 // two\n        BAD A\n",
                    "M.ASM(7) : error : Unknown command !!!"},
        BuildMessageCase{"LineAfterAnInvocationWithArguments",
                    "M1      MACRO X\n        DB X\n        ENDM\n        M1 1 ; one\n        M1 <2>\n        BAD A\n",
                    "M.ASM(7) : error : Unknown command !!!"}),
    CaseNamed());

INSTANTIATE_TEST_SUITE_P(
    Control, MacroMessages,
    ::testing::Values(
        BuildMessageCase{"ErrAlways", "        .ERR\n        NOP\n", "M.ASM(2) : error : Forced error"},
        BuildMessageCase{"ErrnzKeepsAssembling", "        .ERRNZ 1\n        .ERR\n",
                    "M.ASM(2) : error : Forced error : value not equal to 0"},
        BuildMessageCase{"ErridnCaseSensitive", "        .ERRIDN <a>,<a>\n"
                                           "", "M.ASM(2) : error : Forced error : strings equal"},
        BuildMessageCase{"ErrdifCaseSensitive", "        .ERRDIF <a>,<A>\n",
                    "M.ASM(2) : error : Forced error : strings not equal"},
        BuildMessageCase{"CatchOfAnUnknownName", "        .CATCH Nowhere\n"
                                            "", "M.ASM(2) : error : No defined the error command"},
        BuildMessageCase{"CatchNotMet", "        .CATCH Loss_Param\n        .CATCH Loss_Param\n",
                    "M.ASM(2) : error : No find such error at the command"},
        BuildMessageCase{"IncludeCycle", "        INCLUDE A.INC\n",
                    "error : Over Stack, Please check your program for loop-include !!!"},
        BuildMessageCase{"IncludeMissing", "        INCLUDE NOWHERE.INC\n",
                    "M.ASM(2) : error : File not exist, stop compile !!!"},
        // "//" starts a comment, and a '/' apart from a word is no name.
        BuildMessageCase{"IncludeOfAComment", "        INCLUDE //NOWHERE.INC\n",
                    "M.ASM(2) : error : File name format error, stop compile !!!"},
        BuildMessageCase{"IncludeOfALoneSlash", "        INCLUDE / NOWHERE.INC\n",
                    "M.ASM(2) : error : File name format error, stop compile !!!"},
        BuildMessageCase{"BinaryIncludeMissing", "        INCLUDEBIN NOWHERE.BIN\n",
                    "M.ASM(2) : error : Resource file not be find !!!"},
        BuildMessageCase{"WaveWithABadHeader", "        .WAV2PCM M.ASM\n",
                    "M.ASM(2) : error : Resource file translate fail !!!"}),
    CaseNamed());

using CatchDirective = ProgramFolderTest;

// A caught message is not written, and the expectation is met; the error still fails the build.
TEST_F(CatchDirective, CaughtMessageIsNotWritten)
{
    WriteFileBytes(Work("C.ASM"), "        CHIP    QL3P7077\n        .CATCH ERR_Force\n        .ERR\n        RET\n");
    const ProgramRun run = program.Run({"/a", "C.ASM"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_NE(run.exitCode, 0);
    const std::string err = ReadFileBytes(Work("C.ERR"));
    EXPECT_EQ(err.find("Forced error"), std::string::npos) << err;
    EXPECT_EQ(err.find("No find such error"), std::string::npos) << err;
}

// ---- the listing switches -------------------------------------------------------------------------------------------

// One line of NAME.LST: the record's address, its word (none for a line that made no word) and the text behind it.
// The prefix is " %5d  %06X             " without a word and " %5d  %06X   %04X(%s)  " with one; the words below
// are small data words, whose cycle text is "1".
struct ListLine {
    uint32_t address;
    int word;  // -1: none
    const char* text;
};

struct ListingCase {
    const char* name;
    const char* body;  // the lines after the CHIP line
    std::vector<ListLine> lines;  // after the CHIP line's own
};

std::ostream& operator<<(std::ostream& os, const ListingCase& c) { return os << c.name; }

class ListingSwitches : public FreedWordsProgramFolderTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(ListingSwitches, DecideWhichLinesAreListed)
{
    const ListingCase& c = GetParam();
    // The source holds its code-option block below the CHIP line (else its build would write one there); the block's
    // lines make no words and are listed as they stand, at address 0.
    const std::string chipLine = "        CHIP    QL3P7077";
    std::string block;
    for (const std::string& line : kQl3p7077OptionBlock)
        block += line + "\n";
    WriteFileBytes(Work("L.ASM"), chipLine + "\n" + block + c.body);
    const ProgramRun run = Run({"/a", "L.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << ReadFileBytes(Work("L.ERR"));
    std::vector<ListLine> lines = {{0, -1, chipLine.c_str()}};
    for (const std::string& line : kQl3p7077OptionBlock)
        lines.push_back({0, -1, line.c_str()});
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    std::string expected;
    int record = 0;
    for (const ListLine& l : lines) {
        char prefix[64];
        if (l.word < 0)
            std::snprintf(prefix, sizeof prefix, " %5d  %06X             ", ++record, l.address);
        else
            std::snprintf(prefix, sizeof prefix, " %5d  %06X   %04X(1)  ", ++record, l.address, l.word);
        expected += std::string(prefix) + l.text + "\n";
    }
    EXPECT_EQ(ReadFileBytes(Work("L.LST")), expected);
}

// The macro below: its definition lines are lines of the source and listed as such. Its expansion of "Two 5"
// reads the body "DW 5", "IF 5", "DW 5+1", "ENDIF", "DW 9": the body's last line has no line end of its own (the
// one before ENDM became a blank), so when the expansion ends the listing copy starts the invoking line again,
// and the last line's word is listed beside the rest of the invoking line (its line end): an empty text.
#define K7_TWO_MACRO                                                                                                 \
    "Two     MACRO X\n        DW X\n        IF X\n        DW X+1\n        ENDIF\n        DW 9\n        ENDM\n"
const std::vector<ListLine> kTwoDefinition = {
    {0, -1, "Two     MACRO X"}, {0, -1, "        DW X"}, {0, -1, "        IF X"}, {0, -1, "        DW X+1"},
    {0, -1, "        ENDIF"},   {0, -1, "        DW 9"}, {0, -1, "        ENDM"},
};

std::vector<ListLine> Joined(std::vector<ListLine> a, const std::vector<ListLine>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Listing, ListingSwitches,
    ::testing::Values(
        // By default an expansion lists the lines that made words, and no conditional line.
        ListingCase{"MacroLinesWithWordsByDefault", K7_TWO_MACRO "        Two 5\n        DW 7\n",
                    Joined(kTwoDefinition, {{0, -1, "        Two 5"},
                                            {0, 5, "        DW 5"},
                                            {1, 6, "        DW 5+1"},
                                            {2, 9, ""},
                                            {3, 7, "        DW 7"}})},
        // .NOLISTMACRO keeps the words of an expansion beside empty lines.
        ListingCase{"NoListMacroShowsTheWordsOnly", K7_TWO_MACRO "        .NOLISTMACRO\n        Two 5\n        DW 7\n",
                    Joined(kTwoDefinition, {{0, -1, "        .NOLISTMACRO"},
                                            {0, -1, "        Two 5"},
                                            {0, 5, ""},
                                            {1, 6, ""},
                                            {2, 9, ""},
                                            {3, 7, "        DW 7"}})},
        // .LISTMACROALL lists an expansion as source lines: its conditional lines follow .LISTIF.
        ListingCase{"ListMacroAllLeavesOutConditionalLines",
                    K7_TWO_MACRO "        .LISTMACROALL\n        Two 5\n",
                    Joined(kTwoDefinition, {{0, -1, "        .LISTMACROALL"},
                                            {0, -1, "        Two 5"},
                                            {0, 5, "        DW 5"},
                                            {1, 6, "        DW 5+1"},
                                            {2, 9, ""}})},
        ListingCase{"ListMacroAllAndListIfListEveryLine",
                    K7_TWO_MACRO "        .LISTMACROALL\n        .LISTIF\n        Two 5\n",
                    Joined(kTwoDefinition, {{0, -1, "        .LISTMACROALL"},
                                            {0, -1, "        .LISTIF"},
                                            {0, -1, "        Two 5"},
                                            {0, 5, "        DW 5"},
                                            {1, -1, "        IF 5"},
                                            {1, 6, "        DW 5+1"},
                                            {2, -1, "        ENDIF"},
                                            {2, 9, ""}})},
        // .LISTMACRO after .NOLISTMACRO lists the texts again.
        ListingCase{"ListMacroShowsTheTextsAgain",
                    K7_TWO_MACRO "        .NOLISTMACRO\n        .LISTMACRO\n        Two 0\n",
                    Joined(kTwoDefinition, {{0, -1, "        .NOLISTMACRO"},
                                            {0, -1, "        .LISTMACRO"},
                                            {0, -1, "        Two 0"},
                                            {0, 0, "        DW 0"},
                                            {1, 9, ""}})},
        // A false branch in the source: the conditional lines and the skipped ones are left out unless .LISTIF.
        ListingCase{"SkippedBranchIsLeftOut",
                    "        IF 0\n        DW 1\n        ELSE\n        DW 2\n        ENDIF\n        DW 3\n",
                    {{0, 2, "        DW 2"}, {1, 3, "        DW 3"}}},
        // A false branch of several plain lines, an empty line and a comment among them: all of them left out, the
        // lines after the block listed with their own records.
        ListingCase{"SkippedRunOfLinesIsLeftOut",
                    "        IF 0\n        DW 1\n\n        ; two\n        DW 2\n        ELSE\n        DW 3\n"
                    "        ENDIF\n        DW 4\n",
                    {{0, 3, "        DW 3"}, {1, 4, "        DW 4"}}},
        ListingCase{"ListIfListsEveryLineOfTheSkippedRun",
                    "        .LISTIF\n        IF 0\n        DW 1\n\n        ; two\n        DW 2\n        ELSE\n"
                    "        DW 3\n        ENDIF\n        DW 4\n",
                    {{0, -1, "        .LISTIF"},
                     {0, -1, "        IF 0"},
                     {0, -1, "        DW 1"},
                     {0, -1, ""},
                     {0, -1, "        ; two"},
                     {0, -1, "        DW 2"},
                     {0, -1, "        ELSE"},
                     {0, 3, "        DW 3"},
                     {1, -1, "        ENDIF"},
                     {1, 4, "        DW 4"}}},
        ListingCase{"ListIfListsTheSkippedBranch",
                    "        .LISTIF\n        IF 0\n        DW 1\n        ELSE\n        DW 2\n        ENDIF\n"
                    "        .NOLISTIF\n        IF 1\n        DW 3\n        ENDIF\n",
                    {{0, -1, "        .LISTIF"},
                     {0, -1, "        IF 0"},
                     {0, -1, "        DW 1"},
                     {0, -1, "        ELSE"},
                     {0, 2, "        DW 2"},
                     {1, -1, "        ENDIF"},
                     {1, -1, "        .NOLISTIF"},
                     {1, 3, "        DW 3"}}},
        // A REPEAT body is listed as a macro body is: the lines that made words.
        ListingCase{"RepeatBodyLinesWithWords", "        REPEAT 2\n        DW 4\n        ; none\n        ENDM\n",
                    {{0, -1, "        REPEAT 2"},
                     {0, -1, "        DW 4"},
                     {0, -1, "        ; none"},
                     {0, -1, "        ENDM"},
                     {0, 4, "        DW 4"},
                     {1, 4, "        DW 4"},
                     {2, -1, ""}}}),
    CaseNamed());

// ---- nesting --------------------------------------------------------------------------------------------------------

class MacroNesting : public ProgramFolderTest {
protected:
    MacroNesting() { program.FreeReservedWords("QL3P7077"); }
};

// A tree of macros ten levels deep, each invoking the next one twice (the second time on its last line), nests only
// ten deep however many invocations it makes: all 512 words of its leaves are there, and no loop is reported.
TEST_F(MacroNesting, ATreeOfInvocationsIsNoLoop)
{
    std::string source = "        CHIP    QL3P7077\nT10     MACRO\n        DW 7\n        ENDM\n";
    for (int level = 9; level >= 1; --level) {
        const std::string next = "T" + std::to_string(level + 1);
        source += "T" + std::to_string(level) + "      MACRO\n        " + next + "\n        " + next + "\n        ENDM\n";
    }
    source += "        T1\n        RET\n";
    WriteFileBytes(Work("TREE.ASM"), source);
    const ProgramRun run = program.Run({"/a", "TREE.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err << ReadFileBytes(Work("TREE.ERR"));
    std::vector<uint16_t> expected(512, 7);
    expected.push_back(kRet);
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("TREE.QL3")), expected.size()), expected);
}

// A definition is read in runs of the file's buffered bytes, and a file is read into that buffer a block at a time
// from its start. Wherever a block of the include file below ends within the definition (in a parameter's name, in a
// parameter, at a join, between an escape and the character it escapes, in a comment, in the ENDM), the macro is the
// same: 0x&First&0 with First = 1 is 0x10, and the escaped '&' after Second stays an AND (2 & 3).
TEST_F(MacroNesting, ADefinitionReadsTheSameAcrossTheEndOfABufferedBlock)
{
    constexpr size_t kBlock = 16384;
    const std::string text = "Pair    MACRO First, Second\n"
                             "        DW 0x&First&0, Second!&3, Second ; First Second\n"
                             "        ENDM ; Pair\n";
    WriteFileBytes(Work("EDGE.ASM"), WithOptionBlockAtTheEnd("        CHIP    QL3P7077\n        INCLUDE EDGE.INC\n"
                                                             "        Pair 1, 2\n        RET\n"));
    // Where the block ends: after the first `at` bytes of the definition.
    const size_t body = text.find('\n') + 1;
    const size_t line = text.find('\n', body);
    const size_t ats[] = {text.find("First,") + 2,   text.find(", Second") + 1,  body - 1,
                          body,                      text.find("x&") + 1,        text.find("&First") + 1,
                          text.find("First&") + 2,   text.find("&0"),            text.find("&0") + 1,
                          text.find("!&") + 1,       text.find("Second,") + 3,   text.find("; First") + 4,
                          line,                      line + 1,                   text.find("ENDM") + 2,
                          text.size() - 1};
    for (const size_t at : ats) {
        SCOPED_TRACE("block end at definition byte " + std::to_string(at));
        // Comment lines fill the file up to where the block should end.
        std::string fill;
        for (size_t room = kBlock - at; room > 0;) {
            const size_t length = std::min<size_t>(room, 64);
            fill += length == 1 ? std::string("\n") : ";" + std::string(length - 2, 'x') + "\n";
            room -= length;
        }
        WriteFileBytes(Work("EDGE.INC"), fill + text);
        const ProgramRun run = program.Run({"/a", "EDGE.ASM"});
        ASSERT_FALSE(run.timedOut);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err << ReadFileBytes(Work("EDGE.ERR"));
        EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("EDGE.QL3")), 4), (std::vector<uint16_t>{0x10, 2, 2, kRet}));
    }
}

// ---- includes -------------------------------------------------------------------------------------------------------

class IncludeFiles : public ProgramFolderTest {
protected:
    IncludeFiles() { program.FreeReservedWords("QL3P7077"); }
};

TEST_F(IncludeFiles, MacroLibraryFromAnIncludeOfAnInclude)
{
    std::filesystem::create_directories(Work("lib"));
    WriteFileBytes(Work("lib/Outer.inc"), "        INCLUDE Inner.inc\nTwice   MACRO X\n        DW X\n        DW X\n"
                                          "        ENDM\n");
    WriteFileBytes(Work("lib/INNER.INC"), "Seven   EQU 7\n");
    WriteFileBytes(Work("I.ASM"), "        CHIP    QL3P7077\n        INCLUDE lib/Outer.inc\n        Twice Seven\n"
                                  "        DW 1/0\n");
    const ProgramRun run = program.Run({"/a", "I.ASM"});
    ASSERT_FALSE(run.timedOut);
    // The message after the include stands at the including file's own line.
    EXPECT_NE(ReadFileBytes(Work("I.ERR")).find("I.ASM(4)"), std::string::npos) << ReadFileBytes(Work("I.ERR"));
    WriteFileBytes(Work("I.ASM"), "        CHIP    QL3P7077\n        INCLUDE lib/Outer.inc\n        Twice Seven\n");
    const ProgramRun good = program.Run({"/a", "I.ASM"});
    ASSERT_EQ(good.exitCode, 0) << good.out << ReadFileBytes(Work("I.ERR"));
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("I.QL3")), 2), (std::vector<uint16_t>{7, 7}));
}

// Sources often quote their file names: the quotes are no part of the name, which is then looked up as an unquoted
// one is (any letter case), and may hold a blank.
TEST_F(IncludeFiles, QuotedFileNames)
{
    WriteFileBytes(Work("MACRO.INC"), "Twice   MACRO X\n        DW X\n        DW X\n        ENDM\n");
    std::filesystem::create_directories(Work("my data"));
    WriteFileBytes(Work("my data/D.BIN"), std::string("\x05\x00", 2));
    WriteFileBytes(Work("Q.ASM"), "        CHIP    QL3P7077\n        INCLUDE \"Macro.inc\" ; the macros\n"
                                  "        Twice 3\n        INCLUDEBIN \"my data/d.bin\"\n");
    const ProgramRun run = program.Run({"/a", "Q.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err << ReadFileBytes(Work("Q.ERR"));
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("Q.QL3")), 4), (std::vector<uint16_t>{3, 3, 5, 0}));

    // A quote left open names no file.
    WriteFileBytes(Work("Q.ASM"), "        CHIP    QL3P7077\n        INCLUDE \"MACRO.INC\n");
    const ProgramRun open = program.Run({"/a", "Q.ASM"});
    ASSERT_FALSE(open.timedOut);
    EXPECT_NE(open.exitCode, 0);
    EXPECT_NE(ReadFileBytes(Work("Q.ERR")).find("Q.ASM(2) : error"), std::string::npos) << ReadFileBytes(Work("Q.ERR"));
}

TEST_F(IncludeFiles, BinaryIncludeStoresLittleEndianWords)
{
    WriteFileBytes(Work("D.BIN"), std::string("\x01\x02\x03", 3));
    WriteFileBytes(Work("B.ASM"), "        CHIP    QL3P7077\nTable:  INCLUDEBIN D.BIN\n        DW Table\n");
    const ProgramRun run = program.Run({"/a", "B.ASM"});
    ASSERT_EQ(run.exitCode, 0) << run.out << ReadFileBytes(Work("B.ERR"));
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("B.QL3")), 3), (std::vector<uint16_t>{0x0201, 0x0003, 0}));
}

// A name that begins with '/' is a path from the root; a comment after it stays a comment. ABS.INC gives Five = 5
// (word 0); the two bytes of D.BIN make the word 0x0201 at 1, Table.
TEST_F(IncludeFiles, NamesFromTheRootBeginWithASlash)
{
    ASSERT_EQ(Work("ABS.INC").front(), '/');
    WriteFileBytes(Work("ABS.INC"), "Five    EQU 5\n");
    WriteFileBytes(Work("D.BIN"), std::string("\x01\x02", 2));
    WriteFileBytes(Work("R.ASM"), "        CHIP    QL3P7077\n        INCLUDE " + Work("ABS.INC") + " // from the root\n"
                                  "        DW Five\nTable:  INCLUDEBIN " + Work("D.BIN") + "\n        DW Table\n");
    const ProgramRun run = program.Run({"/a", "R.ASM"});
    ASSERT_EQ(run.exitCode, 0) << run.out << ReadFileBytes(Work("R.ERR"));
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("R.QL3")), 3), (std::vector<uint16_t>{5, 0x0201, 1}));
}

// A WAV file with the canonical 44-byte header and these 8-bit samples at 8000 Hz.
std::string Wave(const std::string& samples)
{
    auto le32 = [](uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    std::string h = "RIFF" + le32(36 + static_cast<uint32_t>(samples.size())) + "WAVEfmt " + le32(16);
    h += std::string("\x01\x00\x01\x00", 4) + le32(8000) + le32(8000) + std::string("\x01\x00\x08\x00", 4);
    return h + "data" + le32(static_cast<uint32_t>(samples.size())) + samples;
}

TEST_F(IncludeFiles, WaveSamplesPackTwoPerWord)
{
    // Odd count: the last word holds only the fifth sample.
    WriteFileBytes(Work("S5.WAV"), Wave(std::string("\x02\x04\x06\x08\x0A", 5)));
    WriteFileBytes(Work("V.ASM"), "        CHIP    QL3P7077\n        .WAV2PCM S5.WAV\n");
    ProgramRun run = program.Run({"/a", "V.ASM"});
    ASSERT_EQ(run.exitCode, 0) << run.out << ReadFileBytes(Work("V.ERR"));
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("V.QL3")), 4),
              (std::vector<uint16_t>{0x8281, 0x8483, 0x0085, 0}));
    EXPECT_NE(run.out.find("use 125 us to play, total 0 ms"), std::string::npos) << run.out;
    // Even count: the stream ends with 0x0001.
    WriteFileBytes(Work("S4.WAV"), Wave(std::string("\x02\x04\x06\x08", 4)));
    WriteFileBytes(Work("V.ASM"), "        CHIP    QL3P7077\n        .WAV2PCM S4.WAV\n");
    run = program.Run({"/a", "V.ASM"});
    ASSERT_EQ(run.exitCode, 0) << run.out << ReadFileBytes(Work("V.ERR"));
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("V.QL3")), 3), (std::vector<uint16_t>{0x8281, 0x8483, 0x0001}));
}

TEST_F(IncludeFiles, ScrambledIncludeKeepsItsLineNumbers)
{
    // Line 2 of the block is DW 5, line 3 a faulty DW 1/0 (line 4 of the file).
    const std::string text = "; macros\r\n.EnCode\r\n" + AsmScrambleLine("        DW 5", 2) + "\r\n" +
                             AsmScrambleLine("        DW 1/0", 3) + "\r\n.NoEnCode\r\n";
    WriteFileBytes(Work("S.INC"), text);
    WriteFileBytes(Work("S.ASM"), "        CHIP    QL3P7077\n        INCLUDE S.INC\n");
    const ProgramRun run = program.Run({"/a", "S.ASM"});
    ASSERT_FALSE(run.timedOut);
    const std::string err = ReadFileBytes(Work("S.ERR"));
    EXPECT_NE(err.find("S.INC(4)"), std::string::npos) << err;
    // Nothing is written beside the user's file.
    EXPECT_FALSE(std::filesystem::exists(Work("S_NoEnC.INC")));

    WriteFileBytes(Work("S.INC"), ".encode\n" + AsmScrambleLine("        DW 5", 2) + "\n.noencode\n");
    const ProgramRun good = program.Run({"/a", "S.ASM"});
    ASSERT_EQ(good.exitCode, 0) << good.out << ReadFileBytes(Work("S.ERR"));
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("S.QL3")), 1), (std::vector<uint16_t>{5}));
}

}  // namespace
