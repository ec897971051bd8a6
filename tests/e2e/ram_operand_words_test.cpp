// `k7asm /a` on sources for the QL3P7077 that use every instruction form with a RAM or bit operand of its symbol
// file (data/SYMBOL/QL3P7077.SYM): the code words of the program file against the native instruction words.
//
// The native word layouts: a RAM operand's address low byte in bits 0-7 under the opcode in bits 8-15; a bit
// instruction is the opcode | bit << 8 | the address's low byte. The opcodes are those of the native instruction
// set: MOV A,M 0x1E00 and M,A 0x1F00; ADD 0x1200/0x1300; SUB 0x2200/0x2300; AND 0x2800/0x2900; OR 0x1800/0x1900;
// XOR 0x1B00/0x1C00; ADC 0x1000/0x1100; SBC 0x2000/0x2100; CMPRS A,M 0x0700; B0MOV A,M 0x2E00 and M,A 0x2F00;
// XCH 0x2C00; B0XCH 0x0200; B0ADD 0x0300; SWAP 0x1700, RRC 0x0800, RLC 0x0A00, INCS 0x1500, DECS 0x2500; SWAPM
// 0x2700, RRCM 0x0900, RLCM 0x0B00, INCMS 0x1600, DECMS 0x2600; CLR 0x2B00; BCLR 0x4000, BSET 0x4800, BTS0 0x5000,
// BTS1 0x5800, B0BCLR 0x6000, B0BSET 0x6800, B0BTS0 0x7000, B0BTS1 0x7800.
//
// The chip has 256 bytes of RAM: bank 0 at 0x00-0x7F and bank 1 at 0x100-0x17F. The operands are numbers: the
// chip description declares no register names yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/test_files.h"

namespace {

struct Line {
    const char* statement;
    uint16_t word;
};

class RamOperandWords : public ProgramFolderTest {
protected:
    // These tests are about the words the statements assemble to from address 0, not the chip's reserved words.
    RamOperandWords() { program.FreeReservedWords("QL3P7077"); }
};

TEST_F(RamOperandWords, EveryRamAndBitOperandForm)
{
    const std::vector<Line> lines = {
        // Banked byte operands: bank 0, and bank 1 with only its low byte in the word.
        {"MOV     A, 0x20", 0x1E00 | 0x20},
        {"MOV     A, 0x121", 0x1E00 | 0x21},
        {"MOV     0x22, A", 0x1F00 | 0x22},
        {"MOV     0x17F, A", 0x1F00 | 0x7F},
        {"XCH     A, 0x23", 0x2C00 | 0x23},
        {"ADC     A, 0x24", 0x1000 | 0x24},
        {"ADC     0x125, A", 0x1100 | 0x25},
        {"ADD     A, 0x26", 0x1200 | 0x26},
        {"ADD     0x27, A", 0x1300 | 0x27},
        {"SBC     A, 0x28", 0x2000 | 0x28},
        {"SBC     0x29, A", 0x2100 | 0x29},
        {"SUB     A, 0x2A", 0x2200 | 0x2A},
        {"SUB     0x12B, A", 0x2300 | 0x2B},
        {"AND     A, 0x2C", 0x2800 | 0x2C},
        {"AND     0x2D, A", 0x2900 | 0x2D},
        {"OR      A, 0x2E", 0x1800 | 0x2E},
        {"OR      0x2F, A", 0x1900 | 0x2F},
        {"XOR     A, 0x130", 0x1B00 | 0x30},
        {"XOR     0x31, A", 0x1C00 | 0x31},
        {"CMPRS   A, 0x32", 0x0700 | 0x32},
        {"CLR     0x33", 0x2B00 | 0x33},
        {"SWAP    0x34", 0x1700 | 0x34},
        {"RRC     0x35", 0x0800 | 0x35},
        {"RLC     0x136", 0x0A00 | 0x36},
        {"INCS    0x37", 0x1500 | 0x37},
        {"DECS    0x38", 0x2500 | 0x38},
        {"SWAPM   0x39", 0x2700 | 0x39},
        {"RRCM    0x3A", 0x0900 | 0x3A},
        {"RLCM    0x3B", 0x0B00 | 0x3B},
        {"INCMS   0x13C", 0x1600 | 0x3C},
        {"DECMS   0x3D", 0x2600 | 0x3D},
        // Bank-0 byte operands.
        {"B0MOV   A, 0x40", 0x2E00 | 0x40},
        {"B0MOV   0x41, A", 0x2F00 | 0x41},
        {"B0XCH   A, 0x42", 0x0200 | 0x42},
        {"B0ADD   0x43, A", 0x0300 | 0x43},
        // Bit operands: the bit number in bits 8-10.
        {"BCLR    0x50.0", 0x4000 | 0 << 8 | 0x50},
        {"BSET    0x151.7", 0x4800 | 7 << 8 | 0x51},
        {"BTS0    0x52.3", 0x5000 | 3 << 8 | 0x52},
        {"BTS1    0x53. 5", 0x5800 | 5 << 8 | 0x53},
        {"B0BCLR  0x54.1", 0x6000 | 1 << 8 | 0x54},
        {"B0BSET  0x55.2+4", 0x6800 | 6 << 8 | 0x55},
        {"B0BTS0  0x7F.4", 0x7000 | 4 << 8 | 0x7F},
        {"B0BTS1  0x40+0x17.7", 0x7800 | 7 << 8 | 0x57},
    };
    std::string source = "        CHIP    QL3P7077\n";
    for (const Line& l : lines)
        source += std::string("        ") + l.statement + "\n";
    WriteFileBytes(Work("RAMOPS.ASM"), source);
    const ProgramRun run = program.Run({"/a", "RAMOPS.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string used = "The program has used size : " + std::to_string(lines.size());
    EXPECT_NE(run.out.find(used), std::string::npos) << run.out;

    std::vector<uint16_t> expected;
    for (const Line& l : lines)
        expected.push_back(l.word);
    expected.push_back(0);  // nothing after the last instruction
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("RAMOPS.QL3")), expected.size()), expected);
}

TEST_F(RamOperandWords, AMalformedBitOperandFailsTheBuildAtItsLine)
{
    WriteFileBytes(Work("BADBIT.ASM"), "        CHIP    QL3P7077\n"
                                       "        BSET    0x20.8\n"
                                       "        BCLR    0x21\n"
                                       "        BTS0    0x22 .1\n"
                                       "        NOP\n");
    const ProgramRun run = program.Run({"/a", "BADBIT.ASM"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_NE(run.exitCode, 0);
    const std::string err = ReadFileBytes(Work("BADBIT.ERR"));
    EXPECT_NE(err.find("BADBIT.ASM(2) : error : The value (mm.B), B value over range !!!"), std::string::npos) << err;
    EXPECT_NE(err.find("BADBIT.ASM(3) : error : Here need format : XX.bit !!!"), std::string::npos) << err;
    EXPECT_NE(err.find("BADBIT.ASM(4) : error : Not need space here !!!"), std::string::npos) << err;
    EXPECT_EQ(err.find("Success"), std::string::npos) << err;
}

}  // namespace
