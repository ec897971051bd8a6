/*
 * Prompts for an assembly source or header, and edits and runs the command lines kept under the
 * hot keys in the settings file. Editing and running build the key with the same function, so a
 * line stored for n is the one that n runs.
 */
#include "tools/user_tools.h"

#include <cstdio>

#include "platform/child_process.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/settings_files.h"
#include "tools/tool_services.h"

namespace {

constexpr const char* kHotKeySection = "HOTKEY";

}  // namespace

std::string ToolPromptAsmOrHeaderPath()
{
    std::string path;
    if (!ToolUi().BrowseFile("Open .ASM / .H", "Assembly (*.asm,*.h)|*.asm;*.h|All (*.*)|*.*||", path))
        return {};
    return AppFileExists(path) ? path : std::string();
}

std::string ToolHotKeyName(int n)
{
    return "F" + std::to_string(n);
}

int ToolEditHotKey(int n)
{
    const std::string key = ToolHotKeyName(n);
    std::string text = ProfileGetString(g_IdeIniPath, kHotKeySection, key, "");
    // The prompt starts from the stored line and changes the local copy; Cancel returns before
    // anything is written.
    if (!ToolUi().AskString("Hot-Key " + key, text))
        return 0;
    // An empty text can be stored as well; ToolRunHotKey then returns -1 without starting a shell.
    ProfileWriteString(g_IdeIniPath, kHotKeySection, key.c_str(), text.c_str());
    return 1;
}

int ToolRunHotKey(int n)
{
    const std::string line = ProfileGetString(g_IdeIniPath, kHotKeySection, ToolHotKeyName(n), "");
    if (line.empty())
        return -1;
    // What this program has written so far comes before anything the command writes to the same files.
    std::fflush(nullptr);
    const long pid = AppSpawnProcess("/bin/sh", {"-c", line});
    return pid < 0 ? -1 : AppWaitProcess(pid);
}
