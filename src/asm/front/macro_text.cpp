#include "asm/front/macro_text.h"

#include <array>
#include <cstring>
#include <string_view>

#include "asm/base/asm_globals.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/front/tokenizer.h"
#include "platform/ascii.h"

int g_CollectingMacro = 0;

bool AsmMacroAtLineEnd() { return g_Reader.curChar == 10 || g_Reader.curChar == -1; }

void AsmMacroSkipBlanks()
{
    while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t')
        AsmReadChar();
}

void AsmMacroUnreadSlash()
{
    g_Reader.pushBack.push_back(g_Reader.curChar);
    g_Reader.curChar = '/';
    g_Reader.plainRun = false;
}

void AsmSetLineEndToken()
{
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = 10;
}

namespace {

bool AtLineEnd() { return AsmMacroAtLineEnd(); }
void SkipBlanks() { AsmMacroSkipBlanks(); }

bool IsSpecial(int c)
{
    return c == '!' || c == '\\' || c == '&' || c == '"' || c == '\'' || c == ',' || c == '/' || c == ';' ||
           c == '<' || c == '>';
}

// The longest text an argument or a body may have: what the input-frame area or the pool could still hold.
size_t TextRoom()
{
    const size_t pool = AsmPoolRoom();
    return pool < kFrameAreaSize ? pool : static_cast<size_t>(kFrameAreaSize);
}

void Append(std::string* text, int c)
{
    if (text->size() >= TextRoom()) {
        AsmFatal(msg::Buffer_Over);
        return;
    }
    text->push_back(static_cast<char>(c));
}

// Reads the identifier at the current character (possibly empty) into `word`, replacing its text.
void ReadWordInto(std::string& word)
{
    word.clear();
    while (AsmIsMacroWordChar(g_Reader.curChar)) {
        word.push_back(static_cast<char>(g_Reader.curChar));
        // The word characters that follow in the buffered line are read at once, and with them the character
        // after them when it is a plain byte too (no word character then: the word ends there).
        const uint8_t* end = nullptr;
        if (const uint8_t* run = AsmPlainRun(&end)) {
            size_t n = 0;
            while (run + n < end && k_ReaderPlainByte[run[n]] && AsmIsMacroWordChar(run[n]))
                ++n;
            if (n > 0) {
                word.append(reinterpret_cast<const char*>(run), n);
                const bool next = run + n < end && k_ReaderPlainByte[run[n]];
                AsmTakePlain(static_cast<uint32_t>(n) + (next ? 1 : 0));
                if (next)
                    continue;
            }
        }
        AsmReadChar();
    }
}

// The identifier at the current character (possibly empty).
std::string ReadWord()
{
    std::string word;
    ReadWordInto(word);
    return word;
}

// A name compared with a parameter: a leading '#', '`', '$' or '.' is not part of it.
bool HasParamPrefix(std::string_view word)
{
    return !word.empty() && (word[0] == '#' || word[0] == '`' || word[0] == '$' || word[0] == '.');
}

}  // namespace

namespace {

constexpr int kMacroWordClasses = kCharDigit | kCharLetter | kCharStatementStart | kCharDbcsLead;

// A byte of a buffered line: never the byte 0xFF, which alone reads as the end of input (-1).
bool IsWordByte(uint8_t b) { return (AsmCharClass(b) & kMacroWordClasses) != 0; }

// The current character and the plain bytes after it in the buffered line, for the readers below that take the
// common case of a line by pointer: the reads would deliver these bytes as they stand, each meaning what it means
// to the character loops, and only a line end (or the end of the buffer) stops them.
struct BufferedLine {
    const uint8_t* first = nullptr;  // the current character
    const uint8_t* stop = nullptr;   // behind the last plain byte
    bool lineEnds = false;           // the read behind them gives a line end (not something only the reader knows)

    // False when the next read is not plain or the current character is not the byte before it.
    bool Open()
    {
        const uint8_t* end = nullptr;
        const uint8_t* const run = AsmPlainRun(&end);
        if (run == nullptr || run == g_Reader.fileBuffer || !k_ReaderPlainByte[run[-1]] ||
            static_cast<int8_t>(run[-1]) != g_Reader.curChar)
            return false;
        first = run - 1;
        stop = run + AsmPlainRunLength(run, end);
        lineEnds = stop < end && (*stop == '\n' || *stop == '\r');
        return true;
    }
    // Reads up to p, which becomes current: a byte of the run, or at stop the read behind it.
    void ReadUpTo(const uint8_t* p) const
    {
        if (p < stop) {
            AsmTakePlain(static_cast<uint32_t>(p - first));
        } else {
            AsmTakePlain(static_cast<uint32_t>(stop - first - 1));
            AsmReadChar();
        }
    }
};

}  // namespace

