// The latch of a stop while the E.V. board's printer-port protocol runs over the USB adapter: the adapter's one
// exchange gives the trace pointer and the cycles, and the printer-port reads are left out; without the adapter
// as the link, or for a family without a trace, the latch reads through the printer-port entries as before.
#include <gtest/gtest.h>

#include <vector>

#include "debugger/dbg_core_fixture.h"
#include "debugger/ice_trace.h"
#include "ice/connect/ice_connect.h"
#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_kind.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_services.h"
#include "ice/t0/ice_t0_kind.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "ice/usb/ice_usb_link.h"
#include "platform/profile.h"
#include "platform/settings_files.h"
#include "sim/sim_state.h"
#include "support/ice_kind_stand_in.h"
#include "support/test_files.h"
#include "support/usb_adapter_model.h"
#include "support/usb_fake_bus.h"

namespace {

constexpr uint16_t kMaker = 0x1D57;
constexpr int kPortPointer = 12;
constexpr uint32_t kPortCycles = 800;

// The E.V. board's kind with its one-exchange read of a stop over the adapter, whose printer-port reads of a stop
// answer from here and are counted, so that a latch that falls back to them is seen.
struct PortReads final : IceKindStandIn {
    int HasTraceBuffer() override { return IceType0Kind().HasTraceBuffer(); }
    int ReadTracePointer() override
    {
        ++pointerReads;
        return kPortPointer;
    }
    uint32_t ReadCycleCounter() override
    {
        ++cycleReads;
        return kPortCycles;
    }
    void EndStopReads() override { ++stopReadsEnded; }
    int ReadStopCounters(int* tracePointer, uint32_t* cycles) override
    {
        return IceType0Kind().ReadStopCounters(tracePointer, cycles);
    }

    int pointerReads = 0;
    int cycleReads = 0;
    int stopReadsEnded = 0;
};

class IceTraceAdapterTest : public DbgCoreFixture {
protected:
    void SetUp() override
    {
        DbgCoreFixture::SetUp();
        savedIn2_ = g_IdeIn2Path;
        g_IdeIn2Path = MakeTempDir() + "/K7ASM.IN2";
        ProfileWriteString(g_IdeIn2Path, "ICE", "USB_VENDOR", "1d57");
        savedPortIo_ = g_IcePort.io;
        savedPort_ = g_IcePort.base;
        savedFamily_ = g_Ice.family;
        savedMinFirmware_ = g_IceAdapter.minFirmware;
        g_IceAdapter.minFirmware = adapter.firmware;
        IceInstallType0Kind();
        IceInstallUsbAdapter();
        g_IceDispatch.t0 = &reads;
        bus.devices = {&adapter};
        ASSERT_EQ(IceOpenUsbAdapter(), 1);
        ASSERT_EQ(g_Ice.link.lptOverUsb, 1);
        adapter.written.clear();
        IceUseKind(kIcePrinterPort0);
        g_Ice.family = 5;  // a family that records a trace
        g_IceTrace = {};
        g_SimCpu.cycleCount = 0;
    }
    void TearDown() override
    {
        IceUsbLinkClose();
        g_Ice.link.lptOverUsb = 0;
        g_Ice.link.alive = 0;
        g_IceAdapter.quelt = 0;
        g_Ice.link.adapterOpened = 0;
        g_IceAdapter.mode = 0;
        g_Ice.search.detectedType = -1;
        g_IceAdapter.stopCounters = {};
        g_IcePort.io = savedPortIo_;
        IceSetPort(savedPort_);
        g_Ice.family = savedFamily_;
        g_IceAdapter.minFirmware = savedMinFirmware_;
        g_IdeIn2Path = savedIn2_;
        g_IceTrace = {};
        DbgCoreFixture::TearDown();
    }

    UsbFakeBus bus;
    UsbAdapterModel adapter{kMaker, kIceUsbAdapterProduct, true, nullptr};
    PortReads reads;

private:
    std::string savedIn2_;
    IcePortIoTable savedPortIo_{};
    int savedPort_ = 0;
    int savedFamily_ = 0;
    int savedMinFirmware_ = 0;
};

TEST_F(IceTraceAdapterTest, TheAdapterGivesThePointerAndTheCyclesInOneExchange)
{
    // Count 0x103, trace pointer 0x210 (written at 0x210, not wrapped), counter 0x140.
    adapter.stopCounters = {0x03, 0x01, 0x10, 0x02, 0x40, 0x01, 0, 0};
    struct Case {
        int family;
        uint32_t cycles;  // the board counts four per cycle, family 17 one
    };
    for (const Case c : {Case{5, 0x50}, Case{kIceFamily17, 0x140}}) {
        SCOPED_TRACE(c.family);
        g_Ice.family = c.family;
        adapter.written.clear();
        reads = {};
        DbgLatchIceStopState();
        ASSERT_EQ(adapter.written.size(), 1u);
        const std::vector<uint8_t>& wire = adapter.written[0];
        // The length byte, mode 7 and its one request byte.
        ASSERT_GE(wire.size(), 3u);
        EXPECT_EQ(std::vector<uint8_t>(wire.begin(), wire.begin() + 3), (std::vector<uint8_t>{0x02, 7, 4}));
        EXPECT_EQ(g_IceTrace.write, 0x210);
        EXPECT_EQ(g_IceTrace.read, 0x210);
        EXPECT_EQ(g_IceTrace.lastCycles, c.cycles);
        EXPECT_EQ(g_SimCpu.cycleCount, c.cycles);
        EXPECT_EQ(reads.pointerReads, 0);
        EXPECT_EQ(reads.cycleReads, 0);
        EXPECT_EQ(reads.stopReadsEnded, 0);
    }
}

TEST_F(IceTraceAdapterTest, WithoutTheAdapterOrATraceThePortReadsAreUsed)
{
    // A family without a trace asks the adapter nothing and reads the cycle counter over the port.
    g_Ice.family = 2;
    DbgLatchIceStopState();
    EXPECT_TRUE(adapter.written.empty());
    EXPECT_EQ(g_IceTrace.write, 0);
    EXPECT_EQ(reads.pointerReads, 0);
    EXPECT_EQ(reads.cycleReads, 1);
    EXPECT_EQ(g_IceTrace.lastCycles, kPortCycles / 4);
    EXPECT_EQ(reads.stopReadsEnded, 1);

    // The printer port itself as the link: the adapter stays out of it.
    g_Ice.family = 5;
    g_Ice.link.lptOverUsb = 0;
    reads = {};
    DbgLatchIceStopState();
    EXPECT_TRUE(adapter.written.empty());
    EXPECT_EQ(reads.pointerReads, 1);
    EXPECT_EQ(g_IceTrace.write, kPortPointer);
    EXPECT_EQ(g_IceTrace.lastCycles, kPortCycles / 4);
    EXPECT_EQ(reads.stopReadsEnded, 1);
}

}  // namespace
