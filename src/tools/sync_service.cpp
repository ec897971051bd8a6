/*
 * Mirrors a folder tree through an archive: the tree becomes a flat list of paths with one value
 * each, and the far side replays that list in order. CMessage carries the list; SyncSendFiles
 * writes it followed by the bytes of the listed files, and SyncApplyChanges takes the message
 * already loaded and reads those bytes from the archive. The bytes carry no path of their own, so
 * both loops must pick the same entries in the same order. The count and string helpers form
 * write/read pairs that have to change together. SyncState holds what outlives one message.
 */
#include "tools/sync_service.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/ascii.h"
#include "platform/paths.h"
#include "tools/image_file.h"

const char* const kSyncSourceFolder = "WEB_QLT_SRC";
const char* const kSyncTargetFolder = "WEB_QLT_DST";

namespace fs = std::filesystem;

namespace {

// An empty folder leaves the relative path as it is, since a leading "/" would make it absolute. A
// folder that already ends in "/" gets no second one: "a/" and "b" give "a/b".
std::string Joined(const std::string& folder, const std::string& relative)
{
    if (folder.empty())
        return relative;
    return folder.back() == '/' ? folder + relative : folder + "/" + relative;
}

// Depth-first walk; prefix is empty or ends in "/", so a name can be appended directly. A folder
// "src" holding "a.txt" yields "src" and then "src/a.txt", which lets the receiver make the folder
// before it writes into it.
void ListRecursive(const std::string& folder, const std::string& prefix, CMessage& message)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // directory_iterator promises no order; without the sort, two listings of the same tree could
    // differ.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename().string() < b.path().filename().string(); });
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string relative = prefix + name;
        std::error_code typeError;
        // A link to a folder is not descended into, so links that form a cycle cannot make the
        // recursion endless.
        if (entry.is_directory(typeError) && !entry.is_symlink(typeError)) {
            message.paths.push_back(relative);
            message.values.push_back(kSyncMakeFolder);
            ListRecursive(entry.path().string(), relative + "/", message);
            continue;
        }
        uint32_t sum = 0;
        if (SyncFileChecksum(entry.path().string(), sum)) {
            message.paths.push_back(relative);
            message.values.push_back(sum);
        }
    }
}

}  // namespace

// ---- archive forms ------------------------------------------------------------------------------------------------

void SyncWriteCount(Archive& ar, uint32_t count)
{
    // 0xFFFF is the escape mark, so the short form ends at 0xFFFE: a count of 65534 takes 2 bytes,
    // 65535 takes 6.
    if (count < 0xFFFF) {
        ar << static_cast<uint16_t>(count);
        return;
    }
    ar << static_cast<uint16_t>(0xFFFF) << count;
}

uint32_t SyncReadCount(Archive& ar)
{
    uint16_t small = 0;
    ar >> small;
    if (small != 0xFFFF)
        return small;
    uint32_t count = 0;
    ar >> count;
    return count;
}

void SyncWriteString(Archive& ar, const std::string& text)
{
    const std::size_t n = text.size();
    // The length field grows in steps: 254 takes 1 byte, 255 takes 3 and 65534 takes 7.
    if (n < 0xFF) {
        ar << static_cast<uint8_t>(n);
    } else if (n < 0xFFFE) {
        ar << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(n);
    } else {
        ar << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(0xFFFF) << static_cast<uint32_t>(n);
    }
    ar.WriteBytes(text.data(), n);
}

std::string SyncReadString(Archive& ar)
{
    uint8_t small = 0;
    ar >> small;
    uint32_t n = small;
    if (small == 0xFF) {
        uint16_t middle = 0;
        ar >> middle;
        n = middle;
        if (middle == 0xFFFF)
            ar >> n;
    }
    // Checked before the string is allocated, so a damaged length cannot demand up to 4 GB of
    // memory.
    if (n > ar.Remaining())
        throw ArchiveError("string longer than the archive");
    std::string text(n, '\0');
    ar.ReadBytes(text.data(), n);
    return text;
}

