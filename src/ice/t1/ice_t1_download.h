// The program image into the older printer-port emulator's RAM, and its verification: the words stream through
// the counters with a clock check every 16 words and every 4096, and the verification compares each byte on the
// board (status bit 3 tells a mismatch) and follows the counter's parity.
#pragma once

#include <cstdint>

// Downloads the chip's ROM size of download words (IceDownloadWordAt) and verifies them; g_IceAttached is the
// verification's result, which is returned. 0 after a reported clock fault.
int IceT1DownloadImage();
// Verifies the emulation RAM against the download words: 1, or 0 after a reported mismatch or clock fault.
int IceT1VerifyImage();
