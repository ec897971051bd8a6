// The run commands on the E.V. board against the software board running a real program: the preamble's reset
// completion, Step Into off a software breakpoint, Step Over a call, Step Out, Go with a pass counter, Run to
// Cursor, on older boards (address window) and on family 17 (instruction by instruction).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ice/base/ice_run_state.h"
#include "ice/breaks/ice_break_slots.h"
#include "ice_t0_run_fixture.h"

namespace {

using Command = IceEvBoardModel::Command;

class IceT0RunCommandsTest : public IceT0RunTest {
protected:
    void Family17()
    {
        g_IceRun.family17 = 1;
        board.family17 = true;
        board.stopLines = 0;
        g_IceT0Board.cachedPc = -1;  // the board's PC is not the one the link gave it last
    }
    // line 1: 0x10 CALL 0x40; line 2: 0x11; line 3: 0x12 a jump to itself. The subroutine: 0x40 (line 10), 0x41 a
    // return (line 11). The PC at the call, the stack empty.
    void CallProgram()
    {
        board.ram[0xDF] = 7;
        g_TestHost.pc = 0x10;
        Code(0x10, 0xC040, 1);
        Code(0x11, 0x0000, 2);
        Code(0x12, 0x8012, 3);
        Code(0x40, 0x0000, 10);
        Code(0x41, 0x0E00, 11);
    }
    // Runs the body on an older board, then on a family-17 board.
    template <class Body>
    void OnBothBoards(Body body)
    {
        for (const bool family17 : {false, true}) {
            SCOPED_TRACE(family17 ? "family 17" : "older board");
            if (family17)
                Family17();
            body(family17);
        }
    }
    long CountOf(const Command& c) const { return std::count(board.commands.begin(), board.commands.end(), c); }
};

TEST_F(IceT0RunCommandsTest, ResetHeldByTheUserEndsTheSessionAndAsksToStop)
{
    board.resetButton = true;
    EXPECT_EQ(IceT0StepInto(0), 1);
    ExpectBox("RESET be pressed !!!");
    EXPECT_EQ(g_TestHost.ended, 1);
    EXPECT_EQ(g_StopRequest, 1);
    EXPECT_EQ(board.started + board.stepped, 0);
    EXPECT_EQ(g_TestHost.runBegins, 0);
}

TEST_F(IceT0RunCommandsTest, StepOnABoardInResetCompletesTheResetAndDoesNotStep)
{
    board.resetHeld = true;
    board.stopWords[2] = 0x11;  // the stop record after the reset: PC 0x10
    Code(0x10, 0x0000, 1);
    g_TestHost.pc = 0x10;
    EXPECT_EQ(IceT0StepInto(0), 1);
    EXPECT_TRUE(boxes.empty());
    const std::vector<Command> completion = {{9, 0x20, 0x20, 0x20}, {9, 0x80, 0x80, 0x80}, {14, 0, 0, 0},
                                             {15, 0xFF, 0xFF, 0xFF}, {9, 0x10, 0x10, 0x10}, {8, 0, 0, 0}};
    ASSERT_GE(board.commands.size(), completion.size());
    EXPECT_EQ(std::vector<Command>(board.commands.end() - static_cast<long>(completion.size()), board.commands.end()),
              completion);
    EXPECT_EQ(board.started + board.stepped, 0);
    EXPECT_EQ(g_TestHost.runBegins, 0);
    EXPECT_EQ(g_TestHost.pc, 0x10);
    // The debugger's source position is the PC's line.
    EXPECT_EQ(g_TestHost.cursor.line, 1u);
}

TEST_F(IceT0RunCommandsTest, ResetOnCodeWithoutASourceLineRunsToTheVectorAt0x10)
{
    // The words from the reset vector up to 0x10 have no source line (a library's start-up); 0x10 is on line 1.
    for (int a = 0; a < 0x10; ++a) {
        Code(a, 0x0000, 1);
        g_SourceRecords[a].InitNone(3);
    }
    Code(0x10, 0x0000, 1);
    board.resetHeld = true;
    board.stopWords[2] = 0x01;  // the stop record after the reset: PC 0
    EXPECT_EQ(IceT0StepInto(0), 1);
    EXPECT_EQ(g_TestHost.pc, 0x10);
    EXPECT_EQ(board.stepped, 0);
    EXPECT_EQ(board.started, 1);
    // The temporary break word is gone again, and the address has its own break byte back.
    EXPECT_EQ(board.CodeWord(0x10), 0x0000);
    EXPECT_EQ(g_SourceRecords[0x10].state, 3);
    EXPECT_EQ(g_TestHost.cursor.line, 1u);
}

TEST_F(IceT0RunCommandsTest, RunToSourceLineRunsOverCodeWithoutALine)
{
    for (int a = 0x300; a < 0x302; ++a) {
        Code(a, 0x0000, 1);
        g_SourceRecords[a].InitNone(3);
    }
    Code(0x302, 0x8310, 1);
    g_SourceRecords[0x302].InitNone(3);
    Code(0x310, 0x0000, 7);
    g_TestHost.pc = 0x300;
    IceT0RunSourceLineOnBoard();
    EXPECT_EQ(g_TestHost.pc, 0x310);
    EXPECT_EQ(board.executed, 3);
    const std::vector<Command> window = {{14, 0x00, 0x03, 0x00}, {15, 0x02, 0x03, 0x00}};
    const std::vector<Command> cleared = {{14, 0, 0, 0}, {15, 0xFF, 0xFF, 0xFF}};
    EXPECT_NE(std::search(board.commands.begin(), board.commands.end(), window.begin(), window.end()),
              board.commands.end());
    ASSERT_GE(board.commands.size(), 2u);
    EXPECT_EQ(std::vector<Command>(board.commands.end() - 2, board.commands.end()), cleared);
}

TEST_F(IceT0RunCommandsTest, StepIntoLiftsASoftwareBreakpointAtThePcAndPlantsItAgain)
{
    OnBothBoards([&](bool family17) {
        Code(0x100, 0x0000, 1);
        Code(0x101, 0x0000, 2);
        Code(0x102, 0x8102, 3);
        SoftwareBreak(0x100);
        g_TestHost.pc = 0x100;
        board.tracePosition = 0;
        IceT0StepInto(0);
        // The step ran the image's word at 0x100 and did not stop at once.
        EXPECT_EQ(g_TestHost.pc, 0x101);
        EXPECT_EQ(board.trace[0], 0x100);
        EXPECT_EQ(board.CodeWord(0x100), 0x0010);
        EXPECT_EQ(g_TestHost.runBegins, g_TestHost.runEnds);
        EXPECT_EQ(g_TestHost.latches, g_TestHost.runEnds);
    });
}

TEST_F(IceT0RunCommandsTest, StepIntoEntersACall)
{
    OnBothBoards([&](bool family17) {
        CallProgram();
        EXPECT_EQ(IceT0StepInto(0), 1);
        EXPECT_EQ(g_TestHost.pc, 0x40);
        EXPECT_EQ(board.StackLevel(), 6);
        EXPECT_EQ(g_TestHost.previousPc, 0x10);
    });
}

TEST_F(IceT0RunCommandsTest, StepOverRunsACallAndStopsOnTheNextLine)
{
    OnBothBoards([&](bool family17) {
        CallProgram();
        const long before = board.executed;
        IceT0StepOver(0);
        EXPECT_EQ(g_TestHost.pc, 0x11);
        EXPECT_EQ(board.executed - before, 3);  // the call, the subroutine's word and its return
        EXPECT_EQ(board.StackLevel(), 7);
        // No break word is left behind in the code RAM.
        EXPECT_EQ(board.CodeWord(0x11), 0x0000);
        if (!family17) {
            EXPECT_EQ(CountOf({9, 4, 4, 4}), 1);  // over calls, and back
            EXPECT_EQ(CountOf({9, 0x10, 0x10, 0x10}), 1);
        }
    });
}

TEST_F(IceT0RunCommandsTest, StepOutRunsUntilTheReturnLeavesTheStackLevel)
{
    OnBothBoards([&](bool family17) {
        CallProgram();
        // Inside the subroutine at 0x40, one level deep, returning to 0x11.
        board.ram[0xDF] = 6;
        board.ram[224 + 2 * 7] = 0x11;
        board.ram[224 + 2 * 7 + 1] = 0x00;
        g_TestHost.pc = 0x40;
        IceT0StepOut(0);
        EXPECT_EQ(g_TestHost.pc, 0x11);
        EXPECT_EQ(board.StackLevel(), 7);
    });
}

TEST_F(IceT0RunCommandsTest, GoStopsAtABreakpointOnItsNthPassOfThePassCounter)
{
    // A loop over 0x100-0x101 with a hardware breakpoint (the armed window) at 0x100.
    Code(0x100, 0x0000, 1);
    Code(0x101, 0x8100, 2);
    g_SourceRecords[0x100].state = 70;
    for (const int passes : {1, 3}) {
        SCOPED_TRACE(passes);
        IceT0SetStepWindow(0x100, 0x100, 1);
        IceSetPassCounter(0x100, passes - 1);
        g_TestHost.pc = 0x101;
        const long before = board.started;
        EXPECT_EQ(IceT0GoCommand(0), 0);  // stopped at a breakpoint
        EXPECT_EQ(board.started - before, passes);
        EXPECT_EQ(g_TestHost.pc, 0x100);
    }
}

TEST_F(IceT0RunCommandsTest, RunToCursorOnALineWithAnEnabledBreakpointIsGo)
{
    Code(0x100, 0x0000, 1);
    Code(0x101, 0x0000, 2);
    Code(0x102, 0x0000, 3);
    Code(0x103, 0x0000, 4);
    SoftwareBreak(0x103);
    g_TestHost.cursor.Set(0, 2);
    g_TestHost.breakpointOnLine = true;
    // The same board and link state for each command; the port traffic they make.
    auto trafficOf = [&](int (*command)(int)) {
        IceEvBoardModel fresh;
        Prepare(fresh);
        fresh.buffer = board.buffer;
        fresh.UseVirtualClock();
        fresh.UseVirtualPacedSleep();
        IceRecordingPortIo recording(&fresh);
        g_TestHost.pc = 0x100;
        g_IceT0Board.cachedPc = -1;
        g_IceT0Board.context = {};
        command(0);
        EXPECT_EQ(g_TestHost.pc, 0x103);
        return PortTrace(recording.accesses);
    };
    const std::vector<std::string> cursor = trafficOf(IceT0RunToCursor);
    const std::vector<std::string> go = trafficOf(IceT0GoCommand);
    EXPECT_FALSE(go.empty());
    EXPECT_EQ(cursor, go);
}

TEST_F(IceT0RunCommandsTest, RunToCursorRunsToTheLinesTemporaryBreakpointAndTakesItAway)
{
    Code(0x100, 0x0000, 1);
    Code(0x101, 0x0000, 1);
    Code(0x102, 0x0000, 2);
    Code(0x103, 0x8100, 3);
    Code(0x104, 0x0000, 4);
    g_TestHost.pc = 0x100;
    // A line without code cannot be armed.
    g_TestHost.cursor.Set(0, 9);
    EXPECT_EQ(IceT0RunToCursor(0), 0);
    ExpectBox("The Cursor is too hard to run !!");
    EXPECT_EQ(board.started, 0);
    boxes.clear();
    // Line 3 has one address: the break word there for the run, the image's word again afterwards.
    g_IceBreakPolicy.swBreaksAllowed = 1;
    g_TestHost.cursor.Set(0, 3);
    EXPECT_EQ(IceT0RunToCursor(0), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_TestHost.pc, 0x103);
    EXPECT_EQ(board.CodeWord(0x103), 0x8100);
    // On the cursor line already: one step off it first, then around the loop to it again.
    const long started = board.started;
    IceT0RunToCursor(0);
    EXPECT_EQ(g_TestHost.pc, 0x103);
    EXPECT_GT(board.started, started);
}

TEST_F(IceT0RunCommandsTest, LineRangeTakesInTheSameLineAndSingleGapsWithoutALine)
{
    Code(0x200, 0x0000, 5);
    Code(0x201, 0x0000, 6);
    Code(0x202, 0x0000, 6);
    g_SourceRecords[0x203].Clear();  // a word without a line between two of line 6
    Code(0x204, 0x0000, 6);
    g_SourceRecords[0x205].Clear();
    g_SourceRecords[0x206].Clear();  // two such words end the range
    Code(0x207, 0x0000, 6);
    int start = 0;
    int end = 0;
    g_TestHost.pc = 0x202;
    IceLineAddressRange(&start, &end);
    EXPECT_EQ(start, 0x201);
    EXPECT_EQ(end, 0x204);
}

}  // namespace