void CMessage::Serialize(Archive& ar)
{
    // Storing writes the two lists as they are, even when their lengths differ, but a load refuses
    // such a message; whoever fills them must keep one value per path.
    if (ar.IsStoring()) {
        ar << command;
        SyncWriteCount(ar, static_cast<uint32_t>(paths.size()));
        for (const std::string& path : paths)
            SyncWriteString(ar, path);
        SyncWriteCount(ar, static_cast<uint32_t>(values.size()));
        for (uint32_t value : values)
            ar << value;
        return;
    }
    ar >> command;
    const uint32_t pathCount = SyncReadCount(ar);
    // Every path takes at least its length byte.
    if (pathCount > ar.Remaining())
        throw ArchiveError("more paths than the archive holds");
    paths.clear();
    paths.reserve(pathCount);
    for (uint32_t i = 0; i < pathCount; ++i)
        paths.push_back(SyncReadString(ar));
    const uint32_t valueCount = SyncReadCount(ar);
    // By now command and paths have been replaced, so a message whose load throws here is half new
    // and should be dropped. Dividing Remaining() avoids the 32-bit overflow that multiplying the
    // count by 4 could cause.
    if (valueCount != pathCount || valueCount > ar.Remaining() / 4)
        throw ArchiveError("the value list does not match the path list");
    values.assign(valueCount, 0);
    for (uint32_t& value : values)
        ar >> value;
}

// ---- checksums and listings ---------------------------------------------------------------------------------------

uint32_t SyncChecksum(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t sum = 0, key = 0;
    // For the single byte 0x01: key and b become 0x31, sum gains 1 << 1 and is 2, then 1 << (24 -
    // 3) is mixed in, giving 0x200002. The second shift stays between 9 and 24, so no byte is
    // shifted out of the 32 bits.
    for (std::size_t i = 0; i < size; ++i) {
        const uint32_t c = bytes[i];
        key += 0x31;
        const uint32_t b = key ^ sum;
        sum += c << (b & 15);
        sum ^= c << (24 - (b >> 4 & 15));
    }
    // The values 0 to 2 (and the listing's 3) are entry kinds, never a file's checksum.
    return sum <= 3 ? ~sum : sum;
}

bool SyncFileChecksum(const std::string& path, uint32_t& checksum)
{
    const auto bytes = ToolReadFile(path);
    if (!bytes)
        return false;
    checksum = SyncChecksum(bytes->data(), bytes->size());
    return true;
}

void SyncListFolder(const std::string& folder, CMessage& message)
{
    ListRecursive(folder, "", message);
}

