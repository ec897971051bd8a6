// The program image put into the E.V. board's buffer RAM: the family-17 block writer (with the rolling-code words in
// place of the image's), and the read-back check that repairs single words.
#pragma once

#include <cstdint>

// Writes count words to the buffer RAM from code address `address` on, as one block; with verification on
// (ICE load setting bit 0) reads them back and repairs a wrong word once. 1 on success.
int IceT0WriteImageWords(const uint16_t* words, uint32_t address, int count);

// The ICE load setting in force for this session (g_IceRun.sessionLoad, else the user's setting).
int IceT0LoadMode();

// The whole image into the buffer RAM: count = the ROM size with load setting bit 1, else the used size. Family 17:
// the bounds, then the block writer; older boards: the bounds, then each word framed so that the data register's
// bit 7 changes on every byte's last write, then (load setting bit 0) the read-back. Sets g_IceAttached; 1 on
// success.
int IceT0DownloadImage();
// Reads the buffer RAM back against the image (count words as the download had them) and repairs single words.
int IceT0VerifyImage();
