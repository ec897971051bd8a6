// Binary archives: the one way objects write themselves to a file and read themselves back (window layouts, LCD
// models). An object's Serialize asks the archive which way it runs and moves its fields through it; numbers are
// little-endian, field by field. Reading past the end of the data is an error that abandons the load; the object
// keeps whatever it had read by then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Thrown by a loading archive at the end of its data, or by a Serialize that refuses what it reads.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Archive {
public:
    // A storing archive starts empty; a loading one reads the given bytes.
    static Archive ForStoring() { return Archive(true, std::string()); }
    static Archive ForLoading(std::string bytes) { return Archive(false, std::move(bytes)); }

    bool IsStoring() const { return m_storing; }

    void WriteBytes(const void* data, std::size_t size);
    void ReadBytes(void* data, std::size_t size);  // ArchiveError when fewer bytes are left

    Archive& operator<<(std::uint8_t v);
    Archive& operator<<(std::uint16_t v);
    Archive& operator<<(std::uint32_t v);
    Archive& operator<<(std::int32_t v);
    Archive& operator>>(std::uint8_t& v);
    Archive& operator>>(std::uint16_t& v);
    Archive& operator>>(std::uint32_t& v);
    Archive& operator>>(std::int32_t& v);

    // Bytes not yet read: a reader checks a stored count against it before it sizes anything by the count.
    std::size_t Remaining() const { return m_bytes.size() - m_pos; }
    // What a storing archive holds.
    const std::string& bytes() const { return m_bytes; }

private:
    Archive(bool storing, std::string bytes) : m_storing(storing), m_bytes(std::move(bytes)) {}
    void RequireStoring() const;
    void RequireLoading() const;

    bool m_storing;
    std::string m_bytes;
    std::size_t m_pos = 0;
};

class ArchiveObject {
public:
    virtual ~ArchiveObject() = default;
    virtual void Serialize(Archive& ar) = 0;
};

// Reads the file and lets the object load itself from it; an empty file loads nothing. 0 on success; nonzero when
// the file cannot be read or the object's load failed (ArchiveError, or memory for what the file asked).
int AppLoadArchive(const std::string& path, ArchiveObject& object);
// As AppLoadArchive; a failure shows "The version are not equal" as a support message. 1 on success, 0 on failure.
int AppLoadArchiveChecked(const std::string& path, ArchiveObject& object);
// Lets the object store itself and replaces the file with what it stored (atomically: a failed save leaves the old
// file). 0 on success, nonzero on failure.
int AppSaveArchive(const std::string& path, ArchiveObject& object);
// 1 on success, 0 on failure, without a message.
int AppSaveArchiveChecked(const std::string& path, ArchiveObject& object);
