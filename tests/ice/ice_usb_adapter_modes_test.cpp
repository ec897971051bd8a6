// The adapter's block commands: each request byte for byte, the answers taken as they come, and mode 0 after
// every command.
#include <cstdio>
#include <fstream>

#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/command/ice_t0_command.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/board/ice_t0_spool.h"
#include "ice_usb_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class IceAdapterModeTest : public IceUsbTest {
protected:
    void SetUp() override
    {
        IceUsbTest::SetUp();
        savedFamily_ = g_Ice.family;
        savedFamily17_ = g_IceRun.family17;
        IceUseKind(kIcePrinterPort0);
        for (size_t i = 0; i < 0x10000; ++i) {
            form64.memory[i] = static_cast<uint8_t>(i * 7 + 3);
            form65.memory[i] = static_cast<uint8_t>(i * 7 + 3);
        }
    }
    void TearDown() override
    {
        g_Ice.family = savedFamily_;
        g_IceRun.family17 = savedFamily17_;
        g_IceHasTraceBuffer = IceFamilyHasTrace;
        IceUsbTest::TearDown();
    }
    static uint8_t Mem(int address) { return static_cast<uint8_t>(address * 7 + 3); }
    UsbAdapterModel form64{kTestAdapterVendor, kTestAdapterProduct, false, nullptr};
    UsbAdapterModel form65{kTestVendor, kIceUsbAdapterProduct, true, nullptr};

private:
    int savedFamily_ = 0;
    int savedFamily17_ = 0;
};

TEST_F(IceAdapterModeTest, BlockReadsStoreExactlyTheBytesAskedFor)
{
    Pc() = 0x1234;
    struct Case {
        int address, count;
        std::vector<int> requests;      // the addresses asked for
        std::vector<int> blocks64;      // the 64-byte form's block counts
    };
    const Case cases[] = {
        {0x40, 20, {0x40}, {2}},            // 20 bytes: two blocks of 16, only 20 stored
        {0xC0, 16, {0xC0}, {1}},            // crosses PCL and PCH
        {0x100, 100, {0x100, 0x140}, {7}},  // two requests of 64 in the 65-byte form
        {0x8000, 5, {0x8000}, {1}},         // above 0x8000 the bytes go to values[0..]
    };
    for (UsbAdapterModel* model : {&form64, &form65}) {
        OpenAdapter(*model);
        for (const Case& c : cases) {
            std::vector<uint32_t> values(0x300, 0xEEEE);
            model->blockRequests.clear();
            model->blockCounts.clear();
            ASSERT_EQ(IceAdapterReadBlock(c.address, c.count, values.data(), static_cast<int>(values.size())), 1);
            EXPECT_EQ(g_IceAdapter.mode, 0);
            if (model->form65) {
                EXPECT_EQ(model->blockRequests, c.requests);
            } else {
                EXPECT_EQ(model->blockRequests, std::vector<int>{c.address});
                EXPECT_EQ(model->blockCounts, c.blocks64);
            }
            const int base = c.address < 0x8000 ? c.address : 0;
            for (int i = 0; i < c.count; ++i) {
                const int a = c.address + i;
                const uint32_t want = a == 0xCE ? 0x34 : a == 0xCF ? 0x12 : Mem(a);
                ASSERT_EQ(values[static_cast<size_t>(base + i)], want) << std::hex << a;
            }
            // Nothing before or after the bytes asked for.
            if (base > 0)
                EXPECT_EQ(values[static_cast<size_t>(base - 1)], 0xEEEEu);
            EXPECT_EQ(values[static_cast<size_t>(base + c.count)], 0xEEEEu);
        }
        // The array's end bounds what is stored.
        std::vector<uint32_t> small(0x48, 0);
        EXPECT_EQ(IceAdapterReadBlock(0x40, 64, small.data(), static_cast<int>(small.size())), 1);
        EXPECT_EQ(small[0x47], Mem(0x47));
        IceUsbLinkClose();
    }
    // Without the adapter nothing is read.
    g_Ice.link.lptOverUsb = 0;
    uint32_t one = 0;
    EXPECT_EQ(IceAdapterReadBlock(0, 1, &one, 1), 0);
}

