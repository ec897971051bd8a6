// Execution of single program words: each case places one word at address 0, sets A, the flags and the operand
// cell, steps once and checks A, the cell, the flags, the PC and the cycles. Further tests cover control flow,
// the stack, interrupts, MOVC, the hard and soft errors, the debug words, the services execution calls into, and
// the wide core.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_exec_fixture.h"
#include "support/sim_test_host.h"

namespace {

constexpr uint32_t kZ = 1, kDC = 2, kC = 4;
constexpr uint32_t kM = 0x20;  // the operand cell of the cases (bank 0 RAM)

struct StepCase {
    const char* name;
    uint16_t word;
    uint32_t a;
    uint32_t flags;
    uint32_t m;
    uint32_t expectA;
    uint32_t expectM;
    uint32_t expectFlags;
    uint32_t expectPc;
    uint32_t expectCycles;
};

std::string Describe(const StepCase& c)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s (word %04X)", c.name, c.word);
    return text;
}

class SimStepTest : public SimExecFixture {
protected:
    void RunCases(const std::vector<StepCase>& cases)
    {
        for (const StepCase& c : cases) {
            SCOPED_TRACE(Describe(c));
            ResetChip();
            Load({c.word});
            g_SimCpu.a = c.a;
            SetFlags(c.flags);
            g_SimRam[kM] = c.m;
            Step();
            EXPECT_EQ(g_SimCpu.a, c.expectA);
            EXPECT_EQ(Ram(kM), c.expectM);
            EXPECT_EQ(Flags(), c.expectFlags);
            EXPECT_EQ(g_SimCpu.pc, c.expectPc);
            EXPECT_EQ(g_SimCpu.cycleCount, c.expectCycles);
            // The page bits survive every flag update and bit 3 always reads 1.
            EXPECT_EQ(g_SimRam[kRegPflag] & 0xF8, 0xF8u);
            EXPECT_EQ(g_StopRequest.load(), 0);
        }
    }
};

TEST_F(SimStepTest, AddAndSubtract)
{
    RunCases({
        {"ADD A,#0FFh with A 1 wraps to 0 with every flag", 0x14FF, 0x01, 0, 0, 0x00, 0, kZ | kDC | kC, 1, 1},
        {"ADD A,M half carry only", 0x1220, 0x38, 0, 0x19, 0x51, 0x19, kDC, 1, 1},
        {"ADD A,M clears stale flags", 0x1220, 0x01, kZ | kDC | kC, 0x01, 0x02, 0x01, 0, 1, 1},
        {"ADD M,A carry into zero", 0x1320, 0x80, 0, 0x80, 0x80, 0x00, kZ | kC, 1, 1},
        {"B0ADD M,A half carry", 0x0320, 0x08, 0, 0x08, 0x08, 0x10, kDC, 1, 1},
        {"ADC A,M with carry in", 0x1020, 0x0F, kC, 0xF0, 0x00, 0xF0, kZ | kDC | kC, 1, 1},
        {"ADC A,M with carry in, no carry out", 0x1020, 0x10, kC, 0x20, 0x31, 0x20, 0, 1, 1},
        {"ADC M,A without carry in", 0x1120, 0x01, 0, 0xFF, 0x01, 0x00, kZ | kDC | kC, 1, 1},
        {"SUB A,M no borrow", 0x2220, 0x05, 0, 0x03, 0x02, 0x03, kC | kDC, 1, 1},
        {"SUB A,M borrow", 0x2220, 0x03, kC | kDC, 0x05, 0xFE, 0x05, 0, 1, 1},
        {"SUB A,#I half borrow", 0x2401, 0x10, 0, 0, 0x0F, 0, kC, 1, 1},
        {"SUB M,A stores A-M in M", 0x2320, 0x20, 0, 0x20, 0x20, 0x00, kZ | kDC | kC, 1, 1},
        {"SBC A,M 0-0 with borrow in", 0x2020, 0x00, 0, 0x00, 0xFF, 0x00, 0, 1, 1},
        {"SBC A,M without borrow in", 0x2020, 0x05, kC, 0x05, 0x00, 0x05, kZ | kDC | kC, 1, 1},
        {"SBC M,A with borrow in", 0x2120, 0x10, 0, 0x01, 0x10, 0x0E, kC, 1, 1},
    });
}

TEST_F(SimStepTest, LogicMovesAndExchanges)
{
    RunCases({
        {"AND A,M to zero keeps C and DC", 0x2820, 0xF0, kC | kDC, 0x0F, 0x00, 0x0F, kZ | kC | kDC, 1, 1},
        {"AND M,A clears Z", 0x2920, 0x3C, kZ, 0xF0, 0x3C, 0x30, 0, 1, 1},
        {"AND A,#I", 0x2A0F, 0x5A, 0, 0, 0x0A, 0, 0, 1, 1},
        {"OR A,M zero", 0x1820, 0x00, 0, 0x00, 0x00, 0x00, kZ, 1, 1},
        {"OR M,A", 0x1920, 0x0F, 0, 0xF0, 0x0F, 0xFF, 0, 1, 1},
        {"OR A,#I", 0x1A80, 0x01, 0, 0, 0x81, 0, 0, 1, 1},
        {"XOR A,M to zero", 0x1B20, 0xFF, 0, 0xFF, 0x00, 0xFF, kZ, 1, 1},
        {"XOR M,A", 0x1C20, 0x0F, 0, 0xFF, 0x0F, 0xF0, 0, 1, 1},
        {"XOR A,#I", 0x1DFF, 0x0F, kC, 0, 0xF0, 0, kC, 1, 1},
        {"MOV A,M of zero sets Z", 0x1E20, 0x55, 0, 0x00, 0x00, 0x00, kZ, 1, 1},
        {"MOV A,M clears Z", 0x1E20, 0x00, kZ, 0x42, 0x42, 0x42, 0, 1, 1},
        {"MOV M,A sets no flag", 0x1F20, 0x99, kZ | kC, 0x00, 0x99, 0x99, kZ | kC, 1, 1},
        {"MOV A,#0 sets no flag", 0x2D00, 0x12, 0, 0, 0x00, 0, 0, 1, 1},
        {"B0MOV A,M of zero", 0x2E20, 0x12, 0, 0x00, 0x00, 0x00, kZ, 1, 1},
        {"B0MOV M,A", 0x2F20, 0x07, 0, 0x00, 0x07, 0x07, 0, 1, 1},
        {"XCH A,M", 0x2C20, 0x11, kZ, 0x22, 0x22, 0x11, kZ, 1, 1},
        {"B0XCH A,M", 0x0220, 0x33, 0, 0x44, 0x44, 0x33, 0, 1, 1},
        {"CLR M sets no flag", 0x2B20, 0x01, 0, 0xAB, 0x01, 0x00, 0, 1, 1},
        {"SWAP M into A", 0x1720, 0x00, 0, 0x1E, 0xE1, 0x1E, 0, 1, 1},
        {"SWAPM M", 0x2720, 0x77, 0, 0x1E, 0x77, 0xE1, 0, 1, 1},
    });
}

