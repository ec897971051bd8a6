// The image conversions of the Tools menu: the split into low and high bytes (.LOW/.HIG), the byte and word text
// dumps (.ROM), Intel HEX (.HEX), the symbol map of the last build (.MAP) and the .EPM image (a rebuild that writes
// it). Each command starts with its file dialog (the last image written by a build as the initial name) and writes
// its output beside the input with the extension replaced. The formatters are separate so that the bytes of each
// output can be checked without a dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "tools/image_file.h"

// ---- formatters ---------------------------------------------------------------------------------------------------
// The low bytes (0, 2, 4 ...) and the high bytes (1, 3, 5 ...) of the code words; a last odd byte is dropped.
std::pair<ByteVector, ByteVector> ToolSplitBytes(const ByteVector& code);
// The text dumps: 16 units a line, each line headed by its offset in units ("%03X" of the line number, then "0").
std::string ToolFormatByteRom(const ByteVector& code);
std::string ToolFormatWordRom(const ByteVector& code);
// Intel HEX of count bytes: an extended linear address record at the start and at every 64 KiB, data records of
// 16 bytes (the last one of the bytes that remain), then the end-of-file record.
std::string ToolFormatIntelHex(const uint8_t* bytes, std::size_t count);
// The bytes a program file gives the HEX file: its code words spread over the OTP capacity N of its header (2N
// bytes, the code-option word last). False after the message when the header's used size or capacity does not
// fit the file.
bool ToolOtpImageOfQl3(const ByteVector& file, ByteVector& out);
// The .MAP text of the assembler's symbol table.
std::string ToolFormatSymbolMap();

// Writes the HEX file; false after the message when it cannot be written.
bool ToolWriteIntelHex(const std::string& path, const uint8_t* bytes, std::size_t count);

// ---- the commands (each runs to completion) ------------------------------------------------------------------------
void ToolSplitImage();
void ToolDumpByteRom();
void ToolDumpWordRom();
void ToolConvertToHex();
void ToolWriteSymbolMap();
void ToolBuildEpm();
