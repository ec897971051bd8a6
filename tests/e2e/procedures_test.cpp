// `k7asm /a` on sources with procedures: the example examples/PROCS7077.ASM builds and its RAM is given out by the
// call tree; calls load their arguments, call and copy reference parameters back; bad procedure statements fail
// the build with their messages.
//
// Word layouts used below: MOV A,M 0x1E00 + M, MOV M,A 0x1F00 + M, MOV A,#I 0x2D00 + I, ADD A,M 0x1200 + M,
// RET 0x0E00, RETI 0x0F00, PUSH 0x0400, POP 0x0500, JMP 0x8000 + address, CALL 0xC000 + address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/words_fixture.h"
#include "support/param_names.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace {

constexpr uint16_t kRet = 0x0E00;
constexpr uint16_t MovAM(uint16_t m) { return static_cast<uint16_t>(0x1E00 + m); }
constexpr uint16_t MovMA(uint16_t m) { return static_cast<uint16_t>(0x1F00 + m); }
constexpr uint16_t MovAI(uint16_t i) { return static_cast<uint16_t>(0x2D00 + i); }
constexpr uint16_t Call(uint16_t a) { return static_cast<uint16_t>(0xC000 + a); }
constexpr uint16_t Jmp(uint16_t a) { return static_cast<uint16_t>(0x8000 + a); }

class ProcedureExample : public ProgramFolderTest {
protected:
    ProcedureExample() { program.FreeReservedWords("QL3P7077"); }
};

// The RAM of the example, by the allocation's rules (no .DATA: the data start is 0):
//   globals from 0: Total = 0x00; G = 1; the main code has no block-local frame, so L = 1.
//   Procedures in order of declaration: Pulse 1 (its prototype comes first), Add2 2, Scale 3. Frames: Add2 and
//   Scale one BYTE local each, Pulse none. Every base gets G: Pulse 1, Add2 2, Scale 2.
//   Pulse calls nothing: len = 1, high water 2. Add2 calls nothing: sum = base - offset 1 = 1, x = 2, y = 3, p = 4;
//   its caller Scale called it with the frame holding twice (1 byte): Scale's base = max(2, 4 + 1) = 5, and
//   Scale is ready: twice = 4, n = 5, acc = 6, high water 7.
//   The local area runs from G = 1 to 7 - 1 = 6.
// (Pulse runs in the interrupt: the call-depth analysis marks it, which moves it to an area above 6.)
TEST_F(ProcedureExample, BuildsAndPlacesTheVariablesByTheCallTree)
{
    WriteFileBytes(Work("PROCS7077.ASM"), ReadFileBytes(std::string(K7_SOURCE_DIR) + "/examples/PROCS7077.ASM"));
    const ProgramRun run = program.Run({"/a", "PROCS7077.ASM"});
    ASSERT_FALSE(run.timedOut);
    const std::string err = ReadFileBytes(Work("PROCS7077.ERR"));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err << err;

    constexpr uint16_t total = 0x00, sum = 0x01, x = 0x02, y = 0x03, twice = 0x04, n = 0x05, acc = 0x06;
    constexpr uint16_t add2 = 14, scale = 18, pulse = 31, start = 33, mainLoop = 35;
    const std::vector<uint16_t> words = ProgramFileCodeWords(ReadFileBytes(Work("PROCS7077.QL3")), 43);
    ASSERT_EQ(words.size(), 43u);
    EXPECT_EQ(words[0], Jmp(start));
    const std::vector<uint16_t> isr(words.begin() + 8, words.begin() + 14);
    // PUSH; Pulse(#2): MOV A,#2, MOV len,A, CALL Pulse; POP; RETI. len's cell is checked apart (below).
    EXPECT_EQ(isr[0], 0x0400);
    EXPECT_EQ(isr[1], MovAI(2));
    EXPECT_EQ(isr[2] & 0xFF00, 0x1F00);
    EXPECT_EQ(isr[3], Call(pulse));
    EXPECT_EQ(isr[4], 0x0500);
    EXPECT_EQ(isr[5], 0x0F00);
    const std::vector<uint16_t> procedures(words.begin() + 14, words.begin() + 33);
    EXPECT_EQ(procedures, (std::vector<uint16_t>{
                              // Add2
                              MovAM(x), static_cast<uint16_t>(0x1200 + y), MovMA(sum), kRet,
                              // Scale: Add2(n, n); MOV twice,A; Add2(twice, acc); MOV acc,A; RET
                              MovAM(n), MovMA(x), MovAM(n), MovMA(y), Call(add2), MovMA(twice),
                              MovAM(twice), MovMA(x), MovAM(acc), MovMA(y), Call(add2), MovMA(acc), kRet,
                              // Pulse: MOV A,len (its cell below); RET
                              words[31], kRet}));
    EXPECT_EQ(words[31] & 0xFF00, 0x1E00);
    EXPECT_EQ(words[31] & 0xFF, isr[2] & 0xFF) << "the interrupt stores into the cell that Pulse reads";
    const std::vector<uint16_t> main(words.begin() + 33, words.end());
    EXPECT_EQ(main, (std::vector<uint16_t>{MovAI(0), MovMA(total),
                                           // Scale(#3, Total): n = 3, acc = Total, CALL, Total = acc
                                           MovAI(3), MovMA(n), MovAM(total), MovMA(acc), Call(scale), MovAM(acc),
                                           MovMA(total), Jmp(mainLoop)}));

    EXPECT_NE(err.find("Use global variable from 0x0000 to 0x0000 .."), std::string::npos) << err;
    EXPECT_NE(err.find("Use local variable from 0x0001 to 0x0006 .."), std::string::npos) << err;
}

