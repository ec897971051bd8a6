/*
 * Loads a binary file whole into memory for the dump window and takes the window title from its
 * path.
 */
#include "debugger/mem_dump_doc.h"

#include "platform/ascii.h"
#include "platform/message_box.h"

bool MemDumpDoc::OnOpenDocument(const std::string& path)
{
    // Read into a local first, so that a failed read leaves the previous bytes and path untouched.
    AppFileBytes bytes;
    if (!ReadWholeFileBytes(path, &bytes)) {
        AppMessageBox("Can't open the file " + path, kMbIconQuestion);
        return false;
    }
    m_bytes = std::move(bytes);
    m_path = path;
    return true;
}

std::string MemDumpDoc::Title() const
{
    const size_t slash = m_path.find_last_of("/\\");
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

bool DbgIsMemDumpPath(const std::string& path)
{
    // A bare extension names no file.
    const std::string_view ext = kMemDumpExtension;
    return path.size() > ext.size() && AsciiEndsWithNoCase(path, ext);
}
