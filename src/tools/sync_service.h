// The directory-sync service: a folder tree of the program folder (WEB_QLT_SRC) is listed with a checksum per file
// and rebuilt elsewhere (under WEB_QLT_DST) from that listing and the files' bytes. The messages are CMessage
// objects moved through an archive. The network side (a connection, its service thread) is not built: nothing in
// the program starts the service, so start-up and shutdown find nothing to do. What remains are plain functions
// on folders and archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive.h"

// The mirrored folders, in the program folder.
extern const char* const kSyncSourceFolder;  // "WEB_QLT_SRC"
extern const char* const kSyncTargetFolder;  // "WEB_QLT_DST"

// The value of a listing entry: these three, or any other value as the checksum of a file (never 0 to 3).
enum : uint32_t { kSyncMakeFolder = 0, kSyncRemoveFolder = 1, kSyncDeleteFile = 2 };
// The command code of a folder listing, and of a message just constructed.
enum : int32_t { kSyncNoCommand = -1, kSyncListing = 3 };

// A message of the service: a command code, paths relative to the mirrored folder and one value per path. In the
// archive: the code (32 bits), the path list (a count field, then each path as a length-prefixed string) and the
// value list (a count field, then each value in 32 bits). A count field is 16 bits, or 0xFFFF and 32 bits from
// 0xFFFF up; a string's length is 8 bits, or 0xFF and 16 bits from 0xFF up, or 0xFF, 0xFFFF and 32 bits from 0xFFFE
// up. A load that asks for more than the archive holds, or whose lists differ in length, fails.
class CMessage : public ArchiveObject {
public:
    void Serialize(Archive& ar) override;

    int32_t command = kSyncNoCommand;
    std::vector<std::string> paths;
    std::vector<uint32_t> values;  // the SyncValueList
};

// The archive's count field and string forms.
void SyncWriteCount(Archive& ar, uint32_t count);
uint32_t SyncReadCount(Archive& ar);
void SyncWriteString(Archive& ar, const std::string& text);
std::string SyncReadString(Archive& ar);

// The file checksum: sum and key start at 0; for every byte c, key += 0x31, b = key ^ sum,
// sum += c << (b & 15), sum ^= c << (24 - (b >> 4 & 15)), in 32 bits; a result of 3 or less is complemented.
uint32_t SyncChecksum(const void* data, std::size_t size);
// The checksum of a file's bytes; false when it cannot be read.
bool SyncFileChecksum(const std::string& path, uint32_t& checksum);

// Lists the folder into the message's lists: every sub-folder (relative path, kSyncMakeFolder) before its own
// contents, every file that can be read (relative path, its checksum); names in byte order within a folder,
// '/' between the parts of a path.
void SyncListFolder(const std::string& folder, CMessage& message);

// A relative path that stays inside the folder: not empty, not absolute, no drive, no ".." part.
bool SyncPathIsInside(const std::string& relative);

// A file's bytes through the archive: a count field with the length, then the bytes (SyncTransferFile).
bool SyncSendFile(Archive& ar, const std::string& path);
// Receives one file's bytes from the archive into `path` (created anew); false when the archive ends early or the
// file cannot be written. With an empty path the bytes are read and dropped. `checksum`, when given, receives the
// checksum of the bytes received.
bool SyncReceiveFile(Archive& ar, const std::string& path, uint32_t* checksum = nullptr);

// The sending side: the message, then the bytes of every listed file (value 3 and above) under `sourceFolder`.
// false when a file cannot be read (the connection is then given up).
bool SyncSendFiles(Archive& ar, const CMessage& message, const std::string& sourceFolder);

// What the receiving side remembers between messages.
struct SyncState {
    std::string lastRequestedPath;
    bool listingAnswered = false;
    bool transferVerified = false;
};

// A request for a listing: one path, other (ignoring case) than the last one asked for, is remembered and the
// message becomes the listing of `targetFolder` (command kSyncListing) to send back: true. Anything else marks the
// listing as answered: false.
bool SyncAnswerListing(SyncState& state, CMessage& message, const std::string& targetFolder);

// Applies a listing under `targetFolder` (created first), entry by entry in order: make a folder, remove a folder,
// delete a file, or receive a file's bytes from the archive and check them against the checksum. A path that is
// absolute or leaves the folder is refused (a file's bytes are still read past). True, and the state's
// transfer-verified flag set, when every entry was applied and every received file matched.
bool SyncApplyChanges(SyncState& state, const CMessage& message, Archive& ar, const std::string& targetFolder);

// Start-up (with the settings file's path) and shutdown of the service: nothing starts it, so neither has
// anything to do.
void ToolInitSyncService(const std::string& settingsPath);
void ToolStopSyncService();
