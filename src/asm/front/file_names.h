// File-name operands of statements and built-in functions: a word up to a blank, a line end, ',', ';' or a
// bracket, in which a leading "$:" stands for the program folder. A name may begin with '/' (a path from the root)
// where that '/' starts no comment ("//" and "/*" stay comments). A name in double quotes may hold blanks; the
// quotes are not part of it.
#pragma once

#include <cstdint>
#include <string>

// Reads a file-name word from the source into `name` ("$:" expanded). False, with nothing reported, when the
// statement has none.
bool AsmScanFileNameWord(std::string& name);
// Reads a file-name operand from the source. A statement without one is fatal message 67 (the assembly stops and
// the statement is abandoned); the result is then false.
bool AsmScanFileName(std::string& name);
// The name with a leading "$:" replaced by the program folder; any other name as it is.
std::string AsmExpandProgramPrefix(const std::string& name);

// The index of a source file in g_AsmSourceFiles, adding the path when it is not there yet (names compared
// without regard to case).
uint32_t AsmRegisterSourceFile(const std::string& path);
