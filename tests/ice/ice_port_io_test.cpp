// The port-operation table's own routines: the register addresses, the choice of transport at start-up, the
// older emulator's rewired data byte and its download word.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "chip/program_image.h"
#include "ice/port/ice_port_direct.h"
#include "ice/port/ice_port_io.h"
#include "platform/ide_settings.h"
#include "platform/settings_files.h"
#include "support/ice_recording_port_io.h"
#include "support/test_files.h"
#include "ice_port_fixture.h"

namespace {

using Ranges = std::vector<std::pair<unsigned long, unsigned long>>;

// Each base must give all three registers: 0x378 yields data 0x378, status 0x379 and control
// 0x37A.
TEST(IcePortAddresses, AreSetTogetherFromTheBase)
{
    // The port state is global and this test has no fixture to restore it, so the old base is put
    // back by hand at the end.
    const int saved = g_IcePort.base;
    for (int base : {0x378, 0x278, 0x3BC}) {
        IceSetPort(base);
        EXPECT_EQ(g_IcePort.base, base);
        EXPECT_EQ(g_IcePort.data, base);
        EXPECT_EQ(g_IcePort.status, base + 1);
        EXPECT_EQ(g_IcePort.control, base + 2);
    }
    IceSetPort(saved);
}

// Only the routine addresses are compared and no port is touched, so this needs no grant. Both
// byte reads share one routine, as do both byte writes, and flush and close share the no-op.
TEST(IcePortTable, StartsWithThePortInstructionsAndEmptyFlushAndClose)
{
    ExpectTable(k_IceDirectPortIo, {IceDirectReadByte, IceDirectWriteByte, IceDirectReadByte, IceDirectWriteByte,
                                    IcePortNoOp, IceDirectWriteWord, IceDirectWriteDword, IcePortNoOp});
}

TEST(IcePortDirect, APortNotGrantedIsNeverTouched)
{
    // Without a grant the instruction would fault; the port reads 0 and takes nothing instead.
    IceDirectRevokeAll();
    EXPECT_EQ(IceDirectReadByte(0x378), 0);
    EXPECT_EQ(IceDirectWriteByte(0x378, 0x55), 0);
    EXPECT_EQ(IceDirectWriteWord(0x37C, 0x1234), 0);
    // Four bytes from 0xFFFE would run past 0xFFFF, the last port address, so this also covers a
    // range that leaves the port space.
    EXPECT_EQ(IceDirectWriteDword(0xFFFE, 0x12345678), 0);
}

// Adds a settings file in a directory of its own, no extra user port and no granted ranges. Grants
// are revoked both before and after, since they are kept outside the fixture and would change what
// a later test sees asked of the kernel.
class IceDetectTest : public IcePortTest {
protected:
    void SetUp() override
    {
        // The base runs first because it saves the port state; only then may the table in it be
        // emptied.
        IcePortTest::SetUp();
        dir_ = MakeTempDir();
        savedIn2_ = g_IdeIn2Path;
        savedAddPort_ = g_Cfg.addPort;
        g_IdeIn2Path = dir_ + "/K7ASM.IN2";
        g_Cfg.addPort = 0;
        IceDirectRevokeAll();
        // With an empty table, a routine found in it later can only have been put there by the
        // call under test.
        g_IcePort.io = IcePortIoTable{};
    }
    void TearDown() override
    {
        IceDirectRevokeAll();
        g_IdeIn2Path = savedIn2_;
        g_Cfg.addPort = savedAddPort_;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        IcePortTest::TearDown();
    }
    void Setting(const std::string& value) { WriteFileBytes(g_IdeIn2Path, "[ICE]\nDIRECT_PORT_IO=" + value + "\n"); }

private:
    std::string dir_;
    std::string savedIn2_;
    int savedAddPort_ = 0;
};

TEST_F(IceDetectTest, ThePortInstructionsAreUsedOnlyWhenAskedForAndGranted)
{
    struct Case {
        const char* name;
        const char* setting;  // nullptr: no settings file
        int ioperm;
        int result;
        Ranges asked;
    };
    // Every standard base is asked for together with the range 0x400 above it, eight ports each:
    // 0x378 brings 0x778.
    const Ranges all = {{0x378, 8}, {0x778, 8}, {0x278, 8}, {0x678, 8}, {0x3BC, 8}, {0x7BC, 8}};
    // The first refusal ends the asking, so the refused case records one range and the granted one
    // all six. The lower-case "yes" shows that the value's case does not matter.
    const std::vector<Case> cases = {
        {"no setting", nullptr, 0, 0, {}},
        {"set to NO", "NO", 0, 0, {}},
        {"asked for but refused", "YES", -1, 0, {{0x378, 8}}},
        {"asked for and granted", "yes", 0, 1, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ranges already granted are not asked for again, so every case has to start without
        // grants for its list to be complete.
        IceDirectRevokeAll();
        std::error_code ec;
        std::filesystem::remove(g_IdeIn2Path, ec);
        if (c.setting)
            Setting(c.setting);
        kernel.iopermResult = c.ioperm;
        kernel.ioperms.clear();
        g_IcePort.io = IcePortIoTable{};
        // Starts at the opposite of the expected value, so the check below fails if the detection
        // leaves the flag alone.
        g_IcePort.directIo = 1 - c.result;
        EXPECT_EQ(IceDetectWindows9x(), c.result);
        EXPECT_EQ(g_IcePort.directIo, c.result);
        EXPECT_EQ(kernel.ioperms, c.asked);
        EXPECT_EQ(g_IcePort.io.readByte, c.result ? IceDirectReadByte : nullptr);
    }
}

// The detection asks for the standard ranges, then the user's port is set and the list cleared, so
// that only 0x2E8 and 0x2E8 + 0x400 = 0x6E8 may show up when access is requested.
TEST_F(IceDetectTest, WithThePortInstructionsAccessNeedsNoDeviceAndCoversTheUsersPort)
{
    Setting("YES");
    kernel.iopermResult = 0;
    ASSERT_EQ(IceDetectWindows9x(), 1);
    kernel.ioperms.clear();
    g_Cfg.addPort = 0x2E8;
    EXPECT_EQ(IceEnsurePortAccess(), 1);
    EXPECT_TRUE(kernel.calls.empty());  // no device opened
    EXPECT_EQ(kernel.ioperms, (Ranges{{0x2E8, 8}, {0x6E8, 8}}));
    EXPECT_EQ(g_IcePort.io.writeByte2, IceDirectWriteByte);
    // Granted once, not asked again.
    kernel.ioperms.clear();
    EXPECT_EQ(IceEnsurePortAccess(), 1);
    EXPECT_TRUE(kernel.ioperms.empty());
}

TEST_F(IceDetectTest, WithoutThePortInstructionsAccessOpensTheDevice)
{
    // The kernel would grant the ranges, but no settings file was written, so the device is still
    // chosen.
    kernel.iopermResult = 0;
    ASSERT_EQ(IceDetectWindows9x(), 0);
    EXPECT_EQ(IceEnsurePortAccess(), 1);
    EXPECT_EQ(kernel.calls, (std::vector<std::string>{"open /dev/parport0", "PPCLAIM", "PPRCONTROL"}));
    EXPECT_EQ(g_IcePort.io.writeByte2, IceDriverWriteByte);
}

// Bits 0, 2 and 5 stay in place; bit 1 goes to 4, 3 to 6, 4 to 7, 6 to 3 and 7 to 1. So 0x5A, bits
// 1, 3, 4 and 6, becomes 0x10 + 0x40 + 0x80 + 0x08 = 0xD8. Applying the mapping twice does not
// undo it: 0x02 gives 0x10, which gives 0x80.
TEST(IceLptWriteDataMapped, RewiresEachBitForTheOlderEmulator)
{
    struct Case {
        uint8_t value;
        uint8_t wired;
    };
    const Case cases[] = {
        {0x01, 0x01}, {0x02, 0x10}, {0x04, 0x04}, {0x08, 0x40}, {0x10, 0x80}, {0x20, 0x20}, {0x40, 0x08},
        {0x80, 0x02}, {0x00, 0x00}, {0xFF, 0xFF}, {0x81, 0x03}, {0x5A, 0xD8},
    };
    const int saved = g_IcePort.base;
    IceSetPort(0x278);
    IceRecordingPortIo recorder;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.value));
        recorder.accesses.clear();
        IceLptWriteDataMapped(c.value);
        EXPECT_EQ(recorder.accesses, (std::vector<IcePortAccess>{{1, 0x278, c.wired}}));
    }
    IceSetPort(saved);
}

