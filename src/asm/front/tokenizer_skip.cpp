#include "asm/front/tokenizer.h"

#include <array>
#include <bit>
#include <cstring>

#include "asm/base/messages.h"
#include "asm/front/byte_scan.h"
#include "asm/front/reader.h"
#include "asm/front/tokenizer_internal.h"

namespace tok {


// The code-option block markers: "//{{QUELT_CODE_OPTION" opens the block, "//}}QUELT_CODE_OPTION" closes it.
void NoteCodeOptionMarker(bool start)
{
    if (start) {
        g_Tok.codeOptionBlock.state = kCodeOptionBlockOpen;
        if (g_Tok.codeOptionBlock.startLine == 0) {
            g_Tok.codeOptionBlock.startLine = g_Reader.curLine;
            g_Tok.codeOptionBlock.startFile = g_Reader.curFile;
        }
        return;
    }
    g_Tok.codeOptionBlock.state = kCodeOptionBlockClosed;
    if (g_Tok.codeOptionBlock.startLine != 0 && g_Tok.codeOptionBlock.startFile == g_Reader.curFile &&
        g_Tok.codeOptionBlock.endLine == 0)
        g_Tok.codeOptionBlock.endLine = g_Reader.curLine;
}

// After "//": the comment text is current. Notes the block markers and reads up to the line end.
void SkipLineComment()
{
    static const char kStartMarker[] = "{{QUELT_CODE_OPTION";
    static const char kEndMarker[] = "}}QUELT_CODE_OPTION";
    const char* marker = g_Reader.curChar == '{' ? kStartMarker : g_Reader.curChar == '}' ? kEndMarker : nullptr;
    if (marker) {
        size_t i = 0;
        while (marker[i] && UpperAscii(g_Reader.curChar) == marker[i]) {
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
        const int c = g_Reader.curChar;
        if (c == -1) {
            SetCharToken(-1);
            ScanError(msg::Miss_MarkEnd);
            return;
        }
        AsmReadChar();
        if (c == '*' && g_Reader.curChar == '/') {
            if (past)
                AsmReadChar();
            return;
        }
    }
}

// The number of blanks at the start of the run of plain bytes (all of them when the run ends first).
[[gnu::always_inline]] inline uint32_t BlankRun(const uint8_t* run, const uint8_t* end)
{
    const uint8_t* p = run;
    if (AsmCharClass(' ') & kCharBlank)
        p = AsmSpacesEnd(p, end);
    while (p < end && k_ReaderPlainByte[*p] && (AsmCharClass(*p) & kCharBlank))
        ++p;
    return static_cast<uint32_t>(p - run);
}

// SkipBlanksFrom's general case: reads that are not plain, and stops at characters that it skips as well.
[[gnu::noinline]] bool SkipBlanksRest(bool blank)
{
    do {
        // The blanks that follow in the buffered line are read at once, and with them the character after them
        // when it is a plain byte too (the read that follows them).
        const uint8_t* end = nullptr;
        if (const uint8_t* run = AsmPlainRunToRead(&end)) {
            const uint32_t n = BlankRun(run, end);
            if (n != 0)
                blank = true;
            if (run + n < end && k_ReaderPlainByte[run[n]]) {
                AsmTakePlain(n + 1);
                continue;
            }
            AsmTakePlain(n);
        }
        AsmReadChar();
    } while (SkippedByBlanks(g_Reader.curChar, &blank));
    return blank;
}

// The bytes that end a run of blanks in the plain case: plain bytes that SkipBlanks does not pass over as well.
constexpr std::array<bool, 256> BuildBlankRunEnds()
{
    std::array<bool, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = b != '\r' && b != '\n' && b != 0xFF && !SkippedAsNoBlank(b);
    return t;
}
constexpr std::array<bool, 256> kBlankRunEnds = BuildBlankRunEnds();

[[gnu::noinline]] bool SkipBlanksFrom(bool blank)
{
    // The usual case, without a loop: the blanks run on in the buffered line up to a plain byte that SkipBlanks
    // does not pass over (no blank, since the run stops there, and a line end is no plain byte), which ends them.
    // They and it are read at once.
    const uint8_t* end = nullptr;
    if (const uint8_t* run = AsmPlainRunToRead(&end)) {
        const uint32_t n = BlankRun(run, end);
        if (run + n < end && kBlankRunEnds[run[n]]) {
            AsmTakePlain(n + 1);
            return blank || n != 0;
        }
    }
    return SkipBlanksRest(blank);
}

// Skips blanks and comments before a name, a separator or a word. Returns true at a '/' that starts no comment:
// it has been read, and the character after it is current.
bool SkipBlanksAndComments()
{
    for (;;) {
        SkipBlanks();
        if (g_Reader.curChar == ';') {
            AsmSkipLine();
            if (g_Tok.multiLineMode == 2 && g_Reader.curChar == 10)
                continue;
            return false;
        }
        if (g_Reader.curChar != '/')
            return false;
        if (AsmSkipSlashComment() == AsmComment::None)
            return true;
    }
}

}  // namespace tok

using namespace tok;

// ---- comments ------------------------------------------------------------------------------------------------------

AsmComment AsmSkipSlashComment()
{
    AsmReadChar();
    if (g_Reader.curChar == '/') {
        AsmReadChar();
        SkipLineComment();
        return AsmComment::Line;
    }
    if (g_Reader.curChar == '*') {
        AsmReadChar();
        SkipBlockCommentBody(true);
        return AsmComment::Block;
    }
    return AsmComment::None;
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
    const int c = g_Reader.curChar;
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
    if (g_Reader.curChar != c || c == -1)
        return 0;
    AsmReadChar();
    return 1;
}

void AsmSkipLine()
{
    while (!IsLineEndOrEnd(g_Reader.curChar)) {
        // No plain byte ends a line: the rest of the buffered line goes at once, and the read below takes the
        // byte behind it, which is no plain one.
        const uint8_t* end = nullptr;
        if (const uint8_t* run = AsmPlainRunToRead(&end))
            AsmTakePlain(AsmPlainRunLength(run, end));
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
        const int c = g_Reader.curChar;
        if (c == -1)
            return 0;
        if (c == 10) {
            if (g_Tok.multiLineMode != 2)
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
            AsmSkipSlashComment();
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && depth > 0)
            --depth;
        AsmReadChar();
    }
}
