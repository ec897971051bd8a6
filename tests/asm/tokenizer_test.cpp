/*
 * Checks the assembler's tokenizer by feeding it short source texts and comparing the tokens,
 * messages and symbol records that come out. A test sets up symbols, suffix rows, hooks or emit
 * state, hands over the text with Feed or FeedOperand, then pulls tokens with Next or All. The
 * number given to Next steers the outcome: 0 abandons the line on an error, 1 is the statement
 * scan, 2 to 4 declare names, and larger numbers such as 98 or 113 are fixup kinds under which a
 * pending name records a reference. Much of the result is read from globals such as g_Tok,
 * g_NameStart and g_Report, which later calls overwrite, so the order of calls and checks matters.
 */
#include "asm/tokenizer_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/messages.h"
#include "support/param_names.h"

using namespace tokentest;

namespace {

// ---- numbers --------------------------------------------------------------------------------------------------

struct NumberCase {
    const char* text;
    // Compared only when message is 0; the rows with a message leave it 0.
    uint32_t value;
    int message;  // 0 when the number is good
};

// Pairs the tokenizer fixture with one row of the number table, so a failing form shows up as its
// own test.
class NumberFormTest : public TokenizerTest, public ::testing::WithParamInterface<NumberCase> {};

// Reads one number in mode 0. A good form must give the value without any message, and a bad one
// must abandon the token with exactly one message and mark the output invalid.
TEST_P(NumberFormTest, ValueOrMessage)
{
    const NumberCase& c = GetParam();
    // The blank and comma give the number a known successor, so a scan that read too much or too
    // little shows up in the next token.
    FeedOperand(std::string(c.text) + " ,");
    const Tok t = Next(0);
    if (c.message == 0) {
        EXPECT_EQ(t.kind, kTokNumber) << c.text;
        EXPECT_EQ(t.value, c.value) << c.text;
        EXPECT_EQ(t.abandoned, 0) << c.text;
        EXPECT_TRUE(PaneTexts().empty()) << c.text;
        // The number ends where the next token begins.
        const Tok comma = Next(0);
        EXPECT_EQ(comma.kind, kTokChar) << c.text;
        EXPECT_EQ(comma.value, static_cast<uint32_t>(',')) << c.text;
    } else {
        EXPECT_NE(t.abandoned, 0) << c.text;
        // Stops the test unless there is exactly one text, because the next line indexes it.
        ASSERT_EQ(PaneTexts().size(), 1u) << c.text;
        EXPECT_EQ(PaneTexts()[0], Text(c.message)) << c.text;
        EXPECT_EQ(g_Report.asmOutputValid, 0) << c.text;
    }
}

// The last letter decides the base, so 0D is decimal zero, 0DH is 13 and 1BH is 0x1B, while 1AD
// fails because A is no decimal digit. Hex forms may carry leading zeros beyond eight digits, but
// a B form takes at most 32 digits even when the first ones are zero: 32 digits ending in 1 give
// 1, 33 give Bad_Value and not Over_Range. The D form also stops earlier than plain decimal:
// 4294967289D is accepted and 4294967290D is over range, though 4294967295 without a suffix is
// good.
INSTANTIATE_TEST_SUITE_P(
    Forms, NumberFormTest,
    ::testing::Values(
        // plain decimal, lone zero, leading zeros
        NumberCase{"0", 0, 0}, NumberCase{"12", 12, 0}, NumberCase{"0123", 123, 0},
        NumberCase{"4294967295", 0xFFFFFFFFu, 0},
        // H suffix, both cases; the 0H, 0DH and 0D forms
        NumberCase{"0FFH", 255, 0}, NumberCase{"0ffh", 255, 0}, NumberCase{"0ABH", 171, 0}, NumberCase{"0H", 0, 0},
        NumberCase{"0h", 0, 0}, NumberCase{"0DH", 13, 0}, NumberCase{"0D", 0, 0}, NumberCase{"0D5H", 0xD5, 0},
        NumberCase{"1BH", 0x1B, 0}, NumberCase{"12H", 0x12, 0}, NumberCase{"0FFFFFFFFH", 0xFFFFFFFFu, 0},
        NumberCase{"000000012345678H", 0x12345678, 0},
        // 0x
        NumberCase{"0x1F", 31, 0}, NumberCase{"0X1f", 31, 0}, NumberCase{"0xFFFFFFFF", 0xFFFFFFFFu, 0},
        NumberCase{"0x00000000FF", 255, 0},
        // B and D suffixes
        NumberCase{"1010B", 10, 0}, NumberCase{"1010b", 10, 0}, NumberCase{"0B", 0, 0}, NumberCase{"99D", 99, 0},
        NumberCase{"99d", 99, 0}, NumberCase{"4294967289D", 4294967289u, 0},
        NumberCase{"11111111111111111111111111111111B", 0xFFFFFFFFu, 0},
        // bad forms
        NumberCase{"1F", 0, msg::Bad_Value}, NumberCase{"0x", 0, msg::Bad_Value},
        NumberCase{"0xG1", 0, msg::Bad_Value}, NumberCase{"0x1FG", 0, msg::Bad_Value},
        NumberCase{"12G", 0, msg::Bad_Value}, NumberCase{"0G", 0, msg::Bad_Value},
        NumberCase{"102B", 0, msg::Bad_Value}, NumberCase{"1AD", 0, msg::Bad_Value},
        NumberCase{"12HX", 0, msg::Bad_Value}, NumberCase{"12\xC4", 0, msg::Bad_Value},
        // out of range: never a wrapped value
        NumberCase{"4294967296", 0, msg::Over_Range}, NumberCase{"99999999999999999999", 0, msg::Over_Range},
        NumberCase{"100000000H", 0, msg::Over_Range}, NumberCase{"0x100000000", 0, msg::Over_Range},
        NumberCase{"4294967290D", 0, msg::Over_Range},
        NumberCase{"111111111111111111111111111111111B", 0, msg::Bad_Value},
        NumberCase{"000000000000000000000000000000001B", 0, msg::Bad_Value},
        NumberCase{"00000000000000000000000000000001B", 1, 0}),
    CaseNamedBy<&NumberCase::text>{});

// In mode 1 a bad number is still delivered as a number token of value 0 and is not abandoned, so
// the commas and the 7 behind it are read as usual. Both bad numbers leave their own message.
TEST_F(TokenizerTest, BadNumberInTheStatementScanIsReportedAndTheScanGoesOn)
{
    FeedOperand("1F, 0x, 7");
    Tok t = Next(1);
    EXPECT_EQ(t.abandoned, 0);
    EXPECT_EQ(t.kind, kTokNumber);
    EXPECT_EQ(t.value, 0u);
    EXPECT_EQ(Next(1).value, static_cast<uint32_t>(','));
    t = Next(1);
    EXPECT_EQ(t.abandoned, 0);
    EXPECT_EQ(Next(1).value, static_cast<uint32_t>(','));
    EXPECT_EQ(Next(1).value, 7u);
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{Text(msg::Bad_Value), Text(msg::Bad_Value)}));
}

