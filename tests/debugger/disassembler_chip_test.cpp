// The disassembler on the two chips we ship: a source with every instruction form of the chip's syntax is built
// by the tool chain, and the word of each statement, read back from the image, disassembles to its instruction
// with the same operand values. Operands are named as the build left the names, whatever the statement wrote: a
// register used as RAM is a data label, a bit EQU a bit symbol, a byte inside a DS block its label and the offset.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "asm/pass/chip_select.h"
#include "asm/base/report.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "debugger/disassembler.h"
#include "platform/ide_services.h"
#include "platform/paths.h"
#include "support/asm_fixture.h"
#include "support/param_names.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace {

// The statement and the text its word disassembles to: each token and a blank, the last blank dropped; constants
// in hexadecimal, the B0MOV register range as its value in decimal, RAM and bits by name.
struct Form {
    const char* statement;
    const char* text;
};

const Form kCommonForms[] = {
    {"MOV A, #0x12", "MOV A , # 0x12"},
    // An immediate name assembles to the word of "# CONST", which comes first in the table.
    {"MOV A, Imm", "MOV A , # 0x21"},
    {"MOV A, Cnt", "MOV A , Cnt"},
    {"MOV 0x21, A", "MOV Buf+0x1 , A"},
    {"B0MOV A, 0x30", "B0MOV A , RAM(0x30)"},
    {"B0MOV 0x20, A", "B0MOV Buf , A"},
    {"B0MOV 0x85, #0x07", "B0MOV 133 , # 0x7"},
    {"B0MOV 0x80, Imm", "B0MOV 128 , # 0x21"},
    {"XCH A, Cnt", "XCH A , Cnt"},
    {"B0XCH A, Cnt", "B0XCH A , Cnt"},
    {"MOVC", "MOVC"},
    {"ADC A, Cnt", "ADC A , Cnt"},
    {"ADC Cnt, A", "ADC Cnt , A"},
    {"ADD A, #0x01", "ADD A , # 0x1"},
    {"ADD A, Imm", "ADD A , # 0x21"},
    {"ADD A, Cnt", "ADD A , Cnt"},
    {"ADD Cnt, A", "ADD Cnt , A"},
    {"B0ADD Cnt, A", "B0ADD Cnt , A"},
    {"SBC A, Cnt", "SBC A , Cnt"},
    {"SBC Cnt, A", "SBC Cnt , A"},
    {"SUB A, #0x02", "SUB A , # 0x2"},
    {"SUB A, Imm", "SUB A , # 0x21"},
    {"SUB A, Cnt", "SUB A , Cnt"},
    {"SUB Cnt, A", "SUB Cnt , A"},
    {"AND A, #0x0F", "AND A , # 0xF"},
    {"AND A, Imm", "AND A , # 0x21"},
    {"AND A, Cnt", "AND A , Cnt"},
    {"AND Cnt, A", "AND Cnt , A"},
    {"OR A, #0xF0", "OR A , # 0xF0"},
    {"OR A, Imm", "OR A , # 0x21"},
    {"OR A, Cnt", "OR A , Cnt"},
    {"OR Cnt, A", "OR Cnt , A"},
    {"XOR A, #0xAA", "XOR A , # 0xAA"},
    {"XOR A, Imm", "XOR A , # 0x21"},
    {"XOR A, Cnt", "XOR A , Cnt"},
    {"XOR Cnt, A", "XOR Cnt , A"},
    {"CMPRS A, #0x03", "CMPRS A , # 0x3"},
    {"CMPRS A, Imm", "CMPRS A , # 0x21"},
    {"CMPRS A, Cnt", "CMPRS A , Cnt"},
    {"DAA", "DAA"},
    {"CLR Cnt", "CLR Cnt"},
    {"SWAP Cnt", "SWAP Cnt"},
    {"RRC Cnt", "RRC Cnt"},
    {"RLC Cnt", "RLC Cnt"},
    {"INCS Cnt", "INCS Cnt"},
    {"DECS Cnt", "DECS Cnt"},
    {"SWAPM Cnt", "SWAPM Cnt"},
    {"RRCM Cnt", "RRCM Cnt"},
    {"RLCM Cnt", "RLCM Cnt"},
    {"INCMS Cnt", "INCMS Cnt"},
    {"DECMS Cnt", "DECMS Cnt"},
    {"BCLR Cnt.3", "BCLR Cnt.3"},
    {"BSET Flag", "BSET Flag"},
    {"BTS0 0x20.1", "BTS0 Buf.1"},
    {"BTS1 0x22.6", "BTS1 Buf+0x2.6"},
    {"B0BCLR FT0IRQ", "B0BCLR FT0IRQ"},
    {"B0BSET 0x40.0", "B0BSET RAM(0x40).0"},
    {"B0BTS0 Flag", "B0BTS0 Flag"},
    {"B0BTS1 Cnt.7", "B0BTS1 Cnt.7"},
    {"JMP 0x123", "JMP 0x123"},
    {"CALL 0x456", "CALL 0x456"},
    {"RET", "RET"},
    {"RETI", "RETI"},
    {"NOP", "NOP"},
    {"PUSH", "PUSH"},
    {"POP", "POP"},
};