TEST_F(SimStepTest, RotatesAndDecimalAdjust)
{
    RunCases({
        {"RRC M into A, bit 0 to C", 0x0820, 0x00, 0, 0x81, 0x40, 0x81, kC, 1, 1},
        {"RRC M takes C into bit 7", 0x0820, 0x00, kC, 0x02, 0x81, 0x02, 0, 1, 1},
        {"RRC M changes only C", 0x0820, 0x55, kDC, 0x00, 0x00, 0x00, kDC, 1, 1},
        {"RRCM M", 0x0920, 0x00, kC, 0x01, 0x00, 0x80, kC, 1, 1},
        {"RLC M into A, bit 7 to C", 0x0A20, 0x00, 0, 0x81, 0x02, 0x81, kC, 1, 1},
        {"RLCM M", 0x0B20, 0x00, kC, 0x40, 0x00, 0x81, 0, 1, 1},
        {"DAA low digit", 0x0C66, 0x0B, 0, 0, 0x11, 0, 0, 1, 1},
        {"DAA both digits sets C", 0x0C66, 0x9A, 0, 0, 0x00, 0, kC, 1, 1},
        {"DAA after half carry", 0x0C66, 0x20, kDC, 0, 0x26, 0, kDC, 1, 1},
        {"DAA after carry", 0x0C66, 0x10, kC, 0, 0x70, 0, kC, 1, 1},
        {"DAA of a decimal value", 0x0C66, 0x45, 0, 0, 0x45, 0, 0, 1, 1},
    });
}

TEST_F(SimStepTest, ComparesAndSkips)
{
    RunCases({
        {"CMPRS A,#5 equal skips", 0x0605, 0x05, kDC, 0, 0x05, 0, kZ | kC | kDC, 2, 2},
        {"CMPRS A,#5 greater", 0x0605, 0x06, 0, 0, 0x06, 0, kC, 1, 1},
        {"CMPRS A,#5 less", 0x0605, 0x04, kZ | kC, 0, 0x04, 0, 0, 1, 1},
        {"CMPRS A,M equal skips", 0x0720, 0x33, 0, 0x33, 0x33, 0x33, kZ | kC, 2, 2},
        {"INCS M to zero skips", 0x1520, 0x00, 0, 0xFF, 0x00, 0xFF, 0, 2, 2},
        {"INCS M", 0x1520, 0x00, 0, 0x10, 0x11, 0x10, 0, 1, 1},
        {"DECS M to zero skips", 0x2520, 0x09, 0, 0x01, 0x00, 0x01, 0, 2, 2},
        {"INCMS M to zero skips", 0x1620, 0x09, 0, 0xFF, 0x09, 0x00, 0, 2, 2},
        {"DECMS M", 0x2620, 0x09, 0, 0x05, 0x09, 0x04, 0, 1, 1},
        {"BTS0 M.3 clear skips", 0x5320, 0x00, 0, 0xF7, 0x00, 0xF7, 0, 2, 2},
        {"BTS0 M.3 set", 0x5320, 0x00, 0, 0x08, 0x00, 0x08, 0, 1, 1},
        {"BTS1 M.7 set skips", 0x5F20, 0x00, 0, 0x80, 0x00, 0x80, 0, 2, 2},
        {"B0BTS0 M.0 clear skips", 0x7020, 0x00, 0, 0xFE, 0x00, 0xFE, 0, 2, 2},
        {"B0BTS1 M.1 clear", 0x7920, 0x00, 0, 0x00, 0x00, 0x00, 0, 1, 1},
    });
}

TEST_F(SimStepTest, BitWrites)
{
    RunCases({
        {"BCLR M.7", 0x4720, 0x00, 0, 0xFF, 0x00, 0x7F, 0, 1, 1},
        {"BSET M.2", 0x4A20, 0x00, 0, 0x00, 0x00, 0x04, 0, 1, 1},
        {"B0BCLR M.0", 0x6020, 0x00, 0, 0x01, 0x00, 0x00, 0, 1, 1},
        {"B0BSET M.7", 0x6F20, 0x00, kZ, 0x00, 0x00, 0x80, kZ, 1, 1},
    });
}

TEST_F(SimStepTest, MultiplyAndSmallInstructions)
{
    ChipAttributes::MUL = 1;
    RunCases({
        {"MUL A,M", 0x3820, 0x12, 0, 0x34, 0xA8, 0x34, 0, 1, 2},
        {"MUL A,M with a zero low byte", 0x3820, 0x10, 0, 0x10, 0x00, 0x10, kZ, 1, 2},
        {"NOP", 0x0000, 0x12, kC, 0x00, 0x12, 0x00, kC, 1, 1},
    });
    ResetChip();
    Load({0x3820});
    g_SimCpu.a = 0x12;
    g_SimRam[kM] = 0x34;
    Step();
    EXPECT_EQ(Ram(kRegR), 0x03u);
}

// ---- registers, banks and the PC registers ------------------------------------------------------------------

