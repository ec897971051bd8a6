// The dispatchers with no emulator's command layer installed (no emulator found) and with the recording fake: each
// forwards to its entry, and the breakpoint-or-code write sends the software-breakpoint word or the image's word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/program_image.h"
#include "ice/ice_dispatch.h"
#include "support/ice_dispatch_fake.h"

namespace {

TEST(IceDispatchEmpty, MeansNoEmulatorFound)
{
    IceDispatchTable before = IceSetDispatchTable(nullptr);
    g_IceType = -1;
    EXPECT_FALSE(IceDispatchInstalled());
    EXPECT_EQ(IceConnect(), 0);
    EXPECT_EQ(IceDownloadCodeImage(), 0);
    EXPECT_EQ(IceReadRamByte(0x20), 0);
    EXPECT_EQ(IceWriteRamByte(0x20, 1), -1);  // the writes answer g_IceType
    EXPECT_EQ(IceWriteCodeWord(0x10, 1), -1);
    EXPECT_EQ(IceGetUserPort(), 0);
    EXPECT_EQ(IceStopFlags(), 0);
    // The run routines return without doing anything.
    for (void (*routine)() : {IceStepInto, IceStepOver, IceStepOut, IceGo, IceRunToCursor, IceFinishReset,
                              IceClearHardwareSlots, IceDisableWatchdogStop})
        routine();
    IceSetDispatchTable(&before);
}

TEST(IceDispatchFake, ForwardsEveryDispatcherToItsEntry)
{
    ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
    FakeIceDispatch fake;
    fake.ram[0xDF] = 0x87;
    EXPECT_TRUE(IceDispatchInstalled());
    EXPECT_EQ(IceConnect(), 1);
    EXPECT_EQ(g_IceType, 0);
    EXPECT_EQ(IceDownloadCodeImage(), 1);
    IceStepInto();
    IceStepOver();
    IceStepOut();
    IceGo();
    IceRunToCursor();
    EXPECT_EQ(IceReadRamByte(0xDF), 0x87);
    EXPECT_EQ(IceReadRamByte(0x20), 0xFF);
    EXPECT_EQ(IceWriteRamByte(0x20, 0x5A), 1);
    EXPECT_EQ(IceGetUserPort(), 0x378);
    g_CodeWords[0x123] = 0xABCD;
    EXPECT_EQ(IceWriteBreakOrCodeWord(0x123, 1), 1);
    EXPECT_EQ(IceWriteBreakOrCodeWord(0x123, 0), 1);
    EXPECT_EQ(fake.Take(), (std::vector<std::string>{"connect", "download", "stepInto", "stepOver", "stepOut",
                                                     "go", "runToCursor", "read DF", "read 20", "write 20=5A",
                                                     "port", "code 0123=0010", "code 0123=ABCD"}));
}

TEST(IceDispatchFake, UninstallLeavesTheEmptyTable)
{
    {
        FakeIceDispatch fake;
        EXPECT_TRUE(IceDispatchInstalled());
    }
    EXPECT_FALSE(IceDispatchInstalled());
    EXPECT_EQ(g_IceType, -1);
}

}  // namespace
