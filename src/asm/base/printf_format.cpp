#include "asm/base/printf_format.h"

#include <cstdio>

namespace {

// One conversion of a format.
struct PrintfConversion {
    size_t end = 0;        // the position after its letter
    bool zeroPad = false;  // the first digit before any '.' is 0
    int width = 0;         // the digits before the first '.' (0: none)
    int precision = -1;    // the digits after the first '.' (-1: no '.')
    char letter = 0;       // X, x or d
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsConversionLetter(char c)
{
    return c == 'X' || c == 'd' || c == 'x';
}

// A number of digits read one by one (bounded, so that a long run of digits cannot overflow).
void AddDigit(int* n, char c)
{
    if (*n < 1000)
        *n = *n * 10 + (c - '0');
}

// Reads the conversion whose '%' is format[at]: '%', any of '%', '.' and the digits, then X, x or d. False when
// the text there is no conversion. The counter and the formatter both read conversions here.
bool ParseConversion(const std::string& format, size_t at, PrintfConversion* conversion)
{
    if (at >= format.size() || format[at] != '%')
        return false;
    PrintfConversion c;
    bool widthDigitSeen = false;
    size_t i = at + 1;
    for (; i < format.size() && (format[i] == '%' || format[i] == '.' || IsDigit(format[i])); ++i) {
        const char ch = format[i];
        if (ch == '.') {
            if (c.precision < 0)
                c.precision = 0;
        } else if (ch != '%') {
            if (c.precision >= 0) {
                AddDigit(&c.precision, ch);
            } else {
                if (!widthDigitSeen && ch == '0')
                    c.zeroPad = true;
                widthDigitSeen = true;
                AddDigit(&c.width, ch);
            }
        }
    }
    if (i >= format.size() || !IsConversionLetter(format[i]))
        return false;
    c.letter = format[i];
    c.end = i + 1;
    *conversion = c;
    return true;
}

}  // namespace

int AsmCountPrintfConversions(const std::string& format)
{
    int count = 0;
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        PrintfConversion c;
        if (!ParseConversion(format, i, &c))
            return -1;
        ++count;
        i = c.end;
    }
    return count;
}

std::string AsmFormatPrintf(const std::string& format, const uint32_t (&values)[kAsmPrintfMaxValues])
{
    // A width or precision wider than any value needs is cut: the line stays of a sane length.
    constexpr int kMaxField = 64;
    std::string out;
    int next = 0;
    for (size_t i = 0; i < format.size();) {
        PrintfConversion c;
        if (format[i] != '%' || !ParseConversion(format, i, &c)) {
            out += format[i];
            ++i;
            continue;
        }
        const uint32_t value = next < kAsmPrintfMaxValues ? values[next] : 0;
        ++next;
        char spec[32];
        int n = 0;
        spec[n++] = '%';
        if (c.zeroPad)
            spec[n++] = '0';
        if (c.width > 0)
            n += std::snprintf(spec + n, sizeof spec - n, "%d", c.width < kMaxField ? c.width : kMaxField);
        if (c.precision >= 0)
            n += std::snprintf(spec + n, sizeof spec - n, ".%d", c.precision < kMaxField ? c.precision : kMaxField);
        spec[n++] = c.letter;
        spec[n] = '\0';
        char text[kMaxField * 2 + 16];
        if (c.letter == 'd')
            std::snprintf(text, sizeof text, spec, static_cast<int>(value));
        else
            std::snprintf(text, sizeof text, spec, static_cast<unsigned>(value));
        out += text;
        i = c.end;
    }
    return out;
}