TEST_F(SimExecFixture, ImmediateToRegisterRunsItsPostWrite)
{
    g_SimRam[0x120] = 0x5A;
    g_SimRam[0x020] = 0xA5;
    // B0MOV RBANK,#1 selects bank 1; MOV A,M then reads 0x120 while B0MOV A,M still reads 0x020.
    Load({0x3701, 0x1E20, 0x2E20});
    Step();
    EXPECT_EQ(g_SimCpu.bankOffset, 0x100u);
    EXPECT_EQ(Ram(kRegRbank), 0xFFu);  // the absent bank bits read 1
    Step();
    EXPECT_EQ(g_SimCpu.a, 0x5Au);
    Step();
    EXPECT_EQ(g_SimCpu.a, 0xA5u);
    EXPECT_EQ(g_SimCpu.cycleCount, 3u);
}

TEST_F(SimExecFixture, PageBitsAddToJumpTargets)
{
    g_ChipRegisterModel.romPageBits = 0x30;
    ResetChip();
    // B0MOV PFLAG,#10h selects page 1 (0x4000); JMP 5 then lands at 0x4005.
    Load({0x3610, 0x8005});
    Step(2);
    EXPECT_EQ(g_SimCpu.jumpPageBase, 0x4000u);
    EXPECT_EQ(g_SimCpu.pc, 0x4005u);
    EXPECT_EQ(Ram(kRegPflag), 0xD8u);
    EXPECT_EQ(g_SimCpu.cycleCount, 3u);
}

TEST_F(SimExecFixture, WritingPclJumpsWithoutPcIncrement)
{
    Load({0x2D40, 0x1FCE}, 0x10);
    g_SimCpu.pc = 0x10;
    Step(2);
    EXPECT_EQ(g_SimCpu.pc, 0x0040u);
    EXPECT_EQ(g_SimCpu.cycleCount, 3u);  // 1 for MOV A,#I, 2 for the PC write
}

TEST_F(SimExecFixture, AddToPclIsAJumpTable)
{
    Load({0x13CE}, 0x20);
    g_SimCpu.pc = 0x20;
    g_SimCpu.a = 3;
    Step();
    EXPECT_EQ(g_SimCpu.pc, 0x24u);  // PCL read as 0x21, the address after the ADD
}

TEST_F(SimExecFixture, WritingOscmCostsOneMoreCycle)
{
    Load({0x2D04, 0x1FCA});  // MOV A,#4; MOV OSCM,A
    Step(2);
    EXPECT_EQ(Ram(kRegOscm), 0x04u);
    EXPECT_EQ(g_SimCpu.pc, 2u);
    EXPECT_EQ(g_SimCpu.cycleCount, 3u);
}

TEST_F(SimExecFixture, FlagWordsAreBitInstructionsOnPflag)
{
    // SETC; SKPC (skips the CLRC); CLRC; SETZ; SKPNZ (does not skip); CLRZ
    Load({0x6A86, 0x7A86, 0x6286, 0x6886, 0x7086, 0x6086});
    Step();
    EXPECT_EQ(Flags(), kC);
    Step();
    EXPECT_EQ(g_SimCpu.pc, 3u);
    Step();
    EXPECT_EQ(Flags(), kC | kZ);
    Step();
    EXPECT_EQ(g_SimCpu.pc, 5u);
    Step();
    EXPECT_EQ(Flags(), kC);
    EXPECT_EQ(g_SimRam[kRegPflag] & 0xF8, 0xF8u);  // PFLAG's post-write kept its fixed bits
    EXPECT_EQ(g_SimCpu.cycleCount, 6u);
}

TEST_F(SimExecFixture, PushAndPopSaveTheWorkingRegisters)
{
    for (uint32_t i = 0; i < 6; ++i)
        g_SimRam[kRegL + i] = 0x10 + i;
    g_SimRam[kRegRbank] = 0x01;  // bank 1 as POP will restore it
    Load({0x0400, 0x2D00, 0x1F80, 0x3700, 0x0500});  // PUSH; MOV A,#0; MOV L,A; B0MOV RBANK,#0; POP
    Step(4);
    EXPECT_EQ(Ram(kRegL), 0u);
    EXPECT_EQ(g_SimCpu.bankOffset, 0u);
    Step();
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(Ram(kRegL + i), 0x10 + i);
    EXPECT_EQ(g_SimCpu.bankOffset, 0x100u);  // RBANK's post-write ran
    EXPECT_EQ(Ram(kRegRbank), 0xFFu);
    EXPECT_EQ(Ram(kRegPflag) & 0xF8, 0xF8u);  // PFLAG's post-write ran
    EXPECT_EQ(g_SimCpu.cycleCount, 5u);
}

// In family 37 without MUL and RETLW, the entries 0x38-0x3F run B0MOV M,#I as well: the register is still one of
// L..RBANK (0x80 + (opcode & 7)), with that register's post-write.
TEST_F(SimExecFixture, B0MovImmediateInTheUpperEntriesReachesTheWorkingRegisters)
{
    g_ChipRecord.familyIndex = kTableQl33Base;
    BuildMap();
    struct {
        uint16_t word;
        uint32_t reg;
        uint32_t expect;
    } cases[] = {
        {0x385A, kRegL, 0x5A}, {0x395A, kRegH, 0x5A}, {0x3A5A, kRegR, 0x5A}, {0x3B5A, kRegZ, 0x5A},
        {0x3C5A, kRegY, 0x5A}, {0x3D5A, kRegX, 0x5A},
        {0x3E5A, kRegPflag, 0xFA},  // PFLAG's post-write: bit 3 and the absent page bits read 1
        {0x3F5A, kRegRbank, 0xFE},  // RBANK's post-write: the bank bits beyond the chip's read 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        ResetChip();
        const uint32_t upper = Ram(c.reg + 8);
        Load({c.word});
        Step();
        EXPECT_EQ(Ram(c.reg), c.expect);
        EXPECT_EQ(Ram(c.reg + 8), upper);
        EXPECT_EQ(g_SimCpu.pc, 1u);
        EXPECT_EQ(g_SimCpu.cycleCount, 1u);
    }
}

// ---- control flow and the stack ------------------------------------------------------------------------------

