// The dispatchers call the kind in use (g_Ice.Kind(), bound to g_Ice.Type()): that kind answers, a type without a
// kind gives the dispatcher's own answer, and the breakpoint-or-code write sends the software-breakpoint word or the
// image's word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/program_image.h"
#include "ice/connect/ice_connect.h"
#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_report.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/t0/ice_t0_kind.h"
#include "support/ice_dispatch_fake.h"
#include "support/ice_kind_stand_in.h"

namespace {

// Every dispatcher once, each answer as text ("-" for one that answers nothing).
std::vector<std::string> AskEveryDispatcher()
{
    std::vector<std::string> answers;
    auto put = [&](int value) { answers.push_back(std::to_string(value)); };
    put(IceDownloadCodeImage());
    for (void (*routine)() : {IceStepInto, IceStepOver, IceStepOut, IceGo, IceRunToCursor, IceFinishReset,
                              IceClearHardwareSlots, IceDisableWatchdogStop}) {
        routine();
        answers.emplace_back("-");
    }
    put(IceReadRamByte(0x20));
    put(IceReadRamBlock(0x20, 4));
    put(IceWriteRamByte(0x20, 1));
    put(IceWriteCodeWord(0x10, 1));
    put(IceWriteBreakOrCodeWord(0x10, 1));
    return answers;
}

struct TypeCase {
    const char* name;
    int type;
    std::vector<std::string> answers;  // download, 8 routines, read, block, write, code, break
    std::vector<std::string> calls;
};

class IceDispatchByType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(IceDispatchByType, AnswersAsTheKindInUse)
{
    ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
    FakeIceDispatch fake;
    fake.blockReads = true;
    IceUseKind(GetParam().type);
    EXPECT_EQ(AskEveryDispatcher(), GetParam().answers);
    EXPECT_EQ(fake.Take(), GetParam().calls);
}

const std::vector<std::string> kNone = {"0", "-", "-", "-", "-", "-", "-", "-", "-", "0", "0", "-1", "-1", "0"};

INSTANTIATE_TEST_SUITE_P(
    Types, IceDispatchByType,
    ::testing::Values(
        // No emulator: reads 0, writes answer g_Ice.Type(), the rest does nothing.
        TypeCase{"None", -1, kNone, {}},
        // A type no emulator has: as none, the writes answering that type.
        TypeCase{"Two", 2, {"0", "-", "-", "-", "-", "-", "-", "-", "-", "0", "0", "2", "2", "0"}, {}},
        // The E.V. board's kind: every call reached, the breakpoint word 0x0010.
        TypeCase{"EvBoard", 0,
                 {"1", "-", "-", "-", "-", "-", "-", "-", "-", "255", "4", "1", "1", "1"},
                 {"download", "stepInto", "stepOver", "stepOut", "go", "runToCursor", "finishReset", "clearSlots",
                  "disableWatchdog", "read 20", "write 20=01", "code 0010=0001", "code 0010=0010"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A kind whose reads answer the address plus one.
class AddressPlusOne final : public IceKindStandIn {
public:
    int ReadRamByte(int address) override { return address + 1; }
};

TEST(IceDispatchKinds, EachTypeHasItsOwnKind)
{
    IceDispatchTable before = IceSetDispatchTable(nullptr);
    EXPECT_FALSE(IceDispatchInstalled());
    for (int type : {-1, 0, 1, 2, 3, 4, 5})
        EXPECT_EQ(IceKindOf(type), nullptr) << type;
    IceKindStandIn t0, t1;
    AddressPlusOne usb;
    g_IceDispatch.t0 = &t0;
    g_IceDispatch.t1 = &t1;
    g_IceDispatch.usb = &usb;
    EXPECT_EQ(IceKindOf(0), &t0);
    EXPECT_EQ(IceKindOf(1), &t1);
    EXPECT_EQ(IceKindOf(4), &usb);
    for (int other : {-1, 2, 3, 5})
        EXPECT_EQ(IceKindOf(other), nullptr) << other;

    // Only the USB kind is installed: type 0 in use gets the no-emulator answer.
    IceSetDispatchTable(nullptr);
    g_IceDispatch.usb = &usb;
    EXPECT_TRUE(IceDispatchInstalled());
    IceUseKind(4);
    EXPECT_EQ(IceReadRamByte(0x30), 0x31);
    IceUseKind(0);
    EXPECT_EQ(IceReadRamByte(0x30), 0);
    IceUseKind(-1);
    IceSetDispatchTable(&before);
}

TEST(IceDispatchKinds, TheKindInUseIsAlwaysTheInstalledKindOfTheTypeInUse)
{
    IceDispatchTable before = IceSetDispatchTable(nullptr);
    AddressPlusOne first, second;

    // A type chosen before its kind is installed: nothing answers until the kind is there.
    IceUseKind(kIcePrinterPort0);
    EXPECT_EQ(g_Ice.Kind(), nullptr);
    EXPECT_EQ(IceReadRamByte(0x30), 0);
    IceInstallKind(kIcePrinterPort0, &first);
    EXPECT_EQ(g_Ice.Kind(), &first);
    EXPECT_EQ(IceReadRamByte(0x30), 0x31);

    // A table put in place of another: the kind in use is the new table's, never the replaced one's.
    IceDispatchTable table;
    table.t0 = &second;
    IceSetDispatchTable(&table);
    EXPECT_EQ(g_Ice.Kind(), &second);
    IceSetDispatchTable(nullptr);
    EXPECT_EQ(g_Ice.Kind(), nullptr);
    EXPECT_EQ(IceReadRamByte(0x30), 0);

    // A kind installed for another type, or for a type no emulator has, leaves the kind in use alone.
    IceInstallKind(kIcePrinterPort0, &first);
    IceInstallKind(kIceUsb, &second);
    IceInstallKind(2, &second);
    EXPECT_EQ(g_Ice.Kind(), &first);
    EXPECT_EQ(IceKindOf(2), nullptr);

    IceUseKind(kIceNone);
    EXPECT_EQ(g_Ice.Type(), kIceNone);
    EXPECT_EQ(g_Ice.Kind(), nullptr);
    IceSetDispatchTable(&before);
}

TEST(IceDispatchKinds, OnlyAnEvBoardWhoseFamilyRecordsATraceHasOne)
{
    IceDispatchTable before = IceSetDispatchTable(nullptr);
    const int savedFamily = g_Ice.family;
    IceInstallKind(kIcePrinterPort0, &IceType0Kind());
    IceUseKind(kIcePrinterPort0);
    struct Case {
        int family;
        int trace;
    };
    for (const Case c : {Case{0, 1}, Case{5, 1}, Case{2, 0}, Case{-1, 0}, Case{kIceFamilyCount, 0}}) {
        g_Ice.family = c.family;
        EXPECT_EQ(IceHasTraceBuffer(), c.trace) << c.family;
    }

    // Whether the board has a trace is the kind's to say, also once the link is lost.
    g_Ice.family = 0;
    g_IceLinkFault.lost = 1;
    EXPECT_EQ(IceHasTraceBuffer(), 1);
    g_IceLinkFault = IceLinkFaultState{};

    // Another kind in use, or none: no trace, whatever the family.
    IceKindStandIn other;
    IceInstallKind(kIceUsb, &other);
    IceUseKind(kIceUsb);
    EXPECT_EQ(IceHasTraceBuffer(), 0);
    IceUseKind(kIceNone);
    EXPECT_EQ(IceHasTraceBuffer(), 0);

    g_Ice.family = savedFamily;
    IceSetDispatchTable(&before);
}

TEST(IceDispatchKinds, TheUserPortIsTheActivePort)
{
    IceSetActivePort(0x278);
    for (int type : {-1, 0, 1, 4}) {
        IceUseKind(type);
        EXPECT_EQ(IceGetUserPort(), 0x278) << type;
    }
    IceUseKind(-1);
    IceSetActivePort(0);
    EXPECT_EQ(IceGetUserPort(), 0);
}

TEST(IceDispatchFake, UninstallLeavesTheEmptyTable)
{
    {
        FakeIceDispatch fake;
        EXPECT_TRUE(IceDispatchInstalled());
        EXPECT_EQ(IceConnect(), 1);
        EXPECT_EQ(g_Ice.Type(), 0);
    }
    EXPECT_FALSE(IceDispatchInstalled());
    EXPECT_EQ(g_Ice.Type(), -1);
}

}  // namespace
