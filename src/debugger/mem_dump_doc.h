// The document of a binary file shown as a memory dump: the whole file read into one block when it opens, never
// modified and never saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/paths.h"

// The template of binary files: its filter and extension.
inline constexpr const char* kMemDumpFilter = "Binary file [*.bin]";
inline constexpr const char* kMemDumpExtension = ".BIN";

class MemDumpDoc {
public:
    // Reads the whole file. A file that cannot be read whole does not open: "Can't open the file PATH" and false.
    bool OnOpenDocument(const std::string& path);
    void OnCloseDocument() { m_bytes.Release(); }

    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(m_bytes.data()); }
    size_t Size() const { return m_bytes.size(); }
    const std::string& Path() const { return m_path; }
    // The file name shown as the window's title.
    std::string Title() const;
    bool IsModified() const { return false; }

private:
    AppFileBytes m_bytes;
    std::string m_path;
};

// Whether a path names a binary file (its extension .BIN, in any case).
bool DbgIsMemDumpPath(const std::string& path);
