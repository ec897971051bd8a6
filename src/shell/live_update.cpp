#include "shell/live_update.h"

#include <array>
#include <optional>

#include "platform/child_process.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace {

constexpr const char* kIniName = "QlLU.ini";
constexpr const char* kSection = "General";
constexpr const char* kStartupSwitch = "/RunByIDS";
// AppName is read into a buffer of this size (260 characters and the closing 0).
constexpr std::size_t kAppNameSize = 261;

// A file of the program folder: its exact name, else a name that differs only in letter case.
std::optional<std::string> FindInFolder(const std::string& folder, const std::string& name)
{
    const std::string path = folder + name;
    if (AppFileExists(path))
        return path;
    return AppFindFileNoCase(path);
}

}  // namespace

CLiveUpdateLauncher::CLiveUpdateLauncher() : CLiveUpdateLauncher(g_ProgramFolder) {}

CLiveUpdateLauncher::CLiveUpdateLauncher(const std::string& programFolder)
{
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    m_updater = folder;

    const std::optional<std::string> iniPath = FindInFolder(folder, kIniName);
    if (!iniPath)
        return;
    const CIniFile ini(*iniPath);
    std::array<char, kAppNameSize> appName{};
    ini.GetString(kSection, "AppName", appName.data(), appName.size());
    int autoRun = 0;
    ini.GetInt(kSection, "AutoRun", autoRun);
    m_bAutoRun = autoRun != 0;

    const std::string name = appName.data();
    // The updater is a program of the program folder, named by its file name: a name with a folder in it
    // ("../outside/upd.sh", "/tmp/x") would start a program from elsewhere, and is not taken (the bare folder is
    // left, which starts nothing, as without a name).
    const bool plainName = name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
    if (!name.empty() && plainName) {
        const std::optional<std::string> found = FindInFolder(folder, name);
        m_updater = found ? *found : folder + name;
    }
    m_bConfigured = true;
}

void CLiveUpdateLauncher::RunAtStartup() const
{
    if (m_bAutoRun)
        AppLaunchProcess(m_updater, {kStartupSwitch});
}

void CLiveUpdateLauncher::RunNow() const
{
    if (m_bConfigured)
        AppLaunchProcess(m_updater);
}
