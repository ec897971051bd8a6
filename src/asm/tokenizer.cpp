#include "asm/tokenizer.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "asm/fixup_registry.h"
#include "asm/messages.h"
#include "asm/reader.h"
#include "asm/report.h"
#include "asm/string_pool.h"
#include "asm/symbols.h"

// ---- tables ----------------------------------------------------------------------------------------------------

namespace {

struct CharClassTable {
    int v[256] = {};
};

constexpr CharClassTable BuildCharClasses()
{
    CharClassTable t;
    for (int c = '0'; c <= '9'; ++c)
        t.v[c] = kCharDigit;
    for (int c = 'G'; c <= 'Z'; ++c)
        t.v[c] = t.v[c + 32] = kCharLetter;
    for (int c = 'A'; c <= 'F'; ++c)
        t.v[c] = t.v[c + 32] = kCharLetter | kCharHexDigit;
    t.v['@'] = t.v['_'] = t.v[0x7F] = kCharLetter;
    t.v['#'] = t.v['`'] = kCharStatementStart;
    t.v['$'] = t.v['.'] = 0x1000 | kCharStatementStart;
    t.v['"'] = t.v['\''] = kCharQuote;
    for (int c = 0x0A; c <= 0x0D; ++c)
        t.v[c] = kCharLineEnd;
    t.v['\t'] = t.v[' '] = kCharBlank;
    t.v[','] = kCharSeparator;
    t.v[';'] = kCharSeparator | kCharComment;
    t.v[0xFF] = kCharEndOfInput;
    for (int c : {'(', ')', '<', '>', '{', '}'})
        t.v[c] = kCharBracket;
    t.v['['] = t.v[']'] = kCharWordEnd | kCharBracket;
    t.v['\\'] = kCharEscape;
    t.v['%'] = t.v['&'] = t.v['-'] = 0x1000;
    t.v['/'] = t.v['='] = 0x2000;
    t.v[':'] = kCharWordEnd | 0x2000;
    return t;
}
constexpr CharClassTable kInitialClasses = BuildCharClasses();


// Operators by id: precedence and code (the character itself for one-character operators).
struct OperatorInfo {
    uint8_t precedence;
    uint8_t code;
};
constexpr OperatorInfo kOperators[kOperatorCount] = {
    {1, 0x41}, {1, 0x42}, {2, 0x4D}, {3, '*'}, {3, '/'}, {3, '%'}, {4, '+'}, {4, '-'}, {5, 0x4E}, {5, 0x4F},
    {6, '<'}, {6, '>'}, {6, 0x50}, {6, 0x51}, {7, 0x52}, {7, 0x53}, {8, '&'}, {9, '^'}, {10, '|'}, {11, 0x54},
    {12, 0x55}, {0, 0x56}, {0, 0x57}, {13, '='}, {13, 0x43}, {13, 0x44}, {13, 0x45}, {13, 0x46}, {13, 0x47},
    {13, 0x48}, {13, 0x49}, {13, 0x4A}, {13, 0x4B}, {13, 0x4C},
};

// The kind a symbol reports as a token: variant kinds report as their base kind; 0 marks the kinds that are
// never tokens (the lookup passes over them).
struct TokenKindTable {
    uint8_t v[256] = {};
};
constexpr TokenKindTable BuildTokenKinds()
{
    TokenKindTable t;
    for (int k = 1; k < 256; ++k)
        t.v[k] = static_cast<uint8_t>(k);
    for (int k : {36, 39, 44, 46, 49, 50, 51, 92, 93, 94, 95, 96, 97, 99, 101})
        t.v[k] = 0;
    t.v[26] = 25;
    t.v[28] = 27;
    t.v[31] = t.v[34] = t.v[35] = 30;
    t.v[33] = t.v[37] = t.v[38] = 32;
    t.v[65] = 64;
    t.v[67] = 66;
    t.v[69] = t.v[98] = 68;
    t.v[71] = 70;
    t.v[81] = t.v[100] = 80;
    t.v[83] = 82;
    t.v[85] = 84;
    return t;
}
constexpr TokenKindTable kTokenKinds = BuildTokenKinds();

}  // namespace

int k_CharClass[256];

void AsmInitCharClasses()
{
    std::memcpy(k_CharClass, kInitialClasses.v, sizeof k_CharClass);
}

AsmOperatorRoutine k_OperatorRoutines[kOperatorCount];
AsmTokenizerHooks g_TokenizerHooks;

// ---- scanner state ---------------------------------------------------------------------------------------------

