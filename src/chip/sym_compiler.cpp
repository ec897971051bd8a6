#include "chip/sym_compiler.h"

#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "chip/chip_record.h"
#include "chip/ram_attribute_kinds.h"
#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/message_format.h"
#include "platform/paths.h"

namespace {

// Table capacities of one compilation.
constexpr size_t kMaxGroups = 256;
constexpr size_t kMaxGroupMembers = 1024;
constexpr size_t kMaxGroupSize = 255;  // the member count is one byte of the group header
constexpr size_t kMaxRanges = 256;
constexpr size_t kMaxComposites = 256;
constexpr size_t kMaxFirstTokens = 256;
constexpr size_t kMaxStatementParams = 12;
constexpr size_t kMaxPatternParams = 6;
constexpr size_t kMaxSuffixRows = kAttributeSuffixRows;
constexpr size_t kSectionBodyLimit = 65536;  // the lines of a section with a NUL each, and the closing NUL
constexpr uint32_t kMaxCode = 0xEFFF;        // codes stay below the character classes 0xF000 + c
constexpr size_t kMaxChoiceCount = 255;

constexpr const char* k_RamOperandWords[kSymRamKindCount] = {"RAM_BYTE", "RAM_WORD", "RAM_DWORD",
                                                            "RAM_USER", "BIT_USER", "IMM_BYTE"};
// What a RAM operand word captures: the low byte of the operand's address, for a bit operand (bit << 8) | address
// low byte.
constexpr uint32_t k_RamOperandMasks[kSymRamKindCount] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7FF, 0xFF};

// ---- text helpers -------------------------------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Split(std::string_view s, std::string_view separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = s.find(separator);
        if (at == std::string_view::npos) {
            parts.push_back(s);
            return parts;
        }
        parts.push_back(s.substr(0, at));
        s.remove_prefix(at + separator.size());
    }
}

std::vector<std::string> BlankTokens(std::string_view s)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        const size_t start = i;
        while (i < s.size() && !IsBlank(s[i]))
            ++i;
        if (i > start)
            tokens.emplace_back(s.substr(start, i - start));
    }
    return tokens;
}

// The number of bits of x: the smallest b with x < 2^b.
int BitsOf(uint32_t x)
{
    int b = 0;
    while (b < 32 && (x >> b) != 0)
        ++b;
    return b;
}

