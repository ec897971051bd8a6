// Operands of every group of fixup kinds, each written once after its symbol's definition and once before it.
// Written after it, the operand is evaluated and checked at once and the instruction's encoder places the field
// value into the words; written before it, the words hold the operand's constant part until the definition (or
// the linker) applies the symbol's value through the fixup kind. Both must end in the same words, or in the same
// message; where the kind's apply routine has a message of its own for the same fault, the case names both.
//
// The expected words are worked out by hand from each kind's field layout and range rule: the words are given
// with their field bits clear ("base"), and "words" are the finished instruction.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/expr/expr_eval.h"
#include "asm/base/messages.h"
#include "asm/encode/operands.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "support/asm_fixture.h"

namespace fieldcases {

// What the operand's symbol S is.
enum class Sym : uint8_t { Code, Data, Number, SysReg };
// How the operand is read: a plain operand, or a bit operand "address.bit" whose address is the field.
enum class Form : uint8_t { Operand, Bit };

struct FieldCase {
    const char* name;
    int kind;                    // the fixup kind the encoder evaluates the operand with
    const char* operand;         // the operand's text; it names the symbol S
    Sym sym;
    uint32_t value;              // S's definition
    std::vector<uint16_t> base;  // the instruction's words with the field bits clear
    std::vector<uint16_t> words; // the finished words; ignored when a message is expected
    int backward = 0;            // the message with S defined before the use (0: none)
    int forward = 0;             // the message with S defined after it
    uint32_t lc = 0x40;          // the instruction's address
    Form form = Form::Operand;
    int tag = -1;                // RAM fields: the word tag of the finished word (-1: not compared)
    uint32_t ram = 0x200;        // the chip's RAM size
    const char* chip = "QL3P7077";
};

inline void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

inline int SymbolKindOf(Sym sym)
{
    switch (sym) {
    case Sym::Code: return kSymCodeLabel;
    case Sym::Data: return kSymDataLabel;
    case Sym::Number: return kSymEqu;
    case Sym::SysReg: return kSymSysRegister;
    }
    return kSymEqu;
}

// The multi-word fields of 10-bit and 12-bit words: field bits <- word bits, per kind 6-18.
struct Group {
    int word, wordBit, count, fieldBit;
};
inline std::vector<Group> MultiWordGroups(int kind)
{
    switch (kind) {
    case 6: return {{0, 2, 4, 10}, {1, 0, 10, 0}};
    case 7: return {{0, 0, 2, 14}, {0, 2, 4, 10}, {1, 0, 10, 0}};
    case 8: return {{0, 0, 4, 10}, {1, 0, 10, 0}};
    case 9: return {{0, 0, 4, 14}, {1, 0, 4, 10}, {2, 0, 10, 0}};
    case 10: return {{0, 0, 4, 14}, {2, 0, 4, 10}, {3, 0, 10, 0}};
    case 11: return {{1, 0, 4, 14}, {0, 0, 4, 10}, {1, 4, 6, 4}};
    case 12: return {{1, 0, 5, 14}, {0, 0, 4, 10}, {1, 5, 5, 5}};
    case 13: return {{0, 0, 2, 19}, {2, 0, 5, 14}, {1, 0, 4, 10}, {2, 5, 5, 5}};
    case 14: return {{1, 0, 4, 10}, {2, 0, 10, 0}};
    case 15: return {{0, 0, 3, 18}, {2, 0, 4, 14}, {1, 0, 4, 10}, {2, 4, 6, 4}};
    case 16: return {{0, 0, 4, 12}, {1, 0, 12, 0}};
    case 17: return {{1, 0, 5, 16}, {0, 0, 4, 12}, {1, 5, 7, 5}};
    case 18: return {{1, 0, 4, 12}, {2, 0, 12, 0}};
    default: return {};
    }
}

// The instruction's encoder: the field value placed into the base words as each kind lays its field out.
inline std::vector<uint16_t> Place(const FieldCase& c, uint32_t field)
{
    std::vector<uint16_t> w = c.base;
    auto put = [&w](std::size_t i, uint32_t bits) {
        if (i < w.size())
            w[i] = static_cast<uint16_t>(w[i] | bits);
    };
    if (c.form == Form::Bit) {
        put(0, ((field >> 16) << 8) + (field & 0xFF));  // the bit number above the address's low byte
        return w;
    }
    const int k = c.kind;
    if (k >= 6 && k <= 18) {
        for (const Group& g : MultiWordGroups(k))
            put(static_cast<std::size_t>(g.word), ((field >> g.fieldBit) & ((1u << g.count) - 1)) << g.wordBit);
        return w;
    }
    switch (k) {
    case 25:  // the low half in w0, the high half in w1
        put(0, field & 0xFFFF);
        put(1, field >> 16);
        break;
    case 29:  // the high byte in w0's low byte, the low byte in w1's
        put(0, (field >> 8) & 0xFF);
        put(1, field & 0xFF);
        break;
    case 63:  // bits 0-7, and bit 8 at bit 11
        put(0, (field & 0xFF) | ((field >> 8) & 1) << 11);
        break;
    case 66: case 92: case 93: case 94: case 95: case 96:
    case 100: case 101: case 102: case 103: case 104:  // the bits from 16 up in w0, bits 0-15 in w1
        put(0, field >> 16);
        put(1, field & 0xFFFF);
        break;
    case 134: case 136:  // the high byte
        put(0, field << 8);
        break;
    default:  // one field from bit 0
        put(0, field);
        break;
    }
    return w;
}

inline bool IsRamField(int kind)
{
    return kind >= 122 && kind <= 130;
}

// What the encoder made of the operand.
struct Encoded {
    std::vector<std::string> texts;  // the messages of the evaluation
    std::vector<uint16_t> words;
    uint16_t tag = 0xFFFF;           // the word tag the encoder leaves for its word
};

// Evaluates a case's operand where its instruction stands, as the instruction's encoder does.
template <class Base>
class FieldCaseFixture : public Base {
protected:
    // Reads the operand from a source file of its own (file index `file`, line 1) at the case's location.
    Encoded Encode(const FieldCase& c, uint32_t file = 0)
    {
        AsmResetInputState();
        const std::string name = this->NextSourceName("field");
        FILE* f = this->OpenSourceFile(name, std::string(c.operand) + "\n");
        Encoded out;
        if (!f || !PushSourceFrame(f, file)) {
            ADD_FAILURE() << "cannot feed " << name;
            return out;
        }
        sourcePath = this->tempDir + "/" + name;
        g_Tok.token = ExprValue{};
        g_Tok.token.SetKind(kTokChar);
        g_Tok.token.value = ',';
        g_Reader.curLine = 1;
        g_Reader.curFile = file;
        g_Emit.locationCounter = c.lc;
        this->ui.buildPane.clear();
        ExprValue v;
        AsmWithRecovery([&] { v = c.form == Form::Bit ? AsmEvalBitOperand(c.kind) : AsmEvalOperand(c.kind); });
        out.texts = this->PaneTexts();
        if (!out.texts.empty())
            return out;
        out.words = Place(c, v.value);
        // A banked RAM operand leaves the address bits above its field for its word; a bit operand's field is the
        // bit number and the address's low byte.
        if (c.form == Form::Operand && IsRamField(c.kind))
            out.tag = static_cast<uint16_t>(g_Expr.lastOperandValue >> (c.kind - 114));
        else if (c.form == Form::Bit)
            out.tag = 0;
        return out;
    }

