// The batched printer-port transport. Port accesses are encoded into a command buffer and handed over in one piece
// at a read, an explicit flush or when the buffer is nearly full; the device (ice_ppdev.h) performs them.
//
// Command byte: bits 0-3 the port's offset from the open range's low port; bit 4 (0x10) a run, whose count byte
// follows; bits 5-7 the operation: 0x00 read byte, 0x20 write byte, 0x60 write word, 0xA0 write dword. Data bytes
// (1, 2 or 4, low byte first) follow a write; a read has none. A run reads: command | 0x10, count c, then c + 2
// data items. The lone byte 0xC0 asks the device to identify itself: it answers 0x57 0x8D in the first two bytes.
// The value of a read comes back in the buffer's first byte.
#pragma once

#include <cstdint>

constexpr int kIceDriverBufferSize = 4096;
constexpr int kIceDriverFlushAt = 4080;  // a write that leaves this many bytes or more sends the buffer
constexpr uint8_t kIceDriverNoCommand = 0xFF;
constexpr uint8_t kIceDriverRunFlag = 0x10;
constexpr uint8_t kIceDriverOpRead = 0x00;
constexpr uint8_t kIceDriverOpWriteByte = 0x20;
constexpr uint8_t kIceDriverOpWriteWord = 0x60;
constexpr uint8_t kIceDriverOpWriteDword = 0xA0;
constexpr uint8_t kIceDriverIdentify = 0xC0;
constexpr uint16_t kIceDriverIdentifyAnswer = 0x8D57;
constexpr int kIceDriverRunMaxCount = 255;  // a run carries at most 257 items

// The transport's state; a reset is an assignment of IceDriverState{}.
struct IceDriverState {
    // The ports that the open device covers: rangeLow <= port < rangeEnd; rangeLow is a multiple of 4.
    int rangeLow = 0x378;
    int rangeEnd = 0x380;
    uint8_t buffer[kIceDriverBufferSize] = {};
    int count = 0;
    uint8_t lastCommand = kIceDriverNoCommand;  // no run can continue
    int runCountAt = -1;                        // index of the count byte of the run being extended; -1 none
    bool reopen = false;                        // a failed send closed the device: the next access opens it
    // Told every buffer just before the device performs it (the tests read the encoding here).
    void (*sendObserver)(const uint8_t* bytes, int count) = nullptr;
};
extern IceDriverState g_IceDriver;

// Opens the device for the range's low port and fills g_IcePort.io with the entries below (slots 0/2 read, 1/3
// write, 4 flush, 5 word, 6 dword, 7 close); 0 when the device does not open.
int IceUseDriverPortIo();

// The table's entries. A port that cannot be reached makes them return 0 and do nothing.
int IceDriverReadByte(uint16_t port);
int IceDriverWriteByte(uint16_t port, uint8_t value);
int IceDriverWriteWord(uint16_t port, uint16_t value);
int IceDriverWriteDword(uint16_t port, uint32_t value);
// Hands the buffer to the device: 1 when sent, 0 when the buffer was empty or the device failed (the device is
// then closed; the next access opens it again). The buffer is empty afterwards either way.
int IceDriverFlush();
// Slot 7: sends what is pending, then closes the device. 0 when no device was open.
int IceCloseDriverHandle();

// 1 when the open device covers the port, opening it for the port's range when it does not.
int IceDriverEnsurePort(int port);
// With a device open, turns the port into its offset from the range's low port (the device is opened for the
// port's range first when the port lies outside); 0 when no device is open or the new range does not open.
int IceDriverMapPort(int& port);
// Range of a port: low = port & ~3; end = the next multiple of 16 above low, or low + 8 when low is one itself.
// Stores the range, sends and closes an open device, and opens the device for the range. While a device is open, a
// range that no device serves changes nothing and gives 0.
int IceDriverOpenRange(int port);
// Appends a command for a write with n data bytes (the caller appends the data), extending the run of the same
// command when there is one.
void IceDriverPutCommand(uint8_t command, int n);
