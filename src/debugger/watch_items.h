// Values by name: a name typed into a watch list (or found under the mouse) turned into a WatchItem through the
// assembler's symbol table and type records, the address and value of an item read through the value layer
// (target_values_ram.h), and the children a watch tree shows below a row.
//
// A WatchItem never holds a pointer: symbols and type members are named by their pool offsets (AsmSymbolOffset,
// AsmPoolOffset), which stay valid until the next build replaces the symbol table. A grid keeps its items across
// paints and re-resolves their texts after a build (DbgNextDataSymbolName and friends, watch_names.h).
//
// User-interface-thread code, like the value layer it reads through.
#pragma once

#include <cstdint>
#include <string>

struct SymbolRecord;

// Kinds of a watch item (flags >> 2). The grid may rely on these numbers; they are stored in project files by the
// watch lists only as names, never as kinds.
enum WatchKind : int {
    kWiAddress = 0,        // target: a TargetAddress; the name is the one DbgReadTargetValue builds
    kWiRegBits = 1,        // target: a system-register bit-field symbol (kinds 32, 37, 39); space 5
    kWiBit = 2,            // target: a RAM bit symbol (kinds 80, 101); space 2, one bit
    kWiNotFound = 3,       // target: a TargetAddress the grid may still show (an Auto item outside RAM), or
                           // kWiNoTarget for a name that did not resolve; the value reads as -1
    kWiRegister = 4,       // target: a system-register symbol (kinds 30, 34, 36); space 3
    kWiElement = 5,        // target: a data symbol; index: the element (0 for a scalar); "%s[%d]" when indexed
    kWiRegisterBits = 9,   // kWiRegister whose register has bit fields over it: children are those fields
    kWiData = 10,          // target: a one-byte data symbol with bit symbols over its byte: children are those bits
    kWiWholeArray = 12,    // target: a data symbol of 2 or more bytes, no index: children are its elements
    kWiMemberList = 16,    // target: a typed symbol; aux: the byte offset of a struct (or array) inside it;
                           // index: the array count (0: a struct); no value of its own (the value shown is the
                           // offset, info 0x180001); children are its members or elements
    kWiMemberPath = 25,    // target: a typed symbol; aux: byte offset | bit selector (kMemberPathBit...); a scalar,
                           // element or bit field reached through members and indexes; the name is the path
};
// The target of an item without one.
constexpr uint32_t kWiNoTarget = 0xFFFFFFFFu;
// A member-path item's aux word: the byte offset in bits 0-15; for a bit field, its first bit in bits 16-19, its
// width - 1 in bits 20-23 and kMemberPathBitField set.
constexpr uint32_t kMemberPathBitField = 0x80000000u;
// The info word of items whose value is an offset (member lists).
constexpr int kWatchOffsetInfo = 0x180001;

// Display formats (flags bits 0-1).
enum WatchFormat : int { kWfHex = 0, kWfDecimal = 1, kWfBinary = 2, kWfChar = 3 };

struct WatchItem {
    uint8_t flags = kWiNotFound << 2;  // bits 0-1 the display format, bits 2-7 the kind
    uint8_t depth = 0;                 // nesting depth in the watch tree (0 for a row the user typed)
    uint16_t index = 0;                // array index, by kind
    uint32_t target = kWiNoTarget;     // pool offset of a symbol, or a TargetAddress, by kind
    uint32_t aux = 0;                  // member offset and bit selector of kinds 16 and 25
    uint32_t typeRef = 0;              // kind 16: pool offset of the first member of the struct listed (0: the
                                       // elements are plain bytes)
    uint16_t elementSize = 0;          // kind 16: the size of one element of an array (index: the count)
    uint8_t steps = 0;                 // kinds 16 and 25: the path steps from the symbol (0xFF: to the deepest)

    int GetKind() const { return flags >> 2; }
    int GetFormat() const { return flags & 3; }
    void SetKind(int kind) { flags = static_cast<uint8_t>((flags & 3) | (kind & 0x3F) << 2); }
    void SetFormat(int format) { flags = static_cast<uint8_t>((flags & ~3) | (format & 3)); }
    bool IsMemberPath() const { return flags >= 100; }
    bool operator==(const WatchItem&) const = default;
};

