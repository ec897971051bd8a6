// The USB emulator end to end through the dispatch: the connect finds it on the fake bus, configures it, downloads
// the image (family 18 downloads before its handshake) and analyses its first stop; then a Step Into and a Go that
// stops at a hardware slot. Breakpoints armed through the breakpoint layer reach the emulator's slots, and every
// connect takes the selected chip's attributes.
#include <functional>
#include <string>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "chip/register_model.h"
#include "ice/base/ice_run_state.h"
#include "ice/breaks/ice_break_board.h"
#include "ice/breaks/ice_break_slots.h"
#include "ice/connect/ice_connect.h"
#include "ice/connect/ice_download_file.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_paced_sleep.h"
#include "ice/command/ice_t0_command.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/usbice/ice_usb_ice.h"
#include "ice/usbice/ice_usb_ice_ops.h"
#include "ice/usbice/ice_usb_ice_run.h"
#include "ice_usb_fixture.h"
#include "support/usb_ice_model.h"

namespace {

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
        savedBreakHooks_ = g_IceUsbBreakHooks;
        savedFamily_ = g_Ice.family;
        IceInstallUsbIce();
        g_Ice.search.preferUsb = 1;
        g_Ice.link.quickReset = 0;
        IceUseKind(kIceNone);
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
    }
    void TearDown() override
    {
        IceUsbLinkClose();
        g_IceDispatch = savedDispatch_;
        g_IceUsbHooks = savedHooks_;
        g_IceUsbBreakHooks = savedBreakHooks_;
        g_Ice.family = savedFamily_;
        g_Ice.search.preferUsb = 0;
        g_IceRun.family17 = 0;
        g_IceRun.sessionLoad = -1;
        g_DebugSessionOpen = 0;
        g_IceAttached = 0;
        for (int i = 0; i < 0x40; ++i)
            g_SourceRecords[i].Clear();
        IceUsbTest::TearDown();
    }

    UsbIceModel ice{kTestVendor, kIceUsbEmulatorProduct};

private:
    IceDispatchTable savedDispatch_;
    IceUsbConnectHooks savedHooks_;
    IceUsbBreakHooks savedBreakHooks_;
    int savedFamily_ = 0;
};

