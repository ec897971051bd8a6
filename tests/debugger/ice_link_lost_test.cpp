// An E.V. board on the printer port that is lost in the middle of a session, as the memory window meets it: the
// device vanishes, the device fails its transfers, or the board stops finishing the instructions it is fed. A paint
// of the memory window then costs one message naming the cause and a bounded time on the board's virtual clock,
// no byte reads as a value the board never gave, nothing more reaches the port until the user's Reset, and the
// Reset after the fault is gone attaches the board again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chip/chip_record.h"
#include "debugger/ice_board_session_fixture.h"
#include "debugger/target_values_pages.h"
#include "debugger/target_values_ram.h"
#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_report.h"
#include "ice/t0/ice_t0_kind.h"
#include "support/ice_attached_board.h"

namespace {

constexpr uint32_t kImageWords = 0x40;
constexpr int kUnits = 128;  // the units a paint of the window shows
constexpr char kAdvice[] = "Check the emulator's cable and power, then press Reset to connect again.";

struct Unit {
    intptr_t value;
    int code;
};

// One paint of the RAM page from unit 0, as the memory window makes it: the refresh for the units shown, then each
// unit read (with the refresh's cached reads when it answered 1).
std::vector<Unit> Paint()
{
    intptr_t count = kUnits;
    int code = kPageRefresh;
    DbgMemWndPageData(0, &count, &code);
    const int read = code == 1 ? kPageReadChecked : kPageRead;
    std::vector<Unit> units;
    for (uint32_t a = 0; a < kUnits; ++a) {
        intptr_t value = 0;
        int c = read;
        DbgMemWndPageData(a, &value, &c);
        units.push_back({value, c});
    }
    return units;
}

struct LossCase {
    const char* name;
    std::function<void(IceAttachedBoard&, bool)> fault;  // puts the fault in place (true) or mends it (false)
    std::string message;
    int64_t boundMs;  // the longest the paint may take on the board's clock before the message
};

class IceLinkLostTest : public IceBoardSessionFixture, public ::testing::WithParamInterface<LossCase> {
protected:
    IceLinkLostTest() : IceBoardSessionFixture(kImageWords) {}
    void SetUp() override
    {
        IceBoardSessionFixture::SetUp();
        savedRam_ = ChipAttributes::RamSize;
        ChipAttributes::RamSize = 256;  // the QL3P7077's RAM, which the window pages through
        for (uint32_t a = 0; a < kImageWords; ++a)
            g_CodeWords[a] = static_cast<uint16_t>(0x2000 + a);
    }
    void TearDown() override
    {
        ChipAttributes::RamSize = savedRam_;
        IceBoardSessionFixture::TearDown();
    }
    // The board's traffic as the kernel counts it.
    long Traffic() const { return attached.kernel.ioctls + attached.kernel.transfers; }

private:
    uint32_t savedRam_ = 0;
};

TEST_P(IceLinkLostTest, OneMessageABoundedTimeNothingInventedAndAResetAttachesAgain)
{
    const LossCase& c = GetParam();
    DbgResetTarget();
    ASSERT_EQ(g_IceAttached, 1);
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    attached.board.ram[0x21] = 0x5A;
    // While the board answers, a paint shows what it holds.
    const std::vector<Unit> before = Paint();
    EXPECT_EQ(before[0x21].value, 0x5A);
    EXPECT_NE(before[0x21].code, kValueAbsent);

    c.fault(attached, true);
    const int64_t startUs = attached.board.nowUs;
    const std::vector<Unit> during = Paint();
    EXPECT_EQ(boxes, std::vector<std::string>{c.message});
    EXPECT_EQ(boxTypes, std::vector<unsigned>{kMbIconQuestion});
    EXPECT_LE((attached.board.nowUs - startUs) / 1000, c.boundMs);
    // The byte the failure hit is not readable; the session ended with it.
    EXPECT_EQ(during[0].code, kValueAbsent);
    EXPECT_EQ(during[0].value, 0);
    EXPECT_EQ(g_DebugSessionOpen, 0);
    EXPECT_EQ(g_IceAttached, 0);

    // Until the user resets, nothing reaches the port and nothing more is said.
    const long traffic = Traffic();
    Paint();
    EXPECT_EQ(IceReadRamByte(0x21), -1);
    EXPECT_EQ(IceReadRamBlock(0, kUnits), 0);
    IceStepInto();
    EXPECT_EQ(Traffic(), traffic);
    EXPECT_EQ(boxes.size(), 1u);

    // The fault mended, the Reset attaches the board again and the window reads it.
    c.fault(attached, false);
    attached.board.ram[0x21] = 0xA5;
    DbgResetTarget();
    EXPECT_EQ(g_IceAttached, 1);
    EXPECT_EQ(boxes.size(), 1u) << boxes.back();
    const std::vector<Unit> after = Paint();
    EXPECT_EQ(after[0x21].value, 0xA5);
    EXPECT_NE(after[0x21].code, kValueAbsent);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, IceLinkLostTest,
    ::testing::Values(
        // The adapter unplugged: its device and its /proc entry are gone. The failed call answers at once.
        LossCase{"DeviceVanishes",
                 [](IceAttachedBoard& a, bool on) { a.kernel.port(0).vanished = on; },
                 std::string("The parallel port 0x378 (/dev/parport0) failed: No such device (error 19).\n") + kAdvice,
                 5},
        LossCase{"TransfersFail", [](IceAttachedBoard& a, bool on) { a.kernel.failTransfers = on; },
                 std::string("The parallel port 0x378 (/dev/parport0) failed: Input/output error (error 5).\n") +
                     kAdvice,
                 5},
        // The board stops finishing instructions: the one spool wait of 2000 ms runs out, then nothing more waits.
        LossCase{"SpoolHangs", [](IceAttachedBoard& a, bool on) { a.board.spoolHangs = on; }, "CPU can't spool !!!",
                 2100}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

class IceLinkLostDownloadTest : public IceLinkLostTest {};

// A download during which the device vanishes fails, whatever the download would have said at its end, and leaves
// no emulator attached: the one message is the lost port's.
TEST_F(IceLinkLostDownloadTest, ADownloadThatLosesTheDeviceFails)
{
    DbgResetTarget();
    ASSERT_EQ(g_IceAttached, 1);
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    attached.kernel.port(0).vanished = true;
    EXPECT_EQ(IceDownloadCodeImage(), 0);
    EXPECT_EQ(g_IceAttached, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         std::string("The parallel port 0x378 (/dev/parport0) failed: No such device (error 19).\n") +
                         kAdvice});
}

}  // namespace
