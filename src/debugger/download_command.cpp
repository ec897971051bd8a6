#include "debugger/download_command.h"

#include "builder/build_globals.h"
#include "debugger/debug_session.h"
#include "ice/base/ice_dispatch.h"
#include "ice/connect/ice_download_file.h"
#include "platform/message_box.h"
#include "platform/run_state.h"

bool (*g_DbgAskDownloadFile)(const char* title, const char* filter, std::string& path) = nullptr;

namespace {

// The connect and the start on the emulator the chip asks for; false when no emulator took the program. A board
// that runs the program on its own ends the debug session and the build's debug state before it starts.
bool PutOnEmulator()
{
    const IceDownloadPlacement placed = IceDownloadPutOnEmulator();
    if (placed == kIceDownloadBoardLoaded) {
        DbgEndSessionAndInvalidateBuild();
        IceDownloadStartBoard();
    }
    return placed != kIceDownloadNotTaken;
}

}  // namespace

void DbgDownloadFile(const std::string& path)
{
    g_Ice.link.downloadCommand = 1;
    const IceDownloadFileResult read = IceDownloadReadFile(path);
    const bool done = read == kIceDownloadFileDone || (read == kIceDownloadFileReady && PutOnEmulator());
    // The flag silences the USB emulator's messages during this command only.
    g_Ice.link.downloadCommand = 0;
    if (!done)
        AppMessageBox("Can't connect to ICE !!", kMbIconQuestion);
}

void DbgDownloadCommand()
{
    g_Ice.search.usbLibrary = 0;
    IceUseKind(kIceNone);
    g_Ice.search.preferUsb = 0;
    std::string path = g_LastImagePath;
    if (!g_DbgAskDownloadFile || !g_DbgAskDownloadFile("Open .QL3 file", "QL3 File (*.ql3)", path))
        return;
    DbgDownloadFile(path);
}

bool DbgDownloadEnabled()
{
    return !(g_IceAttached && g_TargetBusy);
}
