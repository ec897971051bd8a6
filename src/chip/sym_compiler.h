// The chip symbol file compiler: turns a chip's .SYM text (sections [FUNC_$], [IO_LIST], [IOBIT_LIST], [NAME] and
// [SYNTAX]) into the .BOL file that sym_loader.h describes.
//
// Every problem is shown in a message box (question icon) in one of the forms
//   "At [%s] line %d : '%s' %s"      section, line of the section, the text at fault, what is wrong
//   "At [%s] line %d : $%d %s"       section, line, parameter number, what is wrong
// or one of the fixed texts of the [NAME] and [SYNTAX] sections. No message stops the compilation: one run shows
// them all, and the .BOL is made in every case.
#pragma once

#include <string>
#include <string_view>

#include "chip/sym_loader.h"

// Compiles .SYM text into the image of its .BOL file. Returns true when no message was shown; the image is
// complete either way. The chip attributes SmallCore and LongRomSize of the current chip take part (operand
// widths, placement checks, the DD word limit).
bool ChipCompileSymText(std::string_view text, BolImage& image);

// Compiles the .SYM file at the path (looked up without regard to case) into the bytes of its .BOL file, which it
// leaves in *bolBytes, and puts them into the .BOL file beside it (extension .BOL; an existing one is found without
// regard to case and replaced atomically, and only when its bytes differ). A .BOL that cannot be written is no
// failure: the caller loads the compiled bytes. Returns 1 with *bolBytes empty when there is no .SYM file (the
// loader reads the .BOL that exists), 1 with the bytes after a compilation, and 0 when the .SYM exists but cannot
// be read ("Can't find the symbol file !!!"); the caller reports message 66 for a 0, as for a failed load.
int ChipCompileSymFile(const std::string& symPath, std::string* bolBytes);
