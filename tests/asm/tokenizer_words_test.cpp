/*
 * Feeds short pieces of assembler text to the tokenizer's scanners and checks what each one leaves
 * behind. The outcome of a scan is spread over its return value, the text at g_NameStart, the
 * token in g_Tok, the current character in g_Reader and the messages in the Build pane. These are
 * globals, so consecutive calls within a test continue from where the previous one stopped, and
 * their order is part of what is tested. Scans that may abandon the statement run inside
 * AsmWithRecovery, which returns nonzero when that happens. Tables drive the cases that differ
 * only in input and expected outcome.
 */
#include "asm/tokenizer_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/messages.h"
#include "asm/front/macro_text.h"
#include "support/param_names.h"

using namespace tokentest;

namespace {

// ---- string literals and escapes ------------------------------------------------------------------------------

struct StringCase {
    const char* source;
    // In the table this is 1 when a comma, a line end or the end of input follows the closed
    // string, and 0 when the string is not closed or something else follows, such as '+'. The text
    // read so far is expected at g_NameStart in both cases.
    int result;
    std::string text;
    uint32_t token;        // the token after a result of 1
    const char* warning;   // the Build-pane text of a warning, or null
};

class StringLiteralTest : public TokenizerTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(StringLiteralTest, ReadsPartsAndEscapes)
{
    const StringCase& c = GetParam();
    FeedOperand(c.source);
    // Starts at a value the scan is not expected to return, so a scan that leaves through the
    // recovery point cannot pass for a result of 0.
    int result = -1;
    EXPECT_EQ(AsmWithRecovery([&] { result = AsmScanStringLiteral(); }), 0) << c.source;
    EXPECT_EQ(result, c.result) << c.source;
    EXPECT_EQ(std::string(g_NameStart), c.text) << c.source;
    // The opening quote stays in the buffer directly before the text, so g_NameStart must point
    // one past it.
    EXPECT_EQ(g_NameStart[-1], '"') << c.source;
    // The token is defined only after a result of 1. The zeros in the token column of the other
    // rows are fillers and are not compared.
    if (c.result == 1) {
        EXPECT_EQ(g_Tok.token.Kind(), kTokChar) << c.source;
        EXPECT_EQ(g_Tok.token.value, c.token) << c.source;
    }
    if (c.warning) {
        EXPECT_EQ(PaneTexts(), std::vector<std::string>{c.warning}) << c.source;
        // An escape that draws a warning still yields a character, and the output must remain
        // valid.
        EXPECT_EQ(g_Report.asmOutputValid, 1) << c.source;
    } else {
        EXPECT_TRUE(PaneTexts().empty()) << c.source;
    }
}

// Escape n is stored as 0x0D and escape r as 0x0A, which is why the expected bytes are written in
// hex. An octal escape takes at most three digits: \1012 is \101 (65, 'A') followed by the
// character '2', and \777 is 511, which does not fit a byte, so it warns and stores 0xFF. Expected
// texts such as "a\x0D" "b" are split because a C++ hex escape runs on over further hex digits and
// would swallow the b.
INSTANTIATE_TEST_SUITE_P(
    Forms, StringLiteralTest,
    ::testing::Values(
        StringCase{"\"abc\"", 1, "abc", 0xFFFFFFFFu, nullptr},
        StringCase{"  \"abc\" , 5", 1, "abc", ',', nullptr},
        StringCase{"\"ab\" \"cd\"\nX", 1, "abcd", 10, nullptr},
        StringCase{"\"ab\" ; comment\n", 1, "ab", 10, nullptr},
        StringCase{"\"ab\" // comment\n", 1, "ab", 10, nullptr},
        StringCase{"\"ab\" /* c */ ,", 1, "ab", ',', nullptr},
        StringCase{"\"ab\" \\  \n  \"cd\",", 1, "abcd", ',', nullptr},
        StringCase{"\"a\\nb\"", 1, "a\x0D" "b", 0xFFFFFFFFu, nullptr},
        StringCase{"\"a\\rb\"", 1, "a\x0A" "b", 0xFFFFFFFFu, nullptr},
        StringCase{"\"a\\tb\"", 1, "a\tb", 0xFFFFFFFFu, nullptr},
        StringCase{"\"a\\\\b\"", 1, "a\\b", 0xFFFFFFFFu, nullptr},
        StringCase{"\"a\\015\"", 1, "a\x0D", 0xFFFFFFFFu, nullptr},
        StringCase{"\"\\101\\1012\"", 1, "AA2", 0xFFFFFFFFu, nullptr},
        StringCase{"\"x\\777\"", 1, "x\xFF", 0xFFFFFFFFu, "'511' : too big for character"},
        StringCase{"\"\\q\"", 1, "q", 0xFFFFFFFFu, "'q' : unrecognized character escape sequence"},
        StringCase{"\"a\\\"b\"", 1, "a\"b", 0xFFFFFFFFu, "'\"' : unrecognized character escape sequence"},
        StringCase{"\"abc", 0, "abc", 0, nullptr},
        StringCase{"\"abc\\\nx\"", 0, "abc", 0, nullptr},
        StringCase{"\"abc\" + 1", 0, "abc", 0, nullptr},
        StringCase{"\"abc\" / 2", 0, "abc", 0, nullptr}),
    CaseNamedBy<&StringCase::source>{});

TEST_F(TokenizerTest, StringLiteralNeedsAQuote)
{
    FeedOperand("  abc");
    EXPECT_EQ(AsmScanStringLiteral(), 0);
    // Leading blanks are gone but the 'a' has not been consumed, so a caller can still try to read
    // the operand as something else.
    EXPECT_EQ(g_Reader.curChar, 'a');
}

TEST_F(TokenizerTest, EscapeNEndingADbStringStoresThirteen)
{
    // The escape is the last character before the closing quote, with a real line end right after
    // it. The stored text must be three bytes, 'A', 'B' and 0x0D, with the final one not dropped
    // as if it were the end of the line.
    FeedOperand("\"AB\\n\"\n");
    ASSERT_EQ(AsmScanStringLiteral(), 1);
    EXPECT_EQ(std::string(g_NameStart), "AB\x0D");
}

TEST_F(TokenizerTest, BackslashFollowedByTextIsBadEscLine)
{
    // After a string a backslash continues the statement only if nothing but blanks stands between
    // it and the line end, as in the table row that joins "ab" and "cd". Here an x follows, so the
    // scan reports the error and leaves through the recovery point without assigning result.
    FeedOperand("\"ab\" \\ x\nNEXT");
    int result = -1;
    EXPECT_NE(AsmWithRecovery([&] { result = AsmScanStringLiteral(); }), 0);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Bad_EscLine)});
}

