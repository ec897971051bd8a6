// The simulator on the emulator link's register link, against the bit-serial device behind the port table: with
// the link up, registers and RAM are read from and written back to the hardware (through the routines that the
// start-up wiring gives the simulator), the debugger's reads never reach the hardware during a run, a failed
// transfer drops the link, and the chip reset reads the device's ids.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <memory>
#include <vector>

#include "ice/connect/ice_comm_link.h"
#include "platform/run_state.h"
#include "sim/sim_register_fixture.h"
#include "sim/sim_state.h"
#include "support/ice_comm_device.h"

namespace {

// ---- the register link --------------------------------------------------------------------------------------------

// The bit-serial device behind the port table; the bytes it received stand for what the simulator sent.
class SimLinkTest : public SimRegisterFixture {
protected:
    void SetUp() override
    {
        SimRegisterFixture::SetUp();
        device = std::make_unique<IceCommDeviceScope>();
        IceCommResync();
        ASSERT_EQ(g_CommLinkUp.load(), 1);
    }
    void TearDown() override
    {
        device.reset();
        SimRegisterFixture::TearDown();
    }
    IceCommDevice& Board() { return device->device; }
    std::unique_ptr<IceCommDeviceScope> device;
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
    std::fill(std::begin(Board().registers), std::end(Board().registers), 0x5A);
    for (const auto& c : cases) {
        Board().received.clear();
        g_SimRam[c.address] = 0;
        uint32_t* cell = SimWriteCell(c.address);
        EXPECT_EQ(cell, &g_SimRam[c.address]) << std::hex << c.address;
        EXPECT_EQ(g_SimCpu.writtenAddress, c.code) << std::hex << c.address;
        if (c.fromHardware) {
            EXPECT_EQ(Board().received, (std::vector<uint8_t>{1, static_cast<uint8_t>(c.address)}));
            EXPECT_EQ(*cell, 0x5Au);
        } else {
            EXPECT_TRUE(Board().received.empty()) << std::hex << c.address;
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
    EXPECT_TRUE(Board().received.empty());
}

TEST_F(SimLinkTest, WritesGoBackToTheHardware)
{
    g_SimRam[0x90] = 0x42;
    SimAfterRamWrite(0x90);
    EXPECT_EQ(Board().received, (std::vector<uint8_t>{2, 0x90, 0x42, 1, 0x90}));
    EXPECT_EQ(Board().registers[0x90], 0x42);
    // PCL and PCH are not written to the hardware; their post-write does not run either.
    Board().received.clear();
    SimAfterRamWrite(0xCE);
    SimAfterRamWrite(0xDF);
    EXPECT_TRUE(Board().received.empty());
}

TEST_F(SimLinkTest, FailedTransferDropsTheLink)
{
    Board().answersLeft = 0;  // the device stops answering
    g_SimRam[0x91] = 0x11;
    uint32_t* cell = SimReadCell(0x91);
    EXPECT_EQ(*cell, 0x11u);
    EXPECT_EQ(g_CommLinkUp.load(), 0);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
}

TEST_F(SimLinkTest, ResetReadsTheLinkStatus)
{
    const uint8_t ids[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    std::copy(ids, ids + 4, Board().ids);
    Board().received.clear();
    SimResetRegisters();
    ASSERT_GE(Board().received.size(), 1u);
    EXPECT_EQ(Board().received[0], 0);
    EXPECT_EQ(g_CommLinkStatus[0], 0xA1);
    EXPECT_EQ(g_CommLinkStatus[1], 0xB2);
    EXPECT_EQ(g_CommLinkUp.load(), 1);
}

}  // namespace
