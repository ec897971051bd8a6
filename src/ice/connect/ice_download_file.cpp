#include "ice/connect/ice_download_file.h"

#include <string_view>

#include "ice/base/ice_report.h"
#include "chip/chip_record.h"
#include "chip/inc_lookup.h"
#include "chip/ql3_header.h"
#include "ice/t0/ice_t0_download.h"
#include "ice/t0/ice_t0_setup.h"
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
    g_QuickReset = 0;
    g_IceImageEnd = g_ChipRecord.romSize;

    std::string commands;
    ChipLookupIncKey(chip, kAssembly, "command", kIncNoIndex, commands);
    if (ListHas(commands, "EB_ICE")) {
        g_Ice.search.preferUsb = 1;
        ChipAttributes::ChipId = ChipLookupIncNumber(chip, kAssembly, "CHIP_ID", kIncNoIndex);
    }
    return kIceDownloadFileReady;
}