namespace {

char* s_nameEnd = nullptr;          // the last byte a name may use (its NUL goes there at the latest)
bool s_nameOverflow = false;        // the pool filled up during the current name
bool s_tokenIsSymbol = false;       // g_Token came from a symbol record (found, created or prepared)
SymbolRecord* s_prepared = nullptr; // a record prepared in mode 1 but not linked yet
SymbolRecord* s_preparedBehind = nullptr;  // where that record is to be linked (null: the bucket head)
bool s_pclArmed = false;            // "PCL" was read: the next number with an H suffix is its address
bool s_pchArmed = false;

inline bool IsLineEndOrEnd(int c) { return c == 10 || c == -1; }

// Characters that end no number: identifier characters, and bytes 0x80 and above (negative here).
inline bool ContinuesNumber(int c)
{
    return (AsmCharClass(c) & (kCharDigit | kCharLetter)) != 0 || (c < 0 && c != -1);
}

inline bool IsHexChar(int c) { return (c >= '0' && c <= '9') || (AsmCharClass(c) & kCharHexDigit) != 0; }

inline int UpperAscii(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// ---- token setters ---------------------------------------------------------------------------------------------

// Each setter writes the token as one value: its readers copy it as a whole, and a copy that has to gather its
// words from separate smaller stores waits for them.
inline void SetToken(uint32_t head, uint32_t value, uint32_t third)
{
    g_Token = ExprValue{head, value, third};
}

inline void SetCharToken(int c)
{
    SetToken(static_cast<uint32_t>(kTokChar) << 24, c == -1 ? 0xFFFFFFFFu : static_cast<uint32_t>(c & 0xFF), 0);
    s_tokenIsSymbol = false;
}

inline void SetNumberToken(uint32_t value)
{
    SetToken(static_cast<uint32_t>(kTokNumber) << 24, value, 0);
    s_tokenIsSymbol = false;
}

inline void SetOperatorToken(int id)
{
    SetToken(static_cast<uint32_t>(kTokOperator) << 24,
             static_cast<uint32_t>(id) | static_cast<uint32_t>(kOperators[id].precedence) << 8 |
                 static_cast<uint32_t>(kOperators[id].code) << 16,
             static_cast<uint32_t>(id));
    s_tokenIsSymbol = false;
}

inline void SetSymbolToken(SymbolRecord* s)
{
    const uint32_t kind = kTokenKinds.v[s->kind] ? kTokenKinds.v[s->kind] : s->kind;
    SetToken(static_cast<uint32_t>(s->scope) | static_cast<uint32_t>(s->flags) << 16 | kind << 24,
             static_cast<uint32_t>(s->value), s->position);
    g_CurSymbol = s;
    g_CurKeyword = nullptr;
    s_tokenIsSymbol = true;
}

inline void SetKeywordToken(KeywordEntry* row)
{
    // A register row that stands for a chip variable takes the variable's present value.
    if (row->kind == kSymEqu && row->handler.liveValue)
        row->value = *row->handler.liveValue;
    SetToken(static_cast<uint32_t>(row->kind) << 24, static_cast<uint32_t>(row->value), 0);
    g_CurKeyword = row;
    g_CurSymbol = nullptr;
    s_tokenIsSymbol = false;
}

// ---- errors ----------------------------------------------------------------------------------------------------

// A malformed token: in the statement scan the report lets the scan go on (the token's value is 0); in every
// other mode the statement is abandoned. The token is set first, so that skipping the rest of the statement never
// takes the previous token for the statement's end.
void ScanError(int id)
{
    if (g_TokenRefMode == 1)
        AsmError(id);
    else
        AsmErrorAbort(id);
}

void ScanWarning(int id, int argument)
{
    g_ReportPos = ReportPosition{g_CurLine, g_CurFile};
    AsmReportf(0, id, argument);
}

// ---- names in the pool -----------------------------------------------------------------------------------------

// Prepares the pool for a name: g_NameStart 20 bytes above the (aligned) record cursor. False when the pool has
// no room at all (after the fatal report).
bool BeginName()
{
    s_nameOverflow = false;
    if (!g_RecordCursor || !g_StringPoolLimit)
        AsmPoolAlloc(0);  // sets the cursors up, or reports the missing pool
    if (!g_RecordCursor || !g_StringPoolLimit ||
        g_StringPoolLimit - g_RecordCursor <= static_cast<ptrdiff_t>(SymbolRecord::kHeaderSize + 1)) {
        AsmPoolOverflow();
        return false;
    }
    g_NameStart = AsmNameSlot();
    s_nameEnd = reinterpret_cast<char*>(g_StringPoolLimit) - 1;
    return true;
}

// Stores one byte of a name; when the pool is full the name is cut there and fatal 63 is reported (once).
inline void PutNameChar(char*& p, int c)
{
    if (p < s_nameEnd) {
        *p++ = static_cast<char>(c);
        return;
    }
    if (!s_nameOverflow) {
        s_nameOverflow = true;
        *p = 0;
        AsmPoolOverflow();
    }
}

inline void EndName(char* p)
{
    *p = 0;
}

// The identifier characters that follow in the buffered line, taken at once: each is read and stored as the loop
// of CollectIdentifier would. Stops before a lead byte (its trail byte goes with it there) and where the pool ends.
// Returns the last character stored (c itself when none).
int TakeIdentifierRun(char*& p, int c)
{
    const uint8_t* end = nullptr;
    const uint8_t* run = AsmPlainRun(&end);
    if (!run)
        return c;
    const ptrdiff_t room = s_nameEnd - p;
    const ptrdiff_t limit = std::min<ptrdiff_t>(end - run, room);
    ptrdiff_t n = 0;
    while (n < limit && k_ReaderPlainByte[run[n]] &&
           (AsmCharClass(run[n]) & (kCharDigit | kCharLetter | kCharDbcsLead)) != 0 &&
           (AsmCharClass(run[n]) & kCharDbcsLead) == 0) {
        p[n] = static_cast<char>(run[n]);
        ++n;
    }
    if (n == 0)
        return c;
    p += n;
    AsmTakePlain(static_cast<uint32_t>(n));
    return g_CurChar;
}

// Collects identifier characters (a lead byte with its trail byte) into the pool, starting with the current
// character; returns the name's length.
size_t CollectIdentifier()
{
    char* p = g_NameStart;
    int c = g_CurChar;
    do {
        PutNameChar(p, c);
        if (!(AsmCharClass(c) & kCharDbcsLead))
            c = TakeIdentifierRun(p, c);
        AsmReadChar();
        if ((AsmCharClass(c) & kCharDbcsLead) && !IsLineEndOrEnd(g_CurChar)) {
            PutNameChar(p, g_CurChar);
            AsmReadChar();
        }
        c = g_CurChar;
    } while (c != -1 && (AsmCharClass(c) & (kCharDigit | kCharLetter | kCharDbcsLead)));
    EndName(p);
    return static_cast<size_t>(p - g_NameStart);
}

// Copies a text into the name slot (TEXTEQU replacement of a word).
void ReplaceName(const char* text)
{
    char* p = g_NameStart;
    for (const char* t = text; *t; ++t) {
        PutNameChar(p, static_cast<uint8_t>(*t));
        if (s_nameOverflow)
            break;
    }
    EndName(p);
}

// ---- comments --------------------------------------------------------------------------------------------------

// The code-option block markers: "//{{QUELT_CODE_OPTION" opens the block, "//}}QUELT_CODE_OPTION" closes it.
void NoteCodeOptionMarker(bool start)
{
    if (start) {
        g_CodeOptionBlockState = 2;
        if (g_CodeOptionBlockStartLine == 0) {
            g_CodeOptionBlockStartLine = g_CurLine;
            g_CodeOptionBlockStartFile = g_CurFile;
        }
        return;
    }
    g_CodeOptionBlockState = 3;
    if (g_CodeOptionBlockStartLine != 0 && g_CodeOptionBlockStartFile == g_CurFile && g_CodeOptionBlockEndLine == 0)
        g_CodeOptionBlockEndLine = g_CurLine;
}

// After "//": the comment text is current. Notes the block markers and reads up to the line end.
void SkipLineComment()
{
    static const char kStartMarker[] = "{{QUELT_CODE_OPTION";
    static const char kEndMarker[] = "}}QUELT_CODE_OPTION";
    const char* marker = g_CurChar == '{' ? kStartMarker : g_CurChar == '}' ? kEndMarker : nullptr;
    if (marker) {
        size_t i = 0;
        while (marker[i] && UpperAscii(g_CurChar) == marker[i]) {
            ++i;
            AsmReadChar();
        }
        if (!marker[i])
            NoteCodeOptionMarker(marker == kStartMarker);
    }
    AsmSkipLine();
}

void SkipBlockCommentBody(bool past)
{
    for (;;) {
        const int c = g_CurChar;
        if (c == -1) {
            SetCharToken(-1);
            ScanError(msg::Miss_MarkEnd);
            return;
        }
        AsmReadChar();
        if (c == '*' && g_CurChar == '/') {
            if (past)
                AsmReadChar();
            return;
        }
    }
}

// Whether SkipBlanks passes over c, and whether c counts as a blank for its result.
inline bool SkippedByBlanks(int c, bool* blank)
{
    if (AsmCharClass(c) & kCharBlank) {
        *blank = true;
        return true;
    }
    if (c == 13 || c == 0 || c == 11 || c == 12)
        return true;
    if (c == 10 && g_MultiLineMode == 2) {
        *blank = true;
        return true;
    }
    return false;
}

// The number of blanks at the start of the run of plain bytes (all of them when the run ends first).
uint32_t BlankRun(const uint8_t* run, const uint8_t* end)
{
    const uint8_t* p = run;
    // Blanks in a source are mostly runs of spaces: eight at a time while they last.
    if (std::endian::native == std::endian::little && (AsmCharClass(' ') & kCharBlank)) {
        constexpr uint64_t kSpaces = 0x2020202020202020ull;
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            const uint64_t other = word ^ kSpaces;  // a byte not 0 where the run has no space
            if (other != 0) {
                p += std::countr_zero(other) / 8;  // the bytes are in memory order, the first one lowest
                break;
            }
            p += 8;
        }
    }
    while (p < end && k_ReaderPlainByte[*p] && (AsmCharClass(*p) & kCharBlank))
        ++p;
    return static_cast<uint32_t>(p - run);
}

[[gnu::noinline]] bool SkipBlanksFrom(bool blank)
{
    do {
        // The blanks that follow in the buffered line are read at once.
        const uint8_t* end = nullptr;
        if (const uint8_t* run = AsmPlainRun(&end)) {
            if (const uint32_t n = BlankRun(run, end)) {
                blank = true;
                AsmTakePlain(n);
            }
        }
        AsmReadChar();
    } while (SkippedByBlanks(g_CurChar, &blank));
    return blank;
}

// Skips blanks, and line ends in multi-line mode. A CR, and the 0 that the end of a substituted text leaves,
// count as blanks. Returns true when a blank was met.
inline bool SkipBlanks()
{
    bool blank = false;
    if (!SkippedByBlanks(g_CurChar, &blank))
        return false;
    return SkipBlanksFrom(blank);
}

// Skips blanks and comments before a name, a separator or a word. Returns true at a '/' that starts no comment:
// it has been read, and the character after it is current.
bool SkipBlanksAndComments()
{
    for (;;) {
        SkipBlanks();
        if (g_CurChar == ';') {
            AsmSkipLine();
            if (g_MultiLineMode == 2 && g_CurChar == 10)
                continue;
            return false;
        }
        if (g_CurChar != '/')
            return false;
        AsmReadChar();
        if (g_CurChar == '/') {
            AsmReadChar();
            SkipLineComment();
            continue;
        }
        if (g_CurChar == '*') {
            AsmReadChar();
            SkipBlockCommentBody(true);
            continue;
        }
        return true;
    }
}

// ---- symbol lookup ---------------------------------------------------------------------------------------------

inline bool IsScopedKind(int kind)
{
    return kind == kSymProcLabel || kind == kSymProcParam || kind == kSymProcLocal;
}

// A symbol of an open PROC ('Z') is visible while its block is open: the end of scope in the header in front of
// the record is still -1.
bool OpenProcSymbolVisible(const SymbolRecord* s)
{
    const uint32_t offset = AsmSymbolOffset(s);
    if (offset < kPoolFirstOffset + 16)
        return false;
    int32_t end;
    std::memcpy(&end, reinterpret_cast<const uint8_t*>(s) - 12, sizeof end);
    return end == -1;
}

// The tokenizer's lookup: newest first; deleted symbols only when `takeDeleted`; scoped symbols only in their
// scope; never-token kinds passed over. When no PROC scope is current, *behind receives the last scoped symbol
// of the name met on the way (a new record is linked behind it, so that it never hides them).
SymbolRecord* FindTokenSymbol(const char* name, bool takeDeleted, SymbolRecord** behind)
{
    SymbolRecord* remembered = nullptr;
    SymbolNameCursor cursor;
    for (SymbolRecord* s = AsmFirstSymbolNamed(name, &cursor); s; s = AsmNextSymbolNamed(&cursor)) {
        const int kind = s->kind;
        if (kind == kSymDeleted) {
            if (takeDeleted)
                return s;
            continue;
        }
        if (IsScopedKind(kind)) {
            if (g_CurProcScope != 0 && s->scope == g_CurProcScope)
                return s;
            if (g_CurProcScope == 0)
                remembered = s;
            continue;
        }
        if (kind == kSymOpenProc) {
            if (OpenProcSymbolVisible(s))
                return s;
            continue;
        }
        if (kTokenKinds.v[kind] == 0)
            continue;
        return s;
    }
    if (behind)
        *behind = remembered;
    return nullptr;
}

// ---- reference rules -------------------------------------------------------------------------------------------

inline bool IsPending(const SymbolRecord* s)
{
    return s->kind == kSymUndefined || (s->flags & kSymFlagValueInChain) != 0;
}

// What a name means for the mode in force: mode 0 needs a final value; modes 1-4 give a pending name the value 0;
// modes 5 and above record a pending reference of that fixup kind.
void ApplyReferenceRule(SymbolRecord* s)
{
    const int mode = g_TokenRefMode;
    const bool pending = IsPending(s);
    if (pending)
        g_Token.value = 0;
    if (mode == 0) {
        if (!pending) {
            s->flags |= kSymFlagReferenced;
            return;
        }
        if (s->flags & kSymFlagUndefReported) {
            AsmAbortStatement();
            return;
        }
        s->flags |= kSymFlagUndefReported;
        const std::string text = std::string("\"") + s->GetName() + "\" is Undefine !!!";
        AsmErrorTextAbort(text.c_str());
        return;
    }
    if (mode < 5)
        return;
    s->flags |= kSymFlagReferenced;
    if (pending)
        AsmAddSymbolReference(s);
}

// ---- "$" suffixes ----------------------------------------------------------------------------------------------

// The class a suffix row must allow: 1 code label, 2 data label, 4 number or register.
int SuffixClassOf(int kind)
{
    const uint8_t cls = AsmSymbolKindClass(kind);
    if (cls & kClassCode)
        return 1;
    if (cls & kClassData)
        return 2;
    return 4;
}

void BadSuffix(int letter)
{
    const int id = msg::Bad_Dot;
    if (g_TokenRefMode == 1)
        AsmReportf(2 | 4, id, letter);
    else
        AsmReportf(2 | 4 | 8, id, letter);
}

// A "$" right after a name (current): an attribute row converts the token's value; otherwise a width suffix
// ($a, $c, $d, $o and a width) passes it through the conversion of that width.
void ApplyDollarSuffix(int kind)
{
    AsmReadChar();
    const int letter = g_CurChar;
    if (IsLineEndOrEnd(letter)) {
        BadSuffix(' ');
        return;
    }
    const int upper = UpperAscii(letter);
    const int cls = SuffixClassOf(kind);
    for (const AttributeSuffix* row = k_AttributeSuffixes;
         row < k_AttributeSuffixes + kAttributeSuffixRows && row->letter != 0; ++row) {
        if (row->letter == upper && (row->flags & cls)) {
            AsmReadChar();
            g_Token.value = (g_Token.value >> (row->shift & 31)) & row->mask;
            return;
        }
    }
    AsmReadChar();
    if (upper != 'A' && upper != 'C' && upper != 'D' && upper != 'O') {
        BadSuffix(letter);
        return;
    }
    int width = -1;
    if (g_CurChar >= '4' && g_CurChar <= '9') {
        width = g_CurChar - '0';
        AsmReadChar();
    } else if (g_CurChar == '1') {
        AsmReadChar();
        if (g_CurChar >= '0' && g_CurChar <= '9') {
            width = 10 + (g_CurChar - '0');
            AsmReadChar();
        }
    }
    const int fixupKind = AsmWidthSuffixKind(upper, width);
    if (fixupKind < 0 || !k_FixupKinds.check[fixupKind]) {
        BadSuffix(letter);
        return;
    }
    // The conversion checks the class of the value it converts: that of this token.
    const int savedPatchKind = g_PatchKind;
    g_PatchKind = kind;
    AsmCallFixupCheck(fixupKind, g_Token);
    g_PatchKind = savedPatchKind;
}

// ---- numbers ---------------------------------------------------------------------------------------------------

void BadNumber(char* p)
{
    // The rest of the malformed number goes with it, so that it is one token.
    while (ContinuesNumber(g_CurChar)) {
        PutNameChar(p, g_CurChar);
        AsmReadChar();
    }
    EndName(p);
    SetNumberToken(0);
    ScanError(msg::Bad_Value);
}

void NumberOverRange()
{
    SetNumberToken(0);
    AsmErrorAbort(msg::Over_Range);
}

// Digits after leading zeros.
size_t SignificantDigits(const char* from, const char* to)
{
    while (from < to && *from == '0')
        ++from;
    return static_cast<size_t>(to - from);
}

uint32_t ParseHex(const char* p)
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

void NoteHexSuffixNumber(uint32_t value)
{
    if (s_pclArmed) {
        s_pclArmed = false;
        if (g_PclAddress == 0)
            g_PclAddress = static_cast<int>(value);
    }
    if (s_pchArmed) {
        s_pchArmed = false;
        if (g_PchAddress == 0)
            g_PchAddress = static_cast<int>(value);
    }
}

void ScanNumber()
{
    char* p = g_NameStart;
    if (g_CurChar == '0') {
        PutNameChar(p, '0');
        AsmReadChar();
        if (g_CurChar == 'x' || g_CurChar == 'X') {
            PutNameChar(p, g_CurChar);
            AsmReadChar();
            char* digits = p;
            while (IsHexChar(g_CurChar)) {
                PutNameChar(p, g_CurChar);
                AsmReadChar();
            }
            EndName(p);
            if (p == digits || ContinuesNumber(g_CurChar)) {
                BadNumber(p);
                return;
            }
            if (SignificantDigits(digits, p) > 8) {
                NumberOverRange();
                return;
            }
            SetNumberToken(ParseHex(digits));
            return;
        }
    }
    while (g_CurChar >= '0' && g_CurChar <= '9') {
        PutNameChar(p, g_CurChar);
        AsmReadChar();
    }
    bool hexLetters = false;
    while (IsHexChar(g_CurChar)) {
        hexLetters = hexLetters || g_CurChar > '9';
        PutNameChar(p, g_CurChar);
        AsmReadChar();
    }
    EndName(p);
    if (s_nameOverflow)
        return;

    if (g_CurChar == 'H' || g_CurChar == 'h') {
        AsmReadChar();
        if (ContinuesNumber(g_CurChar)) {
            BadNumber(p);
            return;
        }
        if (SignificantDigits(g_NameStart, p) > 8) {
            NumberOverRange();
            return;
        }
        const uint32_t value = AsmParseHexText();
        NoteHexSuffixNumber(value);
        SetNumberToken(value);
        return;
    }
    if (ContinuesNumber(g_CurChar)) {  // a letter after the number
        BadNumber(p);
        return;
    }
    if (!hexLetters) {
        uint64_t v = 0;
        for (const char* d = g_NameStart; d < p; ++d) {
            v = v * 10 + static_cast<uint64_t>(*d - '0');
            if (v > 0xFFFFFFFFu) {
                NumberOverRange();
                return;
            }
        }
        SetNumberToken(static_cast<uint32_t>(v));
        return;
    }
    // The number ends with a hex letter: it is the suffix.
    const int suffix = UpperAscii(static_cast<uint8_t>(p[-1]));
    const char* end = p - 1;
    if (suffix == 'B') {
        uint32_t v = 0;
        for (const char* d = g_NameStart; d < end; ++d) {
            if (*d != '0' && *d != '1') {
                BadNumber(p);
                return;
            }
            v = v << 1 | static_cast<uint32_t>(*d - '0');
        }
        if (SignificantDigits(g_NameStart, end) > 32) {
            NumberOverRange();
            return;
        }
        SetNumberToken(v);
        return;
    }
    if (suffix == 'D') {
        uint32_t v = 0;
        for (const char* d = g_NameStart; d < end; ++d) {
            if (*d < '0' || *d > '9') {
                BadNumber(p);
                return;
            }
            if (v > 0x19999998u) {
                NumberOverRange();
                return;
            }
            v = v * 10 + static_cast<uint32_t>(*d - '0');
        }
        SetNumberToken(v);
        return;
    }
    BadNumber(p);
}

// "'c'": exactly one character between two quotes.
void ScanCharConstant()
{
    AsmReadChar();
    const int c = g_CurChar;
    SetNumberToken(0);
    if (IsLineEndOrEnd(c)) {
        ScanError(msg::Bad_Char);
        return;
    }
    AsmReadChar();
    if (g_CurChar != '\'') {
        // The rest of the constant, up to its quote on this line, goes with it.
        while (!IsLineEndOrEnd(g_CurChar) && g_CurChar != '\'')
            AsmReadChar();
        if (g_CurChar == '\'')
            AsmReadChar();
        ScanError(msg::Bad_Char);
        return;
    }
    AsmReadChar();
    SetNumberToken(static_cast<uint32_t>(c & 0xFF));
}

// ---- identifiers -----------------------------------------------------------------------------------------------

void NoteArmingName(const char* name, size_t length)
{
    if (length == 3 && UpperAscii(name[0]) == 'P' && UpperAscii(name[1]) == 'C') {
        const int third = UpperAscii(name[2]);
        if (third == 'L')
            s_pclArmed = true;
        else if (third == 'H')
            s_pchArmed = true;
    } else if (length == 7 && AsmNameEquals(name, "#define")) {
        g_HashDefineSeen = 1;
    }
}

// Makes the record prepared at the cursor a real one (kind 40, at its place in the bucket) and applies the
// undefined-name rule.
void LinkPreparedAndApply(SymbolRecord* behind)
{
    SymbolRecord* r = AsmLinkPreparedRecord(behind);
    s_prepared = nullptr;
    if (!r)
        return;
    g_LastFoundSymbol = r;
    SetSymbolToken(r);
    ApplyReferenceRule(r);
}

enum class IdentResult { Done, Rescan };

// Resolves the identifier at g_NameStart into the token.
IdentResult ResolveIdentifier(size_t length, bool statementStart, int* substitutions)
{
    const char* name = g_NameStart;
    NoteArmingName(name, length);

    if (KeywordEntry* row = AsmFindKeyword(name)) {
        SetKeywordToken(row);
        g_TokenResolution = 2;
        if (g_CurChar == '$')
            ApplyDollarSuffix(row->kind);
        return IdentResult::Done;
    }

    SymbolRecord* behind = nullptr;
    SymbolRecord* s = g_TokenizerHooks.findMacroLocal ? g_TokenizerHooks.findMacroLocal(name) : nullptr;
    if (!s)
        s = FindTokenSymbol(name, g_TokenRefMode == 4, &behind);

    if (s) {
        g_LastFoundSymbol = s;
        g_TokenResolution = 1;
        if (!statementStart && (s->kind == kSymTextEqu || s->kind == kSymDefine)) {
            const bool text = s->kind == kSymTextEqu;
            const char* replacement = (text && g_TokenizerHooks.textOf) ? g_TokenizerHooks.textOf(s) : nullptr;
            const bool expands = text ? replacement != nullptr : g_TokenizerHooks.expandDefine != nullptr;
            if (expands) {
                SetSymbolToken(s);
                if (++*substitutions > kMaxSubstitutions) {
                    AsmFatal(msg::Over_TextEqu);
                    return IdentResult::Done;
                }
                const bool pushed = text ? AsmPushTextFrame(static_cast<int>(length), replacement)
                                         : g_TokenizerHooks.expandDefine(s);
                return pushed ? IdentResult::Rescan : IdentResult::Done;
            }
        }
        SetSymbolToken(s);
        ApplyReferenceRule(s);
        if (g_CurChar == '$' && g_CurSymbol == s)
            ApplyDollarSuffix(s->kind);
        return IdentResult::Done;
    }

    // Not defined: a record of kind 40 is prepared around the scanned name.
    auto* r = AsmPreparedRecord();
    r->scope = 0;
    r->flags = 0;
    r->kind = kSymUndefined;
    r->value = 0;
    r->position = 0;
    r->link = 0;
    r->next = 0;
    g_TokenResolution = 3;
    SetSymbolToken(r);
    if (g_TokenRefMode == 1) {
        s_prepared = r;
        s_preparedBehind = behind;
    } else {
        LinkPreparedAndApply(behind);
    }
    if (g_CurChar == '$' && g_Token.Kind() == kTokUndefined)
        ApplyDollarSuffix(kSymUndefined);
    return IdentResult::Done;
}

// The current token again, under the mode now in force.
void DeliverAgain()
{
    if (g_TokenRefMode == 1 || !s_tokenIsSymbol || !g_CurSymbol)
        return;
    if (g_Token.Kind() == kTokUndefined && g_CurSymbol == s_prepared && g_CurSymbol != g_LastFoundSymbol) {
        // Prepared in the statement scan and not linked yet. It is still usable only while nothing was carved
        // from the pool since: the record stands at the cursor.
        if (reinterpret_cast<uint8_t*>(g_CurSymbol) == g_RecordCursor)
            LinkPreparedAndApply(s_preparedBehind);
        else
            s_prepared = nullptr;
        return;
    }
    ApplyReferenceRule(g_CurSymbol);
}

// One operator, or a single character; the first character is current.
void ScanOperatorOrChar(int c)
{
    AsmReadChar();
    const int n = g_CurChar;
    auto take = [](int id) {
        AsmReadChar();
        SetOperatorToken(id);
    };
    switch (c) {
    case '+':
        if (n == '+') return take(kOpIncrement);
        if (n == '=') return take(kOpAddAssign);
        return SetOperatorToken(kOpAdd);
    case '-':
        if (n == '-') return take(kOpDecrement);
        if (n == '=') return take(kOpSubAssign);
        if (n == '>') {
            AsmReadChar();
            if (g_CurChar == '*') return take(kOpArrowStar);
            return SetOperatorToken(kOpArrow);
        }
        return SetOperatorToken(kOpSub);
    case '*':
        if (n == '*') return take(kOpPower);
        if (n == '=') return take(kOpMulAssign);
        if (n == '/') {
            AsmReadChar();
            SetOperatorToken(kOpMul);
            AsmErrorAbort(msg::Detrop_MarkEnd);
            return;
        }
        return SetOperatorToken(kOpMul);
    case '/':
        if (n == '=') return take(kOpDivAssign);
        return SetOperatorToken(kOpDiv);
    case '%':
        if (n == '=') return take(kOpModAssign);
        return SetOperatorToken(kOpMod);
    case '>':
        if (n == '>') {
            AsmReadChar();
            if (g_CurChar == '=') return take(kOpShrAssign);
            return SetOperatorToken(kOpShr);
        }
        if (n == '=') return take(kOpGreaterEqual);
        return SetOperatorToken(kOpGreater);
    case '<':
        if (n == '<') {
            AsmReadChar();
            if (g_CurChar == '=') return take(kOpShlAssign);
            return SetOperatorToken(kOpShl);
        }
        if (n == '=') return take(kOpLessEqual);
        return SetOperatorToken(kOpLess);
    case '=':
        if (n == '=') return take(kOpEqual);
        return SetOperatorToken(kOpAssign);
    case '!':
        if (n == '=') return take(kOpNotEqual);
        return SetCharToken('!');
    case '&':
        if (n == '&') return take(kOpLogicalAnd);
        if (n == '=') return take(kOpAndAssign);
        return SetOperatorToken(kOpAnd);
    case '^':
        if (n == '=') return take(kOpXorAssign);
        return SetOperatorToken(kOpXor);
    case '|':
        if (n == '|') return take(kOpLogicalOr);
        if (n == '=') return take(kOpOrAssign);
        return SetOperatorToken(kOpOr);
    default:
        return SetCharToken(c);
    }
}

}  // namespace

