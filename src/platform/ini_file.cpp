/*
 * Reads and writes one profile file by handing each request to the profile layer with m_path and
 * turning the outcome into 0 or kIniFileFail. Whole sections are converted here between text with
 * 0-separated entries and the layer's lists of lines or key and value pairs. WriteInt goes through
 * WriteString, so numbers are stored as ordinary text.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/profile_struct.h"

namespace {

int Result(bool ok) { return ok ? 0 : kIniFileFail; }

}  // namespace

int CIniFile::GetFileName(std::string& out) const
{
    out = m_path;
    return 0;
}

int CIniFile::WriteSection(std::string_view section, std::string_view text) const
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\0');
        const std::string_view entry = text.substr(0, end);
        // An empty entry ends the list: "a=1", 0, 0, "b=2" writes only a=1.
        if (entry.empty())
            break;
        lines.emplace_back(entry);
        // Without a closing 0 byte, end is npos and end + 1 would wrap to 0, so the loop would
        // never finish; the whole rest is removed instead.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return Result(ProfileWriteSection(m_path, section, lines));
}

int CIniFile::WriteString(std::string_view section, std::string_view key, std::string_view text) const
{
    // A view need not end with a 0 byte, so copies supply the C strings.
    const std::string keyText(key);
    const std::string value(text);
    return Result(ProfileWriteString(m_path, section, keyText.c_str(), value.c_str()));
}

int CIniFile::WriteStruct(std::string_view section, std::string_view key, const void* data, std::size_t size) const
{
    return Result(ProfileWriteStruct(m_path, section, key, data, size));
}

int CIniFile::WriteInt(std::string_view section, std::string_view key, int value) const
{
    return WriteString(section, key, std::to_string(value));
}

int CIniFile::GetSection(std::string_view section, char* buffer, std::size_t size) const
{
    if (buffer == nullptr || size == 0)
        return kIniFileFail;
    std::string list;
    for (const auto& [key, value] : ProfileGetSection(m_path, section)) {
        list += key;
        list += '=';
        list += value;
        list += '\0';
    }
    std::size_t used = 0;
    // The extra byte is the list's final 0: a lone a=1 makes 4 bytes and needs a size of 5.
    if (list.size() + 1 <= size) {
        used = list.size();
        std::copy_n(list.data(), used, buffer);
        buffer[used] = '\0';
    } else if (size < 2) {
        buffer[0] = '\0';
    } else {
        // Cut short: as much as fits, and the buffer still ends with two 0 bytes.
        used = size - 2;
        // With size 4 that same entry leaves "a=" and two 0 bytes, and the cut still counts as
        // success.
        std::copy_n(list.data(), used, buffer);
        buffer[size - 2] = '\0';
        buffer[size - 1] = '\0';
    }
    return used == 0 ? kIniFileFail : 0;
}

int CIniFile::GetString(std::string_view section, std::string_view key, char* buffer, std::size_t size) const
{
    const std::size_t copied = ProfileGetStringBuf(m_path, section, key, "", buffer, size);
    // A missing key reads as the empty default, so it fails just like an empty value.
    return copied == 0 ? kIniFileFail : 0;
}

int CIniFile::GetInt(std::string_view section, std::string_view key, int& value) const
{
    // Tells a missing file from a missing key, which succeeds with 0.
    if (!AppFileExists(m_path))
        return kIniFileFail;
    value = ProfileGetInt(m_path, section, key, 0);
    return 0;
}

int CIniFile::GetStruct(std::string_view section, std::string_view key, void* data, std::size_t size) const
{
    return Result(ProfileGetStruct(m_path, section, key, data, size));
}