TEST_F(TokenizerTest, SlashAfterAStringIsGivenBack)
{
    // To rule out a comment the scanner has to look past the '/'. Since '2' does not start one,
    // the '/' must be returned to the input, or the reads below would get the number 2 and lose
    // the division.
    FeedOperand("\"ab\"/2");
    EXPECT_EQ(AsmScanStringLiteral(), 0);
    const Tok t = Next(1);
    EXPECT_EQ(t.kind, kTokOperator);
    EXPECT_EQ(t.value & 0xFF, 4u);
    EXPECT_EQ(Next(1).value, 2u);
}

// ---- name scanner ---------------------------------------------------------------------------------------------

TEST_F(TokenizerTest, ScanNameIdentifierModes)
{
    FeedOperand("  first ,second\n");
    EXPECT_EQ(AsmScanName(kScanIdentifier), 1);
    EXPECT_STREQ(g_NameStart, "first");
    // kScanIdentifier only reads the name. A symbol record appears only once a declaring mode such
    // as kScanDeclare is used, as "second" shows below.
    EXPECT_EQ(Linked("first"), nullptr);
    EXPECT_EQ(AsmScanName(kScanIdentifier), 0);  // ',' ends it and is the token
    EXPECT_EQ(g_Tok.token.value, static_cast<uint32_t>(','));
    EXPECT_EQ(AsmScanName(kScanDeclare), 1);
    SymbolRecord* s = Linked("second");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_Tok.curSymbol, s);
    // Both sides are character pointers, so this compares addresses, not text: the new record's
    // name is the very buffer the scanner wrote, not a copy.
    EXPECT_EQ(s->GetName(), g_NameStart);
    EXPECT_EQ(AsmScanName(kScanDeclare), 0);
    EXPECT_EQ(g_Tok.token.value, 10u);
    EXPECT_EQ(AsmScanName(kScanDeclare), 0);
    EXPECT_EQ(g_Tok.token.value, 0xFFFFFFFFu);
    EXPECT_TRUE(PaneTexts().empty());
}

