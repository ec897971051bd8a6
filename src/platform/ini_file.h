// CIniFile: an accessor for one profile (INI) file, with the nine operations that the live-update launcher and
// anything else reads or writes such a file through. Each returns 0 on success or kIniFileFail; the work is done
// by the profile layer (platform/profile.h, platform/profile_struct.h).
//
// Objects are created on the stack or shared through std::shared_ptr; the accessor keeps nothing but its path,
// so copies are cheap and independent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The failure result of every operation (the value of the unspecified-failure code of the old component style).
constexpr int kIniFileFail = static_cast<int>(0x80004005u);

class CIniFile {
public:
    explicit CIniFile(std::string path) : m_path(std::move(path)) {}

    // The file's path; 0.
    int GetFileName(std::string& out) const;

    // Replaces the section's lines by the entries of `text`: "key=value" entries separated by 0 bytes, the list
    // ending at an empty entry (or at the end of the text).
    int WriteSection(std::string_view section, std::string_view text) const;
    int WriteString(std::string_view section, std::string_view key, std::string_view text) const;
    // The block as hexadecimal digits with a check byte (platform/profile_struct.h).
    int WriteStruct(std::string_view section, std::string_view key, const void* data, std::size_t size) const;
    // The decimal text of the value.
    int WriteInt(std::string_view section, std::string_view key, int value) const;

    // The section's entries as "key=value" texts, each ending with a 0 byte, and one more 0 byte after the last.
    // When they do not fit, as much as fits is copied and the buffer still ends with two 0 bytes. Fails when
    // nothing was read (a missing or empty section, or a buffer of fewer than 2 bytes).
    int GetSection(std::string_view section, char* buffer, std::size_t size) const;
    // The value (default the empty text) into the buffer, cut to size - 1 bytes and ended with a 0 byte. Fails
    // when the value read is empty.
    int GetString(std::string_view section, std::string_view key, char* buffer, std::size_t size) const;
    // The value as a number (default 0). Fails, and leaves `value` alone, when the file cannot be read.
    int GetInt(std::string_view section, std::string_view key, int& value) const;
    // Fails when the key is missing or does not hold a block of exactly `size` bytes; `data` is then untouched.
    int GetStruct(std::string_view section, std::string_view key, void* data, std::size_t size) const;

private:
    std::string m_path;
};
