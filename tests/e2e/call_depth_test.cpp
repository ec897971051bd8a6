// `k7asm /a` with CALL_CHECK set: the call graph and call-depth analysis of a finished program, read from the
// message file NAME.ERR.
//
// Each case's lines follow a CHIP QL3P7077 line (line 1), so the first body line is line 2. The words come from the
// native instruction set: NOP and the ordinary instructions 1 cycle, CMPRS a skip (the next word may be skipped),
// RET and RETI returns, JMP and CALL with their 14-bit targets. Words 4-7 are freed, so that the reserved test
// words do not stand between the entries.
//
// What the analysis writes (derived by hand for each case):
// - "%s : call %d level : " with "Main Stack" (at the line of address 0) or "Interrupt Stack" (at the line of
//   address 8) and the entry's level - 1, where a routine's level is 1 + the largest level of the routines it
//   calls; a plain message, or an error when the stack level (level - 1 for the main program, level for the
//   interrupt routine) exceeds the chip's 8 levels;
// - the deepest chain " -> Go 0x%X -> Call 0x%X" (calling address, routine address), printed as lines of ten
//   blanks and the text, broken before each "->" at or after its 40th character;
// - "%s %d cycles at interrupt routine": "Need" (or "Over" when a loop was met) and 3 + the longest path's cycles
//   (1 per ordinary word or skip, 2 per call, return and unconditional jump, 2 for a conditional jump taken and 1
//   for one not taken);
// - "Find call loop :" at the loop's routine, then the loop path "-> %04X:Call (%04X)" in the same broken lines;
// - warnings "The code never be used. 0x%X to 0x%X" (not for a run that starts at 4), "No find interrupt-routine
//   at ORG 8"; errors "Jmp/Call to undef space" at the jump or call, "Loss following code at here" at the last
//   word before the flow runs out of code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/words_fixture.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace {

struct CallDepthCase {
    const char* name;
    std::string body;                   // the lines after the CHIP line
    const char* callCheck;              // the CALL_CHECK setting
    bool succeeds;                      // the build's result
    std::vector<std::string> sequence;  // message-file lines that must follow one another
    std::vector<std::string> absent;    // texts that no line may contain
    std::vector<std::string> present = {};  // texts that some line must contain
};

std::ostream& operator<<(std::ostream& os, const CallDepthCase& c) { return os << c.name; }

// s1 calls s2, ..., s7 calls s8; s8 returns: eight routines nested eight deep from 20H.
const std::string kEightNested =
    "        ORG     20H\n"
    "s1:     CALL    s2\n"   // 20
    "        RET\n"
    "s2:     CALL    s3\n"   // 22
    "        RET\n"
    "s3:     CALL    s4\n"   // 24
    "        RET\n"
    "s4:     CALL    s5\n"   // 26
    "        RET\n"
    "s5:     CALL    s6\n"   // 28
    "        RET\n"
    "s6:     CALL    s7\n"   // 2A
    "        RET\n"
    "s7:     CALL    s8\n"   // 2C
    "        RET\n"
    "s8:     RET\n";         // 2E

// Routine A (12H) calls B (14H) and B calls A; the main program at 10H calls A.
const std::string kCallLoop =
    "        ORG     0\n"
    "        JMP     start\n"     // 0
    "        ORG     10H\n"
    "start:  CALL    subA\n"      // 10
    "        JMP     start\n"     // 11
    "subA:   CALL    subB\n"      // 12, line 7
    "        RET\n"               // 13
    "subB:   CALL    subA\n"      // 14
    "        RET\n";              // 15

// The chain of the eight nested routines below a call at 10H, two go/call pairs a line.
const std::vector<std::string> kChainFromTen = {
    "           -> Go 0x10 -> Call 0x20 -> Go 0x20 -> Call 0x22 ",
    "          -> Go 0x22 -> Call 0x24 -> Go 0x24 -> Call 0x26 ",
    "          -> Go 0x26 -> Call 0x28 -> Go 0x28 -> Call 0x2A ",
    "          -> Go 0x2A -> Call 0x2C -> Go 0x2C -> Call 0x2E",
};

std::string Repeat(const std::string& line, int times)
{
    std::string s;
    for (int k = 0; k < times; ++k)
        s += line;
    return s;
}

std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// An interrupt routine of 30 if-blocks: CMPRS (1), JMP to the else part (taken 2, not taken 1), then a NOP and a
// JMP over the else part (1 + 2), else three NOPs (3). The longest way through a block is the else part: 1 + 2 +
// 3 = 6 cycles; 30 blocks and the RETI: 180 + 2, with the entry's 3: 185.
std::string ThirtyIfBlocks()
{
    std::string s = "        ORG     0\n        JMP     start\n        ORG     8\n";
    for (int k = 0; k < 30; ++k) {
        const std::string n = std::to_string(k);
        s += "        CMPRS   A, #1\n"
             "        JMP     else" + n + "\n"
             "        NOP\n"
             "        JMP     end" + n + "\n"
             "else" + n + ":  NOP\n"
             "        NOP\n"
             "        NOP\n"
             "end" + n + ":\n";
    }
    s += "        RETI\nstart:  JMP     start\n";
    return s;
}

