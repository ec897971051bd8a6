// The program image put into the E.V. board's buffer RAM: the family-17 block writer (with the rolling-code words in
// place of the image's), and the read-back check that repairs single words.
#pragma once

#include <cstdint>

// Writes count words to the buffer RAM from code address `address` on, as one block; with verification on
// (ICE load setting bit 0) reads them back and repairs a wrong word once. 1 on success.
int IceT0WriteImageWords(const uint16_t* words, uint32_t address, int count);

// The ICE load setting in force for this session (g_IceSessionLoad, else the user's setting).
int IceT0LoadMode();