// ---- tokens ----------------------------------------------------------------------------------------------------

void AsmScanToken()
{
    if (g_TokenUnread) {
        g_TokenUnread = 0;
        DeliverAgain();
        return;
    }
    // Whether this token starts a statement: '#' and the grave accent (and '.', '$') then start a name, and a
    // TEXTEQU or #DEFINE name is itself the token.
    const bool statementStart = AsmTokenIsLineEnd();
    int substitutions = 0;
    bool afterBlank = false;
    for (;;) {
        afterBlank = SkipBlanks() || afterBlank;
        g_TokenAfterBlank = afterBlank ? 1 : 0;
        const int c = g_CurChar;
        if (c == 10) {
            SetCharToken(10);
            AsmReadChar();
            return;
        }
        if (c == -1) {
            SetCharToken(-1);
            return;
        }
        const int cls = AsmCharClass(c);
        if (cls & kCharDigit) {
            if (!BeginName())
                return SetNumberToken(0);
            ScanNumber();
            return;
        }
        if ((cls & (kCharLetter | kCharDbcsLead)) || ((cls & kCharStatementStart) && statementStart)) {
            if (!BeginName())
                return SetCharToken(-1);
            const size_t length = CollectIdentifier();
            if (s_nameOverflow)
                return SetNumberToken(0);
            if (ResolveIdentifier(length, statementStart, &substitutions) == IdentResult::Rescan)
                continue;
            return;
        }
        switch (c) {
        case '\'':
            ScanCharConstant();
            return;
        case ';':
            AsmSkipLine();
            continue;  // the line end is the token (skipped in multi-line mode)
        case '/':
            AsmReadChar();
            if (g_CurChar == '/') {
                AsmReadChar();
                SkipLineComment();
                continue;
            }
            if (g_CurChar == '*') {
                AsmReadChar();
                SkipBlockCommentBody(true);
                afterBlank = true;
                continue;
            }
            if (g_CurChar == '=') {
                AsmReadChar();
                SetOperatorToken(kOpDivAssign);
                return;
            }
            SetOperatorToken(kOpDiv);
            return;
        default:
            ScanOperatorOrChar(c);
            return;
        }
    }
}