// In mode 0 the bad 12G takes the rest of its line with it: the next token is 9, neither the 5 nor
// the line end with value 10.
TEST_F(TokenizerTest, AbandonedNumberSkipsTheRestOfItsLine)
{
    Feed("12G 5\n9\n");
    const Tok t = Next(0);
    EXPECT_EQ(t.abandoned, msg::Error_Return);
    const Tok next = Next(0);
    EXPECT_EQ(next.kind, kTokNumber);
    EXPECT_EQ(next.value, 9u);
}

// The digits are written where the name of the next symbol record would stand, one header past the
// record cursor. The H suffix is left out of the stored text, which is why AsmParseHexText can
// read 0ABCD again and return the same 0xABCD.
TEST_F(TokenizerTest, NumberDigitsAreCollectedAtTheNameSlot)
{
    FeedOperand("0ABCDH");
    EXPECT_EQ(Next(1).value, 0xABCDu);
    EXPECT_EQ(g_NameStart, reinterpret_cast<char*>(g_RecordCursor) + SymbolRecord::kHeaderSize);
    EXPECT_STREQ(g_NameStart, "0ABCD");
    EXPECT_EQ(AsmParseHexText(), 0xABCDu);
}

// ---- a whole line and single characters ------------------------------------------------------------------------

TEST_F(TokenizerTest, InstructionLineGivesItsTokens)
{
    // Covers a label, a keyword, an operand and a comment in one go. The comment gives no token,
    // the line end gives a character token of value 10, and the end of the source gives one of
    // value 0xFFFFFFFF.
    Feed("LABEL: MOV A,#0FFH ; x\nNEXT");
    const std::vector<Tok> toks = All(1);
    // The loop below indexes toks by the ten expected entries, so a wrong count has to stop the
    // test here.
    ASSERT_EQ(toks.size(), 10u);
    const std::vector<std::pair<int, uint32_t>> want = {
        {kTokUndefined, 0}, {kTokChar, ':'}, {5, 0x2D00}, {29, 0}, {kTokChar, ','},
        {kTokChar, '#'},   {kTokNumber, 255}, {kTokChar, 10}, {kTokUndefined, 0}, {kTokChar, 0xFFFFFFFFu}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(toks[i].kind, want[i].first) << i;
        EXPECT_EQ(toks[i].value, want[i].second) << i;
        EXPECT_EQ(toks[i].abandoned, 0) << i;
    }
    // The last name read was NEXT, which was new, and that leaves 3. A keyword leaves 2 and a name
    // already in the table leaves 1, as other tests here show.
    EXPECT_EQ(g_Tok.resolution, 3);
}

// Keywords match in lower case too, and deliver their table row through curKeyword with curSymbol
// null.
TEST_F(TokenizerTest, KeywordTokenCarriesItsRowAndRegisterRowsAreRefreshed)
{
    FeedOperand("mov ramsize");
    Tok t = Next(1);
    EXPECT_EQ(t.kind, 5);
    EXPECT_EQ(g_Tok.curKeyword, &rows_[1]);
    EXPECT_EQ(g_Tok.curSymbol, nullptr);
    EXPECT_EQ(g_Tok.resolution, 2);
    // Set between the two tokens, so the 0x300 below proves that the row's value is fetched when
    // the token is delivered and not when the text is fed.
    liveValue_ = 0x300;
    t = Next(1);
    EXPECT_EQ(t.kind, kSymEqu);
    EXPECT_EQ(t.value, 0x300u);
    EXPECT_EQ(g_Tok.token.third, 0u);
}

// The same spelling is read in two ways. At the start of a statement #IF and .CODE are whole
// keywords of kind 7; later in the line the mark is a character token and the letters after it are
// looked up alone. A line end starts a new statement, so .CODE is whole again on the second line.
TEST_F(TokenizerTest, HashAndDotStartANameOnlyAtTheStartOfAStatement)
{
    Feed("#IF .CODE\n.CODE #IF\n#define");
    const std::vector<Tok> toks = All(1);
    ASSERT_GE(toks.size(), 9u);
    EXPECT_EQ(toks[0].kind, 7);               // #IF
    EXPECT_EQ(toks[1].kind, kTokChar);        // '.'
    EXPECT_EQ(toks[1].value, static_cast<uint32_t>('.'));
    EXPECT_EQ(toks[2].kind, kTokUndefined);   // CODE
    EXPECT_EQ(toks[3].value, 10u);
    EXPECT_EQ(toks[4].kind, 7);               // .CODE
    EXPECT_EQ(toks[5].value, static_cast<uint32_t>('#'));
    EXPECT_EQ(toks[6].kind, kTokUndefined);   // IF alone is not #IF: a new name
    EXPECT_EQ(toks[7].value, 10u);
    EXPECT_EQ(toks[8].kind, 7);               // #define at the start of a statement
    EXPECT_EQ(g_Tok.hashDefineSeen, 1);
}

// The flag tells whether a blank stood before the token just read. Here A, the first comma and C
// have one, a tab counting like a space, and B directly after its comma has none.
TEST_F(TokenizerTest, AfterBlankFlag)
{
    FeedOperand("A  ,B,\tC");
    Next(1);
    EXPECT_EQ(g_Tok.afterBlank, 1);  // a source starts with a blank in place of its first character
    Next(1);
    EXPECT_EQ(g_Tok.afterBlank, 1);
    Next(1);
    EXPECT_EQ(g_Tok.afterBlank, 0);
    Next(1);
    Next(1);
    EXPECT_EQ(g_Tok.afterBlank, 1);
}

// ---- operators ------------------------------------------------------------------------------------------------

struct OperatorCase {
    const char* text;
    // Runs from 0 to 33 without gaps and is also expected in the token's third word.
    int id;
    // Follows the order of C with the smaller number binding tighter: * is 3, + is 4, || is 12,
    // and = with the compound assignments is 13.
    int precedence;
    // A one-character operator uses its own character; the longer ones take the run from 0x41 to
    // 0x57.
    int code;
};

// Runs the operator check once per table row.
class OperatorTest : public TokenizerTest, public ::testing::WithParamInterface<OperatorCase> {};

