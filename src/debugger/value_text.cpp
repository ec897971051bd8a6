/*
 * Converts between a 32-bit value and its text in four display formats. The parser sets the value
 * to 0 before looking at the text and reports success by its result; the formatter clears the
 * string first, so an unknown format leaves it empty. Neither keeps state between calls.
 */
#include "debugger/value_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/number_text.h"

int DbgParseValueText(const char* text, unsigned* value, int format)
{
    *value = 0;
    if (!text)
        return 0;
    switch (format) {
    case 0:
    case 1: {
        int number = 0;
        const int ok = DbgParseNumber(text, &number, format == 0 ? 1 : 0);
        *value = static_cast<unsigned>(number);
        return ok;
    }
    case 2: {
        unsigned v = 0;
        for (const char* p = text; *p; ++p) {
            if (*p != '0' && *p != '1')
                return 0;
            // The next shift would drop the set top bit, so a 33rd significant digit fails;
            // leading zeros leave v at 0 and cost nothing.
            if (v & 0x80000000u)
                return 0;
            v = v << 1 | static_cast<unsigned>(*p - '0');
        }
        *value = v;
        return 1;
    }
    case 3: {
        // Every byte unsigned: a first character above 0x7F is a byte value like any other, not a negative number.
        unsigned v = 0;
        int n = 0;
        for (const char* p = text; *p; ++p, ++n) {
            if (n == 4)
                return 0;
            // "AB" becomes 0x41, then 0x4142.
            v = v << 8 | static_cast<unsigned char>(*p);
        }
        if (n == 0)
            return 0;
        *value = v;
        return 1;
    }
    default: return 0;
    }
}

void DbgFormatValueText(int format, unsigned value, int widthBits, std::string* out)
{
    out->clear();
    const int width = std::clamp(widthBits, 0, 32);
    char buffer[48];
    switch (format) {
    case 0:
        if (width == 0)
            return;
        // Width 12 gives (12 + 3) / 4 = 3 digits; a larger value still prints in full, as the
        // field width is a minimum.
        std::snprintf(buffer, sizeof buffer, "0x%0*X", std::min(8, (width + 3) / 4), value);
        *out = buffer;
        return;
    case 1:
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
        *out = buffer;
        return;
    case 2:
        for (int bit = width - 1; bit >= 0; --bit)
            out->push_back(value >> bit & 1 ? '1' : '0');
        return;
    case 3:
        // Width 12 gives two bytes, byte 1 before byte 0.
        for (int byte = (width + 7) / 8 - 1; byte >= 0; --byte)
            out->push_back(static_cast<char>(value >> (8 * byte) & 0xFF));
        return;
    default: return;
    }
}
