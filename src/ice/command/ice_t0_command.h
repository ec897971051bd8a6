// The E.V.-board emulator's command layer: the command cycle that strobes a command byte and up to three operand
// bytes through the data register under the control codes 5, 7, 6 and 4, the transaction step that reads answers
// or waits for the board, nibble reads of the status register, and the fixed sequences built on them. Every
// operation reaches the port only through g_IcePort.io, and only while the printer-port emulator of type 0 is the
// one in use (g_Ice.Type() 0); otherwise it does nothing and a reader returns 0.
#pragma once

#include <cstdint>

// Operand value meaning "no operand".
constexpr int kIceNoOperand = -1;

// The control codes of the command cycle, in cycle order.
enum : int { kIceCtlCommand = 5, kIceCtlOp1 = 7, kIceCtlOp2 = 6, kIceCtlOp3 = 4 };

// Flag words of IceT0Transact: the end bit completes the control cycle; a read of 1 to 8 nibbles; a wait for a
// status bit (0x8000 until set, 0x4000 until clear; 0x2000 the short 500 ms time-out) on bit 4 + (flags & 3).
enum : unsigned {
    kIceTxEnd = 0x1000,
    kIceTxShortWait = 0x2000,
    kIceTxWaitClear = 0x4000,
    kIceTxWaitSet = 0x8000,
};

// Status bits as the board drives them (the port shows bit 7 inverted; the readers undo it).
enum : int { kIceStatusDone = 0x10, kIceStatusPower = 0x20, kIceStatusReset = 0x40, kIceStatusHalt = 0x80 };

// The clock that the waits read, in milliseconds. The platform's counter unless a test installs another.
extern std::int64_t (*g_IceClockMs)();

void IceT0SendCommand(int command, int op1, int op2, int op3);
// A command whose three operands are an address's bytes, the low byte first.
void IceT0SendAddress(int command, int address);
unsigned IceT0Transact(int code, int data, unsigned flags);
int IceT0ReadNibbles(int count);
int IceT0ReadStatus();
int IceT0ReadWordStrobed();
int IceT0WaitStatusSet(int mask, int shortWait);
int IceT0WaitStatusClear(int mask, int shortWait);
void IceT0SetAddress32(uint32_t value);
void IceT0SetAddress16(uint32_t value);
int IceT0ReadBoardWord(uint32_t address);
void IceT0WriteBoardByte(uint32_t address, int byte);
void IceT0SendConfigByte(int byte);
void IceT0PulseClock();
void IceT0EndBlock();
// A family-17 block write at the address register: command 4, then one cycle per word (low byte, high byte); the
// last word's cycle (low, high, high, high XOR 1) ends the block. Nothing for count 0.
void IceT0SendBlock(const uint16_t* words, int count);
void IceT0Resync();

// The raw port steps under the gate, for the fixed sequences of the layers above: a control code or a data byte
// written, the raw status byte read (0 outside the gate), the pending port writes sent.
void IceT0Control(int code);
void IceT0Data(int byte);
int IceT0RawStatus();
void IceT0Flush();
