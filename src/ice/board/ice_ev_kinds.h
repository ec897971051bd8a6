// The E.V. kinds: which board ids an FPGA configuration serves, the core family and the configuration file of
// each, for the printer-port emulators and the USB emulator; and the table of core families with the id word each
// E.V. board answers and its breakpoint resources. Constant data only.
#pragma once

#include <cstdint>

#include "ice/base/ice_services.h"

// One E.V. kind. A row whose kind is 0 (and whose values are all 0, with an empty name) ends a table.
struct EvKindEntry {
    const uint32_t* boardIds;  // 0-terminated list of board ids (wiring patterns, or the USB E.V. chip id)
    uint32_t wiring;           // wiring word; also the kind's flags word (mask 0x500: EPP data path)
    uint32_t family;           // core family: index into k_IceFamilyTable
    uint32_t jtagIrLength;
    uint32_t idcodeBits;
    uint32_t firstInstruction;
    uint32_t irCapture;
    uint32_t irCaptureMask;
    uint32_t idcodeInstruction;
    uint32_t idcode;
    uint32_t idcodeMask;
    uint32_t kind;             // 2 bitstream file, 1 text file of "%d," values, 0 end of table
    const char* file;          // FPGA configuration file in the BIT folder
};

extern const EvKindEntry k_IceEvKinds[];        // printer-port emulators
extern const EvKindEntry k_IceUsbEvKinds[];     // USB emulator

// One core family. A row whose id word is 0xFFFFFFFF ends the table.
struct IceFamilyRow {
    int board;
    uint32_t idWord;     // the word the E.V. board answers for its family
    int rangeMask;       // hardware range-slot mask
    int rangeMask2;
    int slotMask;        // single-address slot mask
    int flags;           // IceFamilyFlag bits
};
enum : int {
    kIceFamilyTrace = 0x01,       // the emulator records a hardware trace
    kIceFamilyRanges = 0x02,      // the range allocator applies
    kIceFamilyRegBreak = 0x04,    // register breakpoints
    kIceFamilyNoSetup = 0x08,     // no E.V. set-up needed
    kIceFamilyRangeEv = 0x10,     // range-capable E.V.
};
constexpr int kIceFamilyCount = 19;
constexpr uint32_t kIceFamilyTableEnd = 0xFFFFFFFF;
extern const IceFamilyRow k_IceFamilyTable[kIceFamilyCount + 1];

// The index of the first k_IceEvKinds row whose family's id word is `id` and whose board check passes; -1 none.
int IceT0FindEvKind(uint32_t id);
// Every board passes both checks.
int IceEvBoardCheck(int row);
int IceEvBoardReady();
