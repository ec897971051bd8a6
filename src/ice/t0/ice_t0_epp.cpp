/*
 * Moves code words into the board's buffer RAM through the EPP data register. IceT0PrepareEppWrite
 * decides whether the path may be used and leaves it open in mode 1 at the start address.
 * IceT0EppWriteWords has to follow it directly, because its first pass sends data without setting
 * an address or a mode. After a short read-back it sends the same words again in mode 0 and tests
 * the board's status after each complete block. The verdict on the path is kept in g_IceT0, the
 * outcome of a write in g_IceAttached.
 */
#include "ice/t0/ice_t0_epp.h"

#include <cstdio>

#include "ice/board/ice_board_probe.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_services.h"
#include "ice/command/ice_t0_command.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_state.h"
#include "platform/message_box.h"
#include "platform/run_state.h"

namespace {

constexpr int kEppRegister = 4;
constexpr int kModeCommand = 31;
constexpr int kModeWrite = 1;    // plain write of the buffer RAM at the address register
constexpr int kModeChecked = 0;  // write with the board's check per block
constexpr int kBlockReadCommand = 5;
constexpr int kTestAttempts = 3;
constexpr int kCheckedBlock = 0x1000;
constexpr int kBlockGood = 0x70;

bool Open() { return g_Ice.Type() == kIcePrinterPort0; }
uint16_t EppPort() { return static_cast<uint16_t>(g_IcePort.data + kEppRegister); }

void Mode(int mode) { IceT0SendCommand(kModeCommand, mode, kIceNoOperand, kIceNoOperand); }

// Opens the path in a mode at a code address.
void OpenAt(uint32_t address, int mode)
{
    IceT0SetAddress32(address * 2);
    Mode(mode);
    IceEppSwitchOn();
}

// Words i .. end - 1 as double words, word i in the low half.
void WritePairs(const uint16_t* words, int i, int end)
{
    // The range must hold an even number of words, because words[i + 1] is read without a test.
    // The words 0x1234 and 0xABCD go out as 0xABCD1234.
    for (; i < end; i += 2)
        IceT0EppWriteDword(static_cast<uint32_t>(words[i]) | static_cast<uint32_t>(words[i + 1]) << 16);
}

// The buffer RAM cleared with block writes, the pattern written through EPP and read back.
bool WriteTestPasses()
{
    // Each of these words differs from the pattern word expected in its place, so RAM that ignores
    // the EPP writes cannot pass on old contents.
    static constexpr uint16_t kClear[] = {0x0000, 0xFFFF, 0x0000};
    IceT0SetAddress32(0);
    IceT0SendBlock(kClear, 3);
    IceT0SetAddress32(0);
    Mode(kModeWrite);
    IceEppSwitchOn();
    IceT0EppWriteDword(0xA55A55AAu);
    IceT0EppWriteDword(0x00005AA5u);
    IceEppSwitchOff();
    // This is 0 * 2 - 3 wrapped to 32 bits, the same offset below the doubled code address that
    // IceT0EppWriteWords uses for its read-back.
    IceT0SetAddress32(0xFFFFFFFDu);
    IceT0SendCommand(kBlockReadCommand, kIceNoOperand, kIceNoOperand, kIceNoOperand);
    bool ok = true;
    // The read stands to the left of && so that all three words are fetched even after a mismatch.
    for (int expected : {0x55AA, 0xA55A, 0x5AA5})
        ok = IceT0ReadWordStrobed() == expected && ok;
    IceT0Resync();
    return ok;
}

int Fail(const char* text)
{
    IceEppSwitchOff();
    g_IceAttached = 0;
    IceReportError(text, kMbIconQuestion);
    return 0;
}

}  // namespace

void IceT0EppWriteByte(int byte)
{
    if (Open())
        g_IcePort.io.writeByte2(EppPort(), static_cast<uint8_t>(byte));
}

void IceT0EppWriteWord(uint16_t word)
{
    if (Open())
        g_IcePort.io.writeWord(EppPort(), word);
}

void IceT0EppWriteDword(uint32_t value)
{
    if (Open())
        g_IcePort.io.writeDword(EppPort(), value);
}

int IceT0PrepareEppWrite(uint32_t start)
{
    if (!IceT0CheckEpp())
        return 0;
    // The flag is cleared before the attempts, so the pattern test is not repeated in later calls.
    // A failure lasts through eppState -1, which makes IceT0CheckEpp return 0 from then on.
    if (g_IceT0.eppFirstCheck) {
        g_IceT0.eppFirstCheck = 0;
        bool ok = false;
        for (int attempt = 0; attempt < kTestAttempts && !ok; ++attempt)
            ok = WriteTestPasses();
        if (!ok) {
            g_IceT0.eppState = -1;
            IceMessageBox("Use EPP mode will run faster, please modify your BIOS !!!", kMbIconInformation);
            return 0;
        }
    }
    OpenAt(start, kModeWrite);
    return 1;
}

int IceT0EppWriteWords(const uint16_t* words, uint32_t address, int n)
{
    WritePairs(words, 0, n);
    IceT0EppWriteByte(0);
    IceEppSwitchOff();
    g_IceAttached = 1;

    // Word 0 may be wrong alone: the checked pass below writes it again.
    IceT0SetAddress32(address * 2 - 3);
    IceT0SendCommand(kBlockReadCommand, kIceNoOperand, kIceNoOperand, kIceNoOperand);
    int read[3];
    for (int& r : read)
        r = IceT0ReadWordStrobed();
    IceT0Resync();
    if (read[1] != words[1] || read[2] != words[2]) {
        g_IceAttached = 0;
        IceReportError("RAM 0 all fail !!", kMbIconQuestion);
        return 0;
    }

    OpenAt(address, kModeChecked);
    int failedBlock = -1;
    // A block ends with the pair at i = 0xFFE, 0x1FFE and so on; the status is read only there.
    for (int i = 0; i < n; i += 2) {
        WritePairs(words, i, i + 2);
        if ((i & (kCheckedBlock - 2)) != kCheckedBlock - 2 || (IceT0ReadStatus() & 0xF0) == kBlockGood)
            continue;
        const int block = i & ~(kCheckedBlock - 1);
        if (block == 0 || block == failedBlock) {
            char text[64];
            std::snprintf(text, sizeof text, "Read RAM fail : Adr %0X !!!", address + static_cast<uint32_t>(block));
            return Fail(text);
        }
        // Remembering the block allows one rewrite for it, while a later block that fails still
        // gets its own.
        failedBlock = block;
        IceEppSwitchOff();
        OpenAt(address + static_cast<uint32_t>(block), kModeWrite);
        WritePairs(words, block, i + 2);
        IceT0EppWriteByte(0);
        IceEppSwitchOff();
        OpenAt(address + static_cast<uint32_t>(block), kModeChecked);
        // The loop adds 2 before the next pass, so checking resumes at the block's first word: for
        // block 0x1000, i goes from 0xFFE to 0x1000.
        i = block - 2;
    }
    IceEppSwitchOff();
    return g_IceAttached;
}
