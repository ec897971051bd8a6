// The chip symbol file compiler: turns a chip's .SYM text (sections [FUNC_$], [IO_LIST], [IOBIT_LIST], [NAME] and
// [SYNTAX]) into the .BOL file that sym_loader.h describes.
//
// Every problem is shown in a message box (question icon) in one of the forms
//   "At [%s] line %d : '%s' %s"      section, line of the section, the text at fault, what is wrong
//   "At [%s] line %d : $%d %s"       section, line, parameter number, what is wrong
// or one of the fixed texts of the [NAME] and [SYNTAX] sections; compilation goes on after each so that one run
// shows them all. A .SYM that drew any message is not written: the .BOL that was there stays, and the caller is
// told of the failure.
#pragma once

#include <string>
#include <string_view>

#include "chip/sym_loader.h"

// Compiles .SYM text into the image of its .BOL file. Returns true when no message was shown; the image is
// complete either way, but only an image without messages is fit to be written. The chip attributes SmallCore and
// LongRomSize of the current chip take part (operand widths, placement checks, the DD word limit).
bool ChipCompileSymText(std::string_view text, BolImage& image);

// Compiles the .SYM file at the path (looked up without regard to case) into the .BOL file beside it (extension
// .BOL), replacing the old .BOL atomically. Returns 1 when there is no .SYM file (nothing to do: the loader reads
// the .BOL that exists) or when the .BOL was written; 0 when the .SYM drew messages or the .BOL could not be
// written ("Can't write the symbol file <path> !!!"); the old .BOL is then unchanged. The caller reports message
// 66 for a 0, as for a failed load.
int ChipCompileSymFile(const std::string& symPath);
