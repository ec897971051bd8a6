// `k7asm /a` on QL3P7077 sources that use the segment, location and data directives, conditional assembly and the
// names shared between modules (PUBLIC, EXTERN LABEL, LABEL):
// the words land where the source says, false branches are passed over with every block nested in them, and bad
// structure is reported at its line.
//
// Word layouts used below: NOP 0x0000, RET 0x0E00, JMP 0x8000 | target, CALL 0xC000 | target. Data words pack strings first character
// lowest; DB pairs bytes into a word low byte first; DD puts the low half first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/words_fixture.h"
#include "support/asm_fixture.h"
#include "support/param_names.h"
#include "support/program_runner.h"

namespace {

// Equal to the 0 that fills the words an ORG or .ALIGN jumps over, so a list holding kNop can't by
// itself tell an emitted NOP from a gap. The cases that use it put a later word or an address
// after it: in LabelDirective the jump word 0x8001 shows that the NOP took word 0 and Here is 1.
constexpr uint16_t kNop = 0x0000;
// Unlike kNop this differs from fill, so it marks exactly where code landed: after RET, .ALIGN 4
// and RET the list is kRet, three zeros, kRet, which puts the second RET at word 4.
constexpr uint16_t kRet = 0x0E00;

// A false branch of instruction lines long enough that lines cross the reader's buffer at many places, with
// conditional words hidden in their comments; its ELSE branch holds the one word.
const std::string kLongSkippedBranch = [] {
    // The condition is false from the first line, so the MOV lines added below must emit no word.
    // The string is a namespace-scope constant with static storage, so the pointer that a case
    // takes from c_str() stays good for the whole run.
    std::string s = "        IF 0\n";
    for (int i = 0; i < 120; ++i)
        s += "        MOV     A, #" + std::to_string(i % 200) + std::string(static_cast<size_t>(i % 37), ' ') +
             "   ; ENDIF ELSE " + std::string(static_cast<size_t>(i % 53), '-') + "\n";
    // The branch that counts comes last, so a skipper that loses its place shows up in the result.
    // Taking an ENDIF out of a comment would assemble the remaining MOV lines and leave this ELSE
    // without its IF; taking an ELSE would put MOV words ahead of the 3.
    return s + "        ELSE\n        DW 3\n        ENDIF\n";
}();

// A false branch with a line longer than the listing keeps of one line and one shorter, then a misplaced ELSE at line 7.
const std::string kLongLinesInASkippedBranch = "        IF 0\n        NOP ; " + std::string(300, '-') +
                                               "\n        NOP ; " + std::string(700, '=') +
                                               "\n        NOP\n        ENDIF\n        ELSE\n";

// An empty subclass gives these cases a suite name of their own, apart from the other suites built
// on WordsFixture. Several instantiations feed it, and each needs a prefix that is unique within
// this suite. Its Names group covers addresses shared by name: in the EXTERN LABEL case Far is
// word 1 and Back word 2, both defined after their use, which gives 0x8001 for the jump and 0xC002
// for the call.
class DirectiveWords : public WordsFixture {};

// Runs once for each WordsCase of each instantiation below. A new case therefore needs just a
// table entry, with a name that is unique within its group because it becomes part of the test
// name.
TEST_P(DirectiveWords, AssembleToTheseWords)
{
    ExpectTheCaseWords();
}

// Elements and words are not the same thing here. A blank separates numbers, so `1 2` is two words
// while `1+2` is one, but neighbouring strings join first: "A" "BC" packs as ABC into 0x4241 and
// 0x0043, and the "D" after the comma starts a fresh word, 0x0044. Labels count words, not bytes:
// Tab follows one NOP and so is 1, and Later+1 is 2 because the DW itself takes word 0. The escape
// case reaches the assembler as two backslashes between quotes and yields one, 0x5C.
INSTANTIATE_TEST_SUITE_P(
    Data, DirectiveWords,
    ::testing::Values(
        WordsCase{"DwString", "        DW \"ABC\"\n", {0x4241, 0x0043, 0}},
        WordsCase{"DdLowHalfFirst", "        DD 0x10002\n", {0x0002, 0x0001}},
        WordsCase{"DbPairsBytes", "        DB 1,2,3\n", {0x0201, 0x0003, 0}},
        WordsCase{"DbString", "        DB \"ABC\", 0\n", {0x4241, 0x0043}},
        WordsCase{"BlankSeparatedElements", "        DW 1 2\n        DW 1+2\n", {1, 2, 3}},
        WordsCase{"AdjacentStringsJoin", "        DW \"A\" \"BC\", \"D\"\n", {0x4241, 0x0043, 0x0044}},
        WordsCase{"StringEscape", "        DW \"\\\\\"\n", {0x005C}},
        WordsCase{"ContinuationLine", "        DW 1, \\\n           2\n", {1, 2}},
        WordsCase{"DcIsACodeWord", "        DC 0x0E00\n", {kRet}},
        WordsCase{"ForwardLabelInDw", "        DW Later+1\nLater:  RET\n", {2, kRet}},
        WordsCase{"DataLabelIsAnAddress", "        NOP\nTab:    DW 5\n        DW Tab\n", {kNop, 5, 1}}),
    CaseNamed());

// Each segment keeps its own position, except that .ROM goes on from .CODE: its 7 lands at word 1,
// between the two RETs. DS 5 in .DATA leaves the code position alone, so NOP follows RET directly.
// In .CONST, C0 reserves three places from 0, which makes C1 3 and emits nothing. The .TEXT case
// needs both nesting and comments handled: if the brace behind // counted, the block would end
// there and `NOP }` would be read as source.
INSTANTIATE_TEST_SUITE_P(
    Location, DirectiveWords,
    ::testing::Values(
        WordsCase{"OrgMovesTheCode", "        ORG 0\n        JMP 8\n        ORG 8\n        RET\n",
                  {0x8008, 0, 0, 0, 0, 0, 0, 0, kRet}},
        WordsCase{"AlignRoundsUp", "        RET\n        .ALIGN 4\n        RET\n", {kRet, 0, 0, 0, kRet}},
        WordsCase{"AlignedAlreadyStays", "        .ALIGN 2\n        RET\n", {kRet}},
        WordsCase{"CodeResumesAfterData",
                  "        RET\n.DATA\n        DS 5\n.CODE\n        NOP\n        RET\n", {kRet, kNop, kRet}},
        WordsCase{"RomSharesTheCodePosition", "        RET\n.ROM\n        DW 7\n.CODE\n        RET\n",
                  {kRet, 7, kRet}},
        WordsCase{"DsInConstIsAnAddress", ".CONST\nC0:     DS 3\nC1:     DS 1\n.CODE\n        DW C1\n", {3}},
        WordsCase{"TextBlockIsHidden", "        .TEXT { RET { nested } // }\n  NOP }\n        DW 9\n", {9}}),
    CaseNamed());

// Skipping works on the start of a line. A directive counts when it comes first or right after a
// label, but not after a name or an instruction: `There: ELSE` switches branches, while `X ELSE`
// is passed over. Missing the labelled `Known2: IF 1` would let the inner ENDIF close the outer
// block and assemble DW 2. Names are still expanded while skipping: once Later is a TEXTEQU for a
// colon, `Foo Later ENDIF` reads as `Foo: ENDIF` and ends the branch, giving 2 and 3. `ELSEIF
// nowhere/0` must raise no error, since a branch was already taken.
INSTANTIATE_TEST_SUITE_P(
    Conditionals, DirectiveWords,
    ::testing::Values(
        WordsCase{"OnlyTheTrueElseIf",
                  "        IF 0\n        DW 1\n        ELSEIF 1\n        DW 2\n        ELSE\n        DW 3\n"
                  "        ENDIF\n        DW 4\n",
                  {2, 4}},
        WordsCase{"FirstBranchOnlyElseIfNotEvaluated",
                  "        IF 1\n        DW 1\n        ELSEIF nowhere/0\n        DW 2\n        ENDIF\n", {1, 0}},
        WordsCase{"ElseBranch", "        IFE 0\n        DW 1\n        ELSE\n        DW 2\n        ENDIF\n", {1, 0}},
        WordsCase{"NestedBlockInFalseBranchIsSkippedWhole",
                  "        IF 0\n        IF 1\n        DW 1\n        ELSE\n        DW 2\n        ENDIF\n        DW 3\n"
                  "        ELSE\n        DW 4\n        ENDIF\n",
                  {4, 0}},
        WordsCase{"LabelBeforeANestedIfIsLookedPast",
                  "Known:  NOP\n        IF 0\nKnown2: IF 1\n        DW 1\n        ENDIF\nKnown:  DW 2\n        ELSE\n"
                  "        DW 3\n        ENDIF\n",
                  {kNop, 3, 0}},
        WordsCase{"DefinedLabelBeforeANestedIfIsLookedPast",
                  "Known:  NOP\n        IF 0\nKnown:  IF 1\n        DW 1\n        ENDIF\n        DW 2\n        ENDIF\n"
                  "        DW 3\n",
                  {kNop, 3, 0}},
        WordsCase{"IfbEmptyBrackets", "        IFB <>\n        DW 1\n        ENDIF\n        IFB < >\n        DW 2\n"
                                      "        ENDIF\n        IFB <x>\n        DW 3\n        ENDIF\n",
                  {1, 2, 0}},
        WordsCase{"IfnbText", "        IFNB <x>\n        DW 1\n        ENDIF\n", {1}},
        WordsCase{"IdnCaseRules", "        IFIDN <abc>,<ABC>\n        DW 1\n        ENDIF\n"
                                  "        IFIDNI <abc>,<ABC>\n        DW 2\n        ENDIF\n"
                                  "        IFDIF <abc>,<ABC>\n        DW 3\n        ENDIF\n",
                  {2, 3, 0}},
        WordsCase{"IfdefOfLaterLabelIsFalse", "        IFDEF Later\n        DW 1\n        ENDIF\nLater:  DW 2\n",
                  {2, 0}},
        WordsCase{"IfdefOfKeywordOrLabel", "Here:   IFDEF NOP\n        DW 1\n        ENDIF\n"
                                           "        IFDEF Here\n        DW 2\n        ENDIF\n"
                                           "        IFNDEF Here\n        DW 3\n        ENDIF\n",
                  {1, 2, 0}},
        WordsCase{"LongFalseBranchOfInstructionLines", kLongSkippedBranch.c_str(), {3}},
        WordsCase{"CommentsAndStringsInAFalseBranchHideItsWords",
                  "        IF 0\n        NOP ; ENDIF\n        DB \"ENDIF\"\n  /* ENDIF\n  ENDIF */\n"
                  "        MOV A, #1 // ELSE\n        NOP\tENDIF\n        ENDIF\n        DW 4\n",
                  {4}},
        WordsCase{"LowerCaseDirectivesInAFalseBranch",
                  "        IF 0\n        DW 1\n\tif 1\n        DW 2\n\tendif\n        else\n        DW 3\n        endif\n",
                  {3, 0}},
        WordsCase{"LabelThenElseOnOneLineTakesTheElse",
                  "        IF 0\n        DW 1\nThere:  ELSE\n        DW 2\n        ENDIF\n", {2, 0}},
        WordsCase{"LabelLinesOfAFalseBranchArePassed",
                  "        IF 0\nFirst:\nSecond: ; a note\nThird:  NOP\nFourth: MOV A, #1\nFifth:  DW 1\n"
                  "Sixth:  FOO 0x12, BAR\n        ELSE\n        DW 2\n        ENDIF\n",
                  {2, 0}},
        WordsCase{"LabelThenNameThenElseSkipsTheLine",
                  "        IF 0\nThere:  X ELSE\n        DW 1\n        ENDIF\n        DW 2\n", {2, 0}},
        WordsCase{"LabelThenEndifEndsTheBranch",
                  "        IF 0\n        DW 1\nThere:  ENDIF\n        DW 2\n", {2, 0}},
        WordsCase{"AnonymousLabelThenEndifEndsTheBranch",
                  "        IF 0\n        DW 1\n@@:     ENDIF\n        DW 2\n", {2, 0}},
        WordsCase{"NameThenElseSkipsTheLine",
                  "        IF 0\nX       ELSE\n        DW 1\n        ENDIF\n        DW 2\n", {2, 0}},
        WordsCase{"NamesAndNumbersBeforeTheElse",
                  "        IF 0\nFOO     BAR, 0x12, 7\n        B0MOV   0x80, A\n        JMP     @B\nFOO2    (1)\n"
                  "        ELSE\n        DW 5\n        ENDIF\n",
                  {5, 0}},
        WordsCase{"ANameThatBecomesATextIsLookedAtAgain",
                  "        IF 0\nFoo     Later ENDIF\n        DW 1\n        ENDIF\nLater   TEXTEQU <:>\n        IF 0\n"
                  "Foo     Later ENDIF\n        DW 2\n        DW 3\n",
                  {2, 3}},
        WordsCase{"HashFormsShareTheHandlers", "        #IF 0\n        DW 1\n        #ELSE\n        DW 2\n        #ENDIF\n",
                  {2, 0}}),
    CaseNamed());

// Between DBS and DBE, DB statements share words: 1 and 2 become 0x0201, and the odd 3 is filled
// up to 0x0003 so that RET starts on a word of its own. Labels must count the pair as one word.
// Later is therefore 1 and the two bytes resolve to 1 and 2, again 0x0201; had each DB taken a
// word, Later would be 2. Blank and comment lines do not break a pair.
INSTANTIATE_TEST_SUITE_P(
    DataBlocks, DirectiveWords,
    ::testing::Values(
        WordsCase{"DbStatementsPairInADataBlock",
                  "        DBS\n        DB 1\n        DB 2\n        DB 3\n        DBE\n        RET\n",
                  {0x0201, 0x0003, kRet}},
        WordsCase{"PairedForwardReferencesTakeThePairsWord",
                  "        DBS\n        DB Later\n        DB Later+1\n        DBE\nLater:  RET\n",
                  {0x0201, kRet}},
        WordsCase{"EmptyLinesInsideABlock", "        DBS\n        DB 1\n\n   ; a comment\n        DB 2\n        DBE\n",
                  {0x0201, 0}}),
    CaseNamed());

// ---- messages ---------------------------------------------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Names, DirectiveWords,
    ::testing::Values(
        WordsCase{"ExternLabelDefinedLaterInTheFile", "        EXTERN LABEL Far, Back\n        JMP Far\nFar:    CALL Back\n"
                                                      "Back:   RET\n",
                  {0x8001, 0xC002, kRet}},
        WordsCase{"LabelDirective", "        NOP\nHere    LABEL\n        JMP Here\n", {kNop, 0x8001}},
        WordsCase{"PublicNamesSeparatedByBlanksAndCommas", "        PUBLIC one two, three\none:    NOP\ntwo:    NOP\nthree:  RET\n",
                  {kNop, kNop, kRet}}),
    CaseNamed());