void AsmNextToken()
{
    g_TokenRefMode = 1;
    AsmScanToken();
}

void AsmNextDeclToken()
{
    g_TokenRefMode = 2;
    AsmScanToken();
}

void AsmNextTokenMode0()
{
    g_TokenRefMode = 0;
    AsmScanToken();
}

// ---- names -----------------------------------------------------------------------------------------------------

namespace {

void ReportName(int id, const char* name)
{
    AsmReportf(2 | 4, id, name);
}

// Looks a word up with the tokenizer's rules, replacing TEXTEQU names by their text.
SymbolRecord* LookupWord()
{
    for (int level = 0;;) {
        SymbolRecord* s = FindTokenSymbol(g_NameStart, false, nullptr);
        g_CurSymbol = s;
        g_CurKeyword = nullptr;
        if (!s || s->kind != kSymTextEqu || !g_TokenizerHooks.textOf)
            return s;
        const char* text = g_TokenizerHooks.textOf(s);
        if (!text)
            return s;
        if (++level > kMaxSubstitutions) {
            AsmFatal(msg::Over_TextEqu);
            return nullptr;
        }
        ReplaceName(text);
        if (s_nameOverflow)
            return nullptr;
    }
}

// The value a symbol stands for (a label whose address waits in its chain's head block gives that address).
uint32_t SymbolValue(const SymbolRecord* s)
{
    if (s->flags & kSymFlagValueInChain) {
        if (const RefChainHead* h = AsmRefHeadAt(static_cast<uint32_t>(s->value)))
            return h->value;
        return 0;
    }
    return static_cast<uint32_t>(s->value);
}

// A found symbol's name is replaced by its value, written in the form of its kind.
void ReplaceByValue(const SymbolRecord* s)
{
    const uint32_t v = SymbolValue(s);
    char text[48];
    switch (s->kind) {
    case 30: case 31: case 34: case 35:
        std::snprintf(text, sizeof text, "0X%04X", v);
        break;
    case 68: case 69: case 98:
        std::snprintf(text, sizeof text, "0X%04X", v & 0xFFFF);  // bit 16 only marks a data label
        break;
    case 32: case 33: case 37: case 38: {
        const uint32_t low = (v >> 16) & 0xF;
        const uint32_t span = (v >> 20) & 0xF;
        if (span == 0)
            std::snprintf(text, sizeof text, "0x%4X.%d", v & 0xFFFF, static_cast<int>(low));
        else
            std::snprintf(text, sizeof text, "0x%4X.%X-%X", v & 0xFFFF, low + span, low);
        break;
    }
    case 64: case 65: case 66: case 67: case 70: case 71:
        std::snprintf(text, sizeof text, "0X%08X", v);
        break;
    case 80: case 81: case 100:
        std::snprintf(text, sizeof text, "0x%4X.%d", v & 0xFFFF, static_cast<int>((v >> 16) & 0xF));
        break;
    case 82: case 83:
        std::snprintf(text, sizeof text, "#0X%02X", v);
        break;
    default:
        return;
    }
    ReplaceName(text);
}

// Whether c ends a word of the given mode.
inline bool EndsWord(int c, int mode)
{
    const int cls = AsmCharClass(c);
    if (c == 10 || c == 13 || c == -1 || c == ',' || c == ';' || (cls & kCharBlank))
        return true;
    if (mode == kScanRawWord)
        return false;
    if (cls & kCharBracket)
        return true;
    return mode != kScanWord && (cls & kCharWordEnd) != 0;
}

int ScanWord(int mode)
{
    const int first = g_CurChar;
    if (EndsWord(first, mode) && !(mode != kScanRawWord && (AsmCharClass(first) & kCharBracket))) {
        SetCharToken(first);
        if (first != -1)
            AsmReadChar();
        return 0;
    }
    if (!BeginName())
        return 0;
    char* p = g_NameStart;
    if (mode != kScanRawWord && (AsmCharClass(first) & kCharBracket)) {
        PutNameChar(p, first);  // a bracket is a word by itself
        AsmReadChar();
    } else {
        while (!EndsWord(g_CurChar, mode)) {
            const int c = g_CurChar;
            PutNameChar(p, c);
            AsmReadChar();
            if ((AsmCharClass(c) & kCharDbcsLead) && !IsLineEndOrEnd(g_CurChar)) {
                PutNameChar(p, g_CurChar);
                AsmReadChar();
            }
        }
    }
    EndName(p);
    if (s_nameOverflow)
        return 0;
    if (mode == kScanWord || mode == kScanFieldValue) {
        SymbolRecord* s = LookupWord();
        if (s && mode == kScanFieldValue)
            ReplaceByValue(s);
    }
    return 1;
}

}  // namespace