// ---- calls ------------------------------------------------------------------------------------------------------

class ProcedureWords : public WordsFixture {};

TEST_P(ProcedureWords, AssembleToTheseWords)
{
    ExpectTheCaseWords();
}

// f's parameters: p by value, q by reference with the RAM default RAMX, a data label at 0x00 (the data segment
// then ends at 1, the data start of the allocation); v is a typed global at 0x01, p and q follow at 0x02 and
// 0x03 (f calls nothing). f is 3 words long: MOV A,p; MOV A,q; RET. The call starts at 3.
INSTANTIATE_TEST_SUITE_P(
    Calls, ProcedureWords,
    ::testing::Values(
        WordsCase{"ImmediateAndReferenceArguments",
                  "        .DATA\nRAMX    DS      1\n        .CODE\nBYTE v\nf       PROC    p, &q = RAMX\n"
                  "        MOV A, p\n        MOV A, q\n        ENDP\n        f(#5, v)\n        MOV v, A\n",
                  {MovAM(0x02), MovAM(0x03), kRet, MovAI(5), MovMA(0x02), MovAM(0x01), MovMA(0x03), Call(0),
                   MovAM(0x03), MovMA(0x01), MovMA(0x01)}},
        WordsCase{"TheReferenceTakesItsDefault",
                  "        .DATA\nRAMX    DS      1\n        .CODE\nBYTE v\nf       PROC    p, &q = RAMX\n"
                  "        MOV A, p\n        MOV A, q\n        ENDP\n        f(#5)\n        MOV v, A\n",
                  {MovAM(0x02), MovAM(0x03), kRet, MovAI(5), MovMA(0x02), MovAM(0x00), MovMA(0x03), Call(0),
                   MovAM(0x03), MovMA(0x00), MovMA(0x01)}},
        WordsCase{"ImmediateDefault", "g       PROC    x = #7\n        MOV A, x\n        ENDP\n        g()\n",
                  {MovAM(0x00), kRet, MovAI(7), MovMA(0x00), Call(0)}},
        // A default named by EQU is a RAM register: the call without an argument loads it (MOV A,0x32).
        WordsCase{"RegisterDefaultNamedByEqu",
                  "RAMY    EQU     0x32\ng       PROC    x = RAMY\n        MOV A, x\n        ENDP\n        g()\n",
                  {MovAM(0x00), kRet, MovAM(0x32), MovMA(0x00), Call(0)}},
        WordsCase{"NameEndp", "Fn2     PROC\n        NOP\nFn2     ENDP\n        Fn2()\n", {0x0000, kRet, Call(0)}},
        // .ROM is a code segment: PROC may open a procedure there (.ROM and .CODE share the code position).
        WordsCase{"ProcOpenedInTheRom",
                  "        .ROM\nf       PROC\n        .CODE\n        NOP\n        ENDP\n        f()\n",
                  {0x0000, kRet, Call(0)}},
        WordsCase{"CallThroughAPrototype",
                  "void    k(BYTE p)\n        k(#1)\nk       PROC    p\n        MOV A, p\n        ENDP\n",
                  {MovAI(1), MovMA(0x00), Call(3), MovAM(0x00), kRet}},
        // ENDP after the chip's own transfers: Pa at 0: JMP 0. Pb at 1: RETI. Pc at 2: RET. Pd at 3: CMPRS A,#1
        // (0x0601), JMP 3 (which the CMPRS may skip), and the added RET. Pe at 6: NOP and the added RET. The calls
        // follow at 8.
        WordsCase{"EndpAfterTheChipsOwnTransfers",
                  "Pa      PROC\nLa:     JMP     La\n        ENDP\nPb      PROC\n        RETI\n        ENDP\n"
                  "Pc      PROC\n        RET\n        ENDP\n"
                  "Pd      PROC\nLd:     CMPRS   A, #1\n        JMP     Ld\n        ENDP\n"
                  "Pe      PROC\n        NOP\n        ENDP\n"
                  "        Pa()\n        Pb()\n        Pc()\n        Pd()\n        Pe()\n",
                  {Jmp(0), 0x0F00, kRet, 0x0601, Jmp(3), kRet, 0x0000, kRet, Call(0), Call(1), Call(2), Call(3),
                   Call(6)}}),
    CaseNamed());

