// The header and the code-option tail of a program file (.QL3) as the file tools, the emulator download and the
// writer launcher read them back: the chip name, the format version, the program type, ASM_FORMAT and the
// option-size class from the 256-byte text header, and the code-option value from the file's last 8 bytes.
//
// The header's fields are text read the way a formatted scan reads them: blanks before a field are skipped, a
// name ends at the first blank, a hexadecimal field stops at its width or at the first byte that is no digit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kQl3HeaderSize = 256;
constexpr std::size_t kQl3TailSize = 8;

// The chip name's field: bytes 0-14.
constexpr std::size_t kQl3ChipNameBytes = 15;

// The header's field offsets.
enum : int {
    kQl3ChipNameAt = 0,
    kQl3VersionTextAt = 16,
    kQl3UsedSizeAt = 32,
    kQl3FormatVersionAt = 40,
    kQl3OptionWordAt = 44,
    kQl3OtpSizeAt = 48,
    kQl3PgmTypeAt = 56,
    kQl3AsmFormatAt = 60,
    kQl3OptionClassAt = 64,
};

// A name field ("%16s" style): blanks skipped, then up to maxLen bytes up to a blank or a zero byte. Empty when
// nothing is there.
std::string Ql3ScanName(const uint8_t* header, int offset, int maxLen = 16);
// A hexadecimal field ("%04X", "%8X" style): blanks skipped, then up to `digits` hexadecimal digits. False (value
// untouched) when no digit is there.
bool Ql3ScanHex(const uint8_t* header, int offset, int digits, uint32_t& value);
// The same, 0 when no digit is there.
uint32_t Ql3HexField(const uint8_t* header, int offset, int digits);

// Program type 1, ASM_FORMAT 1 and option-size class 1; then the chip name (into g_CurrentChip.name: the first word of
// bytes 0-14), and from format
// version 4 on the program type, from version 5 on ASM_FORMAT and the option-size class.
void ToolParseQl3Header(const uint8_t header[kQl3HeaderSize]);
// Sets g_CodeOptions.value from the last 8 bytes of an image, by the option-size class and the program type.
void ToolReadQl3Tail(const uint8_t tail[kQl3TailSize]);
// Both, from the file: 1, or 0 after "Can't open the .QL3 file !!" (a file that cannot be opened) or "The file
// format is unknown !!!" (a file shorter than its header); question icon.
int ToolReadQl3HeaderAndTail(const std::string& path);

// Program types whose option words are stored little-endian: 3 and 6 to 15.
inline bool Ql3LittleEndianOptionType(uint32_t pgmType) { return pgmType == 3 || (pgmType >= 6 && pgmType <= 15); }
