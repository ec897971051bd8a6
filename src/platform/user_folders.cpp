/*
 * Decides where the program reads and writes its files. While the program folder is writable,
 * paths come back unchanged; otherwise a path inside it is mapped to the same relative path in the
 * per-user cache folder. Writing creates the folders needed, while reading only looks for an
 * existing copy.
 */
#include "platform/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/paths.h"

namespace {

// Makes the folder and its parents; true when it exists as a folder afterwards.
bool MakeFolders(const std::string& folder)
{
    std::string sofar;
    std::size_t pos = 0;
    // Each pass makes one longer prefix: "/home/u" tries "", "/home" and "/home/u", skipping the
    // empty one.
    while (pos <= folder.size()) {
        const std::size_t slash = folder.find('/', pos);
        const std::size_t end = slash == std::string::npos ? folder.size() : slash;
        sofar = folder.substr(0, end);
        // EEXIST also comes back when a plain file has the name, so the stat at the end decides
        // whether the path is a folder.
        if (!sofar.empty() && mkdir(sofar.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// $<variable>/k7asm/ when the variable holds an absolute path, else $HOME/<fallback>/k7asm/.
std::string UserFolder(const char* variable, const char* fallback, bool create)
{
    std::string base;
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') {
        base = value;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        base = std::string(home) + "/" + fallback;
    }
    // Trailing slashes go so that "/x/cfg//" gives "/x/cfg/k7asm/"; a lone "/" is kept.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string folder = base + "/k7asm";
    if (create && !MakeFolders(folder))
        return {};
    return folder + "/";
}

}  // namespace

bool AppProgramFolderWritable()
{
    if (AppProgramFolderIsInstalled())
        return false;
    const std::string folder = g_ProgramFolder.empty() ? std::string(".") : g_ProgramFolder;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return (st.st_mode & 0222) != 0 && access(folder.c_str(), W_OK) == 0;
}

std::string AppUserSettingsFolder(bool create)
{
    return UserFolder("XDG_CONFIG_HOME", ".config", create);
}

std::string AppUserCacheFolder(bool create)
{
    return UserFolder("XDG_CACHE_HOME", ".cache", create);
}

std::string AppWritableProgramPath(const std::string& programPath)
{
    std::string rest;
    if (AppProgramFolderWritable() || g_ProgramFolder.empty() || !AppPathInFolder(programPath, g_ProgramFolder, &rest))
        return programPath;
    const std::string cache = AppUserCacheFolder(true);
    // With no cache folder available the original path is returned.
    if (cache.empty())
        return programPath;
    const std::string target = cache + rest;
    const std::string folder = AppSplitPath(target).dir;
    // The last character of the directory part, its separator, is dropped before the folders are
    // made.
    if (!folder.empty())
        MakeFolders(folder.substr(0, folder.size() - 1));
    return target;
}

std::string AppReadableProgramPath(const std::string& programPath)
{
    std::string rest;
    if (AppProgramFolderWritable() || g_ProgramFolder.empty() || !AppPathInFolder(programPath, g_ProgramFolder, &rest))
        return programPath;
    // Passing false keeps a mere read from creating folders.
    const std::string cache = AppUserCacheFolder(false);
    if (!cache.empty() && AppFileExists(cache + rest))
        return cache + rest;
    return programPath;
}
