/*
 * Handles the directives that bring another file into the build, either as source to assemble or
 * as raw data for the code image. Source includes scan the file name first and then run a nested
 * assembly, after which the token is set back to the line end for the outer statement. The two
 * binary includes share one preamble that checks the segment, finds the file and records it; they
 * then load the data into memory and emit it word by word until the data or the code address range
 * ends. Guard objects put back the current folder and the listing state.
 */
#include "asm/pass/include_directives.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/encode/emit.h"
#include "asm/front/file_names.h"
#include "asm/front/keyword_tables.h"
#include "asm/front/macro_text.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/scr_format.h"
#include "asm/front/scrambled_include.h"
#include "asm/directives/segment_directives.h"
#include "asm/base/source_text.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "chip/program_image.h"
#include "platform/ascii.h"
#include "platform/message_format.h"
#include "platform/paths.h"

namespace {

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The size test comes first, because a text shorter than the suffix would make the substr
    // offset wrap round.
    return text.size() >= n && AsciiEqualNoCase(std::string_view(text).substr(text.size() - n), suffix);
}

// The file-name operand of a directive, which must end the statement (fatal 67 otherwise).
bool ScanFileNameAtEol(std::string* name)
{
    if (!AsmScanFileName(*name))
        return false;
    // Reads past the name, so that a directive with anything more on its line is refused before
    // any file is touched.
    AsmNextToken();
    if (!AsmTokenIsLineEnd()) {
        AsmFatal(msg::Source_Error);
        return false;
    }
    return true;
}