TEST_F(SimExecFixture, JumpCallAndReturn)
{
    Load({0x9234});
    Step();
    EXPECT_EQ(g_SimCpu.pc, 0x1234u);  // 0x92 dispatches to JMP
    EXPECT_EQ(g_SimCpu.cycleCount, 2u);

    ResetChip();
    Load({0xC100});
    Load({0x0E00}, 0x100);
    Step();
    EXPECT_EQ(g_SimCpu.pc, 0x100u);
    EXPECT_EQ(Stkp(), 0x7Eu);
    EXPECT_EQ(Ram(0xFE), 0x01u);  // entry 15: the return address, low byte
    EXPECT_EQ(Ram(0xFF), 0x00u);
    Step();
    EXPECT_EQ(g_SimCpu.pc, 1u);
    EXPECT_EQ(Stkp(), 0x7Fu);
    EXPECT_EQ(g_SimCpu.cycleCount, 4u);
}

TEST_F(SimExecFixture, FullWordDispatchesToCall)
{
    Load({0xFFFF});
    Step();
    EXPECT_EQ(g_SimCpu.pc, 0x3FFFu);
    EXPECT_EQ(Stkp(), 0x7Eu);
}

TEST_F(SimExecFixture, ReturnVariants)
{
    ChipAttributes::RETLW = 1;
    Load({0xC010, 0xC011, 0xC012});
    Load({0x3F42}, 0x10);  // RETLW #42h
    Load({0x0F00}, 0x11);  // RETI
    Load({0x0E00}, 0x12);  // RET
    Step(2);
    EXPECT_EQ(g_SimCpu.pc, 1u);
    EXPECT_EQ(g_SimCpu.a, 0x42u);
    Step(2);
    EXPECT_EQ(g_SimCpu.pc, 2u);
    EXPECT_NE(Stkp() & kStkpGie, 0u);  // RETI enables interrupts
    Step(2);
    EXPECT_EQ(g_SimCpu.pc, 3u);
    EXPECT_EQ(g_SimCpu.cycleCount, 12u);
}

TEST_F(SimExecFixture, ShortJumpAndCall)
{
    Load({0x3B05});
    Step();
    EXPECT_EQ(g_SimCpu.pc, 0x105u);  // the 9-bit target
    ResetChip();
    Load({0x3D10}, 0);
    Step();
    EXPECT_EQ(g_SimCpu.pc, 0x110u);
    EXPECT_EQ(Ram(0xFE), 0x01u);
    EXPECT_EQ(g_SimCpu.cycleCount, 2u);
}

TEST_F(SimExecFixture, NinthCallOverflowsTheStandardStack)
{
    // Eight CALLs nest; the ninth stops without changing anything.
    for (uint32_t i = 0; i < 9; ++i)
        Load({static_cast<uint16_t>(0xC000 | (0x10 * (i + 1)))}, 0x10 * i);
    Step(8);
    EXPECT_EQ(g_SimCpu.pc, 0x80u);
    EXPECT_EQ(Stkp(), 0x77u);
    const uint32_t cycles = g_SimCpu.cycleCount;
    Step();
    EXPECT_EQ(g_SimCpu.pc, 0x80u);
    EXPECT_EQ(Stkp(), 0x77u);
    EXPECT_EQ(g_SimCpu.cycleCount, cycles);
    EXPECT_EQ(g_StopRequest.load(), 1);
    EXPECT_EQ(g_SimRunControl.stopReason, kSimStopReasonHardError);
    EXPECT_STREQ(SimGetErrorText(), "Stack Over Range !!!");
}

// A return on an empty stack is a hard error, and the rest of the instruction still happens: its record, its two
// cycles, GIE for RETI and A for RETLW. Only the PC stays (the run's end then keeps the return current).
TEST_F(SimExecFixture, ReturnOnEmptyStackStopsAfterTheRestOfTheInstruction)
{
    struct {
        const char* name;
        uint16_t word;
        uint32_t expectA;
        uint32_t expectGie;
    } cases[] = {
        {"RET", 0x0E00, 0x11, 0},
        {"RETI", 0x0F00, 0x11, kStkpGie},
        {"RETLW", 0x3F42, 0x42, 0},
    };
    static int records;
    g_SimExecHooks.traceAppendStep = [](uint32_t) { ++records; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetChip();
        records = 0;
        Load({c.word}, 0x20);
        g_SimCpu.pc = 0x20;
        g_SimCpu.a = 0x11;
        Step();
        EXPECT_EQ(g_SimCpu.pc, 0x20u);
        EXPECT_EQ(g_SimCpu.cycleCount, 2u);
        EXPECT_EQ(g_SimCpu.a, c.expectA);
        EXPECT_EQ(Stkp() & kStkpGie, c.expectGie);
        EXPECT_EQ(Stkp() & 0x0F, 0x0Fu);  // nothing was popped
        EXPECT_EQ(records, 1);
        EXPECT_EQ(g_SimRunControl.errorStop, 1);
        EXPECT_EQ(g_SimRunControl.stopReason, kSimStopReasonHardError);
        EXPECT_STREQ(SimGetErrorText(), "Stack Under Range !!!");
    }
    EXPECT_EQ(SimPopReturnAddress(), -1);
}

TEST_F(SimExecFixture, StepOverAndStepOutBookkeeping)
{
    Load({0xC010});
    Load({0x0E00}, 0x10);
    g_SimRunControl.stepOverSameDepth = 1;
    g_SimRunControl.stepOutLevel = 0x0E;  // the depth inside the call
    Step();
    EXPECT_EQ(g_SimRunControl.stepOverSameDepth, 0);
    EXPECT_EQ(g_SimRunControl.stepOverReturn, 1u);
    EXPECT_EQ(SimStackDepth(), 0x0Eu);
    Step();
    EXPECT_EQ(g_SimRunControl.stepOverSameDepth, 1);
    EXPECT_EQ(g_SimRunControl.stepOutDone, 1);
}

// ---- interrupts --------------------------------------------------------------------------------------------------

