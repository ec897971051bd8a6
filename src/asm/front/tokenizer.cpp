#include "asm/front/tokenizer.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "asm/base/fixup_registry.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "platform/ascii.h"
#include "asm/base/string_pool.h"
#include "asm/front/symbol_references.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer_internal.h"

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
    for (int k : {kSymSysRegAliasPrivate, kSymSysBitsAliasPrivate, kSymPlacedCodeLabel, kSymPlacedDataLabel,
                  kSymUnusedExternProc, kSymUnusedProc, kSymPrivateProc, kSymHiddenProcParam, kSymHiddenProcLocal,
                  kSymHiddenTypedVariable, kSymHiddenOpenProc, kSymHiddenTypedLibVariable, kSymHiddenTypedData,
                  kSymLibDataPrivate, kSymLibBitPrivate})
        t.v[k] = 0;
    t.v[kSymStructType] = kSymStructToken;
    t.v[kSymUnionType] = kSymUnionToken;
    t.v[kSymSysRegisterAssign] = t.v[kSymSysRegAlias] = t.v[kSymSysRegAliasHere] = kSymSysRegister;
    t.v[kSymSysRegBitsAssign] = t.v[kSymSysBitsAlias] = t.v[kSymSysBitsAliasHere] = kSymSysRegBits;
    t.v[kSymCodeLabelAssign] = kSymCodeLabel;
    t.v[kSymEquAssign] = kSymEqu;
    t.v[kSymDataLabelAssign] = t.v[kSymLibDataLabel] = kSymDataLabel;
    t.v[kSymTypedDataLabelAssign] = kSymTypedDataLabel;
    t.v[kSymBitAssign] = t.v[kSymLibBit] = kSymBit;
    t.v[kSymImmediateAssign] = kSymImmediate;
    t.v[kSymOtherValueAssign] = kSymOtherValue;
    return t;
}
constexpr TokenKindTable kTokenKinds = BuildTokenKinds();

}  // namespace

int k_CharClass[256];

void AsmInitCharClasses()
{
    std::memcpy(k_CharClass, kInitialClasses.v, sizeof k_CharClass);
}

void AsmMarkDbcsLeadBytes()
{
    for (int c = 0x80; c <= 0xFE; ++c)
        if (AsciiIsDbcsLeadByte(static_cast<unsigned char>(c)))
            k_CharClass[c] |= kCharDbcsLead;
}

AsmOperatorRoutine k_OperatorRoutines[kOperatorCount];
AsmTokenizerHooks g_TokenizerHooks;

// ---- scanner state ---------------------------------------------------------------------------------------------

