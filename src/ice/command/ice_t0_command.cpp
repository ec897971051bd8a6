/*
 * Speaks to the board through the port's data, control and status registers, with Open() as the
 * gate in front of every exchange. A command puts bytes on the data register and strobes them with
 * the control codes 5, 7, 6 and 4. IceT0Transact performs one such step and can read or wait
 * before the cycle goes on, so a caller that leaves out kIceTxEnd must complete the cycle with
 * later steps. Reads and writes of board memory first set the address with commands 2 and 3.
 */
#include "ice/command/ice_t0_command.h"

#include "ice/base/ice_run_state.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_services.h"
#include "platform/clock.h"

std::int64_t (*g_IceClockMs)() = MilliCounter;

namespace {

constexpr int kLongWaitMs = 2000;
constexpr int kShortWaitMs = 500;
constexpr int kClockPulses = 6;
constexpr int kResyncRounds = 3;
constexpr int kResyncStrobes = 8;

// After a lost transfer the board is not spoken to: a port that no longer answers reads 0, which would satisfy the
// waits for a cleared status bit and come back as data that the board never sent.
bool Open() { return g_Ice.Type() == kIcePrinterPort0 && !IceLinkLost(); }

void PutData(int byte)
{
    g_IcePort.io.writeByte2(static_cast<uint16_t>(g_IcePort.data), static_cast<uint8_t>(byte));
}
void PutControl(int code)
{
    g_IcePort.io.writeByte2(static_cast<uint16_t>(g_IcePort.control), static_cast<uint8_t>(code));
}
int GetStatus() { return g_IcePort.io.readByte2(static_cast<uint16_t>(g_IcePort.status)); }

// The answer nibble on status bits 4-7, bit 7 (the inverted line) corrected.
int StatusNibble() { return ((GetStatus() & 0xF0) >> 4) ^ 8; }

// The rest of a control cycle after a code: after 5 the codes 7, 6, 4; after 7 the codes 6, 4; after 6 the 4.
void CompleteCycle(int code)
{
    switch (code) {
    case kIceCtlCommand:
        PutControl(kIceCtlOp1);
        [[fallthrough]];
    case kIceCtlOp1:
        PutControl(kIceCtlOp2);
        [[fallthrough]];
    case kIceCtlOp2:
        PutControl(kIceCtlOp3);
        break;
    // Code 4 already ends the cycle, so nothing is left to write.
    default:
        break;
    }
}

// The end-of-block command of the family-17 boards.
void SendEndBlockCommand() { IceT0SendCommand(5, 0x5A, 0xA5, 0xF0); }

}  // namespace

void IceT0Control(int code)
{
    if (Open())
        PutControl(code);
}

void IceT0Data(int byte)
{
    if (Open())
        PutData(byte);
}

int IceT0RawStatus() { return Open() ? GetStatus() : 0; }

void IceT0Flush()
{
    if (Open())
        g_IcePort.io.flush();
}

void IceT0SendCommand(int command, int op1, int op2, int op3)
{
    if (!Open())
        return;
    // An operand equal to the byte already on the data register is not written again.
    int onData = command & 0xFF;
    // Tracks the byte now on the data register. IceT0SendCommand(2, kIceNoOperand, 0x02, 0x10)
    // writes just 0x02 and 0x10, because the second operand is already there when code 6 strobes
    // it.
    auto operand = [&onData](int op) {
        if (op != kIceNoOperand && (op & 0xFF) != onData) {
            PutData(op);
            onData = op & 0xFF;
        }
    };
    PutData(command);
    PutControl(kIceCtlCommand);
    operand(op1);
    PutControl(kIceCtlOp1);
    operand(op2);
    PutControl(kIceCtlOp2);
    operand(op3);
    PutControl(kIceCtlOp3);
}

void IceT0SendAddress(int command, int address)
{
    IceT0SendCommand(command, address & 0xFF, address >> 8 & 0xFF, address >> 16 & 0xFF);
}

