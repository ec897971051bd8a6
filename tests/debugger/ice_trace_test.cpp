// Trace playback against a software trace of 1024 records behind the emulator dispatch table's trace entries:
// the latch of a stop, steps back and forward (wrapped and not), records without source skipped, the playback
// routines with breakpoints and calls, and the position shown in the status text.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "chip/program_image.h"
#include "debugger/dbg_core_fixture.h"
#include "ice/base/ice_host.h"
#include "debugger/ice_trace.h"
#include "debugger/trace_commands.h"
#include "ice/base/ice_dispatch.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/base/ice_services.h"
#include "ice/t0/ice_t0_kind.h"
#include "platform/command_ids.h"
#include "platform/run_state.h"
#include "sim/sim_state.h"
#include "support/ice_kind_stand_in.h"

namespace {

// The board's trace: the records, the write pointer and the read position the debugger selected.
struct SoftwareTrace final : IceKindStandIn {
    // An E.V. board: a trace when its core family records one.
    int HasTraceBuffer() override { return IceType0Kind().HasTraceBuffer(); }
    int ReadTracePointer() override { return writePointer; }
    void SetTracePointer(int position) override
    {
        selected = position;
        positionsSent.push_back(position);
    }
    int ReadTraceRecord() override { return records[static_cast<size_t>(selected & 0x3FF)]; }
    uint32_t ReadCycleCounter() override { return cycles; }
    void EndStopReads() override { ++stopReadsEnded; }
    // Calls and returns in the image as the E.V. board's playback reads them.
    int CallLengthAt(int address) override { return IceType0Kind().CallLengthAt(address); }
    int IsReturnAt(int address) override { return IceType0Kind().IsReturnAt(address); }

    std::array<int, 1024> records{};
    int writePointer = 0;
    int selected = 0;
    std::vector<int> positionsSent;
    uint32_t cycles = 0;
    int stopReadsEnded = 0;
};

class IceTraceTest : public DbgCoreFixture {
protected:
    void SetUp() override
    {
        DbgCoreFixture::SetUp();
        IceDispatchTable table;
        table.t0 = &trace;
        before_ = IceSetDispatchTable(&table);
        IceUseKind(kIcePrinterPort0);
        savedFamily_ = g_Ice.family;
        g_Ice.family = 0;  // a family that records a trace
        g_IceTrace = {};
        // Code lines 1-64 at addresses 0x100-0x13F.
        for (uint32_t a = 0x100; a < 0x140; ++a)
            g_SourceRecords[a].Set(0, a - 0xFF);
        g_SimCpu.pc = 0x13F;
    }
    void TearDown() override
    {
        IceSetDispatchTable(&before_);
        g_Ice.family = savedFamily_;
        g_IceTrace = {};
        for (uint32_t a = 0x100; a < 0x140; ++a) {
            g_SourceRecords[a].Clear();
            g_CodeWords[a] = 0;
        }
        g_SimCpu.pc = 0;
        DbgCoreFixture::TearDown();
    }

    // A trace of n executed instructions at 0x100 + index (wrapping at 64), latched as a stop latches it.
    void Record(int n)
    {
        for (int i = 0; i < n; ++i)
            trace.records[static_cast<size_t>(i & 0x3FF)] = 0x100 + (i & 63);
        trace.writePointer = n >= 1024 ? (n & 0x3FF) | 0x400 : n;
        DbgLatchIceStopState();
    }

