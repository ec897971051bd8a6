// What the debugger asks of the halted target on the E.V. board besides plain memory: a program file loaded into the
// code image, and the LCD RAM refreshed into the RAM image.
#pragma once

#include <string>

// Reads a code file from the byte offset on into the code image, 256 words at a time, at most the image's 65,536
// words; the words read become the used size and the ROM size. 1 on success; 0 after "Can't open the .QL3/.BIN file
// !!" or when the file holds more words than the image (the image then holds its first 65,536).
int IceLoadImageFile(const std::string& path, long offset);

// After the Download command: the hardware break slot disabled, the break registers cleared, and the target started
// (command 7 with 0).
void IceT0StartAfterDownload(int slot);

// Reads the chip's LCD RAM (LcdSize bytes from its LCD base, 0xF00 unless the chip gives one) into the RAM image.
// 1 when every byte was read.
int IceT0ReadLcdRam();
