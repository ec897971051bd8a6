// The data callbacks of the memory pages (RAM 1 and 2, LCD, the two RAM windows, ROM and the register-name page)
// and the register-name text. Each page callback takes an address or an offset into its page, a value slot and a code slot: the
// code slot brings the request in, and the results come back in both slots.
#pragma once

#include <cstdint>
#include <string>

struct SymbolHead;
struct SymbolRecord;

// Requests of a page callback (the code slot on entry).
enum : int {
    kPageRead = 5,          // value = the item, code = its change state (0 not present, 1 unchanged, 2 changed)
    kPageWrite = 6,         // value in: the item is written (refused while the target is busy)
    kPageQueryState = 7,    // code = 1
    kPageSize = 8,          // code = the page size in bytes, value = the item format
    kPageLocate = 9,        // value in: a data label's address; out: its offset in this page, -1 when outside
    kPageRefresh = 10,      // with an emulator and no run thread the page is read into the RAM image; code = 1
    kPageReadChecked = 11,  // value = the byte as DbgRamByteCell gives it, code = whether the address exists
};
// Item formats of kPageSize.
enum : int { kPageFormatBytes = 2, kPageFormatCodeWords = 4 };

// A page callback. The value slot carries numbers only (an item, a count, an address); what is not a number has a
// typed call of its own (DbgPageLocate, g_RegisterNameText).
using DbgPageDataFn = void (*)(uint32_t address, intptr_t* value, int* code);

// The offset of a watch symbol in the page: -1 when it is not a data label or lies outside the page.
intptr_t DbgPageLocate(DbgPageDataFn page, const SymbolHead* symbol);

void DbgMemWndPageData(uint32_t address, intptr_t* value, int* code);
void DbgRamPageData(uint32_t address, intptr_t* value, int* code);
void DbgLcdPageData(uint32_t offset, intptr_t* value, int* code);
void DbgRamWindow0PageData(uint32_t offset, intptr_t* value, int* code);
void DbgRamWindow1PageData(uint32_t offset, intptr_t* value, int* code);
void DbgRomPageData(uint32_t address, intptr_t* value, int* code);
// The page of register names: reads (code 0x20001 unchanged, 0x20002 changed, 0 not present) and writes RAM bytes;
// every other request gets no item (value 0; -1 for a locate). Its text is g_RegisterNameText.
void DbgRegisterNamePageData(uint32_t address, intptr_t* value, int* code);

// The text of the register-name page: the chip's name on a line of its own, then eight names a row, each column as
// wide as its longest name (at most 12).
extern std::string g_RegisterNameText;
// Rebuilt from the symbols at the addresses 0 to count - 1 (a missing one is shown as dashes); separator is the
// second character of each row head.
void DbgBuildRegisterNameText(SymbolRecord* const* names, int count, int separator);