TEST_F(TokenizerTest, ScanNameIdentifierModesStartOnlyAtALetter)
{
    FeedOperand("9abc /x");
    EXPECT_EQ(AsmScanName(kScanIdentifier), 0);
    // A character that cannot start a name is consumed and becomes the token, which leaves the one
    // after it current. The 'a' of "9abc" is therefore not joined to the digit.
    EXPECT_EQ(g_Tok.token.value, static_cast<uint32_t>('9'));
    EXPECT_EQ(g_Reader.curChar, 'a');
    AsmSkipLine();
    FeedOperand(" /x");
    EXPECT_EQ(AsmScanName(kScanIdentifier), 0);
    EXPECT_EQ(g_Tok.token.value, static_cast<uint32_t>('/'));
    EXPECT_EQ(g_Reader.curChar, 'x');
    FeedOperand(" /* c */ ; d\n name");
    EXPECT_EQ(AsmScanName(kScanIdentifier), 0);
    EXPECT_EQ(g_Tok.token.value, 10u);
    // In this mode a line end no longer stops the scan. Both commented lines are passed over and
    // the name on the third is found, whereas the same kind of input above returned the line end
    // (10) as the token.
    g_Tok.multiLineMode = 2;
    FeedOperand(" ; d\n // e\n name");
    EXPECT_EQ(AsmScanName(kScanIdentifier), 1);
    EXPECT_STREQ(g_NameStart, "name");
}

struct ScanCheckCase {
    int mode;
    const char* name;
    const char* message;  // Build-pane text, or null
    // Whether the scan adds a symbol record of this name. It is independent of the message:
    // kScanDeclare on PARM reports the redefinition and still links a record.
    bool links;
};

TEST_F(TokenizerTest, ScanNameDeclarationChecks)
{
    SymbolRecord* param = Define("PARM", kSymProcParam, 0);
    param->scope = 1;
    SymbolRecord* local = Define("LOC", kSymProcLocal, 0);
    local->scope = 1;
    Define("OLD", kSymEqu, 0);
    // Matches the scope given to PARM and LOC, so that they count as belonging to the procedure
    // being read and the redefinition checks apply to them.
    g_Tok.curProcScope = 1;
    // The modes that create nothing come first: a record made by a later case hides the older ones.
    const ScanCheckCase cases[] = {
        {kScanDeclareCheck, "PARM", "redefinition of formal parameter 'PARM'", false},
        {kScanDeclareCheck, "LOC", "'LOC' : redefinition", false},
        {kScanDeclareCheck, "FRESH4", nullptr, false},
        {kScanDeclareNewCheck, "OLD", "'OLD' : redefinition", false},
        {kScanDeclareNewCheck, "MOV", "Can not use keyword : 'MOV' for variable !!!", false},
        {kScanNotKeyword, "MOV", "Can not use keyword : 'MOV' for variable !!!", false},
        {kScanNotKeyword, "OLD", nullptr, false},
        {kScanIdentifier, "MOV", nullptr, false},
        {kScanLookup, "MOV", nullptr, false},
        {kScanDeclare, "mov", "Can not use keyword : 'mov' for variable !!!", true},
        {kScanDeclare, "PARM", "redefinition of formal parameter 'PARM'", true},
        {kScanDeclare, "LOC", "'LOC' : redefinition", true},
        {kScanDeclare, "OLD", nullptr, true},
        {kScanDeclare, "FRESH0", nullptr, true},
        {kScanDeclareNew, "OLD", "'OLD' : redefinition", true},
        {kScanDeclareNew, "FRESH6", nullptr, true},
        {kScanDeclareNew, "A", "Can not use keyword : 'A' for variable !!!", true},
    };
    for (const ScanCheckCase& c : cases) {
        ui.buildPane.clear();
        int before = 0;
        // Counts before and after the scan, because records of the same name may already exist.
        // For OLD the count goes from 1 to 2 under kScanDeclare and from 2 to 3 under
        // kScanDeclareNew, so only the difference says whether this scan linked one.
        AsmForEachSymbol([&](SymbolRecord& r) { before += AsmNameEquals(r.GetName(), c.name); });
        FeedOperand(c.name);
        int result = -1;
        // The checks report but do not abandon: even with a message the scan returns 1 and the
        // name is available at g_NameStart.
        EXPECT_EQ(AsmWithRecovery([&] { result = AsmScanName(c.mode); }), 0) << c.mode << c.name;
        EXPECT_EQ(result, 1);
        EXPECT_STREQ(g_NameStart, c.name);
        if (c.message)
            EXPECT_EQ(PaneTexts(), std::vector<std::string>{c.message}) << c.mode << c.name;
        else
            EXPECT_TRUE(PaneTexts().empty()) << c.mode << c.name;
        int after = 0;
        AsmForEachSymbol([&](SymbolRecord& r) { after += AsmNameEquals(r.GetName(), c.name); });
        EXPECT_EQ(after, before + (c.links ? 1 : 0)) << c.mode << c.name;
    }
    FeedOperand("OLD NOPE");
    AsmScanName(kScanLookup);
    ASSERT_NE(g_Tok.curSymbol, nullptr);
    EXPECT_STREQ(g_Tok.curSymbol->GetName(), "OLD");
    // A failed lookup must reset curSymbol to null. Otherwise the record found for OLD would be
    // taken for NOPE.
    AsmScanName(kScanLookup);
    EXPECT_EQ(g_Tok.curSymbol, nullptr);
}

