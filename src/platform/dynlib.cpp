/*
 * Finds a library file, loads it with dlopen and looks up its exports. Load resolves the name
 * through DynLibraryPath and hands over to LoadPath, which first unloads any library held before.
 * Addresses from Export are valid only while the library stays loaded, so they must not be used
 * after Free, another load or destruction.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

#include <utility>

#include "platform/paths.h"

std::string DynLibraryPath(std::string_view fileName)
{
    std::string path = AppProgramFilePath("DLL", AppPathFileName(fileName), nullptr);
    if (AppFileExists(path))
        return path;
    if (std::optional<std::string> onDisk = AppFindFileNoCase(path))
        return *onDisk;
    return path;
}

DynLibrary::~DynLibrary()
{
    Free();
}

// Emptying the source's handle leaves one owner, so dlclose runs once for it.
DynLibrary::DynLibrary(DynLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error))
{
}

DynLibrary& DynLibrary::operator=(DynLibrary&& other) noexcept
{
    if (this != &other) {
        Free();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool DynLibrary::Load(std::string_view fileName)
{
    return LoadPath(DynLibraryPath(fileName));
}

bool DynLibrary::LoadPath(const std::string& path)
{
    Free();
    m_error.clear();
    // dlopen searches the system's library path for a name without a '/'; a library of ours is always a file.
    m_path = path.find('/') == std::string::npos ? "./" + path : path;
    if (!AppFileExists(m_path)) {
        m_error = "file not found";
        return false;
    }
    // Clears an older error, so that the text read after a failure belongs to this call.
    dlerror();
    m_handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = dlerror();
        m_error = why ? why : "cannot be loaded";
        return false;
    }
    return true;
}

void DynLibrary::Free()
{
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

void* DynLibrary::Export(const char* name)
{
    m_error.clear();
    if (!m_handle) {
        m_error = "library not loaded";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(m_handle, name);
    // A symbol whose address is null counts as missing too; dlerror may then have no text, hence
    // the fallback.
    if (!address) {
        const char* why = dlerror();
        m_error = why ? why : std::string("no export ") + name;
    }
    return address;
}