// The number in an expected message is one higher than the line's place in the case's own text: an
// ELSE on the second line is expected at M.ASM(3). Count from 2 when adding a case. Some texts
// carry no file and line, such as those for blocks still open when the source ends.
class DirectiveMessages : public BuildMessageFixture {};

// Runs once for each BuildMessageCase. The wording is part of what a case expects, odd spelling
// and spacing included, so changing a message in the assembler means changing its cases too.
TEST_P(DirectiveMessages, FailTheBuildAtTheirLine)
{
    ExpectTheCaseMessage();
}

INSTANTIATE_TEST_SUITE_P(
    Structure, DirectiveMessages,
    ::testing::Values(
        BuildMessageCase{"ElseWithoutIf", "        NOP\n        ELSE\n", "M.ASM(3) : error : Not need ELSE here !!!"},
        BuildMessageCase{"EndifWithoutIf", "        ENDIF\n", "M.ASM(2) : error : Not need ENDIF here !!!"},
        BuildMessageCase{"ElseIfAfterElse", "        IF 1\n        ELSE\n        ELSEIF 1\n        ENDIF\n",
                    "M.ASM(4) : error : Not need ELSEIF here !!!"},
        BuildMessageCase{"OpenIfAtTheEnd", "        IF 1\n        NOP\n", "error : Need ENDIF but not find !!!"},
        BuildMessageCase{"EndInsideASkippedBranch", "        IF 0\n        NOP\n", "error : Need ENDIF but not find !!!"},
        // A name at the start of a skipped line has the skipper read the token after it, which reports as it is read.
        BuildMessageCase{"BadNumberAfterANameInASkippedBranch", "        IF 0\nFOO     12G\n        ENDIF\n",
                         "M.ASM(3) : error : Invalide value !!!"},
        BuildMessageCase{"BadCharacterAfterANameInASkippedBranch", "        IF 0\nFOO     'ab'\n        ENDIF\n",
                         "M.ASM(3) : error : Invalid character constant !!!"},
        // So does the token after a name that follows a label.
        BuildMessageCase{"BadNumberAfterALabelAndANameInASkippedBranch",
                         "        IF 0\nHere:   FOO     12G\n        ENDIF\n", "M.ASM(3) : error : Invalide value !!!"},
        // Names as long as the skipper's look at a line takes, and one longer, behind tabs: still read past.
        BuildMessageCase{"BadNumberAfterA64CharacterNameInASkippedBranch",
                         "        IF 0\n\tAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\t12G\n        ENDIF\n",
                         "M.ASM(3) : error : Invalide value !!!"},
        BuildMessageCase{"BadNumberAfterA65CharacterNameInASkippedBranch",
                         "        IF 0\n\tBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\t12G\n        ENDIF\n",
                         "M.ASM(3) : error : Invalide value !!!"},
        // The lines of a false branch count however they end and however long they are: empty lines, comments,
        // CR LF ends, a line longer than the listing keeps of one.
        BuildMessageCase{"EmptyAndCommentLinesOfASkippedBranchCount",
                         "        IF 0\n        NOP\n\n        ; note\n\n        MOV A, #1\n        ENDIF\n        ELSE\n",
                         "M.ASM(9) : error : Not need ELSE here !!!"},
        BuildMessageCase{"CrLfLinesOfASkippedBranchCount",
                         "        IF 0\r\n        NOP\r\n\r\n        NOP\r\n        ENDIF\r\n        ELSE\r\n",
                         "M.ASM(7) : error : Not need ELSE here !!!"},
        BuildMessageCase{"LongLinesOfASkippedBranchCount",
                         kLongLinesInASkippedBranch.c_str(),
                         "M.ASM(7) : error : Not need ELSE here !!!"},
        BuildMessageCase{"OpenDataBlockAtTheEnd", "        DBS\n        DB 1\n", "error : Need DBE but not find !!!"},
        BuildMessageCase{"EndifDoesNotCloseADataBlock", "        DBS\n        ENDIF\n",
                    "M.ASM(3) : error : Not need ENDIF here !!!"},
        BuildMessageCase{"DbeDoesNotCloseAnIf", "        IF 1\n        DBE\n", "M.ASM(3) : error : Not need DBE here !!!"},
        BuildMessageCase{"InstructionInADataBlock", "        DBS\n        NOP\n        DBE\n",
                    "M.ASM(3) : error : Only DB can be used between DBS and DBE !!!"},
        BuildMessageCase{"TwoBytesInAPairedDb", "        DBS\n        DB 1, 2\n        DBE\n",
                    "M.ASM(3) : error : DB need one byte!!"},
        BuildMessageCase{"IfbWithoutBracket", "        IFB x\n        ENDIF\n",
                    "M.ASM(2) : error : Condiction error, stop compile !!!"},
        BuildMessageCase{"JunkAfterIf", "        IF 1 2\n        ENDIF\n", "M.ASM(2) : error : Not need char here !!!"}),
    CaseNamed());

