/*
 * Finds the window module relative to the running executable, loads it at run time and passes
 * control to its entry function. Two places are tried in order, and the first module that loads
 * decides the result: its entry's return value, or 2 when it has no such entry.
 */
#include "app/window_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kModuleName = "k7asm_window.so";
constexpr const char* kEntryName = "K7WindowMain";

// The folder of the running program, with a trailing '/' (empty when it cannot be read).
std::string ProgramFileFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string file(path, static_cast<size_t>(n));
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

int AppRunWindowModule(int argc, char** argv)
{
    const std::string folder = ProgramFileFolder();
    const std::vector<std::string> candidates = {folder + kModuleName,
                                                 folder + K7_WINDOW_MODULE_RELDIR + "/" + kModuleName};
    std::string error;
    for (const std::string& path : candidates) {
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (module == nullptr) {
            // The first failure is kept unless a later candidate exists on disk: with the first
            // file missing and the second present but unloadable, the second's message is
            // reported.
            if (error.empty() || access(path.c_str(), F_OK) == 0)
                error = dlerror();
            continue;
        }
        using Entry = int (*)(int, char**);
        const auto entry = reinterpret_cast<Entry>(dlsym(module, kEntryName));
        if (entry == nullptr) {
            std::fprintf(stderr, "k7asm: the window module %s has no %s\n", path.c_str(), kEntryName);
            return 2;
        }
        return entry(argc, argv);
    }
    std::fprintf(stderr, "k7asm: the window module cannot be loaded: %s\n", error.c_str());
    return 2;
}
