// The simulator on the emulator link's register link: with the link up, registers and RAM are read from and
// written back to the hardware (through the routines that the start-up wiring gives the simulator), the debugger's
// reads never reach the hardware during a run, a failed transfer drops the link, and the chip reset reads the
// link's status.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "ice/ice_services.h"
#include "platform/run_state.h"
#include "sim/sim_register_fixture.h"
#include "sim/sim_state.h"

namespace {

// ---- the register link --------------------------------------------------------------------------------------------

// A board at the other end of the link: it records every byte sent and answers reads from a queue.
struct FakeBoard {
    std::vector<uint8_t> sent;
    std::deque<int> answers;
    bool answersProbe = true;
};
FakeBoard g_board;

class SimLinkTest : public SimRegisterFixture {
protected:
    void SetUp() override
    {
        SimRegisterFixture::SetUp();
        g_board = FakeBoard{};
        g_IceCommPort.sendByte = [](uint8_t b) {
            g_board.sent.push_back(b);
            return true;
        };
        g_IceCommPort.receiveByte = [] {
            if (g_board.answers.empty())
                return -1;
            const int v = g_board.answers.front();
            g_board.answers.pop_front();
            return v;
        };
        g_IceCommPort.probe = [] { return g_board.answersProbe; };
        IceCommResync();
        ASSERT_EQ(g_CommLinkUp.load(), 1);
    }
    void TearDown() override
    {
        SimRegisterFixture::TearDown();
        g_IceCommPort = IceCommPort{};
    }
};

TEST_F(SimLinkTest, RegistersAndRamComeFromTheHardware)
{
    const struct {
        uint32_t address;
        bool fromHardware;
        uint32_t code;
    } cases[] = {
        {0x90, true, 0x90},   {0xCD, true, 0xCD},  {0xEF, true, 0xEF},  {0x20, true, 0x20},
        {0x120, true, 0x120}, {0x0F, false, 256},  {0x105, false, 256}, {0xDF, false, 0xDF},
        {0x85, false, 0x85},
    };
    for (const auto& c : cases) {
        g_board.sent.clear();
        g_board.answers = {0x5A};
        g_SimRam[c.address] = 0;
        uint32_t* cell = SimWriteCell(c.address);
        EXPECT_EQ(cell, &g_SimRam[c.address]) << std::hex << c.address;
        EXPECT_EQ(g_SimCpu.writtenAddress, c.code) << std::hex << c.address;
        if (c.fromHardware) {
            EXPECT_EQ(g_board.sent, (std::vector<uint8_t>{1, static_cast<uint8_t>(c.address)}));
            EXPECT_EQ(*cell, 0x5Au);
        } else {
            EXPECT_TRUE(g_board.sent.empty()) << std::hex << c.address;
        }
    }
}

TEST_F(SimLinkTest, DebuggerNeverReachesHardwareDuringRun)
{
    g_TargetBusy = 1;
    g_SimRam[0x90] = 0x33;
    EXPECT_EQ(View(0x90), 0x33u);
    EXPECT_EQ(g_SimCpu.viewAddress, 256u);
    EXPECT_EQ(View(0x20), 0u);
    EXPECT_TRUE(g_board.sent.empty());
}

TEST_F(SimLinkTest, WritesGoBackToTheHardware)
{
    g_SimRam[0x90] = 0x42;
    g_board.answers = {0x42};
    SimAfterRamWrite(0x90);
    EXPECT_EQ(g_board.sent, (std::vector<uint8_t>{2, 0x90, 0x42, 1, 0x90}));
    // PCL and PCH are not written to the hardware; their post-write does not run either.
    g_board.sent.clear();
    SimAfterRamWrite(0xCE);
    SimAfterRamWrite(0xDF);
    EXPECT_TRUE(g_board.sent.empty());
}

TEST_F(SimLinkTest, FailedTransferDropsTheLink)
{
    g_board.answersProbe = false;
    g_SimRam[0x91] = 0x11;
    uint32_t* cell = SimReadCell(0x91);  // no answer queued
    EXPECT_EQ(*cell, 0x11u);
    EXPECT_EQ(g_CommLinkUp.load(), 0);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
}

TEST_F(SimLinkTest, ResetReadsTheLinkStatus)
{
    g_board.answers = {0xA1, 0xB2, 0xC3, 0xD4};
    SimResetRegisters();
    ASSERT_GE(g_board.sent.size(), 1u);
    EXPECT_EQ(g_board.sent[0], 0);
    EXPECT_EQ(g_CommLinkStatus[0], 0xA1);
    EXPECT_EQ(g_CommLinkStatus[1], 0xB2);
    EXPECT_EQ(g_CommLinkUp.load(), 1);
}

}  // namespace
