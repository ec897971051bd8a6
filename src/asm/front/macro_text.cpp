#include "asm/front/macro_text.h"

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
const char* ParamComparable(const std::string& word)
{
    const char* p = word.c_str();
    if (*p == '#' || *p == '`' || *p == '$' || *p == '.')
        ++p;
    return p;
}

}  // namespace

bool AsmIsMacroWordChar(int c)
{
    if (c == -1)
        return false;
    return (AsmCharClass(c) & (kCharDigit | kCharLetter | kCharStatementStart | kCharDbcsLead)) != 0;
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

std::vector<MacroParam> AsmParseMacroParams()
{
    std::vector<MacroParam> params;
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
            return params;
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
                    return params;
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
    return params;
}

namespace {

// The body under construction.
struct BodyWriter {
    std::vector<uint8_t> bytes;
    size_t limit = 0;

    void Put(int c)
    {
        if (bytes.size() >= limit) {
            AsmFatal(msg::Buffer_Over);
            return;
        }
        bytes.push_back(static_cast<uint8_t>(c));
    }
    void PutText(const std::string& text)
    {
        if (bytes.size() + text.size() <= limit) {
            bytes.insert(bytes.end(), text.begin(), text.end());
            return;
        }
        for (char c : text)
            Put(static_cast<unsigned char>(c));
    }
};

// A blank is current in the body: it and the blanks after it in the buffered line go into the body at once, and
// the last of them becomes current (the loop takes it as any other character). Returns false when there is no such
// run, or when the body's limit falls within it (the loop reports it at its byte).
bool TakeBlankRun(BodyWriter& out)
{
    const uint8_t* end = nullptr;
    const uint8_t* run = AsmPlainRun(&end);
    if (run == nullptr)
        return false;
    size_t n = 0;
    while (run + n < end && (run[n] == ' ' || run[n] == '\t'))
        ++n;
    if (n == 0 || out.bytes.size() + n > out.limit)
        return false;
    out.bytes.push_back(static_cast<uint8_t>(g_Reader.curChar));
    out.bytes.insert(out.bytes.end(), run, run + n - 1);
    AsmTakePlain(static_cast<uint32_t>(n));
    return true;
}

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

int ParamNumber(const std::vector<MacroParam>& params, const std::string& word)
{
    const char* from = ParamComparable(word);
    const std::string_view name(from, word.size() - static_cast<size_t>(from - word.c_str()));
    for (size_t i = 0; i < params.size(); ++i)
        if (AsciiEqualNoCase(name, params[i].name))
            return static_cast<int>(i + 1);
    return 0;
}

// Closes the body at an ENDM: the blanks before it go; a line end before it becomes a blank unless `loop`.
void CloseBody(BodyWriter& out, size_t lineStart, bool loop)
{
    out.bytes.resize(lineStart);
    while (!out.bytes.empty() && (out.bytes.back() == ' ' || out.bytes.back() == '\t'))
        out.bytes.pop_back();
    if (!loop && !out.bytes.empty() && out.bytes.back() == '\n')
        out.bytes.back() = ' ';
    out.bytes.push_back(0);
    out.bytes.push_back(0);
}

}  // namespace

std::vector<uint8_t> AsmCollectMacroBody(const std::vector<MacroParam>& params, size_t limit, bool lineEndCurrent,
                                         bool loop)
{
    struct Collecting {
        Collecting() { g_CollectingMacro = 1; }
        ~Collecting() { g_CollectingMacro = 0; }
    } collecting;

    BodyWriter out;
    out.limit = limit;
    out.bytes.reserve(std::min<size_t>(limit, 512));  // most bodies are a few short lines: no growth on the way
    if (g_Reader.curChar == -1) {
        AsmFatal(msg::Macro_Error);
        return {};
    }
    if (lineEndCurrent)
        AsmReadChar();  // past the end of the definition line
    int nesting = 0;
    int wordIndex = 0;
    int quote = 0;
    size_t lineStart = 0;
    std::string word;  // the word at hand, its buffer kept from word to word
    for (;;) {
        const int c = g_Reader.curChar;
        if (c == -1) {
            AsmFatal(msg::Macro_Error);
            return {};
        }
        if (c == 10) {
            out.Put('\n');
            lineStart = out.bytes.size();
            wordIndex = 0;
            quote = 0;
            AsmReadChar();
            continue;
        }
        if (quote != 0) {
            out.Put(c);
            if (c == quote)
                quote = 0;
            AsmReadChar();
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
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
            if ((c == ' ' || c == '\t') && TakeBlankRun(out))
                continue;
            out.Put(c);
            AsmReadChar();
            continue;
        }
        ReadWordInto(word);
        const int index = wordIndex++;
        if (index == 0) {
            if (AsciiEqualNoCase(word, "ENDM")) {
                if (nesting == 0) {
                    CloseBody(out, lineStart, loop);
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
                    return std::move(out.bytes);
                }
                --nesting;
            } else if (AsciiEqualNoCase(word, "REPEAT") || AsciiEqualNoCase(word, "FOR") ||
                       AsciiEqualNoCase(word, "FORC")) {
                ++nesting;
            }
        } else if (index == 1 && (AsciiEqualNoCase(word, "MACRO") || AsciiEqualNoCase(word, "EXPAND"))) {
            ++nesting;
        }
        if (const int n = ParamNumber(params, word)) {
            // A leading '#', '`', '$' or '.' stays in front of the argument (#N is the immediate of the argument).
            if (ParamComparable(word) != word.c_str())
                out.Put(word[0]);
            out.Put(0);
            out.Put(n);
            if (g_Reader.curChar == kMacroJoin)
                AsmReadChar();
        } else {
            out.PutText(word);
        }
    }
}
