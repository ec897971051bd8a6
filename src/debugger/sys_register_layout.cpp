/*
 * Parses the layout text of a register bar into groups, rows and fields, and converts each field
 * between the target's bytes and the characters shown. The parser fixes a field's kind, code and
 * width; the text and write functions then work from that one record, so both must agree on byte
 * order and number base. Plain fields go through the bar's byte access with the code as address,
 * special ones through its register callbacks.
 */
#include "debugger/sys_register_layout.h"

#include <algorithm>
#include <cstdio>

#include "debugger/target_values_bar.h"
#include "platform/ascii.h"

namespace {

// A hexadecimal number at text[i] (none gives 0), advancing i past it.
int ReadHex(std::string_view text, std::size_t& i)
{
    unsigned value = 0;
    // Digits are taken greedily, so a field letter B right after a code is read as a digit:
    // "H80B81" is one field of code 80B81, while "H80 B81" is two. The mask keeps the last six
    // digits.
    for (; i < text.size() && AsciiHexDigit(text[i]) >= 0; ++i)
        value = (value << 4 | static_cast<unsigned>(AsciiHexDigit(text[i]))) & 0xFFFFFF;
    return static_cast<int>(value);
}

std::string Binary(unsigned byte)
{
    std::string s(8, '0');
    for (int b = 0; b < 8; ++b)
        if (byte >> (7 - b) & 1)
            s[b] = '1';
    return s;
}

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

bool ParseDigits(const std::string& text, int base, unsigned* value)
{
    // Eight digits are the most that fit 32 bits in base 16, so the sum below cannot overflow.
    if (text.empty() || text.size() > 8)
        return false;
    unsigned v = 0;
    for (char c : text) {
        const int d = AsciiHexDigit(c);
        if (d < 0 || d >= base)
            return false;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    *value = v;
    return true;
}

// The digit count in code bits 8-11, held to 1-8: 0x401 gives 4, 0x001 gives 1.
int SpecialDigits(int code) { return std::max(1, std::min(8, code >> 8 & 0xF)); }

}  // namespace

SysRegisterLayout DbgParseSysRegisterLayout(std::string_view text)
{
    SysRegisterLayout layout;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\0' && text[end] != '\n')
            ++end;
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';')
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            // Captions past the limit are dropped, and the rows after them fall into the last
            // group kept.
            if (static_cast<int>(layout.groups.size()) < kSysRegisterGroupsMax)
                layout.groups.emplace_back(line);
            continue;
        }
        SysRegisterRow row;
        row.caption = std::string(line.substr(0, eq));
        row.group = static_cast<int>(layout.groups.size()) - 1;
        const int rowIndex = static_cast<int>(layout.rows.size());
        // The row is stored before its letters are read, so a row without fields still shows up in
        // the layout.
        layout.rows.push_back(row);
        int gap = 0;
        for (std::size_t i = eq + 1; i < line.size();) {
            const char letter = AsciiToUpper(line[i++]);
            SysRegisterField f;
            f.row = rowIndex;
            switch (letter) {
            case 'B': f.kind = kSysFieldBinary, f.code = ReadHex(line, i), f.width = 8; break;
            case 'H': f.kind = kSysFieldHex, f.code = ReadHex(line, i), f.width = 2; break;
            case 'I':
                f.kind = kSysFieldBit, f.code = ReadHex(line, i), f.width = 1;
                // "I86.3" gives code 0x86 and bit 3. Without a suffix of .0 to .7 the field keeps
                // bit 0.
                if (i + 1 < line.size() && line[i] == '.' && line[i + 1] >= '0' && line[i + 1] <= '7') {
                    f.bit = line[i + 1] - '0';
                    i += 2;
                }
                break;
            case 'M': f.kind = kSysFieldHidden, f.code = ReadHex(line, i), f.width = f.code >> 8 & 0x1F; break;
            // A gap is no field: its width, N300 giving 3, is added up and handed to the next
            // field of the row. A gap after the last field is lost.
            case 'N': gap += ReadHex(line, i) >> 8; continue;
            case 'S':
                f.kind = kSysFieldSpecial, f.code = ReadHex(line, i);
                f.width = (f.code >= 0x800 && f.code <= 0x8FF) ? 8 : SpecialDigits(f.code);
                break;
            case 'T': f.kind = kSysFieldTriple, f.code = ReadHex(line, i), f.width = 6; break;
            case 'W': f.kind = kSysFieldWord, f.code = ReadHex(line, i), f.width = 4; break;
            default: continue;  // other letters are ignored
            }
            // Leaves only this row's letters; later rows are still added, but without fields.
            if (static_cast<int>(layout.fields.size()) >= kSysRegisterFieldsMax)
                break;
            f.gap = gap;
            gap = 0;
            layout.fields.push_back(f);
        }
    }
    return layout;
}