TEST_F(IceUsbEndToEndTest, ConnectDownloadStepAndGoToASlot)
{
    ice.pc = 0;
    ASSERT_EQ(IceConnect(), 1) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(g_Ice.Type(), kIceUsb);
    EXPECT_EQ(g_IceAttached, 1);
    EXPECT_EQ(g_Ice.family, 18);
    EXPECT_EQ(g_IceRun.family17, 1);
    EXPECT_EQ(g_IceRun.sessionLoad, 2);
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
    EXPECT_EQ(g_TestHost.latches, 1);

    // Go, with slot 1 of the breakpoint layer at 0x20: the emulator runs until its script stops it there.
    IceUsbSetHwBreak(1, 0x20, 1);
    EXPECT_EQ(ice.slotAddress[1], 0x20);
    EXPECT_EQ(ice.slotEnable[1], 1);
    ice.runStops = {0x20};
    const int runs = ice.runs;
    IceGo();
    EXPECT_EQ(Pc(), 0x20);
    EXPECT_EQ(ice.runs, runs + 1);
    EXPECT_EQ(g_TestHost.latches, 2);
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

// A download that kept the status bits (a 0x2840 chip) leaves the emulator's ROM with code words at odd addresses
// only, which the kind in use tells the debugger; a later download without them gives every word back.
TEST_F(IceUsbEndToEndTest, TheRomHoldsOddWordsOnlyAfterADownloadThatKeptTheStatusBits)
{
    ASSERT_EQ(IceFindUsbIce(), 1);
    IceUseKind(kIceUsb);
    ChipAttributes::ChipId = 0x2840;
    ice.evChipId = 0x2841;
    ice.status21 = 0x0E;
    ASSERT_EQ(IceUsbDownloadImage(), 1) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(IceRomHoldsOddWordsOnly(), 1);
    // Only the USB emulator's kind answers so.
    IceUseKind(kIcePrinterPort1);
    EXPECT_EQ(IceRomHoldsOddWordsOnly(), 0);
    IceUseKind(kIceUsb);
    ice.status21 = 0x01;
    ASSERT_EQ(IceUsbDownloadImage(), 1);
    EXPECT_EQ(IceRomHoldsOddWordsOnly(), 0);
}

// The first seven bytes of a report: the report id and one slot command.
std::vector<uint8_t> SlotCommand(const std::vector<uint8_t>& report)
{
    return std::vector<uint8_t>(report.begin(), report.begin() + 7);
}

TEST_F(IceUsbEndToEndTest, BreakpointsOfTheBreakpointLayerReachTheEmulatorSlots)
{
    ASSERT_EQ(IceConnect(), 1) << (boxes.empty() ? "" : boxes[0].text);
    ASSERT_EQ(g_Ice.family, 18);
    const int savedSw = g_IceBreakPolicy.swBreaksAllowed;
    g_IceBreakPolicy.swBreaksAllowed = 0;
    g_IceBreakPools = IceBreakPools{};
    // A line far up the ROM, one address long.
    constexpr uint32_t kFar = 0x1234;
    g_SourceRecords[kFar].Clear();
    g_SourceRecords[kFar].file = 1;
    g_SourceRecords[kFar].line = 900;
    g_SourceRecords[kFar].state = 3;
    ice.reports.clear();

    // Two lines armed: range slots 1 and 2, each programmed into the emulator slot of the same number.
    int slot = 0;
    ASSERT_EQ(IceArmHwLineBreak(1, 10 + 0x20, &slot), 1);
    EXPECT_EQ(slot, 1);
    ASSERT_EQ(IceArmHwLineBreak(1, 900, &slot), 1);
    EXPECT_EQ(slot, 2);
    ASSERT_EQ(ice.reports.size(), 2u);
    EXPECT_EQ(SlotCommand(ice.reports[0]), (std::vector<uint8_t>{0x00, 0x16, 0x03, 0x41, 0x01, 0x00, 0x20}));
    EXPECT_EQ(SlotCommand(ice.reports[1]), (std::vector<uint8_t>{0x00, 0x16, 0x03, 0x42, 0x01, 0x12, 0x34}));
    EXPECT_EQ(ice.slotAddress[2], 0x1234);
    EXPECT_EQ(ice.slotEnable[2], 1);
    EXPECT_EQ(g_SourceRecords[kFar].state, kBreakByteRangeBase + 2);
    EXPECT_EQ(ice.unknownOpcodes, 0);

    // Freeing the second breakpoint disables its slot at the same address.
    ice.reports.clear();
    IceClearBreakRangeChain(2);
    ASSERT_EQ(ice.reports.size(), 1u);
    EXPECT_EQ(SlotCommand(ice.reports[0]), (std::vector<uint8_t>{0x00, 0x16, 0x03, 0x42, 0x00, 0x12, 0x34}));
    EXPECT_EQ(ice.slotEnable[2], 0);
    EXPECT_EQ(ice.slotEnable[1], 1);
    EXPECT_EQ(g_SourceRecords[kFar].state, kBreakByteCode);

    // A reset of the break hardware empties all seven emulator slots, one report each, and the pools.
    ice.reports.clear();
    IceResetBreakHardware(1);
    ASSERT_EQ(ice.reports.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(SlotCommand(ice.reports[static_cast<size_t>(i)]),
                  (std::vector<uint8_t>{0x00, 0x16, 0x03, static_cast<uint8_t>(0x40 | i), 0x00, 0x00, 0x00}))
            << i;
        EXPECT_EQ(ice.slotEnable[i], 0) << i;
    }
    EXPECT_EQ(g_IceBreakPools.rangeSlotMask, 0u);
    EXPECT_EQ(g_IceBreakPools.hwSlotMask, 0u);
    EXPECT_EQ(ice.unknownOpcodes, 0);

    g_SourceRecords[kFar].Clear();
    g_IceBreakPools = IceBreakPools{};
    g_IceBreakPolicy.swBreaksAllowed = savedSw;
}

TEST_F(IceUsbEndToEndTest, TheConnectTakesTheSelectedChipsAttributes)
{
    const uint32_t savedHigh = g_ChipRegisterModel.romAddrHighMask;
    const uint32_t savedBank = g_ChipRegisterModel.ramBankMask;
    const int32_t savedIsp = ChipAttributes::ENABLE_ISP;
    const std::string savedName = g_CurrentChip.name;
    struct Case {
        uint32_t highMask, bankMask;
        int32_t isp;
        const char* name;
        bool qlfcta56;
    } cases[] = {
        {0x0F, 3, 1, "QL2704", false},
        {0x3F, 0, 0, "QLFCTA56", true},
    };
    for (const Case& c : cases) {
        g_IceUsb.chip = IceUsbChip{};
        g_IceUsb.chip.stkpBit2 = 1;  // what no description key sets stays as it was
        g_ChipRegisterModel.romAddrHighMask = c.highMask;
        g_ChipRegisterModel.ramBankMask = c.bankMask;
        ChipAttributes::ENABLE_ISP = c.isp;
        g_CurrentChip.name = c.name;
        IceConnect();
        EXPECT_EQ(g_IceUsb.chip.pcHighMask, static_cast<int>(c.highMask)) << c.name;
        EXPECT_EQ(g_IceUsb.chip.bankMask, static_cast<int>(c.bankMask)) << c.name;
        EXPECT_EQ(g_IceUsb.chip.targetRomWrites, c.isp) << c.name;
        EXPECT_EQ(g_IceUsb.chip.isQlfcta56, c.qlfcta56) << c.name;
        EXPECT_EQ(g_IceUsb.chip.stkpBit2, 1) << c.name;
        IceUsbLinkClose();
        g_IceAttached = 0;
        g_IceUsb.evChipId = 0;
        IceUseKind(kIceNone);
        boxes.clear();
    }
    // The PC that the first connect's stop analysis read was taken with the chip's mask: PCH bits above it are not
    // the PC's.
    g_IceUsb.chip = IceUsbChip{};
    g_ChipRegisterModel.romAddrHighMask = 0x0F;
    ChipAttributes::ENABLE_ISP = 0;
    g_CurrentChip.name = "QL2704";
    ice.pc = 0xF123;
    ASSERT_EQ(IceConnect(), 1) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(IceUsbReadPc(), 0x0123);

    g_ChipRegisterModel.romAddrHighMask = savedHigh;
    g_ChipRegisterModel.ramBankMask = savedBank;
    ChipAttributes::ENABLE_ISP = savedIsp;
    g_CurrentChip.name = savedName;
}

TEST_F(IceUsbEndToEndTest, NoOscillatorIsToldThroughTheConnect)
{
    ice.status = 0;  // the target never reports a stop: no clock
    EXPECT_EQ(IceConnect(), 0);
    EXPECT_EQ(g_Ice.link.clockFault, 1);
    EXPECT_EQ(boxes, (std::vector<UsbBox>{{"Please check Crystal/Resonator !", kMbIconInformation}}));
}

}  // namespace

