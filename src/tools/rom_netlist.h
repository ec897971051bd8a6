// The ROM netlist (.SIL): the code image written as the contents of a mask-ROM cell for a chip-layout flow. The
// header is the program folder's Quelt.SIL when there is one, else the built-in ROM33L cell of the configured width
// (setting SIL: 6, 8, 12 or 16 bits); the data lines follow, then the fill line for every other address and
// ".eom".
#pragma once

#include <string>

#include "tools/image_file.h"

// The title and filter of the netlist's file dialog.
extern const char* const kToolOpenNetlistTitle;
extern const char* const kToolOpenNetlistFilter;
// The optional header file in the program folder.
extern const char* const kToolNetlistHeaderFile;

// The built-in header of the ROM33L cell for a width (a width other than 6, 8, 12 and 16 names no data pins).
std::string ToolRomNetlistHeader(int width);
// The printf format of the address of a data line for an image of `length` code bytes (a line end and "+ "
// before it).
const char* ToolRomNetlistAddressFormat(long length);
// Everything after the header: the data lines of the code bytes by width, the fill line and ".eom".
std::string ToolRomNetlistBody(const ByteVector& code, int width);

// The command's enable rule: a width is configured and the target is idle.
bool ToolUpdateRomNetlist();
// The command: picks a .BIN or .QL3 image and writes NAME.SIL beside it.
void ToolWriteRomNetlist();