INSTANTIATE_TEST_SUITE_P(
    Segments, DirectiveMessages,
    ::testing::Values(
        BuildMessageCase{"OrgBeyondTheCodeSpace", "        ORG 0x10000\n", "M.ASM(2) : error : Over Voice-Code Range !!!"},
        BuildMessageCase{"AlignNotAPowerOfTwo", "        .ALIGN 3\n",
                    "M.ASM(2) : error : Only access .ALIGN number, number = 2, 4, 8,.., 65536 !!!"},
        BuildMessageCase{"AlignTooLarge", "        .ALIGN 0x20000\n",
                    "M.ASM(2) : error : Only access .ALIGN number, number = 2, 4, 8,.., 65536 !!!"},
        BuildMessageCase{"OverlappingCode", "        NOP\n        ORG 0\n        RET\n",
                    "M.ASM(4) : error : The Code has overwrite from here, please check it !!!"},
        BuildMessageCase{"DsCrossesTheBankLimit", ".DATA\n        ORG 0x60\n        DS 0x80\n",
                    "M.ASM(4) : error : Over RAM bank limit !!!"},
        BuildMessageCase{"DsCountBeyondItsSizeField", ".DATA\n        ORG 0x100\nBig:    DS 0x10000\n",
                    "M.ASM(4) : error : The value over range !!!"},
        BuildMessageCase{"DataOrgBeyondTheRam", ".DATA\n        ORG 0x200\n", "M.ASM(3) : error : Over RAM Range !!!"},
        // The chip's RAM ends at 0x17F: bank 0 and bank 1 up to 0x17F.
        BuildMessageCase{"DrBeyondTheRam", ".DATA\n        ORG 0x17F\n        DR 1, 2\n",
                    "M.ASM(4) : error : Over RAM Range !!!"},
        BuildMessageCase{"DrValueTooBig", ".DATA\n        DR 0x100\n", "M.ASM(3) : error : The value must limit 0 - 0xFF !!!"},
        BuildMessageCase{"DbInData", ".DATA\n        DB 1\n", "M.ASM(3) : error : At .DATA area, only DS can be accessed !!!"},
        BuildMessageCase{"DsInCode", "        DS 1\n", "M.ASM(2) : error : At .CODE area, only DW can be accessed !!!"},
        BuildMessageCase{"DrInCode", "        DR 1\n", "M.ASM(2) : error : At .CODE area, only DW can be accessed !!!"},
        BuildMessageCase{"InstructionInData", ".DATA\n        NOP\n",
                    "M.ASM(3) : error : At .DATA area, only DS can be accessed !!!"},
        BuildMessageCase{"UnclosedString", "        DW \"AB\n", "M.ASM(2) : error : Invalid string format !!!"},
        BuildMessageCase{"NoBlankBetweenElements", "        DW \"A\"7\n", "M.ASM(2) : error : Need space here !!!"},
        BuildMessageCase{"TextWithoutBraces", "        .TEXT\n", "error : Must use the format .TEXT { .. } !!"}),
    CaseNamed());

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Names, DirectiveMessages,
    ::testing::Values(
        BuildMessageCase{"PublicWithoutAName", "        PUBLIC\n",
                    "M.ASM(2) : error : Need format : Public name1 [[,] name2 ..]"},
        BuildMessageCase{"PublicTwice", "        PUBLIC a\n        PUBLIC a\na:      NOP\n",
                    "M.ASM(3) : error : The public name has been declared !!!"},
        // The checks after the pass need a program that passes the chip's checks of words 0-3: a reset jump.
        BuildMessageCase{"PublicOfANameNeverDefined",
                    "        JMP 8\n        ORG 8\n        PUBLIC nowhere\n        NOP\n",
                    "M.ASM(4) : error : The public 'nowhere' is unknown !!!"},
        BuildMessageCase{"PublicOfAConstant", "        JMP 8\n        ORG 8\nVal     EQU 5\n        PUBLIC Val\n",
                    "M.ASM(5) : error : The public 'Val' is unknown !!!"},
        BuildMessageCase{"ExternOfAnotherKind", "Val     EQU 5\n        EXTERN LABEL Val\n",
                    "M.ASM(3) : error : Extern 'Val' has other type !!!"},
        BuildMessageCase{"ExternWithoutAType", "        EXTERN Far\n", "M.ASM(2) : error : Need format : EXTERN type name !!!"},
        BuildMessageCase{"ExternNamesWithoutComma", "        EXTERN LABEL a b\n", "M.ASM(2) : error : Not need char here !!!"},
        BuildMessageCase{"ExternLabelUsedButNeverDefined",
                    "        JMP 8\n        ORG 8\n        EXTERN LABEL Far\n        JMP Far\n",
                    "M.ASM(5) : error : \"Far\" is Undefine !!!"}),
    CaseNamed());
