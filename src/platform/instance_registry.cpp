#include "platform/instance_registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

namespace {

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks since boot. "" when it cannot be read
// (the process is gone).
std::string StartTime(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text))
        return {};
    // The command name (field 2) may hold blanks and parentheses: count the fields after its last ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int index = 3; fields >> field; ++index)
        if (index == 22)
            return field;
    return {};
}

bool MakePrivateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid();
}

std::string EntryPath(const std::string& folder, pid_t pid)
{
    return folder + "/" + std::to_string(pid);
}

}  // namespace

std::string InstanceRegistryFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return {};
    const std::string base = std::string(runtime) + "/k7asm";
    const std::string folder = base + "/ports";
    if (!MakePrivateFolder(base) || !MakePrivateFolder(folder))
        return {};
    return folder;
}

bool InstanceRegistryRecordPortOf(pid_t pid, int port)
{
    const std::string folder = InstanceRegistryFolder();
    if (folder.empty())
        return false;
    const std::string path = EntryPath(folder, pid);
    if (port == 0)
        return std::remove(path.c_str()) == 0 || errno == ENOENT;
    const std::string started = StartTime(pid);
    if (started.empty())
        return false;
    // Replaced whole, so that a reader never sees half an entry; an entry lives only as long as its process, so
    // it need not reach the disk.
    return WriteFileAtomic(path, std::to_string(port) + ' ' + started + '\n', AtomicSync::kReplaceOnly);
}

bool InstanceRegistryRecordPort(int port)
{
    return InstanceRegistryRecordPortOf(getpid(), port);
}

std::vector<int> InstanceRegistryOtherPorts()
{
    std::vector<int> ports;
    const std::string folder = InstanceRegistryFolder();
    if (folder.empty())
        return ports;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return ports;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        const std::string path = EntryPath(folder, static_cast<pid_t>(pid));
        std::ifstream in(path);
        long port = 0;
        std::string started;
        if (!(in >> port >> started))
            continue;
        const std::string now = StartTime(static_cast<pid_t>(pid));
        if (now.empty() || now != started) {
            // The process ended (or its id was given to another): its entry is stale.
            std::remove(path.c_str());
            continue;
        }
        if (port > 0 && port <= 0xFFFF)
            ports.push_back(static_cast<int>(port));
    }
    closedir(dir);
    return ports;
}