TEST_F(SimExecFixture, InterruptEntry)
{
    RegisterWriteMask[kRegIntrq - 0x80] = 0xFF;
    g_SimCpu.pc = 0x123;
    EXPECT_EQ(SimIsInterruptPending(), 0);
    g_SimRam[kRegIntrq] = 0x10;
    g_SimRam[kRegInten] = 0x10;
    EXPECT_EQ(SimIsInterruptPending(), 0);  // GIE clear
    g_SimRam[kRegStkp] |= kStkpGie;
    ASSERT_EQ(SimIsInterruptPending(), 1);
    g_SimChipHooks.enterInterrupt();
    EXPECT_EQ(g_SimCpu.pc, 8u);
    EXPECT_EQ(Stkp() & kStkpGie, 0u);
    EXPECT_EQ(g_SimCpu.cycleCount, 3u);
    EXPECT_EQ(Ram(0xFE) | Ram(0xFF) << 8, 0x123u);  // the interrupted address
    EXPECT_EQ(SimIsInterruptPending(), 0);

    g_SimRam[kRegStkp] |= kStkpGie;
    g_SimIntVector6 = 1;
    SimEnterInterrupt();
    EXPECT_EQ(g_SimCpu.pc, 6u);
}

TEST_F(SimExecFixture, InterruptNeedsTheRequestToBeWritable)
{
    RegisterWriteMask[kRegIntrq - 0x80] = 0xEF;
    g_SimRam[kRegIntrq] = 0x10;
    g_SimRam[kRegInten] = 0x10;
    g_SimRam[kRegStkp] |= kStkpGie;
    EXPECT_EQ(SimIsInterruptPending(), 0);
}

TEST_F(SimExecFixture, InterruptWithFullStackStops)
{
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(SimPushReturnAddress(0x40 + i), 1);
    g_SimRam[kRegStkp] |= kStkpGie;
    g_SimCpu.pc = 0x55;
    const uint32_t stkp = Stkp();
    SimEnterInterrupt();
    EXPECT_EQ(g_SimCpu.pc, 0x55u);
    EXPECT_EQ(Stkp(), stkp);
    EXPECT_EQ(g_SimCpu.cycleCount, 0u);
    EXPECT_STREQ(SimGetErrorText(), "Interrupt happen, Stack Over Range !!!");
}

// ---- halt and wake-up ----------------------------------------------------------------------------------------

class SimHaltTest : public SimExecFixture {
protected:
    void SetUp() override
    {
        SimExecFixture::SetUp();
        savedMasksLoaded_ = g_ChipRegisterModel.masksLoaded;
        g_SimRam[kRegP0] = 0xFF;  // every pin of P0 high: nothing wakes
        g_SimRam[kRegP0 + 1] = 0x0F;
        g_SimRam[kRegP0 + 2] = 0xFF;
    }
    void TearDown() override
    {
        g_ChipRegisterModel.masksLoaded = savedMasksLoaded_;
        g_RunState = 0;
        SimExecFixture::TearDown();
    }
    int savedMasksLoaded_ = 0;
};

TEST_F(SimHaltTest, PortWakeUpLooksAtInputPinsThatReadLow)
{
    EXPECT_EQ(SimPortWakeUpPending(), 0);
    g_SimRam[kRegP0] = 0xFE;
    EXPECT_EQ(SimPortWakeUpPending(), 1);
    g_SimRam[kRegP0m] = 0x01;  // the low pin is an output
    EXPECT_EQ(SimPortWakeUpPending(), 0);
    // P1 counts only on the wide core, and only its four pins.
    g_SimRam[kRegP0 + 1] = 0x07;
    EXPECT_EQ(SimPortWakeUpPending(), 0);
    g_ChipRegisterModel.wideCore = 1;
    EXPECT_EQ(SimPortWakeUpPending(), 1);
    g_SimRam[kRegP0 + 1] = 0xEF;  // a low bit above the port's pins is no pin
    EXPECT_EQ(SimPortWakeUpPending(), 0);
}

TEST_F(SimHaltTest, WakeUpClearsTheStopBits)
{
    struct {
        int masksLoaded;
        uint32_t oscm;
        uint32_t expected;
    } cases[] = {
        {1, 0x12, 0x00},  // slow mode with the high clock stopped
        {1, 0x16, 0x06},  // slow mode on the low clock: the high clock stays stopped
        {1, 0x8D, 0x81},  // any other mode: bits 1-4
        {0, 0x1F, 0x11},  // without the chip's masks: bits 1-3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oscm);
        g_ChipRegisterModel.masksLoaded = c.masksLoaded;
        RegisterWriteMask[kRegOscm - 0x80] = 0xFF;
        g_SimRam[kRegOscm] = c.oscm;
        SimWakeUp();
        EXPECT_EQ(Ram(kRegOscm), c.expected);
    }
}

TEST_F(SimHaltTest, HaltCycleWakesOnAnEventOrAPort)
{
    g_ChipRegisterModel.masksLoaded = 0;
    g_SimRam[kRegOscm] = 0x04;
    g_RunState = kRunHalted;
    SimHaltStep();
    EXPECT_EQ(g_SimCpu.cycleCount, 1u);
    EXPECT_EQ(g_RunState.load(), kRunHalted);
    EXPECT_EQ(g_SimCpu.pc, 0u);

    g_SimExecHooks.clockTick = [] {
        ++g_SimCpu.cycleCount;
        g_SimClock.eventFlag = 1;  // a timer raised its request
    };
    g_SimRam[kRegOscm] = 0x18;
    SimHaltStep();
    EXPECT_EQ(g_RunState.load(), kRunRunning);
    EXPECT_EQ(Ram(kRegOscm), 0x10u);
    EXPECT_EQ(g_SimCpu.cycleCount, 2u);

    g_SimExecHooks.clockTick = nullptr;
    g_RunState = kRunHalted;
    g_SimRam[kRegP0] = 0x7F;
    SimHaltStep();
    EXPECT_EQ(g_RunState.load(), kRunRunning);

    // While the trace is replayed the run state stays.
    g_RunState = kRunTrace;
    SimHaltStep();
    EXPECT_EQ(g_RunState.load(), kRunTrace);
}

// ---- MOVC ----------------------------------------------------------------------------------------------------

TEST_F(SimExecFixture, MovcReadsADataWord)
{
    LoadData(0x0234, 0xBEEF);
    g_SimRam[kRegY] = 0x02;
    g_SimRam[kRegZ] = 0x34;
    Load({0x0D00});
    Step();
    EXPECT_EQ(g_SimCpu.a, 0xEFu);
    EXPECT_EQ(Ram(kRegR), 0xBEu);
    EXPECT_EQ(g_SimCpu.pc, 1u);
    EXPECT_EQ(g_SimCpu.cycleCount, 2u);
    EXPECT_EQ(g_StopRequest.load(), 0);
}