// The code word is returned while the record's third field is 3 or less and at least one field is
// set; a fourth field alone is enough. From 4 up, or with all fields zero, the result is 0x0010
// whatever the image holds.
TEST(IceDownloadWordAt, GivesTheBreakWordForMarkedOrEmptyRecords)
{
    ASSERT_TRUE(ImgAllocateImage());
    struct Case {
        const char* name;
        AddressSourceRecord record;
        uint16_t word;
    };
    const Case cases[] = {
        {"an empty record", {0, 0, 0, 0}, 0x0010},
        {"an instruction start", {12, 1, 3, 0}, 0x1234},
        {"a plain code word", {12, 1, 0, 0}, 0x1234},
        {"a data word", {0, 0, 1, 0}, 0x1234},
        {"a second word with only a scope", {0, 0, 0, 2}, 0x1234},
        {"the lowest break mark", {12, 1, 4, 0}, 0x0010},
        {"a high break mark", {12, 1, 0xFF, 0}, 0x0010},
    };
    constexpr uint32_t kAddress = 0x0123;
    const AddressSourceRecord savedRecord = g_SourceRecords[kAddress];
    const uint16_t savedWord = g_CodeWords[kAddress];
    g_CodeWords[kAddress] = 0x1234;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_SourceRecords[kAddress] = c.record;
        EXPECT_EQ(IceDownloadWordAt(kAddress), c.word);
    }
    g_SourceRecords[kAddress] = savedRecord;
    g_CodeWords[kAddress] = savedWord;
}

}  // namespace
