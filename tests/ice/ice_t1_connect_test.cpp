// Connecting the older printer-port emulator against its board model: the whole connection for each core the
// detection tells apart, the register masks, a build that is not done, the latch check's failure, and the reset's
// "P1Sync" question with its pin hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "chip/inc_lookup.h"
#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_kind.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/t1/ice_t1_connect.h"
#include "ice/t1/ice_t1_port.h"
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "support/ice_t1_session.h"

namespace {

void TestRegisterMap(int* writeMask, int* values, int)
{
    writeMask[0x90] = 0x0F;
    writeMask[0x91] = 0x0F;
    writeMask[0x92] = 0x03;
    values[0] = 0x90;
    values[1] = 0x05;
    values[2] = 0;
}

class T1ConnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedChip_ = g_IceEv.chip;
        savedMap_ = g_IceRegisterMapHooks;
        savedCoreType_ = g_IceT1.chipCoreType;
        g_IceEv.chip = {};
        g_IceEv.chip.iceMode = 1;
        g_IceRegisterMapHooks.builtinMap = TestRegisterMap;
        g_IceT1.chipCoreType = 0;
        savedFamily_ = g_Ice.family;
        g_IceAttached = 0;
        s.host.pc = 0x1234;
        s.board.a = 0x42;
        s.board.ram[0xDE] = 0x3C;
        s.board.ram[0xB9] = 0x5A;
    }
    void TearDown() override
    {
        g_IceEv.chip = savedChip_;
        g_IceRegisterMapHooks = savedMap_;
        g_IceT1.chipCoreType = savedCoreType_;
        g_Ice.family = savedFamily_;
    }
    std::vector<int> Controls() const
    {
        std::vector<int> codes;
        for (const IcePortAccess& a : s.port.accesses)
            if (a.slot == 1 && a.port == 0x37A)
                codes.push_back(static_cast<int>(a.value));
        return codes;
    }
    bool ExecutedInOrder(const std::vector<uint16_t>& words) const
    {
        return std::search(s.board.executed.begin(), s.board.executed.end(), words.begin(), words.end()) !=
               s.board.executed.end();
    }

    IceT1Session s;

private:
    IceEvChipTraits savedChip_;
    IceRegisterMapHooks savedMap_;
    int savedCoreType_ = 0;
    int savedFamily_ = 0;
};

// The pairs of the map (register, value), then the masks: a new mask value only when it changes; A given back.
const std::vector<uint16_t> kMaskWords = {0x2DFF, 0x0190, 0x2D05, 0x2F90, 0x2D0F, 0x0190, 0x0191, 0x2D03, 0x0192,
                                          0x2D42};

TEST_F(T1ConnectTest, ConnectsAndTellsTheCoreApart)
{
    struct Case {
        const char* name;
        bool core0;          // results read one higher
        std::set<int> fixed;  // cells that do not change
        uint8_t ca;
        int core;
    };
    const Case cases[] = {
        {"core 0", true, {0xDE}, 0, 0},
        {"core 1", false, {0xB9}, 0, 1},
        {"core 2", false, {}, 0x10, 2},
        {"core 3", false, {}, 0x00, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.board.core0 = c.core0;
        s.board.fixedCells = c.fixed;
        s.board.ram[0xCA] = c.ca;
        s.board.executed.clear();
        s.board.a = 0x42;  // the halt before took the chip's A for its reads
        s.boxes.clear();
        s.host.pc = 0x1234;
        ASSERT_EQ(g_IceDispatch.t1->Initialise(), 1);
        EXPECT_EQ(g_IceAttached, 1);
        EXPECT_EQ(g_IceEv.core, c.core);
        EXPECT_TRUE(s.boxes.empty()) << s.boxes.front();
        // The chip is halted at its reset address with its A as it was.
        EXPECT_EQ(s.host.pc, 0);
        EXPECT_EQ(s.host.a, 0x42);
        // Every register made writable for the detection.
        EXPECT_TRUE(ExecutedInOrder({0x2DFF, 0x0100, 0x0101}));
        EXPECT_TRUE(ExecutedInOrder({0x01FE, 0x01FF}));
        // The cells inverted for the test are given back.
        EXPECT_EQ(s.board.ram[0xDE], 0x3C);
        EXPECT_EQ(s.board.ram[0xB9], 0x5A);
        EXPECT_EQ(ExecutedInOrder(kMaskWords), c.core >= 2);
        EXPECT_EQ(s.board.ram[0x90] == 0x05, c.core >= 2);
        s.board.ram[0x90] = 0;
    }
}

// The core family is the board state that the E.V. board's and the USB emulator's identification leave in the link's
// record: a type-1 emulator attached after a family-17 board identifies none and finds family 17 there still.
TEST_F(T1ConnectTest, TheFamilyOfTheBoardBeforeIsKept)
{
    g_Ice.family = kIceFamily17;
    ASSERT_EQ(g_IceDispatch.t1->Initialise(), 1);
    EXPECT_EQ(g_IceAttached, 1);
    EXPECT_EQ(g_Ice.family, kIceFamily17);
}

TEST_F(T1ConnectTest, CoreTypesThatKeepTheirMasksAreNotProgrammed)
{
    for (int type : {9, 10, 11}) {
        g_IceT1.chipCoreType = type;
        s.board.executed.clear();
        ASSERT_EQ(IceT1Connect(), 1);
        EXPECT_EQ(g_IceEv.core, 3);
        EXPECT_FALSE(ExecutedInOrder({0x2DFF, 0x0190, 0x2D05}));
    }
}

TEST_F(T1ConnectTest, WithoutASuccessfulBuildTheBoardIsOnlyDetected)
{
    s.host.buildOk = 0;
    EXPECT_EQ(IceT1Connect(), 1);
    EXPECT_EQ(g_IceAttached, 0);
    EXPECT_EQ(Controls(), std::vector<int>{10});
    EXPECT_TRUE(s.board.executed.empty());
    // No board on the port: nothing is detected.
    IceSetPort(0x278);
    EXPECT_EQ(IceT1Connect(), 0);
}

TEST_F(T1ConnectTest, ALatchThatDoesNotHoldIsCheckedFiveTimesAndReported)
{
    s.board.latchFault = true;
    EXPECT_EQ(IceT1Connect(), 0);
    EXPECT_EQ(g_IceAttached, 0);
    EXPECT_EQ(s.boxes, (std::vector<std::string>{"Exist latch question, please check :\n"
                                                 "U7.[1..8]=CLLL.HLLC,  U7.15=H\n"
                                                 "U9.9=H, U9.22=H,  U9.[19..17]=HHL\n",
                                                 "A23 & A0 be latched !!!"}));
    // Five checks of one pulse each, and 1024 more pulses after each of the first four.
    const std::vector<int> codes = Controls();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 3), 5 + 4 * 1024);
    EXPECT_TRUE(s.board.executed.empty());
}

