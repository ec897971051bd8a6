// Scrambled blocks of include files. Between a line whose first word is ".EnCode" and one whose first word is
// ".NoEnCode" (any case; the marker lines stay as they are) every line holds, for each byte of the plain line, 8
// characters whose lowest bit (of the character's hexadecimal digit value; 0 for any other character) gives the
// byte's bits 0..7, bit 0 first. The block's lines are numbered from 2 after the marker line, and line n is
// stored with the characters before its line end rotated left by n mod L places, L being the stored line's
// length with its line end. There is no key: the scrambling only keeps the text from being read at a glance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The first word of a line (leading blanks skipped, up to a blank or the line end), by which the marker lines are
// found.
std::string_view AsmLineFirstWord(std::string_view line);
// The hexadecimal digit value of a character, 0 for any other.
int AsmHexDigitValue(int c);
// Rotates the characters of `line` before its last two right by one place, n times; a line shorter than 4
// characters stays.
void AsmRotateLineRight(std::string& line, uint64_t n);

// Decodes the text of an include file. True with the plain text in *plain when the text holds at least one
// scrambled block and the result is not empty; every line is kept (empty ones too), so that line numbers stay
// those of the file. A scrambled line whose length is not a multiple of 8 loses its incomplete last group.
bool AsmDecodeScrambledText(const uint8_t* data, size_t size, std::string* plain);
// Decodes the file at `path` (false when it cannot be read or holds no block).
bool AsmDecodeScrambledFile(const std::string& path, std::string* plain);
// The pass's hook: decodes the text of the file at `path` that the pass has read.
bool AsmDecodeScrambledSource(const std::string& path, std::string_view text, std::string* plain);

// Scrambles one plain line (without its line end) as line n of a block: the text that the decoder turns back
// into the line, without the line end.
std::string AsmScrambleLine(const std::string& plain, uint32_t n);