const Form kMulForms[] = {
    {"MUL A, Cnt", "MUL A , Cnt"},
};

struct ChipCase {
    const char* name;
    const char* chip;
    bool mul;
};

class DisassemblerChipTest : public ::testing::TestWithParam<ChipCase> {
protected:
    void SetUp() override
    {
        SetIdeUiServices(&ui);
        g_Report = ReportState{};
        g_ReportCounts = {};
        AppSetProgramFolder(program.folder());
    }

    void TearDown() override
    {
        AppSetProgramFolder("");
        SetIdeUiServices(nullptr);
        g_TargetPath.clear();
        ChipResetAttributes();
    }

    bool Build(const std::string& name, const std::string& source)
    {
        const std::string path = program.workFolder() + "/" + name;
        WriteFileBytes(path, source);
        g_TargetPath = path;
        return BuildAssembleTarget(path) == 1;
    }

    HeadlessIdeUi ui;
    ProgramFolderCopy program;
};

constexpr uint32_t kFirstWord = 8;

TEST_P(DisassemblerChipTest, EveryFormDisassemblesToItsInstruction)
{
    std::vector<Form> forms(std::begin(kCommonForms), std::end(kCommonForms));
    if (GetParam().mul)
        forms.insert(forms.end(), std::begin(kMulForms), std::end(kMulForms));
    std::string source = std::string("        CHIP    ") + GetParam().chip + "\n"
                         "Cnt     EQU     0x10\n"
                         "Flag    EQU     Cnt.5\n"
                         "Imm     EQU     #0x21\n"
                         ".DATA\n"
                         "        ORG     0x20\n"
                         "Buf     DS      4\n"
                         ".CODE\n"
                         "        JMP     8\n"
                         "        ORG     8\n";
    for (const Form& f : forms)
        source += std::string("        ") + f.statement + "\n";
    ASSERT_TRUE(Build("FORMS.ASM", source)) << ::testing::PrintToString(PaneTextsOf(ui));

    uint32_t cursor = kFirstWord;
    for (const Form& f : forms) {
        const uint32_t address = cursor;
        std::string text;
        EXPECT_EQ(DbgDisassemble(&cursor, &text), 1) << f.statement;
        EXPECT_EQ(text, f.text) << f.statement << " at " << address;
        EXPECT_EQ(cursor, address + 1);
    }
}

TEST_P(DisassemblerChipTest, WordsOfNoFormAreUnknown)
{
    // Words beside the forms: NOP with one more bit, a word above the B0MOV register forms, DAA's word plus one.
    ASSERT_TRUE(Build("EMPTY.ASM", std::string("        CHIP    ") + GetParam().chip + "\n"
                                   "        JMP     8\n"
                                   "        ORG     8\n"
                                   "        DW      0x0001, 0x3FFF, 0x0C67\n"))
        << ::testing::PrintToString(PaneTextsOf(ui));
    for (uint32_t address = kFirstWord; address < kFirstWord + 3; ++address) {
        uint32_t cursor = address;
        std::string text;
        EXPECT_EQ(DbgDisassemble(&cursor, &text), 0) << address;
        EXPECT_EQ(text, "UnKnow") << address;
        EXPECT_EQ(cursor, address + 1);
    }
}

// Without text the words list their RAM and bit operands for the Auto items: banked forms in the selected bank
// (bank 0 here, as no bank is reported), bank-0 bytes also as possible system registers, immediates nothing.
TEST_P(DisassemblerChipTest, WithoutTextTheWordsListTheirOperands)
{
    ASSERT_TRUE(Build("AUTO.ASM", std::string("        CHIP    ") + GetParam().chip + "\n"
                                  "        JMP     8\n"
                                  "        ORG     8\n"
                                  "        MOV     A, 0x10\n"
                                  "        B0MOV   A, 0x30\n"
                                  "        B0BCLR  FT0IRQ\n"
                                  "        BSET    0x21.2\n"
                                  "        MOV     A, #0x12\n"
                                  "        JMP     0x123\n"))
        << ::testing::PrintToString(PaneTextsOf(ui));
    const std::vector<std::vector<DbgDecodedOperand>> expected = {
        {DbgOperandAt(DbgOperandUse::kRam, 0x10)},
        {DbgOperandAt(DbgOperandUse::kSysRegister, 0x30), DbgOperandAt(DbgOperandUse::kRam, 0x30)},
        {DbgOperandAt(DbgOperandUse::kBit, 0xC8, 4)},
        {DbgOperandAt(DbgOperandUse::kBit, 0x21, 2)},
        {},
        {},
    };
    uint32_t cursor = kFirstWord;
    for (const std::vector<DbgDecodedOperand>& want : expected) {
        std::vector<DbgDecodedOperand> operands;
        EXPECT_EQ(DbgDisassemble(&cursor, nullptr, &operands), 1) << cursor;
        EXPECT_EQ(operands, want) << cursor;
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, DisassemblerChipTest,
                         ::testing::Values(ChipCase{"QL3P7077", "QL3P7077", false},
                                           ChipCase{"QL3P7688", "QL3P7688", true}),
                         CaseNamed{});

}  // namespace