namespace {

constexpr char kAdvice[] = "Check the emulator's cable and power, then press Reset to connect again.";

// The family-18 handshake downloads first, which marks the emulator attached; a handshake that then fails must not
// leave it so.
TEST_F(IceUsbEndToEndTest, AFailedHandshakeLeavesNothingAttached)
{
    ice.status = 0;
    EXPECT_EQ(IceConnect(), 0);
    EXPECT_FALSE(ice.rom.empty());
    EXPECT_EQ(g_IceAttached, 0);
}

struct UsbLossCase {
    const char* name;
    std::function<void(UsbIceModel&)> fault;
    std::string message;
    std::int64_t boundMs;  // the longest the failing read may take on the virtual clock
};

class IceUsbLossTest : public IceUsbEndToEndTest, public ::testing::WithParamInterface<UsbLossCase> {};

// A RAM read that meets the fault fails with one message naming the device and the cause; later operations do
// nothing and say nothing until the next connect, which works again once the emulator is back.
TEST_P(IceUsbLossTest, OneMessageNothingInventedAndAConnectAttachesAgain)
{
    const UsbLossCase& c = GetParam();
    bus.clockMs = &VirtualMs();
    ASSERT_EQ(IceConnect(), 1);
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    g_DebugSessionOpen = 1;
    ice.memory[0x40] = 0x3C;
    ASSERT_EQ(IceReadRamByte(0x40), 0x3C);

    c.fault(ice);
    const std::int64_t start = VirtualMs();
    EXPECT_EQ(IceReadRamByte(0x40), -1);
    EXPECT_LE(VirtualMs() - start, c.boundMs);
    EXPECT_EQ(boxes, (std::vector<UsbBox>{{c.message, kMbIconQuestion}}));
    EXPECT_EQ(Ended(), 1);
    EXPECT_EQ(g_StopRequest, 1);

    const size_t written = ice.written.size();
    const int reads = ice.reads;
    EXPECT_EQ(IceReadRamByte(0x40), -1);
    EXPECT_EQ(IceReadRamBlock(0x40, 64), 0);
    EXPECT_EQ(IceWriteRamByte(0x40, 1), 0);
    IceGo();
    IceStepInto();
    EXPECT_EQ(ice.written.size(), written);
    EXPECT_EQ(ice.reads, reads);
    EXPECT_EQ(boxes.size(), 1u);

    // The emulator back (plugged in again: nothing of before is left in it to answer).
    ice.unplugged = false;
    ice.transfersToUnplug = -1;
    ice.readsToFail = -1;
    ice.answers.clear();
    g_StopRequest = 0;
    ASSERT_EQ(IceConnect(), 1);
    EXPECT_EQ(IceReadRamByte(0x40), 0x3C);
    EXPECT_EQ(boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, IceUsbLossTest,
    ::testing::Values(
        // Unplugged: the first report out fails at once.
        UsbLossCase{"Unplugged", [](UsbIceModel& m) { m.unplugged = true; },
                    std::string("USB write error on transfer !!!\nThe USB device 1d57:5500 (bus 001, device 007) "
                                "failed: No such device (it may have been disconnected) (LIBUSB_ERROR_NO_DEVICE).\n") +
                        kAdvice,
                    0},
        // The emulator stops answering: the first answer waits for the link's time-out, once.
        UsbLossCase{"NoAnswer", [](UsbIceModel& m) { m.readsToFail = 0; },
                    std::string("USB read error on transfer !!!\nThe USB device 1d57:5500 (bus 001, device 007) "
                                "failed: Operation timed out (LIBUSB_ERROR_TIMEOUT).\n") +
                        kAdvice,
                    kIceUsbTimeoutMs}),
    [](const ::testing::TestParamInfo<UsbLossCase>& info) { return std::string(info.param.name); });

// The emulator unplugged while the target runs: the run ends with the one message of the lost transfer, not with a
// chip said to be asleep, and within the poll that met it.
TEST_F(IceUsbEndToEndTest, UnpluggedDuringGoEndsWithTheTransfersMessage)
{
    bus.clockMs = &VirtualMs();
    ASSERT_EQ(IceConnect(), 1);
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    g_DebugSessionOpen = 1;
    ice.statusPollsStopped = 1000000;  // the target runs until it is stopped
    ice.transfersToUnplug = 40;
    const std::int64_t start = VirtualMs();
    IceGo();
    ASSERT_EQ(boxes.size(), 1u) << boxes.back();
    EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), "USB read error on transfer !!!");
    EXPECT_NE(boxes[0].text.find("(LIBUSB_ERROR_NO_DEVICE)"), std::string::npos);
    EXPECT_EQ(Ended(), 1);
    EXPECT_LE(VirtualMs() - start, 1000);
}

}  // namespace