// Checks that the scan takes the longest operator the text allows, so ->* does not come out as ->
// and *, and that the accessors unpack the same row from the token.
TEST_P(OperatorTest, LongestMatchWithIdPrecedenceCodeAndRoutineIndex)
{
    const OperatorCase& c = GetParam();
    // The digit stands directly behind the operator with no blank, so the operator has to end by
    // itself and leave the 7 as the next token.
    FeedOperand(std::string(c.text) + "7");
    const Tok t = Next(1);
    EXPECT_EQ(t.kind, kTokOperator) << c.text;
    EXPECT_EQ(AsmOperatorId(g_Tok.token), c.id) << c.text;
    EXPECT_EQ(AsmOperatorPrecedence(g_Tok.token), c.precedence) << c.text;
    EXPECT_EQ(AsmOperatorCode(g_Tok.token), c.code) << c.text;
    EXPECT_EQ(g_Tok.token.third, static_cast<uint32_t>(c.id)) << c.text;
    EXPECT_EQ(Next(1).value, 7u) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    All, OperatorTest,
    ::testing::Values(OperatorCase{"++", 0, 1, 0x41}, OperatorCase{"--", 1, 1, 0x42}, OperatorCase{"**", 2, 2, 0x4D},
                      OperatorCase{"*", 3, 3, '*'}, OperatorCase{"/", 4, 3, '/'}, OperatorCase{"%", 5, 3, '%'},
                      OperatorCase{"+", 6, 4, '+'}, OperatorCase{"-", 7, 4, '-'}, OperatorCase{">>", 8, 5, 0x4E},
                      OperatorCase{"<<", 9, 5, 0x4F}, OperatorCase{"<", 10, 6, '<'}, OperatorCase{">", 11, 6, '>'},
                      OperatorCase{"<=", 12, 6, 0x50}, OperatorCase{">=", 13, 6, 0x51},
                      OperatorCase{"==", 14, 7, 0x52}, OperatorCase{"!=", 15, 7, 0x53}, OperatorCase{"&", 16, 8, '&'},
                      OperatorCase{"^", 17, 9, '^'}, OperatorCase{"|", 18, 10, '|'}, OperatorCase{"&&", 19, 11, 0x54},
                      OperatorCase{"||", 20, 12, 0x55}, OperatorCase{"->", 21, 0, 0x56},
                      OperatorCase{"->*", 22, 0, 0x57}, OperatorCase{"=", 23, 13, '='},
                      OperatorCase{"+=", 24, 13, 0x43}, OperatorCase{"-=", 25, 13, 0x44},
                      OperatorCase{"*=", 26, 13, 0x45}, OperatorCase{"/=", 27, 13, 0x46},
                      OperatorCase{"%=", 28, 13, 0x47}, OperatorCase{">>=", 29, 13, 0x48},
                      OperatorCase{"<<=", 30, 13, 0x49}, OperatorCase{"&=", 31, 13, 0x4A},
                      OperatorCase{"|=", 32, 13, 0x4B}, OperatorCase{"^=", 33, 13, 0x4C}),
    CaseNamedBy<&OperatorCase::text>{});

// These characters form no operator in this order. The ! stays single because a bracket and not =
// follows it, and the double quote and $ come out as plain characters here.
TEST_F(TokenizerTest, OtherCharactersAreSingleCharacterTokens)
{
    FeedOperand("!()\"$[]:~?{}\\");
    const std::string chars = "!()\"$[]:~?{}\\";
    for (char ch : chars) {
        const Tok t = Next(1);
        EXPECT_EQ(t.kind, kTokChar) << ch;
        EXPECT_EQ(t.value, static_cast<uint32_t>(static_cast<uint8_t>(ch))) << ch;
    }
    EXPECT_EQ(Next(1).value, 0xFFFFFFFFu);
}

// Mode 1 goes on after a bad number, but a stray comment end abandons the line even there. The 5
// and the line end are skipped, so 6 is next.
TEST_F(TokenizerTest, CommentCloseOutsideACommentAbandons)
{
    FeedOperand("*/ 5\n6");
    EXPECT_EQ(Next(1).abandoned, msg::Error_Return);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Detrop_MarkEnd)});
    EXPECT_EQ(Next(1).value, 6u);
}

// ---- character constants --------------------------------------------------------------------------------------

struct CharCase {
    const char* text;
    // Compared only when bad is false.
    uint32_t value;
    bool bad;
};

// Runs the character constant check once per table row.
class CharConstantTest : public TokenizerTest, public ::testing::WithParamInterface<CharCase> {};

// A good constant comes back as a number token holding the character's code. A bad one is
// abandoned in mode 0 with the single message Bad_Char.
TEST_P(CharConstantTest, OneCharacterBetweenQuotes)
{
    const CharCase& c = GetParam();
    FeedOperand(c.text);
    const Tok t = Next(0);
    if (c.bad) {
        EXPECT_NE(t.abandoned, 0) << c.text;
        EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Bad_Char)}) << c.text;
    } else {
        EXPECT_EQ(t.abandoned, 0) << c.text;
        EXPECT_EQ(t.kind, kTokNumber) << c.text;
        EXPECT_EQ(t.value, c.value) << c.text;
        EXPECT_TRUE(PaneTexts().empty()) << c.text;
    }
}

// Whatever single character stands between the quotes is taken as it is: a quote, a backslash,
// which starts no escape, or a semicolon, which starts no comment. 0xE9 must not be sign-extended
// to 0xFFFFFFE9. Two characters, a line end inside the quotes and a source that ends too early are
// all refused.
INSTANTIATE_TEST_SUITE_P(Forms, CharConstantTest,
                         ::testing::Values(CharCase{"'A'", 'A', false}, CharCase{"'''", '\'', false},
                                           CharCase{"'\\'", '\\', false}, CharCase{"';'", ';', false},
                                           CharCase{"'\xE9'", 0xE9, false}, CharCase{"'AB'", 0, true},
                                           CharCase{"'\n'", 0, true}, CharCase{"'", 0, true},
                                           CharCase{"'A", 0, true}),
    CaseNamedBy<&CharCase::text>{});

// ---- comments -------------------------------------------------------------------------------------------------

TEST_F(TokenizerTest, CommentsEndAtTheLineEnd)
{
    // Line comments leave their line end as a token of value 10, but a line end inside a block
    // comment vanishes with it: 3 and 4 follow each other with no 10 between them.
    FeedOperand("1 ; a\n2 // b\n3 /* c \n d */ 4\n");
    const std::vector<Tok> toks = All(1);
    std::vector<uint32_t> values;
    for (const Tok& t : toks)
        values.push_back(t.value);
    EXPECT_EQ(values, (std::vector<uint32_t>{1, 10, 2, 10, 3, 4, 10, 0xFFFFFFFFu}));
}