// The symbol an item names (null for kinds 0 and 3 and for a stale offset).
SymbolRecord* DbgWatchItemSymbol(const WatchItem& item);

// ---- resolving names ---------------------------------------------------------------------------------------------
// A typed text: a name and what may follow it ([index], .bit, .member, ::member, nested). Resolution looks the name
// up as the assembler does in debugger mode (keywords included, so "A" and the system registers resolve). Outside
// a debug session, for an unknown name, an index at or beyond the array's count, a bad bit, an unknown member or
// text left over, the item is kind 3 (kWiNotFound) with kWiNoTarget. Never reports through the assembler's reporter.
WatchItem DbgResolveWatchName(const std::string& text);
// Fills an item from a symbol and the text after its name (the format is kept).
struct SymbolHead;
void DbgResolveWatchItem(WatchItem* item, const SymbolHead* symbol, const char* rest);

// ---- reading --------------------------------------------------------------------------------------------------
// The TargetAddress an item reads: -1 (as uint32_t 0xFFFFFFFF) for kinds without one (3, 12, 16).
uint32_t DbgWatchItemAddress(const WatchItem& item);
// The value of an item through DbgReadTargetValue; info receives the value information word (width << 16 | change
// state; kWatchOffsetInfo for member lists; 0 for kind 3). With name not null it receives the row's name: the
// symbol's name, "%s[%d]" for an element, the member path, or the name the value layer builds for kind 0 (and for
// kind 3 with a TargetAddress).
int DbgReadWatchItem(const WatchItem& item, std::string* name, int* info);
// The value as the grid shows it in the item's format: hexadecimal "%0*X" of the width in digits, decimal "%d",
// binary digits of the width, a character 'c' (a dot for a byte outside 0x20-0x7E). "" for kind 3.
std::string DbgFormatWatchValue(const WatchItem& item, int value, int info);

// ---- children -------------------------------------------------------------------------------------------------
// When set, a symbol's first child is any symbol on its list link; otherwise only a bit field (kind 32).
extern int g_WatchListAllChildren;
// The first child symbol of a symbol (its list link, by the rule above), or null.
SymbolRecord* ChipFirstChildSymbol(const SymbolRecord* symbol);
// The next child after a child: its list link when that is a bit field or a bit symbol (kinds 32, 80, 101).
SymbolRecord* ChipNextChildSymbol(const SymbolRecord* cursor);
// Expanding a row: *cursor starts at 0; each call fills *child (depth one more than the item's) and returns true,
// until the children end (false). Children come in a fixed order: the bit fields of a register and the bit symbols
// of a data byte in list order, the elements of an array from index 0, the members of a struct in declaration
// order (base structs first, anonymous blocks spliced in).
// step (when not null) receives the child's part of the name: "[3]", ".mode", or the bit's symbol name.
bool DbgNextWatchChild(const WatchItem& item, uint32_t* cursor, WatchItem* child, std::string* step = nullptr);
// Whether bit symbols (with a definition position) name bits of a RAM byte: a data row over that byte is kind 10 and
// expands into them, bit 0 first.
bool DbgByteHasBitSymbols(uint32_t address);
// Whether a row has children to expand.
bool DbgWatchItemHasChildren(const WatchItem& item);

// ---- member paths ------------------------------------------------------------------------------------------------
// Walks the members of a type (code and array count) to the one that holds `offset` (and, with a bit selector,
// the bit field at that bit): array members add "[0x%X]" and reduce the offset modulo the element size, named
// members add "::name" after a base struct and ".name" otherwise. *path receives the text (appended); *bitSelector
// (when not null, in: the bit wanted or -1; out: first bit | (width - 1) << 4, or -1). Returns the offset left
// inside the member reached, or -1 when no member holds the offset.
// maxSteps bounds the steps taken (-1: down to the deepest member).
int DbgMemberPath(uint16_t typeCode, uint16_t count, uint32_t offset, int* bitSelector, std::string* path,
                  int maxSteps = -1);
// The name of a member-path item: the symbol's name and its path.
std::string DbgMemberPathName(const WatchItem& item);
