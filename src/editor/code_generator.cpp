/*
 * Hands a shared memory block to an external program and turns what it left there into a string.
 * The block is a local of the one function, so it stays held from before the program starts until
 * its text is taken, and each failure to open it ends the call with an empty result.
 */
#include "editor/code_generator.h"

#include "platform/child_process.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/shared_block.h"

std::string g_CodeShareName = "/QLT_MMFSharedData";

std::string EditRunCodeGenerator(const std::function<void()>& whileWaiting)
{
    NamedSharedBlock block;
    switch (block.Open(g_CodeShareName, kCodeShareSize)) {
    case NamedSharedBlock::OpenResult::Ok: break;
    case NamedSharedBlock::OpenResult::InUse:
        AppMessageBox("Another program use Code Generater", kMbIconQuestion);
        return {};
    case NamedSharedBlock::OpenResult::CreateFailed:
        AppMessageBox("Can't create file mapping.", kMbIconQuestion);
        return {};
    case NamedSharedBlock::OpenResult::MapFailed:
        AppMessageBox("Can't map view of file.", kMbIconQuestion);
        return {};
    case NamedSharedBlock::OpenResult::Foreign:
        AppMessageBox("The shared memory " + g_CodeShareName +
                          " of the code generator belongs to another user or is open to others: it is not used. "
                          "Remove it (/dev/shm" + g_CodeShareName + ") or ask its owner to.",
                      kMbIconQuestion);
        return {};
    }
    // Has to come before the program starts: the check after the wait takes this byte as the sole
    // sign of an answer, so a program that was not found also gives an empty result.
    block.Data()[0] = 0;
    const std::string wanted = AppProgramFilePath(nullptr, kCodeGeneratorName, nullptr);
    if (const std::optional<std::string> program = AppFindFileNoCase(wanted))
        AppRunProcessAndWait(*program, whileWaiting);
    if (block.Data()[0] == 0)
        return {};
    return SharedBlockText(block.Data(), block.Size());
}
