#include "chip/ql3_header.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "chip/chip_record.h"
#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

// The position after the blanks from offset on, within the header (and before its end: the header is a string
// that a zero byte ends).
std::size_t SkipScanBlanks(const uint8_t* header, std::size_t p)
{
    while (p < kQl3HeaderSize && header[p] != 0 && AsciiIsBlank(static_cast<char>(header[p])))
        ++p;
    return p;
}

}  // namespace

std::string Ql3ScanName(const uint8_t* header, int offset, int maxLen)
{
    std::string name;
    for (std::size_t p = SkipScanBlanks(header, static_cast<std::size_t>(offset));
         p < kQl3HeaderSize && header[p] != 0 && !AsciiIsBlank(static_cast<char>(header[p])) && static_cast<int>(name.size()) < maxLen;
         ++p)
        name.push_back(static_cast<char>(header[p]));
    return name;
}

bool Ql3ScanHex(const uint8_t* header, int offset, int digits, uint32_t& value)
{
    std::size_t p = SkipScanBlanks(header, static_cast<std::size_t>(offset));
    uint32_t v = 0;
    int n = 0;
    for (; n < digits && p < kQl3HeaderSize; ++n, ++p) {
        const int d = AsciiHexDigit(header[p]);
        if (d < 0)
            break;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    if (n == 0)
        return false;
    value = v;
    return true;
}

uint32_t Ql3HexField(const uint8_t* header, int offset, int digits)
{
    uint32_t value = 0;
    Ql3ScanHex(header, offset, digits, value);
    return value;
}

void ToolParseQl3Header(const uint8_t header[kQl3HeaderSize])
{
    ChipAttributes::PgmType = 1;
    ChipAttributes::AsmFormat = 1;
    g_CodeOptions.layout = 1;
    // The name field is bytes 0-14 (the writer's "%15s" and a blank); a name that fills it must not run on into the
    // version text after it.
    std::string_view name(reinterpret_cast<const char*>(header) + kQl3ChipNameAt, kQl3ChipNameBytes);
    name = AsciiTrim(name.substr(0, name.find('\0')));
    g_CurrentChip.name =
        std::string(name.substr(0, std::find_if(name.begin(), name.end(), AsciiIsBlank) - name.begin()));
    const uint32_t version = Ql3HexField(header, kQl3FormatVersionAt, 4);
    if (version < 4)
        return;
    Ql3ScanHex(header, kQl3PgmTypeAt, 4, ChipAttributes::PgmType);
    if (version > 4) {
        Ql3ScanHex(header, kQl3AsmFormatAt, 4, ChipAttributes::AsmFormat);
        Ql3ScanHex(header, kQl3OptionClassAt, 4, g_CodeOptions.layout);
    }
}

void ToolReadQl3Tail(const uint8_t tail[kQl3TailSize])
{
    const bool little = Ql3LittleEndianOptionType(ChipAttributes::PgmType);
    uint64_t value = 0;
    if (g_CodeOptions.layout == 1) {
        value = little ? (tail[6] | static_cast<uint64_t>(tail[7]) << 8) : (static_cast<uint64_t>(tail[6]) << 8 | tail[7]);
    } else if (little) {
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint64_t>(tail[6 - 2 * i] | tail[7 - 2 * i] << 8) << (16 * i);
    } else {
        for (int i = 0; i < 8; ++i)
            value |= static_cast<uint64_t>(tail[7 - i]) << (8 * i);
    }
    g_CodeOptions.value = value;
}

int ToolReadQl3HeaderAndTail(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(AppOpenRegularFile(path, "rb"), std::fclose);
    if (!f) {
        AppMessageBox("Can't open the .QL3 file !!", kMbOk | kMbIconQuestion);
        return 0;
    }
    uint8_t header[kQl3HeaderSize];
    uint8_t tail[kQl3TailSize];
    // A file shorter than its header has no header to read (and its tail would overlap nothing that was written
    // as one).
    if (std::fread(header, 1, kQl3HeaderSize, f.get()) != kQl3HeaderSize ||
        std::fseek(f.get(), -static_cast<long>(kQl3TailSize), SEEK_END) != 0 ||
        std::fread(tail, 1, kQl3TailSize, f.get()) != kQl3TailSize) {
        AppMessageBox("The file format is unknown !!!", kMbOk | kMbIconQuestion);
        return 0;
    }
    ToolParseQl3Header(header);
    ToolReadQl3Tail(tail);
    return 1;
}
