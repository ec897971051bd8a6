// The compiled chip symbol file (.BOL): its format, its writer and its validating reader. The .BOL file names the
// chip's I/O registers and bits, the label attribute suffixes, the named operand items and the statement syntaxes
// with the instruction words they assemble to. The reader validates the whole file before anything trusts any of
// it; the assembler then loads the image (asm/encode/symbol_file_load.h).
//
// File layout, little-endian, in this order:
//   u32 magic 0xAA551235
//   u32 W, W u16           code table: for each name, its item codes and one 0
//   u32 N, N names         name text, 0x0A, u32 syntax entry (-1 none), u32 index of its first code
//   byte 0x0A              end of the name list
//   u32 T, T records       12 bytes each (SyntaxRecord)
//   u32 R, R u32           statement entries by RAM-kind number (-1 none)
//   128 u32                statement entries by character code (-1 none)
//   u32 F, F rows          attribute suffixes: byte letter, byte shift, u16 flags, u32 mask
//   u32                    I/O register count (the first names)
//   u32                    I/O bit count (the names after them)
//   u32                    blob offset of the I/O bit values (one u32 each)
//   u32 S, S bytes         the blob (display entries, group lists, range fields, choice records, bit values)
//   u32                    first RAM-attribute operand-kind number
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t kBolMagic = 0xAA551235u;

// A '$' and a letter right after a symbol name select an attribute of its value, (value >> shift) & mask. The rows
// come from the chip's syntax file; row i serves fixup kinds 30 + i (patch the field through the attribute) and
// 38 + i (convert the value, then patch with the operand's own kind).
struct AttributeSuffix {
    uint8_t letter;  // upper case; 0 ends the table
    uint8_t shift;
    uint16_t flags;  // 1 code labels, 2 data labels, 4 numbers and registers allowed; 0x10 in instruction
                     // operands, 0x20 in data definitions
    uint32_t mask;
};
static_assert(sizeof(AttributeSuffix) == 8);
constexpr int kAttributeSuffixRows = 16;

// Capacities of the tables; a symbol file that needs more is refused by the compiler and the loader alike.
constexpr int kSymMaxRecords = 4096;  // record 0 included
constexpr int kSymMaxNames = 1024;
constexpr int kSymMaxNameLength = 4095;  // bytes of one name (its line holds at most 4,096 with the line feed)
constexpr int kSymRamKindCount = 6;      // RAM_BYTE, RAM_WORD, RAM_DWORD, RAM_USER, BIT_USER, IMM_BYTE
constexpr int kSymCharEntryCount = 128;
constexpr int kSymMaxRulesPerWord = 9;
constexpr uint32_t kSymMaxBlob = 0x10000;  // every blob offset fits the u16 fields that hold it
constexpr uint32_t kSymLineEndKey = 0xF00AF00Au;
constexpr uint32_t kSymLineEndClass = 0xF00Au;

// Record types.
enum : uint8_t {
    kRecMatch = 0,      // a character, a name, a group or the line end: class range lo..hi in the key
    kRecRange = 4,      // a range item: key = index of its range record
    kRecOperand = 5,    // an operand-kind word: key = kind << 24 | width
    kRecCall = 6,       // a use of a composite item: key = the item's first record
    kRecClose = 7,      // end of one alternative of a composite item: child|next hold the value positions
    kRecAlternative = 8,  // key = where the alternative starts; child = the next alternative (0 last)
    kRecRamWord = 9,    // a RAM operand word: key = RAM-kind number + 1
    kRecFirst = 15,     // record 0
};

// Flag bits of an instruction record's shift words.
constexpr uint32_t kShiftsARules = 1u << 30;      // rule records follow
constexpr uint32_t kShiftsADoubleWord = 1u << 31;  // a 32-bit (DD) instruction
constexpr uint32_t kShiftsBMore = 1u << 30;        // another instruction record of the statement follows
constexpr uint32_t kShiftsBValueHook = 1u << 31;   // a value-hook record follows
constexpr uint32_t kShiftUnused = 31;              // a 5-bit shift field of a value that is not placed
constexpr uint32_t kAllShiftsUnused = 0x3FFFFFFFu; // six unused 5-bit fields
constexpr uint32_t kRuleFollows = 1u << 31;        // on every rule word but the last

