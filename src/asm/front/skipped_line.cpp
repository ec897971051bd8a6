#include "asm/front/skipped_line.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "asm/base/asm_globals.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/front/byte_scan.h"
#include "asm/front/keyword_tables.h"
#include "asm/front/reader.h"
#include "asm/front/tokenizer.h"

namespace {

// The longest word looked at; a longer one is left to the token reads (and to their checks of the pool's room).
constexpr size_t kMaxWord = 64;
// What the cursor gives where the bytes at hand end or cannot be read as plain characters.
constexpr int kUnknown = -2;

// The character the cursor gives for a byte (see LineCursor), one look-up per byte.
constexpr std::array<int16_t, 256> kCharOfByte = [] {
    std::array<int16_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<int16_t>(b == '\n' || b == '\r' ? 10 : b == 0xFF ? kUnknown : b);
    return t;
}();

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
        c = kCharOfByte[*next++];
    }
    // The blanks go by on the bytes themselves: a blank is a plain byte, so only the character after them needs
    // Advance's mapping.
    void SkipBlanks()
    {
        if (c != ' ' && c != '\t')
            return;
        next = AsmSpacesEnd(next, end);
        // The byte found is no space: unless it is a tab, the blanks end here.
        if (next < end && *next != '\t') {
            c = kCharOfByte[*next++];
            return;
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
[[gnu::always_inline]] inline size_t TakeWord(LineCursor& line, char* name)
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

// The bytes of a name of at most eight characters as one word, the first lowest.
uint64_t NameKey(const char* name, size_t length)
{
    uint64_t key = 0;
    for (size_t i = 0; i < length; ++i)
        key |= uint64_t{static_cast<uint8_t>(name[i])} << (8 * i);
    return key;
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

// The names that NameIsPlain found plain in the present run of looks, newest over oldest. A name is kept by its
// bytes, the first lowest (NameKey): only names no longer than a key are kept.
struct PlainNames {
    static constexpr size_t kCount = 4;
    static constexpr size_t kMaxLength = 8;
    uint64_t keys[kCount] = {};
    size_t lengths[kCount] = {};
    size_t used = 0;
    size_t next = 0;

    bool Has(uint64_t key, size_t length) const
    {
        for (size_t i = 0; i < used; ++i)
            if (keys[i] == key && lengths[i] == length)
                return true;
        return false;
    }
    void Add(uint64_t key, size_t length)
    {
        keys[next] = key;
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
// Most lines of a branch ask it (an instruction's first operand): inlined into the look at the line.
[[gnu::always_inline]] inline bool SecondTokenIsPlain(LineCursor& line)
{
    const int c = line.c;
    if (c == 10 || c == ';')
        return true;
    if (IsWordStart(c)) {
        char name[kMaxWord + 1];
        const size_t length = TakeWord(line, name);
        if (length == 0)
            return false;
        const bool keyed = length <= PlainNames::kMaxLength;
        const uint64_t key = keyed ? NameKey(name, length) : 0;
        if (keyed && s_plainNames.Has(key, length))
            return true;
        if (!NameIsPlain(name, AsmHashNameBoth(name)))
            return false;
        if (keyed)
            s_plainNames.Add(key, length);
        return true;
    }
    if (IsDecimal(c))
        return NumberIsPlain(line);
    return IsPlainPunctuation(c);
}

// At the ':' behind a label: true when the skipper would read nothing on the rest of the line that has an effect.
// It reads the token after the ':' as a token within a line (a text name there would be replaced): a keyword ends
// its reading unless it is a conditional directive; a name that is only looked up has it read one more token, as
// a name at the line's start does. A second ':' or a '=' behind the first is left to the token reads. Labels are
// few: kept out of line, so that the look at a common line keeps a small frame.
[[gnu::noinline]] bool LabelRestIsInert(LineCursor& line)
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

// What the skipper makes of a word that starts a line, by the keyword hash alone.
enum class FirstWord : uint8_t {
    EndsLine,     // a keyword after which nothing more of the line is read
    Conditional,  // a directive that the skipper reacts to (or may: left to the token reads)
    Name,         // no keyword, or one read as a name (the anonymous label) or taking a live value
};

// The first words of lines met while skipping, by the keyword hash's answer for them: a branch repeats the same
// few words. An answer holds while the hash's version stays (AsmKeywordHashVersion).
struct FirstWords {
    static constexpr size_t kSlots = 64;
    static constexpr size_t kMaxLength = 8;  // the words a slot holds: their bytes are its key
    struct Slot {
        uint64_t key = 0;
        uint32_t version = 0;
        uint8_t length = 0;  // 0: empty
        FirstWord kind = FirstWord::Name;
        KeywordEntry* row = nullptr;  // the keyword row of the word (of a Conditional word: its directive)
    };
    Slot slots[kSlots];

    static FirstWord Ask(const KeywordEntry* row)
    {
        // A row that the skipper takes for a name (its kind is that of an undefined name, or it is the anonymous
        // label) or that takes a live value is looked at as a name is.
        if (row == nullptr || row->kind == kTokUndefined ||
            (row->kind == kSymEqu && row->handler.liveValue != nullptr) ||
            AsmDirHandlerOf(row) == DirHandler::AsmDefineAnonymousLabel)
            return FirstWord::Name;
        // The same rule as the shapes of AsmMayBeConditionalKeyword: a directive of any class but the plain one.
        if (row->kind == kKwDirective && row->value != 1)
            return FirstWord::Conditional;
        return FirstWord::EndsLine;
    }

    // A word may take either slot of its pair, so that two words of one branch never keep pushing each other out.
    // `version` is the keyword hash's version now (AsmKeywordHashVersion).
    const Slot& Of(uint64_t key, size_t length, uint32_t version)
    {
        Slot* pair = &slots[((key * 0x9E3779B97F4A7C15ull) >> 59) * 2];
        for (int i = 0; i < 2; ++i)
            if (pair[i].key == key && pair[i].length == length && pair[i].version == version)
                return pair[i];
        char name[kMaxLength + 1];
        for (size_t i = 0; i < length; ++i)
            name[i] = static_cast<char>(key >> (8 * i));
        name[length] = 0;
        KeywordEntry* row = AsmFindKeywordInBucket(name, AsmHashName(name));
        // The newer word goes in front; the older one stays in the second slot.
        pair[1] = pair[0];
        pair[0] = Slot{key, version, static_cast<uint8_t>(length), Ask(row), row};
        return pair[0];
    }
};
static_assert(FirstWords::kSlots == 64);  // 32 pairs: the index is the top five bits of the key's product
FirstWords s_firstWords;

// The word at the cursor (its first character is a word start) that starts a line, read as TakeWord reads it;
// *key gets its bytes, the first lowest, when it is no longer than a slot's key.
[[gnu::always_inline]] inline size_t TakeFirstWord(LineCursor& line, uint64_t* key)
{
    const int first = line.c;
    const uint8_t* start = line.next;
    const uint8_t* limit = line.end - start > static_cast<ptrdiff_t>(kMaxWord) ? start + kMaxWord : line.end;
    const uint8_t* p = start;
    while (p < limit && IsWordChar(*p))
        ++p;
    const size_t n = static_cast<size_t>(p - start) + 1;
    if (n > kMaxWord)
        return 0;
    line.next = p;
    line.Advance();
    if (line.c == kUnknown || line.c >= 0x80 || line.c == '$' || (n == 3 && (first | 0x20) == 'p'))
        return 0;
    if (n <= FirstWords::kMaxLength) {
        uint64_t k = static_cast<uint8_t>(first);
        for (size_t i = 1; i < n; ++i)
            k |= uint64_t{start[i - 1]} << (8 * i);
        *key = k;
    }
    return n;
}

// The conditional directive that the last look found at the start of its line, kept for AsmSkippedLineDirective:
// `rest` is where the bytes behind the line's first character `first` begin (null: none kept). The next look, or
// the question itself, ends it, so that it never outlives the buffered bytes it was found on.
struct FoundDirective {
    const uint8_t* rest = nullptr;
    int first = 0;
    KeywordEntry* row = nullptr;
    uint32_t blanks = 0;
    uint32_t length = 0;
};
FoundDirective s_found;

// The line at the cursor (its first character current): true when the skipper may pass over it. Inlined into both
// looks, so that the cursor stays in registers.
[[gnu::always_inline]] inline bool LineIsInert(LineCursor& line)
{
    s_found.rest = nullptr;
    const uint8_t* rest = line.next;
    const int lineFirst = line.c;
    const bool blankFirst = lineFirst == ' ' || lineFirst == '\t';
    line.SkipBlanks();
    const uint8_t* wordRest = line.next;
    const int first = line.c;
    if (first == 10 || first == ';')
        return true;  // an empty line or a comment
    if (!IsWordStart(first))
        return false;
    // Asked before the word is read, so that nothing read of it has to be kept across the call.
    const uint32_t version = AsmKeywordHashVersion();
    uint64_t key = 0;
    const size_t length = TakeFirstWord(line, &key);
    if (length == 0)
        return false;
    if (length <= FirstWords::kMaxLength) {
        // A keyword that starts a statement ends what the skipper reads of the line: it is passed over.
        const FirstWords::Slot& slot = s_firstWords.Of(key, length, version);
        switch (slot.kind) {
        case FirstWord::EndsLine:
            return true;
        case FirstWord::Conditional:
            // The blanks are the first character and the bytes before the word's first character.
            s_found = FoundDirective{rest, lineFirst, slot.row,
                                     blankFirst ? static_cast<uint32_t>(wordRest - rest) : 0,
                                     static_cast<uint32_t>(length)};
            return false;
        case FirstWord::Name:
            break;
        }
    } else if (AsmMayBeConditionalKeyword(first, length)) {
        return false;
    }
    // The first word is no conditional directive. A label ("name:") lets a directive follow on the line; any other
    // name has the skipper read one more token before it passes over the line.
    line.SkipBlanks();
    if (line.c == ':')
        return LabelRestIsInert(line);
    return SecondTokenIsPlain(line);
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
    return LineIsInert(line);
}

KeywordEntry* AsmSkippedLineDirective(uint32_t* blanks, uint32_t* length)
{
    const FoundDirective found = s_found;
    s_found.rest = nullptr;
    // The look was at the line now current when the bytes behind its first character are the next to be read
    // from the buffer, and that character is current: nothing has been read since the look.
    const uint8_t* end = nullptr;
    if (found.rest == nullptr || g_Tok.unread || g_Tok.multiLineMode == 2 || AsmPeekBuffered(&end) != found.rest ||
        g_Reader.curChar != found.first)
        return nullptr;
    *blanks = found.blanks;
    *length = found.length;
    return found.row;
}

bool AsmSkippedLineBytesAreInert(const uint8_t* bytes, const uint8_t* end)
{
    LineCursor line{0, bytes, end};
    line.Advance();
    return LineIsInert(line);
}