// Restores the current folder when left, also by an exception.
class FolderGuard {
public:
    FolderGuard()
    {
        // With a null buffer getcwd allocates the string, which is why it has to be freed here; if
        // it fails, saved_ stays empty and the destructor changes nothing.
        if (char* folder = getcwd(nullptr, 0)) {
            saved_ = folder;
            std::free(folder);
        }
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    ~FolderGuard()
    {
        if (!saved_.empty() && chdir(saved_.c_str()) != 0) {
            // The folder went away; the build's paths are absolute.
        }
    }

private:
    std::string saved_;
};

// Restores the listing state and the pending line start when left.
class UnlistedGuard {
public:
    UnlistedGuard() : state_(g_Listing.state), pending_(g_Reader.lineStartPending)
    {
        // States 2 and 3 drop to 1 for the nested source, while 0 stays 0.
        if (g_Listing.state == 2 || g_Listing.state == 3)
            g_Listing.state = 1;
    }
    UnlistedGuard(const UnlistedGuard&) = delete;
    UnlistedGuard& operator=(const UnlistedGuard&) = delete;
    ~UnlistedGuard()
    {
        if (g_Listing.state != 0)  // an overflow of the listing keeps it off
            g_Listing.state = state_;
        g_Reader.lineStartPending = pending_;
    }

private:
    int state_;
    int pending_;
};

// The steps INCLUDEBIN and .WAV2PCM share: the code context, the name, the file's existence. The full path, or
// empty when the statement was abandoned.
std::string BinaryIncludeName()
{
    switch (g_Emit.segmentKind) {
    case kSegData:
        AsmErrorTextStop("At .DATA area, only DS can be accessed !!!");
        return {};
    case kSegConst:
        AsmErrorTextStop("At .CONST area, only DS can be accessed !!!");
        return {};
    default:
        break;
    }
    std::string name;
    if (!ScanFileNameAtEol(&name))
        return {};
    const std::optional<std::string> found = AppFindFileNoCase(name);
    if (!found) {
        AsmErrorAbort(msg::Resource_NoFind);
        return {};
    }
    // The full path is the form that is compared and recorded below, so a file included again from
    // the same place enters g_BinIncludeFiles once.
    const std::string full = AppFullPath(*found).value_or(*found);
    if (g_PassHooks.statusSetFile != nullptr)
        g_PassHooks.statusSetFile(full.c_str());
    bool known = false;
    for (const std::string& f : g_BinIncludeFiles)
        known = known || f == full;
    if (!known)
        g_BinIncludeFiles.push_back(full);
    return full;
}

// Reads four bytes with the lowest first, so 44 AC 00 00 in hex gives 0xAC44, which is 44100. The
// top byte is widened to unsigned before its shift, since shifting it as an int could reach the
// sign bit.
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

void AsmAssembleFileUnlisted(const char* path, int mode)
{
    UnlistedGuard unlisted;
    AsmAssembleFile(path, mode);
}

// Opens the file and lets its header decide. False comes back only when the header is short or not
// accepted, which leaves the caller to assemble the path as plain source; a failed open reports
// the fatal error and still returns true, so the caller does not try the same file again.
bool AsmIncludeProtected(const std::string& path)
{
    std::string actual;
    std::FILE* f = AppOpenFileNoCase(path, "rb", &actual);
    if (f == nullptr) {
        AsmFatal(msg::Source_Error);
        return true;
    }
    uint8_t header[kScrHeaderSize];
    ScrHeader parsed;
    if (std::fread(header, 1, sizeof header, f) != sizeof header ||
        ScrReadHeader(header, sizeof header, &parsed) != ScrStatus::Ok) {
        std::fclose(f);
        return false;
    }
    // The pass reads the open file from its folder; its lines carry no position.
    FolderGuard folder;
    // Resolved before the folder changes, because a relative name would point elsewhere
    // afterwards.
    const std::string full = AppFullPath(actual).value_or(actual);
    AppChdirToFileFolder(full);
    UnlistedGuard unlisted;
    if (g_Pass.internalFile != nullptr)
        std::fclose(g_Pass.internalFile);
    // The pass is given a null path and takes its input from this handle, which already stands
    // behind the header.
    g_Pass.internalFile = f;
    g_Pass.mode = kPassProtectedNoPosition;
    const uint32_t line = g_Reader.curLine;
    const uint32_t file = g_Reader.curFile;
    AsmAssembleSourcePass(nullptr);
    // Closed only if the pass still holds this handle, so a file that the pass has closed or
    // replaced is not closed twice.
    if (g_Pass.internalFile == f) {
        std::fclose(f);
        g_Pass.internalFile = nullptr;
    }
    // The nested pass moves the reader's position, so the line and file of the including statement
    // are put back.
    g_Reader.curLine = line;
    g_Reader.curFile = file;
    return true;
}

void AsmDirInclude()
{
    std::string name;
    if (!ScanFileNameAtEol(&name))
        return;
    // The order of the tests matters: only a name longer than its .SCR ending is tried as
    // protected, and AsmAssembleFile runs when that try returns false.
    if (!(name.size() > 4 && EndsWithNoCase(name, ".SCR") && AsmIncludeProtected(name)))
        AsmAssembleFile(name.c_str(), kPassSource);
    AsmSetLineEndToken();
}

void AsmDirIncludeStd()
{
    std::string name;
    if (!ScanFileNameAtEol(&name))
        return;
    AsmAssembleFileUnlisted(AppPathUnderProgramFolder(name).c_str(), kPassSource);
    AsmSetLineEndToken();
}

void AsmIncludeBinary(SymbolRecord* label)
{
    const std::string path = BinaryIncludeName();
    if (path.empty())
        return;
    // Done before the first word goes out, while the location counter still marks the start of the
    // data.
    if (label != nullptr)
        AsmDefineLabel(label);
    std::FILE* f = AppOpenFileNoCase(path, "rb");
    if (f == nullptr) {
        AsmErrorNaming(msg::File_Null, AsmOpenFailureDetail(path), kReportStop | kReportAbandon);
        return;
    }
    // Nothing is stored past the image, so no more of the file is read than the image could hold.
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t got = 0;
    // One word more than the image holds, so that a file that is too long still reaches the range
    // error in the loop below. Reading goes by whole buffers and may pass this mark by part of
    // one.
    const size_t most = static_cast<size_t>(kCodeAddressCount) * 2 + 2;
    while (bytes.size() < most && (got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(f);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        if (g_Emit.locationCounter >= kCodeAddressCount) {
            AsmOverVoiceRange();
            break;
        }
        // The first byte is the low half, and an odd last byte gets a zero high half: 12 34 56 in
        // hex becomes 0x3412 and 0x0056.
        const uint32_t word = bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
        AsmEmitDataWord(word);
    }
}

void AsmIncludeWave()
{
    const std::string path = BinaryIncludeName();
    if (path.empty())
        return;
    std::FILE* f = AppOpenFileNoCase(path, "rb");
    if (f == nullptr) {
        AsmErrorNaming(msg::File_Null, AsmOpenFailureDetail(path), kReportAbandon);
        return;
    }
    uint8_t header[44];
    const size_t got = std::fread(header, 1, sizeof header, f);
    const uint32_t rate = got == sizeof header ? Get32(header + 24) : 0;
    // Only the plain 44-byte layout is accepted, with the data chunk directly at offset 36. A rate
    // of zero is refused as well, because the closing message divides by it.
    if (got != sizeof header || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVEfmt ", 8) != 0 ||
        std::memcmp(header + 36, "data", 4) != 0 || rate == 0) {
        std::fclose(f);
        AsmErrorAbort(msg::Resource_NoTran);
        return;
    }
    // The data size is what the file holds, whatever the header claims.
    std::vector<uint8_t> data;
    const uint32_t claimed = Get32(header + 40);
    uint8_t buffer[4096];
    size_t n = 0;
    while (data.size() < claimed && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    // The last buffer may run past the claimed size into whatever follows the samples, and that
    // tail is cut off.
    if (data.size() > claimed)
        data.resize(claimed);
    // One position is added for the end mark, so even an empty recording emits a word.
    const uint64_t total = static_cast<uint64_t>(data.size()) + 1;
    for (uint64_t i = 0; i < total; i += 2) {
        if (g_Emit.locationCounter >= kCodeAddressCount) {
            AsmOverVoiceRange();
            break;
        }
        uint32_t word;
        // Each sample loses its lowest bit and gets bit 7 set, the earlier one in the low byte.
        // Samples 10 20 30 in hex give a total of 4: the first word is 0x9088 and the second
        // 0x0098, whose zero high byte takes the end position. An even number of samples leaves
        // the end position in a word of its own, 0x0001.
        if (i + 2 < total) {
            word = (0x80u | (data[i + 1] >> 1)) << 8 | 0x80u | (data[i] >> 1);
        } else if (i + 2 == total) {
            word = 0x80u | (data[i] >> 1);
        } else {
            word = 0x0001;
        }
        AsmEmitDataWord(word);
    }
    // At a rate of 8000 this prints 125 us, and for 15999 samples a total of 2000 ms, since the
    // end position is counted too.
    AsmOutputPrintf("File : %s, use %d us to play, total %d ms", path.c_str(), static_cast<int>(1000000 / rate),
                    static_cast<int>(total * 1000 / rate));
}

void AsmDirReassembly()
{
    std::string name;
    if (!ScanFileNameAtEol(&name))
        return;
    // Taken relative to the source that names it (the pass runs in its folder), so that the build chain can tell
    // a source that comes round again.
    const std::string found = AppFindFileNoCase(name).value_or(name);
    // A file that is not found keeps the name as written and raises no error here.
    g_ReassemblyTarget = AppFullPath(found).value_or(found);
}

void AsmInstallIncludeDirectives()
{
    g_PassHooks.decodeScrambled = AsmDecodeScrambledSource;
    AsmDirHandlerSlot(DirHandler::AsmDirInclude).routine = AsmDirInclude;
    AsmDirHandlerSlot(DirHandler::AsmDirIncludeStd).routine = AsmDirIncludeStd;
    // Goes into labelRoutine, unlike the others, because this handler takes the label of its
    // statement.
    AsmDirHandlerSlot(DirHandler::AsmIncludeBinary).labelRoutine = AsmIncludeBinary;
    AsmDirHandlerSlot(DirHandler::AsmIncludeWave).routine = AsmIncludeWave;
    AsmDirHandlerSlot(DirHandler::AsmDirReassembly).routine = AsmDirReassembly;
}
