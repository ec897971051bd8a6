// `k7asm /a` on QL3P7077 sources that use labels before they are defined: the words are emitted with the
// operand's constant part and patched when the label arrives, and a label whose value does not fit the field
// fails the build at the line that used it.
//
// The expected words follow the native word layouts: JMP and CALL are the opcode with the 14-bit target in bits
// 0-13 (JMP 0x8000, CALL 0xC000); MOV A,#I is 0x2D00 and SUB A,#I 0x2400 with the byte in bits 0-7; B0MOV M,#I
// is 0x3000 with the register's place in 0x80-0x87 in bits 8-10; NOP 0x0000, RET 0x0E00.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/test_files.h"

namespace {

class ForwardReferences : public ProgramFolderTest {
protected:
    // These tests are about the words the statements assemble to from address 0, not the chip's reserved words.
    ForwardReferences() { program.FreeReservedWords("QL3P7077"); }
};

TEST_F(ForwardReferences, JumpsCallsImmediatesAndAnonymousLabelsArePatched)
{
    const std::string source =
        "        CHIP    QL3P7077\n"
        "        JMP     later       ; 0\n"
        "        CALL    later       ; 1\n"
        "        JMP     @F          ; 2: the next @@:, at 5\n"
        "        CALL    later+1     ; 3\n"
        "        MOV     A, #later   ; 4\n"
        "@@:     NOP                 ; 5\n"
        "        JMP     @F          ; 6: the @@: at 8\n"
        "later:  RET                 ; 7\n"
        "@@:     RET                 ; 8\n"
        "        JMP     @B          ; 9\n";
    WriteFileBytes(Work("FWD.ASM"), source);
    const ProgramRun run = program.Run({"/a", "FWD.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    const std::vector<uint16_t> expected = {
        0x8000 | 7,  // JMP later
        0xC000 | 7,  // CALL later
        0x8000 | 5,  // JMP @F
        0xC000 | 8,  // CALL later+1
        0x2D00 | 7,  // MOV A,#later
        0x0000,      // NOP
        0x8000 | 8,  // JMP @F
        0x0E00,      // RET
        0x0E00,      // RET
        0x8000 | 8,  // JMP @B
        0x0000,      // nothing after the last instruction
    };
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("FWD.QL3")), expected.size()), expected);
    EXPECT_NE(ReadFileBytes(Work("FWD.ERR")).find("Success"), std::string::npos);
}

TEST_F(ForwardReferences, TheSameOperandBeforeAndAfterItsLabelGivesTheSameWord)
{
    // `mid` is word 3; each operand is written once before it and once after it.
    const std::string source =
        "        CHIP    QL3P7077\n"
        "        JMP     mid+1           ; 0\n"
        "        MOV     A, #mid+0x10    ; 1\n"
        "        B0MOV   X, #mid         ; 2\n"
        "mid:    NOP                     ; 3\n"
        "        JMP     mid+1           ; 4\n"
        "        MOV     A, #mid+0x10    ; 5\n"
        "        B0MOV   X, #mid         ; 6\n";
    WriteFileBytes(Work("BOTH.ASM"), source);
    const ProgramRun run = program.Run({"/a", "BOTH.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<uint16_t> once = {
        0x8000 | 4,             // JMP mid+1
        0x2D00 | 0x13,          // MOV A,#mid+0x10
        0x3000 | 5 << 8 | 3,    // B0MOV X,#mid: X (0x85) by its place in 0x80-0x87, then the immediate
    };
    std::vector<uint16_t> expected = once;
    expected.push_back(0x0000);  // NOP
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("BOTH.QL3")), expected.size()), expected);
}

// An attribute suffix takes a part of the label's value: $H bits 8-15, $L bits 0-7, $M bits 16-23 (the chip's
// suffix rows). Written before the label, the word is patched with that part when the label arrives, as the word
// written after it holds it at once.
struct SuffixCase {
    const char* statement;
    uint16_t word;
};

constexpr uint32_t kSuffixLabel = 0x1A5;

