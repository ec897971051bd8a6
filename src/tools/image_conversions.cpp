/*
 * Turns program images into hex dumps, split halves, Intel HEX and a symbol map, each written
 * beside its source under a changed extension. The image commands pick a file, reduce it to its
 * code bytes or, for HEX, to a full OTP image, and pass that to a formatter that returns the whole
 * text in memory before it is written. The symbol map and the EPM build pick no file: they work
 * from the assembler's symbols and the build globals.
 */
#include "tools/image_conversions.h"

#include <algorithm>
#include <cstdio>

#include "asm/base/symbols.h"
#include "builder/build_commands.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "chip/ql3_header.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tools/tool_services.h"

namespace {

// The largest OTP capacity a program file may state: the program image's 65,536 words.
constexpr uint32_t kMaxOtpWords = 0x10000;

// Rows of 16 units. The label is the row number in at least three hex digits with a literal 0
// after it, which makes it the address of the row's first unit: row 18 prints 0120. Trailing bytes
// that do not fill a unit are left out, and empty code gives a lone newline.
template <class Unit>
std::string FormatRom(const ByteVector& code, std::size_t unitSize, const char* unitFormat, Unit unitAt)
{
    std::string out;
    const std::size_t units = code.size() / unitSize;
    char text[24];
    for (std::size_t first = 0, line = 0; first < units; first += 16, ++line) {
        std::snprintf(text, sizeof text, line ? "\n%.3zX0 " : "%.3zX0 ", line);
        out += text;
        for (std::size_t u = first; u < std::min(units, first + 16); ++u) {
            std::snprintf(text, sizeof text, unitFormat, unitAt(u));
            out += text;
        }
    }
    out += '\n';
    return out;
}

// The checksum is the two's complement of the sum of the count, address, type and data bytes, so
// the whole record adds up to 0 modulo 256. Type 4 with data 00 01 sums to 7 and ends in F9. data
// may be null when n is 0.
void AppendHexRecord(std::string& out, uint32_t offset, int type, const uint8_t* data, std::size_t n)
{
    char text[16];
    std::snprintf(text, sizeof text, ":%02zX%04X%02X", n, static_cast<unsigned>(offset & 0xFFFF), type);
    out += text;
    unsigned sum = static_cast<unsigned>(n) + (offset & 0xFF) + (offset >> 8 & 0xFF) + static_cast<unsigned>(type);
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, "%02X", data[i]);
        out += text;
        sum += data[i];
    }
    // The outer mask matters when the sum's low byte is 0: 0x100 would otherwise print as three
    // digits.
    std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out += text;
}

// The picked input of a conversion: its path and its bytes; nothing when cancelled or unreadable (reported
// unless quiet).
bool PickInput(std::string& path, ByteVector& bytes, bool quietWhenUnreadable)
{
    path = g_LastImagePath;
    if (!ToolUi().BrowseFile(kToolOpenImageTitle, kToolOpenImageFilter, path))
        return false;
    auto file = ToolReadInput(path, quietWhenUnreadable);
    if (!file)
        return false;
    bytes = std::move(*file);
    return true;
}

// The code bytes of the picked input (after a program file's header).
std::optional<ByteVector> PickCode(std::string& path, bool quietWhenUnreadable)
{
    ByteVector file;
    if (!PickInput(path, file, quietWhenUnreadable))
        return std::nullopt;
    return ToolCodeBytes(path, file);
}

// Both dumps use the .ROM extension, so a byte dump and a word dump of one image go to the same
// path.
void DumpRom(bool words)
{
    std::string path;
    // The dumps say nothing about an input that cannot be read.
    const auto code = PickCode(path, true);
    if (!code)
        return;
    const ToolWaitCursor wait;
    ToolWriteOutput(AppPathChangeExtTo(path, ".ROM"), words ? ToolFormatWordRom(*code) : ToolFormatByteRom(*code));
}

}  // namespace