struct WordCase {
    int mode;
    const char* source;
    const char* word;  // null: no word (0 returned)
    int next;          // the current character afterwards
};

class ScanWordTest : public TokenizerTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(ScanWordTest, WordsEndWhereTheirModeSays)
{
    const WordCase& c = GetParam();
    FeedOperand(c.source);
    const int r = AsmScanName(c.mode);
    if (c.word) {
        EXPECT_EQ(r, 1) << c.source;
        EXPECT_STREQ(g_NameStart, c.word) << c.source;
    } else {
        EXPECT_EQ(r, 0) << c.source;
    }
    // The character that ended a word stays current and is not consumed. When the delimiter comes
    // first and gives no word, as with ",x", it has been consumed and 'x' is current.
    EXPECT_EQ(g_Reader.curChar, c.next) << c.source;
}

// The rows show where the modes differ. A word may contain '.', ':' and a backslash but stops at
// '(' and '['; a raw word also keeps parentheses; a field stops at ':' and '['. An opening bracket
// at the very start is returned as a word of one character, while a leading ',' in word mode or
// ':' in field mode gives no word.
INSTANTIATE_TEST_SUITE_P(
    Modes, ScanWordTest,
    ::testing::Values(WordCase{kScanWord, " Macro.inc, x", "Macro.inc", ','},
                      WordCase{kScanWord, "C:\\dir\\f.inc;x", "C:\\dir\\f.inc", ';'},
                      WordCase{kScanWord, "ab(c)", "ab", '('}, WordCase{kScanWord, "(c)", "(", 'c'},
                      WordCase{kScanWord, "a:b[c]", "a:b", '['}, WordCase{kScanRawWord, "a(b)c d", "a(b)c", ' '},
                      WordCase{kScanRawWord, "a:b,c", "a:b", ','}, WordCase{kScanField, "abc:def", "abc", ':'},
                      WordCase{kScanField, "abc[1]", "abc", '['}, WordCase{kScanField, ":x", nullptr, 'x'},
                      WordCase{kScanField, "[x", "[", 'x'}, WordCase{kScanWord, ",x", nullptr, 'x'}),
    CaseNamedBy<&WordCase::source>{});

TEST_F(TokenizerTest, WordModeReplacesTextEquNames)
{
    Define("INCNAME", kSymTextEqu, 0);
    Define("INNER", kSymTextEqu, 0);
    // The replacement is repeated: INCNAME gives INNER, which is itself a text name and gives
    // Real.inc. The source spells the name in lower case, so the lookup ignores case.
    g_texts = {{"INCNAME", "INNER"}, {"INNER", "Real.inc"}};
    g_TokenizerHooks.textOf = TextOf;
    FeedOperand("incname rest");
    EXPECT_EQ(AsmScanName(kScanWord), 1);
    EXPECT_STREQ(g_NameStart, "Real.inc");
    // Raw words are taken as they stand.
    FeedOperand("incname");
    EXPECT_EQ(AsmScanName(kScanRawWord), 1);
    EXPECT_STREQ(g_NameStart, "incname");
}