TEST_F(SimExecFixture, MovcOfAnInstructionWordIsTheMovcError)
{
    Load({0x0D00, 0x1234});
    g_SimRam[kRegZ] = 0x01;
    Step();
    // A and R are loaded, the PC moves on, and the run is asked to stop with the soft error.
    EXPECT_EQ(g_SimCpu.a, 0x34u);
    EXPECT_EQ(Ram(kRegR), 0x12u);
    EXPECT_EQ(g_SimCpu.pc, 1u);
    EXPECT_EQ(g_StopRequest.load(), 1);
    EXPECT_EQ(g_SimRunControl.warningStop, 1);
    EXPECT_EQ(g_SimRunControl.errorStop, 0);
    EXPECT_STREQ(SimGetErrorText(), "The command access to undefined ROM !!!");
}

TEST_F(SimExecFixture, MovcRuleSettings)
{
    // The image ends at 0x400, the chip's code size (0x1000) further up: Warning judges by the image.
    const uint32_t savedUsedSize = g_ChipPostAssembly.usedSize;
    g_ChipPostAssembly.usedSize = 0x400;
    struct {
        int setting;
        uint32_t address;
        int stops;
    } cases[] = {
        {1, 0x0800, 0},   // Disable
        {3, 0x0200, 0},   // Warning: below the image's code end
        {3, 0x0400, 1},   // Warning: at the image's code end, below the chip's code size
        {3, 0x1800, 1},   // Warning: beyond both
        {0, 0x0200, 1},   // Enable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting * 0x10000 + c.address);
        ResetChip();
        g_Cfg.warnMovc = c.setting;
        g_SimRam[kRegY] = c.address >> 8;
        g_SimRam[kRegZ] = c.address & 0xFF;
        Load({0x0D00});
        Step();
        EXPECT_EQ(g_StopRequest.load(), c.stops);
    }
    g_ChipPostAssembly.usedSize = savedUsedSize;
}

TEST_F(SimExecFixture, MovcBeyondTheImageReadsZero)
{
    // X & 0x0F on the standard core: the address 0x50000 lies beyond the 65,536 words.
    g_CodeWords[0] = 0x0D00;
    g_SimRam[kRegX] = 0x05;
    g_SimCpu.a = 0x77;
    Step();
    EXPECT_EQ(g_SimCpu.a, 0u);
    EXPECT_EQ(Ram(kRegR), 0u);
    EXPECT_EQ(g_SimRunControl.errorType, kSimErrUndefinedRom);
    EXPECT_EQ(g_SimCpu.pc, 1u);
}

TEST_F(SimExecFixture, Movc1CountsThroughTheTable)
{
    LoadData(0xFFFF, 0x0102);
    g_SimRam[kRegX1] = 0xF8;
    g_SimRam[kRegY1] = 0xFF;
    g_SimRam[kRegZ1] = 0xFF;
    Load({0x0D01});
    Step();
    EXPECT_EQ(g_SimCpu.a, 0x02u);
    EXPECT_EQ(Ram(kRegR), 0x01u);
    EXPECT_EQ(Ram(kRegZ1), 0x00u);
    EXPECT_EQ(Ram(kRegY1), 0x00u);
    EXPECT_EQ(Ram(kRegX1), 0xF9u);
    EXPECT_EQ(g_StopRequest.load(), 0);
}

// ---- errors --------------------------------------------------------------------------------------------------

TEST_F(SimExecFixture, UndecodableWordsStopWithoutEffect)
{
    for (uint16_t word : {0x0100, 0x3900, 0x3E00}) {
        SCOPED_TRACE(word);
        ResetChip();
        Load({word});
        g_SimCpu.a = 0x11;
        Step();
        EXPECT_EQ(g_SimCpu.pc, 0u);
        EXPECT_EQ(g_SimCpu.a, 0x11u);
        EXPECT_EQ(g_SimCpu.cycleCount, 0u);
        EXPECT_EQ(g_SimRunControl.errorStop, 1);
        EXPECT_EQ(g_SimRunControl.stopReason, kSimStopReasonHardError);
        EXPECT_STREQ(SimGetErrorText(), "The code can't be decoded !!!");
    }
}

TEST_F(SimExecFixture, CrossingSixteenKIsTheIp16kRule)
{
    Load({0xBFFF});
    Load({0x0000}, 0x3FFF);
    Step();
    EXPECT_EQ(g_StopRequest.load(), 0);  // a jump there is no crossing
    Step();
    EXPECT_EQ(g_SimCpu.pc, 0x4000u);
    EXPECT_EQ(g_SimRunControl.warningStop, 1);
    EXPECT_STREQ(SimGetErrorText(), "IP Over 16K Range !!!");

    ResetChip();
    g_Cfg.warnIp16k = 1;  // Disable
    g_SimCpu.pc = 0x3FFF;
    Step();
    EXPECT_EQ(g_SimCpu.pc, 0x4000u);
    EXPECT_EQ(g_StopRequest.load(), 0);
}

TEST_F(SimExecFixture, CallAtTheSixteenKEdgeWarnsBeforePushing)
{
    Load({0xC100}, 0x3FFF);
    g_SimCpu.pc = 0x3FFF;
    Step();
    EXPECT_STREQ(SimGetErrorText(), "IP Over 16K Range !!!");
    EXPECT_EQ(g_SimCpu.pc, 0x100u);
    EXPECT_EQ(Ram(0xFE) | Ram(0xFF) << 8, 0x4000u);
}

TEST_F(SimExecFixture, FetchBeyondTheImageRunsNothing)
{
    g_SimCpu.pc = kCodeAddressCount;
    g_SimCpu.a = 0x42;
    Step();
    EXPECT_EQ(g_StopRequest.load(), 1);
    EXPECT_EQ(g_SimCpu.pc, kCodeAddressCount);
    EXPECT_EQ(g_SimCpu.a, 0x42u);
    EXPECT_EQ(g_SimCpu.cycleCount, 0u);
    EXPECT_EQ(g_SimRunControl.errorStop, 0);
    EXPECT_EQ(g_SimRunControl.warningStop, 0);
    EXPECT_STREQ(SimGetErrorText(), "No Code Here, please check PFLAG state !!!");
}