// With multiLineMode at 2 the line ends give no tokens at all, so the numbers of four lines read
// like one line and the source end follows the 3 directly.
TEST_F(TokenizerTest, MultiLineModeReadsLineEndsAndCommentsAsBlanks)
{
    FeedOperand("1 ; a\n2 // b\n\n3\n");
    g_Tok.multiLineMode = 2;
    const std::vector<Tok> toks = All(1);
    std::vector<uint32_t> values;
    for (const Tok& t : toks)
        values.push_back(t.value);
    EXPECT_EQ(values, (std::vector<uint32_t>{1, 2, 3, 0xFFFFFFFFu}));
}

// The block comment runs to the end of the source. The token after the 1 is abandoned with
// Miss_MarkEnd, and a further call then gives the end token instead of reporting again.
TEST_F(TokenizerTest, UnclosedBlockCommentIsMissMarkEnd)
{
    FeedOperand("1 /* never closed\n");
    EXPECT_EQ(Next(0).value, 1u);
    const Tok t = Next(0);
    EXPECT_NE(t.abandoned, 0);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Miss_MarkEnd)});
    EXPECT_EQ(Next(0).value, 0xFFFFFFFFu);
}

TEST_F(TokenizerTest, CodeOptionMarkersRecordTheBlockLines)
{
    Feed("\tCHIP X\n//{{Quelt_Code_Option\n\t.Code_Option A B\n\t.Code_Option C D\n//}}QUELT_CODE_OPTION x\nEND\n");
    All(1);
    EXPECT_EQ(g_Tok.codeOptionBlock.state, kCodeOptionBlockClosed);
    EXPECT_EQ(g_Tok.codeOptionBlock.startLine, 2u);
    EXPECT_EQ(g_Tok.codeOptionBlock.startFile, 0u);
    EXPECT_EQ(g_Tok.codeOptionBlock.endLine, 5u);
}

TEST_F(TokenizerTest, CodeOptionMarkersAreRecordedOnceAndOnlyInOneFile)
{
    Feed("//{{QUELT_CODE_OPTION\n//{{QUELT_CODE_OPTION\n//}}QUELT_CODE_OPTION\n//}}QUELT_CODE_OPTION\n// {{QUELT\n");
    All(1);
    EXPECT_EQ(g_Tok.codeOptionBlock.startLine, 1u);
    EXPECT_EQ(g_Tok.codeOptionBlock.endLine, 3u);

    // An end marker in another file than the start records no end.
    AsmResetTokenizerState();
    Feed("//{{QUELT_CODE_OPTION\n");
    All(1);
    g_AsmSourceFiles.push_back("OTHER.INC");
    AsmResetInputState();
    FILE* f = OpenSourceFile("other.inc", "//}}QUELT_CODE_OPTION\n");
    ASSERT_NE(f, nullptr);
    // The 1 is the index of the file just added to the source list, which makes this a different
    // file from the one holding the start marker.
    ASSERT_TRUE(PushSourceFrame(f, 1));
    All(1);
    // The foreign end marker still closes the block; an end line of 0 is what tells this case from
    // a block with a recorded end.
    EXPECT_EQ(g_Tok.codeOptionBlock.state, kCodeOptionBlockClosed);
    EXPECT_EQ(g_Tok.codeOptionBlock.startLine, 1u);
    EXPECT_EQ(g_Tok.codeOptionBlock.endLine, 0u);
}

// ---- symbols and the reference rules --------------------------------------------------------------------------

TEST_F(TokenizerTest, StatementScanPreparesButDoesNotLinkANewName)
{
    // A new name in mode 1 is built as a record at the record cursor, with the name already in its
    // place, but the symbol table does not know it yet. The lookup by name therefore still gives
    // null.
    FeedOperand("LATER");
    const Tok t = Next(1);
    EXPECT_EQ(t.kind, kTokUndefined);
    EXPECT_EQ(t.value, 0u);
    EXPECT_EQ(Linked("LATER"), nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(g_Tok.curSymbol), g_RecordCursor);
    EXPECT_STREQ(g_NameStart, "LATER");
    EXPECT_EQ(g_Tok.curSymbol->GetName(), g_NameStart);  // the record takes the scanned name in place

    // Delivered again under a fixup kind: linked now, and the reference is recorded.
    g_Emit.locationCounter = 0x123;
    // Makes Next hand out the same token again instead of reading on, this time under the mode of
    // the new call.
    g_Tok.unread = 1;
    EXPECT_EQ(Next(113).abandoned, 0);
    SymbolRecord* s = Linked("LATER");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, g_Tok.curSymbol);
    ASSERT_EQ(AsmCountReferences(s->ChainHead()), 1u);
    EXPECT_EQ(AsmLastReferenceSlot(s)->Kind(), 113);
    EXPECT_EQ(AsmLastReferenceSlot(s)->address, 0x123);

    // A third delivery does not link the record twice.
    g_Tok.unread = 1;
    Next(2);
    int count = 0;
    AsmForEachSymbol([&](SymbolRecord& r) { count += AsmNameEquals(r.GetName(), "LATER"); });
    EXPECT_EQ(count, 1);
}

// A name used before its definition gets one record and one reference per use, each with the
// address the location counter had at that use. The token value stays 0 until the name is defined.
TEST_F(TokenizerTest, LaterDefinedNameRecordsAPendingReferenceOfTheFixupKind)
{
    FeedOperand("FWD FWD");
    g_Emit.locationCounter = 0x40;
    g_Reader.curLine = 7;
    Tok t = Next(98);
    EXPECT_EQ(t.kind, kTokUndefined);
    EXPECT_EQ(t.value, 0u);
    SymbolRecord* s = Linked("FWD");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_Tok.resolution, 3);
    EXPECT_TRUE(s->flags & kSymFlagReferenced);
    EXPECT_EQ(g_PendingLabel, s);
    g_Emit.locationCounter = 0x41;
    t = Next(98);
    EXPECT_EQ(g_Tok.curSymbol, s);
    // The second use finds the record the first one linked, so the result is 1 where the new name
    // gave 3.
    EXPECT_EQ(g_Tok.resolution, 1);
    ASSERT_EQ(AsmCountReferences(s->ChainHead()), 2u);
    std::vector<int32_t> addresses;
    AsmWalkRefChain(s->ChainHead(), [&](FixupRecord& r) { addresses.push_back(r.address); }, false);
    EXPECT_EQ(addresses, (std::vector<int32_t>{0x40, 0x41}));

    // The definition patches both words.
    FixupKindReg(98, nullptr, nullptr, RecordingApply);
    AsmDefineSymbolValue(s, kSymCodeLabel, 0x200);
    EXPECT_EQ(AppliedAddresses(), (std::vector<int32_t>{0x40, 0x41}));
}

