/*
 * Drives the board through the printer port's data, control and status registers. Code words and
 * instructions share one latch sequence; a code word goes to a counted address, while IceT1Spool
 * feeds an instruction to the chip and follows its fetch on status bits 6 and 7. Results come back
 * as two status nibbles.
 */
#include "ice/t1/ice_t1_port.h"

#include <initializer_list>

#include "ice/board/ice_ev_identify.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_report.h"
#include "platform/message_box.h"

IceT1State g_IceT1;

void IceT1Control(int code)
{
    g_IcePort.io.writeByte(static_cast<uint16_t>(g_IcePort.control), static_cast<uint8_t>(code));
}

void IceT1Data(int value)
{
    g_IcePort.io.writeByte(static_cast<uint16_t>(g_IcePort.data), static_cast<uint8_t>(value));
}

void IceT1Mapped(int value)
{
    IceLptWriteDataMapped(static_cast<uint8_t>(value));
}

int IceT1Status()
{
    return g_IcePort.io.readByte(static_cast<uint16_t>(g_IcePort.status));
}

// The link is checked again after a matching read, so a value seen as the link drops is not taken
// for an answer.
bool IceT1WaitStatus(int mask, int value, int reads)
{
    // A read that lost the link reaches nothing, whatever it seems to show.
    for (int i = 0; i < reads && !IceLinkLost(); ++i)
        if ((IceT1Status() & mask) == value && !IceLinkLost())
            return true;
    return false;
}

int IceT1Handshake()
{
    // Each pair is a data value and the upper status nibble it must give; writing 11 has to read
    // 0xA0, and the lower four bits are ignored.
    static constexpr int kAnswers[][2] = {{11, 0xA0}, {10, 0x50}, {9, 0x00}, {8, 0x10}};
    for (const auto& [data, answer] : kAnswers) {
        IceT1Data(data);
        if ((IceT1Status() & 0xF0) != answer)
            return 0;
    }
    return 1;
}

int IceT1OpenPort(int port)
{
    IceSetPort(port);
    return IceT1Handshake();
}

namespace {

// The word's two bytes through the mapped data lines, each strobed by its control codes, and the sequence's end.
void LatchWord(uint16_t word, std::initializer_list<int> lowCodes)
{
    IceT1Mapped(word & 0xFF);
    for (int code : lowCodes)
        IceT1Control(code);
    IceT1Mapped(word >> 8);
    for (int code : {5, 4, 5, 1, 3, 11, 10})
        IceT1Control(code);
}

}  // namespace

void IceT1StepCounters(uint32_t address)
{
    // The two 12-bit halves are pulsed separately: address 0x2005 takes five pulses here and two
    // in the next loop, instead of 8,197.
    for (uint32_t i = 0; i < (address & 0xFFF); ++i) {
        IceT1Control(1);
        IceT1Control(3);
    }
    for (uint32_t i = 0; i < (address >> 12 & 0xFFF); ++i) {
        IceT1Control(11);
        IceT1Control(3);
    }
}

void IceT1WriteCodeWord(uint32_t address, uint16_t word)
{
    IceT1Control(11);
    IceT1Control(3);
    IceT1StepCounters(address);
    g_IceT1.addressCounter = static_cast<int>(address & 0xFFFFFF);
    LatchWord(word, {7, 6, 7, 3, 1});
}

void IceT1WriteInstr(uint16_t word)
{
    IceT1Control(11);
    LatchWord(word, {15, 7, 6, 7, 3, 1});
}

int IceT1Spool(uint16_t word)
{
    IceT1Data(2);
    int status = 0;
    bool left = false;
    for (int i = 0; i < kIceT1WaitReads; ++i) {
        status = IceT1Status();
        // Bit 6 set with bit 7 clear is the fetch state of the previous word; a new one may be
        // latched only after it has been left.
        if ((status & 0xC0) != 0x40) {
            left = true;
            break;
        }
    }
    if (!left) {
        IceReportError("Spool stay at fetch_state!!!", 0x20);
        return 0;
    }
    IceT1WriteInstr(word);
    IceT1Data(2);
    // If bit 6 was still set when the fetch state ended, it must drop first, or the wait for the
    // next fetch would match the old level.
    if ((status & 0x40) && !IceT1WaitStatus(0x40, 0)) {
        IceReportError("Spool can't quit !!!", 0x20);
        return 0;
    }
    IceT1Control(8);
    if (!IceT1WaitStatus(0x40, 0x40)) {
        IceReportError("Spool can't fetch !!!", 0x20);
        IceMessageBox("U7.2-5 = HHLL, U7.21 = H", 0x20);
        return 0;
    }
    // Code 10 comes only after the fetch has been seen, so the word stays offered until the chip
    // takes it.
    IceT1Control(10);
    return 1;
}

bool IceT1SpoolAll(std::initializer_list<uint16_t> words)
{
    for (uint16_t word : words)
        if (!IceT1Spool(word))
            return false;
    return true;
}

int IceT1WaitSpoolDone()
{
    // Bit 6 is awaited first, then bits 6 and 7 clear in one and the same read.
    return IceT1WaitStatus(0x40, 0) && IceT1WaitStatus(0xC0, 0) ? 1 : 0;
}

int IceT1ReadByte()
{
    IceT1Data(0);
    const int low = IceT1Status();
    IceT1Data(1);
    const int high = IceT1Status();
    // Each half arrives in the upper status nibble: reads of 0xA0 and 0x50 give 0x5A.
    return (low >> 4 | (high & 0xF0)) & 0xFF;
}

int IceT1ReadResult()
{
    const int byte = IceT1ReadByte();
    // Core 0 answers one too high, so 0x00 stands for 0xFF; the core must be known before this is
    // called.
    return g_IceEv.core == 0 ? (byte - 1) & 0xFF : byte;
}