TEST_F(TokenizerTest, FieldValueModeWritesTheValueInTheFormOfItsKind)
{
    struct Case {
        int kind;
        int32_t value;
        const char* text;
    } cases[] = {
        {30, 0x86, "0X0086"},
        {35, 0x1F, "0X001F"},
        {68, 0x10080, "0X0080"},
        {32, 0x86 | 3 << 16, "0x  86.3"},
        {32, 0x86 | 2 << 16 | 2 << 20, "0x  86.4-2"},
        {64, 0x1234, "0X00001234"},
        {66, 0x55, "0X00000055"},
        {80, 0x90 | 5 << 16, "0x  90.5"},
        {82, 5, "#0X05"},
        {20, 5, "F20"},
    };
    for (const Case& c : cases) {
        // The name is built from the kind, so each case defines a separate symbol. Kind 20 has no
        // value form in the table and yields the name itself, "F20". In the other rows the kind
        // decides the digits: 68 writes just the low 16 bits, so 0x10080 becomes 0X0080, while 32
        // and 80 add the number held from bit 16 up after a dot, so 0x86 with 3 becomes "0x
        // 86.3".
        const std::string name = "F" + std::to_string(c.kind);
        Define(name.c_str(), c.kind, c.value);
        FeedOperand(name + ":x");
        EXPECT_EQ(AsmScanName(kScanFieldValue), 1) << c.kind;
        EXPECT_STREQ(g_NameStart, c.text) << c.kind;
        EXPECT_EQ(g_Reader.curChar, ':') << c.kind;
    }
}

// ---- separators and skipping ----------------------------------------------------------------------------------

TEST_F(TokenizerTest, MatchSeparator)
{
    FeedOperand("  , x");
    // The result is the one-based position of the separator in the list, so ',' in ";," gives 2.
    // With another character the result is -1 and that character stays current; at the end of the
    // statement it is 0.
    EXPECT_EQ(AsmMatchSeparator(";,"), 2);
    EXPECT_EQ(AsmMatchSeparator(","), -1);
    EXPECT_EQ(g_Reader.curChar, 'x');
    FeedOperand("  ; comment\nnext");
    EXPECT_EQ(AsmMatchSeparator(","), 0);
    EXPECT_EQ(g_Reader.curChar, 10);
    FeedOperand(" /* c */ = 1");
    EXPECT_EQ(AsmMatchSeparator(",="), 2);
    FeedOperand(" /2");
    EXPECT_EQ(AsmMatchSeparator(","), -1);
    // The '/' was given back: the next token is the division.
    const Tok t = Next(1);
    EXPECT_EQ(t.kind, kTokOperator);
    EXPECT_EQ(t.value & 0xFF, 4u);
    EXPECT_EQ(Next(1).value, 2u);
}

TEST_F(TokenizerTest, MatchChar)
{
    FeedOperand("   (x");
    // A failed match does not consume the '(', so the next call can still match it.
    EXPECT_EQ(AsmMatchChar(')'), 0);
    EXPECT_EQ(AsmMatchChar('('), 1);
    EXPECT_EQ(g_Reader.curChar, 'x');
}

TEST_F(TokenizerTest, SkipBracedList)
{
    FeedOperand("a {b, {c; d}, e} f, g ; h, i\nnext");
    // Commas inside braces do not count, at either nesting level, and neither does the ';' in the
    // inner pair, so the first separator found is the comma after f. Scanning then resumes on the
    // blank behind it.
    EXPECT_EQ(AsmSkipBracedList(","), 1);
    EXPECT_EQ(g_Reader.curChar, ' ');
    EXPECT_EQ(AsmSkipBracedList(","), 0);  // the comment ends the statement
    EXPECT_EQ(g_Reader.curChar, 10);
    FeedOperand("x; y");
    // When ';' is in the list it is taken as a separator, not as the start of a comment.
    EXPECT_EQ(AsmSkipBracedList(",;"), 2);
    FeedOperand("{a,\nb}, c");
    EXPECT_EQ(AsmSkipBracedList(","), 0);
    // A line end inside braces stops the skip with 0 in the normal mode. In this mode it is passed
    // over and the comma after the closing brace is reached.
    g_Tok.multiLineMode = 2;
    FeedOperand("{a,\nb}, c");
    EXPECT_EQ(AsmSkipBracedList(","), 1);
}

