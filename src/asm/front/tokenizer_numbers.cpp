// The tokenizer's numbers: decimal, hexadecimal (0x and H forms), binary and character constants.
#include "asm/front/tokenizer.h"

#include <algorithm>
#include <cstring>

#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/front/reader.h"
#include "asm/front/tokenizer_internal.h"

namespace tok {

// Characters that end no number: identifier characters, and bytes 0x80 and above (negative here).
inline bool ContinuesNumber(int c)
{
    return (AsmCharClass(c) & (kCharDigit | kCharLetter)) != 0 || (c < 0 && c != -1);
}

inline bool IsHexChar(int c) { return (c >= '0' && c <= '9') || (AsmCharClass(c) & kCharHexDigit) != 0; }

// ---- numbers ---------------------------------------------------------------------------------------------------

void BadNumber(char* p)
{
    // The rest of the malformed number goes with it, so that it is one token.
    while (ContinuesNumber(g_Reader.curChar)) {
        PutNameChar(p, g_Reader.curChar);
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

void NoteHexSuffixNumber(uint32_t value)
{
    if (s_scan.pclArmed) {
        s_scan.pclArmed = false;
        if (g_Tok.pclAddress == 0)
            g_Tok.pclAddress = static_cast<int>(value);
    }
    if (s_scan.pchArmed) {
        s_scan.pchArmed = false;
        if (g_Tok.pchAddress == 0)
            g_Tok.pchAddress = static_cast<int>(value);
    }
}

// The usual number, read at once: its digits and hex letters, and an H suffix, lie in the buffered line, followed
// by a byte that ends a number (a plain one is read with them, a line end or 0xFF is left to the read after them),
// with room for the text in the pool. The text goes to p as the reads of ScanNumber would put it, and the reads are
// made. Returns false, having read nothing, for any other number (a "0x" one, a malformed one, one at the buffer's
// end): ScanNumber then reads it a character at a time.
bool TakeNumberRun(char*& p, bool* hexLetters, bool* hexSuffix)
{
    const int first = g_Reader.curChar;
    const uint8_t* end = nullptr;
    const uint8_t* run = AsmPlainRunToRead(&end);
    if (!run)
        return false;
    const ptrdiff_t avail = end - run;
    if (first == '0' && avail > 0 && (run[0] == 'x' || run[0] == 'X'))
        return false;
    // The text is copied as it is scanned; only a number that is taken moves p on.
    const ptrdiff_t room = std::min<ptrdiff_t>(avail, s_scan.nameEnd - p - 2);
    char* text = p + 1;
    ptrdiff_t k = 0;
    while (k < room && run[k] >= '0' && run[k] <= '9') {
        text[k] = static_cast<char>(run[k]);
        ++k;
    }
    bool letters = false;
    while (k < room && IsHexChar(run[k])) {
        letters = letters || run[k] > '9';
        text[k] = static_cast<char>(run[k]);
        ++k;
    }
    const ptrdiff_t digits = k;
    const bool suffix = k < room && (run[k] == 'H' || run[k] == 'h');
    if (suffix)
        ++k;
    if (k >= room)
        return false;
    const bool plainStop = k_ReaderPlainByte[run[k]];
    if (plainStop && ContinuesNumber(static_cast<int8_t>(run[k])))
        return false;
    p[0] = static_cast<char>(first);
    p += digits + 1;
    AsmTakePlain(static_cast<uint32_t>(k) + (plainStop ? 1 : 0));
    if (!plainStop)
        AsmReadChar();
    *hexLetters = letters;
    *hexSuffix = suffix;
    return true;
}

// Reads the text of a number a character at a time into the pool (NUL-terminated; *hexSuffix when an H followed
// it). Returns false when the token is made already: a "0x" number, a malformed one, a full pool.
[[gnu::noinline]] bool ReadNumberText(char*& p, bool* hexLetters, bool* hexSuffix)
{
    if (g_Reader.curChar == '0') {
        PutNameChar(p, '0');
        AsmReadChar();
        if (g_Reader.curChar == 'x' || g_Reader.curChar == 'X') {
            PutNameChar(p, g_Reader.curChar);
            AsmReadChar();
            char* digits = p;
            while (IsHexChar(g_Reader.curChar)) {
                PutNameChar(p, g_Reader.curChar);
                AsmReadChar();
            }
            EndName(p);
            if (p == digits || ContinuesNumber(g_Reader.curChar)) {
                BadNumber(p);
                return false;
            }
            if (AsmSignificantDigits(digits, p) > 8) {
                NumberOverRange();
                return false;
            }
            SetNumberToken(AsmParseHex(digits));
            return false;
        }
    }
    while (g_Reader.curChar >= '0' && g_Reader.curChar <= '9') {
        PutNameChar(p, g_Reader.curChar);
        AsmReadChar();
    }
    bool letters = false;
    while (IsHexChar(g_Reader.curChar)) {
        letters = letters || g_Reader.curChar > '9';
        PutNameChar(p, g_Reader.curChar);
        AsmReadChar();
    }
    EndName(p);
    if (s_scan.nameOverflow)
        return false;
    *hexLetters = letters;
    *hexSuffix = g_Reader.curChar == 'H' || g_Reader.curChar == 'h';
    if (*hexSuffix)
        AsmReadChar();
    if (ContinuesNumber(g_Reader.curChar)) {  // a letter after the number
        BadNumber(p);
        return false;
    }
    return true;
}

void ScanNumber()
{
    char* p = g_NameStart;
    bool hexLetters = false;
    bool hexSuffix = false;
    if (TakeNumberRun(p, &hexLetters, &hexSuffix))
        EndName(p);
    else if (!ReadNumberText(p, &hexLetters, &hexSuffix))
        return;
    if (hexSuffix) {
        if (AsmSignificantDigits(g_NameStart, p) > 8) {
            NumberOverRange();
            return;
        }
        const uint32_t value = AsmParseHexText();
        NoteHexSuffixNumber(value);
        SetNumberToken(value);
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
        // A binary number has at most 32 digits, leading zeros included.
        if (end - g_NameStart > 32) {
            BadNumber(p);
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
    const int c = g_Reader.curChar;
    SetNumberToken(0);
    if (IsLineEndOrEnd(c)) {
        ScanError(msg::Bad_Char);
        return;
    }
    AsmReadChar();
    if (g_Reader.curChar != '\'') {
        // The rest of the constant, up to its quote on this line, goes with it.
        while (!IsLineEndOrEnd(g_Reader.curChar) && g_Reader.curChar != '\'')
            AsmReadChar();
        if (g_Reader.curChar == '\'')
            AsmReadChar();
        ScanError(msg::Bad_Char);
        return;
    }
    AsmReadChar();
    SetNumberToken(static_cast<uint32_t>(c & 0xFF));
}

}  // namespace tok
