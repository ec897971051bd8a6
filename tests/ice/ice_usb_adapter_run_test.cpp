// The E.V. board's run commands over the USB adapter, in both packet forms: Go runs the program on the board until
// a software breakpoint, and Step Over runs a call, with every port access carried by the adapter's packets.
#include "ice/t0/ice_t0_run.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "ice/usb/ice_usb_link.h"
#include "ice_t0_run_fixture.h"
#include "platform/profile.h"
#include "platform/settings_files.h"
#include "support/test_files.h"
#include "support/usb_adapter_model.h"
#include "support/usb_fake_bus.h"

namespace {

class IceAdapterRunTest : public IceT0RunTest {
protected:
    void SetUp() override
    {
        IceT0RunTest::SetUp();
        savedIn2_ = g_IdeIn2Path;
        g_IdeIn2Path = MakeTempDir() + "/K7ASM.IN2";
        ProfileWriteString(g_IdeIn2Path, "ICE", "USB_VENDOR", "1d57");
        ProfileWriteString(g_IdeIn2Path, "ICE", "USB_ADAPTER", "04b4:1002");
    }
    void TearDown() override
    {
        IceUsbLinkClose();
        g_IdeIn2Path = savedIn2_;
        g_Ice.link.lptOverUsb = 0;
        g_Ice.link.alive = 0;
        g_IceAdapter.quelt = 0;
        g_IceAdapter.mode = 0;
        IceT0RunTest::TearDown();
    }
    // The adapter of the form given in front of the board: the port table becomes the adapter's.
    void OverAdapter(UsbAdapterModel& adapter)
    {
        adapter.ev = &board;
        bus.devices = {&adapter};
        ASSERT_EQ(IceOpenUsbAdapter(), 1);
        ASSERT_EQ(g_IceAdapter.quelt, adapter.form65 ? 1 : 0);
        IceUseKind(kIcePrinterPort0);
    }

    UsbFakeBus bus;

private:
    std::string savedIn2_;
};

TEST_F(IceAdapterRunTest, GoAndStepOverRunTheBoardThroughEitherForm)
{
    for (bool form65 : {false, true}) {
        SCOPED_TRACE(form65 ? "65-byte form" : "64-byte form");
        UsbAdapterModel adapter(form65 ? 0x1D57 : 0x04B4, form65 ? kIceUsbAdapterProduct : 0x1002, form65, &board);
        OverAdapter(adapter);
        // line 1: 0x10 CALL 0x40; line 2: 0x11; line 3: 0x12; 0x13 a software breakpoint. The subroutine: 0x40, a
        // return at 0x41.
        Code(0x10, 0xC040, 1);
        Code(0x11, 0x0000, 2);
        Code(0x12, 0x0000, 3);
        Code(0x13, 0x0000, 4);
        SoftwareBreak(0x13);
        Code(0x40, 0x0000, 10);
        Code(0x41, 0x0E00, 11);

        g_TestHost.pc = 0x10;
        g_IceT0Board.cachedPc = -1;
        const size_t packets = adapter.written.size();
        const size_t direct = recorder.accesses.size();
        IceT0StepOver(0);
        EXPECT_EQ(g_TestHost.pc, 0x11);
        const long started = board.started;
        EXPECT_EQ(IceT0GoCommand(0), 0);  // stopped at the breakpoint
        EXPECT_EQ(g_TestHost.pc, 0x13);
        EXPECT_GT(board.started, started);
        EXPECT_GT(adapter.written.size(), packets);
        EXPECT_EQ(recorder.accesses.size(), direct);  // nothing reached the board but through the adapter
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        IceUsbLinkClose();
    }
}

}  // namespace