TEST_F(TokenizerTest, SkipLineAndBlockComments)
{
    FeedOperand("abc\ndef");
    AsmSkipLine();
    EXPECT_EQ(g_Reader.curChar, 10);
    FeedOperand("x * y */z");
    AsmSkipBlockComment();
    // This variant stops on the closing '/', so its caller still has to step over it; the Past
    // variant below does that itself. The lone '*' in the text does not end the comment.
    EXPECT_EQ(g_Reader.curChar, '/');
    FeedOperand("x * y */z");
    AsmSkipBlockCommentPast();
    EXPECT_EQ(g_Reader.curChar, 'z');
}

// ---- limits ---------------------------------------------------------------------------------------------------

TEST_F(TokenizerTest, NameThatFillsThePoolIsBufferOver)
{
    // Leaves 40 bytes in the pool for a name of 100 characters. Running out abandons the statement
    // and also stops the assembly, which asmStopped shows.
    g_StringPoolLimit = g_RecordCursor + 40;
    FeedOperand(std::string(100, 'N') + " 1");
    const Tok t = Next(1);
    EXPECT_NE(t.abandoned, 0);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Buffer_Over)});
    EXPECT_EQ(g_Report.asmStopped, 1);
}

TEST_F(TokenizerTest, LeadByteTakesItsTrailByteIntoTheName)
{
    k_CharClass[0xC4] |= kCharDbcsLead;
    // The literals are split because 'A' is a hex digit and would extend the escape; ';' is not,
    // so it needs no split. The second lead byte takes the ';' as its trail byte, so no comment
    // starts there and the name goes on to B. In "12\xC4A" the pair cannot belong to a number,
    // which gives the bad value message while the token is still a number.
    FeedOperand("\xC4" "A\xC4;B 12\xC4" "A");
    const Tok t = Next(1);
    EXPECT_EQ(t.kind, kTokUndefined);
    EXPECT_STREQ(g_NameStart, "\xC4" "A\xC4;B");
    const Tok n = Next(1);
    EXPECT_EQ(n.kind, kTokNumber);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Bad_Value)});
}

TEST_F(TokenizerTest, EndOfInputStaysTheEnd)
{
    FeedOperand("");
    // Reading past the end must be repeatable, since a caller that looks one token further has to
    // see the end again.
    for (int i = 0; i < 3; ++i) {
        const Tok t = Next(1);
        EXPECT_EQ(t.kind, kTokChar);
        EXPECT_EQ(t.value, 0xFFFFFFFFu);
    }
}

}  // namespace

// ---- macro bodies ------------------------------------------------------------------------------------------------

TEST_F(TokenizerTest, MacroBodyKeepsItsBlanksAsWritten)
{
    // As the MACRO directive calls it: the definition line's end is current.
    Feed("M MACRO\n  NOP \t  X\n\t ENDM\n");
    // Moves from the start of the fed text to the end of the "M MACRO" line, the position from
    // which the body is collected.
    AsmSkipLine();
    std::vector<uint8_t> body;
    EXPECT_EQ(AsmWithRecovery([&] { body = AsmCollectMacroBody({}, 100, true, false); }), 0);
    // The lines before ENDM as written; the last line end becomes a blank, and two zeros end the body.
    const std::string expected = std::string("  NOP \t  X ") + '\0' + '\0';
    // Builds the string from iterators because the body contains zero bytes; a C string comparison
    // would stop at the first and miss the second.
    EXPECT_EQ(std::string(body.begin(), body.end()), expected);
    EXPECT_TRUE(PaneTexts().empty());
}

TEST_F(TokenizerTest, MacroBodyThatOutgrowsItsRoomInARunOfBlanksIsBufferOver)
{
    // The room ends at the first blank after "  NOP".
    Feed("M MACRO\n  NOP \t  X\n ENDM\n");
    AsmSkipLine();
    // "  NOP" is exactly five bytes, so the room is used up and the sixth byte, a blank, is the
    // one that does not fit. The limit therefore has to be checked while blanks are copied too,
    // not just for words.
    EXPECT_NE(AsmWithRecovery([] { AsmCollectMacroBody({}, 5, true, false); }), 0);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Buffer_Over)});
}