bool AsmIsMacroWordChar(int c)
{
    if (c == -1)
        return false;
    return (AsmCharClass(c) & kMacroWordClasses) != 0;
}

bool AsmMacroEscape(std::string* out)
{
    if (!IsSpecial(g_Reader.curChar))
        return false;
    Append(out, g_Reader.curChar);
    AsmReadChar();
    return true;
}

void AsmSkipContinuation(int error)
{
    while (g_Reader.curChar != 10) {
        if (g_Reader.curChar == -1) {
            AsmFatal(error);
            return;
        }
        AsmReadChar();
    }
    AsmReadChar();
}

std::string AsmCollectMacroArg(int open, int close, int error, int mode, bool keepBrackets)
{
    std::string text;
    if (g_Reader.curChar == open) {
        if (keepBrackets)
            Append(&text, open);
        AsmReadChar();
        int depth = 0;
        for (;;) {
            const int c = g_Reader.curChar;
            if (AtLineEnd()) {
                AsmFatal(error);
                return text;
            }
            AsmReadChar();
            if (c == kMacroEscape) {
                AsmMacroEscape(&text);
                continue;
            }
            if (c == open) {
                ++depth;
            } else if (c == close) {
                if (depth == 0) {
                    if (keepBrackets)
                        Append(&text, close);
                    return text;
                }
                --depth;
            }
            Append(&text, c);
        }
    }
    if (mode == kMacroArgIdentifier) {
        text = ReadWord();
        if (text.empty())
            AsmFatal(error);
        return text;
    }
    for (;;) {
        const int c = g_Reader.curChar;
        if (AtLineEnd() || c == ' ' || c == '\t' || c == ',' || c == ';')
            return text;
        if (mode == kMacroArgWordOrClose && c == close)
            return text;
        if (c == kMacroEscape) {
            AsmReadChar();
            AsmMacroEscape(&text);
            continue;
        }
        if (c == kMacroContinue) {
            AsmSkipContinuation(error);
            continue;
        }
        if (c == '/') {
            // "//" ends the word and the statement: the comment is read up to the line end, which stays current.
            const AsmComment comment = AsmSkipSlashComment();
            if (comment == AsmComment::Line)
                return text;
            if (comment == AsmComment::None)
                Append(&text, '/');
            continue;
        }
        Append(&text, c);
        AsmReadChar();
    }
}

namespace {

// The common parameter list, names separated by commas and blanks up to the line end, read by pointer over the
// buffered line as the general reader would read it; false, with nothing read, for anything else (a qualifier, a
// comment, a character that is no name, a line that goes on past the buffer, more than 255 names).
bool ParsePlainParams(std::vector<MacroParam>& params)
{
    BufferedLine line;
    if (!line.Open() || !line.lineEnds)
        return false;
    for (const uint8_t* p = line.first; p < line.stop;) {
        if (*p == ' ' || *p == '\t' || *p == ',') {
            ++p;
            continue;
        }
        if (!IsWordByte(*p) || params.size() == 255) {
            params.clear();
            return false;
        }
        const uint8_t* const name = p;
        while (p < line.stop && IsWordByte(*p))
            ++p;
        params.push_back(MacroParam{std::string(name, p), kMacroParamPlain, std::string()});
    }
    line.ReadUpTo(line.stop);
    return true;
}

}  // namespace

