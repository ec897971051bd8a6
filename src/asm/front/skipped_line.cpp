#include "asm/front/skipped_line.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "asm/base/asm_globals.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/front/keyword_tables.h"
#include "asm/front/reader.h"
#include "asm/front/tokenizer.h"

namespace {

// The longest word looked at; a longer one is left to the token reads (and to their checks of the pool's room).
constexpr size_t kMaxWord = 64;
// What the cursor gives where the bytes at hand end or cannot be read as plain characters.
constexpr int kUnknown = -2;

// The line as the reader will deliver it, one character at a time without reading it: the current character,
// then the buffered bytes. A line end (LF, CR) is 10; past the bytes at hand, at a byte 0xFF (a blank or the end
// of input) and at the end of input itself the character is kUnknown.
struct LineCursor {
    int c;
    const uint8_t* next;
    const uint8_t* end;

    void Advance()
    {
        if (next >= end) {
            c = kUnknown;
            return;
        }
        const uint8_t b = *next++;
        c = b == '\n' || b == '\r' ? 10 : b == 0xFF ? kUnknown : b;
    }
    // The blanks go by on the bytes themselves: a blank is a plain byte, so only the character after them needs
    // Advance's mapping.
    void SkipBlanks()
    {
        if (c != ' ' && c != '\t')
            return;
        // Blanks in a source are mostly runs of spaces: eight at a time while they last.
        if constexpr (std::endian::native == std::endian::little) {
            constexpr uint64_t kSpaces = 0x2020202020202020ull;
            while (end - next >= 8) {
                uint64_t word;
                std::memcpy(&word, next, 8);
                if (const uint64_t other = word ^ kSpaces; other != 0) {
                    next += std::countr_zero(other) / 8;  // the first byte in memory is the lowest
                    break;
                }
                next += 8;
            }
        }
        while (next < end && (*next == ' ' || *next == '\t'))
            ++next;
        Advance();
    }
};

// Characters below 0x80 of a class; a byte 0x80 and above may be a lead byte and is never taken for granted.
bool IsAscii(int c) { return c >= 0 && c < 0x80; }
bool IsWordStart(int c) { return IsAscii(c) && (AsmCharClass(c) & kCharLetter) != 0; }
bool IsWordChar(int c) { return IsAscii(c) && (AsmCharClass(c) & (kCharLetter | kCharDigit)) != 0; }
bool IsDecimal(int c) { return c >= '0' && c <= '9'; }
bool IsHexChar(int c) { return IsDecimal(c) || (IsAscii(c) && (AsmCharClass(c) & kCharHexDigit) != 0); }
// Whether c, behind a number, cannot belong to it (as the number scanner decides) and is known.
bool EndsNumber(int c) { return IsAscii(c) && (AsmCharClass(c) & (kCharDigit | kCharLetter)) == 0; }

// Reads the word at the cursor (its first character is a word start), keeping it in name[] when name is not null.
// Returns its length, or 0 when the word does not end within the bytes at hand, runs on into a byte 0x80 or above,
// is too long to be looked at, or is a word that the scanner treats as more than a name: "PCL" and "PCH" arm the
// next number with an H suffix, and a '$' behind a word is a suffix that converts or reports.
size_t TakeWord(LineCursor& line, char* name)
{
    const int first = line.c;
    if (name != nullptr)
        name[0] = static_cast<char>(first);
    // The rest of the word on the bytes themselves: a word character is a plain byte below 0x80, which Advance
    // would deliver as it is.
    size_t n = 1;
    const uint8_t* p = line.next;
    for (; p < line.end && IsWordChar(*p); ++p, ++n) {
        if (n == kMaxWord)
            return 0;
        if (name != nullptr)
            name[n] = static_cast<char>(*p);
    }
    line.next = p;
    line.Advance();
    if (line.c == kUnknown || line.c >= 0x80 || line.c == '$' || (n == 3 && (first | 0x20) == 'p'))
        return 0;
    if (name != nullptr)
        name[n] = 0;
    return n;
}

// Whether a name, scanned where it is not the first token of a statement, would only be looked up: a TEXTEQU or
// #DEFINE name is expanded into the line, a LOCAL name of a running macro may be either, and a register row whose
// value lives elsewhere takes that value. `hashes` are the name's (AsmHashNameBoth).
bool NameIsPlain(const char* name, const AsmNameHashes& hashes)
{
    if (const KeywordEntry* row = AsmFindKeywordInBucket(name, hashes.bucket))
        return !(row->kind == kSymEqu && row->handler.liveValue != nullptr);
    if (g_TokenizerHooks.findMacroLocal != nullptr && g_TokenizerHooks.findMacroLocal(name) != nullptr)
        return false;
    SymbolNameCursor cursor;
    for (const SymbolRecord* s = AsmFirstSymbolNamedHashed(name, hashes, &cursor); s != nullptr;
         s = AsmNextSymbolNamed(&cursor))
        if (s->kind == kSymTextEqu || s->kind == kSymDefine)
            return false;
    return true;
}

// The names that NameIsPlain found plain in the present run of looks, newest over oldest.
struct PlainNames {
    static constexpr size_t kCount = 4;
    char names[kCount][kMaxWord + 1];
    size_t lengths[kCount] = {};
    size_t used = 0;
    size_t next = 0;

