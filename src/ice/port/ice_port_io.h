// The printer port as every emulator layer sees it: one table of eight port operations, the port's register
// addresses, and the choice of transport (port instructions or the kernel's parallel-port device) behind the table.
// No emulator layer touches the hardware in any other way.
#pragma once

#include <cstdint>

// The table's slots, in this order. Slots 0 and 2 hold the same read, slots 1 and 3 the same write: the older
// printer-port emulator uses 0 and 1, the E.V.-board layers 2 and 3. Slots 5 and 6 write the EPP data register
// (base + 4) during block downloads.
struct IcePortIoTable {
    int (*readByte)(uint16_t port);                     // 0: the byte read (0-255)
    int (*writeByte)(uint16_t port, uint8_t value);     // 1
    int (*readByte2)(uint16_t port);                    // 2
    int (*writeByte2)(uint16_t port, uint8_t value);    // 3
    int (*flush)();                                     // 4: send pending writes
    int (*writeWord)(uint16_t port, uint16_t value);    // 5
    int (*writeDword)(uint16_t port, uint32_t value);   // 6
    int (*close)();                                     // 7: close the transport
};
extern IcePortIoTable g_IcePortIo;

// The table of the port instructions, which is also the table's contents at start-up.
extern const IcePortIoTable k_IceDirectPortIo;

// The port base in use and its three registers, always set together (IceSetPort).
extern int g_IcePort;         // initially 0x378
extern int g_IcePortData;     // base
extern int g_IcePortStatus;   // base + 1
extern int g_IcePortControl;  // base + 2
void IceSetPort(int base);

// 1 when the port instructions are used, 0 when the kernel's parallel-port device is.
extern int g_IceDirectPortIo;

// An empty table entry.
int IcePortNoOp();

// Chooses the transport once at start-up. The port instructions are used only when the user asks for them
// (K7ASM.IN2, section ICE, DIRECT_PORT_IO=YES) and the system grants them for the printer ports (root or
// CAP_SYS_RAWIO, x86 only); then g_IceDirectPortIo is 1 and the result 1. Otherwise 0: the kernel's device is used.
int IceDetectWindows9x();

// 1 when the printer port can be reached: at once with the port instructions, else when the kernel's device for
// the port range opens (the table then holds the device's entries). When it cannot, the user is told why, once per
// run and reason, through AppMessageBox.
int IceEnsurePortAccess();

// Writes a byte to the data register through slot 1, its bits rearranged for the older emulator's wiring: bits 0,
// 2 and 5 stay; bits 1, 3 and 4 move to bits 4, 6 and 7; bit 7 goes to bit 1 and bit 6 to bit 3.
void IceLptWriteDataMapped(uint8_t value);

// The code word to load into the older emulator for a program address: the software-break word 0x0010 when the
// address's source record carries a break mark (above 3) or is empty, else the image's code word.
uint16_t IceDownloadWordAt(uint32_t address);
