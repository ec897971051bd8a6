// The debug session's reset with and without an emulator (the recording emulator behind the dispatch table), the
// emulator's stop checks (a restart judged from the trace among them), the stop handling, and the main frame's
// notification codes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "debugger/dbg_core_fixture.h"
#include "debugger/ice_trace.h"
#include "ice/base/ice_services.h"
#include "ice/board/ice_ev_kinds.h"
#include "platform/clock.h"
#include "platform/notify.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"
#include "support/ice_kind_stand_in.h"
#include "support/ice_dispatch_fake.h"
#include "support/param_names.h"

namespace {

// Runs the debug session's functions against global state and compares what they leave behind:
// message boxes, calls to the main frame, calls to the emulator and session flags. The fixture
// saves the shared globals, gives them known values and puts them back, so a case changes only
// what it is about. Without a dispatch fake the simulator answers; with one, each emulator call is
// recorded or served from its fields. The parameterised suites feed one table row at a time
// through the same steps. Recorded calls are drained by Take(), so a second Take() sees just what
// came after the first.
class TargetSessionTest : public DbgCoreFixture {
protected:
    // The base SetUp runs first, so the saved values are the ones it left. Each global must be
    // saved before it is overwritten below, or TearDown would restore the test value.
    void SetUp() override
    {
        DbgCoreFixture::SetUp();
        savedFamily_ = g_Ice.family;
        savedLevels_ = ChipAttributes::StackLevels;
        savedTrace_ = g_IceTrace;
        g_Ice.family = 0;
        ChipAttributes::StackLevels = 8;
        g_IceTrace.lastWord = 0;  // a record was read at the stop: no restart unless a case says so
        // Addresses 0 to 15 start without source, so a PC there has a line only where a record is
        // set below or by a case.
        std::memset(static_cast<void*>(g_SourceRecords), 0, 16 * sizeof g_SourceRecords[0]);
        g_SourceRecords[0].Set(0, 2);  // the PC's line after a reset
        g_SourceRecords[8].Set(0, 4);
    }
    // The globals go back before the base class tears down, the reverse of SetUp. The memset
    // covers addresses 0 to 15 only, so a case that sets records higher up must clear them itself.
    void TearDown() override
    {
        g_Ice.family = savedFamily_;
        ChipAttributes::StackLevels = savedLevels_;
        g_IceTrace = savedTrace_;
        std::memset(static_cast<void*>(g_SourceRecords), 0, 16 * sizeof g_SourceRecords[0]);
        g_SimRunControl = SimRunControl{};  // the stop reasons a case left
        DbgCoreFixture::TearDown();
    }

private:
    int savedFamily_ = 0;
    int32_t savedLevels_ = 8;
    IceTraceState savedTrace_;
};

// ---- opening the session ------------------------------------------------------------------------------------------

TEST_F(TargetSessionTest, WithoutAnEmulatorTheSessionOpensOnTheSimulator)
{
    DbgResetTarget();
    EXPECT_EQ(g_DebugSessionOpen, 1);
    EXPECT_EQ(g_TargetAttached, 1);
    EXPECT_EQ(g_IceAttached, 0);
    EXPECT_EQ(g_RunState, kRunStopped);
    EXPECT_EQ(g_SimCpu.pc, 0u);
    EXPECT_EQ(g_PcSourcePos.line, 2u);
    // The streamed boxes.front() is evaluated only when the expectation fails, which means the
    // vector is not empty, so a passing run never touches a missing element.
    EXPECT_TRUE(boxes.empty()) << boxes.front();  // no "Can not find ICE" on the simulator
    // The main frame hears of the opening once per session.
    DbgResetTarget();
    // This one Take() covers both resets, so a second "debugLayout" from the repeated reset would
    // fail the comparison.
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{"debugLayout"}));
}

// One row of the reset table: the state before the call, then the exact emulator calls in order
// and whether a session is open afterwards.
struct ResetCase {
    const char* name;
    bool sessionOpen;      // an emulator session with a current image before the reset
    int64_t sinceLastMs;   // since the last reset
    int family;
    // Zero is a failed download. The family 17 and 18 rows use 0 on purpose: had the download been
    // tried, the session would have ended, yet they expect it open.
    int download;          // the download's answer
    std::vector<std::string> calls;
    int sessionAfter;
};