// In modes 2, 3 and 4 a new name goes into the table straight away, but its reference chain stays
// empty and it does not count as referenced.
TEST_F(TokenizerTest, DeclarationModesLinkANewNameWithoutAReference)
{
    for (int mode : {2, 3, 4}) {
        const std::string name = "D" + std::to_string(mode);
        FeedOperand(name);
        const Tok t = Next(mode);
        EXPECT_EQ(t.kind, kTokUndefined) << mode;
        SymbolRecord* s = Linked(name.c_str());
        ASSERT_NE(s, nullptr) << mode;
        EXPECT_EQ(s->ChainHead(), 0u) << mode;
        EXPECT_FALSE(s->flags & kSymFlagReferenced) << mode;
    }
}

// The first use links the name, reports it and sets kSymFlagUndefReported on its record. The
// second use is abandoned as well but adds no message. Each abandoned use drops its line end too,
// which is why 8 comes next.
TEST_F(TokenizerTest, ModeZeroReportsAnUndefinedNameOnceAndAbandons)
{
    FeedOperand("NOWHERE\nNOWHERE\n8");
    EXPECT_EQ(Next(0).abandoned, msg::Error_Return);
    g_Tok.token = ExprValue{};
    EXPECT_EQ(Next(0).abandoned, msg::Error_Return);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Undefined("NOWHERE")});
    EXPECT_EQ(Next(0).value, 8u);
    SymbolRecord* s = Linked("NOWHERE");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->flags & kSymFlagUndefReported);
    EXPECT_EQ(s->ChainHead(), 0u);
}

// Mode 1 reads the symbol without marking it, while mode 0 and a fixup kind set
// kSymFlagReferenced. Since the value is already known, the use under kind 113 records no
// reference and the chain stays empty.
TEST_F(TokenizerTest, DefinedSymbolIsTheTokenAndMarkedReferencedOnlyWhereItCounts)
{
    SymbolRecord* s = Define("VAL", kSymEqu, 0x55);
    // The position travels with the token as its third word, as checked below.
    s->position = 0x00100007;
    FeedOperand("VAL VAL VAL");
    Tok t = Next(1);
    EXPECT_EQ(t.kind, kSymEqu);
    EXPECT_EQ(t.value, 0x55u);
    EXPECT_EQ(g_Tok.token.third, 0x00100007u);
    EXPECT_EQ(g_Tok.lastFoundSymbol, s);
    EXPECT_FALSE(s->flags & kSymFlagReferenced);
    Next(0);
    EXPECT_TRUE(s->flags & kSymFlagReferenced);
    // Cleared so that the mark checked below can only come from the use under kind 113.
    s->flags = 0;
    t = Next(113);
    EXPECT_EQ(t.value, 0x55u);
    EXPECT_TRUE(s->flags & kSymFlagReferenced);
    EXPECT_EQ(s->ChainHead(), 0u);
}

// A label defined while its value is still kept in its chain has its real kind, but the token
// gives 0 with flag 4 set instead of an address. Mode 1 records nothing, and the use under kind 98
// then adds the single reference counted at the end.
TEST_F(TokenizerTest, LabelWhoseValueIsNotFinalIsPending)
{
    SymbolRecord* s = Define("HERE", kSymUndefined, 0);
    g_Emit.locationCounter = 0x77;
    s->DefineHere(kSymCodeLabel);
    ASSERT_TRUE(s->flags & kSymFlagValueInChain);
    FeedOperand("HERE HERE");
    Tok t = Next(1);
    EXPECT_EQ(t.kind, kSymCodeLabel);
    EXPECT_EQ(t.value, 0u);
    EXPECT_TRUE(g_Tok.token.Flags() & 4);
    g_Emit.locationCounter = 0x90;
    t = Next(98);
    EXPECT_EQ(t.value, 0u);
    EXPECT_EQ(AsmCountReferences(s->ChainHead()), 1u);
}

struct VariantCase {
    int kind;
    // The kind the token shows, which equals kind for the last three rows.
    int reported;
};

// Several record kinds share one token kind, for example 31, 34 and 35 all read as 30. The record
// keeps its own kind, so code that needs the difference has to look at curSymbol and not at the
// token.
TEST_F(TokenizerTest, VariantKindsReportAsTheirBaseKind)
{
    const VariantCase cases[] = {{26, 25}, {28, 27}, {31, 30}, {34, 30}, {35, 30}, {33, 32}, {37, 32}, {38, 32},
                                 {65, 64}, {67, 66}, {69, 68}, {98, 68}, {71, 70}, {81, 80}, {100, 80}, {83, 82},
                                 {85, 84}, {30, 30}, {64, 64}, {41, 41}};
    for (const VariantCase& c : cases) {
        const std::string name = "V" + std::to_string(c.kind);
        Define(name.c_str(), c.kind, 3);
        FeedOperand(name);
        const Tok t = Next(1);
        EXPECT_EQ(t.kind, c.reported) << c.kind;
        EXPECT_EQ(g_Tok.curSymbol->kind, c.kind) << c.kind;
    }
}

// A record of one of these kinds does not hide an older one of the same name: the lookup walks
// past it and finds the EQU defined first.
TEST_F(TokenizerTest, NeverTokenKindsAndDeletedSymbolsArePassedOver)
{
    SymbolRecord* older = Define("NAME", kSymEqu, 1);
    for (int kind : {36, 39, 44, 46, 49, 50, 51, 92, 93, 94, 95, 96, 97, 99, 101}) {
        SymbolRecord* hidden = Define("NAME", kind, 2);
        FeedOperand("NAME");
        Next(1);
        EXPECT_EQ(g_Tok.curSymbol, older) << kind;
        hidden->kind = 50;  // still passed over in the next rounds
    }
    SymbolRecord* deleted = Define("NAME", kSymDeleted, 0);
    FeedOperand("NAME NAME");
    Next(1);
    EXPECT_EQ(g_Tok.curSymbol, older);
    // Unlike mode 1, mode 4 does deliver the deleted record.
    Next(4);
    EXPECT_EQ(g_Tok.curSymbol, deleted);
    EXPECT_EQ(g_Tok.token.Kind(), kSymDeleted);
}

