// The printer-port tests' set-up: a fake kernel with parport0 at 0x378 (a loopback port on it), parport1 at 0x278
// and parport2 at 0x3BC; message boxes collected instead of shown; the port table, the port addresses and the
// transport choice put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ice/port/ice_driver_port.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_report.h"
#include "platform/message_box.h"
#include "support/fake_parport_kernel.h"
#include "support/ice_loopback_port.h"

// Every slot of the table holds the routine expected there.
inline void ExpectTable(const IcePortIoTable& table, const IcePortIoTable& expected)
{
    EXPECT_EQ(table.readByte, expected.readByte) << "slot 0";
    EXPECT_EQ(table.writeByte, expected.writeByte) << "slot 1";
    EXPECT_EQ(table.readByte2, expected.readByte2) << "slot 2";
    EXPECT_EQ(table.writeByte2, expected.writeByte2) << "slot 3";
    EXPECT_EQ(table.flush, expected.flush) << "slot 4";
    EXPECT_EQ(table.writeWord, expected.writeWord) << "slot 5";
    EXPECT_EQ(table.writeDword, expected.writeDword) << "slot 6";
    EXPECT_EQ(table.close, expected.close) << "slot 7";
}

class IcePortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_IceLinkFault = IceLinkFaultState{};
        savedPort_ = g_IcePort;
        g_IcePort = IcePortState{};
        savedBox_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes.push_back(text);
            boxTypes.push_back(type);
            return MessageBoxDefaultAnswer(type);
        });
        kernel.AddPort(0, 0x378, &board0);
        kernel.AddPort(1, 0x278, &board1);
        kernel.AddPort(2, 0x3BC);
    }
    void TearDown() override
    {
        SetMessageBoxHandler(savedBox_);
        g_IceLinkFault = IceLinkFaultState{};
        g_IcePort = savedPort_;
    }

    // Opens the device for 0x378 through the port selection's own call and forgets the calls of the opening.
    void OpenPort()
    {
        ASSERT_EQ(IceEnsurePortAccess(), 1);
        kernel.calls.clear();
    }

    IceLoopbackPort board0{0x378};
    IceLoopbackPort board1{0x278};
    FakeParportKernel kernel;
    std::vector<std::string> boxes;
    std::vector<unsigned> boxTypes;

private:
    IcePortState savedPort_;
    MessageBoxHandler savedBox_;
};
