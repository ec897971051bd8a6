// The text of the E.V. clock dialog's "Clock select" line: the clock that the emulator sends to the E.V. board for
// a range (0 stop, 1 to 4 the ranges of 100 kHz, 10 kHz, 1 kHz and 100 Hz steps) and a value of 100 to 999.
#pragma once

#include <string>
#include <string_view>

// The range of the dialog's first radio button and their count.
inline constexpr int kClockRangeCount = 5;
// The value shown for a clock setting of 0, and the limits of the value.
inline constexpr int kClockDefaultValue = 500;
inline constexpr int kClockMinValue = 100;
inline constexpr int kClockMaxValue = 999;

// "Clock select : ..." for the range and value; "Clock select :" for a range outside 0-4.
std::string IceClockSelectText(int range, int value);
// The edit box's text as a signed integer: blanks around it allowed, 0 when it is no integer.
int IceClockEditValue(std::string_view text);
// The value the dialog opens with for a clock setting.
inline int IceClockInitialValue(int setting)
{
    return setting == 0 ? kClockDefaultValue : setting;
}