const CallDepthCase kCases[] = {
    {"CallLoopIsAnErrorWithItsPath", kCallLoop, "Enable", false,
     {"M.ASM(7) : error : Find call loop :", "          -> 0010:Call (0012) -> 0012:Call (0014) ",
      "          -> 0014:Call (0012)"},
     {"cycles at interrupt routine", "Main Stack"}},
    {"CallCheckDisableReportsNothing", kCallLoop, "Disable", true, {},
     {"Find call loop", "No find interrupt-routine", "Main Stack", "never be used"}},
    {"UnreachedCodeAtFourIsNotReported",
     "        ORG     0\n        JMP     start\n        ORG     4\n        NOP\n        NOP\n"
     "        ORG     10H\nstart:  JMP     start\n",
     "Enable", true,
     {"M.ASM(3) : message : Main Stack : call 0 level : "}, {"never be used"}},
    // The run from 5 goes on over the empty addresses up to the reached code at 10H; it names its last word.
    {"UnreachedCodeAtFiveIsReported",
     "        ORG     0\n        JMP     start\n        ORG     5\n        NOP\n        NOP\n"
     "        ORG     10H\nstart:  JMP     start\n",
     "Enable", true, {"M.ASM(5) : warning : The code never be used. 0x5 to 0x6"}, {}},
    {"NoInterruptRoutineIsAWarning",
     "        ORG     0\nstart:  JMP     start\n", "Enable", true,
     {"M.ASM(3) : message : Main Stack : call 0 level : "}, {"cycles at interrupt routine", "(0) : warning"},
     {"warning : No find interrupt-routine at ORG 8"}},
    // Levels: s8 1 ... s1 8, the main program 9: call level 8, stack level 8 of 8.
    {"EightNestedCallsInTheMainProgramFit",
     "        ORG     0\n        JMP     start\n        ORG     8\n        RETI\n        ORG     10H\n"
     "start:  CALL    s1\n        JMP     start\n" + kEightNested,
     "Enable", true, Join({"M.ASM(3) : message : Main Stack : call 8 level : "}, kChainFromTen),
     {"Jmp/Call", "never be used", "Loss following"}},
    // The same depth under the interrupt entry is stack level 9: an error. The cycles: CALL 2, s1 to s7 a CALL
    // and a RET each (28), s8 a RET (2), the RETI 2, and the entry's 3: 37.
    {"EightNestedCallsInTheInterruptOverflow",
     "        ORG     0\n        JMP     start\n        ORG     8\n        CALL    s1\n        RETI\n"
     "        ORG     10H\nstart:  JMP     start\n" + kEightNested,
     "Enable", false,
     {"Need 37 cycles at interrupt routine", "M.ASM(5) : error : Interrupt Stack : call 8 level : ",
      "           -> Go 0x8 -> Call 0x20 -> Go 0x20 -> Call 0x22 ", kChainFromTen[1], kChainFromTen[2],
      kChainFromTen[3]},
     {}},
    {"TenOrdinaryWordsAndAReturnNeedFifteenCycles",
     "        ORG     0\n        JMP     start\n        ORG     8\n" + Repeat("        NOP\n", 10) +
         "        RETI\n        ORG     20H\nstart:  JMP     start\n",
     "Enable", true, {"Need 15 cycles at interrupt routine"}, {}},
    // CMPRS 1, the RETI it may skip 1, NOP 1, RETI 2, and 3.
    {"ASkipBeforeAReturnLetsTheFlowGoOn",
     "        ORG     0\n        JMP     start\n        ORG     8\n        CMPRS   A, #1\n        RETI\n"
     "        NOP\n        RETI\n        ORG     20H\nstart:  JMP     start\n",
     "Enable", true, {"Need 8 cycles at interrupt routine"}, {"never be used"}},
    // A (20H) called twice, B (22H) below it: 3 + 2 * (CALL 2 + A: CALL 2, B's RET 2, RET 2) + RETI 2 = 21.
    {"NestedAndRepeatedCallsAreNoLoop",
     "        ORG     0\n        JMP     start\n        ORG     8\n        CALL    subA\n        CALL    subA\n"
     "        RETI\n        ORG     20H\nsubA:   CALL    subB\n        RET\nsubB:   RET\nstart:  JMP     start\n",
     "Enable", true, {"Need 21 cycles at interrupt routine"}, {"Over"}},
    // NOP 1 and the JMP back 2, then the loop: 3 + 3.
    {"ALoopInTheInterruptRoutineIsOver",
     "        ORG     0\n        JMP     start\n        ORG     8\nback:   NOP\n        JMP     back\n"
     "        ORG     20H\nstart:  JMP     start\n",
     "Enable", true, {"Over 6 cycles at interrupt routine"}, {}},
    {"ThirtyIfBlocksAreCountedOnce", ThirtyIfBlocks(), "Enable", true, {"Need 185 cycles at interrupt routine"},
     {}},
    // B (10H) jumps to 11H and back, and A (20H) jumps into that round, whose words are both B's: A's trace must
    // end. Levels: A and B 1, the main program 2; the walk takes the newest call first (A, called at 1).
    {"FlowRoundAnotherRoutinesWordsEnds",
     "        ORG     0\n        CALL    10H\n        CALL    20H\nhere:   JMP     here\n"
     "        ORG     10H\n        JMP     11H\n        JMP     10H\n        ORG     20H\n        JMP     11H\n",
     "Enable", true, {"M.ASM(3) : message : Main Stack : call 1 level : ", "           -> Go 0x1 -> Call 0x20"}, {}},
    // The chip's code-size limit is 0FF0H (USER_ROM_SIZE): a target there holds no code for the analysis.
    {"ACallPastTheCodeSizeIsNoCode",
     "        ORG     0\n        JMP     start\n        ORG     10H\nstart:  CALL    0FF8H\n        JMP     start\n",
     "Enable", false, {"M.ASM(5) : error : Jmp/Call to undef space"}, {}},
    {"FlowIntoTheCodeSizeLimitRunsOutOfCode",
     "        ORG     0\n        JMP     start\n        ORG     0FEFH\nstart:  NOP\n", "Enable", false,
     {"M.ASM(5) : error : Loss following code at here"}, {}},
    {"AJumpToAnEmptyAddressIsNoCode",
     "        ORG     0\n        JMP     start\n        ORG     10H\nstart:  JMP     40H\n", "Enable", false,
     {"M.ASM(5) : error : Jmp/Call to undef space"}, {}},
};