TEST_F(SimExecFixture, WriteBeyondRamIsTheMovrRule)
{
    ChipAttributes::RamSize = 0x40;
    Load({0x1F50});  // MOV 50h,A
    g_SimCpu.a = 0x99;
    Step();
    EXPECT_EQ(Ram(0x50), 0u);
    EXPECT_EQ(g_SimCpu.pc, 1u);
    EXPECT_STREQ(SimGetErrorText(), "The ram can not be accessed !!!");
}

// ---- debug words ---------------------------------------------------------------------------------------------

struct DebugCall {
    int mode;
    uint32_t address;
    uint32_t target;
};
std::vector<DebugCall> g_debugCalls;

// The block is the marker, a JMP over the operand words, then the operand words (data addresses). The marker hands
// the operand words to the output and leaves the PC on the JMP, whose next step jumps over them.
TEST_F(SimExecFixture, DebugOutputWordsLeaveThePcOnTheirJump)
{
    g_debugCalls.clear();
    g_SimExecHooks.debugOutput = [](int mode, uint32_t address, uint32_t target) {
        g_debugCalls.push_back({mode, address, target});
    };
    const int modes[4] = {2, 3, 1, 5};
    for (uint16_t word = 0x0011; word <= 0x0014; ++word) {
        SCOPED_TRACE(word);
        ResetChip();
        g_debugCalls.clear();
        Load({word, 0x8123}, 0x4100);
        g_SimCpu.pc = 0x4100;
        Step();
        EXPECT_EQ(g_SimCpu.pc, 0x4101u);
        EXPECT_EQ(g_SimCpu.cycleCount, 1u);
        ASSERT_EQ(g_debugCalls.size(), 1u);
        EXPECT_EQ(g_debugCalls[0].mode, modes[word - 0x0011]);
        EXPECT_EQ(g_debugCalls[0].address, 0x4102u);
        EXPECT_EQ(g_debugCalls[0].target, 0x4123u);  // the JMP target in the page of the PC
        EXPECT_EQ(g_StopRequest.load(), 0);
        g_SimCpu.jumpPageBase = 0x4000;
        Step();
        EXPECT_EQ(g_SimCpu.pc, 0x4123u);
        EXPECT_EQ(g_SimCpu.cycleCount, 3u);
        EXPECT_EQ(g_debugCalls.size(), 1u);
    }
    // Without a JMP behind it the word is a plain NOP.
    ResetChip();
    g_debugCalls.clear();
    Load({0x0012, 0x1234});
    Step();
    EXPECT_EQ(g_SimCpu.pc, 1u);
    EXPECT_TRUE(g_debugCalls.empty());
}

TEST_F(SimExecFixture, QueuedCommandWordRunsItsCommandOnce)
{
    SimTestHost host;
    SimHostScope scope(&host);
    Load({0x0000, 0x001F, 0x0000});
    Step(3);
    EXPECT_EQ(host.commands, std::vector<uint32_t>{1u});
    EXPECT_EQ(g_SimCpu.pc, 3u);
    EXPECT_EQ(SimDoDebugNop(), 1);  // the word at 3 is a plain NOP
}

// The queued command's word moves the PC on as a plain word: the last word of a 16K page is no IP16K crossing. A
// command that runs its marker again points the PC back at it.
TEST_F(SimExecFixture, QueuedCommandWordMovesOnWithoutTheIp16kRule)
{
    SimTestHost host;
    SimHostScope scope(&host);
    Load({0x001F}, 0x3FFF);
    g_SimCpu.pc = 0x3FFF;
    Step();
    EXPECT_EQ(g_SimCpu.pc, 0x4000u);
    EXPECT_EQ(g_SimCpu.cycleCount, 1u);
    EXPECT_EQ(g_StopRequest.load(), 0);
    EXPECT_EQ(g_SimRunControl.warningStop, 0);
    EXPECT_EQ(host.commands, std::vector<uint32_t>{0x3FFFu});

    ResetChip();
    host.onCommand = [](uint32_t address) { g_SimCpu.pc = address; };
    Load({0x001F}, 0x10);
    g_SimCpu.pc = 0x10;
    Step();
    EXPECT_EQ(g_SimCpu.pc, 0x10u);
}

// ---- the services execution calls into ---------------------------------------------------------------------

struct TraceEntry {
    uint32_t pc;
    uint32_t saved;
    uint32_t pflag;
    uint32_t kind;  // 0 normal; else the special kind
};
std::vector<TraceEntry> g_trace;
int g_ticks;

void InstallRecorders()
{
    g_trace.clear();
    g_ticks = 0;
    g_SimExecHooks.traceAppendStep = [](uint32_t saved) {
        g_trace.push_back({g_SimCpu.pc, saved, g_SimRam[kRegPflag] & 0xFF, 0});
    };
    g_SimExecHooks.traceSaveCell = [](uint32_t extra) {
        g_trace.push_back({g_SimCpu.pc, (*g_SimCpu.currentCell & 0xFF) | extra, g_SimRam[kRegPflag] & 0xFF, 0});
    };
    g_SimExecHooks.traceAppendSpecial = [](uint32_t w0, uint32_t w1, uint32_t kind) {
        g_trace.push_back({w0, w1, 0, kind});
    };
    g_SimExecHooks.clockTick = [] {
        ++g_ticks;
        ++g_SimCpu.cycleCount;
    };
}

