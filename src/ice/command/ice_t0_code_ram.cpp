/*
 * Writes a word to the board's code RAM and accepts it only when the same word reads back,
 * reporting an error after the second failed try. Family-17 boards transfer the word whole, the
 * others byte by byte.
 */
#include "ice/command/ice_t0_code_ram.h"

#include <cstdio>

#include "ice/base/ice_run_state.h"
#include "ice/base/ice_report.h"
#include "ice/command/ice_t0_command.h"
#include "platform/message_box.h"

namespace {

constexpr int kWriteCommand = 6;
constexpr int kWindowCommand = 12;
constexpr int kWindowRegister = 0x20;
constexpr int kTries = 2;

// One try; the value read back goes to *read.
bool TryWrite(uint32_t a, uint16_t word, int* read)
{
    const int low = word & 0xFF;
    const int high = word >> 8;
    IceT0SetAddress32(a);
    if (g_IceRun.family17) {
        IceT0SendCommand(kWriteCommand, low, high, 4);
        IceT0SetAddress32(a);
        IceT0SendCommand(kWindowCommand, 0, kWindowRegister, 1);
        *read = IceT0ReadNibbles(4);
        // The read window is closed before the comparison, so a failed try does not leave it open
        // for the next one.
        IceT0SendCommand(kWindowCommand, 0, kWindowRegister, 0);
        return *read == word;
    }
    IceT0SendCommand(kWriteCommand, low, kIceNoOperand, low ^ 1);
    IceT0SendCommand(kWriteCommand, high, kIceNoOperand, kIceNoOperand);
    const int readHigh = IceT0ReadNibbles(2);
    *read = readHigh << 8;
    // A wrong high byte ends the try early, so the error text then shows a low byte of 00.
    if (readHigh != high)
        return false;
    IceT0SetAddress32(a);
    *read |= IceT0ReadNibbles(2);
    return *read == word;
}

}  // namespace

int IceT0WriteCodeWord(uint32_t address, uint16_t word)
{
    int read = 0;
    // The board address counts bytes: code word 0x123 is written at 0x246.
    for (int i = 0; i < kTries; ++i)
        if (TryWrite(address * 2, word, &read))
            return 1;
    char text[96];
    std::snprintf(text, sizeof text, "Update RAM fail : Adr %0X [%04X] -> [%04X] !!!", address, word, read);
    IceReportError(text, kMbIconQuestion);
    return 0;
}