class IceResetTest : public TargetSessionTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(IceResetTest, ConnectsDownloadsOrResetsQuickly)
{
    const ResetCase& c = GetParam();
    FakeIceDispatch fake;
    fake.downloadResult = c.download;
    g_Ice.search.detectedType = 0;
    g_Ice.family = c.family;
    // The three flags together make up a running emulator session whose image is up to date; the
    // row that skips the download starts from them.
    if (c.sessionOpen) {
        g_DebugSessionOpen = 1;
        g_IceAttached = 1;
        g_IceImageCurrent = 1;
    }
    // The last reset is dated back from the current clock instead of waiting. With 100 the reset
    // looks 100 ms old, well inside 1500 ms even if the test runs slowly; with 5000 it is well
    // outside.
    g_LastResetClock = MilliCounter() - c.sinceLastMs;
    DbgResetTarget();
    // The whole sequence is compared, so a skipped download shows as a missing entry and a wrong
    // order fails too.
    EXPECT_EQ(fake.Take(), c.calls);
    EXPECT_EQ(g_DebugSessionOpen, c.sessionAfter);
    EXPECT_TRUE(boxes.empty());  // a board that failed reports for itself
}

// The second and third rows differ only in the time since the last reset, 5000 against 100 ms, and
// that alone brings the download back. After a failed download neither "clearSlots" nor
// "finishReset" may follow.
INSTANTIATE_TEST_SUITE_P(
    Resets, IceResetTest,
    ::testing::Values(
        ResetCase{"FirstResetDownloads", false, 5000, 0, 1, {"connect", "download", "clearSlots", "finishReset"}, 1},
        ResetCase{"QuickResetSkipsTheDownload", true, 5000, 0, 1, {"connect", "clearSlots", "finishReset"}, 1},
        ResetCase{"ASecondResetWithin1500msDownloads", true, 100, 0, 1,
                  {"connect", "download", "clearSlots", "finishReset"}, 1},
        ResetCase{"Family17NeedsNoDownload", false, 5000, 17, 0, {"connect", "clearSlots", "finishReset"}, 1},
        ResetCase{"Family18NeedsNoDownload", false, 5000, 18, 0, {"connect", "clearSlots", "finishReset"}, 1},
        ResetCase{"AFailedDownloadEndsTheSession", false, 5000, 0, 0, {"connect", "download"}, 0}),
    CaseNamed{});

TEST_F(TargetSessionTest, ADetectedBoardThatDoesNotConnectEndsTheSession)
{
    FakeIceDispatch fake;
    // Zero makes the connect fail, while detectedType 1 below says that a board was found; the
    // reset must then close the session instead of opening one on the simulator.
    fake.connectResult = 0;
    g_Ice.search.detectedType = 1;
    DbgResetTarget();
    EXPECT_EQ(g_DebugSessionOpen, 0);
    EXPECT_EQ(g_TargetAttached, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{"editorLayout"}));
}

TEST_F(TargetSessionTest, TheVersionQueryOpensNoSession)
{
    FakeIceDispatch fake;
    g_Ice.link.versionQuery = 1;
    DbgResetTarget();
    // The query flag is used up by the reset that serves it.
    EXPECT_EQ(g_Ice.link.versionQuery, 0);
    EXPECT_EQ(g_DebugSessionOpen, 0);
    // One connect under the query flags identifies the emulator; nothing else reaches it.
    EXPECT_EQ(fake.Take(), (std::vector<std::string>{"connect"}));
    EXPECT_EQ(g_Ice.search.queryRetry, 0);
}

// ---- the emulator's stop checks --------------------------------------------------------------------------------------

struct StopCheckCase {
    const char* name;
    int flags;     // what the stop left
    int stkp;
    // With 8 stack levels of two bytes each the cell is at 255 - 16 = 239. 0xFF there counts as
    // untouched; another value, such as 0x12, means the stack ran that deep.
    int stackCell; // RAM 255 - 2 x 8
    int family;
    int runState;
    const char* message;  // "" none
};

class IceStopCheckTest : public TargetSessionTest, public ::testing::WithParamInterface<StopCheckCase> {};

