// The chip symbol file compiler's own parts, shared by its files: sym_compiler.cpp (the sections, the run),
// sym_compiler_text.cpp (text helpers), sym_compiler_names.cpp ([NAME]), sym_compiler_syntax.cpp ([SYNTAX] and the
// statement patterns) and sym_compiler_records.cpp (the record tables and the names).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "chip/ram_attribute_kinds.h"
#include "chip/sym_loader.h"
#include "platform/message_box.h"
#include "platform/message_format.h"
#include "platform/ascii.h"

namespace symc {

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

bool IsBlank(char c);
bool IsAsciiLetter(char c);
bool IsAsciiDigit(char c);
bool IsAsciiAlnum(char c);
std::string_view Trim(std::string_view s);
std::vector<std::string_view> Split(std::string_view s, std::string_view separator);
std::vector<std::string> BlankTokens(std::string_view s);
// The number of bits of x: the smallest b with x < 2^b.
int BitsOf(uint32_t x);
uint32_t LowMask(int width);
// A number as the symbol file writes it: decimal, or hexadecimal after 0x, with an optional minus sign. The value
// must fit in 32 bits, signed or unsigned.
std::optional<int64_t> ParseNumber(std::string_view text);
// An instruction word: hexadecimal digits, with or without 0x in front.
std::optional<uint32_t> ParseHexWord(std::string_view text);
// The file's lines: a line feed ends a line, a carriage return before it is dropped, and a NUL ends the line's
// text as it would end a C string.
std::vector<std::string_view> SplitLines(std::string_view text);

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
    std::vector<std::string_view> Section(const char* name);
    template <class Fn>
    void ForEachLine(const char* name, Fn&& fn);
    void FuncSection();
    void IoListSection();
    void IoBitSection();
    template <class Tail>
    bool FinishSectionGroup(Group& group, const char* section, Tail&& tail);
    void NameLine(const std::vector<std::string_view>& lines, size_t& i);
    void SyntaxLine(const std::vector<std::string_view>& lines, size_t& i);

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

    std::vector<std::string_view> lines_;  // into the text being compiled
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
    // Names, items and first tokens compare without regard to case; a lookup takes the text as it stands.
    struct NoCaseHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const
        {
            size_t h = 14695981039346656037ull;
            for (char c : s)
                h = (h ^ static_cast<unsigned char>(AsciiToUpper(c))) * 1099511628211ull;
            return h;
        }
    };
    struct NoCaseEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return AsciiEqualNoCase(a, b); }
    };
    template <class T>
    using NoCaseMap = std::unordered_map<std::string, T, NoCaseHash, NoCaseEqual>;
    NoCaseMap<int> nameIndex_;  // text -> name index
    NoCaseMap<std::pair<ItemKind, int>> items_;
    std::vector<Group> groups_;
    size_t groupMembers_ = 0;
    std::vector<RangeItem> ranges_;
    std::vector<Composite> composites_;
    NoCaseMap<int> firstTokens_;  // text -> entry record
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

}  // namespace symc
