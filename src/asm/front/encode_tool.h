// The .EnCode tool: makes the scrambled form of an include file. Every line between a line whose first word is
// ".EnCode" and one whose first word is ".NoEnCode" is written scrambled (asm/front/scrambled_include.h), the marker
// lines and the lines outside the blocks as they are, so that the include decoder gives the plain text back line
// for line. The tool reports through its own message box, which shows nothing while the tool runs quietly.
#pragma once

#include <string>

// Set while the tool runs quietly: its message boxes show nothing.
extern int g_EncodeToolQuiet;

// The tool's message box (caption "QUElT"); quietly, nothing is shown and `type` comes back as the answer.
int AsmMessageBoxQuiet(const std::string& text, unsigned type);

// Scrambles the blocks of an include file's text. False when the text holds no block (nothing to scramble).
// Lines end in CR LF; a last line without a line end outside a block keeps having none.
bool AsmEncodeScrambledText(const std::string& text, std::string* scrambled);

// Reads `source`, scrambles its blocks and writes the result to `target` (replaced only once it is complete).
// The source itself is never written over. False, after a message, when the source cannot be read, holds no block,
// or the target cannot be written.
bool AsmEncodeScrambledFile(const std::string& source, const std::string& target);
