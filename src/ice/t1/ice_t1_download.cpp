#include "ice/t1/ice_t1_download.h"

#include <cstdio>
#include <string>

#include "chip/chip_record.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_report.h"
#include "ice/t1/ice_t1_port.h"
#include "platform/error_list.h"
#include "platform/run_state.h"

namespace {

constexpr uint32_t kCodeWordLimit = 0x1000000;  // the two 12-bit counters

uint32_t RomWords()
{
    return g_ChipRecord.romSize < kCodeWordLimit ? g_ChipRecord.romSize : kCodeWordLimit;
}

// Status bit 5 with data 3: the board's clock check.
bool ClockBitSet()
{
    IceT1Data(3);
    return (IceT1Status() & 0x20) != 0;
}

// Ends the stream of words after a clock fault and says so.
void StopStream(const char* message)
{
    for (int code : {15, 11, 10})
        IceT1Control(code);
    IceReportError(message, 0x20);
}

// The address counters set to a word: cleared, then stepped, as a code-word write does.
void SetCounter(uint32_t address)
{
    for (int code : {11, 10, 11, 3})
        IceT1Control(code);
    IceT1StepCounters(address);
}

// The byte the board holds where a compare failed: the first value that it accepts, 0xAA when none.
int FoundByte()
{
    for (int v = 0; v < 256; ++v) {
        IceT1Mapped(v);
        if (!(IceT1Status() & 0x08))
            return v;
    }
    return 0xAA;
}

std::string Format(const char* format, unsigned a, unsigned b = 0, unsigned c = 0)
{
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Compares the word at the counters with the expected one (both bytes); false after the mismatch's message.
bool CompareWord(uint32_t i, uint16_t word)
{
    const int low = word & 0xFF, high = word >> 8;
    IceT1Mapped(low);
    IceT1Control(2);
    if (IceT1Status() & 0x08) {
        const int found = FoundByte();
        IceReportError(Format("Address %04X write low fail, [%02X]->[%02X] !!!", i, static_cast<unsigned>(low), static_cast<unsigned>(found)), 0x20);
        return false;
    }
    IceT1Control(3);
    IceT1Control(1);
    IceT1Mapped((high & 0xF0) | (low & 0x0F));
    IceT1Mapped(high);
    IceT1Control(0);
    if (IceT1Status() & 0x08) {
        const int found = FoundByte();
        IceReportError(Format("Address %04X write high fail, [%02X]->[%02X] !!!", i, static_cast<unsigned>(high), static_cast<unsigned>(found)), 0x20);
        return false;
    }
    IceT1Control(1);
    IceT1Control(3);
    return true;
}

}  // namespace

int IceT1DownloadImage()
{
    const uint32_t words = RomWords();
    IceT1Control(11);
    IceT1Control(15);
    for (uint32_t i = 0; i < words; ++i) {
        const uint16_t word = IceDownloadWordAt(i);
        IceT1Control(7);
        IceT1Mapped(word & 0xFF);
        IceT1Control(6);
        IceT1Control(7);
        IceT1Control(5);
        IceT1Mapped(word >> 8);
        IceT1Control(4);
        IceT1Control(5);
        IceT1Control(7);
        if ((i & 0xF) == 0xF && !ClockBitSet()) {
            StopStream("Write RAM Low clock has some question !!!");
            g_IceAttached = 0;
            return 0;
        }
        if ((i & 0xFFF) == 0xFFF) {
            if (!ClockBitSet()) {
                StopStream("RAM clock has some question !!!");
                return 0;
            }
            IceT1Control(15);
            if ((i & 0x7000) == 0)
                ErrorNavHost().SetStatusText(Format("ICE DownLoad Address %06X", i));
        }
    }
    IceT1Control(15);
    IceT1Control(11);
    IceT1Control(10);
    g_IceAttached = IceT1VerifyImage();
    return g_IceAttached.load();
}

int IceT1VerifyImage()
{
    const uint32_t words = RomWords();
    IceT1Control(11);
    IceT1Control(3);
    for (uint32_t i = 0; i < words; ++i) {
        if (!CompareWord(i, IceDownloadWordAt(i)))
            return 0;
        const bool boundary = (i & 0xFFF) == 0xFFF;
        IceT1Data(3);
        if (((IceT1Status() >> 5) & 1) != (i & 1)) {
            // The counter ran one ahead of the word just compared.
            if (boundary) {
                IceReportError("Read RAM Low clock has some question !!!", 0x20);
                return 0;
            }
            // Set it back to the next word, so that the word it ran past is compared too.
            SetCounter(i + 1);
        }
        if (boundary) {
            if (!ClockBitSet()) {
                IceReportError("RAM clock has some question !!!", 0x20);
                return 0;
            }
            IceT1Control(11);
            IceT1Control(3);
            if ((i & 0x7000) == 0)
                ErrorNavHost().SetStatusText(Format("ICE Check Address %06X", i));
        }
    }
    IceT1Control(11);
    IceT1Control(10);
    return 1;
}