void AsmParseMacroParams(std::vector<MacroParam>* list)
{
    std::vector<MacroParam>& params = *list;
    params.clear();
    if (ParsePlainParams(params))
        return;
    for (;;) {
        SkipBlanks();
        if (AtLineEnd() || g_Reader.curChar == ';')
            break;
        if (g_Reader.curChar == '/') {
            if (AsmSkipSlashComment() == AsmComment::None)
                AsmFatal(msg::Macro_Error);
            continue;
        }
        if (g_Reader.curChar == ',') {
            AsmReadChar();
            continue;
        }
        MacroParam p;
        p.name = ReadWord();
        if (p.name.empty() || params.size() >= 255) {
            AsmFatal(msg::Macro_Error);
            return;
        }
        SkipBlanks();
        bool last = false;
        if (g_Reader.curChar == ':') {
            AsmReadChar();
            SkipBlanks();
            if (g_Reader.curChar == '=') {
                AsmReadChar();
                SkipBlanks();
                p.type = kMacroParamDefault;
                if (g_Reader.curChar == kMacroOpen)
                    p.defaultText = AsmCollectMacroArg(kMacroOpen, kMacroClose, msg::Macro_Error, kMacroArgWord);
                else
                    p.defaultText = AsmCollectMacroArg(0, 0, msg::Macro_Error, kMacroArgWord);
            } else {
                const std::string q = ReadWord();
                if (AsciiEqualNoCase(q, "REQ")) {
                    p.type = kMacroParamReq;
                } else if (AsciiEqualNoCase(q, "VARARG")) {
                    p.type = kMacroParamVararg;
                    last = true;
                } else {
                    AsmFatal(msg::Macro_Error);
                    return;
                }
            }
        }
        params.push_back(std::move(p));
        if (last)
            break;
    }
    SkipBlanks();
    if (g_Reader.curChar == ';' || g_Reader.curChar == '/') {
        // A comment may close the line.
        if (g_Reader.curChar == ';')
            AsmSkipLine();
        else if (AsmSkipSlashComment() == AsmComment::None)
            AsmFatal(msg::Macro_Error);
        SkipBlanks();
    }
    if (!AtLineEnd())
        AsmFatal(msg::Macro_Error);
}

namespace {

// The body under construction.
struct BodyWriter {
    std::vector<uint8_t>& bytes;
    size_t limit = 0;

    void Put(int c)
    {
        if (bytes.size() < limit) [[likely]]
            bytes.push_back(static_cast<uint8_t>(c));
        else
            AsmFatal(msg::Buffer_Over);
    }
    void PutText(std::string_view text)
    {
        if (bytes.size() + text.size() <= limit) {
            bytes.insert(bytes.end(), text.begin(), text.end());
            return;
        }
        for (char c : text)
            Put(static_cast<unsigned char>(c));
    }
};

// The collector's state between the characters of a body.
struct BodyScan {
    const std::vector<MacroParam>& params;
    BodyWriter out;
    int nesting = 0;    // bodies opened inside this one and not yet closed
    int wordIndex = 0;  // words read so far on the line
    int quote = 0;      // the quote of an open string on the line, or 0
    size_t lineStart = 0;
};

// Copies a comment that starts at the current character (';' or the '/' of "//" already taken into the body)
// up to the line end, which stays current.
void CopyLineComment(BodyWriter& out)
{
    while (!AtLineEnd()) {
        out.Put(g_Reader.curChar);
        AsmReadChar();
    }
}

// After "/*" was copied: copies up to and including "*/".
void CopyBlockComment(BodyWriter& out)
{
    int previous = 0;
    for (;;) {
        if (g_Reader.curChar == -1) {
            AsmFatal(msg::Macro_Error);
            return;
        }
        const int c = g_Reader.curChar;
        out.Put(c);
        AsmReadChar();
        if (previous == '*' && c == '/')
            return;
        previous = c;
    }
}

// The number of the parameter that a body word names (its prefix, if any, left out), or 0.
inline int ParamNumber(const std::vector<MacroParam>& params, std::string_view word)
{
    const size_t count = params.size();
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = params[i].name;
        if (name.size() == word.size() && AsciiEqualNoCase(word, name))
            return static_cast<int>(i + 1);
    }
    return 0;
}

// The next word of a body line: counts the bodies that it opens or closes. True for the ENDM that closes this body.
inline bool WordEndsBody(BodyScan& scan, std::string_view word)
{
    const int index = scan.wordIndex++;
    if (index == 0) {
        if (AsciiEqualNoCase(word, "ENDM")) {
            if (scan.nesting == 0)
                return true;
            --scan.nesting;
        } else if (AsciiEqualNoCase(word, "REPEAT") || AsciiEqualNoCase(word, "FOR") ||
                   AsciiEqualNoCase(word, "FORC")) {
            ++scan.nesting;
        }
    } else if (index == 1 && (AsciiEqualNoCase(word, "MACRO") || AsciiEqualNoCase(word, "EXPAND"))) {
        ++scan.nesting;
    }
    return false;
}