// ENDP adds RET after an ordinary word, and nothing after an unconditional jump: here the PIC-style GOTO (the
// chip's own JMP, RET and RETI are in the table of words above).
TEST_F(ProcedureExample, EndpAddsRetOnlyAfterAnOrdinaryWord)
{
    WriteFileBytes(Work("J.ASM"), "        CHIP    QL3P7077, PIC\n"
                                  "Fn1     PROC\nL1:     GOTO    L1\n        ENDP\n"
                                  "Fn2     PROC\n        NOP\n        ENDP\n"
                                  "        Fn1()\n        Fn2()\n");
    const ProgramRun run = program.Run({"/a", "J.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err << ReadFileBytes(Work("J.ERR"));
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("J.QL3")), 5),
              (std::vector<uint16_t>{Jmp(0), 0x0000, kRet, Call(0), Call(1)}));
}

class ProcedureMessages : public BuildMessageFixture {};

TEST_P(ProcedureMessages, FailTheBuildAtTheirLine)
{
    ExpectTheCaseMessage();
}

INSTANTIATE_TEST_SUITE_P(
    All, ProcedureMessages,
    ::testing::Values(
        BuildMessageCase{"TooManyArguments",
                         "f       PROC    p\n        MOV A, p\n        ENDP\n        f(#1, #2, #3)\n",
                         "M.ASM(5) : error : The parameter is not match to the PROC"},
        BuildMessageCase{"MissingArgumentWithoutDefault", "f       PROC    p\n        MOV A, p\n        ENDP\n"
                                                          "        f()\n",
                         "M.ASM(5) : error : The parameter is not match to the PROC"},
        BuildMessageCase{"ExternThenProcOfAnotherType",
                         "EXTERN PROC f(BYTE, WORD)\nf       PROC    p, q\n        MOV A, p\n        MOV A, q\n"
                         "        ENDP\n        f(#1, #2)\n",
                         "M.ASM(2) : error : second ASM linkage of overloaded function not allowed : parameter 2"},
        BuildMessageCase{"ProcLeftOpen", "f       PROC\n        NOP\n", "M.ASM(2) : error : The PROC 'f' loss ENDP !!"},
        // A procedure cannot end on a conditional skip: there is no word for it to skip.
        BuildMessageCase{"EndAfterASkip", "f       PROC\n        INCMS   20H\n        ENDP\n        f()\n",
                         "M.ASM(4) : error : The command can't be used at logic boundary"},
        BuildMessageCase{"ProcInsideProc", "f       PROC\ng       PROC\n        ENDP\n",
                         "M.ASM(3) : error : The PROC not be ended, stop compile !!!"},
        BuildMessageCase{"ProcOutsideTheCode", "        .DATA\nf       PROC\n",
                         "M.ASM(3) : error : The command only be accessed At .CODE segment !!!"},
        BuildMessageCase{"EndpOfAnotherProc", "f       PROC\n        ENDP\ng       PROC\nf       ENDP\n",
                         "M.ASM(5) : error : The ENDP not match to the PROC !!!"},
        BuildMessageCase{"PointerParameterInAPrototype", "void    f(BYTE *p)\n",
                         "M.ASM(2) : error : A '*' parameter is not supported in a procedure declaration"},
        BuildMessageCase{"ImmediateDefaultOfAReference", "f       PROC    &p = #1\n        ENDP\n",
                         "M.ASM(2) : error : The reference parameter can't use immediate default !!!"},
        BuildMessageCase{"UsedExternNeverDefined", "        JMP     8\n        ORG     8\nEXTERN PROC q(BYTE)\n        q(#1)\n",
                         "error : unresolved external symbol : q"},
        // The main code calls LA rather than running into it: the call graph then holds LA's calls as its own.
        BuildMessageCase{"CallLoop",
                         "        JMP     start\n        ORG     10H\nvoid    LA(BYTE x)\nvoid    LB(BYTE y)\nLA      PROC    x\n        LB(x)\n        ENDP\n"
                         "LB      PROC    y\n        LA(y)\n        ENDP\nstart:  LA(#1)\n",
                         "error : Find loop call : LA -> LB"},
        // The immediate 0AFh is refused alike in a call's loading of an argument and in the instruction written
        // by hand (the emulator board's version is not known here).
        BuildMessageCase{"ImmediateAfInACall", "f       PROC    p\n        MOV A, p\n        ENDP\n        f(#0xAF)\n",
                         "M.ASM(5) : error : Instant addressing mode can not use #0AFh, please call QUELT FAE"},
        BuildMessageCase{"ImmediateAfByHand", "        MOV     A, #0xAF\n",
                         "M.ASM(2) : error : Instant addressing mode can not use #0AFh, please call QUELT FAE"},
        BuildMessageCase{"ImmediateAfInCmprs", "        CMPRS   A, #0AFH\n        NOP\n",
                         "M.ASM(2) : error : Instant addressing mode can not use #0AFh, please call QUELT FAE"},
        BuildMessageCase{"MoreVariablesThanRam", "        JMP     8\n        ORG     8\nBYTE big[500]\n        MOV A, big\n",
                         "M.ASM(4) : error : The variable big needs RAM up to 0x01F3, beyond the chip's RAM"}),
    CaseNamed());

}  // namespace