int AsmScanName(int mode)
{
    if (SkipBlanksAndComments()) {
        SetCharToken('/');
        return 0;
    }
    const int c = g_CurChar;
    if (c == 10 || c == ',') {
        SetCharToken(c);
        AsmReadChar();
        return 0;
    }
    if (c == -1) {
        SetCharToken(-1);
        return 0;
    }
    if (mode >= kScanWord)
        return ScanWord(mode);

    if (!(AsmCharClass(c) & (kCharLetter | kCharDbcsLead))) {
        SetCharToken(c);
        AsmReadChar();
        return 0;
    }
    if (!BeginName())
        return 0;
    CollectIdentifier();
    if (s_nameOverflow)
        return 0;
    const char* name = g_NameStart;
    switch (mode) {
    case kScanDeclare:
    case kScanDeclareCheck: {
        SymbolRecord* s = FindTokenSymbol(name, false, nullptr);
        if (!s) {
            if (AsmFindKeyword(name))
                ReportName(msg::Var_Keyword, name);
        } else if (s->kind == kSymProcParam) {
            ReportName(msg::Proc_P_Redefined, name);
        } else if (s->kind == kSymProcLocal || s->kind == kSymOpenProc || s->kind == kSymProcLabel) {
            ReportName(msg::Var_Redefined, name);
        }
        if (mode == kScanDeclare)
            AsmLinkPreparedRecord(nullptr);
        else
            g_CurSymbol = s;
        break;
    }
    case kScanDeclareNew:
    case kScanDeclareNewCheck: {
        SymbolRecord* s = FindTokenSymbol(name, false, nullptr);
        if (!s) {
            if (AsmFindKeyword(name))
                ReportName(msg::Var_Keyword, name);
        } else {
            ReportName(msg::Var_Redefined, name);
        }
        if (mode == kScanDeclareNew)
            AsmLinkPreparedRecord(nullptr);
        else
            g_CurSymbol = s;
        break;
    }
    case kScanNotKeyword:
        if (!FindTokenSymbol(name, false, nullptr) && AsmFindKeyword(name))
            ReportName(msg::Var_Keyword, name);
        break;
    case kScanLookup:
        g_CurSymbol = FindTokenSymbol(name, false, nullptr);
        g_CurKeyword = nullptr;
        break;
    default:
        break;
    }
    return 1;
}