unsigned IceT0Transact(int code, int data, unsigned flags)
{
    if (!Open())
        return 0;
    if (data != kIceNoOperand)
        PutData(data);
    // The data byte must be on the register before the control code strobes it.
    PutControl(code);
    const bool end = (flags & kIceTxEnd) != 0;
    // The end bit is taken out first so that the read lengths compare directly: kIceTxEnd | 4
    // becomes 4, a four-nibble read.
    const unsigned f = flags & ~kIceTxEnd;
    unsigned result = 0;
    if (f == 1) {
        // A single nibble is read with the caller's byte still on the data register, whereas the
        // longer reads overwrite it with nibble numbers.
        result = static_cast<unsigned>(StatusNibble());
    } else if (f >= 2 && f <= 8) {
        result = static_cast<unsigned>(IceT0ReadNibbles(static_cast<int>(f)));
    } else if (f > 8) {
        // The low two flag bits choose status bit 4 to 7: 0 gives mask 0x10, 3 gives 0x80. The
        // waits test the raw status, so bit 7 counts there as the port shows it, inverted.
        const int mask = 1 << ((f & 3) + 4);
        const int shortWait = (f & kIceTxShortWait) != 0;
        if (f & kIceTxWaitSet)
            result = static_cast<unsigned>(IceT0WaitStatusSet(mask, shortWait));
        else if (f & kIceTxWaitClear)
            result = static_cast<unsigned>(IceT0WaitStatusClear(mask, shortWait));
    }
    // The remaining codes go out after the answer is in, since the answer belongs to the step just
    // strobed.
    if (end)
        CompleteCycle(code);
    return result;
}

int IceT0ReadNibbles(int count)
{
    if (!Open())
        return 0;
    unsigned result = 0;
    // The number on the data register selects the nibble, lowest first: answers 4, 3, 2, 1 make
    // 0x1234. Eight nibbles fill the 32-bit result, hence the cap.
    for (int i = 0; i < count && i < 8; ++i) {
        PutData(i);
        result |= static_cast<unsigned>(StatusNibble()) << (4 * i);
    }
    return static_cast<int>(result);
}

int IceT0ReadStatus() { return Open() ? (GetStatus() ^ 0x80) & 0xF0 : 0; }

int IceT0ReadWordStrobed()
{
    if (!Open())
        return 0;
    static constexpr int kCodes[4] = {kIceCtlCommand, kIceCtlOp1, kIceCtlOp2, kIceCtlOp3};
    int result = 0;
    // Here the control codes select the nibbles, so one full cycle yields 16 bits and the data
    // register is left alone.
    for (int i = 0; i < 4; ++i) {
        PutControl(kCodes[i]);
        result |= StatusNibble() << (4 * i);
    }
    return result;
}

// The waits poll without sleeping: the board answers within microseconds when it answers at all. After the
// time-out one last read decides.
static int WaitStatus(int mask, int shortWait, bool wantSet)
{
    if (!Open())
        return 0;
    // A status read that lost the link reaches nothing, whatever it seems to show.
    auto reached = [mask, wantSet] {
        const int status = GetStatus();
        return !IceLinkLost() && ((status & mask) != 0) == wantSet;
    };
    // Tested once before the clock is read, so a board that is already ready costs no timing
    // calls.
    if (reached())
        return 1;
    const std::int64_t limit = shortWait ? kShortWaitMs : kLongWaitMs;
    const std::int64_t start = g_IceClockMs();
    while (g_IceClockMs() - start <= limit) {
        if (reached())
            return 1;
        // A lost link ends the wait at once instead of letting the time-out run down.
        if (IceLinkLost())
            return 0;
    }
    // A set wait answers the masked bit itself, a clear wait 1 or 0.
    const int last = GetStatus() & mask;
    if (IceLinkLost())
        return 0;
    return wantSet ? last : (last ? 0 : 1);
}

