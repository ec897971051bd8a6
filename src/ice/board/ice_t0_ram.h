// The target's data memory on the E.V. board while the target is halted: reads and writes through spooled
// instructions, with PFLAG, RBANK and the selected RAM bank kept on the host so that a bank is selected only when it
// changes; the PC registers served from the target's PC; a family-17 board through its register reads and writes.
// Every byte read lands in the RAM image (g_SimRam) as well.
#pragma once

#include <cstdint>

#include "ice/base/ice_dispatch.h"

// What the host keeps of the halted target's context. A reset is an assignment of IceT0Context{}.
struct IceT0Context {
    int pflag = 0;          // register 0x86 as last read or written
    int rbank = 0;          // register 0x87 as the chip accepted it
    int bankOffset = 0;     // (RBANK & the chip's bank mask) << 8
    int selectedBank = -1;  // the bank that the last bank-relative access selected; -1 unknown
};

constexpr int kIceSpoolListMax = 64;

// What the host keeps of the halted target on the E.V. board: its context, the spool list and the PC the emulator
// holds. The connect and the run commands use it in turn (the UI thread or the session's reset thread, the
// debugger's run thread), never at once; nothing here is locked. A reset is an assignment of IceT0Board{}.
struct IceT0Board {
    IceT0Context context;
    // The words to spool, ended by a 0 word. Room for kIceSpoolListMax words and the end mark.
    uint16_t spoolList[kIceSpoolListMax + 1] = {};
    // The PC as the emulator last had it; -1 when it must be loaded again before a run.
    int cachedPc = -1;
};
extern IceT0Board g_IceT0Board;

// Data addresses with a meaning of their own.
enum : int { kIceRegPflag = 0x86, kIceRegRbank = 0x87, kIceRegPcl = 0xCE, kIceRegPch = 0xCF };

// The byte at a data address (0-255), or kIceReadFailed (ice_dispatch.h).
int IceT0ReadRamByte(int address);
// Writes a data byte; 1 on success, 0 when the board failed.
int IceT0WriteRamByte(int address, int value);
// Puts a byte read from the target into its cell of the RAM image.
void IceT0KeepInImage(int address, int value);
