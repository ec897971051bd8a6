/*
 * Parses a signed 32-bit number from text in a single pass. DbgParseNumber handles blanks, sign
 * and prefix, then gathers digits in both bases until the end, a blank or a letter settles which
 * one counts. ReadHex takes over after "0x" or at a letter, and TrailingCheck decides whether what
 * follows a blank is acceptable.
 */
#include "platform/number_text.h"

#include <cstdint>

#include "platform/ascii.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsEnd(char c)
{
    return c == '\0' || c == '\n';
}


int Signed(std::uint32_t magnitude, bool negative)
{
    // Negating in unsigned arithmetic wraps without signed overflow: magnitude 1 becomes
    // 0xFFFFFFFF, which is read back as -1.
    const std::uint32_t v = negative ? 0u - magnitude : magnitude;
    return static_cast<int>(v);
}

// After a blank only blanks may follow up to the end.
int TrailingCheck(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return IsEnd(*p) ? 1 : 0;
}

// Hexadecimal digits from p on, into acc: the end or a blank finishes the number.
int ReadHex(const char* p, std::uint32_t acc, bool negative, int* value)
{
    for (;; ++p) {
        if (IsEnd(*p) || IsBlank(*p)) {
            *value = Signed(acc, negative);
            return IsEnd(*p) ? 1 : TrailingCheck(p);
        }
        const int d = AsciiHexDigit(static_cast<unsigned char>(*p));
        if (d < 0)
            return 0;
        acc = acc * 16u + static_cast<std::uint32_t>(d);
    }
}

}  // namespace

int DbgParseNumber(const char* text, int* value, int hexDefault)
{
    *value = 0;
    if (!text)
        return 0;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    if (*p == '0') {
        const char next = p[1];
        if (IsEnd(next))
            return 1;
        if (IsBlank(next))
            return TrailingCheck(p + 1);
        // The prefix selects hexadecimal whatever hexDefault says. A zero followed by other digits
        // falls through to the loop below, so "012" is 12 in decimal, not octal.
        if (next == 'x' || next == 'X') {
            if (IsEnd(p[2]) || IsBlank(p[2]))
                return 0;  // "0x" without digits
            return ReadHex(p + 2, 0, negative, value);
        }
    }
    if (IsEnd(*p) || IsBlank(*p))
        return 0;  // nothing, a lone '-', or a '-' followed by a blank
    std::uint32_t dec = 0, hex = 0;
    for (;; ++p) {
        const char c = *p;
        if (IsEnd(c) || IsBlank(c)) {
            *value = Signed(hexDefault ? hex : dec, negative);
            return IsEnd(c) ? 1 : TrailingCheck(p);
        }
        if (c >= '0' && c <= '9') {
            dec = dec * 10u + static_cast<std::uint32_t>(c - '0');
            hex = hex * 16u + static_cast<std::uint32_t>(c - '0');
            continue;
        }
        // ReadHex starts at this same character with the hexadecimal total so far: "1F" arrives
        // with hex = 1 and gives 1 * 16 + 15 = 31. It also rejects letters that are no hexadecimal
        // digits.
        if (c >= 'A' && hexDefault)
            return ReadHex(p, hex, negative, value);
        return 0;
    }
}
