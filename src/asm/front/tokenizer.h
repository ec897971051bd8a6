// The assembler's tokenizer and its family of small scanners.
//
// AsmScanToken turns the characters of the reader (g_Reader.curChar, AsmReadChar) into one token in g_Tok.token: a
// number in any of the source notations, an identifier already resolved against the keyword hash and the symbol
// table (with TEXTEQU texts and #DEFINE names expanded in place), an operator with its precedence, a character
// constant, or a single character (10 for a line end, -1 for the end of input). Comments are skipped; the two
// comment lines that bracket the code-option block are noticed on the way.
//
// Names are scanned straight into the string pool at g_NameStart, 20 bytes above g_RecordCursor, which is where
// the name of the next symbol record goes: a new symbol takes the scanned name without a copy, and a token costs
// no allocation.
#pragma once

#include <cstdint>

#include "asm/base/asm_globals.h"

struct KeywordEntry;

// ---- character classes ---------------------------------------------------------------------------------------
enum : int {
    kCharDigit = 0x1,
    kCharLetter = 0x2,        // identifier letter
    kCharStatementStart = 0x4,  // starts an identifier at the start of a statement only
    kCharHexDigit = 0x8,      // together with kCharLetter for A-F, a-f
    kCharQuote = 0x10,
    kCharLineEnd = 0x20,
    kCharBlank = 0x40,
    kCharSeparator = 0x80,
    kCharComment = 0x100,
    kCharEndOfInput = 0x200,
    kCharBracket = 0x400,
    kCharEscape = 0x800,
    kCharWordEnd = 0x4000,    // also ends a word of AsmScanName modes 14 and 15
    kCharDbcsLead = 0x8000,   // set at start-up for the code page's lead bytes
};
// Indexed by the low 8 bits of a character (so -1, the end of input, is entry 0xFF).
extern int k_CharClass[256];
// Fills k_CharClass with the classes of the 256 bytes (at start-up). The lead-byte flags are added on top of
// these, so the table is filled once and never reset.
void AsmInitCharClasses();

inline int AsmCharClass(int c)
{
    return k_CharClass[c & 0xFF];
}

// At main-window creation: kCharDbcsLead for every byte 0x80-0xFE that the code page calls a lead byte.
void AsmMarkDbcsLeadBytes();

// ---- operators -----------------------------------------------------------------------------------------------
// An operator token is kind 1 with value = id | precedence << 8 | code << 16 and, in its third word, the index of
// its routine in k_OperatorRoutines (the id itself). The expression evaluator fills the table.
constexpr int kOperatorCount = 34;
// Operator ids.
enum : int {
    kOpIncrement = 0, kOpDecrement = 1, kOpPower = 2, kOpMul = 3, kOpDiv = 4, kOpMod = 5, kOpAdd = 6,
    kOpSub = 7, kOpShr = 8, kOpShl = 9, kOpLess = 10, kOpGreater = 11, kOpLessEqual = 12, kOpGreaterEqual = 13,
    kOpEqual = 14, kOpNotEqual = 15, kOpAnd = 16, kOpXor = 17, kOpOr = 18, kOpLogicalAnd = 19, kOpLogicalOr = 20,
    kOpArrow = 21, kOpArrowStar = 22, kOpAssign = 23, kOpAddAssign = 24, kOpSubAssign = 25, kOpMulAssign = 26,
    kOpDivAssign = 27, kOpModAssign = 28, kOpShrAssign = 29, kOpShlAssign = 30, kOpAndAssign = 31,
    kOpOrAssign = 32, kOpXorAssign = 33,
};
// Operators by id: precedence (a lower number binds tighter) and code (the character itself for one-character
// operators).
struct AsmOperatorInfo {
    uint8_t precedence;
    uint8_t code;
};
inline constexpr AsmOperatorInfo k_Operators[kOperatorCount] = {
    {1, 0x41}, {1, 0x42}, {2, 0x4D}, {3, '*'}, {3, '/'}, {3, '%'}, {4, '+'}, {4, '-'}, {5, 0x4E}, {5, 0x4F},
    {6, '<'}, {6, '>'}, {6, 0x50}, {6, 0x51}, {7, 0x52}, {7, 0x53}, {8, '&'}, {9, '^'}, {10, '|'}, {11, 0x54},
    {12, 0x55}, {0, 0x56}, {0, 0x57}, {13, '='}, {13, 0x43}, {13, 0x44}, {13, 0x45}, {13, 0x46}, {13, 0x47},
    {13, 0x48}, {13, 0x49}, {13, 0x4A}, {13, 0x4B}, {13, 0x4C},
};
using AsmOperatorRoutine = void (*)(ExprValue& left, ExprValue& right);
extern AsmOperatorRoutine k_OperatorRoutines[kOperatorCount];

inline int AsmOperatorId(const ExprValue& token) { return static_cast<int>(token.value & 0xFF); }
inline int AsmOperatorPrecedence(const ExprValue& token) { return static_cast<int>((token.value >> 8) & 0xFF); }
inline int AsmOperatorCode(const ExprValue& token) { return static_cast<int>((token.value >> 16) & 0xFF); }

// ---- services of other parts of the assembler ------------------------------------------------------------------
// The macro processor provides these; each may be left null (a TEXTEQU or #DEFINE name is then an ordinary token,
// and no LOCAL name is found).
struct AsmTokenizerHooks {
    // The LOCAL name of the running macro expansions with that name, or null.
    SymbolRecord* (*findMacroLocal)(const char* name) = nullptr;
    // The text of a TEXTEQU symbol (kind 22), NUL-terminated; null when it has none.
    const char* (*textOf)(const SymbolRecord* symbol) = nullptr;
    // Expands a #DEFINE name (kind 23) at the current position by pushing its replacement as an input frame.
    // Returns false when nothing was pushed.
    bool (*expandDefine)(SymbolRecord* symbol) = nullptr;
};
extern AsmTokenizerHooks g_TokenizerHooks;

