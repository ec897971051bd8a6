// The type-0 emulator's record: what its set-up found of the board (the E.V. FPGA's file, the EPP path, the buffer
// RAM), the download's bounds and the free run's cycle count.
//
// The connect and the session's reset (the UI thread or the reset thread) and the run commands (the debugger's run
// thread) use it in turn, never at once: the session's busy flag keeps the UI's commands off the board while a run is
// under way. Nothing here is locked. A reset is an assignment of IceT0State{}.
#pragma once

#include <cstdint>
#include <string>

struct IceT0State {
    // ---- the set-up
    // The .BIT file last loaded into the E.V. FPGA; emptied when a load fails or the emulator FPGA is configured
    // anew. A snapshot of the chip's path at that load (g_ChipLastingAttributes.bitFilePath): what the board holds,
    // so that a chip that names another file loads the FPGA again.
    std::string bitFilePath;
    // 1 when QL3_CVSA_ICE.ini was in the program folder at the last configuration: the E.V. FPGA is then never
    // loaded.
    int cvsaIniPresent = 0;
    // The .BIT file that could not be opened; a load of that same path fails at once until the file exists.
    std::string bitFileMissing;
    // The user confirmed the emulator type that a low-speed USB chip needs: asked once; a load of the E.V. FPGA
    // sets it from the chip.
    int lsUsbConfirmed = 0;
    // Set before the set-up's reset of the target.
    int resetMode = 0;
    // The EPP data path: -1 not usable, 0 not tried, 1 working.
    int eppState = 0;
    // 1 until the EPP write test has run in this program run.
    int eppFirstCheck = 1;

    // ---- the buffer RAM and the download
    // Bytes of working buffer RAM that the last test found.
    int ramBufferSize = 0;
    // The last 1K-word block of the code and of the ROM, as the board was given them.
    int codeBlockLast = 0;
    int romBlockLast = 0;
    // The image's end address for the family-17 board (command 16 gets it minus 1); 0 means the ROM size. The
    // Download command sets it to the ROM size of the file's chip: a snapshot that later builds leave as it is.
    uint32_t imageEnd = 0;

    // ---- the run
    // The cycle counter at the last poll; cleared before every command.
    uint32_t lastCycles = 0;
};
extern IceT0State g_IceT0;