// Bytes 12 34 56 78 become 12 56 and 34 78. An odd last byte goes to neither half.
std::pair<ByteVector, ByteVector> ToolSplitBytes(const ByteVector& code)
{
    std::pair<ByteVector, ByteVector> parts;
    const std::size_t half = code.size() / 2;
    parts.first.reserve(half);
    parts.second.reserve(half);
    for (std::size_t i = 0; i < half; ++i) {
        parts.first.push_back(code[2 * i]);
        parts.second.push_back(code[2 * i + 1]);
    }
    return parts;
}

std::string ToolFormatByteRom(const ByteVector& code)
{
    return FormatRom(code, 1, "%02X ", [&](std::size_t u) { return static_cast<unsigned>(code[u]); });
}

std::string ToolFormatWordRom(const ByteVector& code)
{
    // u counts words, so the row labelled 0010 starts at byte 0x20.
    return FormatRom(code, 2, "%04X ", [&](std::size_t u) { return static_cast<unsigned>(ToolWordAt(code.data(), 2 * u)); });
}

std::string ToolFormatIntelHex(const uint8_t* bytes, std::size_t count)
{
    std::string out;
    // A full record takes 44 characters: the colon, 8 header digits, 32 data digits, 2 checksum
    // digits and the newline.
    out.reserve(count / 16 * 44 + 64);
    // The o == 0 case runs the loop once for empty input, which then still gets its address record
    // and end record.
    for (std::size_t o = 0; o < count || o == 0; o += 16) {
        // A record's own address field has 16 bits, so each 64 KB block first states the upper
        // half: at 0x10000 the payload is 00 01 and the data offsets restart at 0000.
        if (o % 0x10000 == 0) {
            const uint8_t upper[2] = {static_cast<uint8_t>(o >> 24), static_cast<uint8_t>(o >> 16)};
            AppendHexRecord(out, 0, 4, upper, 2);
        }
        if (o < count)
            AppendHexRecord(out, static_cast<uint32_t>(o), 0, bytes + o, std::min<std::size_t>(16, count - o));
    }
    AppendHexRecord(out, 0, 1, nullptr, 0);
    return out;
}

// Lays the code out at full capacity with zeros between it and the option word, which moves from
// the end of the file to the last OTP word. With a capacity of 4 words, W0 W1 opt becomes W0 W1 0
// opt. On failure a message is shown and out is left as it was.
bool ToolOtpImageOfQl3(const ByteVector& file, ByteVector& out)
{
    if (file.size() < kQl3HeaderSize) {
        AppMessageBox("The file format is unknown !!!", kMbOk | kMbIconQuestion);
        return false;
    }
    const std::size_t length = file.size() - kQl3HeaderSize;
    // Both sizes count words. Requiring used < length / 2 also guarantees at least two data bytes,
    // so length - 2 below cannot wrap.
    const uint32_t used = Ql3HexField(file.data(), kQl3UsedSizeAt, 8);
    const uint32_t capacity = Ql3HexField(file.data(), kQl3OtpSizeAt, 8);
    // A capacity past the program image is no capacity this system writes: the file is not one of its images.
    if (used >= length / 2 || capacity > kMaxOtpWords) {
        AppMessageBox("The file format is unknown !!!", kMbOk | kMbIconQuestion);
        return false;
    }
    // used must stay below the capacity because the last word is kept for the option word; this
    // also rules out a capacity of 0.
    if (used >= capacity) {
        AppMessageBox("Code too large, can't fill to OTP !!!", kMbOk | kMbIconQuestion);
        return false;
    }
    const std::size_t otpBytes = 2 * static_cast<std::size_t>(capacity);
    // The data may be longer than the capacity, so the buffer holds the larger of the two until
    // the option word has been taken out.
    out.assign(std::max(otpBytes, length), 0);
    std::copy(file.begin() + kQl3HeaderSize, file.end(), out.begin());
    // Read before the fill, which clears this word at its old place.
    const uint16_t optionWord = ToolWordAt(out.data(), length - 2);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(length - 2), out.end(), 0);
    out.resize(otpBytes);
    ToolSetWordAt(out.data(), otpBytes - 2, optionWord);
    return true;
}

