// The USB emulator's command layer: start-up (configuration, identification, handshake), the power check, the ROM
// download with its checksum, target memory and the hardware break slots. The run routines are in
// ice_usb_ice_run.h.
#pragma once

#include <cstdint>

#include "ice/usbice/ice_usb_ice_state.h"

// Connect: 1 when the emulator is configured, handshaken and ready.
int IceUsbInitialize();
int IceUsbInitializeAndHide();
int IceUsbConfigure();
int IceUsbIdentifyFamily(int report);
int IceUsbHandshake();
// Query 32: the target's supply, at least 1.62 V. 1 when there is power.
int IceUsbPowerOk();
// Downloads count words of the image into the emulator's ROM and checks the emulator's checksum of them.
int IceUsbDownloadRom(const uint16_t* words, int count);
int IceUsbDownloadImage();
int IceUsbWriteCodeWord(int address, int word);

int IceUsbReadRamByte(int address);
int IceUsbWriteRamByte(int address, int value);
// Reads count bytes from address on into the chip model's RAM image (values[address] below 0x8000, else values[i]);
// the count, or 0 when the emulator is not open.
int IceUsbReadRamBlock(int address, int count);

// PC state: the emulator's PC loaded from the target's when they differ; a fresh target's PC.
void IceUsbLoadPc();
int IceUsbResetPcState();

// Every slot free and no current slot (the debugger's Reset).
void IceUsbClearSlotTable();
// Whether the slot table allocates the emulator slots (a 0x2840 chip without the kept status bits).
bool IceUsbSlotsAllocated();
void IceUsbProgramBreakSlot(int slot, int address, int enable);
void IceUsbSetBreak(int address, int enable);
void IceUsbSetRangeBreak(int start, int end, int enable);
void IceUsbSetHwBreak(int slot, int address, int enable);
void IceUsbResetBreaks(int flag);