// Sets the stop reason, STKP at 0xDF and the stack cell, then runs the check once. An empty
// message in the row means that no box may appear.
TEST_P(IceStopCheckTest, ShowsTheMessageOfTheStop)
{
    const StopCheckCase& c = GetParam();
    FakeIceDispatch fake;
    IceUseKind(0);
    g_Ice.family = c.family;
    g_SimRunControl.stopReason = c.flags;
    fake.ram[0xDF] = c.stkp;
    fake.ram[255 - 16] = c.stackCell;
    // The run state is part of the case: with kRunTrace the check must stay silent although the
    // flags and the stack cell are bad.
    AppSetRunState(c.runState);
    DbgCheckIceStopState();
    if (*c.message) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], c.message);
        EXPECT_EQ(boxTypes[0], kMbIconQuestion);
    } else {
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
}

// The first two rows share stop flag 1 and differ only in STKP: 0x83 gives the overflow text, 0x80
// the underflow text. The last two reuse 0x83 and add a written cell, so silence there comes from
// the family or the run state.
INSTANTIATE_TEST_SUITE_P(
    Checks, IceStopCheckTest,
    ::testing::Values(
        StopCheckCase{"StackErrorWithLevelsUsed", 1, 0x83, 0xFF, 0, kRunStopped,
                      "Stack overflow, unmatch call/return pair,\nor missing RETI in interrupt service routine."},
        StopCheckCase{"StackErrorAtLevelZero", 1, 0x80, 0xFF, 0, kRunStopped,
                      "Stack undedflow, unmatch call/return pair."},
        StopCheckCase{"StkpBelowTheLevels", 0, 0x05, 0xFF, 0, kRunStopped, "Over Stack range !!"},
        StopCheckCase{"StackCellWritten", 0, 0x0F, 0x12, 0, kRunStopped, "Has over Stack range !!"},
        StopCheckCase{"NothingWrong", 0, 0x0F, 0xFF, 0, kRunStopped, ""},
        StopCheckCase{"MovcOverABreakpoint", 4, 0x0F, 0xFF, 0, kRunStopped,
                      "The prev command : MOVC\nmaybe point to a S/W Breakpoint,\nand will read an invalid value.\n"
                      "You can remove the function from [MENU->FUNC]"},
        StopCheckCase{"Family17IsNotChecked", 1, 0x83, 0x12, 17, kRunStopped, ""},
        StopCheckCase{"TracePlaybackIsNotChecked", 1, 0x83, 0x12, 0, kRunTrace, ""}),
    CaseNamed{});

TEST_F(TargetSessionTest, AWatchdogStopIsAskedOnceAndSwitchedOff)
{
    FakeIceDispatch fake;
    IceUseKind(0);
    g_SimRunControl.stopReason = kIceStopWatchdog;
    // The same STKP value as in the NothingWrong row, so no stack message gets in ahead of the
    // watchdog question.
    fake.ram[0xDF] = 0x0F;
    // The answer is queued before the check because the question is put during the call. It is No,
    // and the watchdog stop must still be switched off.
    answers.push_back(kIdNo);
    DbgCheckIceStopState();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Watch_Dog Overflow. Just Warning one time.\n\nGoto watchdog overflow address ?");
    EXPECT_EQ(boxTypes[0], kMbYesNo | kMbIconInformation);
    const std::vector<std::string> calls = fake.Take();
    // The call is searched for in the list, so other emulator calls around it do not matter.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "disableWatchdog"), calls.end());
}

// ---- a stop after the target restarted ----------------------------------------------------------------------------

// The board for a restart: its trace (the records before the write pointer, the one at it read at the stop) and its
// RAM bytes, behind the dispatch table's type-0 entry.
struct TracedBoard final : IceKindStandIn {
    int HasTraceBuffer() override { return 1; }
    int ReadTracePointer() override { return writePointer; }
    void SetTracePointer(int position) override { selected = position; }
    // The mask wraps the position into the 1024 records: 1024 reads record 0, and -1 reads record
    // 1023, so a walk backwards past the start stays inside the array.
    int ReadTraceRecord() override { return records[static_cast<size_t>(selected & 0x3FF)]; }
    int ReadRamByte(int address) override
    {
        const auto it = ram.find(address);
        // An address that was never set reads as 0xFF, the same value an untouched stack cell has.
        return it == ram.end() ? 0xFF : it->second;
    }
    void DisableWatchdogStop() override { ++watchdogStopsDisabled; }

