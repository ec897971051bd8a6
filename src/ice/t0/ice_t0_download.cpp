/*
 * Writes the program image into the board's buffer RAM and reads it back when bit 0 of the load
 * mode asks for that. IceT0DownloadImage sends command 9 with 2, then takes the family 17 path or
 * the older one; both have IceT0SetRamBounds test the RAM and round the count before any code word
 * goes out. Family 17 sends its words through IceT0WriteImageWords, by EPP or as a strobed block,
 * while the older path frames the bytes itself. Verify serves both strobed paths, and
 * g_IceAttached records the outcome.
 */
#include "ice/t0/ice_t0_download.h"

#include <cstdio>
#include <string>
#include <vector>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/base/ice_run_state.h"
#include "ice/base/ice_host.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_services.h"
#include "ice/t0/ice_t0_buffer_ram.h"
#include "ice/command/ice_t0_code_ram.h"
#include "ice/command/ice_t0_command.h"
#include "ice/t0/ice_t0_epp.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_state.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/run_state.h"

namespace {

constexpr int kBlockWriteCommand = 4;
constexpr int kBlockReadCommand = 5;
constexpr int kEppMinWords = 6;
constexpr uint32_t kCodeWords = 0x10000;

// The word to send at a code address: a rolling-code word inside its area (kept in the image as well), else the
// image's. The area is bounded to the ROM size.
uint16_t WordAt(const uint16_t* words, uint32_t start, int i)
{
    const uint32_t address = start + static_cast<uint32_t>(i);
    const uint32_t rom = g_ChipRecord.romSize < kCodeWords ? g_ChipRecord.romSize : kCodeWords;
    const auto rolling = static_cast<uint32_t>(g_Ice.rollingCodeAddress);
    const auto length = static_cast<uint32_t>(IceRollingCodeWordCount());
    // The sign test guards the unsigned cast, and address >= rolling keeps the subtraction from
    // wrapping. With the area at 0x100, address 0x102 takes rollingCode[2].
    if (g_Ice.rollingCodeAddress >= 0 && address >= rolling && address - rolling < length && address < rom) {
        const uint16_t w = g_Ice.rollingCode[address - rolling];
        // IceT0VerifyImage compares the RAM with g_CodeWords, so the image must hold the word that
        // was sent.
        if (g_CodeWords && address < kCodeWords)
            g_CodeWords[address] = w;
        return w;
    }
    return words[i];
}

// A format may use the address alone; printf-style functions ignore the surplus arguments.
int Fail(const char* format, uint32_t address, int expected, int read)
{
    char text[96];
    std::snprintf(text, sizeof text, format, address, expected, read);
    IceReportError(text, kMbIconQuestion);
    return 0;
}

void StartRead(uint32_t address)
{
    IceT0SetAddress32(address * 2 - 3);
    IceT0SendCommand(kBlockReadCommand, kIceNoOperand, kIceNoOperand, kIceNoOperand);
}

// An older board's read block: data 5 strobed from address register R on shows word (R + 1) / 2 + k.
void StartReadOlder(uint32_t address)
{
    // For word 0x10 the register gets 0x1F, and (0x1F + 1) / 2 is 0x10 again.
    IceT0SetAddress32(address * 2 - 1);
    IceT0Data(kBlockReadCommand);
}

// Reads the block back and repairs a word that differs, once per word; a second failure at the same word, at the
// word after the one repaired, or at the first word ends the download.
int Verify(const uint16_t* words, uint32_t start, int count)
{
    const bool f17 = g_IceRun.family17 != 0;
    // -2 keeps the lastFail + 1 test from matching before a repair has been made.
    int lastFail = -2;
    if (f17) {
        StartRead(start);
    } else {
        IceT0SetAddress32(start * 2);
        IceT0Data(kBlockReadCommand);
    }
    for (int i = 0; i < count;) {
        const int expected = words[i];
        const int read = IceT0ReadWordStrobed();
        if (read == expected) {
            ++i;
            continue;
        }
        IceT0Resync();
        const uint32_t address = start + static_cast<uint32_t>(i);
        if (i == 0 || i == lastFail)
            return Fail("Write RAM fail : Adr %0X [%04X] -> [%04X] !!!", address, expected, read);
        if (i == lastFail + 1)
            return Fail("The RAM is unstable from Adr %0X !!!", address, 0, 0);
        // i does not advance, so the repaired word is read again. If word 7 is repaired, another
        // mismatch at 7 or one at 8 ends the download, while a mismatch at 9 gets its own repair.
        // lastFail therefore keeps rising and the loop ends.
        IceT0WriteCodeWord(address, static_cast<uint16_t>(expected));
        if (g_StopRequest)
            return 0;
        lastFail = i;
        if (f17)
            StartRead(address);
        else
            StartReadOlder(address);
    }
    if (f17)
        IceT0SendCommand(kBlockReadCommand, 0x5A, 0xA5, 0xF0);
    else
        IceT0PulseClock();
    return 1;
}

// Puts a byte on the data register so that its bit 7 changes on the byte's last write.
void FramedByte(int byte, int* previous)
{
    // After 0x85, the byte 0x12 goes out as 0x12, 0x92, 0x12 and the byte 0x92 as 0x12, 0x92.
    // After 0x05, 0x12 needs 0x92 first, and 0x92 goes out once.
    if (*previous & 0x80) {
        IceT0Data(byte & 0x7F);
        if (!(byte & 0x80))
            IceT0Data(byte | 0x80);
    } else if (!(byte & 0x80)) {
        IceT0Data(byte | 0x80);
    }
    IceT0Data(byte);
    *previous = byte;
}

void SendThreeBytes(int command, int value)
{
    IceT0SendCommand(command, value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF);
}

int DownloadCount()
{
    return static_cast<int>((IceT0LoadMode() & 2) ? g_ChipRecord.romSize : g_ChipPostAssembly.usedSize);
}

int RoundUp32(int count) { return (count + 31) / 32 * 32; }

constexpr int kModeCommand = 9;
constexpr int kEndCommand = 16;
constexpr int kBlockWordsMax = 0x10000;

int DownloadFamily17(int count, int rom)
{
    // The end is exclusive, so the last address sent below is end - 1; an imageEnd of 0 stands for
    // the whole ROM.
    const uint32_t end = g_IceT0.imageEnd ? g_IceT0.imageEnd : static_cast<uint32_t>(rom);
    // The order matters: IceT0SetRamBounds rounds count up to 1024 words first, and the limit and
    // the write use the rounded value. 0xFFFF becomes 0x10000 and passes; 0x10001 becomes 0x10400
    // and is refused.
    if (!IceT0SetRamBounds(&count, rom) || count > kBlockWordsMax || !IceT0WriteImageWords(g_CodeWords, 0, count)) {
        IceT0SendCommand(kModeCommand, 0, kIceNoOperand, kIceNoOperand);
        return 0;
    }
    SendThreeBytes(kEndCommand, static_cast<int>(end) - 1);
    IceT0SendCommand(kModeCommand, 0, kIceNoOperand, kIceNoOperand);
    return 1;
}

int DownloadOlder(int count, int rom)
{
    if (!IceT0SetRamBounds(&count, rom))
        return 0;
    SendThreeBytes(kEndCommand, rom - 1);
    count = RoundUp32(count);
    if (count > kBlockWordsMax)
        count = kBlockWordsMax;
    IceT0SetAddress32(0xFFFFFFFFu);
    IceT0Data(kBlockWriteCommand);
    // Matches bit 7 of the command byte 4 just put on the data register, so the first FramedByte
    // starts from the right level.
    int previous = 0;
    for (int i = 0; i < count; ++i) {
        const uint16_t w = g_CodeWords[i];
        IceT0Control(kIceCtlCommand);
        FramedByte(w & 0xFF, &previous);
        IceT0Control(kIceCtlOp1);
        IceT0Control(kIceCtlOp2);
        FramedByte(w >> 8, &previous);
        IceT0Control(kIceCtlOp3);
    }
    IceT0EndBlock();
    g_IceAttached = (IceT0LoadMode() & 1) ? IceT0VerifyImage() : 1;
    IceT0SendCommand(kModeCommand, 0, kIceNoOperand, kIceNoOperand);
    return g_IceAttached;
}

// The wait cursor while the object lives.
struct WaitCursor {
    WaitCursor() { Show(1); }
    // Runs on every return from IceT0DownloadImage after the object is made, so a failed download
    // also restores the cursor.
    ~WaitCursor() { Show(0); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    static void Show(int on)
    {
        if (IceHost* host = IceCurrentHost())
            host->WaitCursor(on != 0);
    }
};

}  // namespace

// A negative sessionLoad means no override; 0 is a real override that turns both bits off. Bit 0
// asks for verification, bit 1 for the whole ROM instead of the used size.
int IceT0LoadMode() { return g_IceRun.sessionLoad >= 0 ? g_IceRun.sessionLoad : g_Cfg.iceLoad; }

int IceT0WriteImageWords(const uint16_t* words, uint32_t address, int count)
{
    if (count <= 0)
        return 1;
    IceReadTargetRollingCode();
    // Both paths send the same words, the rolling code in place.
    std::vector<uint16_t> sent(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        sent[static_cast<size_t>(i)] = WordAt(words, address, i);
    // The count is padded for EPP: 2 words become 6, and 7 become 8. This path returns the EPP
    // result directly, without Verify and without touching g_IceAttached.
    if (IceT0PrepareEppWrite(address)) {
        // EPP moves pairs of words, at least three pairs; the words after the count are the image's own.
        const int n = count < kEppMinWords ? kEppMinWords : (count + 1) / 2 * 2;
        for (int i = count; i < n; ++i) {
            const uint32_t at = address + static_cast<uint32_t>(i);
            sent.push_back(g_CodeWords && at < kCodeWords ? g_CodeWords[at] : 0);
        }
        return IceT0EppWriteWords(sent.data(), address, n);
    }
    IceT0SetAddress32(address * 2);
    IceT0SendBlock(sent.data(), count);
    if (IceT0LoadMode() & 1) {
        // Cleared first, so that a failed or stopped Verify leaves it 0.
        g_IceAttached = 0;
        if (!Verify(sent.data(), address, count))
            return 0;
    }
    g_IceAttached = 1;
    return 1;
}

int IceT0VerifyImage()
{
    int count = DownloadCount();
    // Covers the same rounded range that DownloadOlder writes.
    if (!g_IceRun.family17)
        count = RoundUp32(count);
    if (count > kBlockWordsMax)
        count = kBlockWordsMax;
    return Verify(g_CodeWords, 0, count);
}

int IceT0DownloadImage()
{
    if (!g_CodeWords)
        return 0;
    const WaitCursor wait;
    const int rom = static_cast<int>(g_ChipRecord.romSize);
    IceT0SendCommand(kModeCommand, 2, kIceNoOperand, kIceNoOperand);
    const int ok = g_IceRun.family17 ? DownloadFamily17(DownloadCount(), rom) : DownloadOlder(DownloadCount(), rom);
    // IceT0WriteImageWords may have set this for its own block or, over EPP, left it alone; the
    // result of the whole download replaces it.
    if (g_IceRun.family17)
        g_IceAttached = ok;
    return ok;
}