// Both records are called LOOP and the scoped one was defined later. It is found while the current
// scope is 3, and at scope 4 the lookup goes past it to the global one.
TEST_F(TokenizerTest, ScopedSymbolsAreFoundOnlyInTheirScope)
{
    SymbolRecord* global = Define("LOOP", kSymCodeLabel, 0x10);
    SymbolRecord* local = Define("LOOP", kSymProcLabel, 0x20);
    local->scope = 3;
    g_Tok.curProcScope = 3;
    FeedOperand("LOOP");
    Next(1);
    EXPECT_EQ(g_Tok.curSymbol, local);
    g_Tok.curProcScope = 4;
    FeedOperand("LOOP");
    Next(1);
    EXPECT_EQ(g_Tok.curSymbol, global);
}

// With scope 0 the parameter of scope 2 does not match, so ARG becomes a new name. It must go
// behind the scoped record, otherwise it would be met before the parameter in the bucket.
TEST_F(TokenizerTest, NewNameOutsideAnyProcIsLinkedBehindTheScopedOnes)
{
    SymbolRecord* param = Define("ARG", kSymProcParam, 0x20);
    param->scope = 2;
    g_Tok.curProcScope = 0;
    FeedOperand("ARG");
    Next(98);
    SymbolRecord* created = g_Tok.curSymbol;
    ASSERT_NE(created, param);
    EXPECT_EQ(created->kind, kSymUndefined);
    // The scoped record stays first in its bucket; the new one follows it.
    EXPECT_EQ(AsmSymbolBucketHead(AsmHashName("ARG")), param);
    EXPECT_EQ(param->NextInBucket(), created);

    // Inside a PROC scope a new name goes to the head.
    g_Tok.curProcScope = 9;
    FeedOperand("ARG2");
    Next(98);
    EXPECT_EQ(AsmSymbolBucketHead(AsmHashName("ARG2")), g_Tok.curSymbol);
}

TEST_F(TokenizerTest, OpenProcSymbolIsVisibleWhileItsBlockIsOpen)
{
    // A local-variable header of 16 bytes in front of the record: end of scope at offset 4.
    uint8_t* header = AsmPoolAlloc(16);
    ASSERT_NE(header, nullptr);
    std::memset(header, 0, 16);
    int32_t open = -1;
    std::memcpy(header + 4, &open, 4);
    SymbolRecord* z = Define("BLK", kSymOpenProc, 0x30);
    // The header is found by its place directly in front of the record, so nothing else may be
    // taken from the pool between AsmPoolAlloc and Define. This check catches it if something is.
    ASSERT_EQ(reinterpret_cast<uint8_t*>(z), header + 16);
    FeedOperand("BLK");
    Next(1);
    EXPECT_EQ(g_Tok.curSymbol, z);
    // Any end address in place of -1 closes the block. The second BLK then no longer finds the
    // record and comes out as an undefined name.
    int32_t closed = 0x50;
    std::memcpy(header + 4, &closed, 4);
    FeedOperand("BLK");
    Next(1);
    EXPECT_NE(g_Tok.curSymbol, z);
    EXPECT_EQ(g_Tok.token.Kind(), kTokUndefined);
}

TEST_F(TokenizerTest, MacroLocalNamesComeBeforeTheSymbolTable)
{
    Define("L1", kSymCodeLabel, 0x10);
    // Static because the hook is a plain function pointer: its lambda cannot capture a local
    // variable.
    static SymbolRecord* s_local;
    s_local = Define("L1", kSymCodeLabel, 0x99);
    // Make the "local" invisible to the table walk: it is found only through the hook.
    s_local->kind = 44;
    g_TokenizerHooks.findMacroLocal = [](const char* name) -> SymbolRecord* {
        return AsmNameEquals(name, "L1") ? s_local : nullptr;
    };
    FeedOperand("L1");
    Next(1);
    EXPECT_EQ(g_Tok.curSymbol, s_local);
}

// ---- text substitution ----------------------------------------------------------------------------------------

TEST_F(TokenizerTest, TextEquNameReadsAsItsText)
{
    // The text is put in without brackets, so Y*2 gives the tokens of X+1*2: 5, plus, 1, times, 2.
    // Anything that evaluates them sees 5+(1*2) and not (5+1)*2.
    Define("X", kSymEqu, 5);
    Define("Y", kSymTextEqu, 0);
    g_texts = {{"Y", "X+1"}};
    g_TokenizerHooks.textOf = TextOf;
    FeedOperand("Y*2\n");
    const std::vector<Tok> toks = All(1);
    ASSERT_EQ(toks.size(), 7u);
    EXPECT_EQ(toks[0].kind, kSymEqu);
    EXPECT_EQ(toks[0].value, 5u);
    EXPECT_EQ(toks[1].kind, kTokOperator);
    // The low byte of an operator token's value is the operator id, 6 for plus and 3 for times.
    EXPECT_EQ(toks[1].value & 0xFF, 6u);
    EXPECT_EQ(toks[2].value, 1u);
    EXPECT_EQ(toks[3].kind, kTokOperator);
    EXPECT_EQ(toks[3].value & 0xFF, 3u);
    EXPECT_EQ(toks[4].value, 2u);
    EXPECT_EQ(toks[5].value, 10u);
}

// At the start of a statement the name is delivered itself, so a line such as this one sees Y and
// not its text X+1.
TEST_F(TokenizerTest, TextEquNameThatStartsAStatementIsItself)
{
    Define("Y", kSymTextEqu, 0);
    g_texts = {{"Y", "X+1"}};
    g_TokenizerHooks.textOf = TextOf;
    Feed("Y TEXTEQU <Z>");
    EXPECT_EQ(Next(4).kind, kSymTextEqu);
}

TEST_F(TokenizerTest, TwentySubstitutionsForOneTokenAndNoMore)
{
    g_TokenizerHooks.textOf = TextOf;
    // T0 -> T1 -> ... -> T20 (an EQU) takes 20 substitutions; U0 -> ... -> U21 takes 21.
    for (int i = 0; i <= 20; ++i) {
        const std::string t = "T" + std::to_string(i);
        // The last name of the chain is an EQU and ends it; the ones before it are text names that
        // lead to the next number.
        Define(t.c_str(), i == 20 ? kSymEqu : kSymTextEqu, 20);
        if (i < 20)
            g_texts.emplace_back(t, "T" + std::to_string(i + 1));
    }
    for (int i = 0; i <= 21; ++i) {
        const std::string u = "U" + std::to_string(i);
        Define(u.c_str(), i == 21 ? kSymEqu : kSymTextEqu, 21);
        if (i < 21)
            g_texts.emplace_back(u, "U" + std::to_string(i + 1));
    }
    FeedOperand("T0 U0");
    const Tok t = Next(1);
    EXPECT_EQ(t.abandoned, 0);
    EXPECT_EQ(t.kind, kSymEqu);
    EXPECT_EQ(t.value, 20u);
    EXPECT_TRUE(PaneTexts().empty());
    const Tok u = Next(1);
    EXPECT_NE(u.abandoned, 0);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Over_TextEqu)});
    // Passing the limit does more than abandon the token: it also sets asmStopped.
    EXPECT_EQ(g_Report.asmStopped, 1);
}

