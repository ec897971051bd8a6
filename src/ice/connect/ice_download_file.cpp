/*
 * Takes a program file through its checks and loads, then places the program on the emulator that
 * answers. The read step leaves its findings in shared state, among them the USB preference that
 * the placement step branches on, so it has to run first. The start step belongs only after a
 * placement that returned kIceDownloadBoardLoaded.
 */
#include "ice/connect/ice_download_file.h"

#include <string_view>

#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_report.h"
#include "chip/chip_record.h"
#include "chip/inc_lookup.h"
#include "chip/ql3_header.h"
#include "ice/board/ice_board_probe.h"
#include "ice/connect/ice_connect.h"
#include "ice/breaks/ice_break_slots.h"
#include "ice/t0/ice_t0_download.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_state.h"
#include "ice/t0/ice_t0_target.h"
#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

constexpr const char* kAssembly = ".ASSEMBLY";
constexpr long kCodeOffset = 256;

// 1 when one of the comma-separated words equals `word` (letter case aside).
bool ListHas(std::string_view list, std::string_view word)
{
    // The last word has no comma after it: find returns npos, substr takes the whole rest, and the
    // word is compared before the loop ends. For "A, eb_ice" the second pass trims the blank and
    // matches EB_ICE.
    while (true) {
        const std::size_t comma = list.find(',');
        if (AsciiEqualNoCase(AsciiTrim(list.substr(0, comma)), word))
            return true;
        if (comma == std::string_view::npos)
            return false;
        list.remove_prefix(comma + 1);
    }
}

}  // namespace

IceDownloadFileResult IceDownloadReadFile(const std::string& path)
{
    const std::string ext = AppSplitPath(path).ext;
    if (!AsciiEqualNoCase(ext, ".QL3")) {
        IceMessageBox("Only .QL3 file support download !!", kMbIconQuestion);
        return kIceDownloadFileDone;
    }
    if (!ToolReadQl3HeaderAndTail(path))
        return kIceDownloadFileDone;
    if (!IceLoadImageFile(path, kCodeOffset))
        return kIceDownloadFileNoImage;

    const char* chip = g_CurrentChip.name.c_str();
    std::string bitName;
    ChipLookupIncKey(chip, kAssembly, "BIT_FILE", kIncNoIndex, bitName);
    g_ChipLastingAttributes.bitFilePath = g_ProgramFolder + "BIT_FILE/" + bitName + ".BIT";
    g_Ice.link.quickReset = 0;
    g_IceT0.imageEnd = g_ChipRecord.romSize;

    std::string commands;
    ChipLookupIncKey(chip, kAssembly, "command", kIncNoIndex, commands);
    if (ListHas(commands, "EB_ICE")) {
        g_Ice.search.preferUsb = 1;
        ChipAttributes::ChipId = ChipLookupIncNumber(chip, kAssembly, "CHIP_ID", kIncNoIndex);
    }
    return kIceDownloadFileReady;
}

IceDownloadPlacement IceDownloadPutOnEmulator()
{
    // A failed USB connect is not final: control falls through to the printer-port attempt below.
    if (g_Ice.search.preferUsb) {
        if (IceConnect()) {
            AppMessageBox("Download OK!!", kMbIconQuestion);
            IceUsbSendIdle();
            g_IceAttached = 0;
            return kIceDownloadTaken;
        }
    }
    // A printer-port board is looked for afresh and set up from its straps on.
    IceSetActivePort(0);
    // The preference is cleared before the second connect because IceConnectEmulator picks
    // openEmulator or openAdapter by it. With the active port at 0, IceSelectPort runs the full
    // search instead of reusing a kept port.
    g_IceProbe.hwPattern = 0;
    g_Ice.search.preferUsb = 0;
    // A successful connect to another kind, such as kIcePrinterPort1, still counts as not taken.
    if (!IceConnect() || g_Ice.Type() != kIcePrinterPort0)
        return kIceDownloadNotTaken;
    // The connect only sets the board up: the program goes into its code RAM here. A failed download has told the
    // user why.
    if (!IceDownloadCodeImage())
        return kIceDownloadTaken;
    AppMessageBox("Download OK, MCU free running!!", kMbIconQuestion);
    return kIceDownloadBoardLoaded;
}

void IceDownloadStartBoard()
{
    IceResetBreakHardware(1);
    IceT0StartAfterDownload(0);
}