// Lines follow the order of the hash buckets, not names or addresses.
std::string ToolFormatSymbolMap()
{
    std::string out;
    char text[32];
    for (uint32_t bucket = 0; bucket < 1024; ++bucket) {
        for (const SymbolRecord* s = AsmSymbolBucketHead(bucket); s; s = s->NextInBucket()) {
            char letter = 0;
            uint32_t value = static_cast<uint32_t>(s->value);
            switch (s->kind) {
            case kSymSysRegister: case kSymSysRegAlias: case kSymSysRegAliasHere: letter = 'I'; break;
            case kSymSysRegBits: case kSymSysBitsAlias: case kSymSysBitsAliasHere: case kSymBit: case kSymLibBit:
                letter = 'B';
                // Only the low 20 bits are printed: 0x1234567 comes out as 034567.
                value &= 0xFFFFF;
                break;
            case kSymCodeLabel: letter = 'L'; break;
            case kSymEqu: letter = 'E'; break;
            case kSymDataLabel: case kSymLibDataLabel: letter = 'R'; break;
            case kSymTypedDataLabel: letter = 'l'; break;
            case kSymImmediate: letter = '#'; break;
            // This continues the symbol loop, so kinds not listed above get no line at all.
            default: continue;
            }
            std::snprintf(text, sizeof text, "%c %c\t%06X\t", (s->flags & 1) ? ' ' : '*', letter, value);
            out += text;
            // The name is appended directly, so its length is not bound by the text buffer.
            out += s->GetName();
            out += '\n';
        }
    }
    return out;
}

bool ToolWriteIntelHex(const std::string& path, const uint8_t* bytes, std::size_t count)
{
    return ToolWriteOutput(path, ToolFormatIntelHex(bytes, count));
}

void ToolSplitImage()
{
    std::string path;
    const auto code = PickCode(path, false);
    if (!code)
        return;
    const ToolWaitCursor wait;
    const auto [low, high] = ToolSplitBytes(*code);
    // The halves only make sense together: both new or both old.
    ToolWriteOutputSet({{AppPathChangeExtTo(path, ".LOW"), std::string(low.begin(), low.end())},
                        {AppPathChangeExtTo(path, ".HIG"), std::string(high.begin(), high.end())}});
}

void ToolDumpByteRom()
{
    DumpRom(false);
}

void ToolDumpWordRom()
{
    DumpRom(true);
}

// Needs the whole file rather than PickCode's result, because the capacity and used size are read
// from the program file's header. Other inputs are converted byte for byte.
void ToolConvertToHex()
{
    std::string path;
    ByteVector file;
    if (!PickInput(path, file, false))
        return;
    const ToolWaitCursor wait;
    ByteVector otp;
    if (ToolIsQl3(path)) {
        if (!ToolOtpImageOfQl3(file, otp))
            return;
        file.swap(otp);
    }
    ToolWriteIntelHex(AppPathChangeExtTo(path, ".HEX"), file.data(), file.size());
}

void ToolWriteSymbolMap()
{
    // Without a successful last build the command returns silently and writes nothing.
    if (!g_LastBuildOk)
        return;
    const ToolWaitCursor wait;
    ToolWriteOutput(AppPathChangeExtTo(g_TargetPath, ".MAP"), ToolFormatSymbolMap());
}

void ToolBuildEpm()
{
    const ToolWaitCursor wait;
    // The re-assembly command's settings: outputs written, everything assembled again.
    g_BuildWriteOutputs = 1;
    g_ProjectBuildRebuildAll = 1;
    g_ChipPostAssembly.epmBuild = 1;
    BuildAssemble(1, 1, 0);
    // Cleared again so that later builds do not run as EPM builds; the two settings above are not
    // put back here.
    g_ChipPostAssembly.epmBuild = 0;
}
