// From an editor position to the program: the file index of a path in the last build's files, and the first code
// address of a source line.
#pragma once

#include <cstdint>

// The index of the path among the last build's source files (case-insensitive), -1 when it is none of them or no
// debug information is loaded.
int DbgFileIndexOfPath(const char* path);
// The first code address below the image's scan limit whose source record is (file, line); -1 when none, when
// file is -1 or when line is 0.
int DbgFindLineAddress(int file, int line);
// The scan limit: the lower of the used code size and the chip's ROM size.
uint32_t DbgCodeScanLimit();