// A name whose text is itself would be substituted forever; the substitution limit is what ends
// it.
TEST_F(TokenizerTest, SelfReferringTextEquStopsAtTheLimit)
{
    Define("SELF", kSymTextEqu, 0);
    g_texts = {{"SELF", "SELF"}};
    g_TokenizerHooks.textOf = TextOf;
    FeedOperand("SELF");
    EXPECT_NE(Next(1).abandoned, 0);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Over_TextEqu)});
}

// The first SEVEN opens the statement and stays a name, the second goes through the hook and
// becomes the number 7. The counter of 1 shows that the hook did not run for the first.
TEST_F(TokenizerTest, DefineNameIsExpandedUnlessItStartsAStatement)
{
    Define("SEVEN", kSymDefine, 0);
    g_TokenizerHooks.expandDefine = ExpandDefine;
    Feed("SEVEN SEVEN");
    EXPECT_EQ(Next(1).kind, kSymDefine);
    const Tok t = Next(1);
    EXPECT_EQ(t.kind, kTokNumber);
    EXPECT_EQ(t.value, 7u);
    EXPECT_EQ(g_defineExpansions, 1);
}

// This test sets neither textOf nor expandDefine, so both names come back as tokens of their own
// kind even as operands.
TEST_F(TokenizerTest, WithoutTheMacroServicesTextNamesAreOrdinaryTokens)
{
    Define("Y", kSymTextEqu, 0);
    Define("D", kSymDefine, 0);
    FeedOperand("Y D");
    EXPECT_EQ(Next(1).kind, kSymTextEqu);
    EXPECT_EQ(Next(1).kind, kSymDefine);
}

// ---- PCL and PCH ----------------------------------------------------------------------------------------------

TEST_F(TokenizerTest, PclAndPchTakeTheNextHexNumberWithAnHSuffix)
{
    // The 0x10 is passed over because it has no H suffix, and 0CEH is taken instead. Once an
    // address is set it stays: the later PCL line with 0AAH changes nothing. The names match in
    // either case.
    Feed("PCL EQU 0x10, 0CEH\npch EQU 0CFH\nPCL EQU 0AAH\n");
    All(1);
    EXPECT_EQ(g_Tok.pclAddress, 0xCE);
    EXPECT_EQ(g_Tok.pchAddress, 0xCF);
}

// ---- "$" suffixes ---------------------------------------------------------------------------------------------

TEST_F(TokenizerTest, AttributeSuffixConvertsADefinedValue)
{
    // A defined value is shifted right by the second entry and masked with the last: 0x1234 with H
    // gives 0x12, and 0x5678 with P gives 5. The third entry holds the bits that say which symbols
    // and places the row accepts.
    k_AttributeSuffixes[0] = AttributeSuffix{'H', 8, 1 | 2 | 4 | 0x10 | 0x20, 0xFF};
    k_AttributeSuffixes[1] = AttributeSuffix{'P', 12, 1 | 0x10, 0xF};  // code labels only
    Define("WORDV", kSymEqu, 0x1234);
    Define("CODE", kSymCodeLabel, 0x5678);
    g_Emit.codeFlag = 1;  // an instruction's operand
    FeedOperand("WORDV$H WORDV$h CODE$P WORDV$P");
    EXPECT_EQ(Next(1).value, 0x12u);
    EXPECT_EQ(Next(1).value, 0x12u);
    EXPECT_EQ(Next(1).value, 0x5u);
    // WORDV is an EQU, which the P row does not take. In mode 1 this gives a message but the token
    // is not abandoned.
    const Tok t = Next(1);
    EXPECT_EQ(t.abandoned, 0);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{"the xxx$P can't be accessed !!!"});
    g_Emit.codeFlag = 0;
}

// A row says whether its attribute may stand in an instruction's operand (0x10), in data (0x20) or in both, for a
// defined value as for a pending one.
TEST_F(TokenizerTest, AnAttributeSuffixStandsOnlyWhereItsRowAllowsIt)
{
    k_AttributeSuffixes[0] = AttributeSuffix{'H', 8, 7 | 0x10, 0xFF};  // instruction operands only
    k_AttributeSuffixes[1] = AttributeSuffix{'L', 0, 7 | 0x20, 0xFF};  // data only
    Define("V", kSymEqu, 0x1234);
    struct Case {
        int code;
        const char* operand;
        uint32_t value;
        const char* message;
    };
    for (const Case& c : {Case{1, "V$H", 0x12, nullptr}, Case{0, "V$L", 0x34, nullptr},
                          Case{0, "V$H", 0, "the xxx$H can't be accessed !!!"},
                          Case{1, "V$L", 0, "the xxx$L can't be accessed !!!"}}) {
        SCOPED_TRACE(std::string(c.operand) + (c.code ? " in code" : " in data"));
        // Emptied for each round, so the texts checked below belong to this case alone.
        ui.buildPane.clear();
        g_Emit.codeFlag = c.code;
        FeedOperand(c.operand);
        const Tok t = Next(1);
        if (c.message) {
            EXPECT_EQ(PaneTexts(), std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
            EXPECT_EQ(t.value, c.value);
        }
    }
    g_Emit.codeFlag = 0;
}

// The suffix c8 stands for fixup kind 113 and c9 for 114. For a defined symbol the conversion
// registered for that kind is applied at once, here cutting 0x1234 to 0x34.
TEST_F(TokenizerTest, WidthSuffixAppliesTheConversionOfItsWidth)
{
    FixupKindReg(113, CheckLow8, nullptr, nullptr);
    FixupKindReg(114, nullptr, nullptr, nullptr);
    Define("BIG", kSymEqu, 0x1234);
    FeedOperand("BIG$c8 BIG$C8,BIG$c9");
    Tok t = Next(1);
    EXPECT_EQ(t.value, 0x34u);
    EXPECT_EQ(Next(1).value, 0x34u);
    EXPECT_EQ(Next(1).value, static_cast<uint32_t>(','));
    // Kind 114 has no conversion registered: the suffix is refused, not crashed on.
    t = Next(0);
    EXPECT_NE(t.abandoned, 0);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{"the xxx$c can't be accessed !!!"});
}