uint32_t LowMask(int width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

// A number as the symbol file writes it: decimal, or hexadecimal after 0x, with an optional minus sign. The value
// must fit in 32 bits, signed or unsigned.
std::optional<int64_t> ParseNumber(std::string_view text)
{
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (char c : text.substr(2)) {
            int digit;
            if (IsAsciiDigit(c))
                digit = c - '0';
            else if (AsciiToUpper(c) >= 'A' && AsciiToUpper(c) <= 'F')
                digit = AsciiToUpper(c) - 'A' + 10;
            else
                return std::nullopt;
            value = value * 16 + static_cast<uint64_t>(digit);
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
    } else {
        for (char c : text) {
            if (!IsAsciiDigit(c))
                return std::nullopt;
            value = value * 10 + static_cast<uint64_t>(c - '0');
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
    }
    if (negative) {
        if (value > 0x80000000ull)
            return std::nullopt;
        return -static_cast<int64_t>(value);
    }
    return static_cast<int64_t>(value);
}

// An instruction word: hexadecimal digits, with or without 0x in front.
std::optional<uint32_t> ParseHexWord(std::string_view text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        uint32_t digit;
        if (IsAsciiDigit(c))
            digit = static_cast<uint32_t>(c - '0');
        else if (AsciiToUpper(c) >= 'A' && AsciiToUpper(c) <= 'F')
            digit = static_cast<uint32_t>(AsciiToUpper(c) - 'A' + 10);
        else
            return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

// The file's lines: a line feed ends a line, a carriage return before it is dropped, and a NUL ends the line's
// text as it would end a C string.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t nul = line.find('\0');
        if (nul != std::string_view::npos)
            line = line.substr(0, nul);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

// ---- the compiler ---------------------------------------------------------------------------------------------

// A table is full: the rest of the symbol file cannot be compiled into it.
struct TableFull {};
// The line cannot go on; its message has been shown.
struct LineAbandoned {};

enum class ItemKind { Group, Range, Composite };

struct NameEntry {
    std::string text;
    std::vector<uint16_t> codes;
    int32_t syntaxEntry = -1;
    int32_t joinRecord = -1;
    int32_t joinTail = -1;
    int32_t ioAddress = -1;  // the address of an I/O register
};

struct Group {
    uint32_t firstCode = 0;
    uint32_t lastCode = 0;
    uint32_t header = 0;  // blob offset of {width, count}
    int width = 0;
    std::vector<int> members;  // name indexes, -1 for an empty member
};

struct RangeItem {
    int record = 0;
    uint32_t field = 0;  // blob offset of {width, base}
    int32_t low = 0;
    int32_t high = 0;
};

struct Composite {
    int firstRecord = 0;
    uint32_t valueMask = 0;
    uint32_t choice = 0;  // blob offset of the choice record's tag
};

struct Param {
    uint32_t mask = 0;
    int shiftAt = -1;  // blob offset of the shift byte of its display item, -1 without one
    bool needsPlacement = true;
};

struct Pattern {
    bool display = false;
    bool statement = false;
    size_t maxParams = kMaxStatementParams;
    int level = 0;
    std::vector<Param> params;
};

// One instruction word of a statement, or the word of a named pattern.
struct WordSpec {
    uint32_t word = 0;
    bool dd = false;
    uint32_t shiftsA = kAllShiftsUnused;
    uint32_t shiftsB = kAllShiftsUnused;
    uint32_t fieldBits = 0;
    std::vector<bool> placed;
    std::vector<uint32_t> rules;
};

struct InsertResult {
    int record;
    int child;
    bool created;
};

class SymCompiler {
public:
    bool Run(std::string_view text, BolImage& image);

private:
    // ---- messages ----
    void Show(const std::string& text)
    {
        ++messages_;
        AppMessageBox(text, kMbOk | kMbIconQuestion);
    }
    void ItemMessage(std::string_view item, const char* what)
    {
        Show(FormatPrintf("At [%s] line %d : '%s' %s", section_, line_, std::string(item).c_str(), what));
    }
    void ParamMessage(int param, const char* what)
    {
        Show(FormatPrintf("At [%s] line %d : $%d %s", section_, line_, param, what));
    }
    [[noreturn]] void Abandon(std::string_view item, const char* what)
    {
        ItemMessage(item, what);
        throw LineAbandoned{};
    }

    // ---- sections ----
    std::vector<std::string> Section(const char* name);
    template <class Fn>
    void ForEachLine(const char* name, Fn&& fn);
    void FuncSection();
    void IoListSection();
    void IoBitSection();
    template <class Tail>
    bool FinishSectionGroup(Group& group, const char* section, Tail&& tail);
    void NameLine(const std::vector<std::string>& lines, size_t& i);
    void SyntaxLine(const std::vector<std::string>& lines, size_t& i);

    // ---- NAME forms ----
    void RangeItemLine(const std::string& item, std::string_view def);
    void AlternativesLine(const std::string& item, std::string_view def);
    void NamedPatternLine(const std::string& item, std::string_view def);
    void GroupLine(const std::string& item, std::string_view def);
    void PatternAlternativesLine(const std::string& item, std::string_view def);

    // ---- patterns and words ----
    void ParsePattern(std::string_view text, Pattern& p);
    void StatementEntry(const std::string& token, Pattern& p);
    void AddStatementEntry(int name, int entry);
    int AddParam(Pattern& p, uint32_t mask, int shiftAt, bool needsPlacement = true);
    int DisplayShift(const Pattern& p, uint8_t tag);
    bool ReadPlacement(std::string_view s, size_t& pos, int& param, int& bit);
    bool ParseStatementWord(std::string_view text, Pattern& p, WordSpec& w);
    void PlaceStatementParam(Pattern& p, WordSpec& w, int param, int bit, bool& stopped);

    // ---- tables ----
    void PutGroupHeader(Group& group);
    void AddGroup(const Group& group, const std::string& item);
    int NewRecord();
    InsertResult Insert(int level, uint32_t key, uint8_t type);
    bool InsertClose(int level, uint32_t key, uint8_t count, uint32_t positions);
    uint32_t NewCode();
    int FindName(std::string_view text) const;
    int DefineName(std::string_view text, uint32_t code);
    int NameForPattern(std::string_view text);
    int AddMemberCode(std::string_view text);
    const std::pair<ItemKind, int>* FindItem(std::string_view name) const;
    int KindWord(std::string_view text) const;
    int RamWord(std::string_view text) const;
    int RuleNumber(std::string_view text) const;
    uint32_t CodeKey(uint32_t code) const { return code | code << 16; }

    void Put8(uint32_t v)
    {
        if (blob_.size() + 1 > kSymMaxBlob)
            throw TableFull{};
        blob_.push_back(static_cast<uint8_t>(v));
    }
    void Put16(uint32_t v)
    {
        Put8(v & 0xFF);
        Put8((v >> 8) & 0xFF);
    }
    void Put32(uint32_t v)
    {
        Put16(v & 0xFFFF);
        Put16(v >> 16);
    }
    void Patch16(size_t at, uint32_t v)
    {
        blob_[at] = static_cast<uint8_t>(v);
        blob_[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void Patch32(size_t at, uint32_t v)
    {
        Patch16(at, v & 0xFFFF);
        Patch16(at + 2, v >> 16);
    }

    std::vector<std::string> lines_;
    int messages_ = 0;
    const char* section_ = "";
    int line_ = 0;
    std::string item_;  // the text being compiled, for a table that fills up
    bool full_ = false;

    std::vector<std::string> kindWords_;
    int kindWidths_[kOperandKindCount] = {};
    int kindLimits_[kBaseOperandKindCount] = {};
    int firstRamKind_ = kBaseOperandKindCount;
    std::vector<std::string> ruleNames_;
    std::vector<std::string> hookNames_;

    std::vector<NameEntry> names_;
    std::map<std::string, int> nameIndex_;  // upper-case text -> name index
    std::map<std::string, std::pair<ItemKind, int>> items_;
    std::vector<Group> groups_;
    size_t groupMembers_ = 0;
    std::vector<RangeItem> ranges_;
    std::vector<Composite> composites_;
    std::map<std::string, int> firstTokens_;  // upper-case text -> entry record
    std::vector<SyntaxRecord> records_;
    std::vector<uint8_t> blob_;
    std::vector<int32_t> ramEntries_;
    std::array<int32_t, kSymCharEntryCount> charEntries_{};
    std::vector<AttributeSuffix> suffixes_;
    uint32_t nextCode_ = 1;
    uint32_t ioRegisterCount_ = 0;
    uint32_t ioBitCount_ = 0;
    uint32_t ioBitOffset_ = 0;
    int lastDisplayEntry_ = -1;
};

// ---- sections ----------------------------------------------------------------------------------------------------

std::vector<std::string> SymCompiler::Section(const char* name)
{
    std::vector<std::string> body;
    const std::string header = std::string("[").append(name).append("]");
    size_t i = 0;
    for (; i < lines_.size(); ++i)
        if (AsciiStartsWithNoCase(lines_[i], header))
            break;
    size_t used = 1;  // the empty string that ends the buffer
    for (++i; i < lines_.size() && (lines_[i].empty() || lines_[i][0] != '['); ++i) {
        if (used + lines_[i].size() + 1 > kSectionBodyLimit) {
            section_ = name;
            line_ = static_cast<int>(body.size()) + 1;
            ItemMessage(name, "too much");
            break;
        }
        used += lines_[i].size() + 1;
        body.push_back(lines_[i]);
    }
    return body;
}

template <class Fn>
void SymCompiler::ForEachLine(const char* name, Fn&& fn)
{
    const std::vector<std::string> lines = Section(name);
    section_ = name;
    for (size_t i = 0; i < lines.size() && !full_; ++i) {
        line_ = static_cast<int>(i) + 1;
        item_ = lines[i];
        try {
            fn(lines, i);
        } catch (const LineAbandoned&) {
        } catch (const TableFull&) {
            ItemMessage(item_, "too much");
            full_ = true;
        }
    }
}

void SymCompiler::FuncSection()
{
    ForEachLine("FUNC_$", [this](const std::vector<std::string>& lines, size_t& i) {
        const std::string_view line = Trim(lines[i]);
        if (line.empty())
            return;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            Abandon(line, "loss");
        bool ok = true;
        const std::string_view letter = Trim(line.substr(0, eq));
        if (letter.empty()) {
            ItemMessage(letter, "loss");
            ok = false;
        } else if (letter.size() != 1 || !IsAsciiLetter(letter[0])) {
            ItemMessage(letter, "error");
            ok = false;
        }
        const std::vector<std::string_view> parts = Split(line.substr(eq + 1), ",");
        if (parts.size() < 3)
            Abandon(line, "loss");
        const std::string_view cls = Trim(parts[0]);
        // The rest after the second comma is the mask, so that stray text after it makes the mask a bad number.
        const std::string_view shiftText = Trim(parts[1]);
        const size_t maskAt = static_cast<size_t>(parts[2].data() - line.data());
        const std::string_view maskText = Trim(line.substr(maskAt));
        if (cls.empty() || shiftText.empty() || maskText.empty())
            Abandon(line, "loss");
        uint16_t flags = 0;
        if (cls.size() == 2) {
            switch (AsciiToUpper(cls[0])) {
            case 'A': flags |= 7; break;
            case 'L': flags |= 1; break;
            case 'R': flags |= 2; break;
            default: break;
            }
            if (flags) {
                switch (AsciiToUpper(cls[1])) {
                case 'A': flags |= 0x30; break;
                case 'C': flags |= 0x10; break;
                case 'D': flags |= 0x20; break;
                default: flags = 0; break;
                }
            }
        }
        if (!flags) {
            ItemMessage(cls, "unknown");
            ok = false;
        }
        const std::optional<int64_t> shift = ParseNumber(shiftText);
        // The suffix takes (value >> shift) & mask of a 32-bit value.
        if (!shift || *shift < 0 || *shift > 31) {
            ItemMessage(shiftText, "fail");
            ok = false;
        }
        const std::optional<int64_t> mask = ParseNumber(maskText);
        if (!mask) {
            ItemMessage(maskText, "fail");
            ok = false;
        }
        if (!ok)
            return;
        if (suffixes_.size() >= kMaxSuffixRows)
            Abandon(letter, "too much");
        suffixes_.push_back(AttributeSuffix{static_cast<uint8_t>(AsciiToUpper(letter[0])),
                                            static_cast<uint8_t>(*shift), flags, static_cast<uint32_t>(*mask)});
    });
}

void SymCompiler::IoListSection()
{
    Group group;
    group.firstCode = nextCode_;
    ForEachLine("IO_LIST", [&](const std::vector<std::string>& lines, size_t& i) {
        const std::vector<std::string_view> items = Split(lines[i], ",");
        for (size_t k = 0; k < items.size(); ++k) {
            const std::string_view name = Trim(items[k]);
            item_ = std::string(name);
            // An empty item before a comma leaves its address unused; one at the end of the line is no item.
            if (name.empty() && k + 1 == items.size())
                continue;
            if (group.members.size() >= kMaxGroupSize || groupMembers_ >= kMaxGroupMembers)
                throw TableFull{};
            if (name.empty()) {
                {
                    NewCode();
                    group.members.push_back(-1);
                    ++groupMembers_;
                    Put16(0xFFFF);
                }
                continue;
            }
            if (FindName(name) >= 0) {
                ItemMessage(name, "redefined");
                continue;
            }
            const int index = DefineName(name, NewCode());
            names_[static_cast<size_t>(index)].ioAddress = static_cast<int32_t>(group.members.size());
            group.members.push_back(index);
            ++groupMembers_;
            Put16(static_cast<uint32_t>(index));
        }
    });
    ioRegisterCount_ = static_cast<uint32_t>(names_.size());
    FinishSectionGroup(group, "IO_LIST", [] {});
}

void SymCompiler::IoBitSection()
{
    Group group;
    group.firstCode = nextCode_;
    std::vector<uint32_t> values;
    std::set<std::string> seen;
    ForEachLine("IOBIT_LIST", [&](const std::vector<std::string>& lines, size_t& i) {
        const std::string_view line = Trim(lines[i]);
        if (line.empty())
            return;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            Abandon(line, "loss");
        const std::string_view bit = Trim(line.substr(0, eq));
        const std::string_view rest = line.substr(eq + 1);
        const size_t dot = rest.find('.');
        if (bit.empty() || dot == std::string_view::npos)
            Abandon(line, "loss");
        const std::string_view reg = Trim(rest.substr(0, dot));
        const std::vector<std::string_view> numbers = Split(rest.substr(dot + 1), "~");
        if (reg.empty() || Trim(numbers[0]).empty() || (numbers.size() > 1 && Trim(numbers[1]).empty()))
            Abandon(line, "loss");
        bool ok = true;
        const int regIndex = FindName(reg);
        if (regIndex < 0 || names_[static_cast<size_t>(regIndex)].ioAddress < 0) {
            ItemMessage(reg, "unknown");
            ok = false;
        }
        std::optional<int64_t> lo = ParseNumber(numbers[0]);
        std::optional<int64_t> hi;
        if (!lo) {
            ItemMessage(Trim(numbers[0]), "fail");
            ok = false;
        }
        if (numbers.size() > 1) {
            const std::string_view hiText = Trim(rest.substr(dot + 1 + numbers[0].size() + 1));
            hi = ParseNumber(hiText);
            if (!hi) {
                ItemMessage(hiText, "fail");
                ok = false;
            }
        }
        // Bit names follow the register names in the name table, each once.
        if (!seen.insert(AsciiUpper(bit)).second || FindName(bit) >= 0) {
            ItemMessage(bit, "redefined");
            ok = false;
        }
        if (!ok)
            return;
        if (group.members.size() >= kMaxGroupSize || groupMembers_ >= kMaxGroupMembers)
            throw TableFull{};
        const uint32_t address = static_cast<uint32_t>(names_[static_cast<size_t>(regIndex)].ioAddress);
        uint32_t value;
        if (hi) {
            const uint32_t a = static_cast<uint32_t>(*lo), b = static_cast<uint32_t>(*hi);
            const uint32_t l = static_cast<int32_t>(a) <= static_cast<int32_t>(b) ? a : b;
            const uint32_t h = static_cast<int32_t>(a) <= static_cast<int32_t>(b) ? b : a;
            value = address | l << 16 | ((l * 4095u + h) << 20);
        } else {
            value = address | static_cast<uint32_t>(*lo) << 16;
        }
        const int index = DefineName(bit, NewCode());
        group.members.push_back(index);
        ++groupMembers_;
        Put16(static_cast<uint32_t>(index));
        values.push_back(value);
    });
    // The bit values follow the group's header.
    const bool added = FinishSectionGroup(group, "IOBIT_LIST", [&] {
        ioBitOffset_ = static_cast<uint32_t>(blob_.size());
        for (uint32_t v : values)
            Put32(v);
    });
    if (added)
        ioBitCount_ = static_cast<uint32_t>(values.size());
}

// Ends the group that a list section built from its members: no group when it has none or a table filled up,
// else its header after the members (and `tail`, the section's own bytes after the header), added under the
// section's name. A table that fills up now is said once, against the section's name. True when it was added.
template <class Tail>
bool SymCompiler::FinishSectionGroup(Group& group, const char* section, Tail&& tail)
{
    if (group.members.empty() || full_)
        return false;
    if (groups_.size() >= kMaxGroups) {
        ItemMessage(section, "too much");
        return false;
    }
    try {
        PutGroupHeader(group);
        tail();
    } catch (const TableFull&) {
        ItemMessage(section, "too much");
        full_ = true;
        return false;
    }
    AddGroup(group, section);
    return true;
}

// ---- NAME ----------------------------------------------------------------------------------------------------------

void SymCompiler::NameLine(const std::vector<std::string>& lines, size_t& i)
{
    const std::string_view line = lines[i];
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const std::string item(Trim(line.substr(0, colon)));
    const std::string_view def = Trim(line.substr(colon + 1));
    if (item.empty()) {
        Show(FormatPrintf("At [NAME] line %d : error at ':'", line_));
        return;
    }
    item_ = item;
    if (items_.count(AsciiUpper(item)))
        Abandon(item, "redefined");
    if (def.find('~') != std::string_view::npos)
        RangeItemLine(item, def);
    else if (def.find("||") != std::string_view::npos)
        AlternativesLine(item, def);
    else if (def.find("#:") != std::string_view::npos)
        NamedPatternLine(item, def);
    else if (def.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_; \t") ==
             std::string_view::npos) {
        // Plain names separated by semicolons; a blank inside a member makes it a pattern instead.
        bool plain = true;
        for (std::string_view member : Split(def, ";"))
            if (Trim(member).find_first_of(" \t") != std::string_view::npos)
                plain = false;
        if (plain)
            GroupLine(item, def);
        else
            PatternAlternativesLine(item, def);
    } else {
        PatternAlternativesLine(item, def);
    }
}

void SymCompiler::RangeItemLine(const std::string& item, std::string_view def)
{
    const size_t tilde = def.find('~');
    const std::string_view lowText = Trim(def.substr(0, tilde));
    std::string_view highText = Trim(def.substr(tilde + 1));
    std::string_view adjustText = "0";
    const size_t comma = highText.find(',');
    if (comma != std::string_view::npos) {
        adjustText = Trim(highText.substr(comma + 1));
        highText = Trim(highText.substr(0, comma));
    }
    const std::optional<int64_t> low = ParseNumber(lowText), high = ParseNumber(highText),
                                 adjust = ParseNumber(adjustText);
    bool ok = true;
    for (auto [value, text] : {std::pair{low, lowText}, std::pair{high, highText}, std::pair{adjust, adjustText}})
        if (!value) {
            ItemMessage(text, "not value");
            ok = false;
        }
    if (!ok)
        return;
    const int32_t lo = static_cast<int32_t>(static_cast<uint32_t>(*low));
    const int32_t hi = static_cast<int32_t>(static_cast<uint32_t>(*high));
    const int32_t adj = static_cast<int32_t>(static_cast<uint32_t>(*adjust));
    if (hi < lo)
        Abandon(highText, "< $1");
    // The span is a u16 of the range record and the adjustment an i16.
    const int64_t span = static_cast<int64_t>(hi) - lo;
    if (span > 0xFFFF)
        Abandon(highText, "too much");
    if (adj < -32768 || adj > 32767)
        Abandon(adjustText, "too much");
    if (ranges_.size() >= kMaxRanges)
        throw TableFull{};
    RangeItem range;
    range.record = NewRecord();
    range.low = lo;
    range.high = hi;
    SyntaxRecord& r = records_[static_cast<size_t>(range.record)];
    r.w[0] = static_cast<uint32_t>(lo);
    r.w[1] = static_cast<uint32_t>(span) | static_cast<uint32_t>(static_cast<uint16_t>(adj)) << 16;
    r.w[2] = 0;
    range.field = static_cast<uint32_t>(blob_.size());
    Put8(static_cast<uint32_t>(BitsOf(static_cast<uint32_t>(span))));
    Put32(static_cast<uint32_t>(lo) - static_cast<uint32_t>(adj));
    ranges_.push_back(range);
    items_[AsciiUpper(item)] = {ItemKind::Range, static_cast<int>(ranges_.size() - 1)};
}

void SymCompiler::AlternativesLine(const std::string& item, std::string_view def)
{
    std::vector<int> alternatives;
    for (std::string_view part : Split(def, "||")) {
        const std::string name(Trim(part));
        const auto* found = FindItem(name);
        if (!found || found->first != ItemKind::Composite) {
            Show(FormatPrintf("At [NAME] line %d item %s : error %s", line_, item.c_str(), name.c_str()));
            continue;
        }
        alternatives.push_back(found->second);
    }
    if (alternatives.empty()) {
        Show(FormatPrintf("At [NAME] line %d item %s : no data", line_, item.c_str()));
        return;
    }
    if (composites_.size() >= kMaxComposites)
        throw TableFull{};
    Composite item8;
    int previous = -1;
    for (int a : alternatives) {
        const int r = NewRecord();
        records_[static_cast<size_t>(r)] =
            SyntaxRecord::Typed(static_cast<uint32_t>(composites_[static_cast<size_t>(a)].firstRecord), kRecAlternative);
        if (previous < 0)
            item8.firstRecord = r;
        else
            records_[static_cast<size_t>(previous)].SetChild(static_cast<uint32_t>(r));
        previous = r;
        item8.valueMask |= composites_[static_cast<size_t>(a)].valueMask;
    }
    item8.choice = static_cast<uint32_t>(blob_.size());
    Put8(10);
    for (int a : alternatives)
        Put16(composites_[static_cast<size_t>(a)].choice);
    Put16(0xFFFF);
    composites_.push_back(item8);
    items_[AsciiUpper(item)] = {ItemKind::Composite, static_cast<int>(composites_.size() - 1)};
}

void SymCompiler::NamedPatternLine(const std::string& item, std::string_view def)
{
    if (composites_.size() >= kMaxComposites)
        throw TableFull{};
    const size_t sep = def.find("#:");
    Composite c;
    c.firstRecord = NewRecord();
    // The choice record: tag 9, the word (filled in below), then the pattern's display items.
    c.choice = static_cast<uint32_t>(blob_.size());
    Put8(9);
    Put32(0);
    Pattern p;
    p.display = true;
    p.maxParams = kMaxPatternParams;
    p.level = c.firstRecord;
    ParsePattern(def.substr(0, sep), p);

    const std::string_view rest = def.substr(sep + 2);
    size_t pos = 0;
    while (pos < rest.size() && IsBlank(rest[pos]))
        ++pos;
    size_t end = pos;
    while (end < rest.size() && !IsBlank(rest[end]))
        ++end;
    const std::string_view wordText = rest.substr(pos, end - pos);
    if (wordText.empty())
        Abandon(def, "loss");
    const std::optional<uint32_t> word = ParseHexWord(wordText);
    // The closing record's key is the word + 1, which must not wrap to the empty key.
    if (!word || *word == 0xFFFFFFFFu)
        Abandon(wordText, "fail");
    pos = end;

    uint32_t positions = kAllShiftsUnused;
    uint32_t fieldBits = 0;
    std::vector<bool> placed(p.params.size(), false);
    while (pos < rest.size()) {
        const char ch = rest[pos];
        if (IsBlank(ch) || ch == ',' || ch == ';') {
            ++pos;
            continue;
        }
        if (ch != '$') {
            size_t stop = pos;
            while (stop < rest.size() && !IsBlank(rest[stop]) && rest[stop] != ',' && rest[stop] != ';')
                ++stop;
            ItemMessage(rest.substr(pos, stop - pos), "error");
            pos = stop;
            continue;
        }
        int param = 0, bit = 0;
        if (!ReadPlacement(rest, pos, param, bit))
            continue;
        if (param > static_cast<int>(kMaxPatternParams)) {
            ParamMessage(param, "over $7");
            continue;
        }
        if (param < 1 || static_cast<size_t>(param) > p.params.size() || placed[static_cast<size_t>(param - 1)] ||
            !p.params[static_cast<size_t>(param - 1)].needsPlacement) {
            ParamMessage(param, "redef");
            continue;
        }
        const Param& prm = p.params[static_cast<size_t>(param - 1)];
        placed[static_cast<size_t>(param - 1)] = true;
        // A position past the word is refused before it is used: it would shift past 64 bits, and the 5-bit
        // field cannot hold it.
        if (bit > 31) {
            ParamMessage(param, "mask error");
            continue;
        }
        const uint64_t field = static_cast<uint64_t>(prm.mask) << bit;
        const uint32_t slot = 5u * static_cast<uint32_t>(param - 1);
        positions = (positions & ~(0x1Fu << slot)) | (static_cast<uint32_t>(bit) << slot);
        if (prm.shiftAt >= 0)
            blob_[static_cast<size_t>(prm.shiftAt)] = static_cast<uint8_t>(bit);
        if (field > 0xFFFFFFFFull || (field & (fieldBits | *word))) {
            ParamMessage(param, "mask error");
            continue;
        }
        fieldBits |= static_cast<uint32_t>(field);
    }
    uint32_t undefined = 0;
    for (size_t k = 0; k < p.params.size(); ++k)
        if (p.params[k].needsPlacement && !placed[k])
            undefined |= 1u << k;
    if (undefined)
        Show(FormatPrintf("At [NAME] line %d item %s : param %X undef", line_, item.c_str(), undefined));

    if (!InsertClose(p.level, *word + 1, static_cast<uint8_t>(p.params.size()), positions))
        Abandon(item, "redefined");
    Patch32(c.choice + 1, *word);
    c.valueMask = *word | fieldBits;
    composites_.push_back(c);
    items_[AsciiUpper(item)] = {ItemKind::Composite, static_cast<int>(composites_.size() - 1)};
}

void SymCompiler::GroupLine(const std::string& item, std::string_view def)
{
    const std::vector<std::string_view> parts = Split(def, ";");
    std::vector<std::string_view> members;
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string_view m = Trim(parts[k]);
        // An empty member counts only between two semicolons.
        if (m.empty() && (k == 0 || k + 1 == parts.size()))
            continue;
        members.push_back(m);
    }
    if (members.size() < 2) {
        Show(FormatPrintf("At [NAME] line %d item %s : less 2 param", line_, item.c_str()));
        return;
    }
    if (groups_.size() >= kMaxGroups || members.size() > kMaxGroupSize ||
        groupMembers_ + members.size() > kMaxGroupMembers)
        throw TableFull{};
    Group group;
    group.firstCode = nextCode_;
    for (std::string_view m : members) {
        if (m.empty()) {
            NewCode();
            group.members.push_back(-1);
            Put16(0xFFFF);
        } else {
            const int index = AddMemberCode(m);
            group.members.push_back(index);
            Put16(static_cast<uint32_t>(index));
        }
    }
    groupMembers_ += members.size();
    PutGroupHeader(group);
    AddGroup(group, AsciiUpper(item));
}

void SymCompiler::PatternAlternativesLine(const std::string& item, std::string_view def)
{
    const std::vector<std::string_view> alternatives = Split(def, ";");
    if (alternatives.size() < 2) {
        Show(FormatPrintf("At [NAME] line %d item %s : only %d param", line_, item.c_str(),
                          static_cast<int>(alternatives.size())));
        return;
    }
    if (composites_.size() >= kMaxComposites || alternatives.size() > kMaxChoiceCount)
        throw TableFull{};
    Composite c;
    c.firstRecord = NewRecord();
    std::vector<size_t> starts;
    for (size_t a = 0; a < alternatives.size(); ++a) {
        starts.push_back(blob_.size());
        int level = c.firstRecord;
        for (const std::string& token : BlankTokens(alternatives[a])) {
            item_ = token;
            uint32_t key, entry;
            if (token.size() == 1) {
                const uint32_t ch = static_cast<uint8_t>(token[0]);
                key = (0xF000u + ch) * 0x10001u;
                entry = 0x8000u + ch;
            } else {
                const int name = NameForPattern(token);
                key = CodeKey(names_[static_cast<size_t>(name)].codes.front());
                entry = static_cast<uint32_t>(name);
            }
            level = Insert(level, key, kRecMatch).child;
            Put16(entry);
        }
        Put16(0xFFFF);
        if (!InsertClose(level, static_cast<uint32_t>(a) + 1, 0, 0))
            Abandon(Trim(alternatives[a]), "redefined");
    }
    // One distance byte per alternative, the last alternative's first, so that alternative 0 stands next to the
    // tag; each holds how far back its alternative's list begins.
    for (size_t k = alternatives.size(); k-- > 0;) {
        const size_t distance = blob_.size() - starts[k];
        if (distance > 0xFF)
            Abandon(item, "too much");
        Put8(static_cast<uint32_t>(distance));
    }
    const int width = BitsOf(static_cast<uint32_t>(alternatives.size() - 1));
    c.choice = static_cast<uint32_t>(blob_.size());
    Put8(8);
    Put8(static_cast<uint32_t>(width));
    Put8(static_cast<uint32_t>(alternatives.size()));
    c.valueMask = LowMask(width);
    composites_.push_back(c);
    items_[AsciiUpper(item)] = {ItemKind::Composite, static_cast<int>(composites_.size() - 1)};
}

// ---- SYNTAX ------------------------------------------------------------------------------------------------------

void SymCompiler::SyntaxLine(const std::vector<std::string>& lines, size_t& i)
{
    const std::string_view line = lines[i];
    const size_t sep = line.find("#:");
    if (sep == std::string_view::npos)
        return;
    const std::string_view pattern = line.substr(0, sep);
    const std::string_view rest = line.substr(sep + 2);
    const bool display = rest.find('\\') == std::string_view::npos;
    const int firstLine = line_;

    // The lines that continue the statement belong to it even when it is abandoned, so that none of them is
    // taken for a statement of its own.
    const size_t first = i;
    size_t last = i;
    for (std::string_view r = rest; r.find('\\') != std::string_view::npos && last + 1 < lines.size();) {
        ++last;
        const size_t s = lines[last].find("#:");
        if (s == std::string_view::npos)
            break;
        r = std::string_view(lines[last]).substr(s + 2);
    }
    struct Consume {
        size_t& at;
        size_t last;
        ~Consume() { at = last; }
    } consume{i, last};

    if (Trim(pattern).empty())
        Abandon("#:", "loss");

    // The display entry's head comes first; its items follow as the pattern is read.
    int entryAt = -1;
    if (display) {
        entryAt = static_cast<int>(blob_.size());
        Put16(0);
        Put32(0);
        Put32(0);
    }
    Pattern p;
    p.statement = true;
    p.display = display;
    ParsePattern(pattern, p);

    const InsertResult end = Insert(p.level, kSymLineEndKey, kRecMatch);
    std::vector<WordSpec> words(1);
    std::vector<bool> placedAny(p.params.size(), false);
    bool more = ParseStatementWord(rest, p, words.back());
    for (size_t k = 0; k < p.params.size(); ++k)
        if (words.back().placed[k])
            placedAny[k] = true;
    for (size_t at = first + 1; more; ++at) {
        if (at > last) {
            ItemMessage("\\", "loss");
            break;
        }
        line_ = static_cast<int>(at) + 1;
        const std::string_view next = lines[at];
        const size_t nextSep = next.find("#:");
        if (nextSep == std::string_view::npos) {
            ItemMessage(Trim(next), "loss");
            break;
        }
        words.emplace_back();
        more = ParseStatementWord(next.substr(nextSep + 2), p, words.back());
        for (size_t k = 0; k < p.params.size(); ++k)
            if (words.back().placed[k])
                placedAny[k] = true;
    }
    line_ = firstLine;

    // The instruction records: the first takes the line end's child; a statement that repeats an earlier one to
    // its end replaces the earlier one's words there (its records stay behind, unreachable).
    int at = end.child;
    if (!end.created) {
        at = NewRecord();
        records_[static_cast<size_t>(end.record)].SetChild(static_cast<uint32_t>(at));
    }
    for (size_t k = 0; k < words.size(); ++k) {
        const WordSpec& w = words[k];
        if (k > 0)
            at = NewRecord();
        SyntaxRecord& r = records_[static_cast<size_t>(at)];
        r.w[0] = w.word;
        r.w[1] = w.shiftsA | (w.rules.empty() ? 0 : kShiftsARules) | (w.dd ? kShiftsADoubleWord : 0);
        r.w[2] = w.shiftsB | (k + 1 < words.size() ? kShiftsBMore : 0);
        for (size_t n = 0; n < w.rules.size(); n += 3) {
            const int ruleAt = NewRecord();
            for (size_t m = 0; m < 3 && n + m < w.rules.size(); ++m)
                records_[static_cast<size_t>(ruleAt)].w[m] =
                    w.rules[n + m] | (n + m + 1 < w.rules.size() ? kRuleFollows : 0);
        }
    }

    uint32_t undefined = 0;
    for (size_t k = 0; k < p.params.size(); ++k)
        if (p.params[k].needsPlacement && !placedAny[k])
            undefined |= 1u << k;
    if (undefined)
        Show(FormatPrintf("At [SYNTAX] line %d : param %X undef", line_, undefined));

    if (display) {
        const WordSpec& w = words.front();
        Patch32(static_cast<size_t>(entryAt) + 2, ~w.fieldBits);
        Patch32(static_cast<size_t>(entryAt) + 6, w.word | (w.dd ? 0x80000000u : 0));
        Patch16(lastDisplayEntry_ < 0 ? 0 : static_cast<size_t>(lastDisplayEntry_), static_cast<uint32_t>(entryAt));
        lastDisplayEntry_ = entryAt;
    }
}

// Reads "$<parameter><separator><bit position>" at pos (on the '$'). The parameter number is read as far as its
// digits go, so that parameters 10-12 can be placed too; the position has one or two decimal digits. An extended
// placement (":hook:width)" after the position) names a value hook, and this system has none. False after a
// message; pos is then past the placement.
bool SymCompiler::ReadPlacement(std::string_view s, size_t& pos, int& param, int& bit)
{
    ++pos;
    auto skipRest = [&]() {
        while (pos < s.size() && !IsBlank(s[pos]) && s[pos] != ',' && s[pos] != ';')
            ++pos;
    };
    param = 0;
    size_t digits = 0;
    while (pos < s.size() && IsAsciiDigit(s[pos])) {
        if (param < 1000)
            param = param * 10 + (s[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0 || pos >= s.size()) {
        ParamMessage(param, "format error");
        skipRest();
        return false;
    }
    ++pos;  // the separator
    bit = 0;
    digits = 0;
    while (pos < s.size() && IsAsciiDigit(s[pos]) && digits < 2) {
        bit = bit * 10 + (s[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0) {
        ParamMessage(param, "format error");
        skipRest();
        return false;
    }
    if (pos < s.size() && s[pos] == ':') {
        // A value hook: ':' name ':' width ')'. The list of hooks is empty, so no name can be known.
        ParamMessage(param, "format error");
        const size_t close = s.find(')', pos);
        pos = close == std::string_view::npos ? s.size() : close + 1;
        return false;
    }
    return true;
}

// The text after a statement line's separator: the width word, the instruction word, placements, rules and an
// optional backslash. Returns true when a backslash asks for a further word on the next line.
bool SymCompiler::ParseStatementWord(std::string_view text, Pattern& p, WordSpec& w)
{
    w.placed.assign(p.params.size(), false);
    size_t pos = 0;
    auto skipBlanks = [&]() {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
    };
    auto takeToken = [&]() {
        skipBlanks();
        const size_t start = pos;
        while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != '\\')
            ++pos;
        return text.substr(start, pos - start);
    };
    const std::string_view widthWord = takeToken();
    const std::string_view wordText = takeToken();
    if (widthWord.empty() || wordText.empty())
        Abandon(Trim(text), "loss");
    w.dd = AsciiEqualNoCase(widthWord, "DD");
    const std::optional<uint32_t> word = ParseHexWord(wordText);
    if (!word) {
        ItemMessage(wordText, "fail");
    } else {
        w.word = *word;
        if (!w.dd && w.word > 0xFFFF)
            ItemMessage(wordText, ": bad DW");
        if (w.dd && w.word >= (ChipAttributes::LongRomSize ? 0xF0000000u : 0x40000000u))
            ItemMessage(wordText, ": bad DD");
    }

    bool stopped = false;
    while (pos < text.size()) {
        const char ch = text[pos];
        if (IsBlank(ch) || ch == ',' || ch == ';') {
            ++pos;
            continue;
        }
        if (ch == '\\')
            return true;  // what follows the backslash is not read
        if (ch == '$') {
            int param = 0, bit = 0;
            if (ReadPlacement(text, pos, param, bit))
                PlaceStatementParam(p, w, param, bit, stopped);
            continue;
        }
        if (text.compare(pos, 2, "=>") == 0) {
            pos += 2;
            while (pos < text.size() && (IsBlank(text[pos]) || text[pos] == ',' || text[pos] == ';'))
                ++pos;
            const size_t start = pos;
            while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != ',' && text[pos] != ';' &&
                   text[pos] != '\\')
                ++pos;
            const std::string_view rule = text.substr(start, pos - start);
            if (rule.empty()) {
                ItemMessage("=>", "loss");
                continue;
            }
            const int number = RuleNumber(rule);
            if (number < 0 || w.rules.size() >= kSymMaxRulesPerWord)
                ItemMessage(rule, "unknown");
            else
                w.rules.push_back(static_cast<uint32_t>(number));
            continue;
        }
        // Anything else, such as a second rule after one "=>", would be lost: each rule needs its own "=>".
        const size_t start = pos;
        while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != ',' && text[pos] != ';' && text[pos] != '\\')
            ++pos;
        ItemMessage(text.substr(start, pos - start), "error");
    }
    return false;
}

void SymCompiler::PlaceStatementParam(Pattern& p, WordSpec& w, int param, int bit, bool& stopped)
{
    if (stopped)
        return;
    if (param > static_cast<int>(kMaxStatementParams)) {
        ParamMessage(param, "over $13");
        stopped = true;  // the placements of this word end here
        return;
    }
    if (param < 1 || static_cast<size_t>(param) > p.params.size()) {
        ParamMessage(param, "undef");
        return;
    }
    const size_t k = static_cast<size_t>(param - 1);
    // One shift field per word and parameter: a second placement would silently replace the first.
    if (w.placed[k]) {
        ParamMessage(param, "redef");
        return;
    }
    const Param& prm = p.params[k];
    w.placed[k] = true;
    // Position 31 marks an unused value and nothing wider fits the 5-bit field, whatever the core. Such a position
    // is refused before it is stored or used (a shift past 64 bits would be undefined).
    if (bit > 30) {
        ParamMessage(param, "mask error");
        return;
    }
    const uint32_t slot = 5u * static_cast<uint32_t>(k % 6);
    uint32_t& shifts = k < 6 ? w.shiftsA : w.shiftsB;
    shifts = (shifts & ~(0x1Fu << slot)) | (static_cast<uint32_t>(bit) << slot);
    if (prm.shiftAt >= 0)
        blob_[static_cast<size_t>(prm.shiftAt)] = static_cast<uint8_t>(bit);
    const uint64_t field = static_cast<uint64_t>(prm.mask) << bit;
    const bool bad = !ChipAttributes::SmallCore &&
                     (prm.mask == 0 || field > 0xFFFFFFFFull || (field & (w.fieldBits | w.word)) != 0);
    if (bad) {
        ParamMessage(param, "mask error");
        return;
    }
    w.fieldBits |= static_cast<uint32_t>(field);
}

// ---- patterns ------------------------------------------------------------------------------------------------------

void SymCompiler::ParsePattern(std::string_view text, Pattern& p)
{
    // Blank-separated tokens; "KIND(width)" is split before its parenthesis.
    std::vector<std::string> tokens;
    for (std::string& t : BlankTokens(text)) {
        const size_t paren = t.find('(');
        if (paren != std::string::npos && paren > 0 && (t.back() == ')' || KindWord(t.substr(0, paren)) >= 0)) {
            tokens.push_back(t.substr(0, paren));
            tokens.push_back(t.substr(paren));
        } else {
            tokens.push_back(t);
        }
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        item_ = t;
        if (i == 0 && p.statement)
            StatementEntry(t, p);
        if (t.size() == 1 && !IsAsciiAlnum(t[0])) {
            const uint32_t ch = static_cast<uint8_t>(t[0]);
            p.level = Insert(p.level, (0xF000u + ch) * 0x10001u, kRecMatch).child;
            if (p.display) {
                Put8(1);
                Put8(ch);
            }
            continue;
        }
        if (t.size() == 2 && t[0] == '/') {
            // An optional character: its record's next is its own child level, so the statement may go on
            // without it.
            const uint32_t ch = static_cast<uint8_t>(t[1]);
            const InsertResult r = Insert(p.level, (0xF000u + ch) * 0x10001u, kRecMatch);
            SyntaxRecord& rec = records_[static_cast<size_t>(r.record)];
            if (r.created && rec.Next() == 0)
                rec.SetNext(static_cast<uint32_t>(r.child));
            else if (rec.Next() != r.child)
                ItemMessage(t, "error");  // the character is already required here by another line
            p.level = r.child;
            continue;
        }
        if (const auto* found = FindItem(t)) {
            switch (found->first) {
            case ItemKind::Group: {
                const Group& g = groups_[static_cast<size_t>(found->second)];
                p.level = Insert(p.level, g.firstCode | g.lastCode << 16, kRecMatch).child;
                AddParam(p, LowMask(g.width), DisplayShift(p, 3));
                if (p.display)
                    Put16(g.header);
                break;
            }
            case ItemKind::Range: {
                const RangeItem& r = ranges_[static_cast<size_t>(found->second)];
                p.level = Insert(p.level, static_cast<uint32_t>(r.record), kRecRange).child;
                if (r.high == r.low) {
                    if (p.display) {
                        Put8(1);
                        Put8(0x30u | static_cast<uint32_t>(r.low));
                    }
                    AddParam(p, 0, -1, false);
                } else {
                    AddParam(p, static_cast<uint32_t>(r.high) - static_cast<uint32_t>(r.low), DisplayShift(p, 4));
                    if (p.display)
                        Put16(r.field);
                }
                break;
            }
            case ItemKind::Composite: {
                const Composite& c = composites_[static_cast<size_t>(found->second)];
                p.level = Insert(p.level, static_cast<uint32_t>(c.firstRecord), kRecCall).child;
                AddParam(p, c.valueMask, DisplayShift(p, 7));
                if (p.display)
                    Put16(c.choice);
                break;
            }
            }
            continue;
        }
        if (const int ram = RamWord(t); ram >= 0) {
            p.level = Insert(p.level, static_cast<uint32_t>(ram) + 1, kRecRamWord).child;
            AddParam(p, k_RamOperandMasks[ram], DisplayShift(p, 6));
            if (p.display)
                Put8(static_cast<uint32_t>(ram));
            continue;
        }
        if (const int kind = KindWord(t); kind >= 0) {
            int width = kindWidths_[kind];
            if (i + 1 < tokens.size() && !tokens[i + 1].empty() && tokens[i + 1][0] == '(') {
                const std::string& w = tokens[++i];
                if (w.size() < 2 || w.back() != ')')
                    Abandon(t, "loss (val)");
                const std::optional<int64_t> n = ParseNumber(std::string_view(w).substr(1, w.size() - 2));
                // The width is the key's low 24 bits and the value mask 2^width - 1: 1 to 32 bits.
                if (!n || *n < 1 || *n > 32)
                    Abandon(w, "fail");
                width = static_cast<int>(*n);
            } else if (width == 0) {
                Abandon(t, "loss (val)");
            }
            const uint32_t mask = (kind < kBaseOperandKindCount && kindLimits_[kind] != 0)
                                      ? static_cast<uint32_t>(kindLimits_[kind])
                                      : LowMask(width);
            p.level = Insert(p.level, static_cast<uint32_t>(kind) << 24 | static_cast<uint32_t>(width), kRecOperand)
                          .child;
            AddParam(p, mask, DisplayShift(p, 5));
            if (p.display) {
                Put8(static_cast<uint32_t>(kind));
                Put8(static_cast<uint32_t>(width));
            }
            continue;
        }
        const int name = NameForPattern(t);
        p.level = Insert(p.level, CodeKey(names_[static_cast<size_t>(name)].codes.front()), kRecMatch).child;
        if (p.display) {
            Put8(2);
            Put16(static_cast<uint32_t>(name));
        }
    }
    if (p.display)
        Put8(0);
}

// Writes a display item's tag and its shift byte (filled in when the parameter is placed); returns the shift
// byte's offset, or -1 while display is off.
int SymCompiler::DisplayShift(const Pattern& p, uint8_t tag)
{
    if (!p.display)
        return -1;
    Put8(tag);
    const int at = static_cast<int>(blob_.size());
    Put8(0);
    return at;
}

int SymCompiler::AddParam(Pattern& p, uint32_t mask, int shiftAt, bool needsPlacement)
{
    if (p.params.size() >= p.maxParams)
        Abandon(item_, "too much");
    p.params.push_back(Param{mask, shiftAt, needsPlacement});
    return static_cast<int>(p.params.size());
}

void SymCompiler::StatementEntry(const std::string& token, Pattern& p)
{
    const std::string key = AsciiUpper(token);
    if (const auto it = firstTokens_.find(key); it != firstTokens_.end()) {
        p.level = it->second;
        return;
    }
    if (firstTokens_.size() >= kMaxFirstTokens)
        throw TableFull{};
    int entry = -1;
    if (token.size() == 1 && !IsAsciiAlnum(token[0])) {
        const uint8_t ch = static_cast<uint8_t>(token[0]);
        if (ch >= kSymCharEntryCount)
            Abandon(token, "error");
        entry = NewRecord();
        charEntries_[ch] = entry;
    } else if (const auto* found = FindItem(token)) {
        // Only a group's members can begin a statement; a range, a composite item or an operand never stands
        // where a statement is looked up.
        if (found->first != ItemKind::Group)
            Abandon(token, "error");
        entry = NewRecord();
        for (int member : groups_[static_cast<size_t>(found->second)].members)
            if (member >= 0)
                AddStatementEntry(member, entry);
    } else if (const int ram = RamWord(token); ram >= 0) {
        entry = NewRecord();
        ramEntries_[static_cast<size_t>(ram)] = entry;
    } else if (token[0] == '/' || KindWord(token.substr(0, token.find('('))) >= 0) {
        Abandon(token, "error");
    } else {
        const int name = NameForPattern(token);
        entry = NewRecord();
        AddStatementEntry(name, entry);
    }
    firstTokens_[key] = entry;
    p.level = entry;
}

void SymCompiler::AddStatementEntry(int name, int entry)
{
    NameEntry& n = names_[static_cast<size_t>(name)];
    if (n.syntaxEntry < 0) {
        n.syntaxEntry = entry;
        return;
    }
    // From the second entry on, the name's statements are tried in turn through a chain of type-8 records.
    if (n.joinRecord < 0) {
        const int first = NewRecord();
        const int second = NewRecord();
        records_[static_cast<size_t>(first)] = SyntaxRecord::Typed(static_cast<uint32_t>(n.syntaxEntry), kRecAlternative);
        records_[static_cast<size_t>(first)].SetChild(static_cast<uint32_t>(second));
        records_[static_cast<size_t>(second)] = SyntaxRecord::Typed(static_cast<uint32_t>(entry), kRecAlternative);
        n.joinRecord = first;
        n.joinTail = second;
        return;
    }
    const int more = NewRecord();
    records_[static_cast<size_t>(more)] = SyntaxRecord::Typed(static_cast<uint32_t>(entry), kRecAlternative);
    records_[static_cast<size_t>(n.joinTail)].SetChild(static_cast<uint32_t>(more));
    n.joinTail = more;
}

// ---- tables ------------------------------------------------------------------------------------------------------

// A group's code range ends at the last code given out; its header (the field width of a member index and the
// member count) goes into the blob after the members.
void SymCompiler::PutGroupHeader(Group& group)
{
    group.lastCode = nextCode_ - 1;
    group.width = BitsOf(static_cast<uint32_t>(group.members.size() - 1));
    group.header = static_cast<uint32_t>(blob_.size());
    Put8(static_cast<uint32_t>(group.width));
    Put8(static_cast<uint32_t>(group.members.size()));
}

void SymCompiler::AddGroup(const Group& group, const std::string& item)
{
    groups_.push_back(group);
    items_[item] = {ItemKind::Group, static_cast<int>(groups_.size() - 1)};
}

int SymCompiler::NewRecord()
{
    if (records_.size() >= static_cast<size_t>(kSymMaxRecords))
        throw TableFull{};
    records_.emplace_back();
    return static_cast<int>(records_.size() - 1);
}

// Finds or makes the record of a token at a level and returns the level below it. A level is a chain of records
// along their next links; a closing record (type 7) always ends its chain, because its next half holds value
// positions: a token that must follow it takes its place and the closing record moves behind the token.
InsertResult SymCompiler::Insert(int level, uint32_t key, uint8_t type)
{
    int r = level;
    for (size_t guard = 0; guard <= records_.size(); ++guard) {
        const SyntaxRecord rec = records_[static_cast<size_t>(r)];
        // Records of different types may carry the same key (a range record index, a RAM kind, a CONST width),
        // so the type must match as well.
        if (rec.Type() != kRecClose && rec.Key() == key && rec.Type() == type)
            return {r, rec.Child(), false};
        if (rec.IsEmpty()) {
            records_[static_cast<size_t>(r)] = SyntaxRecord::Typed(key, type);
            const int child = NewRecord();
            records_[static_cast<size_t>(r)].SetChild(static_cast<uint32_t>(child));
            return {r, child, true};
        }
        if (rec.Type() == kRecClose) {
            const int moved = NewRecord();
            records_[static_cast<size_t>(moved)] = rec;
            records_[static_cast<size_t>(r)] = SyntaxRecord::Typed(key, type);
            const int child = NewRecord();
            records_[static_cast<size_t>(r)].SetChild(static_cast<uint32_t>(child));
            records_[static_cast<size_t>(r)].SetNext(static_cast<uint32_t>(moved));
            return {r, child, true};
        }
        if (rec.Next() == 0) {
            const int added = NewRecord();
            records_[static_cast<size_t>(r)].SetNext(static_cast<uint32_t>(added));
            records_[static_cast<size_t>(added)] = SyntaxRecord::Typed(key, type);
            const int child = NewRecord();
            records_[static_cast<size_t>(added)].SetChild(static_cast<uint32_t>(child));
            return {added, child, true};
        }
        r = rec.Next();
    }
    throw TableFull{};  // a level longer than the array: cannot happen with the links made here
}

// Ends an alternative of a composite item at a level. False when an earlier alternative with the same tokens
// already ended there (the new one could never be chosen).
bool SymCompiler::InsertClose(int level, uint32_t key, uint8_t count, uint32_t positions)
{
    SyntaxRecord close = SyntaxRecord::Typed(key, kRecClose, count);
    close.w[1] = positions;
    int r = level;
    for (size_t guard = 0; guard <= records_.size(); ++guard) {
        const SyntaxRecord rec = records_[static_cast<size_t>(r)];
        if (rec.IsEmpty()) {
            records_[static_cast<size_t>(r)] = close;
            return true;
        }
        if (rec.Type() == kRecClose)
            return false;
        if (rec.Next() == 0) {
            const int added = NewRecord();
            records_[static_cast<size_t>(r)].SetNext(static_cast<uint32_t>(added));
            records_[static_cast<size_t>(added)] = close;
            return true;
        }
        r = rec.Next();
    }
    throw TableFull{};
}

uint32_t SymCompiler::NewCode()
{
    if (nextCode_ > kMaxCode)
        throw TableFull{};
    return nextCode_++;
}

int SymCompiler::FindName(std::string_view text) const
{
    const auto it = nameIndex_.find(AsciiUpper(text));
    return it == nameIndex_.end() ? -1 : it->second;
}

int SymCompiler::DefineName(std::string_view text, uint32_t code)
{
    if (names_.size() >= static_cast<size_t>(kSymMaxNames))
        throw TableFull{};
    if (text.size() > static_cast<size_t>(kSymMaxNameLength))
        Abandon(text.substr(0, 32), "too much");
    NameEntry n;
    n.text = std::string(text);
    n.codes.push_back(static_cast<uint16_t>(code));
    names_.push_back(std::move(n));
    nameIndex_[AsciiUpper(text)] = static_cast<int>(names_.size() - 1);
    return static_cast<int>(names_.size() - 1);
}

// A name as a pattern token: its first code, or a new name with a new code.
int SymCompiler::NameForPattern(std::string_view text)
{
    const int found = FindName(text);
    if (found >= 0)
        return found;
    if (names_.size() >= static_cast<size_t>(kSymMaxNames))
        throw TableFull{};
    return DefineName(text, NewCode());
}

// A member of a group: every member receives a code of its own, a further one for a name that exists.
int SymCompiler::AddMemberCode(std::string_view text)
{
    const int found = FindName(text);
    if (found < 0) {
        if (names_.size() >= static_cast<size_t>(kSymMaxNames))
            throw TableFull{};
        return DefineName(text, NewCode());
    }
    names_[static_cast<size_t>(found)].codes.push_back(static_cast<uint16_t>(NewCode()));
    return found;
}

const std::pair<ItemKind, int>* SymCompiler::FindItem(std::string_view name) const
{
    const auto it = items_.find(AsciiUpper(name));
    return it == items_.end() ? nullptr : &it->second;
}

int SymCompiler::KindWord(std::string_view text) const
{
    for (size_t k = 0; k < kindWords_.size(); ++k)
        if (AsciiEqualNoCase(text, kindWords_[k]))
            return static_cast<int>(k);
    return -1;
}

int SymCompiler::RamWord(std::string_view text) const
{
    for (int k = 0; k < kSymRamKindCount; ++k)
        if (AsciiEqualNoCase(text, k_RamOperandWords[k]))
            return k;
    return -1;
}

int SymCompiler::RuleNumber(std::string_view text) const
{
    for (size_t k = 0; k < ruleNames_.size(); ++k)
        if (AsciiEqualNoCase(text, ruleNames_[k]))
            return static_cast<int>(k);
    return -1;
}

// ---- the run -----------------------------------------------------------------------------------------------------

bool SymCompiler::Run(std::string_view text, BolImage& image)
{
    lines_ = SplitLines(text);
    records_.assign(1, SyntaxRecord::Typed(0, kRecFirst));
    ramEntries_.assign(kSymRamKindCount, -1);
    charEntries_.fill(-1);
    blob_.assign(2, 0);  // the link to the first display entry

    for (const char* word : k_BaseOperandKindNames)
        kindWords_.emplace_back(word);
    ChipAddRamAttributeKinds(kindWords_, kindWidths_, &firstRamKind_);
    ChipOperandLimitsDefault(kindLimits_);
    ChipAddRestrictionNames(ruleNames_);
    ChipSyntaxInitHook(&hookNames_);

    FuncSection();
    if (!full_)
        IoListSection();
    if (!full_)
        IoBitSection();
    if (!full_)
        ForEachLine("NAME", [this](const std::vector<std::string>& lines, size_t& i) { NameLine(lines, i); });
    if (!full_)
        ForEachLine("SYNTAX", [this](const std::vector<std::string>& lines, size_t& i) { SyntaxLine(lines, i); });

    image = BolImage{};
    for (const NameEntry& n : names_) {
        BolName out;
        out.text = n.text;
        out.syntaxEntry = n.joinRecord >= 0 ? n.joinRecord : n.syntaxEntry;
        out.codeIndex = static_cast<uint32_t>(image.codes.size());
        image.codes.insert(image.codes.end(), n.codes.begin(), n.codes.end());
        image.codes.push_back(0);
        image.names.push_back(std::move(out));
    }
    image.records = records_;
    image.ramEntries = ramEntries_;
    image.charEntries = charEntries_;
    image.suffixes = suffixes_;
    image.ioRegisterCount = ioRegisterCount_;
    image.ioBitCount = ioBitCount_;
    image.ioBitOffset = ioBitCount_ ? ioBitOffset_ : 0;
    image.blob = blob_;
    image.firstRamAttributeKind = firstRamKind_;
    return messages_ == 0;
}

}  // namespace

bool ChipCompileSymText(std::string_view text, BolImage& image)
{
    SymCompiler compiler;
    return compiler.Run(text, image);
}

int ChipCompileSymFile(const std::string& symPath)
{
    std::string actual;
    std::FILE* f = AppOpenFileNoCase(symPath, "rb", &actual);
    if (!f)
        return 1;  // no symbol source: the .BOL that exists is loaded as it is
    std::fclose(f);
    const std::optional<std::string> text = ReadWholeFile(actual);
    if (!text) {
        AppMessageBox("Can't find the symbol file !!!", kMbOk | kMbIconQuestion);
        return 0;
    }
    BolImage image;
    if (!ChipCompileSymText(*text, image))
        return 0;
    // Replace the .BOL that the loader will find for this name; a new one goes beside the .SYM.
    const std::optional<std::string> existing = AppFindFileNoCase(AppPathWithExt(symPath, ".BOL"));
    const std::string bolPath = existing ? *existing : AppPathWithExt(actual, ".BOL");
    if (!WriteFileAtomic(bolPath, ChipSerializeBolImage(image))) {
        AppMessageBox("Can't write the symbol file " + bolPath + " !!!", kMbOk | kMbIconQuestion);
        return 0;
    }
    return 1;
}
