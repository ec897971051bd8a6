/*
 * Binds three debugger dialogs to their command ids in the frame's command map, all under the same
 * shared enable rule.
 */
#include "shell/debug_tool_commands.h"

#include "debugger/ui/fill_ram_dlg.h"
#include "debugger/ui/register_break_dlg.h"
#include "debugger/ui/search_symbol_dlg.h"
#include "platform/command_ids.h"
#include "platform/ui/command_routing.h"
#include "shell/command_rules.h"
#include "shell/shared_dialogs.h"

void AppInstallDebugToolCommands(CommandMap& map)
{
    const auto shared = ApplySharedEnableRule;
    map.On(kCmdFillRam, [](int) {
        // The dialog receives its file prompt as a callback; the prompt's nonzero result becomes
        // true.
        DbgRunFillRamDialog([](int stringId, std::string& path, bool open) {
            return AppPromptFileName(stringId, path, open ? 1 : 0) != 0;
        });
    }, shared);
    map.On(kCmdSearchLabel, [](int) { DbgRunSearchSymbolDialog(0); }, shared);
    map.On(kCmdDebugRegisterBreak, [](int) { DbgRunRegisterBreakDialog(); }, shared);
}