TEST_F(T1ConnectTest, AResetThatFailsIsReportedByItsStep)
{
    struct Case {
        int control;     // the control code under which data 3 answers wrongly
        uint8_t status;
        std::string box;
    };
    const Case cases[] = {
        {10, 0x07, "RESET be pressed !!!"},
        {12, 0x27,
         "RESET connect fail !!!\n[U7 in .5-2=6 .9=L .23=H out .15=L]\n[U9 in .17-19=3 .9=L out .22=L]"},
        {13, 0x07, "RESET Clock stay low !!!"},
        {8, 0x07, "RESET Clock stay high !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        s.board.data3Status = {{c.control, c.status}};
        s.boxes.clear();
        EXPECT_EQ(IceT1Connect(), 0);
        EXPECT_EQ(g_IceAttached, 0);
        EXPECT_EQ(s.boxes, std::vector<std::string>{c.box});
        EXPECT_TRUE(s.board.executed.empty());
        g_StopRequest = 0;
    }
}

TEST_F(T1ConnectTest, AChipThatDidNotResetIsReported)
{
    // The byte on the status lines after the reset is 7, not the 0 or 1 of a chip that reset.
    ASSERT_TRUE(IceT1SpoolAll({0x2D07, kT1StorePcl}));
    s.board.executed.clear();
    EXPECT_EQ(IceT1Connect(), 0);
    EXPECT_EQ(s.boxes, std::vector<std::string>{"The E.V. chip has some question, [Reset at 7]"});
    EXPECT_TRUE(s.board.executed.empty());
}

TEST_F(T1ConnectTest, AChipNotInSyncAsksWhetherToWaitAndOtherwiseShowsThePins)
{
    struct Case {
        uint8_t sync;  // status bits 4-7 after the reset
        int answer;
        int result;
        std::string box;  // the last box
    };
    const Case cases[] = {
        {0xD0, kIdYes, 1, "P1Sync not ready,\nMaybe CPU is 32768 (or slow),\nWait for ready ?"},
        {0xD0, kIdNo, 0, "Check Pin : P1Sync [U5.9] & Spool [U5.3]\n"},
        {0x50, kIdNo, 0, "Check Pin : P1Sync [U5.9] & Spool [U5.3, 2, 5]\n"},
        {0x90, kIdNo, 0, "Check Pin : P1Sync [U5.9] & Spool [U5.3, 2, 5]\n"},
        {0x00, kIdNo, 0, "RESET can't success !!!"},
        {0x30, kIdNo, 0, "RESET can't success !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.sync));
        s.board.syncStatus = c.sync;
        s.boxes.clear();
        s.answer = [&](const std::string& text, unsigned) -> int {
            if (text.find("P1Sync not ready") == std::string::npos)
                return kIdOk;
            // Waiting again finds the chip ready.
            if (c.answer == kIdYes)
                s.board.syncStatus = 0x10;
            return c.answer;
        };
        EXPECT_EQ(IceT1Connect(), c.result);
        EXPECT_EQ(g_IceAttached, c.result);
        ASSERT_FALSE(s.boxes.empty());
        EXPECT_EQ(c.result ? s.boxes.front() : s.boxes.back(), c.box);
        s.board.syncStatus = 0x10;
        g_StopRequest = 0;
    }
}

}  // namespace
