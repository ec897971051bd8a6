// The folder of a stand-in program (the program folder it was copied into), with its trailing '/'; empty when
// it cannot be read.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

inline std::string StandInFolder()
{
    std::vector<char> exe(4096);
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n <= 0)
        return {};
    std::string folder(exe.data(), static_cast<std::size_t>(n));
    folder.erase(folder.rfind('/') + 1);
    return folder;
}
