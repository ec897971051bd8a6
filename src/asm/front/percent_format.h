// The '%' value formats of texts that a source builds: ERROR and ECHO texts, and (with the macros) macro arguments
// and text items. After a '%' an optional format names the width and the notation of the value that the next token
// gives: "%" [0] width letter ":", the width one digit 1-9, the letter X, x or d. Without a format (the character
// after the '%' is not a digit) the value is shown as "0x%X".
#pragma once

#include <string>

// Reads the optional format after a '%' (the character after the '%' is current). True with the format in *format
// ("0x%X" when there is none, the character then left current); false for a bad format (a width without its
// letter or its ':', or a 0 that is not followed by a width).
bool AsmParsePercentFormat(std::string* format);

// Reads one token and shows its value in the format: a number, a system register, a code label, a value symbol
// or a typed data label by its value, a data label by the low 16 bits of its address, and a TEXTEQU name by its
// text. Any other token is fatal Tran_Param_Val (129), and the result is empty.
std::string AsmFormatValueToken(const std::string& format);
