// The E.V.-board emulator over the USB adapter, end to end in both packet forms: the connect finds the adapter,
// sets the board up through it, and a whole download lands in the board's buffer RAM; the board's RAM reads and
// the spool go through the adapter's modes in the 64-byte form.
#include <filesystem>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/base/ice_run_state.h"
#include "ice/connect/ice_connect.h"
#include "ice/base/ice_dispatch.h"
#include "ice/connect/ice_download_file.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/t0/ice_t0_download.h"
#include "ice/t0/ice_t0_epp.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/t0/ice_t0_kind.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/board/ice_t0_spool.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "ice/t0/ice_t0_state.h"
#include "ice/usb/ice_usb_link.h"
#include "ice_board_fixture.h"
#include "platform/ide_settings.h"
#include "platform/profile.h"
#include "platform/settings_files.h"
#include "support/ice_test_host.h"
#include "support/usb_adapter_model.h"
#include "support/usb_fake_bus.h"

namespace {

class IceAdapterEndToEndTest : public IceProbeTest {
protected:
    void SetUp() override
    {
        IceProbeTest::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        savedIn2_ = g_IdeIn2Path;
        g_IdeIn2Path = MakeTempDir() + "/K7ASM.IN2";
        ProfileWriteString(g_IdeIn2Path, "ICE", "USB_VENDOR", "1d57");
        ProfileWriteString(g_IdeIn2Path, "ICE", "USB_ADAPTER", "04b4:1002");
        savedDispatch_ = g_IceDispatch;
        savedHooks_ = g_IceUsbHooks;
        savedLoad_ = g_Cfg.iceLoad;
        savedRom_ = g_ChipRecord.romSize;
        savedChip_ = g_CurrentChip.name;
        IceInstallType0Kind();
        IceInstallUsbAdapter();
        IceUseKind(kIceNone);
        g_Ice.search.preferUsb = 0;
        g_Ice.link.activePort = 0;
        // A family-17 board that answers already, the E.V. FPGA left as it is (QL3_CVSA_ICE.ini).
        board.configured = true;
        board.idWord = 0x8822;
        board.strap = 0x04200800;
        board.stopLines = 0;
        board.family17 = true;
        g_IceProbe.hwPattern = 0;
        g_Ice.link.quickReset = 1;
        PutFile("ql3_cvsa_ice.INI", "");
        g_IceT0.eppState = 0;
        g_IceRun.sessionLoad = -1;
        g_Cfg.iceLoad = 2;
        g_IceAttached = 0;
        g_CurrentChip.name.clear();
        g_ChipRecord.romSize = 0x1000;
        for (uint32_t i = 0; i < 0x1000; ++i)
            g_CodeWords[i] = static_cast<uint16_t>(i * 0x0301 ^ 0xA50F);
    }
    void TearDown() override
    {
        IceUsbLinkClose();
        g_IceDispatch = savedDispatch_;
        g_IceUsbHooks = savedHooks_;
        g_Cfg.iceLoad = savedLoad_;
        g_ChipRecord.romSize = savedRom_;
        g_CurrentChip.name = savedChip_;
        g_IdeIn2Path = savedIn2_;
        g_Ice.link.lptOverUsb = 0;
        g_Ice.link.alive = 0;
        g_IceAdapter.quelt = 0;
        g_IceAdapter.mode = 0;
        g_IceAttached = 0;
        g_IceT0.eppState = 0;
        g_IceRun.sessionLoad = -1;
        g_Ice.link.quickReset = 0;
        g_Ice.link.activePort = 0;
        IceProbeTest::TearDown();
    }
    int FirstDifference(int count)
    {
        for (int i = 0; i < count; ++i)
            if (board.CodeWord(static_cast<uint32_t>(i)) != g_CodeWords[i])
                return i;
        return -1;
    }