// An unknown letter, a width outside the letter's range and a missing letter all end in the same
// message. It names just the letter, or a blank for a bare $, and never the width.
TEST_F(TokenizerTest, SuffixThatNothingAllowsIsBadDot)
{
    Define("V", kSymEqu, 1);
    const char* suffixes[] = {"V$Z", "V$a7", "V$o3", "V$d17", "V$"};
    const char* letters[] = {"Z", "a", "o", "d", " "};
    for (size_t i = 0; i < 5; ++i) {
        ui.buildPane.clear();
        FeedOperand(suffixes[i]);
        Next(1);
        const std::string want = std::string("the xxx$") + letters[i] + " can't be accessed !!!";
        EXPECT_EQ(PaneTexts(), std::vector<std::string>{want}) << suffixes[i];
    }
}

struct SuffixRefCase {
    const char* suffix;
    // The fixup kind passed to Next, which a suffix can replace or surround with others.
    int mode;
    // The kinds expected in the name's chain, in the order AsmWalkRefChain visits them.
    std::vector<int> kinds;
};

// A width suffix replaces the kind of the call: $C8 under 98 records 113. An attribute suffix is
// recorded by its row instead: under 98 the row 1 letter M gives 39, 98 and 62, while under the
// kinds 26 and 113 it takes a single one, 31 for row 1 and 30 for row 0. Without a suffix the
// call's own kind is recorded.
TEST_F(TokenizerTest, PendingNameWithASuffixRecordsTheSuffixKinds)
{
    k_AttributeSuffixes[0] = AttributeSuffix{'L', 0, 1 | 2 | 4 | 0x10 | 0x20, 0xFF};
    k_AttributeSuffixes[1] = AttributeSuffix{'M', 8, 1 | 2 | 4 | 0x10 | 0x20, 0xFF};
    const SuffixRefCase cases[] = {
        {"$c8", 113, {113}},     {"$d16", 113, {130}},    {"$o4", 113, {71}}, {"$C8", 98, {113}},
        {"$M", 98, {39, 98, 62}}, {"$M", 26, {31}},        {"$l", 113, {30}},  {"", 98, {98}},
    };
    int n = 0;
    for (const SuffixRefCase& c : cases) {
        // A fresh name per case, so that no chain holds references from an earlier one.
        const std::string name = "P" + std::to_string(n++);
        FeedOperand(name + c.suffix + " ,");
        const Tok t = Next(c.mode);
        EXPECT_EQ(t.abandoned, 0) << name << c.suffix;
        SymbolRecord* s = Linked(name.c_str());
        ASSERT_NE(s, nullptr);
        std::vector<int> kinds;
        AsmWalkRefChain(s->ChainHead(), [&](FixupRecord& r) { kinds.push_back(r.Kind()); }, false);
        EXPECT_EQ(kinds, c.kinds) << name << c.suffix;
        EXPECT_EQ(Next(1).value, static_cast<uint32_t>(',')) << name << c.suffix;  // the suffix was read
    }
    EXPECT_TRUE(PaneTexts().empty());
}

TEST_F(TokenizerTest, PendingNameWithARefusedSuffixRecordsNothing)
{
    // No row: $a7 is no width suffix.
    FeedOperand("Q0$a7");
    // The refusal does not abandon the token, and the name is still linked; it just gets no
    // reference.
    EXPECT_EQ(Next(98).abandoned, 0);
    EXPECT_EQ(Linked("Q0")->ChainHead(), 0u);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{"the xxx$a can't be accessed !!!"});
    ui.buildPane.clear();

    k_AttributeSuffixes[0] = AttributeSuffix{'L', 0, 1 | 2 | 4 | 0x20, 0xFF};  // data definitions only
    k_AttributeSuffixes[1] = AttributeSuffix{'A', 0, 1 | 2 | 4 | 0x20, 0xFF};  // hides the width suffix $a
    // Fills rows 2 to 8 with the letters T to Z and all six permission bits, so Z is refused for
    // its row number and not for its flags.
    for (int row = 2; row <= 8; ++row)
        k_AttributeSuffixes[row] = AttributeSuffix{static_cast<uint8_t>('R' + row), 0, 0x3F, 0xFF};
    g_Emit.codeFlag = 1;
    // $a8 is the row 'A', which takes only its letter: the width stays unread. Row 8 ('Z') has no fixup kinds
    // of its own.
    FeedOperand("Q1$L Q2$a8 Q3$Z ,");
    for (const char* name : {"Q1", "Q2", "Q3"}) {
        EXPECT_EQ(Next(98).abandoned, 0) << name;
        ASSERT_NE(Linked(name), nullptr) << name;
        EXPECT_EQ(Linked(name)->ChainHead(), 0u) << name;
        // Only Q2 leaves something behind: its row took the letter a, so the 8 comes as a number
        // token and must be read before Q3.
        if (name[1] == '2') {
            EXPECT_EQ(Next(1).value, 8u);
        }
    }
    EXPECT_EQ(Next(1).value, static_cast<uint32_t>(','));
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{"the xxx$L can't be accessed !!!",
                                                     "the xxx$a can't be accessed !!!",
                                                     "the xxx$Z can't be accessed !!!"}));
    EXPECT_EQ(g_Report.asmOutputValid, 0);

    // In a data definition the same row is allowed.
    g_Emit.codeFlag = 0;
    FeedOperand("Q5$L");
    Next(98);
    std::vector<int> kinds;
    AsmWalkRefChain(Linked("Q5")->ChainHead(), [&](FixupRecord& r) { kinds.push_back(r.Kind()); }, false);
    // The row 0 letter L gives 38 where the row 1 letter M gave 39 in the test above; 98 and 62
    // are the same.
    EXPECT_EQ(kinds, (std::vector<int>{38, 98, 62}));
}

// Each letter owns a run of fixup kinds, one per width: a starts at 84 for width 8, c at 109 for
// width 4, d at 122 for width 8 and o at 71 for width 4, all up to width 16. So c with width 8 is
// 109 + 4 = 113, the kind used in the tests above. An unknown letter or a width outside the run,
// including -1, gives -1.
TEST(WidthSuffixKindTest, LettersAndWidths)
{
    struct Case {
        int letter;
        int width;
        int kind;
    } cases[] = {{'a', 8, 84},  {'A', 16, 92},  {'a', 7, -1},  {'a', 17, -1}, {'c', 4, 109}, {'C', 16, 121},
                 {'c', 3, -1},  {'d', 8, 122},  {'D', 16, 130}, {'d', 7, -1},  {'o', 4, 71},  {'O', 16, 83},
                 {'o', 17, -1}, {'x', 8, -1},   {'c', -1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(AsmWidthSuffixKind(c.letter, c.width), c.kind) << static_cast<char>(c.letter) << c.width;
}

}  // namespace
