#include "builder/output_files.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/pass/chip_post_pass.h"
#include "asm/base/report.h"
#include "builder/build_globals.h"
#include "builder/object_file.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/dynlib.h"
#include "platform/ide_settings.h"
#include "platform/file_errors.h"
#include "platform/paths.h"

namespace {

// The messages of an output file that cannot be made or written, with the system's reason behind them.
constexpr const char* kCannotOpenOutput = "Cannot open output file %s ... (%s)";
constexpr const char* kCannotWriteOutput = "Cannot write output file %s ... (%s)";

// The text right-aligned in a field of `width` blanks; a longer text keeps its first `width` characters.
void PutRightAligned(uint8_t* field, std::size_t width, std::string_view text)
{
    if (text.size() > width)
        text = text.substr(0, width);
    std::memset(field, ' ', width);
    std::memcpy(field + (width - text.size()), text.data(), text.size());
}

// `digits` upper-case hex digits of the value's low 4 * digits bits, zero-padded.
void PutHex(uint8_t* field, int digits, uint32_t value)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) {
        field[i] = static_cast<uint8_t>(kHex[value & 0xF]);
        value >>= 4;
    }
}

void AppendWordsLE(std::string& out, uint32_t count)
{
    const std::size_t start = out.size();
    out.resize(start + 2 * static_cast<std::size_t>(count));
    char* p = out.data() + start;
    for (uint32_t address = 0; address < count; ++address) {
        const uint32_t word = ImgGetCodeWord(address);
        *p++ = static_cast<char>(word & 0xFF);
        *p++ = static_cast<char>((word >> 8) & 0xFF);
    }
}

// Writes the whole file through a temporary file; a failure is the build's output error, and says whether the
// file could not be made or its bytes could not be written (a full disk).
bool WriteOutputFile(const std::string& path, std::string_view bytes)
{
    AtomicFileWriter writer(path, AtomicSync::kReplaceOnly);
    if (!writer.Open()) {
        AsmOutputErrorf(kCannotOpenOutput, path.c_str(), AppFileErrorText(path, writer.error()).c_str());
        return false;
    }
    if (!writer.Write(bytes) || !writer.Commit()) {
        AsmOutputErrorf(kCannotWriteOutput, path.c_str(), AppFileErrorText(path, writer.error()).c_str());
        return false;
    }
    return true;
}

uint8_t Bcd(int value)
{
    value = std::clamp(value, 0, 99);
    return static_cast<uint8_t>((value / 10) << 4 | (value % 10));
}

// A fresh random key in the byte layout of a version-4 GUID, as the program file's key has always been made.
void MakeImageKey(uint8_t (&key)[kEncryptKeySize])
{
    std::size_t got = 0;
    while (got < sizeof key) {
        ssize_t n = getrandom(key + got, sizeof key - got, 0);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof key) {
        std::random_device rd;
        for (uint8_t& b : key)
            b = static_cast<uint8_t>(rd());
    }
    key[7] = static_cast<uint8_t>((key[7] & 0x0F) | 0x40);  // version 4 (high nibble of the third group)
    key[8] = static_cast<uint8_t>((key[8] & 0x3F) | 0x80);  // variant 10b
}

// The key handed to the library, which may change it in place; what it holds after the call is appended.
uint8_t g_ImageKey[kEncryptKeySize];

}  // namespace

// ---- header -------------------------------------------------------------------------------------------------------

ImageHeaderFields BuildImageHeaderFields()
{
    ImageHeaderFields f;
    f.chipName = g_CurrentChip.name;
    f.versionText = g_VersionText;
    f.incVersion = ChipAttributes::IncVersion;
    f.usedSize = g_ChipPostAssembly.usedSize;
    f.codeOptionWord = g_CodeOptionWord;
    f.otpBodySize = ChipAttributes::OtpBodySize;
    f.pgmType = ChipAttributes::PgmType;
    f.asmFormat = ChipAttributes::AsmFormat;
    f.optionLayout = g_CodeOptions.layout;
    f.chipId = ChipAttributes::ChipId;
    return f;
}

