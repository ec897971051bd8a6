// The program's version text, taken from its own file name, and the two texts made from it: the caption of every
// message box and the main window's title.
#pragma once

#include <string>
#include <string_view>

// The version text of a program file name N such as "K7ASM215.EXE" (a four-character extension is assumed):
// "X0123.EXE" gives "0123", "K7ASM215.EXE" "2.15", "K7ASM2150.EXE" "2.150", a name without such digits the name
// without its extension, and a name whose characters 5 to 12 are "_7056CAL" (letters in either case) "CAL-" before
// the version found.
std::string AppVersionFromProgramName(std::string_view name);

// The name that the version rules read for the program started as argv0: the text after the last separator, with
// ".EXE" appended (the rules count on a four-character extension, which program files here do not have).
std::string AppProgramNameForVersion(std::string_view argv0);

// "Quelt Developer Studio [<version>]": the caption of every message box and the first line of the About box.
std::string AppMainCaptionFor(const std::string& version);

// "<title name> - <version>", with "K7ASM" when the TITLENAME setting is empty.
std::string AppFrameTitleFor(const std::string& titleName, const std::string& version);
