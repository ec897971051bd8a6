// Splitting a file or a text buffer into lines: the one reader behind the document loader, the output panes, Find
// in Files and the disassembly window. Line ends are CR, LF or CR LF; a final line end gives no extra empty line;
// an empty input gives no line at all. A file may be read through the keystream of a protected source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "asm/base/scr_format.h"

// Called once per line, in order. The text is valid only during the call (the sink copies it); it holds no line
// end and may hold any byte, NUL included.
using EditLineSink = void (*)(const char* text, size_t length, void* user);

constexpr size_t kEditReadBlockSize = 65535;

// File mode (file not null): reads the file from its current position to its end in blocks of kEditReadBlockSize
// bytes. keyOrBuffer is null for plain text, or the 32-byte key; then startOrLength is the file offset of the first
// byte read (48 for a protected source) and each byte at offset p is XORed with key[p & 31] and (p >> 1) & 0xFF.
// Buffer mode (file null): splits startOrLength bytes of keyOrBuffer (nothing when either is null or 0).
// Returns false when the file could not be read to its end (the lines delivered so far stand).
// The line ends a text was read with, so that a document writes its lines back the way they came.
struct EditLineEnds {
    std::string first;  // the text's first line end as it stands ("\r\n", "\n" or "\r"); empty when it has none
    bool last = false;  // the text ends with a line end
};

// `ends`, when given, receives the line ends that the text was read with.
bool EditReadTextLines(std::FILE* file, const uint8_t* keyOrBuffer, uint32_t startOrLength, EditLineSink sink,
                       void* user, EditLineEnds* ends = nullptr);

// The text with every line end (CR LF, CR or LF) made one LF: the form text takes when it leaves the editor for
// other programs (the clipboard, a drag).
std::string EditTextWithLf(std::string_view text);

// File mode without a key.
bool EditReadFileLines(std::FILE* file, EditLineSink sink, void* user);
