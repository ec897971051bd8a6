// The test image (Tools > .TST): a user image merged with the chip's OTP or mask test code into one image for
// production testing, checked (reset jump, MOVC, FWDRST, RETI), summed, shown in an information box and saved as
// .BIN; for OTP three bit-pattern texts follow beside it: what is written (.WRT), what a read-back gives (.RED) and
// the inverse (.INV).
#pragma once

#include <cstdint>
#include <string>

#include "tools/image_file.h"

// The bit-pattern text of the bytes: per byte 8 characters "0"/"1", the most significant bit first, then CR LF.
std::string ToolBitPatternText(const ByteVector& bytes);
// The bytes a read-back of the image gives for the program type: a protected part (program type 3: bit 1 of the
// last word's low byte is 0; other types: bit 3 of its high byte is 0) gives every byte through the transform t
// (type 1) or its low bytes as 0 (other types); an unprotected part gives the bytes unchanged.
ByteVector ToolReadBackBytes(const ByteVector& image, uint32_t pgmType);
// Writes NAME.WRT, NAME.RED and NAME.INV beside the image (whole words of it); stops at the first that cannot be
// written (reported). 1 when all three were written.
int ToolWriteTestPatternFiles(const std::string& imagePath, uint32_t pgmType);

// The command after its file dialog: the user image at `path`. 1 when the test image was saved.
int ToolBuildTestImageFrom(const std::string& path);
// The command.
void ToolBuildTestImage();
