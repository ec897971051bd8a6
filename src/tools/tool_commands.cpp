#include "tools/tool_commands.h"

#include "tools/image_conversions.h"
#include "tools/image_report.h"
#include "tools/test_image.h"

#include <new>

#include "platform/message_box.h"

void ToolRunGuarded(void (*command)())
{
    try {
        command();
    } catch (const std::bad_alloc&) {
        // What the command had built is gone with the exception; the documents the user has open are untouched.
        AppMessageBox("Allocate memory fail !!!", kMbOk | kMbIconQuestion);
    }
}

bool ToolRunCommand(int id)
{
    void (*command)() = nullptr;
    switch (id) {
    case kCmdOutputHex: command = ToolConvertToHex; break;
    case kCmdOutputMap: command = ToolWriteSymbolMap; break;
    case kCmdOutputRom: command = ToolDumpWordRom; break;
    case kCmdByteRom: command = ToolDumpByteRom; break;
    case kCmdOutputEprom: command = ToolBuildEpm; break;
    case kCmdSplit: command = ToolSplitImage; break;
    case kCmdOutputTst: command = ToolBuildTestImage; break;
    case kCmdReport: command = ToolShowImageReport; break;
    case kCmdOpenShort: command = ToolOpenShort; break;
    case kCmdChipInformation: command = ToolChipHwInfo; break;
    default: return false;
    }
    ToolRunGuarded(command);
    return true;
}
