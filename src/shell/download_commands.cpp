/*
 * Ties the download command to its handler and enable check, and lends the debugger the shared
 * browse dialog as file prompt.
 */
#include "shell/download_commands.h"

#include <QDialog>

#include "debugger/download_command.h"
#include "ice/ui/ice_choice_dialog.h"
#include "platform/command_ids.h"
#include "platform/ui/command_routing.h"
#include "shell/shared_dialogs.h"

void AppInstallDownloadCommand(CommandMap& map)
{
    IceInstallChoiceDialog();
    // Only an accepted dialog counts as a choice.
    g_DbgAskDownloadFile = [](const char* title, const char* filter, std::string& path) {
        return AppBrowseFile(title, nullptr, nullptr, path, filter) == QDialog::Accepted;
    };
    map.On(kCmdDownload, [](int) { DbgDownloadCommand(); }, [](CmdUI& ui) { ui.enabled = DbgDownloadEnabled(); });
}