    SoftwareTrace trace;
    IceDispatchTable before_;
    int savedFamily_ = 0;
};

TEST_F(IceTraceTest, TheLatchReadsThePointersAndTheCycles)
{
    trace.cycles = 400;
    trace.records[10] = 0x155;  // the record at the pointer sent back
    Record(10);
    EXPECT_EQ(g_IceTrace.write, 10);
    EXPECT_EQ(g_IceTrace.read, 10);
    EXPECT_EQ(g_IceTrace.lastWord, 0x155);
    EXPECT_EQ(g_IceTrace.lastCycles, 100u);  // the board counts four per cycle
    EXPECT_EQ(g_SimCpu.cycleCount, 100u);
    EXPECT_EQ(trace.stopReadsEnded, 1);
    EXPECT_EQ(trace.positionsSent, std::vector<int>{10});

    // Family 17 counts cycles as they are and its pointer runs one ahead.
    g_Ice.family = kIceFamily17;
    Record(10);
    EXPECT_EQ(g_IceTrace.write, 9);
    EXPECT_EQ(g_IceTrace.lastCycles, 400u);
    trace.writePointer = 0x400;  // wrapped with the index at 0: one back is index 1023
    DbgLatchIceStopState();
    EXPECT_EQ(g_IceTrace.write, 0x7FF);

    // A family without a trace: no pointer; the USB emulator: both 0.
    g_Ice.family = 2;
    Record(10);
    EXPECT_EQ(g_IceTrace.write, 0);
    IceUseKind(kIceUsb);
    g_IceTrace.write = g_IceTrace.read = 5;
    DbgLatchIceStopState();
    EXPECT_EQ(g_IceTrace.write, 0);
    EXPECT_EQ(g_IceTrace.read, 0);
}

TEST_F(IceTraceTest, SteppingBackStopsAtTheOldestRecord)
{
    Record(10);
    EXPECT_EQ(DbgIceTraceCanStep(0), 1);
    EXPECT_EQ(DbgIceTraceCanStep(1), 0);
    DbgStepIceTrace(-1);
    EXPECT_EQ(g_RunState.load(), kRunTrace);
    EXPECT_EQ(g_IceTrace.savedPc, 0x13Fu);
    EXPECT_EQ(g_IceTrace.read, 9);
    EXPECT_EQ(g_SimCpu.pc, 0x109u);
    // 64 back in a trace of 10 records: the oldest one.
    DbgStepIceTrace(-64);
    EXPECT_EQ(g_IceTrace.read, 0);
    EXPECT_EQ(g_SimCpu.pc, 0x100u);
    EXPECT_EQ(DbgIceTraceCanStep(0), 0);
    EXPECT_EQ(DbgIceTracePosition(), 10);
    // Forward to the newest record ends playback with the live PC back.
    DbgStepIceTrace(3);
    EXPECT_EQ(g_SimCpu.pc, 0x103u);
    EXPECT_EQ(DbgIceTracePosition(), 3 << 16 | 10);
    DbgStepIceTrace(100);
    EXPECT_EQ(g_RunState.load(), kRunRunning);
    EXPECT_EQ(g_SimCpu.pc, 0x13Fu);
    EXPECT_EQ(g_IceTrace.read, 10);
}

TEST_F(IceTraceTest, AWrappedTraceReachesBackToTheRecordAfterTheWritePointer)
{
    Record(1024 + 5);
    EXPECT_EQ(g_IceTrace.write, 0x405);
    DbgStepIceTrace(-1);
    EXPECT_EQ(g_IceTrace.read, 0x404);
    DbgStepIceTrace(-2000);
    EXPECT_EQ(g_IceTrace.read, 0x406);  // the oldest record
    EXPECT_EQ(DbgIceTraceCanStep(0), 0);
    EXPECT_EQ(DbgIceTracePosition(), 1023);  // counted from the oldest record
    // Forward through index 1023 and on to the newest.
    DbgStepIceTrace(1017);
    EXPECT_EQ(g_IceTrace.read, 0x400 | 1023);
    EXPECT_EQ(g_RunState.load(), kRunTrace);
    EXPECT_EQ(DbgIceTracePosition(), 1017 << 16 | 1023);  // index 1023 is 1017 records after the oldest (6)
    DbgStepIceTrace(1);
    EXPECT_EQ(g_IceTrace.read, 0x400);
    EXPECT_EQ(g_RunState.load(), kRunTrace);
    DbgStepIceTrace(5);
    EXPECT_EQ(g_RunState.load(), kRunRunning);
    EXPECT_EQ(g_IceTrace.read, 0x405);
}

TEST_F(IceTraceTest, RecordsWithoutSourceAreSkippedForward)
{
    Record(10);
    trace.records[6] = 0x2000;  // no source line there
    trace.records[7] = 0x2001;
    DbgStepIceTrace(-4);  // onto record 6: skipped to record 8
    EXPECT_EQ(g_IceTrace.read, 8);
    EXPECT_EQ(g_SimCpu.pc, 0x108u);
}

TEST_F(IceTraceTest, PlaybackRoutinesStopAtBreakpointsAndSkipCalls)
{
    Record(40);
    DbgStepIceTrace(-30);  // record 10
    EXPECT_EQ(g_SimCpu.pc, 0x10Au);
    DbgIceTraceStepInto();
    EXPECT_EQ(g_SimCpu.pc, 0x10Bu);
    // Go stops at a record whose address holds a breakpoint.
    g_SourceRecords[0x114].state = 4;
    DbgIceTraceGo();
    EXPECT_EQ(g_SimCpu.pc, 0x114u);
    EXPECT_EQ(g_RunState.load(), kRunTrace);
    g_SourceRecords[0x114].state = 3;
    // Step Over at a call skips the records up to its return target.
    g_CodeWords[0x114] = 0xC000;  // a call
    trace.records[21] = 0x130;    // inside the called routine
    trace.records[22] = 0x131;
    trace.records[23] = 0x115;    // back at the return target
    DbgIceTraceStepOver();
    EXPECT_EQ(g_SimCpu.pc, 0x115u);
    EXPECT_EQ(g_IceTrace.read, 23);
    // Go runs on to the newest record and ends playback: the run's end shows the stop.
    DbgIceTraceGo();
    EXPECT_EQ(g_RunState.load(), kRunStopped);
    EXPECT_EQ(g_SimCpu.pc, 0x13Fu);
}

TEST_F(IceTraceTest, StepOutEndsAfterTheReturn)
{
    Record(40);
    DbgStepIceTrace(-30);  // record 10
    g_CodeWords[0x10C] = 0x0E00;  // a return at record 12
    DbgIceTraceStepOut();
    EXPECT_EQ(g_IceTrace.read, 13);
    EXPECT_EQ(g_SimCpu.pc, 0x10Du);
}

TEST_F(IceTraceTest, RunToCursorStepsToTheLine)
{
    Record(40);
    DbgStepIceTrace(-30);  // record 10, line 11
    g_PcSourcePos = g_SourceRecords[0x118];
    DbgIceTraceRunToCursor();
    EXPECT_EQ(g_SimCpu.pc, 0x118u);
    EXPECT_EQ(g_RunState.load(), kRunTrace);
}

TEST_F(IceTraceTest, PositionZeroOutsidePlaybackClearsBothPointers)
{
    Record(10);
    DbgStepIceTrace(-2);
    DbgSetIceTracePointer(0);  // in playback: only the position is sent
    EXPECT_EQ(g_IceTrace.write, 10);
    DbgStepIceTrace(2);
    EXPECT_EQ(g_RunState.load(), kRunRunning);
    DbgSetIceTracePointer(0);
    EXPECT_EQ(g_IceTrace.write, 0);
    EXPECT_EQ(g_IceTrace.read, 0);
    EXPECT_EQ(trace.positionsSent.back(), 0);
    EXPECT_EQ(DbgIceTraceCanStep(0), 0);
}

TEST_F(IceTraceTest, TheTraceCommandsMoveTheEmulatorsTrace)
{
    g_IceAttached = 1;
    g_TargetAttached = 1;
    Record(10);
    EXPECT_TRUE(DbgTraceCommandEnabled(kCmdTracePrevSingle));
    EXPECT_TRUE(DbgTraceCommandEnabled(kCmdTracePrev));
    EXPECT_FALSE(DbgTraceCommandEnabled(kCmdTraceNext));
    DbgRunTraceCommand(kCmdTracePrevSingle);
    EXPECT_EQ(g_IceTrace.read, 9);
    EXPECT_EQ(g_RunState.load(), kRunTrace);
    EXPECT_TRUE(DbgTraceCommandEnabled(kCmdTraceNext));
    DbgRunTraceCommand(kCmdTracePrev);  // 64 back: the oldest record
    EXPECT_EQ(g_IceTrace.read, 0);
    EXPECT_FALSE(DbgTraceCommandEnabled(kCmdTracePrev));
    DbgRunTraceCommand(kCmdTraceNext);  // 64 on: back at the live target
    EXPECT_EQ(g_IceTrace.read, 10);
    EXPECT_NE(g_RunState.load(), kRunTrace);
    EXPECT_EQ(g_SimCpu.pc, 0x13Fu);
}

TEST_F(IceTraceTest, TheLatchIsTheEmulatorLinksStopHook)
{
    trace.writePointer = 7;
    ASSERT_NE(IceCurrentHost(), nullptr);
    IceCurrentHost()->LatchStopState();
    EXPECT_EQ(g_IceTrace.write, 7);
}

}  // namespace