    UsbFakeBus bus;

private:
    IceTestHostScope hostScope_;
    std::string savedIn2_;
    IceDispatchTable savedDispatch_;
    IceUsbConnectHooks savedHooks_;
    int savedLoad_ = 0;
    uint32_t savedRom_ = 0;
    std::string savedChip_;
};

TEST_F(IceAdapterEndToEndTest, ConnectAndDownloadOverEitherForm)
{
    for (bool form65 : {false, true}) {
        SCOPED_TRACE(form65 ? "65-byte form" : "64-byte form");
        UsbAdapterModel adapter(form65 ? 0x1D57 : 0x04B4, form65 ? kIceUsbAdapterProduct : 0x1002, form65, &board);
        adapter.ev = &board;
        bus.devices = {&adapter};
        board.commands.clear();
        IceUseKind(kIceNone);
        g_IceAttached = 0;
        ASSERT_EQ(IceConnect(), 1);
        EXPECT_EQ(g_Ice.Type(), kIcePrinterPort0);
        EXPECT_EQ(g_Ice.link.lptOverUsb, 1);
        EXPECT_EQ(g_IceAdapter.quelt, form65 ? 1 : 0);
        EXPECT_EQ(g_IceAttached.load(), 1);
        EXPECT_EQ(g_IceRun.family17, 1);
        // Everything the board saw came over the adapter.
        EXPECT_FALSE(adapter.ports.empty());

        board.commands.clear();
        const size_t packets = adapter.written.size();
        ASSERT_EQ(IceT0DownloadImage(), 1);
        // The download's last port writes wait in the packet for the next read or flush, as they wait in the
        // printer-port driver's batch.
        g_IcePort.io.flush();
        const int diff = FirstDifference(0x1000);
        EXPECT_EQ(diff, -1) << std::hex << board.CodeWord(static_cast<uint32_t>(diff)) << " " << g_CodeWords[diff];
        // The stream packs the download: far fewer packets than port accesses.
        EXPECT_LT(adapter.written.size() - packets, static_cast<size_t>(board.accesses) / 8);

        // The board's RAM through the adapter: spooled in the 64-byte form, by the port protocol in the other.
        board.ram[0x45] = 0x6B;
        board.spooled.clear();
        EXPECT_EQ(IceT0ReadRamBySpool(0x45), 0x6B);
        EXPECT_EQ(IceT0WriteRamBySpool(0x46, 0x12), 1);
        EXPECT_EQ(board.ram[0x46], 0x12);
        EXPECT_EQ(IceT0ReadRamBySpool(0x46), 0x12);
        EXPECT_EQ(g_IceAdapter.mode, 0);
        const bool spooledOverModes = std::find(adapter.modes.begin(), adapter.modes.end(), 12) != adapter.modes.end();
        EXPECT_EQ(spooledOverModes, !form65);
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        IceUsbLinkClose();
    }
}

TEST_F(IceAdapterEndToEndTest, TheEmulatorFpgaIsConfiguredThroughTheAdapter)
{
    // A board whose emulator FPGA holds nothing yet: the connect finds its kind over JTAG and the adapter clocks the
    // kind's file into it in its configuration mode (1), the file's bytes as they stand, before DONE is read.
    const std::string stream("\xFF\xFF\x55\x99\xAA\x66\x01\x80\x3C", 9);
    PutBitFile("Q3KE_V5.bit", stream);
    for (bool form65 : {false, true}) {
        SCOPED_TRACE(form65 ? "65-byte form" : "64-byte form");
        UsbAdapterModel adapter(form65 ? 0x1D57 : 0x04B4, form65 ? kIceUsbAdapterProduct : 0x1002, form65, &board);
        adapter.ev = &board;
        bus.devices = {&adapter};
        board.configured = false;
        board.configBits.clear();
        board.expectedStream = Bytes(stream);
        IceUseKind(kIceNone);
        g_IceAttached = 0;
        ASSERT_EQ(IceConnect(), 1);
        EXPECT_EQ(adapter.streamed[1], Bytes(stream));
        EXPECT_EQ(board.ConfigBytesMsbFirst(), Bytes(stream));
        EXPECT_TRUE(board.configured);
        EXPECT_EQ(g_IceAttached.load(), 1);
        EXPECT_EQ(g_IceAdapter.mode, 0);
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        IceUsbLinkClose();
    }
}

}  // namespace
