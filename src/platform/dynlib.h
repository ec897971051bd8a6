// Run-time libraries: the closed libraries that sit beside the program in its DLL/ folder (image encryption,
// USB adapters, the writer), loaded with dlopen under the file names the program knows them by.
#pragma once

#include <string>
#include <string_view>

// The path of a library in the program folder's DLL/ folder. The name is taken as given ("QueltUSB.DLL");
// when no file of exactly that name exists, a file whose name differs only in letter case is taken instead.
std::string DynLibraryPath(std::string_view fileName);

// One loaded library. Not copyable; moving hands the handle over. The destructor unloads it.
class DynLibrary {
public:
    DynLibrary() = default;
    ~DynLibrary();
    DynLibrary(const DynLibrary&) = delete;
    DynLibrary& operator=(const DynLibrary&) = delete;
    DynLibrary(DynLibrary&& other) noexcept;
    DynLibrary& operator=(DynLibrary&& other) noexcept;

    // Loads the library of that file name from the program folder's DLL/ folder. false when it cannot be
    // loaded; error() then says why.
    bool Load(std::string_view fileName);
    // Loads the library at that path (a path without a '/' is taken relative to the current folder, never
    // searched for along the system's library path).
    bool LoadPath(const std::string& path);
    // Unloads the library (nothing when none is loaded).
    void Free();

    bool IsLoaded() const { return m_handle != nullptr; }
    // The address of an export, or nullptr (error() then says why).
    void* Export(const char* name);
    template <class Fn>
    Fn ExportAs(const char* name)
    {
        return reinterpret_cast<Fn>(Export(name));
    }

    const std::string& path() const { return m_path; }    // the path last loaded or tried
    const std::string& error() const { return m_error; }  // why the last Load or Export failed

private:
    void* m_handle = nullptr;
    std::string m_path;
    std::string m_error;
};