std::array<uint8_t, kImageHeaderSize> BuildFormatImageHeader(const ImageHeaderFields& f)
{
    std::array<uint8_t, kImageHeaderSize> h{};
    uint8_t* p = h.data();
    PutRightAligned(p + 0, 15, f.chipName);
    p[15] = ' ';
    PutRightAligned(p + 16, 10, f.versionText);
    p[26] = ':';
    PutHex(p + 27, 4, f.incVersion & 0xFFFF);
    p[31] = ' ';
    PutHex(p + 32, 8, f.usedSize);
    std::memcpy(p + 40, "0006", 4);
    PutHex(p + 44, 4, f.codeOptionWord & 0xFFFF);
    PutHex(p + 48, 8, f.otpBodySize);
    PutHex(p + 56, 4, f.pgmType & 0xFFFF);
    PutHex(p + 60, 4, f.asmFormat & 0xFFFF);
    PutHex(p + 64, 4, f.optionLayout & 0xFFFF);
    PutHex(p + 68, 4, static_cast<uint32_t>(f.chipId) & 0xFFFF);
    return h;
}

// ---- image ----------------------------------------------------------------------------------------------------------

ImageOutputChoice BuildChooseImageOutput(const std::string& binPath)
{
    ImageOutputChoice c;
    const bool plainChip = g_ChipAttributes.iceChipModel == 0 && g_CurrentChip.testCodeName.empty();
    c.withHeader = plainChip;
    // The OUTPUT name is a file name in the target's folder; a folder part in it is not followed.
    std::string outputName = AppPathFileName(ChipAttributes::OutputName);
    std::string ql3 = AppPathWithExt(binPath, "QL3");
    if (!outputName.empty())
        c.path = AppPathReplaceName(binPath, outputName);
    else if (plainChip)
        c.path = ql3;
    else
        c.path = binPath;
    c.isQl3 = c.path == ql3;
    return c;
}

uint32_t BuildImageWordCount()
{
    // The chip's full ROM, so that the option words at its top are always the file's last words. (The ROM
    // finishing sets `@ROM_SIZE` to the same size; before it the value still leaves the option words out.)
    return std::min(ChipAttributes::RomSize, kCodeAddressCount);
}

uint32_t BuildEpmWordCount()
{
    return std::min(std::max(g_ChipRecord.romSize, g_ChipPostAssembly.usedSize), kCodeAddressCount);
}

void BuildWriteOutputs(const std::string& target)
{
    if (!g_Report.asmOutputValid || g_AsmRequest.cancelled || (g_AsmRequest.runFlags & kBuildRunNoOutputs))
        return;
    // A project item's result is its module file OBJ/<name>.LIB; an item never writes an image.
    if (g_AsmRequest.libraryTarget) {
        LinkWriteObjectFile(AppPathToSubfolderExt(target, "OBJ", ".LIB"));
        return;
    }
    BuildWriteImageFile(AppPathWithExt(g_TargetPath, "BIN"));
}

bool BuildWriteImageFile(const std::string& binPath)
{
    if (g_ChipPostAssembly.epmBuild) {
        std::string epm = AppPathWithExt(binPath, "EPM");
        std::string bytes;
        AppendWordsLE(bytes, BuildEpmWordCount());
        if (!WriteOutputFile(epm, bytes))
            return false;
        AsmOutputPrintf("Generate the %s file.", epm.c_str());
    }

    ImageOutputChoice choice = BuildChooseImageOutput(binPath);
    std::string bytes;
    if (choice.withHeader) {
        std::array<uint8_t, kImageHeaderSize> header = BuildFormatImageHeader(BuildImageHeaderFields());
        bytes.assign(reinterpret_cast<const char*>(header.data()), header.size());
    }
    AppendWordsLE(bytes, BuildImageWordCount());
    if (!WriteOutputFile(choice.path, bytes))
        return false;

    // Images of earlier builds that this one did not write would be taken for its output. They go only after
    // the new image is safely on disk, so that a failed write leaves the earlier outputs as they were.
    for (const char* ext : {"BIN", "QL3", "MSK"}) {
        std::string stale = AppPathWithExt(binPath, ext);
        if (stale != choice.path)
            std::remove(stale.c_str());
    }
    g_LastImagePath = choice.path;

    if (choice.isQl3 && g_ChipPostAssembly.encryptedImage)
        BuildEncryptImage(choice.path);
    return true;
}

