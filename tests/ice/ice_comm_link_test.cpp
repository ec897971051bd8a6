// The bit-serial register link's line protocol against the device model behind the port table: the control lines
// of a byte, the acknowledgements, the bits the device sends back, the resynchronisation, the time-out of a device
// that stops answering, the ignored first double change, the register commands and the port that is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/program_image.h"
#include "ice/connect/ice_comm_link.h"
#include "ice/connect/ice_connect.h"
#include "ice/port/ice_port_io.h"
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "support/ice_comm_device.h"

namespace {

class CommLinkTest : public ::testing::Test {
protected:
    // The simulator's RAM image, whose cells the register commands read and write.
    void SetUp() override
    {
        savedRam = g_SimRam;
        g_SimRam = ram.data();
    }
    void TearDown() override { g_SimRam = savedRam; }
    std::vector<uint32_t> ram = std::vector<uint32_t>(kSimRamCells, 0);
    uint32_t* savedRam = nullptr;

    // The link brought up against the device.
    void Up()
    {
        IceCommResync();
        ASSERT_EQ(g_CommLinkUp.load(), 1);
        dev().controlWrites.clear();
        dev().received.clear();
    }
    IceCommDevice& dev() { return scope.device; }
    IceCommDeviceScope scope;
};

TEST_F(CommLinkTest, ByteSendTogglesTheLinesBitByBit)
{
    // The port's control register holds 0x04 when the link opens: the shadow starts from it.
    g_IcePort.io.writeByte(0x37A, 0x04);
    Up();
    ASSERT_EQ(g_CommLink.controlShadow, 0x04);
    IceCommSendByte(0xA5);
    // The start bit on line 1, then 1 0 1 0 0 1 0 1 on lines 2 and 1.
    EXPECT_EQ(dev().controlWrites, (std::vector<uint8_t>{0x06, 0x02, 0x00, 0x04, 0x06, 0x04, 0x00, 0x02, 0x06}));
    EXPECT_EQ(dev().received, std::vector<uint8_t>{0xA5});
    EXPECT_EQ(g_CommLink.healthy, 1);
}

TEST_F(CommLinkTest, ResyncClocksOnesAndTheIdentifyCommandReadsTheIds)
{
    IceCommResync();
    EXPECT_EQ(g_CommLinkUp.load(), 1);
    // 66 one-bits: control line 2 toggled each time, nothing taken as a byte.
    EXPECT_EQ(dev().controlWrites.size(), 66u);
    EXPECT_TRUE(dev().received.empty());
    const uint8_t ids[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    std::copy(ids, ids + 4, dev().ids);
    IceCommSendByte(0);
    for (uint8_t id : ids)
        EXPECT_EQ(IceCommReceiveByte(), id);
    EXPECT_EQ(g_CommLink.healthy, 1);
}

TEST_F(CommLinkTest, RegisterReadAndWrite)
{
    Up();
    dev().registers[0x90] = 0x5A;
    g_SimRam[0x190] = 0;
    // The index is the register's low byte; the cell is the simulator's.
    EXPECT_EQ(IceCommReadRegister(0x190), &g_SimRam[0x190]);
    EXPECT_EQ(g_SimRam[0x190], 0x5Au);
    EXPECT_EQ(dev().received, (std::vector<uint8_t>{1, 0x90}));

    dev().received.clear();
    g_SimRam[0x91] = 0x1C3;  // only the low byte goes out
    EXPECT_EQ(IceCommWriteRegister(0x91), &g_SimRam[0x91]);
    EXPECT_EQ(dev().registers[0x91], 0xC3);
    EXPECT_EQ(g_SimRam[0x91], 0xC3u);  // read back from the device
    EXPECT_EQ(dev().received, (std::vector<uint8_t>{2, 0x91, 0xC3, 1, 0x91}));
}

TEST_F(CommLinkTest, LinkDownTouchesNothing)
{
    g_SimRam[0x92] = 0x77;
    EXPECT_EQ(IceCommWriteRegister(0x92), nullptr);
    EXPECT_EQ(IceCommReadRegister(0x92), &g_SimRam[0x92]);
    EXPECT_EQ(g_SimRam[0x92], 0x77u);
    EXPECT_TRUE(scope.port.accesses.empty());
}

// A device that never answers: the start bit waits out one time-out and the rest of the byte is skipped.
TEST_F(CommLinkTest, SilentDeviceCostsOneTimeOutPerByte)
{
    Up();
    dev().answersLeft = 0;
    IceCommSendByte(0xFF);
    EXPECT_EQ(g_CommLink.healthy, 0);
    EXPECT_EQ(dev().controlWrites.size(), 1u);  // the start bit only
    // The wait ended with one more read of the status register through slot 0.
    ASSERT_FALSE(scope.port.accesses.empty());
    EXPECT_EQ(scope.port.accesses.back().slot, 0);
    EXPECT_EQ(scope.port.accesses.back().port, 0x379);
    // While unhealthy a receive does nothing at all.
    const std::size_t before = scope.port.accesses.size();
    EXPECT_EQ(IceCommReceiveByte(), 0);
    EXPECT_EQ(scope.port.accesses.size(), before);
}

// A register read that breaks keeps the cell, resynchronises (the device is gone: the link goes down) and stops
// the run state, or leaves it running while the target is busy.
TEST_F(CommLinkTest, FailedReadResynchronisesAndSetsTheRunState)
{
    for (const int busy : {0, 1}) {
        Up();
        g_TargetBusy = busy;
        dev().answersLeft = 9;  // the command byte, then nothing
        g_SimRam[0x93] = 0x11;
        EXPECT_EQ(IceCommReadRegister(0x93), &g_SimRam[0x93]);
        EXPECT_EQ(g_SimRam[0x93], 0x11u);
        EXPECT_EQ(g_CommLinkUp.load(), 0);
        EXPECT_EQ(g_RunState.load(), busy ? kRunRunning : kRunStopped);
        dev().answersLeft = -1;
    }
    g_TargetBusy = 0;
    AppSetRunState(kRunIdle);
}

// The first reading with both lines changed is passed over (a glitch on the other line); a reading that shows a
// single change then gives the bit. Lines that really both changed count at the next reading.
TEST_F(CommLinkTest, FirstDoubleChangeOfAWaitIsPassedOver)
{
    Up();
    dev().glitchNextAnswer = true;
    IceCommSendByte(0x80);
    EXPECT_EQ(g_CommLink.healthy, 1);
    EXPECT_EQ(dev().received, std::vector<uint8_t>{0x80});

    const int shadow = g_CommLink.statusShadow;
    dev().ToggleLines(kCommLines);
    EXPECT_EQ(IceCommWaitEdge(), kCommLines);
    EXPECT_EQ(g_CommLink.statusShadow, shadow ^ kCommLines);
    dev().ToggleLines(kCommLine0);
    EXPECT_EQ(IceCommWaitEdge(), kCommLine0);
    EXPECT_EQ(IceCommWaitEdge(), 0);  // nothing changes: the time-out
}

// No port answers the search: no link, and the user is told.
TEST_F(CommLinkTest, NoPortMeansNoLink)
{
    std::vector<std::string> boxes;
    MessageBoxHandler before = SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return kIdOk;
    });
    const int mask = g_Ice.search.portMask;
    dev().loopsBackData = false;
    g_Ice.link.activePort = 0;
    IceCommResync();
    EXPECT_EQ(g_CommLinkUp.load(), 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Print port not detected !!!");
    g_Ice.search.portMask = mask;
    SetMessageBoxHandler(before);
}

}  // namespace
