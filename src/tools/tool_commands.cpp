#include "tools/tool_commands.h"

#include "tools/image_conversions.h"
#include "tools/image_report.h"
#include "tools/test_image.h"

#include <new>

#include "platform/command_slots.h"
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

// Each image tool's command and the function that runs it, in menu order.
constexpr CommandSlot kToolCommands[] = {
    {kCmdOutputHex, ToolConvertToHex},     {kCmdOutputMap, ToolWriteSymbolMap},
    {kCmdOutputRom, ToolDumpWordRom},      {kCmdByteRom, ToolDumpByteRom},
    {kCmdOutputEprom, ToolBuildEpm},       {kCmdSplit, ToolSplitImage},
    {kCmdOutputTst, ToolBuildTestImage},   {kCmdReport, ToolShowImageReport},
    {kCmdOpenShort, ToolOpenShort},        {kCmdChipInformation, ToolChipHwInfo},
};

}  // namespace

std::span<const CommandSlot> ToolCommandSlots()
{
    return kToolCommands;
}

bool ToolRunCommand(int id)
{
    const CommandSlot* slot = FindCommandSlot(kToolCommands, id);
    if (slot)
        ToolRunGuarded(slot->run);
    return slot != nullptr;
}