// Each case writes the settings its run reads before the run.
class CallDepth : public FreedWordsProgramFolderTest, public ::testing::WithParamInterface<CallDepthCase> {};

TEST_P(CallDepth, TheMessageFileSaysWhatTheAnalysisFound)
{
    const CallDepthCase& c = GetParam();
    WriteFileBytes(program().folder() + "/K7ASM.INI", std::string("[WARNING]\nCALL_CHECK=") + c.callCheck + "\n");
    WriteFileBytes(Work("M.ASM"), WithOptionBlockAtTheEnd("        CHIP    QL3P7077\n" + std::string(c.body)));
    const ProgramRun run = Run({"/a", "M.ASM"});
    ASSERT_FALSE(run.timedOut);
    const std::string err = ReadFileBytes(Work("M.ERR"));
    EXPECT_EQ(run.exitCode == 0, c.succeeds) << err << run.out << run.err;
    const std::vector<std::string> lines = TextLines(err);
    if (!c.sequence.empty()) {
        auto at = std::search(lines.begin(), lines.end(), c.sequence.begin(), c.sequence.end());
        EXPECT_NE(at, lines.end()) << err;
    }
    for (const std::string& text : c.present)
        EXPECT_NE(err.find(text), std::string::npos) << text << "\n" << err;
    for (const std::string& text : c.absent)
        EXPECT_EQ(err.find(text), std::string::npos) << text << "\n" << err;
}

INSTANTIATE_TEST_SUITE_P(Cases, CallDepth, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The procedure example: its interrupt routine (word 8) calls Pulse, so Pulse's parameter gets the interrupt area
// above the main program's procedures, whose cells end at 6 (see procedures_test.cpp): 7. The call graph is
// collected for the allocation whatever CALL_CHECK says; only the analysis's own reports depend on it.
class CallGraphForTheAllocation : public ProgramFolderTest, public ::testing::WithParamInterface<const char*> {
protected:
    CallGraphForTheAllocation() { program.FreeReservedWords("QL3P7077"); }
};

TEST_P(CallGraphForTheAllocation, TheInterruptProcedureGetsTheInterruptArea)
{
    WriteFileBytes(program.folder() + "/K7ASM.INI", std::string("[WARNING]\nCALL_CHECK=") + GetParam() + "\n");
    WriteFileBytes(Work("PROCS7077.ASM"), ReadFileBytes(std::string(K7_SOURCE_DIR) + "/examples/PROCS7077.ASM"));
    const ProgramRun run = program.Run({"/a", "PROCS7077.ASM"});
    ASSERT_FALSE(run.timedOut);
    const std::string err = ReadFileBytes(Work("PROCS7077.ERR"));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err << err;
    EXPECT_NE(err.find("Use local variable from 0x0001 to 0x0006 .."), std::string::npos) << err;
    EXPECT_NE(err.find("Use interrupt variable from 0x0007 to 0x0007 .."), std::string::npos) << err;
    EXPECT_EQ(err.find("Main Stack") != std::string::npos, std::string(GetParam()) == "Enable") << err;
}

INSTANTIATE_TEST_SUITE_P(Settings, CallGraphForTheAllocation, ::testing::Values("Enable", "Disable", "Once"));

}  // namespace