    std::array<int, 1024> records{};
    int writePointer = 0;
    int selected = 0;
    std::map<int, int> ram;
    int watchdogStopsDisabled = 0;
};

// One row of the restart table. A restart is recognised from two fields together: recordAtStop
// 0xFFFF and pcAtStop 0.
struct RestartCase {
    const char* name;
    int flags;            // what the stop left
    int recordAtStop;     // the record at the write pointer
    uint32_t pcAtStop;
    bool tracedHaveSource;
    uint16_t lastTracedWord;  // the code word at the last traced address, 0x12
    int stkp;
    const char* message;  // "" none
    int lastWordAfter;
    uint32_t pcAfter;
};

class IceRestartCheckTest : public TargetSessionTest, public ::testing::WithParamInterface<RestartCase> {
protected:
    void SetUp() override
    {
        TargetSessionTest::SetUp();
        IceDispatchTable table;
        table.t0 = &board;
        // The table in force before is kept, since TearDown must put it back before the board, a
        // member of this fixture, is destroyed.
        before_ = IceSetDispatchTable(&table);
        // The hooks are saved ahead of DbgInstallIceTrace so that TearDown can undo what it
        // installs.
        savedHooks_ = g_DbgSessionHooks;
        DbgInstallIceTrace();  // the program's own walk through the trace
        IceUseKind(kIcePrinterPort0);
        ChipAttributes::StackLevels = 8;
        board.ram[255 - 16] = 0xFF;
    }
    void TearDown() override
    {
        g_DbgSessionHooks = savedHooks_;
        IceSetDispatchTable(&before_);
        // The traced addresses 0x10 to 0x12 lie above the 16 records the base fixture clears, so
        // they are cleared here; otherwise later cases would find source there.
        for (uint32_t a = kFirstTraced; a <= kLastTraced; ++a) {
            g_SourceRecords[a].Clear();
            g_CodeWords[a] = 0;
        }
        g_SimCpu.pc = 0;
        TargetSessionTest::TearDown();
    }

    static constexpr uint32_t kFirstTraced = 0x10;
    static constexpr uint32_t kLastTraced = 0x12;
    TracedBoard board;

private:
    IceDispatchTable before_;
    DbgSessionHooks savedHooks_;
};

