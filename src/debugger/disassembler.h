// The disassembler: a code word turned back into instruction text by the display entries of the chip's syntax
// table, which the .BOL loader keeps in the syntax blob (asm/symbol_file_load.h). Run without a text buffer it
// lists the word's RAM, bit and register operands instead, for the Auto items.
//
// The blob starts with the u16 offset of the first entry; each entry is {u16 offset of the next entry (0 = end),
// u32 mask, u32 match value, template}. A template is a byte program of items (0 end, 1 character, 2 name,
// 3 name chosen by a field, 4 number field, 5 operand of a kind, 6 RAM operand word, 7 sub-template on the bits
// above a shift); a sub-template is 8 (tokens chosen by a field), 9 (required bits, then a template) or 10 (a list
// of sub-templates tried in turn).
//
// The blob comes from a file on disk: every offset followed is checked against the blob's size, entries must lie
// one after the other, sub-templates nest to kDbgDisasmMaxDepth and a decode takes at most kDbgDisasmMaxSteps
// steps, so a damaged table gives "UnKnow", never a read outside the blob, a loop or a hang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kDbgDisasmMaxDepth = 16;
constexpr int kDbgDisasmMaxSteps = 1 << 16;
constexpr const char* kDbgUnknownInstruction = "UnKnow";

// The tables a decode reads: the syntax blob, the name table (by name index) and the first operand-kind number
// of the RAM-attribute kinds (the operand-class base): kinds below it are plain numbers.
struct DbgSyntaxView {
    const uint8_t* blob = nullptr;
    size_t size = 0;
    const std::vector<std::string>* names = nullptr;
    int operandClassBase = 0;
};
// The loaded chip's tables (empty when no symbol file is loaded).
DbgSyntaxView DbgChipSyntaxView();

// What a decode without text lists, in template order. A failing entry takes back what it listed.
enum class DbgOperandUse : uint8_t {
    kSymbol,       // a name chosen by a field (item 3): nameIndex; the Auto items classify the symbol of that name
    kRam,          // a RAM operand: address
    kBit,          // a bit operand: address and bit
    kSysRegister,  // a RAM operand word or bank-0 operand that may name a system register: address (and bit)
};
struct DbgDecodedOperand {
    DbgOperandUse use = DbgOperandUse::kRam;
    uint32_t address = 0;
    int bit = -1;
    uint32_t nameIndex = 0;
    bool operator==(const DbgDecodedOperand&) const = default;
};
inline DbgDecodedOperand DbgOperandAt(DbgOperandUse use, uint32_t address, int bit = -1)
{
    DbgDecodedOperand o;
    o.use = use;
    o.address = address;
    o.bit = bit;
    return o;
}

// Services of the layers above that the decode asks. Each may be left null.
struct DbgDisasmHooks {
    // The offset of the selected RAM bank, added to the banked operand classes (0 when null).
    uint32_t (*ramBankOffset)() = nullptr;
};
extern DbgDisasmHooks g_DbgDisasmHooks;

// Decodes one word with the given tables. With text, *text receives the instruction (the tokens separated by
// blanks) on success and is left empty otherwise; without text (null), operands (when not null) receives the
// operands of the matching entry. Returns 1 when an entry matched, else 0.
int DbgDecodeWith(const DbgSyntaxView& syntax, uint32_t word, std::string* text,
                  std::vector<DbgDecodedOperand>* operands);

// The same with the loaded chip's tables.
int DbgDecodeInstruction(uint32_t word, std::string* text, std::vector<DbgDecodedOperand>* operands = nullptr);

// The code word at *cursor; the cursor moves to the next word.
uint32_t DbgFetchCodeWord(uint32_t* cursor);

// Fetches the word at *cursor (advancing it) and decodes it. Returns the instruction length (1) when an entry
// matched, else 0 with the text "UnKnow".
int DbgDisassemble(uint32_t* cursor, std::string* text, std::vector<DbgDecodedOperand>* operands = nullptr);

// ---- operand text --------------------------------------------------------------------------------------------------
// Each appends its text and a blank (with text), or lists the operand (without text, when operands is not null).

// The operand of RAM operand word `type` (0 byte, 1 word, 2 double word, 3 user RAM, 4 user bit, 5 immediate):
// 8 bits of the field, 11 for a bit (bits 8-10 the bit number).
void DbgFormatOperandField(std::string* text, std::vector<DbgDecodedOperand>* operands, uint32_t field, int type);
// The operand of RAM-attribute class `cls` (the kind number less the class base), in the chip's kind order:
// 0-1 bit operand in the selected bank, 2-3 bit operand in bank 0, 4-6 RAM operand in the selected bank, 7-9 RAM
// operand in bank 0, 10 an immediate byte ("0x%X"), 11 RAM operand in bank 0; other classes nothing.
void DbgFormatOperand(std::string* text, std::vector<DbgDecodedOperand>* operands, uint32_t field, int cls);
// A bit: its bit symbol's name, else "%s.%d" at a data label's start, "%s+0x%X.%d" inside it, "RAM(0x%X).%d".
std::string DbgFormatBitOperand(uint32_t address, int bit);
// A RAM address: "%s" at a data label's start, "%s+0x%X" inside it, "RAM(0x%X)".
std::string DbgFormatRamOperand(uint32_t address);
