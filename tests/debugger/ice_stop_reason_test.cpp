// Why a step on an attached E.V. board stopped, as the user is told of it: the board reports a stop reason, the
// link's stop cause hands it to the debugger, and the session's stop handling shows the stack message, asks the
// watchdog question or lets the MOVC check speak; all of it through the program's own run command, run thread and
// stop notification, with the board's software model behind the printer port.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "debugger/ice_board_session_fixture.h"
#include "debugger/debug_target.h"
#include "ice/base/ice_run_state.h"
#include "ice/base/ice_dispatch.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/t0/ice_t0_kind.h"
#include "sim/sim_state.h"
#include "support/ice_attached_board.h"
#include "support/param_names.h"

namespace {

constexpr uint32_t kStopReasonImageWords = 0x80;

struct StopReasonCase {
    const char* name;
    int reason;         // the board's stop-reason nibble
    int stkp;           // STKP (RAM 0xDF) on the board at the stop
    int answer;         // the answer to a question (0: none asked)
    std::vector<std::string> texts;
    std::vector<unsigned> types;
};

class IceStopReasonTest : public IceBoardSessionFixture, public ::testing::WithParamInterface<StopReasonCase> {
protected:
    IceStopReasonTest() : IceBoardSessionFixture(kStopReasonImageWords) {}
    void SetUp() override
    {
        IceBoardSessionFixture::SetUp();
        savedLevels_ = ChipAttributes::StackLevels;
        savedFlags_ = g_IceRun.controlFlags;
        ChipAttributes::StackLevels = 8;
        // Plain one-word instructions, each on a line of its own.
        for (uint32_t a = 0; a < kStopReasonImageWords; ++a) {
            g_CodeWords[a] = static_cast<uint16_t>(0x2000 + a);
            g_SourceRecords[a].Set(0, a + 1);
        }
    }
    void TearDown() override
    {
        std::memset(static_cast<void*>(g_SourceRecords), 0, kStopReasonImageWords * sizeof g_SourceRecords[0]);
        ChipAttributes::StackLevels = savedLevels_;
        g_IceRun.controlFlags = savedFlags_;
        g_SimRunControl = SimRunControl{};
        IceBoardSessionFixture::TearDown();
    }

private:
    int32_t savedLevels_ = 8;
    int savedFlags_ = 0;
};

TEST_P(IceStopReasonTest, AStepThatTheBoardStopsForAReasonTellsTheUserWhy)
{
    const StopReasonCase& c = GetParam();
    DbgResetTarget();
    ASSERT_EQ(g_IceAttached, 1);
    ASSERT_EQ(g_Ice.Type(), 0);
    ASSERT_NE(g_Ice.family, 17);
    ASSERT_TRUE(boxes.empty()) << boxes.front();

    IceEvBoardModel& board = attached.board;
    board.coreRuns = true;
    board.ram[0xDF] = static_cast<uint8_t>(c.stkp);
    board.ram[255 - 2 * 8] = 0xFF;  // the deepest stack cell never written
    // The boards that report a reason have it enabled by their identification.
    g_IceRun.controlFlags |= c.reason;
    board.stopReasons = c.reason;
    if (c.answer)
        answers.push_back(c.answer);

    ASSERT_TRUE(DbgStartTargetRun(DbgRunOp::StepInto));
    DbgJoinWorkers();

    EXPECT_EQ(boxes, c.texts);
    EXPECT_EQ(boxTypes, c.types);
    // The board's reason was read (and thereby cleared) by the stop.
    EXPECT_EQ(board.stopReasons, 0);
    // A watchdog overflow is reported once: the board stops for it no more.
    if (c.reason & kIceStopWatchdog) {
        EXPECT_EQ(g_IceRun.controlFlags & kIceStopWatchdog, 0);
        EXPECT_EQ(board.controlFlags & kIceStopWatchdog, 0);
    }
}

const char kOverflowText[] = "Stack overflow, unmatch call/return pair,\nor missing RETI in interrupt service routine.";
const char kUnderflowText[] = "Stack undedflow, unmatch call/return pair.";
const char kWatchdogText[] = "Watch_Dog Overflow. Just Warning one time.\n\nGoto watchdog overflow address ?";
// The reason bit of a MOVC is the link's own to judge: where the stop's instruction is no MOVC, its check says so
// and nothing of the reason is left for the session.
const char kMovcCheckText[] = "The prev command : MOVC\nmaybe point to a S/W Breakpoint,\nand will read an invalid "
                              "value.\n";

INSTANTIATE_TEST_SUITE_P(
    Reasons, IceStopReasonTest,
    ::testing::Values(
        StopReasonCase{"StackErrorWithLevelsInUse", kIceStopStackError, 0x07, 0, {kOverflowText}, {kMbIconQuestion}},
        StopReasonCase{"StackErrorAtLevelZero", kIceStopStackError, 0x00, 0, {kUnderflowText}, {kMbIconQuestion}},
        StopReasonCase{"WatchdogOverflow", kIceStopWatchdog, 0x07, kIdNo, {kWatchdogText},
                       {kMbYesNo | kMbIconInformation}},
        StopReasonCase{"MovcReadOfTheBreakWord", kIceStopMovc, 0x07, 0, {kMovcCheckText}, {kMbIconQuestion}}),
    CaseNamed{});

}  // namespace
