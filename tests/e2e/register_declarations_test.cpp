// `k7asm /a` on sources that name the chip's registers and bits: the shipped description of the QL3P7077 declares
// them (data/USE_INC2/QL3P7077.INC: P0 0xD0 read-only with its four pins, P1 0xD1, P5M 0xC5, PFLAG 0x86 with FZ,
// FDC and FC in bits 0-2, RBANK 0x87, INTRQ 0xC8 with FT0IRQ in bit 4, OSCM 0xCA with FWDRST in bit 6, PCL 0xCE,
// T0C 0xD9, STKP 0xDF with FGIE in bit 7, @YZ 0xE7), and the words carry their addresses as numbers would. A
// register or bit used against its declared access is reported; descriptions of our own check the declaration
// directives and their refusals.
//
// Words: MOV A,M 0x1E00 and M,A 0x1F00; B0MOV A,M 0x2E00 and M,A 0x2F00; B0MOV M,#I 0x3000 | (M & 7) << 8 | I;
// CLR 0x2B00; ADD M,A 0x1300; B0BCLR 0x6000, B0BSET 0x6800, B0BTS0 0x7000, B0BTS1 0x7800, BSET 0x4800 (| bit << 8 |
// the address's low byte).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/asm_fixture.h"
#include "support/program_runner.h"

namespace {

struct Line {
    const char* statement;
    uint16_t word;
};

class RegisterDeclarations : public ProgramFolderTest {
protected:
    // These tests are about the words the statements assemble to from address 0, not the chip's reserved words.
    RegisterDeclarations() { program.FreeReservedWords("QL3P7077"); }

    ProgramRun Build(const std::string& source)
    {
        WriteFileBytes(Work("T.ASM"), source);
        return program.Run({"/a", "T.ASM"});
    }
    std::string Errors() { return ReadFileBytes(Work("T.ERR")); }