    std::string sourcePath;
};

inline std::string Text(int id)
{
    return k_Messages[id].text;
}

// ---- the cases ---------------------------------------------------------------------------------------------------
// RAM 0x200 unless a case says otherwise, LCD RAM 0xF00-0xF1F. Kinds: 6-18 multi-word fields, 20/21 through LOW
// and HIGH, 25 DD, 26 DW, 27/108 immediates, 28 page bits, 29 split word, 63-66 and 84-104 code addresses, 71-83
// relative, 105 skip, 109-121 plain fields, 122-130 RAM fields, 131/132 the chip's byte rules, 133-136 DB bytes.

inline const std::vector<FieldCase>& MultiWordFieldCases()
{
    static const std::vector<FieldCase> cases = {
        // 0x1239: bits 10-13 are 4 (w0 bits 2-5), bits 0-9 are 0x239 (w1)
        {"Field6", 6, "S+5", Sym::Code, 0x1234, {0x3C3, 0x000}, {0x3D3, 0x239}},
        // 0x3FF + 0x801 = 0xC00: the carry out of w1's ten bits reaches w0
        {"Field8Carry", 8, "S+0x3FF", Sym::Code, 0x801, {0x3F0, 0x000}, {0x3F3, 0x000}},
        // 0x1FFFE0: bits 19-20 (w0 0-1) 3, bits 14-18 (w2 0-4) 0x1F, bits 10-13 (w1 0-3) 0xF, bits 5-9 (w2 5-9)
        {"Field13ThreeWords", 13, "S+0x20", Sym::Code, 0x1FFFC0, {0x2A8, 0x150, 0x000}, {0x2AB, 0x15F, 0x3FF}},
        // 12-bit words: 0x10000 has only bit 16 (w1 bit 0)
        {"Field17Carry", 17, "S+0x20", Sym::Code, 0xFFE0, {0xAB0, 0x000}, {0xAB0, 0x001}},
        {"Field6Limit", 6, "S+4", Sym::Code, 0x3FFC, {0x3C3, 0x000}, {}, msg::Jmp_Over, msg::Jmp_Over},
        {"Field17Limit", 17, "S", Sym::Code, 0x200000, {0xAB0, 0x000}, {}, msg::Play_Over, msg::Play_Over},
    };
    return cases;
}

inline const std::vector<FieldCase>& SelectCases()
{
    static const std::vector<FieldCase> cases = {
        // LOW and HIGH inside an 8-bit constant (kind 113): the symbol is patched through kinds 20 and 21
        {"Low", 113, "LOW(S)", Sym::Code, 0x1234, {0x2D00}, {0x2D34}},
        {"LowWraps", 113, "LOW(S+0xF0)", Sym::Number, 0x1234, {0x2D00}, {0x2D24}},  // 0x1324
        {"High", 113, "HIGH(S)", Sym::Code, 0x1234, {0x2D00}, {0x2D12}},
        {"HighWholePages", 113, "HIGH(S+0x100)", Sym::Number, 0x12F0, {0x2D00}, {0x2D13}},  // 0x13F0
        // A constant with bits below the high byte would carry into it once the symbol is added: used before
        // the definition such an operand is refused, since its word could not be right.
        {"HighCarry", 113, "HIGH(S+0x10)", Sym::Number, 0x12F8, {0x2D00}, {0x2D13}, 0, msg::Symbol_Predef},
        // page bits: bits 14-17 of a code address in bits 4-7
        {"PageBits", 28, "S", Sym::Code, 0x3FC00, {0x1200}, {0x12F0}},
        {"PageBitsWhole", 28, "S+0x4000", Sym::Code, 0x8000, {0x1200}, {0x1230}},  // 0xC000
        {"PageBitsOfData", 28, "S", Sym::Data, 0x40, {0x1200}, {}, msg::Symbol_Code, msg::Symbol_Code},
        // a 16-bit field split over the low bytes of two words: 0x1335
        {"SplitWord", 29, "S+0x101", Sym::Code, 0x1234, {0xAB00, 0xCD00}, {0xAB13, 0xCD35}},
        {"SplitWordOver", 29, "S+2", Sym::Code, 0xFFFE, {0xAB00, 0xCD00}, {}, msg::Over_Range, msg::Over_Range},
        // the apply routine names the missing definition, the check the wrong class
        {"SplitWordOfData", 29, "S", Sym::Data, 0x40, {0xAB00, 0xCD00}, {}, msg::Symbol_Code, msg::Symbol_Predef},
    };
    return cases;
}

inline const std::vector<FieldCase>& DataWordCases()
{
    static const std::vector<FieldCase> cases = {
        {"Word", 26, "S+1", Sym::Number, 0x1233, {0x0000}, {0x1234}},
        {"WordTop", 26, "S+1", Sym::Number, 0xFFFE, {0x0000}, {0xFFFF}},
        {"WordOver", 26, "S+1", Sym::Number, 0xFFFF, {0x0000}, {}, msg::Over_0x10000, msg::Over_0x10000},
        {"WordOfLabel", 26, "S", Sym::Code, 0x0123, {0x0000}, {0x0123}},
        {"WordOverOfLabel", 26, "S+2", Sym::Code, 0xFFFE, {0x0000}, {}, msg::Over_0x10000, msg::Over_0x10000},
        {"ThirteenBitWord", 26, "S+1", Sym::Number, 0x1FFE, {0x0000}, {0x1FFF}, 0, 0, 0x40, Form::Operand, -1,
         0x200, "QL3P70L86"},
        {"ThirteenBitOver", 26, "S+1", Sym::Number, 0x1FFF, {0x0000}, {}, msg::Over_0x2000, msg::Over_0x2000, 0x40,
         Form::Operand, -1, 0x200, "QL3P70L86"},
        // DD: 0x12350000, the low half first
        {"DoubleWord", 25, "S+1", Sym::Number, 0x1234FFFF, {0x0000, 0x0000}, {0x0000, 0x1235}},
        {"DoubleWordOfLabel", 25, "S", Sym::Code, 0x0123, {0x0000, 0x0000}, {0x0123, 0x0000}},
        // DB bytes, alone (133, 134) and paired (135, 136)
        {"ByteLow", 133, "S+0x10", Sym::Number, 0x20, {0x1200}, {0x1230}},
        {"ByteHigh", 134, "S+0x10", Sym::Number, 0x20, {0x0034}, {0x3034}},
        {"PairLow", 135, "S", Sym::Code, 0xFF, {0x1200}, {0x12FF}},
        {"PairLowOverOfLabel", 135, "S+0x10", Sym::Code, 0xF0, {0x1200}, {}, msg::Over_0x100, msg::Over_0x100},
        {"PairHigh", 136, "S+1", Sym::Number, 0x11, {0x0034}, {0x1234}},
        {"ByteOver", 133, "S+0xF0", Sym::Number, 0x20, {0x1200}, {}, msg::Over_0x100, msg::Over_0x100},
        {"PairHighOver", 136, "S+0xF0", Sym::Number, 0x20, {0x0034}, {}, msg::Over_0x100, msg::Over_0x100},
    };
    return cases;
}

inline const std::vector<FieldCase>& ImmediateCases()
{
    static const std::vector<FieldCase> cases = {
        {"Immediate", 108, "S+2", Sym::Number, 0x20, {0x2D00}, {0x2D22}},
        {"ImmediateOfLabel", 108, "S", Sym::Code, 0xFF, {0x2D00}, {0x2DFF}},
        // 0x20 + 0xF0: the byte must not overflow into the opcode
        {"ImmediateOver", 108, "S+0xF0", Sym::Number, 0x20, {0x2D00}, {}, msg::Over_0x100, msg::Over_0x100},
        {"ImmediateOverOfLabel", 108, "S+0xF0", Sym::Code, 0x20, {0x2D00}, {}, msg::Over_0x100, msg::Over_0x100},
        {"Byte", 27, "S+0x80", Sym::Number, 0x7F, {0x2D00}, {0x2DFF}},
        {"ByteOver", 27, "S+0x80", Sym::Number, 0x80, {0x2D00}, {}, msg::Over_0x100, msg::Over_0x100},
        // CONST fields of the chip syntax: plain fields of 8 and 4 bits
        {"Const8", 113, "S+0xF0", Sym::Number, 0x0F, {0x2D00}, {0x2DFF}},
        {"Const8OfLabel", 113, "S", Sym::Code, 0x80, {0x2D00}, {0x2D80}},
        {"Const8Over", 113, "S+0xF0", Sym::Number, 0x10, {0x2D00}, {}, msg::Over_Range, msg::Over_Range},
        {"Const4", 109, "S+8", Sym::Number, 7, {0xA0F0}, {0xA0FF}},
        {"Const4Over", 109, "S+8", Sym::Number, 8, {0xA0F0}, {}, msg::Over_Range, msg::Over_Range},
        {"Const16", 121, "S+0x8000", Sym::Code, 0x7FFF, {0x0000}, {0xFFFF}},
        // B0MOV M,#I: 0xE6 and 0xE7 are refused, also when the constant part and the symbol make them up
        {"NoE6E7", 131, "S+1", Sym::Number, 0xE4, {0x3500}, {0x35E5}},
        {"NoE6E7Hit", 131, "S+1", Sym::Number, 0xE5, {0x3500}, {}, msg::Bug_B0MOV_86, msg::Bug_B0MOV_86},
        {"NoE6E7Over", 131, "S+0x80", Sym::Number, 0x80, {0x3500}, {}, msg::Over_Range, msg::Over_Range},
    };
    return cases;
}

inline const std::vector<FieldCase>& JumpCases()
{
    static const std::vector<FieldCase> cases = {
        // 14-bit JMP/CALL targets with a range; beyond it the check says "over range", the apply names the jump
        {"Address14", 90, "S", Sym::Code, 0x123, {0x8000}, {0x8123}},
        {"Address14Constant", 90, "S+2", Sym::Code, 0x123, {0xC000}, {0xC125}},
        {"Address14Over", 90, "S", Sym::Code, 0x4000, {0x8000}, {}, msg::Over_Range, msg::Jmp_Over},
        {"Address9Over", 85, "S", Sym::Code, 0x200, {0x0000}, {}, msg::Over_Range, msg::Jmp_Over},
        {"AddressOfData", 90, "S", Sym::Data, 0x40, {0x8000}, {}, msg::Symbol_Code, msg::Symbol_Code},
        // 18 bits over two words: 0x30000, bits 16-17 in w0
        {"Address18", 94, "S+1", Sym::Code, 0x2FFFF, {0x1230, 0x0000}, {0x1233, 0x0000}},
        // targets that wrap at the address width
        {"Wrap14", 98, "S", Sym::Code, 0x4005, {0x8000}, {0x8005}},
        {"Wrap14Constant", 98, "S+0x10", Sym::Code, 0x3FF8, {0x8000}, {0x8008}},  // 0x4008
        {"Wrap20", 104, "S", Sym::Code, 0x123456, {0xAB00, 0x0000}, {0xAB02, 0x3456}},
        {"WrapOfData", 98, "S", Sym::Data, 0x40, {0x8000}, {}, msg::Symbol_Code, msg::Symbol_Code},
        // a 15-bit address in the 64K-word page of the instruction
        {"PageAddress", 64, "S", Sym::Code, 0x1234, {0x8000}, {0x9234}},
        {"PageAddressBit15", 64, "S", Sym::Code, 0x8000, {0x8000}, {}, msg::Over_Range, msg::Jmp_Over},
        {"WordAddress", 65, "S+1", Sym::Code, 0xFFFE, {0x0000}, {0xFFFF}},
        {"WordAddressOver", 65, "S+1", Sym::Code, 0xFFFF, {0x0000}, {}, msg::Over_Range, msg::Jmp_Over},
        {"WordAddressOfData", 65, "S", Sym::Data, 0x40, {0x0000}, {}, msg::Symbol_Code, msg::Symbol_Code},
        {"LongAddress", 66, "S+1", Sym::Code, 0x12FFFF, {0xAB00, 0x0000}, {0xAB13, 0x0000}},
        {"LongAddressOfData", 66, "S", Sym::Data, 0x40, {0xAB00, 0x0000}, {}, msg::Symbol_Code, msg::Symbol_Code},
        {"NineBits", 63, "S+1", Sym::Code, 0xFF, {0xF000}, {0xF800}},  // 0x100: bit 8 at bit 11
        // a forward skip inside 64 words of the instruction at 0x40
        {"Skip", 105, "S", Sym::Code, 0x45, {0x6C00}, {0x6C05}},
        {"SkipTooFar", 105, "S", Sym::Code, 0x80, {0x6C00}, {}, msg::Over_Range, msg::Over_Range},
        {"SkipBackward", 105, "S", Sym::Code, 0x3F, {0x6C00}, {}, msg::Over_Range, msg::Over_Range},
        {"SkipOfData", 105, "S", Sym::Data, 0x45, {0x6C00}, {}, msg::Symbol_Code, msg::Symbol_Code},
        // 8-bit relative targets from the instruction at 0x100
        {"Relative127", 75, "S", Sym::Code, 0x17F, {0x7100}, {0x717F}, 0, 0, 0x100},
        {"RelativeBack128", 75, "S", Sym::Code, 0x80, {0x7100}, {0x7180}, 0, 0, 0x100},
        {"RelativeConstant", 75, "S+2", Sym::Code, 0x17D, {0x7100}, {0x717F}, 0, 0, 0x100},
        {"Relative128", 75, "S", Sym::Code, 0x180, {0x7100}, {}, msg::Over_OJump, msg::Over_OJump, 0x100},
        {"RelativeOfData", 75, "S", Sym::Data, 0x101, {0x7100}, {}, msg::Symbol_Code, msg::Symbol_Code, 0x100},
    };
    return cases;
}

inline const std::vector<FieldCase>& BitOperandCases()
{
    static const std::vector<FieldCase> cases = {
        // BSET M.b (banked): the bit number in bits 8-10, the address's low byte in bits 0-7
        {"BankedBit", 122, "S.3", Sym::Data, 0x1A3, {0x4800}, {0x4BA3}, 0, 0, 0x40, Form::Bit},
        {"SystemRegisterBit", 122, "S.0", Sym::SysReg, 0x86, {0x4800}, {0x4886}, 0, 0, 0x40, Form::Bit, -1, 0x30},
        {"BitOfCode", 122, "S.1", Sym::Code, 0x10, {0x4800}, {}, msg::Symbol_Data, msg::Symbol_Data, 0x40,
         Form::Bit},
        {"BitBeyondRam", 122, "S.1", Sym::Data, 0x200, {0x4800}, {}, msg::Over_Range, msg::Over_Range, 0x40,
         Form::Bit},
        // B0BSET M.b: a plain 8-bit address
        {"BankZeroBit", 113, "S.7", Sym::Number, 0x95, {0x6800}, {0x6F95}, 0, 0, 0x40, Form::Bit},
        {"BankZeroBitConstant", 113, "S+5.2", Sym::Number, 0x90, {0x6800}, {0x6A95}, 0, 0, 0x40, Form::Bit},
        {"BankZeroBitOver", 113, "S.1", Sym::Number, 0x100, {0x6800}, {}, msg::Over_Range, msg::Over_Range, 0x40,
         Form::Bit},
    };
    return cases;
}

inline const std::vector<FieldCase>& RamOperandCases()
{
    static const std::vector<FieldCase> cases = {
        // MOV A,M (banked 8-bit field): the bank in the word tag
        {"Bank1", 122, "S", Sym::Data, 0x1A3, {0x1E00}, {0x1EA3}, 0, 0, 0x40, Form::Operand, 1},
        {"Bank1Constant", 122, "S+3", Sym::Data, 0x1A0, {0x1E00}, {0x1EA3}, 0, 0, 0x40, Form::Operand, 1},
        {"NumberAddress", 122, "S", Sym::Number, 0x17F, {0x1E00}, {0x1E7F}, 0, 0, 0x40, Form::Operand, 1},
        // a system register and the LCD RAM lie beyond a small RAM and are RAM operands all the same
        {"SystemRegister", 122, "S", Sym::SysReg, 0x86, {0x1E00}, {0x1E86}, 0, 0, 0x40, Form::Operand, 0, 0x30},
        {"SystemRegisterNumber", 122, "S+6", Sym::Number, 0x80, {0x1E00}, {0x1E86}, 0, 0, 0x40, Form::Operand, 0,
         0x30},
        {"Lcd", 122, "S+5", Sym::Data, 0xF00, {0x1E00}, {0x1E05}, 0, 0, 0x40, Form::Operand, 0xF},
        {"BeyondRam", 122, "S", Sym::Data, 0x200, {0x1E00}, {}, msg::Over_Range, msg::Over_Range},
        {"BeyondLcd", 122, "S", Sym::Data, 0xF20, {0x1E00}, {}, msg::Over_Range, msg::Over_Range},
        {"CodeLabel", 122, "S", Sym::Code, 0x10, {0x1E00}, {}, msg::Symbol_Data, msg::Symbol_Data},
        {"Field16", 130, "S", Sym::Data, 0x1A3, {0x0000}, {0x01A3}, 0, 0, 0x40, Form::Operand, 0},
        // B0MOV A,M: a plain 8-bit field
        {"Bank0", 113, "S", Sym::Data, 0x45, {0x2E00}, {0x2E45}},
        {"Bank0Over", 113, "S", Sym::Data, 0x1A3, {0x2E00}, {}, msg::Over_Range, msg::Over_Range},
        // B0XCH A,M: no system register, also when the constant part and the symbol make one up
        {"NoSystemRegister", 132, "S+0x10", Sym::Data, 0x60, {0x0200}, {0x0270}},
        {"NoSystemRegisterHit", 132, "S+0x10", Sym::Data, 0x75, {0x0200}, {}, msg::Bug_B0XCH_80FF,
         msg::Bug_B0XCH_80FF},
    };
    return cases;
}

}  // namespace fieldcases
