// ASCII-only character helpers. Text is bytes (an 8-bit code page); case-insensitive comparison folds only the
// letters A-Z and a-z, never through the C locale, so bytes 0x80-0xFF compare as they stand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline char AsciiToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

inline char AsciiToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline std::string AsciiUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiToUpper(c);
    return out;
}

inline bool AsciiEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiToUpper(a[i]) != AsciiToUpper(b[i]))
            return false;
    return true;
}

inline bool AsciiStartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && AsciiEqualNoCase(text.substr(0, prefix.size()), prefix);
}

inline bool AsciiEndsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && AsciiEqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The blanks that profile values and keys are trimmed of (space, tab and the other ASCII white space).
// The value of a hexadecimal digit (either case), or -1 for any other character.
constexpr int AsciiHexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

inline bool AsciiIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

inline std::string_view AsciiTrim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && AsciiIsBlank(s[b]))
        ++b;
    while (e > b && AsciiIsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Text is bytes of a single-byte (8-bit) code page on this system: no byte is the lead byte of a double-byte
// character, so the assembler's lead-byte class stays empty.
constexpr bool AsciiIsDbcsLeadByte(unsigned char) { return false; }
