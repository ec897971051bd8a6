// File-name operands of statements and built-in functions: a word up to a blank, a line end, ',', ';' or a
// bracket, in which a leading "$:" stands for the program folder.
#pragma once

#include <string>

// Reads a file-name operand from the source. A statement without one is fatal message 67 (the assembly stops and
// the statement is abandoned); the result is then false.
bool AsmScanFileName(std::string& name);
// The same for a statement that reports a missing name in its own way: false, without a message, when there is
// none.
bool AsmScanFileWord(std::string& name);
// The name with a leading "$:" replaced by the program folder; any other name as it is.
std::string AsmExpandProgramPrefix(const std::string& name);
