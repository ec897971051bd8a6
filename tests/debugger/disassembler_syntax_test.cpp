// The disassembler over a syntax compiled from a test .SYM text that uses every display item and sub-template the
// compiler writes: names, characters, groups (with an empty member), ranges with and without an addend, operand
// kinds below and above the class base, the RAM operand words, pattern alternatives, named patterns and an `||`
// item whose first alternative fails. The expected texts follow the template rules: each token and its blank, the
// last blank dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "chip/sym_compiler.h"
#include "chip/sym_loader.h"
#include "debugger/disassembler.h"
#include "platform/message_box.h"
#include "support/param_names.h"

namespace {

const char* const kSyntax =
    "[FUNC_$]\n"
    "H = AA, 8, 0xFF\n"
    "[NAME]\n"
    "REG : R0 ; R1 ; R2 ; R3\n"
    "SH : -4 ~ 3\n"
    "NUM : 0 ~ 7\n"
    "BREG : 0x80 ~ 0x87\n"
    "MODE : + ; - ; * ; /\n"
    "PAIR : REG , REG #: 0 $1:0 $2:2\n"
    "TAG : REG #: 4 $1:0\n"
    "ALT : TAG || MODE\n"
    "SEL : X0 ; ; X2\n"
    "[SYNTAX]\n"
    "LD    REG , # CONST     #: DW 1000 $1:8 $2:0\n"
    "SHF   SH                #: DW 2000 $1:0\n"
    "NM    NUM               #: DW 2100 $1:0\n"
    "BM    BREG , # CONST    #: DW 3000 $1:8 $2:0\n"
    "OPX   MODE              #: DW 3800 $1:0\n"
    "PR    PAIR              #: DW 4000 $1:0\n"
    "OPZ   ALT               #: DW 5000 $1:0\n"
    "SL    SEL               #: DW 6000 $1:0\n"
    "SLX   # CONST           #: DW 6000 $1:0\n"
    "BS    BX_RD , SEL       #: DW B000 $1:0 $2:8\n"
    "IM    IMM_BYTE          #: DW 6800 $1:0\n"
    "RLD   RAM_BYTE          #: DW 7000 $1:0\n"
    "BT    BIT_USER          #: DW 7800 $1:0\n"
    "RB    BX_RD             #: DW 8000 $1:0\n"
    "RZ    B0_RD             #: DW 8100 $1:0\n"
    "BX    BITX_RW           #: DW 8800 $1:0\n"
    "BZ    BIT0_RD           #: DW 9000 $1:0\n"
    "CN    CONST_NoE6E7      #: DW 9800 $1:0\n"
    "BN    B0_RW_No80FF      #: DW 9900 $1:0\n"
    "( CONST )               #: DW 0A00 $1:0\n"
    "NOP                     #: DW 0000\n";

constexpr uint32_t kBank = 0x100;
uint32_t TestBank() { return kBank; }

class DisassemblerSyntaxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedBox_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes_.push_back(text);
            return 1;
        });
        savedSmallCore_ = ChipAttributes::SmallCore;
        ChipAttributes::SmallCore = 0;
        // No symbols of an earlier build may name the operands.
        AsmResetSymbolTable();
        ASSERT_TRUE(ChipCompileSymText(kSyntax, image_)) << (boxes_.empty() ? "" : boxes_.front());
        for (const BolName& n : image_.names)
            names_.push_back(n.text);
        view_.blob = image_.blob.data();
        view_.size = image_.blob.size();
        view_.names = &names_;
        view_.operandClassBase = image_.firstRamAttributeKind;
        g_DbgDisasmHooks.ramBankOffset = TestBank;
    }

    void TearDown() override
    {
        g_DbgDisasmHooks = DbgDisasmHooks{};
        ChipAttributes::SmallCore = savedSmallCore_;
        SetMessageBoxHandler(savedBox_);
    }

    std::string Text(uint32_t word)
    {
        std::string text = "stale";
        const int matched = DbgDecodeWith(view_, word, &text, nullptr);
        EXPECT_EQ(matched == 1, !text.empty()) << text;
        return matched ? text : kDbgUnknownInstruction;
    }

    BolImage image_;
    std::vector<std::string> names_;
    DbgSyntaxView view_;
    std::vector<std::string> boxes_;
    MessageBoxHandler savedBox_;
    uint32_t savedSmallCore_ = 0;
};

struct TextCase {
    const char* name;
    uint32_t word;
    const char* text;
};

