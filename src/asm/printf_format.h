// The formats of .PRINTF and .ASM_PRINTF: a text whose conversions each take one value. After a '%' any of '%',
// '.' and the digits may follow, then one of X, d and x ends the conversion; anything else (or the end of the text)
// makes the format bad. A statement carries at most ten values.
//
// The simulator prints a .PRINTF's text long after the assembly, from a command that a module file may have
// carried, so the text is never handed to the C library as a format: AsmFormatPrintf does the conversions itself.
#pragma once

#include <cstdint>
#include <string>

constexpr int kAsmPrintfMaxValues = 10;

// The number of conversions of the format, or -1 when the format is bad.
int AsmCountPrintfConversions(const std::string& format);

// The format applied to the values (missing ones are 0): "%%" is one '%'; a conversion '%' [width] ['.' precision]
// X, x or d (a width starting with 0 pads with zeros) takes the next value as the C library would; any other '%'
// sequence is copied as it stands.
std::string AsmFormatPrintf(const std::string& format, const uint32_t (&values)[kAsmPrintfMaxValues]);
