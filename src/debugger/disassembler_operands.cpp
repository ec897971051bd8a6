// The operands of disassembled instructions: RAM addresses and bits named by the symbols of the last build (bit
// symbols, data labels), immediates, and the operand list that a decode without text hands to the Auto items.
#include <cstdio>

#include "asm/base/asm_globals.h"
#include "asm/directives/equ_directives.h"
#include "asm/base/symbols.h"
#include "debugger/disassembler.h"
#include "debugger/target_values_ram.h"

DbgDisasmHooks g_DbgDisasmHooks;

namespace {

// RAM-attribute classes (kind number less the class base), in the order the chip appends the kinds.
enum : int {
    kClassBitxRead = 0,
    kClassBitxWrite = 1,
    kClassBit0Read = 2,
    kClassBit0Write = 3,
    kClassBankedFirst = 4,
    kClassBank0First = 7,
    kClassBank0Last = 9,
    kClassConstNoE6E7 = 10,
    kClassBank0No80FF = 11,
};

// RAM operand word types.
enum : int { kTypeUserBit = 4, kTypeImmediate = 5 };

uint32_t BankOffset()
{
    return g_DbgDisasmHooks.ramBankOffset ? g_DbgDisasmHooks.ramBankOffset() : 0;
}

// "%s" or "%s+0x%X" of the data label that holds the address; false when none does.
bool AppendLabelName(std::string& out, uint32_t address)
{
    uint32_t offset = 0;
    const SymbolRecord* label = DbgDataLabelAt(address, &offset);
    if (label == nullptr)
        return false;
    out += label->GetName();
    if (offset != 0) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "+0x%X", offset);
        out += buffer;
    }
    return true;
}

void AppendHex(std::string& out, const char* format, uint32_t value)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

void List(std::vector<DbgDecodedOperand>* operands, DbgOperandUse use, uint32_t address, int bit = -1)
{
    if (operands != nullptr)
        operands->push_back(DbgOperandAt(use, address, bit));
}

// A bit operand field: the address in the low byte, the bit number in bits 8-10.
void AppendBit(std::string* text, std::vector<DbgDecodedOperand>* operands, uint32_t field, uint32_t bank,
               DbgOperandUse use)
{
    const uint32_t address = (field & 0xFFu) + bank;
    const int bit = static_cast<int>((field >> 8) & 7u);
    if (text == nullptr) {
        List(operands, use, address, bit);
        return;
    }
    *text += DbgFormatBitOperand(address, bit);
    *text += ' ';
}

void AppendRam(std::string* text, std::vector<DbgDecodedOperand>* operands, uint32_t address)
{
    if (text == nullptr) {
        List(operands, DbgOperandUse::kRam, address);
        return;
    }
    *text += DbgFormatRamOperand(address);
    *text += ' ';
}

}  // namespace

std::string DbgFormatBitOperand(uint32_t address, int bit)
{
    if (address < 0x100 && bit >= 0 && bit < 8) {
        const SymbolRecord* named = g_BitNameByAddress[address + static_cast<uint32_t>(bit) * 256];
        if (named != nullptr)
            return named->GetName();
    }
    std::string out;
    if (!AppendLabelName(out, address))
        AppendHex(out, "RAM(0x%X)", address);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, ".%d", bit);
    out += buffer;
    return out;
}

std::string DbgFormatRamOperand(uint32_t address)
{
    std::string out;
    if (!AppendLabelName(out, address))
        AppendHex(out, "RAM(0x%X)", address);
    return out;
}

void DbgFormatOperandField(std::string* text, std::vector<DbgDecodedOperand>* operands, uint32_t field, int type)
{
    if (type == kTypeUserBit) {
        // Without text only the register the bit lies in is of interest.
        AppendBit(text, operands, field & 0x7FFu, 0, DbgOperandUse::kSysRegister);
        return;
    }
    const uint32_t value = field & 0xFFu;
    if (text == nullptr) {
        if (type < kTypeUserBit)
            List(operands, DbgOperandUse::kSysRegister, value);
        return;
    }
    if (type == kTypeImmediate) {
        AppendHex(*text, "#0x%X ", value);
        return;
    }
    *text += DbgFormatRamOperand(value);
    *text += ' ';
}

void DbgFormatOperand(std::string* text, std::vector<DbgDecodedOperand>* operands, uint32_t field, int cls)
{
    switch (cls) {
    case kClassBitxRead:
    case kClassBitxWrite:
        // The machine adds the selected bank to these bit operands, so the named cell is the banked one.
        AppendBit(text, operands, field, BankOffset(), DbgOperandUse::kBit);
        return;
    case kClassBit0Read:
    case kClassBit0Write:
        AppendBit(text, operands, field, 0, DbgOperandUse::kBit);
        return;
    case kClassConstNoE6E7:
        // An immediate byte like a plain constant: dropping it would show the instruction without its operand.
        if (text)
            AppendHex(*text, "0x%X ", field);
        return;
    case kClassBankedFirst:
    case kClassBankedFirst + 1:
    case kClassBankedFirst + 2:
        AppendRam(text, operands, field + BankOffset());
        return;
    case kClassBank0First:
    case kClassBank0First + 1:
    case kClassBank0Last:
    case kClassBank0No80FF:
        // A bank-0 operand may be a named system register: listed as one before it is listed as RAM.
        if (text == nullptr)
            List(operands, DbgOperandUse::kSysRegister, field);
        AppendRam(text, operands, field);
        return;
    default:
        return;
    }
}
