// The image report (Tools > Report): an image checked against its chip's description file (.INC) and shown with
// its code option, its sums and its option settings in a message box. Also the pieces that the test image shares
// with it: the option lines, the byte transform of a protected part's read-back and the .INC checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/image_file.h"

// The byte transform t: when bit 1 is 0, bit 2 is inverted; then when bits 7 and 6 are 0 and 1, bit 7 is set.
uint8_t ToolTransformByte(uint8_t b);

// 1 when <program folder>USE_INC2/<chip>.INC opens as text, else 0.
int ToolChipIncExists(const std::string& chip);

// Appends, for each option field of the chip's description (rows OPTION i, else OPTION_Hide i, i from 0 to 63),
// "\n", the field name as "%-16s\t: " and the name of the value g_CodeOptions.value selects.
void ToolFormatOptionLines(const std::string& chip, std::string& text);

// The first word of a value.
std::string ToolFirstWord(const std::string& value);

// The report of an input file (its path and bytes): the message text, or nothing after the message that stops it.
// Leaves the chip state (name, program type, formats, option value) as the report read it.
std::optional<std::string> ToolImageReportText(const std::string& path, const ByteVector& file);

// The Report command: file dialog, report, information box.
void ToolShowImageReport();
// The two commands that do nothing.
void ToolChipHwInfo();
void ToolOpenShort();