// ---- string literals -------------------------------------------------------------------------------------------

int AsmReadEscape()
{
    const int c = g_CurChar;
    switch (c) {
    case '\\': AsmReadChar(); return 92;
    case 't': AsmReadChar(); return 9;
    case 'n': AsmReadChar(); return 13;
    case 'r': AsmReadChar(); return 10;
    default: break;
    }
    if (c >= '0' && c <= '7') {
        int v = 0;
        for (int n = 0; n < 3 && g_CurChar >= '0' && g_CurChar <= '7'; ++n) {
            v = v * 8 + (g_CurChar - '0');
            AsmReadChar();
        }
        if (v > 255)
            ScanWarning(msg::Bad_EscChr, v);
        return v & 0xFF;
    }
    ScanWarning(msg::Bad_Escape, c);
    if (!IsLineEndOrEnd(c))
        AsmReadChar();
    return c & 0xFF;
}

int AsmScanStringLiteral()
{
    SkipBlanks();
    if (g_CurChar != '"')
        return 0;
    if (!BeginName())
        return 0;
    g_NameStart[-1] = '"';
    char* p = g_NameStart;
    for (;;) {
        // One part: from its opening quote (current) to the closing one.
        AsmReadChar();
        for (;;) {
            const int c = g_CurChar;
            if (c == '"') {
                AsmReadChar();
                break;
            }
            if (IsLineEndOrEnd(c)) {
                EndName(p);
                return 0;
            }
            if (c == '\\') {
                AsmReadChar();
                if (IsLineEndOrEnd(g_CurChar)) {
                    EndName(p);
                    return 0;
                }
                PutNameChar(p, AsmReadEscape());
            } else {
                PutNameChar(p, c);
                AsmReadChar();
            }
            if (s_nameOverflow)
                return 0;
        }
        // What follows the part.
        for (;;) {
            SkipBlanks();
            const int c = g_CurChar;
            if (c == '\\') {
                // Only blanks may follow a continuation before the line end.
                AsmReadChar();
                SkipBlanks();
                if (g_CurChar != 10) {
                    EndName(p);
                    SetCharToken('\\');
                    ScanError(msg::Bad_EscLine);
                    return 0;
                }
                AsmReadChar();
                continue;
            }
            if (c == '/') {
                AsmReadChar();
                if (g_CurChar == '/') {
                    AsmReadChar();
                    SkipLineComment();
                    continue;
                }
                if (g_CurChar == '*') {
                    AsmReadChar();
                    SkipBlockCommentBody(true);
                    continue;
                }
                AsmPushBackChar('/');
                EndName(p);
                return 0;
            }
            if (c == ';') {
                AsmSkipLine();
                continue;
            }
            break;
        }
        if (g_CurChar == '"')
            continue;
        EndName(p);
        const int c = g_CurChar;
        if (c == ',' || c == 10 || c == -1) {
            SetCharToken(c);
            if (c != -1)
                AsmReadChar();
            return 1;
        }
        return 0;
    }
}

