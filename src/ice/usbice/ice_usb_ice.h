// The USB emulator (type 4): product 0x5500 of the configured vendor id on our USB link, spoken to in 65-byte
// reports. Two ways to talk to it: a byte stream of register commands collected into reports (IceUsbPutByte,
// IceUsbFlushPacket), and request packets answered with a report.
//
// Stream commands (in a report whose byte 0 is 0): 22, n, r, d1 .. dn writes n bytes to register r (multi-byte
// registers high byte first); 31, x is the stop / run control byte.
#pragma once

#include <cstdint>

#include "ice/usb/ice_usb_link.h"
#include "ice/usbice/ice_usb_ice_state.h"

// Fills g_IceUsb.chip from the selected chip (PC-high and bank masks, target ROM writes, the one chip by name); the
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
// Command 25 and block 28 leave their answer in g_IceUsb.answer; 1 when it was read.
int IceUsbCommand25(int a, int b, int c);
int IceUsbReadBlock28(int a, int b);
// Read registers: answer bytes 1 .. count in g_IceUsb.answer; 1 when read.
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

// Installs the USB emulator's entries: the connect's open, the build's stream hooks and its kind in the emulator
// dispatch.
void IceInstallUsbIce();