// At most this many TEXTEQU substitutions or #DEFINE expansions are made for one token or one name.
constexpr int kMaxSubstitutions = 20;

// ---- tokens --------------------------------------------------------------------------------------------------
// Reads one token into g_Tok.token under the reference mode g_Tok.refMode (0 every name must be defined, 1 statement
// scan, 2 declaration scan, 3 and 4 declaration and statement-head scans, 5 and above the fixup kind that a
// pending name records).
constexpr int kFirstFixupRefMode = 5;  // the lowest mode that is a fixup kind (a pending reference is recorded)
void AsmScanToken();
// Sets the reference mode (1, 2 or 0) and scans.
void AsmNextToken();
// AsmScanToken at a statement's start (the token is a line end) where a look at the buffered line has found the
// keyword row that the scan would find: `blanks` blanks, then the keyword's `length` characters and a character
// that ends it, all in the buffered line and read byte for byte (AsmSkippedLineDirective). The token, the name in
// the pool, the reads and the listing copy are those of the scan; only the name's hashing and lookup are left out.
void AsmTakeFoundKeyword(KeywordEntry* row, uint32_t blanks, uint32_t length);
void AsmNextDeclToken();
void AsmNextTokenMode0();

// The current token as a whole: its value, its symbol or keyword, and what a later delivery of it again
// (g_Tok.unread) records as a reference. A routine that reads on past a token before the token is evaluated (the
// element and member steps after a variable's name) makes it current again with AsmRestoreToken.
struct AsmTokenSnapshot {
    ExprValue token;
    SymbolRecord* symbol = nullptr;
    KeywordEntry* keyword = nullptr;
    bool isSymbol = false;
    int suffixLetter = 0;
    int suffixWidthKind = -1;
    bool suffixBad = false;
};
AsmTokenSnapshot AsmSaveToken();
void AsmRestoreToken(const AsmTokenSnapshot& snapshot);

// Modes of AsmScanName.
enum : int {
    kScanDeclare = 0,        // identifier; checks and creates a record
    kScanDeclareCheck = 4,   // as 0 without a record
    kScanDeclareNew = 6,     // identifier that must not exist yet; creates a record
    kScanDeclareNewCheck = 7,
    kScanIdentifier = 9,     // identifier, no lookup
    kScanNotKeyword = 10,    // identifier that must not be a keyword
    kScanLookup = 11,        // identifier, looked up (g_Tok.curSymbol)
    kScanWord = 12,          // word up to a blank, line end, ',', ';' or bracket; TEXTEQU replaced
    kScanRawWord = 13,       // word up to a blank, line end, ',' or ';'
    kScanField = 14,         // as 12, also ending at ':', '[' and ']'; no lookup
    kScanFieldValue = 15,    // as 14; a symbol is replaced by its value
};
// Reads a name into the pool at g_NameStart. Returns 1 with the name there, or 0 when the statement ended or a
// delimiter came first (that character is then the token).
int AsmScanName(int mode);

// Reads one or more adjacent double-quoted strings into the pool at g_NameStart (the opening quote stands one
// byte before it; the text is NUL-terminated). Returns 1 when a string was read and the operand ended with ',',
// a line end or the end of input (that character is then the token and has been read past), else 0.
int AsmScanStringLiteral();
// After a backslash (the character after it is current): reads the escape and returns the character it stands
// for.
int AsmReadEscape();

// Skips blanks and comments. Returns 0 at the end of the statement (the line end stays current), the 1-based
// position in `list` of the next character (which is consumed), or -1 for any other character.
int AsmMatchSeparator(const char* list);
// 1 when the next non-blank character is c (it is consumed), else 0.
int AsmMatchChar(int c);
// Reads up to the line end or the end of input (which stays current).
void AsmSkipLine();
// After "/*": reads to the closing "*/", leaving its '/' current, or reading past it.
void AsmSkipBlockComment();
void AsmSkipBlockCommentPast();
// The one comment skipper of the scanners: at a '/' (the current character) reads it, and when a comment follows
// skips it: "//" up to the line end (noting the code-option block markers), "/*" past its "*/". Otherwise the
// character after the '/' is current.
enum class AsmComment { None, Line, Block };
AsmComment AsmSkipSlashComment();
// Skips names and balanced { } groups until one of the separators in `list` at brace depth 0 (consumed; returns
// its 1-based position) or the end of the statement (0).
int AsmSkipBracedList(const char* list);
// Converts the hex digits collected at g_NameStart (it stops at the first other character).
uint32_t AsmParseHexText();
// The value of a run of hexadecimal digits (it stops at the first other character).
inline uint32_t AsmParseHex(const char* p)
{
    uint32_t v = 0;
    for (;; ++p) {
        const int c = static_cast<uint8_t>(*p);
        if (c >= '0' && c <= '9')
            v = v << 4 | static_cast<uint32_t>(c - '0');
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            v = v << 4 | static_cast<uint32_t>((c | 0x20) - 'a' + 10);
        else
            return v;
    }
}
// The number of digits in [from, to) after its leading zeros.
template <class Byte>
size_t AsmSignificantDigits(const Byte* from, const Byte* to)
{
    while (from < to && *from == '0')
        ++from;
    return static_cast<size_t>(to - from);
}

// ---- state ---------------------------------------------------------------------------------------------------
// The build reset of the tokenizer: the token, the code-option block markers, the PCL and PCH addresses.
void AsmResetTokenizerState();
