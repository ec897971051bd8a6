#include "platform/message_format.h"

#include <cstdio>
#include <string_view>

namespace {
// A width or precision above this, from a replacement text, is not honoured: the conversion is rendered without
// its flags, width and precision. (The C library would pad a width of two thousand million characters, seconds of
// work for every message shown.)
constexpr unsigned long long kMaxFieldWidth = 0x10000;

// One conversion: the text from '%' to the conversion letter, and that letter. Returns the
// length of its text, 0 when no conversion starts there.
struct Spec {
    std::string text;  // "%08X" ...
    char conversion = 0;
    bool isLong = false;
};

// Reads the digits at p[i] on, and whether their number stays within kMaxFieldWidth.
bool ReadFieldNumber(const char* p, size_t& i)
{
    unsigned long long value = 0;
    for (; p[i] >= '0' && p[i] <= '9'; ++i)
        if (value <= kMaxFieldWidth)
            value = value * 10 + static_cast<unsigned>(p[i] - '0');
    return value <= kMaxFieldWidth;
}

size_t ParseSpec(const char* p, Spec& spec)
{
    // p points at '%'.
    size_t i = 1;
    spec = Spec{};
    while (p[i] && std::string_view("-+ #0").find(p[i]) != std::string_view::npos)
        ++i;
    bool honoured = ReadFieldNumber(p, i);
    if (p[i] == '.') {
        ++i;
        honoured = ReadFieldNumber(p, i) && honoured;
    }
    while (p[i] == 'l' || p[i] == 'h') {
        if (p[i] == 'l')
            spec.isLong = true;
        ++i;
    }
    if (!p[i])
        return 0;
    spec.conversion = p[i];
    // The rendered conversion keeps flags, width and precision but never a length: we pass long long.
    std::string head(p, i);
    std::string clean;
    for (char c : head)
        if (c != 'l' && c != 'h')
            clean += c;
    spec.text = honoured ? clean : std::string("%");
    return i + 1;
}

bool IsNumeric(char c)
{
    return c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o' || c == 'c';
}
}  // namespace

std::vector<FormatArg> FormatCollectArgs(const char* format, va_list args)
{
    std::vector<FormatArg> out;
    if (!format)
        return out;
    va_list ap;
    va_copy(ap, args);
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        Spec spec;
        size_t len = ParseSpec(p, spec);
        if (!len)
            break;
        if (spec.conversion == 's') {
            const char* s = va_arg(ap, const char*);
            out.push_back(FormatArg::Text(s ? s : "(null)"));
        } else if (IsNumeric(spec.conversion)) {
            long long n = spec.isLong ? va_arg(ap, long) : va_arg(ap, int);
            out.push_back(FormatArg::Number(n));
        }
        p += len - 1;
    }
    va_end(ap);
    return out;
}

std::string FormatWithArgs(const char* format, const std::vector<FormatArg>& args)
{
    std::string out;
    if (!format)
        return out;
    size_t next = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        Spec spec;
        size_t len = ParseSpec(p, spec);
        if (!len) {
            out += p;  // a lone '%' at the end is shown as it stands
            break;
        }
        p += len - 1;
        if (next >= args.size()) {
            continue;
        }
        const FormatArg& a = args[next++];
        char buf[96];
        if (spec.conversion == 's' || (IsNumeric(spec.conversion) && a.isText)) {
            std::string text = a.isText ? a.text : std::to_string(a.number);
            std::string f = (spec.conversion == 's' ? spec.text : std::string("%")) + "s";
            int n = std::snprintf(nullptr, 0, f.c_str(), text.c_str());
            if (n > static_cast<int>(kMaxFieldWidth)) {
                out += text;  // an absurd width from a replacement text is not honoured
            } else if (n > 0) {
                std::string s(static_cast<size_t>(n) + 1, '\0');
                std::snprintf(s.data(), s.size(), f.c_str(), text.c_str());
                s.resize(static_cast<size_t>(n));
                out += s;
            }
        } else if (spec.conversion == 'c') {
            out += static_cast<char>(a.number);
        } else if (IsNumeric(spec.conversion)) {
            std::string f = spec.text;
            if (spec.conversion == 'u' || spec.conversion == 'x' || spec.conversion == 'X' || spec.conversion == 'o') {
                f += "ll";
                f += spec.conversion;
                // Unsigned conversions show the 32-bit pattern, as the values were passed as int.
                unsigned long long v = spec.isLong ? static_cast<unsigned long long>(a.number)
                                                   : static_cast<unsigned int>(a.number);
                std::snprintf(buf, sizeof buf, f.c_str(), v);
            } else {
                f += "lld";
                std::snprintf(buf, sizeof buf, f.c_str(), a.number);
            }
            out += buf;
        }
        // Any other conversion letter renders nothing and takes no argument.
        else {
            --next;
        }
    }
    return out;
}

std::string FormatPrintfV(const char* format, va_list args)
{
    va_list ap;
    va_copy(ap, args);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    if (n <= 0)
        return std::string();
    std::string s(static_cast<size_t>(n) + 1, '\0');
    va_copy(ap, args);
    std::vsnprintf(s.data(), s.size(), format, ap);
    va_end(ap);
    s.resize(static_cast<size_t>(n));
    return s;
}

std::string FormatPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = FormatPrintfV(format, args);
    va_end(args);
    return s;
}
