#include "debugger/download_command.h"

#include "builder/build_globals.h"
#include "debugger/debug_session.h"
#include "debugger/debug_target.h"
#include "ice/board/ice_board_probe.h"
#include "ice/connect/ice_connect.h"
#include "ice/base/ice_dispatch.h"
#include "ice/connect/ice_download_file.h"
#include "ice/t0/ice_t0_target.h"
#include "platform/message_box.h"
#include "platform/run_state.h"

bool (*g_DbgAskDownloadFile)(const char* title, const char* filter, std::string& path) = nullptr;

namespace {

// The connect and the start on the emulator the chip asks for; false when no emulator took the program.
bool PutOnEmulator()
{
    if (g_Ice.search.preferUsb) {
        if (IceConnect()) {
            AppMessageBox("Download OK!!", kMbIconQuestion);
            IceUsbSendIdle();
            g_IceAttached = 0;
            return true;
        }
    }
    // A printer-port board is looked for afresh and set up from its straps on.
    IceSetActivePort(0);
    g_IceHwPattern = 0;
    g_Ice.search.preferUsb = 0;
    if (!IceConnect() || g_Ice.Type() != kIcePrinterPort0)
        return false;
    // The connect only sets the board up: the program goes into its code RAM here, or the board would run what it
    // held before. A failed download has told the user why.
    if (!g_DbgTargets.emulator->DownloadImage())
        return true;
    AppMessageBox("Download OK, MCU free running!!", kMbIconQuestion);
    DbgEndSessionAndInvalidateBuild();
    DbgBreaks().ResetHardware(1);
    IceT0StartAfterDownload(0);
    return true;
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
