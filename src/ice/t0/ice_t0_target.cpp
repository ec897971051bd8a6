/*
 * Fills the code image from a file, copies the LCD cells into the RAM image and starts the target
 * after a download. Loading works on the host alone; the other two functions talk to the board.
 */
#include "ice/t0/ice_t0_target.h"

#include <cstdint>
#include <cstdio>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/breaks/ice_break_board.h"
#include "ice/base/ice_report.h"
#include "ice/command/ice_t0_command.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/t0/ice_t0_run.h"
#include "platform/message_box.h"

namespace {

constexpr uint32_t kCodeWords = 0x10000;
constexpr uint32_t kBlockWords = 256;
constexpr uint32_t kDefaultLcdBase = 0xF00;

}  // namespace

int IceLoadImageFile(const std::string& path, long offset)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f || std::fseek(f, offset, SEEK_SET) != 0) {
        if (f)
            std::fclose(f);
        IceMessageBox("Can't open the .QL3/.BIN file !!", kMbIconQuestion);
        return 0;
    }
    uint32_t words = 0;
    uint8_t block[kBlockWords * 2];
    while (words < kCodeWords) {
        const size_t got = std::fread(block, 1, sizeof block, f);
        // The low byte comes first in the file: 0x34, 0x12 gives 0x1234. An odd last byte is
        // dropped.
        for (size_t i = 0; i + 1 < got; i += 2)
            g_CodeWords[words++] = static_cast<uint16_t>(block[i] | block[i + 1] << 8);
        if (got < sizeof block)
            break;
    }
    // A file longer than the image would run past it: it is refused, with the image full of its first words.
    const bool tooLong = words == kCodeWords && std::fgetc(f) != EOF;
    std::fclose(f);
    g_ChipPostAssembly.usedSize = words;
    g_ChipRecord.romSize = words;
    if (tooLong) {
        IceMessageBox("The .QL3/.BIN file is larger than 64K words !!", kMbIconQuestion);
        return 0;
    }
    return 1;
}

int IceT0ReadLcdRam()
{
    const uint32_t base = ChipAttributes::LcdStartGiven ? ChipAttributes::LcdStart : kDefaultLcdBase;
    int ok = 1;
    // A failed cell does not end the loop; the rest is still refreshed and the result becomes 0.
    for (uint32_t i = 0; i < ChipAttributes::LcdSize && base + i < kSimRamCells; ++i)
        if (IceT0ReadRamByte(static_cast<int>(base + i)) == kIceReadFailed)
            ok = 0;
    return ok;
}

void IceT0StartAfterDownload(int slot)
{
    IceSetHwBreakRange(slot, 0, 0, 0);
    IceT0ClearBreakRegisters();
    IceT0SendCommand(7, 0, kIceNoOperand, kIceNoOperand);
    IceT0Flush();
}