class DisassemblerTexts : public DisassemblerSyntaxTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DisassemblerTexts, NamesTheFormAndItsOperands)
{
    EXPECT_EQ(Text(GetParam().word), GetParam().text);
}

const TextCase kTextCases[] = {
    // A group member by its field, a character, a constant kind below the class base in hexadecimal.
    {"GroupAndConstant", 0x1234, "LD R2 , # 0x34"},
    // A range with an addend is the addend plus the field in decimal: -4 + 3, -4 + 0, -4 + 7, 0x80 + 5.
    {"RangeWithNegativeAddend", 0x2003, "SHF -1"},
    {"RangeBottom", 0x2000, "SHF -4"},
    {"RangeTop", 0x2007, "SHF 3"},
    {"RangeWithPositiveAddend", 0x3501, "BM 133 , # 0x1"},
    // A range that starts at 0 has no addend: the field in hexadecimal.
    {"RangeWithoutAddend", 0x2105, "NM 0x5"},
    // Pattern alternatives: the tokens of alternative 2.
    {"PatternAlternative", 0x3802, "OPX *"},
    // A named pattern: its required word (0), then R1 at bit 0 and R2 at bit 2 of the sub-word.
    {"NamedPattern", 0x4009, "PR R1 , R2"},
    // TAG needs bit 2: without it the alternatives go on to MODE with the text and bits restored.
    {"SecondAlternativeAfterAFailingFirst", 0x5001, "OPZ -"},
    {"FirstAlternative", 0x5005, "OPZ R1"},
    {"FirstAlternativeOtherMember", 0x5007, "OPZ R3"},
    // A group of three: members 0 and 2 have names, 1 is empty and 3 is past the count; for those the entry
    // fails and the next entry that matches the word (SLX) gives the text, the failed entry's text gone.
    {"GroupFirstMember", 0x6000, "SL X0"},
    {"GroupLastMember", 0x6002, "SL X2"},
    {"GroupEmptyMemberNextEntry", 0x6001, "SLX # 0x1"},
    {"GroupPastItsCountNextEntry", 0x6003, "SLX # 0x3"},
    // A failing item after an operand: no entry is left to take the word.
    {"OperandThenGroup", 0xB212, "BS RAM(0x112) , X2"},
    {"OperandThenEmptyMember", 0xB112, "UnKnow"},
    // RAM operand words: an immediate, a RAM byte (bank 0), a user bit of 11 bits.
    {"ImmediateWord", 0x6805, "IM #0x5"},
    {"RamByteWord", 0x7012, "RLD RAM(0x12)"},
    {"UserBitWord", 0x7B12, "BT RAM(0x12).3"},
    // RAM-attribute kinds: banked bytes and bits take the selected bank, bank-0 forms do not.
    {"BankedByte", 0x8012, "RB RAM(0x112)"},
    {"Bank0Byte", 0x8112, "RZ RAM(0x12)"},
    {"BankedBit", 0x8B12, "BX RAM(0x112).3"},
    {"Bank0Bit", 0x9712, "BZ RAM(0x12).7"},
    {"ImmediateKind", 0x98E5, "CN 0xE5"},
    {"Bank0ByteNo80FF", 0x9942, "BN RAM(0x42)"},
    // A form that begins with a character, and one without operands.
    {"CharacterFirst", 0x0A42, "( 0x42 )"},
    {"NoOperands", 0x0000, "NOP"},
    // Words that no entry matches.
    {"NoEntry", 0xF000, "UnKnow"},
    {"FieldBitsLeftOver", 0x0001, "UnKnow"},
};

INSTANTIATE_TEST_SUITE_P(Forms, DisassemblerTexts, ::testing::ValuesIn(kTextCases), CaseNamed{});