std::string BuildImagePathQl3()
{
    return AppPathWithExt(g_TargetPath, "QL3");
}

// ---- encryption -----------------------------------------------------------------------------------------------------

std::size_t BuildEncryptBufferSize(std::size_t fileSize)
{
    std::size_t pad = (16 - fileSize % 16) % 16;
    std::size_t total = fileSize + pad + kEncryptDateHeaderSize;
    if (total & 16)
        total += 16;
    return total;
}

std::array<uint8_t, kEncryptDateHeaderSize> BuildEncryptDateHeader(const std::tm& t)
{
    std::array<uint8_t, kEncryptDateHeaderSize> h{};
    int year = t.tm_year + 1900;
    h[0] = Bcd(year / 100);
    h[1] = Bcd(year % 100);
    h[2] = Bcd(t.tm_mon + 1);
    h[3] = Bcd(t.tm_mday);
    h[4] = Bcd(t.tm_hour);
    h[5] = Bcd(t.tm_min);
    h[6] = Bcd(t.tm_sec);
    return h;
}

bool BuildEncryptImage(const std::string& path)
{
    DynLibrary library;
    if (!library.Load(kEncryptLibraryName)) {
        AsmOutputPrintf("The image encryption library %s cannot be loaded (%s): %s is written without encryption.",
                        library.path().c_str(), library.error().c_str(), path.c_str());
        return false;
    }
    auto encrypt = library.ExportAs<EncryptImageDataFn>(kEncryptExportName);
    if (!encrypt) {
        AsmOutputPrintf("The image encryption library %s has no %s: %s is written without encryption.",
                        library.path().c_str(), kEncryptExportName, path.c_str());
        return false;
    }

    std::optional<std::string> plain = ReadWholeFile(path);
    // The library takes an int length: a file too large for it is refused rather than cut.
    if (!plain || plain->size() > static_cast<std::size_t>(INT_MAX) - 64) {
        const std::string reason = plain ? "the file is too large to encrypt" : AppFileErrorText(path, errno);
        AsmOutputErrorf(kCannotOpenOutput, path.c_str(), reason.c_str());
        return false;
    }
    const std::size_t n = plain->size();
    std::vector<uint8_t> buffer(BuildEncryptBufferSize(n), 0);

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<uint8_t, kEncryptDateHeaderSize> date = BuildEncryptDateHeader(local);
    std::memcpy(buffer.data(), date.data(), date.size());
    if (n)
        std::memcpy(buffer.data() + kEncryptDateHeaderSize, plain->data(), n);

    MakeImageKey(g_ImageKey);
    encrypt(buffer.data(), static_cast<int>(buffer.size()), g_ImageKey);

    std::string out(reinterpret_cast<const char*>(buffer.data()), n + kEncryptDateHeaderSize);
    out.append(reinterpret_cast<const char*>(g_ImageKey), kEncryptKeySize);
    return WriteOutputFile(path, out);
}

// ---- checksum -------------------------------------------------------------------------------------------------------

uint32_t BuildEpromChecksum()
{
    using namespace ChipAttributes;
    uint32_t size = New_Checksum ? UserRomSize : RomSize;
    size = std::min(size, kCodeAddressCount);
    uint32_t sum = ChipByteSum(0, size);
    if (NEW_CODEOPTION && size >= 4 && size - 4 > UserRomSize)
        sum -= ChipByteSum(UserRomSize, size - 4);
    return sum;
}

void BuildReportChecksum()
{
    // The linked image gets the chip's checks and finishing that a single-source build gets after its pass.
    if (!ChipCheckReservedAreas())
        return;
    ChipFinishRomImage();
    if (!g_Report.asmOutputValid || !ChipCheckResetJump())
        return;
    uint32_t sum = BuildEpromChecksum();
    g_ChipRecord.romSize = ChipAttributes::RomSize;
    AsmOutputPrintf("EPROM Check Sum is %04X.", sum & 0xFFFF);
    ChipReportSecurityChecksum();
}