// A body word other than the closing ENDM goes in as it stands, or as the marker of the parameter it names (a
// leading '#', '`', '$' or '.' stays in front of the marker: #N is the immediate of the argument). True for a
// parameter: a '&' right after it joins it to what follows and is dropped.
bool PutWord(BodyScan& scan, std::string_view word)
{
    const bool prefixed = HasParamPrefix(word);
    const int n = ParamNumber(scan.params, word.substr(prefixed ? 1 : 0));
    if (n == 0) {
        scan.out.PutText(word);
        return false;
    }
    if (prefixed)
        scan.out.Put(word[0]);
    scan.out.Put(0);
    scan.out.Put(n);
    return true;
}

// The bytes that a body line treats as more than text: quotes, comments, escapes and joins.
constexpr std::array<bool, 256> kBodyMarkBytes = [] {
    std::array<bool, 256> marks{};
    for (const uint8_t c : {'"', '\'', ';', '/', '!', '&'})
        marks[c] = true;
    return marks;
}();

// The plain case of a body line, which is most of every body: the current character and the plain bytes after it
// in the buffered line are collected by pointer. The bytes are delivered as they stand and only a line end stops
// the run, so each character means here what it means to the character loop below, which this does as it would,
// with the same state. It stops, leaving the character at which it stopped current, at the end of the line (read),
// after the closing ENDM's word (true), or before what needs the reader: a block comment, and a word, comment or
// escape that reaches the end of the buffer before its line end. A body near its limit is left to the loop, which
// reports the overflow at its byte; within the run the body grows by at most two bytes a character.
bool CollectPlainStretch(BodyScan& scan)
{
    BufferedLine line;
    if (!line.Open())
        return false;
    const uint8_t* const first = line.first;
    const uint8_t* const stop = line.stop;
    const bool lineEnds = line.lineEnds;
    std::vector<uint8_t>& bytes = scan.out.bytes;
    const size_t base = bytes.size();
    const size_t room = 2 * static_cast<size_t>(stop - first);
    if (base + room > scan.out.limit)
        return false;
    bytes.resize(base + room);
    uint8_t* w = bytes.data() + base;
    const uint8_t* p = first;
    // The rest of a string up to its closing quote, or up to the line end, goes in as it stands.
    auto copyString = [&] {
        const auto* close = static_cast<const uint8_t*>(std::memchr(p, scan.quote, static_cast<size_t>(stop - p)));
        const uint8_t* const to = close != nullptr ? close + 1 : stop;
        std::memcpy(w, p, static_cast<size_t>(to - p));
        w += to - p;
        p = to;
        if (close != nullptr)
            scan.quote = 0;
    };
    if (scan.quote != 0)
        copyString();
    bool ends = false;
    while (p < stop) {
        const uint8_t c = *p;
        if (c == ' ' || (!kBodyMarkBytes[c] && !IsWordByte(c))) {  // blanks first: most of a body's bytes
            *w++ = c;
            ++p;
            continue;
        }
        if (c == '"' || c == '\'') {
            scan.quote = c;
            *w++ = c;
            ++p;
            copyString();
            continue;
        }
        const uint8_t* const next = p + 1;
        // The character read after c (a line end behind the last one, once lineEnds says so).
        const int after = next < stop ? static_cast<int8_t>(*next) : 10;
        if (c == ';' || (c == '/' && after == '/')) {
            if (!lineEnds)
                break;
            while (p < stop)
                *w++ = *p++;
            continue;
        }
        if (c == '/' || c == kMacroEscape || c == kMacroJoin) {
            if ((next == stop && !lineEnds) || (c == '/' && after == '*'))
                break;
            if (c == '/') {
                *w++ = c;
            } else if (c == kMacroEscape) {
                if (IsSpecial(after)) {
                    *w++ = *next;
                    ++p;
                }
            } else if (!AsmIsMacroWordChar(after)) {
                *w++ = c;
            }
            ++p;
            continue;
        }
        const uint8_t* e = next;
        while (e < stop && IsWordByte(*e))
            ++e;
        if (e == stop && !lineEnds)
            break;
        const std::string_view word(reinterpret_cast<const char*>(p), static_cast<size_t>(e - p));
        if (WordEndsBody(scan, word)) {
            p = e;
            ends = true;
            break;
        }
        const bool prefixed = HasParamPrefix(word);
        if (const int n = ParamNumber(scan.params, word.substr(prefixed ? 1 : 0))) {
            if (prefixed)
                *w++ = c;
            *w++ = 0;
            *w++ = static_cast<uint8_t>(n);
            p = e < stop && *e == kMacroJoin ? e + 1 : e;
        } else {
            while (p < e)
                *w++ = *p++;
        }
    }
    bytes.resize(static_cast<size_t>(w - bytes.data()));
    line.ReadUpTo(p);
    return ends;
}

