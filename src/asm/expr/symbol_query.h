// The questions the debugger and the editor ask about names after a build: what target address a name (with an
// offset) stands for, how a watch or data-tip text is classified, which names the Search Symbol dialog lists, and
// where a name was defined. They read the symbol table of the last build and need no window: what they show goes
// through AsmQueryHooks, which the debugger fills.
//
// Target addresses are the encoding of the debugger's memory access: -2 no address; the accumulator is its value
// less 0x80000000; a system register is (value + offset) & 0xFFFF | 0x60000000; a register bit field (offset 0
// only) its value less 0x60000000; a RAM byte (value + offset) & 0x3FFF; a RAM bit (value + offset) & 0xFF3FFF |
// 0x40000000, with the bit number in bits 16-19.
#pragma once

#include <cstdint>
#include <string>

#include "asm/base/symbols.h"

struct SymbolHead;
struct SymbolRecord;

constexpr int32_t kNoTargetAddress = -2;

// Watch-item classes.
enum : int {
    kWatchAddress = 0,       // a direct target address
    kWatchBitField = 1,
    kWatchBit = 2,
    kWatchNotFound = 3,      // not found or not supported
    kWatchSysRegister = 4,
    kWatchRamByte = 5,       // a RAM byte or an element of a data label
    kWatchSysRegBits = 9,    // a system register with a bit field over it
    kWatchRamByteBit = 10,   // a RAM byte with a bit symbol over it
    kWatchBadSuffix = 11,    // a bad index or bit suffix
    // Classes the debugger sets for items whose form it fixed itself; a query leaves them as they are.
    kWatchKeepSysReg = 17,
    kWatchKeepRamByte = 18,
    kWatchKeepSuffix = 19,
};

// One watch item: its class lives in the bits above the two low bits of its flags word.
struct AsmWatchItem {
    std::string text;    // what the user typed: a name, optionally followed by [n], .b or a member access
    uint32_t flags = 0;
    int32_t value = 0;   // a target address (or, for the debugger's own classes, its value)
    int32_t index = 0;   // the element of an array item
    const SymbolRecord* symbol = nullptr;

    int GetClass() const { return static_cast<int>(flags >> 2); }
    void SetClass(int c) { flags = (flags & 3u) | static_cast<uint32_t>(c) << 2; }
};

// Services of the debugger that the queries call. Each may be left null.
struct AsmQueryHooks {
    // Resolves a typed symbol (a parameter or typed variable) with its TypeLink and the text after its name.
    void (*resolveWatchItem)(AsmWatchItem* item, uint32_t typeLink, const SymbolRecord* symbol,
                             const char* rest) = nullptr;
    // Sets the entry of a watch page (0..3) by name, or appends it.
    void (*setWatchEntry)(int page, const char* name, int32_t targetAddress) = nullptr;
    // Shows a source line (line, 16-bit source-file index) in the editor.
    void (*showSourcePosition)(uint32_t line, uint32_t file) = nullptr;
};
extern AsmQueryHooks g_QueryHooks;

// The member resolver the assembler offers while the debugger has none: the access text is followed through the
// type (user_types.h) from the symbol's address: class 5 with the byte's target address, class 0 with a RAM-bit
// address for a one-bit field, class 11 when the text does not fit the type.
void AsmResolveTypedWatchItem(AsmWatchItem* item, uint32_t typeLink, const SymbolRecord* symbol, const char* rest);

// ---- addresses -----------------------------------------------------------------------------------------------
// Splits "name+offset" (the offset hexadecimal after "0x", or with an 'H' or 'h' at its end, else decimal) and
// looks the name up without keywords. Null for an empty name or offset, a bare "0x", a bad number or an unknown
// name. A text without '+' is the name with offset 0.
SymbolRecord* AsmParseSymbolOffset(const char* text, int32_t* offset);
// The target address of a symbol (or keyword row) and an offset; -2 for null or a kind without one.
int32_t AsmSymbolToTargetAddress(const SymbolHead* symbol, int32_t offset);
int32_t AsmExprToTargetAddress(const char* text);
// Looks the name up with keywords first (a register keyword resolves) and converts it with offset 0.
int32_t AsmNameToTargetAddress(const char* name);

// ---- watch items and data tips ----------------------------------------------------------------------------------
// Outside debugger mode the item becomes class 3; otherwise its leading name is looked up and classified with the
// rest of its text (class 3 when the name is not found).
void AsmResolveWatchName(AsmWatchItem* item);
void AsmClassifyDataTipSymbol(const SymbolHead* symbol, AsmWatchItem* item, const char* rest);
// What follows a RAM variable's name: nothing, a bad suffix, an index [n] below `size` (*value = n), or a bit .b
// (*value = b).
enum : int {
    kSuffixNone = 0,
    kSuffixBad = 1,
    kSuffixIndex = 2,
    kSuffixBit = 3,
};
int AsmParseIndexBitSuffix(uint32_t size, const char* text, int* value);
// The number up to ']' (-1 when there is none), advancing *text past the ']'.
int AsmParseBracketIndex(const char** text);
// A bit number: a number, or the value of a register symbol; -1 otherwise.
int AsmParseBitNumber(const char* text);

// ---- the Search Symbol dialog ----------------------------------------------------------------------------------
struct SymbolSearchState {
    int filterKind = kSymCodeLabel;  // kSymCodeLabel or kSymDataLabel
    uint32_t bucket = 0;
    uint32_t record = 0;     // pool offset of the next record in the bucket (0: start the bucket)
    uint32_t range = 0;      // the dialog's range word; its high half 1 makes the goto place a watch entry
    int registerOption = 0;  // data mode: list register (66) and system-register (30) symbols too
    int bitOption = 0;       // data mode: list bit symbols (80) too
};
extern SymbolSearchState g_SymbolSearch;

// A range below 0x10000 searches code labels and empties both captions; otherwise data, with the captions "EQU
// access" and "BIT access", and the range becomes 0. The enumeration restarts.
void AsmBeginSymbolSearch(uint32_t range, std::string* caption1, std::string* caption2);
// The name of the next symbol of the filter in bucket order; null after the last bucket (which restarts).
const char* AsmNextSymbolSearchName();
// Places the text's target address as a watch entry (range word high half 1, page its low half), or shows the
// source line of the name+offset's code address in the editor (one line earlier when above 1).
void AsmGotoSymbolDefinition(const char* text);
