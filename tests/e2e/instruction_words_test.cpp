// `k7asm /a` on sources for the QL3P7077 whose instructions come from its symbol file (data/SYMBOL/QL3P7077.SYM):
// the code words of the program file against the native instruction words.
//
// The expected words follow the native word layouts: the operand byte in bits 0-7 and the opcode in bits 8-15;
// JMP and CALL are the opcode with the 14-bit target; B0MOV M,#I is 0x3000 | (M & 7) << 8 | I. The opcodes are
// those of the native instruction set: NOP 0x0000, MOV A,#I 0x2D00, ADD A,#I 0x1400, SUB A,#I 0x2400,
// AND A,#I 0x2A00, OR A,#I 0x1A00, XOR A,#I 0x1D00, CMPRS A,#I 0x0600, B0MOV M,#I 0x3000, JMP 0x8000,
// CALL 0xC000, RET 0x0E00, RETI 0x0F00, MOVC 0x0D00, PUSH 0x0400, POP 0x0500, DAA 0x0C66.
//
// This file covers the forms without a RAM operand, with backward targets and with immediates and targets that
// name a label further down. The other native forms have their words checked beside it:
// - every form with a RAM or bit operand (banked and bank 0, bank-1 addresses, bit numbers): ram_operand_words_test;
// - forward JMP and CALL targets, @F, and a forward label too big for its field: forward_reference_test;
// - all the forms together in one program, the bundled example, with a check that it uses every form of the
//   chip's symbol file: chip_build_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/test_files.h"

namespace {

class InstructionWords : public ProgramFolderTest {
protected:
    // These tests are about the words the statements assemble to from address 0, not the chip's reserved words.
    InstructionWords() { program.FreeReservedWords("QL3P7077"); }

    // Builds NAME.ASM from `source` with `k7asm /a`, which must succeed; the first `count` code words.
    std::vector<uint16_t> BuiltWords(const std::string& name, const std::string& source, std::size_t count)
    {
        WriteFileBytes(Work(name + ".ASM"), source);
        const ProgramRun run = program.Run({"/a", name + ".ASM"});
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err << ReadFileBytes(Work(name + ".ERR"));
        return ProgramFileCodeWords(ReadFileBytes(Work(name + ".QL3")), count);
    }
};

TEST_F(InstructionWords, EveryFormWithImmediatesAndBackwardTargets)
{
    const std::string source =
        "        CHIP    QL3P7077\n"
        "        NOP                 ; 0\n"
        "        MOV     A, #12H     ; 1\n"
        "        ADD     A, #1       ; 2\n"
        "        SUB     A, #2       ; 3\n"
        "        AND     A, #0F0H    ; 4\n"
        "        OR      A, #3       ; 5\n"
        "        XOR     A, #0FFH    ; 6\n"
        "        CMPRS   A, #7       ; 7\n"
        "        B0MOV   Z, #5       ; 8\n"
        "here:   JMP     here        ; 9\n"
        "        CALL    here        ; 10\n"
        "@@:     RET                 ; 11\n"
        "        JMP     @B          ; 12\n"
        "        RETI                ; 13\n"
        "        MOVC                ; 14\n"
        "        PUSH                ; 15\n"
        "        POP                 ; 16\n"
        "        DAA                 ; 17\n"
        "        CALL    here+2      ; 18\n";
    WriteFileBytes(Work("WORDS.ASM"), source);
    const ProgramRun run = program.Run({"/a", "WORDS.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("The program has used size : 19 [0x13]"), std::string::npos) << run.out;

    const std::vector<uint16_t> expected = {
        0x0000,                  // NOP
        0x2D00 | 0x12,           // MOV A,#12H
        0x1400 | 0x01,           // ADD A,#1
        0x2400 | 0x02,           // SUB A,#2
        0x2A00 | 0xF0,           // AND A,#0F0H
        0x1A00 | 0x03,           // OR A,#3
        0x1D00 | 0xFF,           // XOR A,#0FFH
        0x0600 | 0x07,           // CMPRS A,#7
        0x3000 | 3 << 8 | 0x05,  // B0MOV Z,#5: Z is register 0x83, by 0x83 & 7
        0x8000 | 9,              // JMP here
        0xC000 | 9,              // CALL here
        0x0E00,                  // RET
        0x8000 | 11,             // JMP @B: the @@: at 11
        0x0F00,                  // RETI
        0x0D00,                  // MOVC
        0x0400,                  // PUSH
        0x0500,                  // POP
        0x0C66,                  // DAA
        0xC000 | 11,             // CALL here+2
    };
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("WORDS.QL3")), expected.size() + 1),
              [&] {
                  std::vector<uint16_t> w = expected;
                  w.push_back(0);  // nothing after the last instruction
                  return w;
              }());
}

