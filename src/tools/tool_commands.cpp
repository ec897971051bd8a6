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

namespace {

// Each image tool's command and the function that runs it.
struct ToolCommand {
    int id;
    void (*run)();
};
constexpr ToolCommand kToolCommands[] = {
    {kCmdOutputHex, ToolConvertToHex},     {kCmdOutputMap, ToolWriteSymbolMap},
    {kCmdOutputRom, ToolDumpWordRom},      {kCmdByteRom, ToolDumpByteRom},
    {kCmdOutputEprom, ToolBuildEpm},       {kCmdSplit, ToolSplitImage},
    {kCmdOutputTst, ToolBuildTestImage},   {kCmdReport, ToolShowImageReport},
    {kCmdOpenShort, ToolOpenShort},        {kCmdChipInformation, ToolChipHwInfo},
};

}  // namespace

bool ToolRunCommand(int id)
{
    for (const ToolCommand& command : kToolCommands)
        if (command.id == id) {
            ToolRunGuarded(command.run);
            return true;
        }
    return false;
}
