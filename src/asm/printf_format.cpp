/*
 * Parses the restricted format texts in two separate walks: one counts the conversions and rejects
 * a bad text, the other builds the output. The second rebuilds each conversion from its parsed
 * parts with bounded numbers and passes only that to snprintf, which keeps its two fixed buffers
 * large enough.
 */
#include "asm/printf_format.h"

#include <cstdio>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsConversion(char c)
{
    return c == 'X' || c == 'd' || c == 'x';
}

// Digits at text[*i] as a number (bounded, so that a long run of digits cannot overflow); *i moves past them.
int ReadNumber(const std::string& text, size_t* i)
{
    int n = 0;
    while (*i < text.size() && IsDigit(text[*i])) {
        // Digits beyond the bound are dropped but still consumed, so 123456 reads as 1234 and *i
        // ends behind the 6.
        if (n < 1000)
            n = n * 10 + (text[*i] - '0');
        ++*i;
    }
    return n;
}

}  // namespace

int AsmCountPrintfConversions(const std::string& format)
{
    int count = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        while (i < format.size() && (format[i] == '%' || format[i] == '.' || IsDigit(format[i])))
            ++i;
        // Thus %5.2X counts as one conversion, while %s or a lone '%' at the end makes the whole
        // text bad.
        if (i >= format.size() || !IsConversion(format[i]))
            return -1;
        ++count;
    }
    return count;
}

std::string AsmFormatPrintf(const std::string& format, const uint32_t (&values)[kAsmPrintfMaxValues])
{
    // A width or precision wider than any value needs is cut: the line stays of a sane length.
    constexpr int kMaxField = 64;
    std::string out;
    int next = 0;
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        size_t j = i + 1;
        // The zero is only noted here; ReadNumber reads it again as a leading digit, so %04X gives
        // zeroPad and width 4, and 0x1F prints as 001F.
        const bool zeroPad = j < format.size() && format[j] == '0';
        const int width = ReadNumber(format, &j);
        int precision = -1;
        if (j < format.size() && format[j] == '.') {
            ++j;
            precision = ReadNumber(format, &j);
        }
        if (j >= format.size() || !IsConversion(format[j])) {
            out += c;  // not a conversion: the '%' and what follows are plain text
            ++i;
            continue;
        }
        const uint32_t value = next < kAsmPrintfMaxValues ? values[next] : 0;
        ++next;
        char conversion[32];
        int n = 0;
        conversion[n++] = '%';
        if (zeroPad)
            conversion[n++] = '0';
        if (width > 0)
            n += std::snprintf(conversion + n, sizeof conversion - n, "%d", width < kMaxField ? width : kMaxField);
        if (precision >= 0)
            n += std::snprintf(conversion + n, sizeof conversion - n, ".%d", precision < kMaxField ? precision : kMaxField);
        conversion[n++] = format[j];
        conversion[n] = '\0';
        // Width and precision are both held to 64, so the longest text is 64 digits and a sign.
        char text[kMaxField * 2 + 16];
        // Only d takes the value as signed: 0xFFFFFFFF prints as -1 there and as ffffffff with x.
        if (format[j] == 'd')
            std::snprintf(text, sizeof text, conversion, static_cast<int>(value));
        else
            std::snprintf(text, sizeof text, conversion, static_cast<unsigned>(value));
        out += text;
        i = j + 1;
    }
    return out;
}