TEST_P(IceRestartCheckTest, TellsWhatLedToTheRestart)
{
    const RestartCase& c = GetParam();
    // Three instructions ran, 0x10 to 0x12; the stop latches the trace as after any run.
    for (uint32_t a = kFirstTraced; a <= kLastTraced; ++a) {
        // Records 0, 1 and 2 get 0x10, 0x11 and 0x12. With the write pointer at 3, the newest
        // traced address is the record just before it, 0x12.
        board.records[a - kFirstTraced] = static_cast<int>(a);
        if (c.tracedHaveSource)
            g_SourceRecords[a].Set(0, 20 + a);
    }
    // This word decides the message: 0x0E00 and 0x0F00 are judged as returns, 0x2012 and 0x8E00
    // are not.
    g_CodeWords[kLastTraced] = c.lastTracedWord;
    board.writePointer = 3;
    board.records[3] = c.recordAtStop;
    board.ram[0xDF] = c.stkp;
    g_SimCpu.pc = c.pcAtStop;
    g_SimRunControl.stopReason = c.flags;
    // Latching must come after the board is filled and before the check: it copies the record at
    // the write pointer into g_IceTrace.lastWord, which SetUp left at 0, the value for no restart.
    DbgLatchIceStopState();
    ASSERT_EQ(g_IceTrace.lastWord, c.recordAtStop);
    AppSetRunState(kRunStopped);

    DbgCheckIceStopState();
    if (*c.message) {
        ASSERT_EQ(boxes.size(), 1u) << boxes.front();
        EXPECT_EQ(boxes[0], c.message);
        EXPECT_EQ(boxTypes[0], kMbIconQuestion);
    } else {
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
    // A restart that was looked into leaves 0 here, so the same stop is not judged as a restart
    // again; the rows that never get that far keep the latched record.
    EXPECT_EQ(g_IceTrace.lastWord, c.lastWordAfter);
    // When the walk finds a traced address with source, the PC moves from 0 to it, 0x12 in these
    // rows; otherwise it stays where the stop left it.
    EXPECT_EQ(g_SimCpu.pc, c.pcAfter);
    EXPECT_EQ(g_RunState.load(), kRunStopped);  // out of playback whatever the walk found
    EXPECT_EQ(board.watchdogStopsDisabled, 0);  // a chosen message leaves the watchdog question out
}

// RecordReadAtTheStop and PcNotAtZero each break one of the two restart conditions, and STKP 0x05
// then gives the range message. WalkFindsNothing has the same STKP but stays silent, so a
// recognised restart does not fall through to the range check. A stack error flag is reported
// before the trace is looked at.
INSTANTIATE_TEST_SUITE_P(
    Restarts, IceRestartCheckTest,
    ::testing::Values(
        RestartCase{"ReturnWithLevelsInUse", 0, 0xFFFF, 0, true, 0x0E00, 0x83,
                    "Ret / Reti to undef space at 00012.", 0, 0x12},
        RestartCase{"ReturnAtLevelZero", 0, 0xFFFF, 0, true, 0x0F00, 0x80,
                    "Stack undedflow, unmatch call/return pair.", 0, 0x12},
        RestartCase{"PlainInstruction", 0, 0xFFFF, 0, true, 0x2012, 0x83, "Maybe reset from here : 00012.", 0, 0x12},
        RestartCase{"JumpIsNoReturn", 0, 0xFFFF, 0, true, 0x8E00, 0x80, "Maybe reset from here : 00012.", 0, 0x12},
        RestartCase{"WatchdogStopIsNotAsked", kIceStopWatchdog, 0xFFFF, 0, true, 0x2012, 0x0F,
                    "Maybe reset from here : 00012.", 0, 0x12},
        // No traced address has source: the walk finds nothing, and nothing is said.
        RestartCase{"WalkFindsNothing", 0, 0xFFFF, 0, false, 0x0E00, 0x05, "", 0, 0},
        // Not a restart: the STKP range is checked as after any stop.
        RestartCase{"RecordReadAtTheStop", 0, 0x0012, 0, true, 0x0E00, 0x05, "Over Stack range !!", 0x0012, 0},
        RestartCase{"PcNotAtZero", 0, 0xFFFF, 5, true, 0x0E00, 0x05, "Over Stack range !!", 0xFFFF, 5},
        RestartCase{"StackErrorComesFirst", kIceStopStackError, 0xFFFF, 0, true, 0x0E00, 0x83,
                    "Stack overflow, unmatch call/return pair,\nor missing RETI in interrupt service routine.", 0xFFFF,
                    0}),
    CaseNamed{});

// ---- stop handling ------------------------------------------------------------------------------------------------------

TEST_F(TargetSessionTest, AnEmulatorStopOutsideTheSourceAsksForAReset)
{
    FakeIceDispatch fake;
    IceUseKind(0);
    g_DebugSessionOpen = 1;
    g_IceAttached = 1;
    g_IceImageCurrent = 1;
    g_SimCpu.pc = 0x30;  // no source there
    g_SimCpu.previousPc = 8;
    g_SimRunControl.noCodePc = 0x30;
    g_PcSourcePos.Clear();
    DbgHandleTargetStop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Over the source code range [30], need reset again");
    EXPECT_EQ(g_SimCpu.pc, 8u);
    EXPECT_EQ(g_PcSourcePos.line, 4u);
    EXPECT_EQ(g_TargetReady, 0);
    // The image no longer counts as current, whereas the reset row that skips the download starts
    // with this flag at 1.
    EXPECT_EQ(g_IceImageCurrent, 0);
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{"show 4:0", "refresh"}));
}

TEST_F(TargetSessionTest, ASimulatorStopWithoutCodeShowsTheSimulatorsText)
{
    g_DebugSessionOpen = 1;
    g_SimCpu.pc = 8;
    g_SimRunControl = SimRunControl{};
    g_PcSourcePos.Clear();  // the run cleared it: no code where it stopped
    DbgHandleTargetStop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "No Code Here, please check PFLAG state !!!");
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{"show 4:0", "refresh"}));
}