TEST_F(InstructionWords, EveryImmediateFormTakesALabelFromFurtherDown)
{
    // Each word is emitted with the constant part of its operand and completed when `later` (word 10) arrives.
    const std::string source =
        "        CHIP    QL3P7077\n"
        "        MOV     A, #later       ; 0\n"
        "        ADD     A, #later       ; 1\n"
        "        SUB     A, #later+1     ; 2\n"
        "        AND     A, #later       ; 3\n"
        "        OR      A, #later       ; 4\n"
        "        XOR     A, #later+2     ; 5\n"
        "        CMPRS   A, #later       ; 6\n"
        "        B0MOV   PFLAG, #later   ; 7: the immediate is the form's second value\n"
        "        CALL    @F              ; 8: the @@: at 9\n"
        "@@:     JMP     later+3         ; 9\n"
        "later:  RET                     ; 10\n";
    WriteFileBytes(Work("FWDIMM.ASM"), source);
    const ProgramRun run = program.Run({"/a", "FWDIMM.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    const std::vector<uint16_t> expected = {
        0x2D00 | 10,             // MOV A,#later
        0x1400 | 10,             // ADD A,#later
        0x2400 | 11,             // SUB A,#later+1
        0x2A00 | 10,             // AND A,#later
        0x1A00 | 10,             // OR A,#later
        0x1D00 | 12,             // XOR A,#later+2
        0x0600 | 10,             // CMPRS A,#later
        0x3000 | 6 << 8 | 10,    // B0MOV PFLAG,#later: PFLAG is register 0x86, by 0x86 & 7
        0xC000 | 9,              // CALL @F
        0x8000 | 13,             // JMP later+3
        0x0E00,                  // RET
        0x0000,                  // nothing after the last instruction
    };
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("FWDIMM.QL3")), expected.size()), expected);
}

// A name that EQU gave an immediate (NAME EQU #value) stands where "#value" would, in every immediate form; a
// plain EQU value used after '#' stays a number, so sums of such names work wherever they come.
TEST_F(InstructionWords, ImmediateNamesAndConstantsInEveryImmediateForm)
{
    const std::string source =
        "        CHIP    QL3P7077\n"
        "IMM5    EQU     #5\n"
        "XA      EQU     1\n"
        "        MOV     A, IMM5     ; 0\n"
        "        ADD     A, IMM5     ; 1\n"
        "        SUB     A, IMM5     ; 2\n"
        "        AND     A, IMM5     ; 3\n"
        "        OR      A, IMM5     ; 4\n"
        "        XOR     A, IMM5     ; 5\n"
        "        CMPRS   A, IMM5     ; 6\n"
        "        B0MOV   Z, IMM5     ; 7\n"
        "        MOV     A, #XA      ; 8\n"
        "        MOV     A, #XA+XA   ; 9\n"
        "        ADD     A, #XA+XA+XA ; 10\n"
        "        MOV     A, #FW      ; 11: FW is defined below\n"
        "FW      EQU     2\n"
        "        MOV     A, #FW+FW   ; 12\n";
    const std::vector<uint16_t> expected = {
        0x2D05,                  // MOV A,#5
        0x1405,                  // ADD A,#5
        0x2405,                  // SUB A,#5
        0x2A05,                  // AND A,#5
        0x1A05,                  // OR A,#5
        0x1D05,                  // XOR A,#5
        0x0605,                  // CMPRS A,#5
        0x3000 | 3 << 8 | 0x05,  // B0MOV Z,#5: Z is register 0x83
        0x2D01,                  // MOV A,#1
        0x2D02,                  // MOV A,#2
        0x1403,                  // ADD A,#3
        0x2D02,                  // MOV A,#2
        0x2D04,                  // MOV A,#4
        0x0000,                  // nothing after the last instruction
    };
    EXPECT_EQ(BuiltWords("IMMNAME", source, expected.size()), expected);
}

TEST_F(InstructionWords, AStatementOutsideTheSyntaxFailsTheBuild)
{
    WriteFileBytes(Work("BAD.ASM"), "        CHIP    QL3P7077\n        NOP\n        RET     A\n        B0MOV   0x88, #5\n");
    const ProgramRun run = program.Run({"/a", "BAD.ASM"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_NE(run.exitCode, 0);
    const std::string err = ReadFileBytes(Work("BAD.ERR"));
    EXPECT_NE(err.find("BAD.ASM(3) : error : Syntax error happen !!!"), std::string::npos) << err;
    // 0x88 is no register that B0MOV M,#I can write: the range of the form's register item is named.
    EXPECT_NE(err.find("BAD.ASM(4) : error : The value must limit 0x80 - 0x87 !!!"), std::string::npos) << err;
    EXPECT_EQ(err.find("Success"), std::string::npos) << err;
}

}  // namespace
