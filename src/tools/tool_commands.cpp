#include "tools/tool_commands.h"

#include "tools/image_conversions.h"
#include "tools/image_report.h"
#include "tools/test_image.h"

bool ToolRunCommand(int id)
{
    switch (id) {
    case kCmdOutputHex: ToolConvertToHex(); return true;
    case kCmdOutputMap: ToolWriteSymbolMap(); return true;
    case kCmdOutputRom: ToolDumpWordRom(); return true;
    case kCmdByteRom: ToolDumpByteRom(); return true;
    case kCmdOutputEprom: ToolBuildEpm(); return true;
    case kCmdSplit: ToolSplitImage(); return true;
    case kCmdOutputTst: ToolBuildTestImage(); return true;
    case kCmdReport: ToolShowImageReport(); return true;
    case kCmdOpenShort: ToolOpenShort(); return true;
    case kCmdChipInformation: ToolChipHwInfo(); return true;
    default: return false;
    }
}
