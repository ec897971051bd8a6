// The value texts of the variable and watch grids: a typed value read in a display format, and a value written in
// one. Formats: 0 hexadecimal, 1 decimal, 2 binary, 3 characters.
#pragma once

#include <string>

// 1 when the text is a value of the format: 0 a number with hexadecimal as default, 1 a decimal number (both
// DbgParseNumber), 2 binary digits (an empty text is 0; more than 32 significant digits fail), 3 one to four
// characters, the first one highest, every byte taken unsigned.
int DbgParseValueText(const char* text, unsigned* value, int format);
// The text of a value of widthBits bits: 0 "0x" and ceil(width / 4) upper-case digits with leading zeros (at most
// 8; empty for width 0), 1 signed decimal, 2 exactly width binary digits, 3 ceil(width / 8) characters, the most
// significant byte first.
void DbgFormatValueText(int format, unsigned value, int widthBits, std::string* out);