    bool Has(const char* name, size_t length) const
    {
        for (size_t i = 0; i < used; ++i)
            if (lengths[i] == length && std::memcmp(names[i], name, length) == 0)
                return true;
        return false;
    }
    void Add(const char* name, size_t length)
    {
        std::memcpy(names[next], name, length);
        lengths[next] = length;
        next = (next + 1) % kCount;
        used = used < kCount ? used + 1 : kCount;
    }
};
PlainNames s_plainNames;

// A number that the scanner reads without a report: decimal digits that cannot exceed 32 bits, or 0x and up to
// eight hex digits, followed by a character that is no part of a number.
bool NumberIsPlain(LineCursor& line)
{
    size_t n = 0;
    if (line.c == '0') {
        line.Advance();
        if ((line.c | 0x20) == 'x') {
            line.Advance();
            while (IsHexChar(line.c) && n <= 8) {
                ++n;
                line.Advance();
            }
            return n >= 1 && n <= 8 && EndsNumber(line.c);
        }
        n = 1;
    }
    while (IsDecimal(line.c) && n <= 9) {
        ++n;
        line.Advance();
    }
    return n <= 9 && EndsNumber(line.c);
}

// Characters that the scanner turns into an operator or a character token and nothing else.
bool IsPlainPunctuation(int c)
{
    switch (c) {
    case ',': case '#': case '(': case ')': case '[': case ']': case '{': case '}': case '+': case '-':
    case '<': case '>': case '=': case '!': case '&': case '|': case '^': case '~': case '%': case '.':
    case '$': case '"': case '?':
        return true;
    default:
        return false;
    }
}

// Whether a word is a keyword after which the skipper reads nothing more of the line: any keyword row but a
// conditional directive (its caller has ruled those out), the anonymous label (the skipper looks past a ':' behind
// it) and a register row whose value lives elsewhere (reading it takes that value: left to the token reads).
bool KeywordEndsLine(const char* name, const AsmNameHashes& hashes)
{
    const KeywordEntry* row = AsmFindKeywordInBucket(name, hashes.bucket);
    return row != nullptr && !(row->kind == kSymEqu && row->handler.liveValue != nullptr) &&
           AsmDirHandlerOf(row) != DirHandler::AsmDefineAnonymousLabel;
}

// The token at the cursor, not the first of its statement: true when reading it has no effect beyond the token.
bool SecondTokenIsPlain(LineCursor& line)
{
    const int c = line.c;
    if (c == 10 || c == ';')
        return true;
    if (IsWordStart(c)) {
        char name[kMaxWord + 1];
        const size_t length = TakeWord(line, name);
        if (length == 0)
            return false;
        if (s_plainNames.Has(name, length))
            return true;
        if (!NameIsPlain(name, AsmHashNameBoth(name)))
            return false;
        s_plainNames.Add(name, length);
        return true;
    }
    if (IsDecimal(c))
        return NumberIsPlain(line);
    return IsPlainPunctuation(c);
}

// At the ':' behind a label: true when the skipper would read nothing on the rest of the line that has an effect.
// It reads the token after the ':' as a token within a line (a text name there would be replaced): a keyword ends
// its reading unless it is a conditional directive; a name that is only looked up has it read one more token, as
// a name at the line's start does. A second ':' or a '=' behind the first is left to the token reads.
bool LabelRestIsInert(LineCursor& line)
{
    line.Advance();
    if (line.c == ':' || line.c == '=')
        return false;
    line.SkipBlanks();
    if (line.c == 10 || line.c == ';')
        return true;
    if (!IsWordStart(line.c))
        return false;
    const int first = line.c;
    char name[kMaxWord + 1];
    const size_t length = TakeWord(line, name);
    if (length == 0 || AsmMayBeConditionalKeyword(first, length))
        return false;
    // One hash of the name serves both lookups.
    const AsmNameHashes hashes = AsmHashNameBoth(name);
    if (KeywordEndsLine(name, hashes))
        return true;
    if (!NameIsPlain(name, hashes))
        return false;
    line.SkipBlanks();
    return line.c != ':' && SecondTokenIsPlain(line);
}

}  // namespace

void AsmSkippedLinesBegin()
{
    s_plainNames.used = 0;
    s_plainNames.next = 0;
}

bool AsmSkippedLineIsInert()
{
    if (g_Tok.unread || g_Tok.multiLineMode == 2)
        return false;
    const uint8_t* end = nullptr;
    const uint8_t* rest = AsmPeekBuffered(&end);
    if (rest == nullptr || g_Reader.curChar == -1)
        return false;
    // The token reads write the names into the pool; where it may be short of room, they report that.
    if (AsmPoolRoom() < SymbolRecord::kHeaderSize + 2 * kMaxWord)
        return false;
    LineCursor line{g_Reader.curChar, rest, end};
    line.SkipBlanks();
    const int first = line.c;
    if (first == 10 || first == ';')
        return true;  // an empty line or a comment
    if (!IsWordStart(first))
        return false;
    const size_t length = TakeWord(line, nullptr);
    if (length == 0 || AsmMayBeConditionalKeyword(first, length))
        return false;
    // The first word is no conditional directive. A label ("name:") lets a directive follow on the line; any other
    // name has the skipper read one more token before it passes over the line.
    line.SkipBlanks();
    if (line.c == ':')
        return LabelRestIsInert(line);
    return SecondTokenIsPlain(line);
}
