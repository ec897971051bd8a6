// The formats of .PRINTF and .ASM_PRINTF: a text whose conversions each take one value. After a '%' any of '%',
// '.' and the digits may follow, then one of X, d and x ends the conversion; anything else (or the end of the text)
// makes the format bad. A statement carries at most ten values.
//
// The statement counts the conversions and the simulator applies the format long after the assembly, from a
// command that a module file may have carried; both read a conversion with one parser, so that every
// value the statement asked for is printed by the conversion that counted it. A '%' among the characters before
// the letter is one of them, not a literal percent sign. The text is never handed to the C library as a format:
// AsmFormatPrintf does the conversions itself.
#pragma once

#include <cstdint>
#include <string>

constexpr int kAsmPrintfMaxValues = 10;

// The number of conversions of the format, or -1 when the format is bad.
int AsmCountPrintfConversions(const std::string& format);

// The format applied to the values (missing ones are 0): each conversion takes the next value as the C library
// would print it with the conversion's zero padding, width, precision and letter; a '%' that starts no conversion
// (only a format the statement refused has one) is copied as it stands.
std::string AsmFormatPrintf(const std::string& format, const uint32_t (&values)[kAsmPrintfMaxValues]);
