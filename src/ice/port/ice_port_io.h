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

// The table of the port instructions, which is also the table's contents at start-up.
extern const IcePortIoTable k_IceDirectPortIo;

// The printer port in use: its transport's table, its base and registers, and which transport it is. The start-up
// chooses the transport and the connect sets the base (the UI thread or the session's reset thread); the run
// commands (the debugger's run thread) go through it while no connect runs. Nothing here is locked. A reset is an
// assignment of IcePortState{}: the port instructions' table at 0x378.
struct IcePortState {
    IcePortIoTable io = k_IceDirectPortIo;
    // The port base in use and its three registers, always set together (IceSetPort).
    int base = 0x378;
    int data = 0x378;     // base
    int status = 0x379;   // base + 1
    int control = 0x37A;  // base + 2
    // 1 when the port instructions are used, 0 when the kernel's parallel-port device is.
    int directIo = 0;
};
extern IcePortState g_IcePort;
void IceSetPort(int base);

// An empty table entry.
int IcePortNoOp();

// Chooses the transport once at start-up. The port instructions are used only when the user asks for them
// (K7ASM.IN2, section ICE, DIRECT_PORT_IO=YES) and the system grants them for the printer ports (root or
// CAP_SYS_RAWIO, x86 only); then g_IcePort.directIo is 1 and the result 1. Otherwise 0: the kernel's device is used.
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
