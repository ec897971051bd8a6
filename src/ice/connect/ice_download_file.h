// The file steps of the Download command: a program file (.QL3) read into the code image with its header and tail,
// and what the chip's description tells about the emulator it is to run on. The command itself (the file dialog,
// the connection and the start of the target) sits above, with the connection code.
#pragma once

#include <string>

#include "ice/base/ice_services.h"

enum IceDownloadFileResult : int {
    kIceDownloadFileDone = 0,      // refused or failed with its own message; the command ends
    kIceDownloadFileReady = 1,     // the image is loaded; the command connects
    kIceDownloadFileNoImage = -1,  // the code words could not be read; the command ends with "Can't connect to ICE !!"
};

// Steps 3 to 7 of the command for the chosen path: only a .QL3 file (any letter case) ("Only .QL3 file support
// download !!"); its header and tail; its code words from offset 256; the chip's .BIT file path, no quick reset,
// the image end at the ROM size; and the USB preference with the chip id from the description.
IceDownloadFileResult IceDownloadReadFile(const std::string& path);

// Where the command's connect put the program (IceDownloadPutOnEmulator).
enum IceDownloadPlacement : int {
    kIceDownloadNotTaken = 0,     // no emulator took it: the command ends with "Can't connect to ICE !!"
    kIceDownloadTaken = 1,        // the command is done: the USB emulator holds the program, or the board's download
                                  // failed and told why
    kIceDownloadBoardLoaded = 2,  // the board's code RAM holds it: the debug session ends, then IceDownloadStartBoard
};
// The command's connect. A chip that prefers the USB emulator tries it first: connected, the emulator holds the
// program ("Download OK!!") and is left idle and detached. Otherwise a printer-port board is looked for afresh and
// set up from its straps on; a type-0 board then gets the program into its code RAM ("Download OK, MCU free
// running!!"), or the board would run what it held before.
IceDownloadPlacement IceDownloadPutOnEmulator();
// After the session ended: the board's break state and slot pools emptied, and the target started on its own.
void IceDownloadStartBoard();