    // A description of our own: the attributes and the instruction set of the QL3P7077 without its registers,
    // then the declarations given.
    void WriteChip(const std::string& declarations)
    {
        const std::string shipped = ReadFileBytes(program.folder() + "/USE_INC2/QL3P7077.INC");
        const std::size_t registers = shipped.find("; ---- system registers");
        ASSERT_NE(registers, std::string::npos);
        WriteFileBytes(program.folder() + "/USE_INC2/TESTREG.INC", shipped.substr(0, registers) + declarations);
    }
};

TEST_F(RegisterDeclarations, TheShippedNamesGiveTheirAddresses)
{
    const std::vector<Line> lines = {
        {"MOV     A, P0", 0x1E00 | 0xD0},
        {"MOV     P1, A", 0x1F00 | 0xD1},
        {"B0MOV   P5M, A", 0x2F00 | 0xC5},
        {"B0MOV   A, PCL", 0x2E00 | 0xCE},
        {"B0MOV   RBANK, #1", 0x3000 | 7 << 8 | 1},
        {"B0MOV   A, T0C", 0x2E00 | 0xD9},
        {"CLR     @YZ", 0x2B00 | 0xE7},
        {"B0BSET  FC", 0x6800 | 2 << 8 | 0x86},
        {"B0BCLR  FT0IRQ", 0x6000 | 4 << 8 | 0xC8},
        {"B0BSET  FWDRST", 0x6800 | 6 << 8 | 0xCA},
        {"B0BSET  FGIE", 0x6800 | 7 << 8 | 0xDF},
        {"B0BTS0  FP03", 0x7000 | 3 << 8 | 0xD0},
        {"B0BTS1  PFLAG.0", 0x7800 | 0 << 8 | 0x86},
        {"B0BTS1  FZ", 0x7800 | 0 << 8 | 0x86},
        // A user's names for a register, a bit and a RAM cell, and a RAM cell named after its use.
        {"B0BTS0  Key", 0x7000 | 0 << 8 | 0xD0},
        {"MOV     A, Flags", 0x1E00 | 0x86},
        {"BSET    Cell.5", 0x4800 | 5 << 8 | 0x20},
        {"MOV     A, Later", 0x1E00 | 0x21},
    };
    std::string source = "        CHIP    QL3P7077\n"
                         "Key     EQU     P0.0\n"
                         "Flags   EQU     PFLAG\n"
                         "Cell    EQU     20H\n";
    for (const Line& l : lines)
        source += "        " + std::string(l.statement) + "\n";
    source += "Later   EQU     21H\n";
    const ProgramRun run = Build(source);
    ASSERT_EQ(run.exitCode, 0) << run.out << Errors();
    const std::vector<uint16_t> words = ProgramFileCodeWords(ReadFileBytes(Work("T.QL3")), lines.size());
    ASSERT_EQ(words.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(words[i], lines[i].word) << lines[i].statement;
}

TEST_F(RegisterDeclarations, AnAccessTheDescriptionDoesNotAllowIsReported)
{
    struct Case {
        const char* statement;
        const char* message;
    } const cases[] = {
        {"MOV     P0, A", "The register is read only !!!"},
        {"B0BSET  FP01", "The bit is read only !!!"},
        {"CLR     0x99", "The register not be used in this chip !!!"},
        {"B0BSET  PFLAG.5", "The bit not be used in this chip !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const ProgramRun run = Build(std::string("        CHIP    QL3P7077\n        ") + c.statement + "\n");
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(Errors().find("T.ASM(2) : error : " + std::string(c.message)), std::string::npos) << Errors();
    }
}

TEST_F(RegisterDeclarations, AccessDirectivesDeclareReadAndWriteOnlyRegistersAndBits)
{
    WriteChip("RO      EQU_R   0B2H\n"
              "WO      EQU_W   0B5H\n"
              "MIX     EQU     0B6H\n"
              "FIN     EQU_R   MIX.0\n"
              "FOUT    EQU_W   MIX.1\n"
              "FOUT2   EQU_W   MIX.2\n"
              "RMW     EQU_RMW 0B7H\n");
    struct Case {
        const char* statement;
        const char* message;  // null: accepted
    } const cases[] = {
        {"MOV     A, RO", nullptr},
        {"MOV     RO, A", "The register is read only !!!"},
        {"MOV     WO, A", nullptr},
        {"MOV     A, WO", "The register is write only !!!"},
        {"ADD     WO, A", "The register is write only !!!"},
        {"B0BTS0  FIN", nullptr},
        {"B0BTS0  FOUT", "The bit is write only !!!"},
        {"B0BSET  FIN", "The bit is read only !!!"},
        // Another bit of the register is write-only: a bit instruction would write back what it read of it.
        {"B0BSET  FOUT", "The bit only can be accessed by move command !!!"},
        {"MOV     A, RMW", nullptr},
        {"ADD     RMW, A", "The \"Read then Modify Write\" instruction (e.g. ADD M, A) can't access the system "
                           "register 'RMW' (0xB7)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const ProgramRun run = Build(std::string("        CHIP    TESTREG\n        ") + c.statement + "\n");
        if (!c.message) {
            EXPECT_EQ(run.exitCode, 0) << Errors();
            continue;
        }
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(Errors().find("T.ASM(2) : error : " + std::string(c.message)), std::string::npos) << Errors();
    }
}

TEST_F(RegisterDeclarations, MalformedDeclarationsStopAtTheirLine)
{
    struct Case {
        const char* declarations;
        int line;  // of the refused declaration, counted from the first declaration
        const char* message;
    } const cases[] = {
        // A readable bit of a register whose bits were declared write-only.
        {"REG     EQU_W   0B0H\nFW      EQU_W   REG.0\nFR      EQU_R   REG.1\n", 3, ".INC format fail !!"},
        {"REG     EQU     0B0H\nFX      EQU_RMW REG.0\n", 2, ".INC format fail !!"},
        {"REG     EQU     0B0H\n        .W_LIMIT 0F0H, 01H\n        .W_LIMIT 0F0H, 01H\n", 3, ".INC format fail !!"},
        {"REG     EQU     0B0H\n        .W_LIMIT 0FH, 01H\n", 2, ".INC format fail !!"},
        {"REG     EQU     0B0H\n        .W_LIMIT 0F0H 01H\n", 2, "Need , but not found !!!"},
        {"        .W_LIMIT 0F0H, 01H\n", 1, ".INC format fail !!"},
        {"REG     EQU     0B0H\nREG     EQU_R   0B1H\n", 2, "The Symbol 'REG' has been defined"},
        {"REG     EQU_R   4000H\n", 1, "Over RAM Range !!!"},
        {"REG     EQU     0B0H\nFB      EQU     REG.8\n", 2, nullptr},
    };
    const std::string shipped = ReadFileBytes(program.folder() + "/USE_INC2/QL3P7077.INC");
    const std::size_t registers = shipped.find("; ---- system registers");
    ASSERT_NE(registers, std::string::npos);
    int first = 1;
    for (std::size_t i = 0; i < registers; ++i)
        first += shipped[i] == '\n';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declarations);
        WriteChip(c.declarations);
        const ProgramRun run = Build("        CHIP    TESTREG\n        NOP\n");
        EXPECT_NE(run.exitCode, 0);
        const std::string where = "TESTREG.INC(" + std::to_string(first + c.line - 1) + ") : error : ";
        if (c.message)
            EXPECT_NE(Errors().find(where + c.message), std::string::npos) << Errors();
        else
            EXPECT_NE(Errors().find(where), std::string::npos) << Errors();
    }
}

TEST_F(RegisterDeclarations, WriteLimitsRefuseAWritableFixedBit)
{
    // Bit 0 must be written as 0, yet the register declares every bit writable.
    WriteChip("REG     EQU     0B0H\n        .W_LIMIT 01H, 00H\n");
    const ProgramRun run = Build("        CHIP    TESTREG\n        NOP\n");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(Errors().find(".INC fail at RAM 0xB0"), std::string::npos) << Errors();
}

TEST_F(RegisterDeclarations, DeclarationDirectivesBelongToTheDescription)
{
    const ProgramRun run = Build("        CHIP    QL3P7077\n"
                                 "Mine    EQU_R   0B0H\n"
                                 "        MOV     A, Mine\n");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(Errors().find("T.ASM(2) : error : The command only be supported at system !!!"), std::string::npos)
        << Errors();
}

// A description with the green-mode rule: B0BSET 0CAh.4 (0x6CCA), which enters green mode, must be followed by
// B0BSET 0FFh.7 (0x6FFF) and NOP; otherwise the build fails with message 281 at the word that breaks the rule.
TEST_F(RegisterDeclarations, AGreenModeEntryNeedsItsFollowingWords)
{
    std::string chip = ReadFileBytes(program.folder() + "/USE_INC2/QL3P7077.INC");
    const std::string command = ".ASSEMBLY COMMAND          PUSH\n";
    const std::size_t at = chip.find(command);
    ASSERT_NE(at, std::string::npos);
    chip.insert(at + command.size(), ".ASSEMBLY COMMAND          GREEN_B0BSET_LIMIT\n");
    WriteFileBytes(program.folder() + "/USE_INC2/TESTGRN.INC", chip);

    ProgramRun run = Build("        CHIP    TESTGRN\n        B0BSET  0CAH.4\n        DW      6FFFH\n        NOP\n");
    EXPECT_EQ(run.exitCode, 0) << Errors();
    run = Build("        CHIP    TESTGRN\n        B0BSET  0CAH.4\n        NOP\n        NOP\n");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(Errors().find("T.ASM(3) : error : After GREEN mode command need B0BSET 0FFh.7 and NOP !!!"),
              std::string::npos)
        << Errors();
}

}  // namespace