int IceT0WaitStatusSet(int mask, int shortWait) { return WaitStatus(mask, shortWait, true); }
int IceT0WaitStatusClear(int mask, int shortWait) { return WaitStatus(mask, shortWait, false); }

void IceT0SetAddress16(uint32_t value) { IceT0SendCommand(2, kIceNoOperand, value & 0xFF, value >> 8 & 0xFF); }

void IceT0SetAddress32(uint32_t value)
{
    // The low half goes with command 2, the high half with command 3: 0x00012468 sends 0x68, 0x24
    // and then 0x01, 0x00.
    IceT0SetAddress16(value);
    IceT0SendCommand(3, kIceNoOperand, value >> 16 & 0xFF, value >> 24 & 0xFF);
}

int IceT0ReadBoardWord(uint32_t address)
{
    if (!Open())
        return 0;
    IceT0SetAddress32(address);
    // These two steps carry no end bit, so the cycle stays open until the third reads four nibbles
    // under code 6 and closes it with code 4.
    IceT0Transact(kIceCtlCommand, 1, 0);
    IceT0Transact(kIceCtlOp1, 1, 0);
    return static_cast<int>(IceT0Transact(kIceCtlOp2, kIceNoOperand, kIceTxEnd | 4));
}

void IceT0WriteBoardByte(uint32_t address, int byte)
{
    IceT0SetAddress32(address);
    IceT0SendCommand(1, 0, byte, kIceNoOperand);
}

void IceT0SendConfigByte(int byte) { IceT0SendCommand(18, kIceNoOperand, byte, kIceNoOperand); }

void IceT0PulseClock()
{
    if (!Open())
        return;
    // Each round raises data bit 6 once; the register is left at 0x40.
    for (int i = 0; i < kClockPulses; ++i) {
        PutData(0x00);
        PutData(0x40);
    }
}

void IceT0EndBlock()
{
    if (!Open())
        return;
    if (g_IceRun.family17) {
        SendEndBlockCommand();
        return;
    }
    PutControl(kIceCtlCommand);
    // The pulses must fall between codes 5 and 7, while the cycle is open.
    IceT0PulseClock();
    PutControl(kIceCtlOp1);
    PutControl(kIceCtlOp2);
    PutControl(kIceCtlOp3);
}

void IceT0SendBlock(const uint16_t* words, int count)
{
    // Returning before command 4 matters: without a last word, nothing would end the block it
    // opens.
    if (count <= 0)
        return;
    IceT0SendCommand(4, kIceNoOperand, kIceNoOperand, kIceNoOperand);
    for (int i = 0; i < count; ++i) {
        const int low = words[i] & 0xFF;
        const int high = words[i] >> 8;
        // Within a block the low byte takes the command's place. The words 0x1234, 0xABCD go out
        // as (34, 12) and then (CD, AB, AB, AA).
        if (i + 1 < count)
            IceT0SendCommand(low, high, kIceNoOperand, kIceNoOperand);
        else
            IceT0SendCommand(low, high, high, high ^ 1);
    }
}

void IceT0Resync()
{
    if (!Open())
        return;
    if (g_IceRun.family17) {
        SendEndBlockCommand();
        return;
    }
    for (int round = 0; round < kResyncRounds; ++round) {
        PutData(0x00);
        PutControl(kIceCtlCommand);
        IceT0PulseClock();
        PutData(0x80);
        PutControl(kIceCtlOp1);
        PutControl(kIceCtlOp2);
        PutControl(kIceCtlOp3);
        // The strobe series runs only between rounds, so three rounds contain two series of eight.
        if (round == kResyncRounds - 1)
            break;
        for (int i = 0; i < kResyncStrobes; ++i) {
            PutData(0x00);
            PutControl(kIceCtlCommand);
            PutData(0x00);
            PutData(0x80);
            PutControl(kIceCtlOp1);
            PutControl(kIceCtlOp2);
            PutData(0x00);
            PutData(0x80);
            PutControl(kIceCtlOp3);
        }
    }
}