TEST_F(SimExecFixture, EveryInstructionRecordsWhatUndoNeedsBeforeChangingIt)
{
    InstallRecorders();
    SimTestHost host;
    SimHostScope scope(&host);
    g_SimRam[kM] = 0xF0;
    g_SimCpu.a = 0x10;
    SetFlags(kZ);
    const uint32_t pflagBefore = g_SimRam[kRegPflag] & 0xFF;
    Load({0x1320, 0x1220, 0xC010});  // ADD M,A; ADD A,M; CALL 10h
    Step();
    ASSERT_EQ(g_trace.size(), 1u);
    EXPECT_EQ(g_trace[0].pc, 0u);
    EXPECT_EQ(g_trace[0].saved, 0xF0u);            // the old cell
    EXPECT_EQ(g_trace[0].pflag, pflagBefore);      // taken before the flags changed
    Step();
    ASSERT_EQ(g_trace.size(), 2u);
    EXPECT_EQ(g_trace[1].saved, 0x10u);            // the old A
    g_SimRam[0xFE] = 0x34;
    g_SimRam[0xFF] = 0x12;
    Step();
    ASSERT_EQ(g_trace.size(), 3u);
    EXPECT_EQ(g_trace[2].saved, 0x1234u);          // the stack entry the CALL overwrote
    EXPECT_EQ(g_ticks, 4);
    EXPECT_EQ(host.ramAccesses, std::vector<uint32_t>{kM});  // only the write reaches the ring
}

TEST_F(SimExecFixture, PushAndPopRecordTheBankFirst)
{
    InstallRecorders();
    g_SimShadowBank[0] = 0x11;
    g_SimShadowBank[7] = 0x88;
    g_SimRam[kRegL] = 0x01;
    g_SimRam[kRegRbank] = 0x02;
    Load({0x0400, 0x0500});
    Step();
    ASSERT_EQ(g_trace.size(), 2u);
    EXPECT_EQ(g_trace[0].kind, 1u);
    EXPECT_EQ(g_trace[0].pc, 0x11u);          // word 0: bytes 0-3
    EXPECT_EQ(g_trace[0].saved, 0x88000000u);  // word 1: bytes 4-7
    EXPECT_EQ(g_trace[1].kind, 0u);
    Step();
    ASSERT_EQ(g_trace.size(), 4u);
    EXPECT_EQ(g_trace[2].kind, 1u);
    EXPECT_EQ(g_trace[2].pc & 0xFF, 0x01u);
}

TEST_F(SimExecFixture, RingGetsBitAndRomAddressesOutsideGo)
{
    InstallRecorders();
    SimTestHost host;
    SimHostScope scope(&host);
    LoadData(0x0300, 0x0000);
    g_SimRam[kRegY] = 0x03;
    Load({0x4A20, 0x0D00});
    Step(2);
    EXPECT_EQ(host.ramAccesses, (std::vector<uint32_t>{0x40020020u, 0x20000300u}));
    host.ramAccesses.clear();
    g_SimGoFlag = 1;
    ResetChip();
    Step();
    EXPECT_TRUE(host.ramAccesses.empty());
}

// ---- the wide core -------------------------------------------------------------------------------------------

class SimWideCoreTest : public SimExecFixture {
protected:
    void SetUp() override
    {
        SimExecFixture::SetUp();
        g_ChipRegisterModel.wideCore = 1;
        ResetChip();
    }
};

TEST_F(SimWideCoreTest, StackEntriesHoldEighteenBits)
{
    EXPECT_EQ(Stkp(), 0x7Fu);
    ASSERT_EQ(SimPushReturnAddress(0x2ABCD), 1);
    EXPECT_EQ(Stkp() & 7, 6u);
    EXPECT_EQ(Ram(0xFE), 0xCDu);
    EXPECT_EQ(Ram(0xFF), 0xABu);
    EXPECT_EQ(Ram(0xEF), 0x02u);
    EXPECT_EQ(SimStackDepth(), 6u);
    EXPECT_EQ(SimPopReturnAddress(), 0x2ABCD);
    EXPECT_EQ(Stkp() & 7, 7u);
    EXPECT_EQ(g_StopRequest.load(), 0);
}

TEST_F(SimWideCoreTest, FullStackWarnsAndTheCallGoesOn)
{
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(SimPushReturnAddress(0x100 + i), 1);
    EXPECT_EQ(g_StopRequest.load(), 0);
    Load({0xC200}, 0x50);
    g_SimCpu.pc = 0x50;
    Step();
    EXPECT_EQ(g_SimCpu.pc, 0x200u);
    EXPECT_EQ(Ram(0xF0), 0x51u);  // entry 0 was written
    EXPECT_EQ(g_SimRunControl.warningStop, 1);
    EXPECT_EQ(g_SimRunControl.errorStop, 0);
    EXPECT_STREQ(SimGetErrorText(), "Stack Over Range !!!");
}

TEST_F(SimWideCoreTest, ReturnFromEmptyStackWarnsAndWraps)
{
    Load({0x0E00});
    Step();
    EXPECT_EQ(g_SimRunControl.warningStop, 1);
    EXPECT_STREQ(SimGetErrorText(), "Stack Under Range !!!");
    EXPECT_EQ(Stkp() & 7, 0u);
    EXPECT_EQ(g_SimCpu.cycleCount, 2u);
}

TEST_F(SimWideCoreTest, BitSelectRegisterGivesTheBitOfE5)
{
    g_SimRam[kRegBitsel] = 5;
    g_SimRam[kRegH] = 0x00;
    g_SimRam[kRegL] = 0x30;
    Load({0x68E5});  // B0BSET E5h.0: the bit comes from BITSEL, the cell through @HL
    Step();
    EXPECT_EQ(Ram(0x30), 0x20u);

    // A bank-relative form with a bank selected takes its own bit number.
    ResetChip();
    g_SimRam[kRegBitsel] = 5;
    g_SimRam[kRegRbank] = 1;
    SimAfterRamWrite(kRegRbank);
    Load({0x4BE5});  // BSET E5h.3 in bank 1
    Step();
    EXPECT_EQ(Ram(0x1E5), 0x08u);
}

TEST_F(SimWideCoreTest, MovcUsesThreeBitsOfX)
{
    LoadData(0x0234, 0x5678);
    g_SimRam[kRegX] = 0x08;  // bit 3 is not part of the address on the wide core
    g_SimRam[kRegY] = 0x02;
    g_SimRam[kRegZ] = 0x34;
    Load({0x0D00});
    Step();
    EXPECT_EQ(g_SimCpu.a, 0x78u);
    EXPECT_EQ(g_StopRequest.load(), 0);
}

}  // namespace