TEST_F(IceAdapterModeTest, FpgaFilesStreamUnchangedWithTheirProgress)
{
    const std::string file = MakeTempDir() + "/ev.bit";
    Bytes content;
    for (int i = 0; i < 300; ++i)
        content.push_back(static_cast<uint8_t>(i * 13));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                 static_cast<std::streamsize>(content.size()));
    for (UsbAdapterModel* model : {&form64, &form65}) {
        OpenAdapter(*model);
        ASSERT_EQ(IceAdapterProgramEvFpga(file), 1);
        EXPECT_EQ(model->streamed[2], content);
        ASSERT_EQ(IceAdapterProgramIceFpga(file, 100), 1);
        EXPECT_EQ(model->streamed[1], Bytes(content.begin(), content.begin() + 100));
        EXPECT_EQ(g_IceAdapter.mode, 0);
        // Every packet but the last is full.
        for (size_t i = 0; i + 1 < model->written.size(); ++i)
            if (model->modes[i] == 2 && model->modes[i + 1] == 2)
                ASSERT_EQ(model->written[i][0], 63) << i;
        EXPECT_EQ(IceAdapterProgramEvFpga(file + ".missing"), 0);
        IceUsbLinkClose();
    }
}

TEST_F(IceAdapterModeTest, LinkTestRamTestAndTheirRequests)
{
    OpenAdapter(form64);
    form64.linkTestAnswer = 0x5A;
    EXPECT_EQ(IceAdapterTestLinkOverUsb(), 0x5A);
    EXPECT_EQ(Sent(form64.written.back()), (Bytes{0x03, 5, 16, 16}));

    g_IceRun.family17 = 1;
    g_Ice.family = 17;
    int v1 = 0, v2 = 0, v3 = 0;
    ASSERT_EQ(IceAdapterRamTest(0x012345, 0x000800, 0xA55A, &v1, &v2, &v3), 1);
    EXPECT_EQ(form64.ramTestRequest, (Bytes{1, 0x01, 0x23, 0x45, 0x00, 0x08, 0x00, 0xA5, 0x5A}));
    EXPECT_EQ(v1, 0x1234);
    EXPECT_EQ(v2, 0x050607);
    EXPECT_EQ(v3, 9);
    // A family-17 board flag with another family is refused without traffic.
    g_Ice.family = 5;
    const size_t before = form64.written.size();
    EXPECT_EQ(IceAdapterRamTest(0, 1, 0, &v1, &v2, &v3), 0);
    EXPECT_EQ(form64.written.size(), before);
    EXPECT_EQ(g_IceAdapter.mode, 0);
}

TEST_F(IceAdapterModeTest, StopCountersByFamily)
{
    OpenAdapter(form64);
    form64.stopCounters = {3, 1, 0x10, 0x02, 0x40, 0x01, 0, 0};
    // A family without a trace buffer asks nothing (family 2's row has no trace flag, family 5's has).
    g_Ice.family = 2;
    EXPECT_EQ(IceAdapterReadStopCounters(), 0);
    EXPECT_TRUE(form64.written.empty());
    g_Ice.family = 5;
    ASSERT_EQ(IceAdapterReadStopCounters(), 1);
    EXPECT_EQ(Sent(form64.written.back()), (Bytes{0x02, 7, 4}));
    EXPECT_EQ(g_IceAdapter.stopCounters.traceCount, 0x103);
    EXPECT_EQ(g_IceAdapter.stopCounters.tracePointer, 0x210);
    EXPECT_EQ(g_IceAdapter.stopCounters.cycles, 0x140u / 4);
    g_Ice.family = 17;
    g_IceHasTraceBuffer = [] { return 1; };
    ASSERT_EQ(IceAdapterReadStopCounters(), 1);
    EXPECT_EQ(g_IceAdapter.stopCounters.traceCount, 0x102);
    EXPECT_EQ(g_IceAdapter.stopCounters.cycles, 0x140u);
    // A count of 0 leaves the pointer as it was; on family 17 the count stays 0.
    form64.stopCounters = {0, 0, 0x55, 0x00, 0, 0, 0, 0};
    ASSERT_EQ(IceAdapterReadStopCounters(), 1);
    EXPECT_EQ(g_IceAdapter.stopCounters.tracePointer, 0x210);
    EXPECT_EQ(g_IceAdapter.stopCounters.traceCount, 0);
    // Only for the E.V. board.
    IceUseKind(kIceUsb);
    EXPECT_EQ(IceAdapterReadStopCounters(), 0);
}