const SuffixCase kSuffixCases[] = {
    {"MOV A, #later$H", 0x2D00 | (kSuffixLabel >> 8 & 0xFF)},
    {"MOV A, #later$L", 0x2D00 | (kSuffixLabel & 0xFF)},
    {"MOV A, #later$M", 0x2D00 | (kSuffixLabel >> 16 & 0xFF)},
    {"MOV A, #later$h", 0x2D00 | (kSuffixLabel >> 8 & 0xFF)},  // the letter in either case
    {"B0MOV Y, #later$H", 0x3000 | 4 << 8 | (kSuffixLabel >> 8 & 0xFF)},  // Y is 0x84: place 4 of 0x80-0x87
    {"B0MOV Z, #later$L", 0x3000 | 3 << 8 | (kSuffixLabel & 0xFF)},       // Z is 0x83
    {"SUB A, #later$L", 0x2400 | (kSuffixLabel & 0xFF)},
};

TEST_F(ForwardReferences, AnAttributeSuffixGivesTheSameWordBeforeAndAfterItsLabel)
{
    std::string source = "        CHIP    QL3P7077\n";
    std::vector<uint16_t> expected;
    for (const SuffixCase& c : kSuffixCases) {
        source += std::string("        ") + c.statement + "\n";
        expected.push_back(c.word);
    }
    while (expected.size() < kSuffixLabel) {
        source += "        NOP\n";
        expected.push_back(0x0000);
    }
    source += "later:  NOP\n";
    expected.push_back(0x0000);
    for (const SuffixCase& c : kSuffixCases) {
        source += std::string("        ") + c.statement + "\n";
        expected.push_back(c.word);
    }
    WriteFileBytes(Work("SUFFIX.ASM"), source);
    const ProgramRun run = program.Run({"/a", "SUFFIX.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<uint16_t> words = ProgramFileCodeWords(ReadFileBytes(Work("SUFFIX.QL3")), expected.size());
    ASSERT_EQ(words.size(), expected.size());
    const std::size_t after = kSuffixLabel + 1;
    for (std::size_t i = 0; i < std::size(kSuffixCases); ++i) {
        EXPECT_EQ(words[i], expected[i]) << "before the label: " << kSuffixCases[i].statement;
        EXPECT_EQ(words[after + i], expected[after + i]) << "after the label: " << kSuffixCases[i].statement;
    }
    EXPECT_EQ(words, expected);
}

TEST_F(ForwardReferences, AnImmediateThatOverflowsIsRefusedBeforeAndAfterItsLabel)
{
    // `far` lands at 0x20: far+0xF0 is 0x110, which the 8-bit immediate cannot hold, written before the label as
    // after it (before it, the word holds 0xF0 until the label arrives, and the sum must not reach the opcode).
    std::string source =
        "        CHIP    QL3P7077\n"
        "        MOV     A, #far+0xF0\n";
    for (int i = 1; i < 0x20; ++i)
        source += "        NOP\n";
    source += "far:    MOV     A, #far+0xF0\n";
    WriteFileBytes(Work("OVER.ASM"), source);
    const ProgramRun run = program.Run({"/a", "OVER.ASM"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_NE(run.exitCode, 0) << run.out << run.err;
    const std::string err = ReadFileBytes(Work("OVER.ERR"));
    EXPECT_NE(err.find("OVER.ASM(2) : error : The value over range !!!"), std::string::npos) << err;
    EXPECT_NE(err.find("OVER.ASM(34) : error : The value over range !!!"), std::string::npos) << err;
}

TEST_F(ForwardReferences, ALabelThatDoesNotFitItsFieldFailsTheBuildAtItsUse)
{
    // `far` lands at 0x101: too big for the 8-bit immediate that used it on line 3.
    std::string source =
        "        CHIP    QL3P7077\n"
        "        NOP\n"
        "        MOV     A, #far\n";
    for (int i = 0; i < 0xFF; ++i)
        source += "        NOP\n";
    source += "far:    RET\n";
    WriteFileBytes(Work("FAR.ASM"), source);
    const ProgramRun run = program.Run({"/a", "FAR.ASM"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_NE(run.exitCode, 0) << run.out << run.err;
    const std::string err = ReadFileBytes(Work("FAR.ERR"));
    EXPECT_NE(err.find("FAR.ASM(3) : error : The value over range !!!"), std::string::npos) << err;
    EXPECT_EQ(err.find("Success"), std::string::npos) << err;
}

}  // namespace