TEST_F(DisassemblerSyntaxTest, WithoutTextListsTheOperandsOfTheMatchingEntry)
{
    struct Case {
        uint32_t word;
        std::vector<DbgDecodedOperand> operands;
    };
    auto chosen = [this](const char* name) {
        DbgDecodedOperand o;
        o.use = DbgOperandUse::kSymbol;
        o.nameIndex = static_cast<uint32_t>(std::find(names_.begin(), names_.end(), name) - names_.begin());
        EXPECT_LT(o.nameIndex, names_.size()) << name;
        return o;
    };
    const Case cases[] = {
        {0x8012, {DbgOperandAt(DbgOperandUse::kRam, 0x112)}},
        {0x8112, {DbgOperandAt(DbgOperandUse::kSysRegister, 0x12), DbgOperandAt(DbgOperandUse::kRam, 0x12)}},
        {0x8B12, {DbgOperandAt(DbgOperandUse::kBit, 0x112, 3)}},
        {0x9712, {DbgOperandAt(DbgOperandUse::kBit, 0x12, 7)}},
        {0x7012, {DbgOperandAt(DbgOperandUse::kSysRegister, 0x12)}},
        {0x7B12, {DbgOperandAt(DbgOperandUse::kSysRegister, 0x12, 3)}},
        // Immediates and plain numbers list nothing.
        {0x6805, {}},
        {0x98E5, {}},
        {0x2105, {}},
        // A name chosen by a field is listed by its index.
        {0x1234, {chosen("R2")}},
        {0x6002, {chosen("X2")}},
        {0xB212, {DbgOperandAt(DbgOperandUse::kRam, 0x112), chosen("X2")}},
    };
    for (const Case& c : cases) {
        std::vector<DbgDecodedOperand> operands;
        EXPECT_EQ(DbgDecodeWith(view_, c.word, nullptr, &operands), 1) << std::hex << c.word;
        EXPECT_EQ(operands, c.operands) << std::hex << c.word;
    }
    // The entry lists its RAM operand before its group item fails: the failed entry takes it back.
    std::vector<DbgDecodedOperand> operands;
    EXPECT_EQ(DbgDecodeWith(view_, 0xB112, nullptr, &operands), 0);
    EXPECT_TRUE(operands.empty());
}

// A damaged table: each byte of the blob set to each of a few values in turn never reads outside the blob (the
// sanitizers watch) and never hangs; a decode either matches with some text or gives none.
TEST_F(DisassemblerSyntaxTest, EveryDamagedByteOfTheTableEndsTheDecode)
{
    const std::vector<uint8_t> good = image_.blob;
    const uint8_t values[] = {0x00, 0x01, 0x07, 0x0A, 0xFF};
    const uint32_t words[] = {0x1234, 0x4009, 0x5001, 0x6002, 0x7B12};
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t v : values) {
            // A copy of exactly the blob's size, so that a read past it is a sanitizer error.
            std::vector<uint8_t> damaged(good);
            damaged[at] = v;
            DbgSyntaxView view = view_;
            view.blob = damaged.data();
            view.size = damaged.size();
            for (uint32_t w : words) {
                std::string text;
                const int matched = DbgDecodeWith(view, w, &text, nullptr);
                EXPECT_EQ(matched == 1, !text.empty());
            }
        }
    }
}

// Sub-templates that reach themselves stop at the depth limit instead of recursing without end.
TEST_F(DisassemblerSyntaxTest, ASubTemplateThatReachesItselfGivesUnknown)
{
    // Entry at 2: mask 0, match 0.
    std::vector<uint8_t> blob = {0x02, 0x00,                                // first entry
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,        // next 0, mask 0
                                 0x00, 0x00, 0x00, 0x00,                    // match 0
                                 0x07, 0x00, 0x00, 0x00, 0x00,              // template
                                 0x0A, 0x00, 0x00, 0xFF, 0xFF};             // alternatives
    // The template starts at 12; its sub-template item names offset 17, where item 10 lists offset 17 itself.
    blob[14] = 17;
    blob[18] = 17;
    DbgSyntaxView view = view_;
    view.blob = blob.data();
    view.size = blob.size();
    std::string text;
    EXPECT_EQ(DbgDecodeWith(view, 0, &text, nullptr), 0);
    EXPECT_EQ(text, "");
}

// An entry whose next link points back, or a table too short for its first link, ends the entry list.
TEST_F(DisassemblerSyntaxTest, AnEntryLinkThatDoesNotMoveOnEndsTheList)
{
    // Entry at 2: next = 2 (itself), mask 0xFFFFFFFF, match 1, template {0}.
    std::vector<uint8_t> blob = {0x02, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00};
    DbgSyntaxView view = view_;
    view.blob = blob.data();
    view.size = blob.size();
    std::string text;
    EXPECT_EQ(DbgDecodeWith(view, 0, &text, nullptr), 0);
    EXPECT_EQ(DbgDecodeWith(view, 1, &text, nullptr), 1);
    EXPECT_EQ(text, "");
    const uint8_t one = 0;
    view.blob = &one;
    view.size = 1;
    EXPECT_EQ(DbgDecodeWith(view, 0, &text, nullptr), 0);
}

}  // namespace