TEST_F(TargetSessionTest, StopHandlingWaitsForTheRunThreadAndTheSession)
{
    g_SimCpu.pc = 8;
    g_PcSourcePos.Set(0, 4);
    DbgHandleTargetStop();  // no session
    g_DebugSessionOpen = 1;
    g_RunThreadActive = 1;
    DbgHandleTargetStop();  // the routine has not finished
    // Covers both calls above: neither the one without a session nor the one during an active run
    // thread may reach the frame.
    EXPECT_TRUE(frame.Take().empty());
    g_RunThreadActive = 0;
    DbgHandleTargetStop();
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{"show 4:0", "refresh"}));
    EXPECT_TRUE(boxes.empty());
}

// ---- notification codes --------------------------------------------------------------------------------------------

struct NotifyCase {
    // One notification: its code and lparam, the expected return value, and the frame calls it
    // must cause.
    const char* name;
    int code;
    intptr_t lparam;
    intptr_t result;
    std::vector<std::string> calls;
};

class FrameNotifyTest : public TargetSessionTest, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(FrameNotifyTest, ServesTheCode)
{
    const NotifyCase& c = GetParam();
    // Code 5 takes its line from the PC, so 8 makes it "show 4:0".
    g_SimCpu.pc = 8;
    EXPECT_EQ(IdeSendNotify(NotifyTarget::MainFrame, c.code, 0, c.lparam), c.result);
    EXPECT_EQ(frame.Take(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FrameNotifyTest,
    ::testing::Values(NotifyCase{"StopWithoutSession", 1, 0, 0, {}},
                      NotifyCase{"Refresh", 2, 0, 0, {"refresh"}},
                      NotifyCase{"SessionOpened", 3, 0, 0, {"debugLayout"}},
                      NotifyCase{"SessionEnded", 4, 0, 0, {"editorLayout"}},
                      NotifyCase{"PcLine", 5, 0, 0, {"show 4:0"}},
                      NotifyCase{"PackedLine", 8, (3 << 20) | 17, 0, {"show 17:3"}},
                      NotifyCase{"PackedLineZeroDoesNothing", 8, 0, 0, {}},
                      NotifyCase{"CodeAddress", 9, 0, 0, {"show 2:0"}},
                      NotifyCase{"UserPortWithoutEmulator", 16, 0, 0, {}},
                      NotifyCase{"Code0", 0, 0, 1, {}}, NotifyCase{"Code10", 10, 0, 1, {}},
                      NotifyCase{"Code11", 11, 0, 1, {}}, NotifyCase{"Code12", 12, 0, 1, {}},
                      NotifyCase{"Code13", 13, 0, 1, {}}, NotifyCase{"Code15", 15, 0, 1, {}},
                      NotifyCase{"Code17", 17, 0, 1, {}}),
    CaseNamed{});

TEST_F(TargetSessionTest, CodeSevenActivatesTheFileView)
{
    EXPECT_EQ(IdeSendNotifyText(NotifyTarget::MainFrame, 7, "/w/MAIN.ASM"), 0);
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{"activate /w/MAIN.ASM"}));
    // Without a path nothing comes to the front.
    EXPECT_EQ(IdeSendNotify(NotifyTarget::MainFrame, 7), 0);
    // The earlier Take() emptied the list, so this shows that the call without a path added
    // nothing, although it also returned 0.
    EXPECT_EQ(frame.Take(), (std::vector<std::string>{}));
}

TEST_F(TargetSessionTest, CodeSixteenAnswersThePortOfAnEmulatorSession)
{
    FakeIceDispatch fake;
    g_Ice.link.activePort = 0x278;
    // Attached alone is not enough: the first query still answers 0, and the port 0x278 comes back
    // only once the session is open as well.
    g_IceAttached = 1;
    EXPECT_EQ(IdeSendNotify(NotifyTarget::MainFrame, 16), 0);  // no session yet
    g_DebugSessionOpen = 1;
    EXPECT_EQ(IdeSendNotify(NotifyTarget::MainFrame, 16), 0x278);
}

}  // namespace
