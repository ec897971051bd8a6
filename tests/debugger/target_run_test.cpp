// The simulator's run routines with the parts the start-up wiring joins to them: the statement finish that lets
// an attached emulator run to the next line through the emulator link, and a program assembled by the build whose
// timer interrupts come at their cycles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/pass/chip_select.h"
#include "asm/base/report.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "ice/base/ice_services.h"
#include "platform/ide_services.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "debugger/run_services.h"
#include "sim/sim_host.h"
#include "sim/sim_run_fixture.h"
#include "support/asm_fixture.h"
#include "support/param_names.h"
#include "debugger/built_program_fixture.h"
#include "support/program_runner.h"

namespace {

struct EmulatorFinishCase {
    const char* name;
    void (*emulatorRun)();  // the emulator's run to a source line
    uint32_t pc;             // where the finish leaves the PC
    uint32_t line;
};

class SimEmulatorFinishTest : public SimRunFixture, public ::testing::WithParamInterface<EmulatorFinishCase> {
protected:
    void TearDown() override
    {
        // The program's own run to a source line is back for the tests after this one.
        g_IceRunToSourceLine = runToSourceLineBefore_;
        g_IceAttached = 0;
        SimRunFixture::TearDown();
    }

private:
    void (*runToSourceLineBefore_)() = g_IceRunToSourceLine;
};

// With an emulator attached the finish lets the emulator run to the next line; an emulator that does not move
// ends the finish instead of holding the run thread.
TEST_P(SimEmulatorFinishTest, FinishRunsTheEmulator)
{
    g_DebugSessionOpen = 1;
    Code(0, {MovAI(1), Nop(), Nop(), Nop()}, 10);
    g_SourceRecords[1].line = 0xFFFFFFFFu;
    g_SourceRecords[2].line = 0xFFFFFFFFu;
    g_IceRunToSourceLine = GetParam().emulatorRun;
    g_IceAttached = 1;
    ASSERT_TRUE(Run(SimStepInto));
    EXPECT_EQ(Pc(), GetParam().pc);
    EXPECT_EQ(g_PcSourcePos.line, GetParam().line);
    EXPECT_EQ(Cycles(), 1u);  // the simulator itself ran only the stepped instruction
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, SimEmulatorFinishTest,
    ::testing::Values(EmulatorFinishCase{"RunsToTheNextLine", [] { g_SimCpu.pc = 3; }, 3, 13},
                      EmulatorFinishCase{"StandsStill", [] {}, 1, 0xFFFFFFFFu},
                      EmulatorFinishCase{"NoEmulatorLink", nullptr, 1, 0xFFFFFFFFu}),
    CaseNamed{});

// The same timer program written as a source and built by the assembler for the QL3P7077 as we ship it: a jump
// over the vectors (words 1-7 left to the chip), the service routine at 8, then the prologue and the loop. Its description declares
// no timer registers yet, so the test gives T0M, INTRQ and INTEN their masks as a description would. The jump takes
// cycles 1-2 and T0 starts with the write at cycle 4, so its first wrap comes at cycle 3 + 512 = 515, in a loop
// JMP's second cycle, and the entry ends at cycle 518; the second comes 512 cycles later.
class SimAssembledProgramTest : public SimRunFixture {
protected:
    void SetUp() override
    {
        SimRunFixture::SetUp();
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
        SimRunFixture::TearDown();
    }

    // Builds the source in the program's work folder; true when the build succeeded. A QL3P7077 source without a
    // code-option block gets the block at its end, where it moves no line.
    bool Build(const std::string& name, const std::string& source)
    {
        const std::string path = program.workFolder() + "/" + name;
        WriteFileBytes(path, WithOptionBlockAtTheEnd(source));
        g_TargetPath = path;
        return BuildAssembleTarget(path) == 1;
    }

    std::vector<std::string> PaneTexts() const { return PaneTextsOf(ui); }

    HeadlessIdeUi ui;
    ProgramFolderCopy program;
};

TEST_F(SimAssembledProgramTest, TimerInterruptsOfAnAssembledProgramComeAtTheirCycles)
{
    const std::string source = "        CHIP    QL3P7077\n"
                               "        JMP     start\n"
                               "        ORG     8\n"
                               "isr:    B0BCLR  0xC8.4\n"
                               "        RETI\n"
                               "start:  MOV     A, #0xF0\n"
                               "        B0MOV   0xD8, A\n"
                               "        MOV     A, #0x10\n"
                               "        B0MOV   0xC9, A\n"
                               "        B0BSET  0xDF.7\n"
                               "loop:   JMP     loop\n";
    ASSERT_TRUE(Build("TIMER.ASM", source)) << ::testing::PrintToString(PaneTexts());
    ASSERT_EQ(g_CodeWords[8], B0Bclr(kRegIntrq, 4));
    ASSERT_EQ(g_SourceRecords[8].line, 4u);

    g_DebuggerMode = 1;
    SimResetOpcodeMap();
    for (uint32_t reg : {kRegT0m, kRegIntrq, kRegInten})
        Masks(reg, 0xFF, 0xFF);
    Reset();
    MarkBreakpoint(8);

    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 8u);
    EXPECT_EQ(Cycles(), 518u);
    EXPECT_EQ(g_SimRam[0xFE], 15u);  // the return address: the loop's JMP
    EXPECT_EQ(g_PcSourcePos.line, 4u);
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 8u);
    EXPECT_EQ(Cycles(), 1030u);
}

// A source that scripts its own run: the simulator runs the commands at their marker words, names the run log,
// prints the accumulator, a RAM cell and a label into it, and stops on the word behind the BREAK marker.
TEST_F(SimAssembledProgramTest, ScriptedSourcePrintsIntoItsRunLogAndBreaks)
{
    const std::string log = program.workFolder() + "/RUN.TXT";
    WriteFileBytes(log, "old");
    const std::string source = "        CHIP    QL3P7077\n"
                               "        JMP     start\n"
                               "        ORG     8\n"
                               "start:  MOV     A, #0x3C\n"
                               "        B0MOV   0x20, A\n"
                               "        MOV     A, #0x05\n"
                               "        .DBG_CMD LOG_CREATE RUN.TXT\n"
                               "        .PRINTF(\"A=%X M=%02X L=%04X\", A, 0x20, start)\n"
                               "        .PRINTF(\"|%d\", 0x21)\n"
                               "        .DBG_CMD BREAK\n"
                               "loop:   JMP     loop\n";
    ASSERT_TRUE(Build("SCRIPT.ASM", source)) << ::testing::PrintToString(PaneTexts());
    ASSERT_EQ(g_CodeWords[11], 0x001Fu);  // LOG_CREATE
    ASSERT_EQ(g_CodeWords[14], 0x001Fu);  // BREAK, then its NOP word
    // The log's name is taken beside the source (the build works in the source's folder).
    ASSERT_EQ(g_SimCommandList.at(0).text[0], log);
    g_SimRunLogName = program.workFolder() + "/SCRIPT.LOG";
    g_SimRunLogMode = "at";

    g_DebuggerMode = 1;
    SimResetOpcodeMap();
    Reset();
    g_SimRam[0x21] = 9;
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 15u);
    EXPECT_EQ(ReadFileBytes(log), "A=5 M=3C L=0008|9");
    EXPECT_EQ(ui.logPane, (std::vector<std::string>{"A=5 M=3C L=0008\n", "|9\n"}));
}

}  // namespace
