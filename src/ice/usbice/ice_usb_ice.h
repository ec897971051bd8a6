// The USB emulator (type 4): product 0x5500 of the configured vendor id on our USB link, spoken to in 65-byte
// reports. Two ways to talk to it: a byte stream of register commands collected into reports (IceUsbPutByte,
// IceUsbFlushPacket), and request packets answered with a report.
//
// Stream commands (in a report whose byte 0 is 0): 22, n, r, d1 .. dn writes n bytes to register r (multi-byte
// registers high byte first); 31, x is the stop / run control byte.
#pragma once

#include <cstdint>

#include "ice/usb/ice_usb_link.h"

constexpr int kIceUsbReport = 65;

// The stream's report under construction: byte 0 the report id 0, bytes 1-64 payload, and the fill count.
struct IceUsbPacket {
    uint8_t bytes[kIceUsbReport] = {};
    int fill = 0;
};
extern IceUsbPacket g_IceUsbPacket;
// What every read fills: byte 0 the report id, the answer from byte 1.
extern uint8_t g_IceUsbAnswer[kIceUsbReport];
// The next queued byte sends the report at once (half mode).
extern int g_IceUsbFlushNext;
// Shadow of the emulator's register 32; memory reads with bit 7 of register 32 clear while set.
extern uint8_t g_IceUsbCtrl32;
extern int g_IceUsbReadSpace;
// The status request of IceUsbReadStatus is armed.
extern int g_IceUsbStatusArmed;

// What the chip description says about the USB emulator's chip (filled with the chip; zero: not set).
struct IceUsbChip {
    int halfPacket = 0;       // a stream report carries 32 payload bytes
    int pcHighMask = 0x3F;    // the bits of PCH that belong to the PC
    int pclAddress = 0xCE;
    int pchAddress = 0xCF;
    int splitRom = 0;         // the user ROM is downloaded apart from the rest
    int pcStartsAtOne = 0;
    int stkpBit2 = 0;         // the chip's STKP bit 2 cannot be cleared
    int targetRomWrites = 0;  // the target may rewrite its ROM
    int bankMask = 0x0F;
    int rollingCode = 0;      // the chip keeps a rolling code; its six parameters
    int rollingParams[6] = {};
    // The trim-word set: three option addresses, a default value, two word indices each with a mask and a shift.
    int trim = 0;
    int trimAddress[3] = {};
    int trimDefault = 0;
    int trimIndex[2] = {};
    int trimMask[2] = {};
    int trimShift[2] = {};
    bool isQlfcta56 = false;  // the one chip with its own two-transfer download
};
extern IceUsbChip g_IceUsbChip;
// Fills g_IceUsbChip from the selected chip (PC-high and bank masks, target ROM writes, the one chip by name); the
// other fields keep what they hold. The connect calls it.
void IceUsbTakeChipAttributes();

// ---- opening ------------------------------------------------------------------------------------------------
// g_Ice.search.detectedType -1; opens the USB emulator; found: type 4, g_Ice.link.usbLoaded and g_Ice.link.alive
// set. 1 when found.
int IceFindUsbIce();
// Opens product 0x5500 of the configured vendor id (closing the device of an earlier connect): 1 and g_IceAttached
// set when it opened.
int IceOpenUsbIce();
// Inside a debug session: opens the device again before a run; a device that is gone shows "Please Connect USB
// ICE ,and Reset again !!!", closes the link and ends the debug session. 1 when open.
int IceUsbReopen();

// ---- the stream and the transfers ----------------------------------------------------------------------------
void IceUsbPutByte(uint8_t byte);
// Sends the report (the bytes after the fill count are zeros); 0 with an empty report, else the write's result.
int IceUsbFlushPacket();
// Reads an answer: -1 after "USB read data fail !!", else 1 when answer byte 1 equals the value expected.
int IceUsbReadAck(int expected);

// ---- request packets -------------------------------------------------------------------------------------------
// The queries return their four result words (answer bytes 1-2, 3-4, ... high byte first); the first is -1 after
// a failed read.
const int* IceUsbQuery(int code, int a);
const int* IceUsbQueryEx(int code, int a, int b, int c);
void IceUsbSendParams(int code, int b, const int values[5]);
void IceUsbSendCommand(int code);
void IceUsbStartTransfer(int a, int b);
// Command 25 and block 28 leave their answer in g_IceUsbAnswer; 1 when it was read.
int IceUsbCommand25(int a, int b, int c);
int IceUsbReadBlock28(int a, int b);
// Read registers: answer bytes 1 .. count in g_IceUsbAnswer; 1 when read.
int IceUsbReadRegisters(int count, int reg);
// Register 4 written with an acknowledgement (0, 17, 1, 4, value): 1 accepted, 0 refused, -1 no answer.
int IceUsbWriteRegAck(int value);

// ---- registers over the stream ----------------------------------------------------------------------------------
void IceUsbWriteRegister(int reg, int value);
void IceUsbWriteRegister16(int reg, int value);
int IceUsbReadMemory(int address);
void IceUsbWriteMemory(int address, int value);
int IceUsbReadStatus();
int IceUsbReadRegister(int reg);
int IceUsbReadPc();

// Bits 2-3 of the status word that a ROM download keeps on the 0x2840 chips (0 on the others). While set, the ROM
// page shows the code words at odd addresses and 0 at even ones.
extern int g_IceUsbKeptStatus;

// Installs the USB emulator's entries: the connect's open, the build's stream hooks and its kind in the emulator
// dispatch.
void IceInstallUsbIce();