bool DbgSysFieldIsBinary(const SysRegisterField& f)
{
    return f.kind == kSysFieldBit || f.kind == kSysFieldBinary ||
           (f.kind == kSysFieldSpecial && f.code >= 0x800 && f.code <= 0x8FF);
}

std::string DbgSysFieldText(const SysRegisterField& f, unsigned* changeBits)
{
    unsigned changed = 0;
    std::string text;
    // Reads one byte and shifts it and its change bits to their place, lowest address lowest: 0x34
    // at the code and 0x12 behind it give 0x1234.
    const auto byte = [&](int offset) {
        unsigned bits = 0;
        const unsigned v = static_cast<unsigned>(DbgRegisterBarByte(static_cast<uint32_t>(f.code + offset), &bits));
        changed |= (bits & 0xFF) << (8 * offset);
        return (v & 0xFF) << (8 * offset);
    };
    switch (f.kind) {
    case kSysFieldBit: {
        const unsigned v = byte(0);
        // Changes of the other seven bits in the byte are not this field's.
        changed &= 1u << f.bit;
        text = (v >> f.bit & 1) ? "1" : "0";
        break;
    }
    case kSysFieldBinary: text = Binary(byte(0)); break;
    case kSysFieldHex: text = Hex(byte(0), 2); break;
    case kSysFieldWord: text = Hex(byte(0) | byte(1), 4); break;
    case kSysFieldTriple: text = Hex(byte(0) | byte(1) | byte(2), 6); break;
    case kSysFieldSpecial: {
        const unsigned v = static_cast<unsigned>(DbgRegisterBarRead(f.code & 0xFF, &changed));
        text = DbgSysFieldIsBinary(f) ? Binary(v & 0xFF) : Hex(v, f.width);
        // A value with more digits than the field is wide keeps its last ones: 12345 in a width of
        // 4 shows 2345.
        if (text.size() > static_cast<std::size_t>(f.width))
            text = text.substr(text.size() - static_cast<std::size_t>(f.width));
        break;
    }
    default: break;
    }
    if (changeBits)
        *changeBits = changed;
    return text;
}

bool DbgSysFieldWrite(const SysRegisterField& f, const std::string& text)
{
    unsigned value = 0;
    if (!ParseDigits(text, DbgSysFieldIsBinary(f) ? 2 : 16, &value))
        return false;
    const auto writeBytes = [&](int count) {
        // The low byte goes to the lowest address, as the reading side expects. Digits beyond the
        // field's bytes are dropped, so "1FF" in a two-digit field writes FF.
        for (int i = 0; i < count; ++i)
            DbgRegisterBarWriteByte(static_cast<uint32_t>(f.code + i), static_cast<int>(value >> (8 * i) & 0xFF));
    };
    switch (f.kind) {
    case kSysFieldBit: {
        // The byte is read first so that its other seven bits are written back unchanged. Just the
        // last digit typed counts: "10" clears the bit.
        unsigned ignored = 0;
        const int byteNow = DbgRegisterBarByte(static_cast<uint32_t>(f.code), &ignored);
        const int next = (value & 1) ? (byteNow | 1 << f.bit) : (byteNow & ~(1 << f.bit));
        DbgRegisterBarWriteByte(static_cast<uint32_t>(f.code), next & 0xFF);
        return true;
    }
    case kSysFieldBinary:
    case kSysFieldHex: writeBytes(1); return true;
    case kSysFieldWord: writeBytes(2); return true;
    case kSysFieldTriple: writeBytes(3); return true;
    case kSysFieldSpecial: DbgRegisterBarWrite(f.code & 0xFF, static_cast<int>(value)); return true;
    // Hidden fields have no text and take none.
    default: return false;
    }
}