// One 12-byte record as three little-endian words. A typed record reads {u32 key; u16 child; u16 next; u8 type;
// u8 count; u16 unused}; an instruction record {u32 word; u32 shifts A; u32 shifts B}; a range record
// {i32 low; u16 high - low; i16 adjustment; u32 unused}; a rule record three rule words; a value-hook record three
// hook entries.
struct SyntaxRecord {
    uint32_t w[3] = {0, 0, 0};

    uint32_t Key() const { return w[0]; }
    uint16_t Child() const { return static_cast<uint16_t>(w[1] & 0xFFFFu); }
    uint16_t Next() const { return static_cast<uint16_t>(w[1] >> 16); }
    uint8_t Type() const { return static_cast<uint8_t>(w[2] & 0xFFu); }
    uint8_t Count() const { return static_cast<uint8_t>((w[2] >> 8) & 0xFFu); }
    void SetChild(uint32_t child) { w[1] = (w[1] & 0xFFFF0000u) | (child & 0xFFFFu); }
    void SetNext(uint32_t next) { w[1] = (w[1] & 0x0000FFFFu) | (next << 16); }
    static SyntaxRecord Typed(uint32_t key, uint8_t type, uint8_t count = 0)
    {
        SyntaxRecord r;
        r.w[0] = key;
        r.w[2] = type | static_cast<uint32_t>(count) << 8;
        return r;
    }
    bool IsEmpty() const { return w[0] == 0 && Type() == kRecMatch; }
    bool operator==(const SyntaxRecord&) const = default;
};

struct BolName {
    std::string text;
    int32_t syntaxEntry = -1;  // record index, -1 when no statement begins with the name
    uint32_t codeIndex = 0;    // index of its first item code in the code table
    bool operator==(const BolName&) const = default;
};

// The tables of the file that the statement assembler and the disassembler read as they stand: the loader keeps
// them (ChipSyntaxTables) once it has defined the names.
struct BolSyntaxTables {
    std::vector<SyntaxRecord> records;
    std::vector<int32_t> ramEntries;  // by RAM-kind number; read with a variable's size class
    std::array<int32_t, kSymCharEntryCount> charEntries{};
    uint32_t ioRegisterCount = 0;
    uint32_t ioBitCount = 0;
    uint32_t ioBitOffset = 0;
    std::vector<uint8_t> blob;
};

// The whole file as values: the syntax tables and what the loader turns into names and settings.
struct BolImage : BolSyntaxTables {
    std::vector<uint16_t> codes;
    std::vector<BolName> names;
    // By name index, filled by the reader: whether the name is a token of the statements (a statement begins with
    // it, or a match record of the syntax graph accepts one of its codes, as a name or as a group's member).
    std::vector<bool> namesInPatterns;
    std::vector<AttributeSuffix> suffixes;
    int32_t firstRamAttributeKind = 0;
};

// Writes the image in file order.
std::string ChipSerializeBolImage(const BolImage& image);
// Reads and validates a whole file: every count against its table and the bytes left, every record index and
// code, name, rule and blob offset against its array, the display entries and choice records of the blob, and
// nothing after the last field. False (with a short reason when asked) for a file that fails any check; the
// image is then left unspecified.
bool ChipParseBolImage(std::string_view bytes, BolImage& image, std::string* reason = nullptr);

// Reads and validates a compiled symbol file (found without regard to case): Missing when it cannot be opened,
// OldVersion when its first word is not the magic, Damaged when it cannot be read whole or fails
// ChipParseBolImage (the image is then left unspecified), else Ok with the image filled.
enum class BolReadResult { Ok, Missing, OldVersion, Damaged };
BolReadResult ChipReadBolFile(const std::string& path, BolImage& image);
// The same for the bytes of a compiled symbol file (OldVersion and Damaged as above).
BolReadResult ChipReadBolBytes(std::string_view bytes, BolImage& image);