// Closes the body at an ENDM: the blanks before it go; a line end before it becomes a blank unless `loop`. Then
// the rest of the ENDM line, which may hold a comment only.
void CloseBody(BodyWriter& out, size_t lineStart, bool loop)
{
    out.bytes.resize(lineStart);
    while (!out.bytes.empty() && (out.bytes.back() == ' ' || out.bytes.back() == '\t'))
        out.bytes.pop_back();
    if (!loop && !out.bytes.empty() && out.bytes.back() == '\n')
        out.bytes.back() = ' ';
    out.bytes.push_back(0);
    out.bytes.push_back(0);
    while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t')
        AsmReadChar();
    if (g_Reader.curChar == ';')
        AsmSkipLine();
    else if (g_Reader.curChar == '/' && AsmSkipSlashComment() == AsmComment::None)
        AsmFatal(msg::Macro_Error);
    while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t')
        AsmReadChar();
    if (!AtLineEnd())
        AsmFatal(msg::Macro_Error);
}

}  // namespace

bool AsmCollectMacroBody(std::vector<uint8_t>* body, const std::vector<MacroParam>& params, size_t limit,
                         bool lineEndCurrent, bool loop)
{
    struct Collecting {
        Collecting() { g_CollectingMacro = 1; }
        ~Collecting() { g_CollectingMacro = 0; }
    } collecting;

    body->clear();
    body->reserve(std::min<size_t>(limit, 512));  // most bodies are a few short lines: no growth on the way
    BodyScan scan{params, BodyWriter{*body, limit}};
    BodyWriter& out = scan.out;
    if (g_Reader.curChar == -1) {
        AsmFatal(msg::Macro_Error);
        return false;
    }
    if (lineEndCurrent)
        AsmReadChar();  // past the end of the definition line
    std::string word;  // the word at hand, its buffer kept from word to word
    for (;;) {
        if (CollectPlainStretch(scan)) {
            CloseBody(out, scan.lineStart, loop);
            return true;
        }
        const int c = g_Reader.curChar;
        if (c == -1) {
            AsmFatal(msg::Macro_Error);
            body->clear();
            return false;
        }
        if (c == 10) {
            out.Put('\n');
            scan.lineStart = out.bytes.size();
            scan.wordIndex = 0;
            scan.quote = 0;
            AsmReadChar();
            continue;
        }
        if (scan.quote != 0) {
            out.Put(c);
            if (c == scan.quote)
                scan.quote = 0;
            AsmReadChar();
            continue;
        }
        if (c == '"' || c == '\'') {
            scan.quote = c;
            out.Put(c);
            AsmReadChar();
            continue;
        }
        if (c == ';') {
            CopyLineComment(out);
            continue;
        }
        if (c == '/') {
            out.Put(c);
            AsmReadChar();
            if (g_Reader.curChar == '/') {
                CopyLineComment(out);
            } else if (g_Reader.curChar == '*') {
                out.Put('*');
                AsmReadChar();
                CopyBlockComment(out);
            }
            continue;
        }
        if (c == kMacroEscape) {
            AsmReadChar();
            if (IsSpecial(g_Reader.curChar)) {
                out.Put(g_Reader.curChar);
                AsmReadChar();
            }
            continue;
        }
        if (c == kMacroJoin) {
            AsmReadChar();
            if (!AsmIsMacroWordChar(g_Reader.curChar))
                out.Put(c);
            continue;
        }
        if (!AsmIsMacroWordChar(c)) {
            out.Put(c);
            AsmReadChar();
            continue;
        }
        ReadWordInto(word);
        if (WordEndsBody(scan, word)) {
            CloseBody(out, scan.lineStart, loop);
            return true;
        }
        if (PutWord(scan, word) && g_Reader.curChar == kMacroJoin)
            AsmReadChar();
    }
}

std::vector<uint8_t> AsmCollectMacroBody(const std::vector<MacroParam>& params, size_t limit, bool lineEndCurrent,
                                         bool loop)
{
    std::vector<uint8_t> body;
    AsmCollectMacroBody(&body, params, limit, lineEndCurrent, loop);
    return body;
}
