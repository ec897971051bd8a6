// The USB emulator end to end through the dispatch: the connect finds it on the fake bus, configures it, downloads
// the image (family 18 downloads before its handshake) and analyses its first stop; then a Step Into and a Go that
// stops at a hardware slot.
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/ice_connect.h"
#include "ice/ice_download_file.h"
#include "ice/ice_ev_kinds.h"
#include "ice/ice_paced_sleep.h"
#include "ice/ice_t0_command.h"
#include "ice/ice_t0_setup.h"
#include "ice/ice_usb_ice.h"
#include "ice/ice_usb_ice_ops.h"
#include "ice/ice_usb_ice_run.h"
#include "ice_usb_fixture.h"
#include "support/usb_ice_model.h"

namespace {

int g_Latches = 0;

class IceUsbEndToEndTest : public IceUsbTest {
protected:
    void SetUp() override
    {
        IceUsbTest::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        Configure(true, false);
        bus.Plug(&ice);
        savedDispatch_ = g_IceDispatch;
        savedHooks_ = g_IceUsbHooks;
        savedFamily_ = g_IceFamily;
        IceInstallUsbIce();
        g_IceUsbEvChipId = 0;
        g_IcePreferUsb = 1;
        g_QuickReset = 0;
        g_Ice.type = kIceNone;
        g_ChipRecord.romSize = 0x40;
        ChipAttributes::ChipId = 0x2850;
        ice.evChipId = 0x2853;
        for (int i = 0; i < 0x40; ++i) {
            g_CodeWords[i] = static_cast<uint16_t>(0x2D00 + i);
            g_SourceRecords[i].Clear();
            g_SourceRecords[i].file = 1;
            g_SourceRecords[i].line = static_cast<uint32_t>(10 + i);
            g_SourceRecords[i].state = 3;
        }
        g_Latches = 0;
        g_IceHostHooks.latchStopState = [] { ++g_Latches; };
    }
    void TearDown() override
    {
        IceUsbLinkClose();
        g_IceDispatch = savedDispatch_;
        g_IceUsbHooks = savedHooks_;
        g_IceFamily = savedFamily_;
        g_IcePreferUsb = 0;
        g_IceT0Family17 = 0;
        g_IceSessionLoad = -1;
        g_DebugSessionOpen = 0;
        g_IceAttached = 0;
        g_IceUsbEvChipId = 0;
        for (int i = 0; i < 0x40; ++i)
            g_SourceRecords[i].Clear();
        IceUsbTest::TearDown();
    }

    UsbIceModel ice{kTestVendor, kIceUsbEmulatorProduct};

private:
    IceDispatchTable savedDispatch_;
    IceUsbConnectHooks savedHooks_;
    int savedFamily_ = 0;
};

TEST_F(IceUsbEndToEndTest, ConnectDownloadStepAndGoToASlot)
{
    ice.pc = 0;
    ASSERT_EQ(IceConnect(), 1) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(g_IceType, kIceUsb);
    EXPECT_EQ(g_IceAttached, 1);
    EXPECT_EQ(g_IceFamily, 18);
    EXPECT_EQ(g_IceT0Family17, 1);
    EXPECT_EQ(g_IceSessionLoad, 2);
    // The image went into the emulator's ROM, and the handshake acknowledged register 4.
    ASSERT_EQ(ice.rom.size(), 0x80u);
    EXPECT_EQ(ice.rom[0], 0x2D);
    EXPECT_EQ(ice.rom[1], 0x00);
    EXPECT_EQ(ice.regs[4], 0x20);
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;

    // Step Into: the emulator's next stop is one instruction on.
    g_DebugSessionOpen = 1;
    ice.runStops = {1};
    IceStepInto();
    EXPECT_EQ(Pc(), 1);
    EXPECT_EQ(g_Latches, 1);

    // Go, with slot 1 of the breakpoint layer at 0x20: the emulator runs until its script stops it there.
    IceUsbSetHwBreak(1, 0x20, 1);
    EXPECT_EQ(ice.slotAddress[1], 0x20);
    EXPECT_EQ(ice.slotEnable[1], 1);
    ice.runStops = {0x20};
    const int runs = ice.runs;
    IceGo();
    EXPECT_EQ(Pc(), 0x20);
    EXPECT_EQ(ice.runs, runs + 1);
    EXPECT_EQ(g_Latches, 2);
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

TEST_F(IceUsbEndToEndTest, NoOscillatorIsToldThroughTheConnect)
{
    ice.status = 0;  // the target never reports a stop: no clock
    EXPECT_EQ(IceConnect(), 0);
    EXPECT_EQ(g_IceClockFault, 1);
    EXPECT_EQ(boxes, (std::vector<UsbBox>{{"Please check Crystal/Resonator !", kMbIconInformation}}));
}

}  // namespace