// ---- separators and skipping -----------------------------------------------------------------------------------

namespace {
int PositionIn(const char* list, int c)
{
    if (!list || c <= 0)
        return 0;
    for (int i = 0; list[i]; ++i)
        if (static_cast<uint8_t>(list[i]) == static_cast<uint8_t>(c))
            return i + 1;
    return 0;
}
}  // namespace

int AsmMatchSeparator(const char* list)
{
    if (SkipBlanksAndComments()) {
        // A '/' that starts no comment: read already.
        if (const int pos = PositionIn(list, '/'))
            return pos;
        AsmPushBackChar('/');
        return -1;
    }
    const int c = g_CurChar;
    if (IsLineEndOrEnd(c))
        return 0;
    if (const int pos = PositionIn(list, c)) {
        AsmReadChar();
        return pos;
    }
    return -1;
}

int AsmMatchChar(int c)
{
    SkipBlanks();
    if (g_CurChar != c || c == -1)
        return 0;
    AsmReadChar();
    return 1;
}

void AsmSkipLine()
{
    while (!IsLineEndOrEnd(g_CurChar)) {
        // No plain byte ends a line: the rest of the buffered line goes at once.
        const uint8_t* end = nullptr;
        if (const uint8_t* run = AsmPlainRun(&end)) {
            uint32_t n = 0;
            while (run + n < end && k_ReaderPlainByte[run[n]])
                ++n;
            if (n > 0) {
                AsmTakePlain(n);
                continue;
            }
        }
        AsmReadChar();
    }
}

