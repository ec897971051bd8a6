// The output files of a successful build: the program file NAME.QL3 with its 256-byte text header (or the raw
// NAME.BIN, or the file the chip description names), the raw NAME.EPM copy of an .EPM build, the encrypted
// program file, and the EPROM checksum of a linked project.
//
// Every file is written whole to a temporary file in its folder and renamed over the old one: a write that fails
// is reported ("Cannot open output file %s ...", the build fails) and leaves the old file as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// ---- the program file's header ------------------------------------------------------------------------------------
constexpr std::size_t kImageHeaderSize = 256;
constexpr std::size_t kImageHeaderTextSize = 72;  // bytes 72..255 are zero

// The values the header carries, in the order of its fields.
struct ImageHeaderFields {
    std::string chipName;      // bytes 0-14, right-aligned; a longer name keeps its first 15 characters
    std::string versionText;   // bytes 16-25, right-aligned; its first 10 characters
    uint32_t incVersion = 0;   // bytes 27-30, INC_VER (low 16 bits)
    uint32_t usedSize = 0;     // bytes 32-39, used program size in words
    uint32_t codeOptionWord = 0;  // bytes 44-47, the final code-option word (low 16 bits)
    uint32_t otpBodySize = 0;  // bytes 48-55
    uint32_t pgmType = 0;      // bytes 56-59 (low 16 bits)
    uint32_t asmFormat = 0;    // bytes 60-63 (low 16 bits)
    uint32_t optionLayout = 0; // bytes 64-67: 0 one 8-bit option word, 1 one 16-bit word, 2 four words at the end
    int32_t chipId = 0;        // bytes 68-71 (low 16 bits)
};

// The header values of the current build: the chip, the program version, the code-option word and the used size.
ImageHeaderFields BuildImageHeaderFields();

// The 256 header bytes: "%15s %10s:%04X %08X0006%04X%08X%04X%04X%04X%04X" and zeros from byte 72 on. Hex is
// upper case and zero-padded. Every field keeps its width: a value too long for its field is cut to it, so the
// later fields never move.
std::array<uint8_t, kImageHeaderSize> BuildFormatImageHeader(const ImageHeaderFields& fields);

// ---- choosing and writing the image ---------------------------------------------------------------------------------

// Where the image of a build goes, given NAME.BIN of the target.
struct ImageOutputChoice {
    std::string path;         // the file written
    bool withHeader = false;  // the 256-byte header precedes the code words
    bool isQl3 = false;       // the file is NAME.QL3 (the one that is encrypted when the chip asks for it)
};
// The chip's OUTPUT name in the target's folder when the description gives one; else NAME.QL3 when no emulator
// reported a register model and no test-code file is set; else NAME.BIN. The header is written exactly when no
// emulator model was reported and no test-code file is set (for an OUTPUT file too).
ImageOutputChoice BuildChooseImageOutput(const std::string& binPath);

// Number of code words in NAME.QL3 / NAME.BIN (the chip's ROM size) and in NAME.EPM (the larger of the ROM size
// and the highest location reached). Both are bounded by the program image's 65,536 words.
uint32_t BuildImageWordCount();
uint32_t BuildEpmWordCount();

// Does nothing unless the output is valid, the build was not cancelled and the outputs are not suppressed
// (bit 1 of g_AsmRequest.runFlags). A project item's result is its module file, not an image. Otherwise writes
// the image for NAME.BIN of g_TargetPath.
void BuildWriteOutputs(const std::string& target);

// Writes NAME.EPM (an .EPM build), then the image file chosen by BuildChooseImageOutput for NAME.BIN `binPath`;
// on success removes the other stale images (NAME.BIN, NAME.QL3, NAME.MSK), sets g_LastImagePath and encrypts
// NAME.QL3 when the chip asks for it. false when a file could not be written (reported, build failed).
bool BuildWriteImageFile(const std::string& binPath);

// NAME.QL3 of g_TargetPath.
std::string BuildImagePathQl3();

// ---- encrypted program file ---------------------------------------------------------------------------------------
constexpr const char* kEncryptLibraryName = "QT00675DLL.dll";
constexpr const char* kEncryptExportName = "EncryptImageData";
constexpr std::size_t kEncryptDateHeaderSize = 32;
constexpr std::size_t kEncryptKeySize = 16;

// The closed library's export: encrypts the buffer in place with the 16-byte key. Its result is not used.
using EncryptImageDataFn = int (*)(unsigned char* buffer, int length, unsigned char* key);

// The buffer handed to the library for a program file of n bytes: n padded to a multiple of 16, plus the
// 32-byte date header, plus 16 more when that is not a multiple of 32.
std::size_t BuildEncryptBufferSize(std::size_t fileSize);

// The 32-byte date header: century, year, month, day, hour, minute, second as packed BCD (2015 gives 0x20 0x15),
// then 25 zero bytes.
std::array<uint8_t, kEncryptDateHeaderSize> BuildEncryptDateHeader(const std::tm& localTime);

// Replaces the program file by its encrypted form: the date header and the file's bytes, encrypted by the
// library's EncryptImageData with a new random key, followed by the 16-byte key. Without the library (or its
// export) the build says so and the plain file stays; a file that cannot be read or written is reported as a
// failed output and the program file is left as it was. true when the file was encrypted.
bool BuildEncryptImage(const std::string& path);

// ---- checksum of a linked project ---------------------------------------------------------------------------------

// The EPROM checksum: the sum of the low and high bytes of the words below USER_ROM_SIZE (New_Checksum) or the
// full ROM size; with NEW_CODEOPTION the words from USER_ROM_SIZE up to, not including, size - 4 are left out.
uint32_t BuildEpromChecksum();

// Sets the `@ROM_SIZE` value to the full ROM size and posts "EPROM Check Sum is %04X.".
void BuildReportChecksum();
