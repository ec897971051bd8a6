// Breakpoints in a debug session on the simulator with a program built by the build driver: set before the build,
// armed again by the session's reset, Go and Run to Cursor stop at them, a count trigger stops on every second
// pass, and a line that lost its code at the next build is reported and disabled at the reset.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asm/base/report.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "debugger/breakpoints.h"
#include "debugger/built_program_fixture.h"
#include "debugger/run_control.h"
#include "ice/breaks/ice_break_slots.h"
#include "platform/ide_services.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "sim/sim_state.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace {

const char kProgram[] = "        CHIP    QL3P7077\n"     // 1
                        "        JMP     start\n"        // 2   address 0
                        "        ORG     8\n"            // 3
                        "start:  MOV     A, #0x11\n"     // 4   8
                        "        B0MOV   0x20, A\n"      // 5   9
                        "loop:   INCMS   0x21\n"         // 6   10
                        "        NOP\n"                  // 7   11
                        "        CALL    helper\n"       // 8   12
                        "        JMP     loop\n"         // 9   13
                        "helper: MOV     A, #0x22\n"     // 10  14
                        "        RET\n";                 // 11  15

class BreakpointSessionTest : public BuiltProgramFixture {
protected:
    void SetUp() override
    {
        SetUpProgram("BREAKS.ASM");
        DbgInstallBreakpointHooks();  // the simulator fixtures of other tests leave the count-trigger test empty
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        BuildSource(kProgram);
    }

    void TearDown() override
    {
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        BuiltProgramFixture::TearDown();
    }

    int Toggle(int line)
    {
        int entry = 0;
        EXPECT_EQ(DbgToggleBreakpoint(path_, line, &entry, 0), kToggleSet) << line;
        return entry - 1;
    }

    // The first command of a session resets the target (and arms the breakpoints).
    void OpenSession()
    {
        DbgStartRunCommand(kRowStepInto);
        ASSERT_EQ(g_DebugSessionOpen, 1);
        frame.Take();
    }

};

TEST_F(BreakpointSessionTest, GoAndRunToCursorStopAtABreakpointArmedByTheReset)
{
    Toggle(10);
    // A new build of the same source: its records have no break bytes until the session's reset arms them.
    BuildSource(kProgram);
    EXPECT_EQ(g_SourceRecords[14].state, kBreakByteCode);
    OpenSession();
    EXPECT_EQ(g_SourceRecords[14].state, kBreakByteSoftware);
    DbgStartRunCommand(kRowGo);
    EXPECT_EQ(g_SimCpu.pc, 14u);
    EXPECT_EQ(g_SimRam[0x21] & 0xFF, 1u);

    // Run to Cursor to a line after the call stops at the breakpoint of the next pass first.
    DbgStartRunCommand(kRowGo);
    EXPECT_EQ(g_SimCpu.pc, 14u);
    EXPECT_EQ(g_SimRam[0x21] & 0xFF, 2u);
    DbgRunToCursor(path_.c_str(), 7);
    EXPECT_EQ(g_SimCpu.pc, 11u);
    DbgRunToCursor(path_.c_str(), 9);
    EXPECT_EQ(g_SimCpu.pc, 14u);
    EXPECT_EQ(g_SimRam[0x21] & 0xFF, 3u);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(BreakpointSessionTest, ACountTriggerStopsOnEverySecondPass)
{
    const int row = Toggle(7);
    g_BreakpointTable[row].type = kBreakCountTrigger;
    OpenSession();
    for (uint32_t passes : {2u, 4u, 6u}) {
        DbgStartRunCommand(kRowGo);
        EXPECT_EQ(g_SimCpu.pc, 11u);
        EXPECT_EQ(g_SimRam[0x21] & 0xFF, passes);
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(BreakpointSessionTest, ALineThatLostItsCodeIsDisabledAtTheReset)
{
    const int kept = Toggle(10);
    const int lost = Toggle(7);
    // Line 7 becomes a comment.
    std::string source = kProgram;
    source.replace(source.find("        NOP\n"), 12, "; no code\n");
    BuildSource(source);
    OpenSession();
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "One or more breakpionts are not positioned on valid lines, now be removed !!"});
    EXPECT_FALSE(g_BreakpointTable[lost].enabled);
    EXPECT_EQ(g_BreakpointTable[lost].line, 7u);
    EXPECT_TRUE(g_BreakpointTable[kept].enabled);
    EXPECT_EQ(DbgGetBreakpointIconId(lost + 1), kIconBreakDisabled);
}

}  // namespace
