// The number reader that the value editors and the settings prompts share.
#pragma once

// Reads a number: leading blanks (space, tab), an optional '-', then "0x" and hexadecimal digits, or digits
// (decimal, or hexadecimal when hexDefault is set, where a letter switches to hexadecimal), ending at the end of the
// text (NUL or a newline) or at a blank after which only blanks may follow. Returns 1 for a number, 0 otherwise;
// *value is set to 0 first, and to the number read when it ended at a blank, even when what follows fails.
// Accumulators wrap at 32 bits.
int DbgParseNumber(const char* text, int* value, int hexDefault);
