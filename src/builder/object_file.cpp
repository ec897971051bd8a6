/*
 * Converts between the link step's in-memory state and the little-endian bytes of a module file.
 * ObjReader walks a byte view with one cursor, and each of its reads reports failure through its
 * return value, so callers must test it before using the output. ObjWriter appends to a growing
 * buffer and remembers an overlong string instead of stopping, so its failed() has to be asked
 * once the writing is done. The symbol routines build on the writer, and the counter pair copies
 * the position state out of and back into the shared globals.
 */
#include "builder/object_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "builder/build_globals.h"
#include "builder/linker.h"
#include "builder/object_file_internal.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/ascii.h"
#include "platform/paths.h"

std::vector<AddressPairEntry> g_CarriedPairs;
ModuleCounters g_LinkModuleStart;
ObjectSectionHooks g_ObjectSectionHooks;

namespace objfile {

// Does no bounds check: the caller must guarantee four bytes. Each byte is widened to unsigned
// before its shift, as a byte of 0x80 or more shifted by 24 would overflow a signed int. Bytes 78
// 56 34 12 give 0x12345678.
uint32_t LoadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The project folder with its trailing separator ("" without a project folder).
std::string ProjectFolder()
{
    std::string folder = AppNormalizePath(g_Project.folder);
    // The empty test must come first, since back() on an empty string is undefined.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace objfile

using namespace objfile;

// ---- counters -----------------------------------------------------------------------------------------------------

ModuleCounters LinkCurrentCounters()
{
    // Positional initialisation: the order must match the fields of ModuleCounters. All five are
    // uint32_t, so a swapped pair would still compile.
    return ModuleCounters{g_Emit.locationCounter, g_ChipPostAssembly.usedSize, g_Emit.highestEmitted, g_Emit.codeSegPos,
                          g_Emit.dataSegPos};
}

void LinkSetCurrentCounters(const ModuleCounters& c)
{
    g_Emit.locationCounter = c.location;
    g_ChipPostAssembly.usedSize = c.highestLocation;
    g_Emit.highestEmitted = c.highestEmitted;
    g_Emit.codeSegPos = c.codeSegPos;
    g_Emit.dataSegPos = c.dataSegPos;
}

// ---- ObjReader ------------------------------------------------------------------------------------------------------

bool ObjReader::U8(uint8_t& v)
{
    if (Remaining() < 1)
        return false;
    v = static_cast<uint8_t>(bytes_[pos_++]);
    return true;
}

bool ObjReader::U16(uint16_t& v)
{
    if (Remaining() < 2)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes_.data() + pos_);
    v = static_cast<uint16_t>(p[0] | p[1] << 8);
    pos_ += 2;
    return true;
}

bool ObjReader::U32(uint32_t& v)
{
    if (Remaining() < 4)
        return false;
    v = LoadLE32(reinterpret_cast<const uint8_t*>(bytes_.data() + pos_));
    pos_ += 4;
    return true;
}

bool ObjReader::I32(int32_t& v)
{
    // Goes through a temporary so that v keeps its old value when the read fails.
    uint32_t u;
    if (!U32(u))
        return false;
    v = static_cast<int32_t>(u);
    return true;
}

bool ObjReader::Bytes(void* out, std::size_t n)
{
    if (Remaining() < n)
        return false;
    // With n of 0 either pointer may be null, which memcpy does not allow even for an empty copy.
    if (n)
        std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

bool ObjReader::Skip(std::size_t n)
{
    if (Remaining() < n)
        return false;
    pos_ += n;
    return true;
}

bool ObjReader::CountedString(std::string& out)
{
    const std::size_t start = pos_;
    uint8_t n;
    if (!U8(n))
        return false;
    if (Remaining() < n) {
        // U8 has already consumed the length byte, so the cursor is put back. With a length of 5
        // and 3 bytes left, the next read starts at the length byte again.
        pos_ = start;
        return false;
    }
    out.assign(bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

bool ObjReader::CountedText(std::string& out)
{
    // A string refused for a NUL byte has already been consumed and stored in out, unlike one that
    // is cut off.
    return CountedString(out) && out.find('\0') == std::string::npos;
}

// ---- ObjWriter ------------------------------------------------------------------------------------------------------

void ObjWriter::U16(uint16_t v)
{
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}

void ObjWriter::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        U8(static_cast<uint8_t>(v >> (8 * i)));
}

void ObjWriter::Bytes(const void* data, std::size_t n)
{
    bytes_.append(static_cast<const char*>(data), n);
}

void ObjWriter::CountedString(std::string_view text)
{
    if (text.size() > kObjectStringMax) {
        if (overlong_.empty())
            overlong_ = std::string(text);
        // The entry stays well formed even though the writer has now failed: 300 characters become
        // length byte 255 and the first 255 characters.
        text = text.substr(0, kObjectStringMax);
    }
    U8(static_cast<uint8_t>(text.size()));
    Bytes(text.data(), text.size());
}

void ObjWriter::RecordHeader(uint8_t type, uint32_t count, uint32_t address)
{
    U8(0);
    U8(0);
    U8(0);
    U8(type);
    U32(count);
    U32(address);
}

// ---- symbol entries -------------------------------------------------------------------------------------------

void ObjWriteSymbolHead(ObjWriter& out, const SymbolRecord& symbol, bool full, uint32_t value, uint8_t flags)
{
    // The value and flags come from the caller, not from the symbol. A full head puts 12 bytes
    // before the counted name, a short one 8.
    out.U16(symbol.scope);
    out.U8(flags);
    out.U8(symbol.kind);
    if (full)
        out.U32(value);
    out.U32(symbol.position);
    out.CountedString(symbol.GetName());
}

void ObjWriteReferenceList(ObjWriter& out, const SymbolRecord& symbol, bool longEntries, const SymbolRecord* joined)
{
    auto entries = [&](const SymbolRecord& s) {
        if (const uint32_t head = s.ChainHead()) {
            AsmWalkRefChain(
                head,
                [&](FixupRecord& r) {
                    out.U32(static_cast<uint32_t>(r.address));
                    out.U32(r.kindWord);
                    if (longEntries) {
                        out.U32(static_cast<uint32_t>(r.line));
                        out.U16(r.file);
                        out.U16(0);
                    }
                },
                false);
        }
    };
    entries(symbol);
    // A symbol joined with itself would otherwise have its references listed twice.
    if (joined != nullptr && joined != &symbol)
        entries(*joined);
    // The end entry is 8 bytes even in a long list, whose entries take 16: two long references
    // make 40 bytes. It is written for an empty chain too.
    out.U32(0);
    out.U32(0);
}
