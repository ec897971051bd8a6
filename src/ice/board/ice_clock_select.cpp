/*
 * Turns a clock range and value into display text with integer arithmetic alone, and parses the
 * edit box strictly, so partly numeric text counts as 0.
 */
#include "ice/board/ice_clock_select.h"

#include <cstdio>
#include <limits>

std::string IceClockSelectText(int range, int value)
{
    char text[64];
    switch (range) {
    case 0: return "Clock select : Stop";
    // The value counts tenths here: 456 gives "45.6 MHz".
    case 1: std::snprintf(text, sizeof text, "Clock select : %d.%d MHz", value / 10, value % 10); break;
    // The value counts hundredths, and %02d keeps the inner zero: 405 gives "4.05 MHz", not "4.5
    // MHz".
    case 2: std::snprintf(text, sizeof text, "Clock select : %d.%02d MHz", value / 100, value % 100); break;
    case 3: std::snprintf(text, sizeof text, "Clock select : %d KHz", value); break;
    case 4: std::snprintf(text, sizeof text, "Clock select : %d.%d KHz", value / 10, value % 10); break;
    default: return "Clock select :";
    }
    return text;
}

int IceClockEditValue(std::string_view text)
{
    std::size_t i = 0;
    const auto blank = [&](std::size_t at) { return at < text.size() && (text[at] == ' ' || text[at] == '\t'); };
    while (blank(i))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const std::size_t digits = i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so the long long cannot overflow however long the text is.
        if (value > std::numeric_limits<int>::max())
            return 0;
    }
    // Empty text or a lone sign has no digits.
    if (i == digits)
        return 0;
    while (blank(i))
        ++i;
    // Anything left over, as in "12a", makes the whole text invalid.
    if (i != text.size())
        return 0;
    return static_cast<int>(negative ? -value : value);
}