bool SyncPathIsInside(const std::string& relative)
{
    if (relative.empty() || relative[0] == '/' || relative[0] == '\\')
        return false;
    if (relative.size() >= 2 && relative[1] == ':')
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = relative.find_first_of("/\\", start);
        const std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Whole parts are compared, so "a..b" passes, while "a/../b" is refused although it would
        // end up inside. Both separators split, whichever platform wrote the path.
        if (part == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// ---- file transfer ------------------------------------------------------------------------------------------------

bool SyncSendFile(Archive& ar, const std::string& path)
{
    // The file is read before anything is written, so an unreadable file adds nothing to the
    // archive.
    const auto bytes = ToolReadFile(path);
    if (!bytes)
        return false;
    SyncWriteCount(ar, static_cast<uint32_t>(bytes->size()));
    // The pieces carry no framing: 600 bytes go out as 256, 256 and 88, and SyncReceiveFile takes
    // them in one read. An empty file sends just its zero count.
    for (std::size_t at = 0; at < bytes->size(); at += 256)
        ar.WriteBytes(bytes->data() + at, std::min<std::size_t>(256, bytes->size() - at));
    return true;
}

bool SyncReceiveFile(Archive& ar, const std::string& path, uint32_t* checksum)
{
    uint32_t length = 0;
    try {
        length = SyncReadCount(ar);
        if (length > ar.Remaining())
            return false;
    } catch (const ArchiveError&) {
        return false;
    }
    std::string bytes(length, '\0');
    ar.ReadBytes(bytes.data(), length);
    if (checksum)
        *checksum = SyncChecksum(bytes.data(), bytes.size());
    if (path.empty())
        return true;
    return WriteFileAtomic(path, bytes);
}

bool SyncSendFiles(Archive& ar, const CMessage& message, const std::string& sourceFolder)
{
    // Serialize also loads, so it is not const and needs a copy of the const message.
    CMessage copy = message;
    copy.Serialize(ar);
    for (std::size_t i = 0; i < message.paths.size() && i < message.values.size(); ++i) {
        // Folder and delete entries have no bytes. This test must agree with the cases in
        // SyncApplyChanges, or the reader would take file contents for a length.
        if (message.values[i] <= kSyncDeleteFile)
            continue;
        if (!SyncPathIsInside(message.paths[i]) || !SyncSendFile(ar, Joined(sourceFolder, message.paths[i])))
            return false;
    }
    return true;
}

// ---- the receiving side -------------------------------------------------------------------------------------------

bool SyncAnswerListing(SyncState& state, CMessage& message, const std::string& targetFolder)
{
    // lastRequestedPath starts empty, so a first request for an empty path also counts as a
    // repeat. The requested path serves just for this comparison; the folder listed is
    // targetFolder.
    if (message.paths.size() != 1 || AsciiEqualNoCase(message.paths[0], state.lastRequestedPath)) {
        state.listingAnswered = true;
        return false;
    }
    state.lastRequestedPath = message.paths[0];
    message.command = kSyncListing;
    message.paths.clear();
    message.values.clear();
    SyncListFolder(targetFolder, message);
    return true;
}

bool SyncApplyChanges(SyncState& state, const CMessage& message, Archive& ar, const std::string& targetFolder)
{
    std::error_code ec;
    fs::create_directories(targetFolder, ec);
    bool allGood = true;
    for (std::size_t i = 0; i < message.paths.size() && i < message.values.size(); ++i) {
        const uint32_t value = message.values[i];
        const bool inside = SyncPathIsInside(message.paths[i]);
        // An accepted path is not empty after joining, so it cannot set off SyncReceiveFile's
        // read-and-drop mode by accident.
        const std::string path = inside ? Joined(targetFolder, message.paths[i]) : std::string();
        if (!inside) {
            allGood = false;
            // The refused file's bytes are on their way all the same.
            if (value > kSyncDeleteFile && !SyncReceiveFile(ar, {}))
                return false;
            continue;
        }
        std::error_code opError;
        switch (value) {
        case kSyncMakeFolder:
            fs::create_directory(path, opError);
            break;
        case kSyncRemoveFolder:
            // fs::remove takes away a folder only when it is empty, so the entries that clear its
            // contents must come earlier in the list. symlink_status looks at the link itself: a
            // link to a folder fails this test and is handled as a file below.
            if (fs::is_directory(fs::symlink_status(path, opError)))
                fs::remove(path, opError);
            break;
        case kSyncDeleteFile:
            if (!fs::is_directory(fs::symlink_status(path, opError)))
                fs::remove(path, opError);
            break;
        default: {
            // The checksum is of the bytes as received: the file is not read back.
            uint32_t sum = 0;
            // A failed receive ends the replay, because after a short archive the start of the
            // next file cannot be found.
            if (!SyncReceiveFile(ar, path, &sum))
                return false;
            // On a mismatch the file has already been written and stays; the later entries are
            // still applied.
            if (sum != value)
                allGood = false;
            break;
        }
        }
    }
    if (allGood)
        state.transferVerified = true;
    return allGood;
}

// ---- start-up and shutdown ----------------------------------------------------------------------------------------

void ToolInitSyncService(const std::string& settingsPath)
{
}

void ToolStopSyncService()
{
}
