/*
 * Cuts symbol-file text into lines, fields and words and turns pieces of it into numbers.
 * SplitLines, Split and Trim return views into the caller's text, which must outlive them;
 * BlankTokens returns copies. The number parsers consume the entire piece and give nullopt for bad
 * or oversized input, so a caller can tell failure from a real 0. No state is kept between calls.
 */
#include "chip/sym_compiler.h"

#include <cstdio>

#include "chip/chip_record.h"
#include "chip/sym_compiler_internal.h"
#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/message_format.h"
#include "platform/paths.h"

namespace symc {

// Only space and tab count as blank; a carriage return or line feed is ordinary text to Trim and
// BlankTokens.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Empty fields are kept and nothing is trimmed: "a,,b" split at "," gives "a", "" and "b", and
// empty input gives one empty part. The separator must not be empty, or the loop would never
// advance.
std::vector<std::string_view> Split(std::string_view s, std::string_view separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = s.find(separator);
        if (at == std::string_view::npos) {
            parts.push_back(s);
            return parts;
        }
        parts.push_back(s.substr(0, at));
        s.remove_prefix(at + separator.size());
    }
}

std::vector<std::string> BlankTokens(std::string_view s)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        const size_t start = i;
        while (i < s.size() && !IsBlank(s[i]))
            ++i;
        // Trailing blanks leave i equal to start, and no empty token may come of them.
        if (i > start)
            tokens.emplace_back(s.substr(start, i - start));
    }
    return tokens;
}

// The number of bits of x: the smallest b with x < 2^b.
int BitsOf(uint32_t x)
{
    int b = 0;
    // The bound is tested first because shifting a 32-bit value by 32 is undefined. For x = 5 the
    // shifts give 5, 2, 1, 0, so b ends at 3; x = 0 gives 0.
    while (b < 32 && (x >> b) != 0)
        ++b;
    return b;
}

// Width 32 is a separate case because 1u << 32 is undefined. Width 5 gives 0x1F, width 0 gives 0;
// a negative width is not allowed.
uint32_t LowMask(int width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

// A number as the symbol file writes it: decimal, or hexadecimal after 0x, with an optional minus sign. The value
// must fit in 32 bits, signed or unsigned.
std::optional<int64_t> ParseNumber(std::string_view text)
{
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    // A bare "0x" is too short for this branch and fails in the decimal one at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (char c : text.substr(2)) {
            int digit;
            if (IsAsciiDigit(c))
                digit = c - '0';
            else if (AsciiToUpper(c) >= 'A' && AsciiToUpper(c) <= 'F')
                digit = AsciiToUpper(c) - 'A' + 10;
            else
                return std::nullopt;
            value = value * 16 + static_cast<uint64_t>(digit);
            // Checking after each digit keeps value within 32 bits before the next multiplication,
            // so the 64-bit sum cannot wrap however long the text is.
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
    } else {
        for (char c : text) {
            if (!IsAsciiDigit(c))
                return std::nullopt;
            value = value * 10 + static_cast<uint64_t>(c - '0');
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
    }
    if (negative) {
        // The lowest value accepted is -0x80000000, the signed 32-bit minimum.
        if (value > 0x80000000ull)
            return std::nullopt;
        return -static_cast<int64_t>(value);
    }
    return static_cast<int64_t>(value);
}

// An instruction word: hexadecimal digits, with or without 0x in front.
std::optional<uint32_t> ParseHexWord(std::string_view text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    // Eight digits fill the 32 bits, so the shift below loses none. Leading zeros count towards
    // the eight.
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        uint32_t digit;
        if (IsAsciiDigit(c))
            digit = static_cast<uint32_t>(c - '0');
        else if (AsciiToUpper(c) >= 'A' && AsciiToUpper(c) <= 'F')
            digit = static_cast<uint32_t>(AsciiToUpper(c) - 'A' + 10);
        else
            return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

// The file's lines: a line feed ends a line, a carriage return before it is dropped, and a NUL ends the line's
// text as it would end a C string.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t nul = line.find('\0');
        if (nul != std::string_view::npos)
            line = line.substr(0, nul);
        lines.emplace_back(line);
        // With no final line feed this steps past the end, which stops the loop. A final line feed
        // adds no empty line.
        start = end + 1;
    }
    return lines;
}

}  // namespace symc