namespace tok {

ScannerState s_scan;

// ---- token setters ---------------------------------------------------------------------------------------------

inline void SetOperatorToken(int id)
{
    SetToken(static_cast<uint32_t>(kTokOperator) << 24,
             static_cast<uint32_t>(id) | static_cast<uint32_t>(k_Operators[id].precedence) << 8 |
                 static_cast<uint32_t>(k_Operators[id].code) << 16,
             static_cast<uint32_t>(id));
    s_scan.tokenIsSymbol = false;
}

inline void SetSymbolToken(SymbolRecord* s)
{
    const uint32_t kind = kTokenKinds.v[s->kind] ? kTokenKinds.v[s->kind] : s->kind;
    SetToken(static_cast<uint32_t>(s->scope) | static_cast<uint32_t>(s->flags) << 16 | kind << 24,
             static_cast<uint32_t>(s->value), s->position);
    g_Tok.curSymbol = s;
    g_Tok.curKeyword = nullptr;
    s_scan.tokenIsSymbol = true;
}

inline void SetKeywordToken(KeywordEntry* row)
{
    // A register row that stands for a chip variable takes the variable's present value.
    if (row->kind == kSymEqu && row->handler.liveValue)
        row->value = *row->handler.liveValue;
    SetToken(static_cast<uint32_t>(row->kind) << 24, static_cast<uint32_t>(row->value), 0);
    g_Tok.curKeyword = row;
    g_Tok.curSymbol = nullptr;
    s_scan.tokenIsSymbol = false;
}

// ---- errors ----------------------------------------------------------------------------------------------------

// A malformed token: in the statement scan the report lets the scan go on (the token's value is 0); in every
// other mode the statement is abandoned. The token is set first, so that skipping the rest of the statement never
// takes the previous token for the statement's end.
void ScanError(int id)
{
    if (g_Tok.refMode == 1)
        AsmError(id);
    else
        AsmErrorAbort(id);
}

void ScanWarning(int id, int argument)
{
    g_Report.reportPos = ReportPosition{g_Reader.curLine, g_Reader.curFile};
    AsmReportf(kReportWarning, id, argument);
}

// ---- names in the pool -----------------------------------------------------------------------------------------

// Prepares the pool for a name: g_NameStart 20 bytes above the (aligned) record cursor. False when the pool has
// no room at all (after the fatal report).
bool BeginName()
{
    s_scan.nameOverflow = false;
    if (!g_RecordCursor || !g_StringPoolLimit)
        AsmPoolAlloc(0);  // sets the cursors up, or reports the missing pool
    if (!g_RecordCursor || !g_StringPoolLimit ||
        g_StringPoolLimit - g_RecordCursor <= static_cast<ptrdiff_t>(SymbolRecord::kHeaderSize + 1)) {
        AsmPoolOverflow();
        return false;
    }
    g_NameStart = AsmNameSlot();
    s_scan.nameEnd = reinterpret_cast<char*>(g_StringPoolLimit) - 1;
    return true;
}


// The number of letters and digits (no lead byte) at the start of run[0, limit), each copied to to[]. A letter or
// digit is never a line end or 0xFF: its class alone says that it is a plain byte of the name.
inline ptrdiff_t CopyIdentifierChars(const uint8_t* run, ptrdiff_t limit, char* to)
{
    ptrdiff_t n = 0;
    for (; n < limit; ++n) {
        const int cls = AsmCharClass(run[n]);
        if ((cls & (kCharDigit | kCharLetter)) == 0 || (cls & kCharDbcsLead) != 0)
            break;
        to[n] = static_cast<char>(run[n]);
    }
    return n;
}

// The identifier characters that follow in the buffered line, taken at once: each is read and stored as the loop
// of CollectIdentifier would. Stops before a lead byte (its trail byte goes with it there) and where the pool ends.
// Returns the last character stored (c itself when none). When it stored any, the character after them is read
// with them if it is a plain byte, and *readNext says so: the read that the loop makes next is done.
int TakeIdentifierRun(char*& p, int c, bool* readNext)
{
    *readNext = false;
    const uint8_t* end = nullptr;
    const uint8_t* run = AsmPlainRunToRead(&end);
    if (!run)
        return c;
    const ptrdiff_t room = s_scan.nameEnd - p;
    const ptrdiff_t n = CopyIdentifierChars(run, std::min<ptrdiff_t>(end - run, room), p);
    if (n == 0)
        return c;
    p += n;
    const int last = static_cast<int8_t>(run[n - 1]);
    *readNext = run + n < end && k_ReaderPlainByte[run[n]];
    AsmTakePlain(static_cast<uint32_t>(n) + (*readNext ? 1 : 0));
    return last;
}

// Collects identifier characters (a lead byte with its trail byte) into the pool, starting with the current
// character; returns the name's length.
size_t CollectIdentifier()
{
    char* p = g_NameStart;
    int c = g_Reader.curChar;
    // The usual case, without a loop: the rest of the name lies in the buffered line, with room in the pool, and a
    // byte that is no part of a name ends it. The name and that byte are read at once when the byte is plain; a line
    // end or a 0xFF (which the file read turns into a line end, a blank or the end) is left to the read after them.
    const uint8_t* end = nullptr;
    if (AsmCharClass(c) & kCharDbcsLead) {
        // a lead byte takes its trail byte with it: the loop below
    } else if (const uint8_t* run = AsmPlainRunToRead(&end)) {
        const ptrdiff_t limit = std::min<ptrdiff_t>(end - run, s_scan.nameEnd - p - 1);
        const ptrdiff_t n = CopyIdentifierChars(run, limit, p + 1);
        if (n < limit) {
            const bool plainStop = k_ReaderPlainByte[run[n]];
            if (!plainStop || (AsmCharClass(run[n]) & (kCharDigit | kCharLetter | kCharDbcsLead)) == 0) {
                p[0] = static_cast<char>(c);
                p += n + 1;
                AsmTakePlain(static_cast<uint32_t>(n) + (plainStop ? 1 : 0));
                if (!plainStop)
                    AsmReadChar();
                EndName(p);
                return static_cast<size_t>(n) + 1;
            }
        }
    }
    do {
        PutNameChar(p, c);
        bool readNext = false;
        if (!(AsmCharClass(c) & kCharDbcsLead))
            c = TakeIdentifierRun(p, c, &readNext);
        if (!readNext)
            AsmReadChar();
        if ((AsmCharClass(c) & kCharDbcsLead) && !IsLineEndOrEnd(g_Reader.curChar)) {
            PutNameChar(p, g_Reader.curChar);
            AsmReadChar();
        }
        c = g_Reader.curChar;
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
        if (s_scan.nameOverflow)
            break;
    }
    EndName(p);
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
SymbolRecord* FindTokenSymbol(const char* name, const AsmNameHashes& hashes, bool takeDeleted, SymbolRecord** behind)
{
    SymbolRecord* remembered = nullptr;
    SymbolNameCursor cursor;
    for (SymbolRecord* s = AsmFirstSymbolNamedHashed(name, hashes, &cursor); s; s = AsmNextSymbolNamed(&cursor)) {
        const int kind = s->kind;
        if (kind == kSymDeleted) {
            if (takeDeleted)
                return s;
            continue;
        }
        if (IsScopedKind(kind)) {
            if (g_Tok.curProcScope != 0 && s->scope == g_Tok.curProcScope)
                return s;
            if (g_Tok.curProcScope == 0)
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
void ApplyReferenceRule(SymbolRecord* s, const ScannedSuffix* suffix = nullptr)
{
    const int mode = g_Tok.refMode;
    const bool pending = IsPending(s);
    if (pending)
        g_Tok.token.value = 0;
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
    if (mode < kFirstFixupRefMode)
        return;
    s->flags |= kSymFlagReferenced;
    if (!pending)
        return;
    if (!suffix || suffix->letter == 0)
        AsmAddSymbolReference(s);
    else if (!suffix->bad)
        AsmAddSymbolReferenceWithSuffix(s, suffix->letter, suffix->widthKind);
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
    s_scan.scannedSuffix.bad = true;
    const int id = msg::Bad_Dot;
    if (g_Tok.refMode == 1)
        AsmReportf(kReportHere | kReportInvalid, id, letter);
    else
        AsmReportf(kReportHere | kReportInvalid | kReportAbandon, id, letter);
}

// A "$" right after a name (current): an attribute row converts the token's value; otherwise a width suffix
// ($a, $c, $d, $o and a width) passes it through the conversion of that width.
void ApplyDollarSuffix(int kind)
{
    AsmReadChar();
    const int letter = g_Reader.curChar;
    s_scan.scannedSuffix = ScannedSuffix{IsLineEndOrEnd(letter) ? ' ' : letter, -1, false};
    if (IsLineEndOrEnd(letter)) {
        BadSuffix(' ');
        return;
    }
    const int upper = UpperAscii(letter);
    const int cls = SuffixClassOf(kind);
    // A row names where its attribute may stand: in the operands of instructions (0x10) or in data (0x20).
    const int where = g_Emit.codeFlag ? 0x10 : 0x20;
    for (const AttributeSuffix* row = k_AttributeSuffixes;
         row < k_AttributeSuffixes + kAttributeSuffixRows && row->letter != 0; ++row) {
        if (row->letter == upper && (row->flags & cls) && (row->flags & where)) {
            AsmReadChar();
            g_Tok.token.value = (g_Tok.token.value >> (row->shift & 31)) & row->mask;
            return;
        }
    }
    AsmReadChar();
    if (upper != 'A' && upper != 'C' && upper != 'D' && upper != 'O') {
        BadSuffix(letter);
        return;
    }
    const int fixupKind = AsmReadWidthSuffix(upper);
    s_scan.scannedSuffix.widthKind = fixupKind;
    if (fixupKind < 0 || !k_FixupKinds.check[fixupKind]) {
        BadSuffix(letter);
        return;
    }
    // The conversion checks the class of the value it converts: that of this token.
    const int savedPatchKind = g_Patch.kind;
    g_Patch.kind = kind;
    AsmCallFixupCheck(fixupKind, g_Tok.token);
    g_Patch.kind = savedPatchKind;
}

// ---- identifiers -----------------------------------------------------------------------------------------------

void NoteArmingName(const char* name, size_t length)
{
    if (length == 3 && UpperAscii(name[0]) == 'P' && UpperAscii(name[1]) == 'C') {
        const int third = UpperAscii(name[2]);
        if (third == 'L')
            s_scan.pclArmed = true;
        else if (third == 'H')
            s_scan.pchArmed = true;
    } else if (length == 7 && AsmNameEquals(name, "#define")) {
        g_Tok.hashDefineSeen = 1;
    }
}

// Makes the record prepared at the cursor a real one (kind 40, at its place in the bucket) and applies the
// undefined-name rule.
void LinkPreparedAndApply(SymbolRecord* behind, const ScannedSuffix* suffix = nullptr,
                          const AsmNameHashes* hashes = nullptr)
{
    SymbolRecord* r = AsmLinkPreparedRecord(behind, g_NameStart, hashes);
    s_scan.prepared = nullptr;
    if (!r)
        return;
    g_Tok.lastFoundSymbol = r;
    SetSymbolToken(r);
    ApplyReferenceRule(r, suffix);
}

enum class IdentResult { Done, Rescan };

// Resolves the identifier at g_NameStart into the token.
IdentResult ResolveIdentifier(size_t length, bool statementStart, int* substitutions)
{
    const char* name = g_NameStart;
    if (length == 3 || length == 7)
        NoteArmingName(name, length);
    // The name is hashed once here; every lookup below (keywords, symbols, the link of a new record) takes these.
    const AsmNameHashes hashes = AsmHashNameBoth(name);

    if (KeywordEntry* row = AsmFindKeywordInBucket(name, hashes.bucket)) {
        SetKeywordToken(row);
        g_Tok.resolution = 2;
        if (g_Reader.curChar == '$')
            ApplyDollarSuffix(row->kind);
        return IdentResult::Done;
    }

    SymbolRecord* behind = nullptr;
    SymbolRecord* s = g_TokenizerHooks.findMacroLocal ? g_TokenizerHooks.findMacroLocal(name) : nullptr;
    if (!s)
        s = FindTokenSymbol(name, hashes, g_Tok.refMode == 4, &behind);

    if (s) {
        g_Tok.lastFoundSymbol = s;
        g_Tok.resolution = 1;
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
        if (g_Reader.curChar == '$' && g_Tok.curSymbol == s)
            ApplyDollarSuffix(s->kind);
        return IdentResult::Done;
    }

    // Not defined: a record of kind 40 is prepared around the scanned name.
    auto* r = AsmPreparedRecord();
    r->ClearAsUndefined();
    g_Tok.resolution = 3;
    SetSymbolToken(r);
    if (g_Tok.refMode == 1) {
        s_scan.prepared = r;
        s_scan.preparedBehind = behind;
    } else {
        LinkPreparedAndApply(behind, nullptr, &hashes);
    }
    if (g_Reader.curChar == '$' && g_Tok.token.Kind() == kTokUndefined)
        ApplyDollarSuffix(kSymUndefined);
    return IdentResult::Done;
}

// The current token again, under the mode now in force.
void DeliverAgain()
{
    if (g_Tok.refMode == 1 || !s_scan.tokenIsSymbol || !g_Tok.curSymbol)
        return;
    if (g_Tok.token.Kind() == kTokUndefined && g_Tok.curSymbol == s_scan.prepared &&
        g_Tok.curSymbol != g_Tok.lastFoundSymbol) {
        // Prepared in the statement scan and not linked yet. It is still usable only while nothing was carved
        // from the pool since: the record stands at the cursor.
        if (reinterpret_cast<uint8_t*>(g_Tok.curSymbol) == g_RecordCursor)
            LinkPreparedAndApply(s_scan.preparedBehind, &s_scan.scannedSuffix);
        else
            s_scan.prepared = nullptr;
        return;
    }
    ApplyReferenceRule(g_Tok.curSymbol, &s_scan.scannedSuffix);
}

// One operator, or a single character; the first character is current.
void ScanOperatorOrChar(int c)
{
    AsmReadChar();
    const int n = g_Reader.curChar;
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
            if (g_Reader.curChar == '*') return take(kOpArrowStar);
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
            if (g_Reader.curChar == '=') return take(kOpShrAssign);
            return SetOperatorToken(kOpShr);
        }
        if (n == '=') return take(kOpGreaterEqual);
        return SetOperatorToken(kOpGreater);
    case '<':
        if (n == '<') {
            AsmReadChar();
            if (g_Reader.curChar == '=') return take(kOpShlAssign);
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

}  // namespace tok

using namespace tok;

// ---- tokens ----------------------------------------------------------------------------------------------------

void AsmScanToken()
{
    if (g_Tok.unread) {
        g_Tok.unread = 0;
        DeliverAgain();
        return;
    }
    s_scan.scannedSuffix = ScannedSuffix{};
    // Whether this token starts a statement: '#' and the grave accent (and '.', '$') then start a name, and a
    // TEXTEQU or #DEFINE name is itself the token.
    const bool statementStart = AsmTokenIsLineEnd();
    int substitutions = 0;
    bool afterBlank = false;
    for (;;) {
        afterBlank = SkipBlanks() || afterBlank;
        g_Tok.afterBlank = afterBlank ? 1 : 0;
        const int c = g_Reader.curChar;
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
            if (s_scan.nameOverflow)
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
        case '/': {
            const AsmComment comment = AsmSkipSlashComment();
            if (comment == AsmComment::Line)
                continue;
            if (comment == AsmComment::Block) {
                afterBlank = true;
                continue;
            }
            if (g_Reader.curChar == '=') {
                AsmReadChar();
                SetOperatorToken(kOpDivAssign);
                return;
            }
            SetOperatorToken(kOpDiv);
            return;
        }
        default:
            ScanOperatorOrChar(c);
            return;
        }
    }
}

namespace {

// n reads of plain bytes of the buffered line, at once where the reader's plain case takes them.
void ReadPlainBytes(uint32_t n)
{
    const uint8_t* end = nullptr;
    if (n == 0)
        return;
    if (const uint8_t* run = AsmPlainRunToRead(&end); run != nullptr && static_cast<uint32_t>(end - run) >= n) {
        AsmTakePlain(n);
        return;
    }
    while (n-- > 0)
        AsmReadChar();
}

}  // namespace

void AsmTakeFoundKeyword(KeywordEntry* row, uint32_t blanks, uint32_t length)
{
    if (g_Tok.unread || !AsmTokenIsLineEnd() || length == 0) {
        AsmScanToken();
        return;
    }
    // The steps of AsmScanToken for a statement that starts with a name, in its order: the blanks, the pool's
    // name slot, the name and the character behind it.
    s_scan.scannedSuffix = ScannedSuffix{};
    ReadPlainBytes(blanks);
    g_Tok.afterBlank = blanks != 0 ? 1 : 0;
    if (!BeginName())
        return SetCharToken(-1);
    if (s_scan.nameEnd - g_NameStart <= static_cast<ptrdiff_t>(length)) {
        // The name would fill the pool: the scan's own collection reports it.
        int substitutions = 0;
        const size_t collected = CollectIdentifier();
        if (s_scan.nameOverflow)
            return SetNumberToken(0);
        ResolveIdentifier(collected, true, &substitutions);
        return;
    }
    // The name's bytes are those the reads take: the current character, then the buffered bytes behind it.
    g_NameStart[0] = static_cast<char>(g_Reader.curChar);
    std::memcpy(g_NameStart + 1, g_Reader.fileBuffer + g_Reader.fileBufferPos, length - 1);
    g_NameStart[length] = 0;
    ReadPlainBytes(length - 1);
    AsmReadChar();
    if (length == 3 || length == 7)
        NoteArmingName(g_NameStart, length);
    SetKeywordToken(row);
    g_Tok.resolution = 2;
    if (g_Reader.curChar == '$')
        ApplyDollarSuffix(row->kind);
}

AsmTokenSnapshot AsmSaveToken()
{
    return AsmTokenSnapshot{g_Tok.token,
                            g_Tok.curSymbol,
                            g_Tok.curKeyword,
                            s_scan.tokenIsSymbol,
                            s_scan.scannedSuffix.letter,
                            s_scan.scannedSuffix.widthKind,
                            s_scan.scannedSuffix.bad};
}

void AsmRestoreToken(const AsmTokenSnapshot& snapshot)
{
    g_Tok.token = snapshot.token;
    g_Tok.curSymbol = snapshot.symbol;
    g_Tok.curKeyword = snapshot.keyword;
    s_scan.tokenIsSymbol = snapshot.isSymbol;
    s_scan.scannedSuffix = ScannedSuffix{snapshot.suffixLetter, snapshot.suffixWidthKind, snapshot.suffixBad};
}

void AsmNextToken()
{
    g_Tok.refMode = 1;
    AsmScanToken();
}

void AsmNextDeclToken()
{
    g_Tok.refMode = 2;
    AsmScanToken();
}

void AsmNextTokenMode0()
{
    g_Tok.refMode = 0;
    AsmScanToken();
}

uint32_t AsmParseHexText()
{
    return g_NameStart ? AsmParseHex(g_NameStart) : 0;
}

// ---- state -----------------------------------------------------------------------------------------------------

void AsmResetTokenizerState()
{
    // The scanner modes belong to the callers that set them: they survive the reset.
    const int refMode = g_Tok.refMode;
    const int bracketMode = g_Tok.bracketMode;
    g_Tok = TokenState{};
    g_Tok.refMode = refMode;
    g_Tok.bracketMode = bracketMode;
    s_scan = ScannerState{};
}
