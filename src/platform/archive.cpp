/*
 * Moves numbers through StoreLittleEndian or LoadLittleEndian into WriteBytes or ReadBytes, which
 * check the archive's direction and then append to m_bytes or copy from it at m_pos. The App
 * functions wrap one Serialize call in file access: a load has the whole file in memory first, a
 * save gathers its bytes before writing. They turn the exceptions they catch into return codes,
 * and the Checked forms reverse these, so there 1 means success.
 */
#include "platform/archive.h"

#include <cstring>
#include <new>
#include <optional>

#include "platform/message_box.h"
#include "platform/paths.h"

void Archive::RequireStoring() const
{
    if (!m_storing)
        throw ArchiveError("write to a loading archive");
}

void Archive::RequireLoading() const
{
    if (m_storing)
        throw ArchiveError("read from a storing archive");
}

void Archive::WriteBytes(const void* data, std::size_t size)
{
    RequireStoring();
    m_bytes.append(static_cast<const char*>(data), size);
}

void Archive::ReadBytes(void* data, std::size_t size)
{
    RequireLoading();
    // Comparing with what is left, not adding size to m_pos, keeps a huge size from wrapping
    // round. A refused read leaves m_pos where it was.
    if (size > Remaining())
        throw ArchiveError("unexpected end of archive");
    if (size != 0)
        std::memcpy(data, m_bytes.data() + m_pos, size);
    m_pos += size;
}

namespace {

// T is at most 32 bits wide, since the value passes through a uint32_t. Shifting makes the result
// independent of the machine's byte order: the uint16_t 0x1234 is stored as 34 12.
template <typename T>
void StoreLittleEndian(Archive& ar, T v)
{
    unsigned char b[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        b[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * i));
    ar.WriteBytes(b, sizeof b);
}

template <typename T>
T LoadLittleEndian(Archive& ar)
{
    unsigned char b[sizeof(T)];
    ar.ReadBytes(b, sizeof b);
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<std::uint32_t>(b[i]) << (8 * i);
    return static_cast<T>(v);
}

}  // namespace

Archive& Archive::operator<<(std::uint8_t v) { StoreLittleEndian(*this, v); return *this; }
Archive& Archive::operator<<(std::uint16_t v) { StoreLittleEndian(*this, v); return *this; }
Archive& Archive::operator<<(std::uint32_t v) { StoreLittleEndian(*this, v); return *this; }
// A negative number travels as its two's complement: -2 is stored as FE FF FF FF, and operator>>
// casts it back.
Archive& Archive::operator<<(std::int32_t v) { StoreLittleEndian(*this, static_cast<std::uint32_t>(v)); return *this; }
Archive& Archive::operator>>(std::uint8_t& v) { v = LoadLittleEndian<std::uint8_t>(*this); return *this; }
Archive& Archive::operator>>(std::uint16_t& v) { v = LoadLittleEndian<std::uint16_t>(*this); return *this; }
Archive& Archive::operator>>(std::uint32_t& v) { v = LoadLittleEndian<std::uint32_t>(*this); return *this; }
Archive& Archive::operator>>(std::int32_t& v) { v = static_cast<std::int32_t>(LoadLittleEndian<std::uint32_t>(*this)); return *this; }

int AppLoadArchive(const std::string& path, ArchiveObject& object)
{
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return 1;
    // Succeeds without calling Serialize, so the object keeps the state it came with.
    if (bytes->empty())
        return 0;
    Archive ar = Archive::ForLoading(std::move(*bytes));
    try {
        object.Serialize(ar);
    } catch (const ArchiveError&) {
        return 1;
    } catch (const std::bad_alloc&) {
        return 1;
    } catch (const std::length_error&) {
        // Standard containers throw this when asked to grow beyond max_size, as a count read from
        // the file might demand.
        return 1;
    }
    return 0;
}

int AppLoadArchiveChecked(const std::string& path, ArchiveObject& object)
{
    if (AppLoadArchive(path, object) == 0)
        return 1;
    AppSupportMessage("The version are not equal");
    return 0;
}

int AppSaveArchive(const std::string& path, ArchiveObject& object)
{
    Archive ar = Archive::ForStoring();
    try {
        object.Serialize(ar);
    } catch (const ArchiveError&) {
        return 1;
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return WriteFileAtomic(path, ar.bytes()) ? 0 : 1;
}

int AppSaveArchiveChecked(const std::string& path, ArchiveObject& object)
{
    return AppSaveArchive(path, object) == 0 ? 1 : 0;
}