void AsmSkipBlockComment()
{
    SkipBlockCommentBody(false);
}

void AsmSkipBlockCommentPast()
{
    SkipBlockCommentBody(true);
}

int AsmSkipBracedList(const char* list)
{
    int depth = 0;
    for (;;) {
        const int c = g_CurChar;
        if (c == -1)
            return 0;
        if (c == 10) {
            if (g_MultiLineMode != 2)
                return 0;
            AsmReadChar();
            continue;
        }
        if (depth == 0) {
            if (const int pos = PositionIn(list, c)) {
                AsmReadChar();
                return pos;
            }
            if (c == ';') {
                AsmSkipLine();
                continue;
            }
        }
        if (c == '/') {
            AsmReadChar();
            if (g_CurChar == '/') {
                AsmReadChar();
                SkipLineComment();
            } else if (g_CurChar == '*') {
                AsmReadChar();
                SkipBlockCommentBody(true);
            }
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && depth > 0)
            --depth;
        AsmReadChar();
    }
}

uint32_t AsmParseHexText()
{
    return g_NameStart ? ParseHex(g_NameStart) : 0;
}

// ---- state -----------------------------------------------------------------------------------------------------

void AsmResetTokenizerState()
{
    g_Token = ExprValue{};
    g_CurSymbol = nullptr;
    g_CurKeyword = nullptr;
    g_LastFoundSymbol = nullptr;
    g_TokenResolution = 0;
    g_TokenAfterBlank = 0;
    g_TokenUnread = 0;
    g_MultiLineMode = 0;
    g_CurProcScope = 0;
    g_CodeOptionBlockState = 0;
    g_CodeOptionBlockStartLine = 0;
    g_CodeOptionBlockStartFile = 0;
    g_CodeOptionBlockEndLine = 0;
    g_PclAddress = 0;
    g_PchAddress = 0;
    g_HashDefineSeen = 0;
    s_pclArmed = false;
    s_pchArmed = false;
    s_prepared = nullptr;
    s_preparedBehind = nullptr;
    s_tokenIsSymbol = false;
}