TEST_F(IceAdapterModeTest, SpoolingSendsTheListAndTakesTheValue)
{
    OpenAdapter(form64);
    g_IceT0Board.spoolList[0] = 0x2D55;
    g_IceT0Board.spoolList[1] = 0x2FCE;
    g_IceT0Board.spoolList[2] = 0;
    int value = 0;
    ASSERT_EQ(IceAdapterSpool(&value), 1);
    EXPECT_EQ(Sent(form64.written.back()), (Bytes{0x06, 12, 0xFF, 0x55, 0x2D, 0xCE, 0x2F}));
    EXPECT_EQ(value, 0x5A);
    ASSERT_EQ(IceAdapterSpool(nullptr), 1);
    EXPECT_EQ(form64.written.back()[2], 0x00);
    EXPECT_EQ(g_IceAdapter.mode, 0);
    EXPECT_TRUE(boxes.empty());

    // A refusal: the E.V. layer's end strobe in mode 0, then the report.
    form64.spoolOk = 0;
    form64.ports.clear();
    EXPECT_EQ(IceAdapterSpool(&value), 0);
    EXPECT_EQ(boxes, (std::vector<UsbBox>{{"CPU can't spool !!!", kMbIconQuestion}}));
    EXPECT_EQ(Ended(), 1);
    EXPECT_FALSE(form64.ports.empty());
    EXPECT_EQ(form64.modes.back(), 0);
    EXPECT_EQ(g_IceAdapter.mode, 0);
}

TEST_F(IceAdapterModeTest, TheRegisterSpoolGoesOutInFullAcknowledgedPackets)
{
    OpenAdapter(form64);
    ASSERT_EQ(IceAdapterSpoolRegisters(), 1);
    std::vector<uint16_t> expected;
    for (int i = 0; i < 256; ++i) {
        expected.push_back(static_cast<uint16_t>(0x0100 + i));
        expected.push_back(0x2FCE);
    }
    for (int j = 0xF0; j <= 0xFF; ++j) {
        expected.push_back(static_cast<uint16_t>(0x2F00 + j));
        expected.push_back(0x2FCE);
    }
    EXPECT_EQ(form64.spooled, expected);
    // 544 words of 31 per packet: 17 full packets and one of 17 words, each acknowledged.
    EXPECT_EQ(form64.spoolAcks, 18);
    EXPECT_EQ(form64.written[0][0], 63);
    EXPECT_EQ(form64.written[17][0], 1 + 17 * 2);
    EXPECT_EQ(g_IceAdapter.mode, 0);
}

TEST_F(IceAdapterModeTest, TheRamImageSpool)
{
    OpenAdapter(form64);
    const int pairs[] = {0x85, 0x12, 0x90, 0x34, 0};
    int values[256];
    std::fill(std::begin(values), std::end(values), -1);
    values[3] = 7;
    values[4] = 7;
    values[9] = 8;
    ASSERT_EQ(IceAdapterSpoolRamImage(values, pairs), 1);
    EXPECT_EQ(form64.spooled, (std::vector<uint16_t>{0x2DFF, 0x0185, 0x2D12, 0x2F85, 0x2DFF, 0x0190, 0x2D34, 0x2F90,
                                                     0x2D07, 0x0103, 0x0104, 0x2D08, 0x0109}));
    EXPECT_EQ(form64.spoolAcks, 1);
}

TEST_F(IceAdapterModeTest, CachedRamReadsKeepTheContextAndAFourteenByteWindow)
{
    OpenAdapter(form64);
    int v = 0;
    ASSERT_EQ(IceAdapterReadRamCached(0x120, &v), 1);
    EXPECT_EQ(v, Mem(0x120));
    EXPECT_EQ(Sent(form64.written.back()), (Bytes{0x04, 18, 0x01, 0x20, 0x00}));
    // The window is cached: no request for the next 13 addresses.
    const size_t requests = form64.written.size();
    ASSERT_EQ(IceAdapterReadRamCached(0x12D, &v), 1);
    EXPECT_EQ(v, Mem(0x12D));
    EXPECT_EQ(form64.written.size(), requests);
    // The next request carries the context the adapter handed back.
    ASSERT_EQ(IceAdapterReadRamCached(0x12E, &v), 1);
    EXPECT_EQ(form64.contextsSeen, (std::vector<int>{0x00, 0x31}));
    IceAdapterClearRamCache();
    ASSERT_EQ(IceAdapterReadRamCached(0x120, &v), 1);
    EXPECT_EQ(form64.contextsSeen.size(), 3u);
    EXPECT_EQ(IceAdapterReadRamCached(0x1000, &v), 0);
    EXPECT_EQ(g_IceAdapter.mode, 0);
}

// The spool modes are the 64-byte form's: the 65-byte form leaves them to the port protocol.
TEST_F(IceAdapterModeTest, TheMakersFormDoesNotSpool)
{
    OpenAdapter(form65);
    int v = 0;
    EXPECT_EQ(IceAdapterSpool(&v), 0);
    EXPECT_EQ(IceAdapterReadRamCached(0x20, &v), 0);
    EXPECT_EQ(IceAdapterSpoolRegisters(), 0);
    EXPECT_TRUE(form65.written.empty());
}

}  // namespace
