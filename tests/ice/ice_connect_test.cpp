// The connect's printer-port search against the fake kernel's ports: which candidate is taken, when the choice is
// asked and with which ports, what another instance holds, what a failed loopback costs for the rest of the run,
// and the quick re-initialisation of an E.V. board that leaves the USB side alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "ice/connect/ice_connect.h"
#include "ice/base/ice_dispatch.h"
#include "ice/connect/ice_download_file.h"
#include "ice/port/ice_port_io.h"
#include "ice/command/ice_t0_command.h"
#include "platform/ide_settings.h"
#include "platform/instance_registry.h"
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "support/fake_parport_kernel.h"
#include "support/ice_ev_board_model.h"
#include "support/ice_loopback_port.h"
#include "support/test_files.h"
#include "support/ice_kind_stand_in.h"

namespace {

constexpr const char* kBios = "Before use ICE, must set Parallel Port Address to 0x378 or 0x278 at BIOS !!";
constexpr const char* kCannotFind = "Can not find ICE !\nCheck ICE Power or connection !";

// A port whose data lines do not read back (a port the BIOS has switched off, or a broken one).
class DeadPort : public IcePortModel {
public:
    uint8_t Read(int) override { return 0xFF; }
    void Write(int, uint8_t) override {}
};

// What sits at a candidate: nothing that loops back, a bare port, or an E.V. board.
enum class At { Dead, Bare, Ev };

// Counts every port access per base (0x378, 0x278, 0x3BC) on its way to the model.
class CountingPort : public IcePortModel {
public:
    IcePortModel* inner = nullptr;
    long accesses = 0;
    uint8_t Read(int port) override
    {
        ++accesses;
        return inner->Read(port);
    }
    void Write(int port, uint8_t value) override
    {
        ++accesses;
        inner->Write(port, value);
    }
};

int g_initialised = 0;
int g_initResult = 1;
int g_usbCalls = 0;
std::vector<int> g_dialogMasks;
int g_dialogAnswer = -1;
int64_t g_now = 0;

// A printer-port kind whose set-up is counted and answers g_initResult.
struct CountedSetUp final : IceKindStandIn {
    int Initialise() override
    {
        ++g_initialised;
        return g_initResult;
    }
};

class IceConnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime_ = MakeTempDir();
        const char* before = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime_ = before ? before : "";
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        savedDirect_ = g_IcePort.directIo;
        savedTable_ = g_IcePort.io;
        savedClock_ = g_IceClockMs;
        savedAddPort_ = g_Cfg.addPort;
        g_IcePort.directIo = 0;
        g_IceClockMs = [] { return g_now += 1; };
        savedBox_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return kIdOk;
        });
        IceDispatchTable table;
        table.t0 = table.t1 = &setUp_;
        savedDispatch_ = IceSetDispatchTable(&table);
        savedUsb_ = g_IceUsbHooks;
        g_IceUsbHooks = {};
        g_IceUsbHooks.openAdapter = [] {
            ++g_usbCalls;
            return 0;
        };
        g_IceUsbHooks.openEmulator = g_IceUsbHooks.openAdapter;
        g_IceChoiceHooks.choosePort = [](int mask) {
            g_dialogMasks.push_back(mask);
            return g_dialogAnswer;
        };
        g_initialised = 0;
        g_initResult = 1;
        g_usbCalls = 0;
        g_dialogMasks.clear();
        g_dialogAnswer = -1;
        g_Ice.search.portMask = 0xFF;
        g_Ice.link.activePort = 0;
        IceUseKind(kIceNone);
        g_Ice.search.detectedType = kIceNone;
        g_Ice.search.preferUsb = 0;
        g_Ice.link.lptOverUsb = 0;
        g_Cfg.addPort = 0;
        Place(At::Dead, At::Dead, At::Dead);
    }
    void TearDown() override
    {
        IceSetActivePort(0);
        SetMessageBoxHandler(savedBox_);
        IceSetDispatchTable(&savedDispatch_);
        g_IceUsbHooks = savedUsb_;
        g_IceChoiceHooks = {};
        g_IcePort.io = savedTable_;
        g_IcePort.directIo = savedDirect_;
        g_IceClockMs = savedClock_;
        g_Cfg.addPort = savedAddPort_;
        IceUseKind(kIceNone);
        g_Ice.search.detectedType = kIceNone;
        g_Ice.search.portMask = 0xFF;
        if (savedRuntime_.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
    }

    // What each of 0x378, 0x278 and 0x3BC holds.
    void Place(At p378, At p278, At p3bc)
    {
        const At at[3] = {p378, p278, p3bc};
        for (int i = 0; i < 3; ++i) {
            IcePortModel* model = at[i] == At::Dead ? static_cast<IcePortModel*>(&dead_[i])
                                  : at[i] == At::Bare ? static_cast<IcePortModel*>(&bare_[i])
                                                      : static_cast<IcePortModel*>(&ev_[i]);
            counting_[i].inner = model;
        }
    }
    long Accesses(int i) const { return counting_[i].accesses; }
    void ForgetAccesses()
    {
        for (CountingPort& c : counting_)
            c.accesses = 0;
    }

    std::vector<std::string> boxes;

private:
    static constexpr int kBases[3] = {0x378, 0x278, 0x3BC};
    DeadPort dead_[3];
    IceLoopbackPort bare_[3] = {IceLoopbackPort{0x378}, IceLoopbackPort{0x278}, IceLoopbackPort{0x3BC}};
    IceEvBoardModel ev_[3] = {IceEvBoardModel{0x378}, IceEvBoardModel{0x278}, IceEvBoardModel{0x3BC}};
    CountingPort counting_[3];

protected:
    FakeParportKernel kernel;

private:
    bool ports_ = [this] {
        for (int i = 0; i < 3; ++i)
            kernel.AddPort(i, kBases[i], &counting_[i]);
        return true;
    }();
    std::string runtime_;
    std::string savedRuntime_;
    int savedDirect_ = 0;
    int savedAddPort_ = 0;
    IcePortIoTable savedTable_{};
    std::int64_t (*savedClock_)() = nullptr;
    MessageBoxHandler savedBox_;
    CountedSetUp setUp_;
    IceDispatchTable savedDispatch_;
    IceUsbConnectHooks savedUsb_;
};

struct ConnectCase {
    const char* name;
    At p378, p278, p3bc;
    int addPort;
    int otherInstance;       // the port another live instance holds (0: none)
    int dialogAnswer;
    int result;
    int port;                // g_Ice.link.activePort afterwards
    std::vector<int> dialog; // the masks the choice was asked with
    std::vector<std::string> boxes;
};

class IceConnectCases : public IceConnectTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(IceConnectCases, FindsThePort)
{
    const ConnectCase& c = GetParam();
    Place(c.p378, c.p278, c.p3bc);
    g_Cfg.addPort = c.addPort;
    if (c.otherInstance)
        ASSERT_TRUE(InstanceRegistryRecordPortOf(getppid(), c.otherInstance));
    g_dialogAnswer = c.dialogAnswer;
    EXPECT_EQ(IceConnect(), c.result);
    EXPECT_EQ(g_Ice.link.activePort, c.port);
    EXPECT_EQ(g_Ice.Type(), c.result ? kIcePrinterPort0 : kIceNone);
    EXPECT_EQ(g_initialised, c.result);
    EXPECT_EQ(g_dialogMasks, c.dialog);
    EXPECT_EQ(boxes, c.boxes);
    if (c.otherInstance)
        InstanceRegistryRecordPortOf(getppid(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Search, IceConnectCases,
    ::testing::Values(
        ConnectCase{"NothingLoopsBack", At::Dead, At::Dead, At::Dead, 0, 0, -1, 0, 0, {}, {kBios}},
        ConnectCase{"BarePortsHoldNoEmulator", At::Bare, At::Bare, At::Dead, 0, 0, -1, 0, 0, {}, {}},
        ConnectCase{"OnlyTheSecondAnswers", At::Bare, At::Ev, At::Dead, 0, 0, -1, 1, 0x278, {}, {}},
        // Two boards: the choice offers exactly those two (bits 0 and 1, both of type 0).
        ConnectCase{"TwoAnswerAndTheFirstIsChosen", At::Ev, At::Ev, At::Dead, 0, 0, 0, 1, 0x378, {0x03}, {}},
        ConnectCase{"TwoAnswerAndTheSecondIsChosen", At::Ev, At::Ev, At::Dead, 0, 0, 1, 1, 0x278, {0x03}, {}},
        ConnectCase{"TwoAnswerAndTheChoiceIsCancelled", At::Ev, At::Ev, At::Dead, 0, 0, -1, 0, 0, {0x03}, {}},
        ConnectCase{"AChosenButtonThatDidNotAnswer", At::Ev, At::Ev, At::Dead, 0, 0, 2, 0, 0, {0x03}, {}},
        // The user's own port is the third candidate.
        ConnectCase{"TheAddedPortAnswers", At::Dead, At::Dead, At::Ev, 0x3BC, 0, -1, 1, 0x3BC, {}, {}},
        ConnectCase{"ThreeAnswer", At::Ev, At::Ev, At::Ev, 0x3BC, 0, 2, 1, 0x3BC, {0x07}, {}},
        // An added port equal to 0x278 is no third candidate: a board at 0x3BC is not looked for.
        ConnectCase{"AddedPortEqualToTheSecond", At::Ev, At::Ev, At::Ev, 0x278, 0, 1, 1, 0x278, {0x03}, {}},
        // Another instance holds 0x378: it is skipped although its board answers.
        ConnectCase{"AnotherInstanceHoldsTheFirst", At::Ev, At::Ev, At::Dead, 0, 0x378, -1, 1, 0x278, {}, {}},
        ConnectCase{"AnotherInstanceHoldsTheOnlyBoard", At::Ev, At::Dead, At::Dead, 0, 0x378, -1, 0, 0, {},
                    {kBios}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IceConnectTest, TheNextConnectReusesTheFoundPortWithoutASearch)
{
    Place(At::Bare, At::Ev, At::Dead);
    ASSERT_EQ(IceConnect(), 1);
    ASSERT_EQ(g_Ice.link.activePort, 0x278);
    ForgetAccesses();
    // The board's quick re-initialisation succeeds: no other port is touched.
    EXPECT_EQ(IceConnect(), 1);
    EXPECT_EQ(g_initialised, 2);
    EXPECT_EQ(Accesses(0), 0);
    EXPECT_EQ(Accesses(2), 0);
    // It fails: the kept port is looked at again (its kind found anew), still no other one.
    g_initResult = 0;
    g_IceAttached = 0;
    EXPECT_EQ(IceConnect(), 0);
    EXPECT_EQ(Accesses(0), 0);
    EXPECT_EQ(Accesses(2), 0);
    EXPECT_GT(Accesses(1), 0);
    // The failure on the kept port is told, and the next connect searches afresh.
    EXPECT_EQ(boxes, (std::vector<std::string>{kCannotFind}));
    EXPECT_EQ(g_Ice.link.activePort, 0);
    EXPECT_EQ(g_Ice.Type(), kIceNone);
}

TEST_F(IceConnectTest, AFailedLoopbackIsNotTriedAgainInThisRun)
{
    Place(At::Dead, At::Ev, At::Dead);
    ASSERT_EQ(IceConnect(), 1);
    EXPECT_EQ(g_Ice.search.portMask & 3, 2);
    // The user mends 0x378 and puts a board there; a fresh search still leaves it out.
    Place(At::Ev, At::Ev, At::Dead);
    IceSetActivePort(0);
    IceUseKind(kIceNone);
    ForgetAccesses();
    EXPECT_EQ(IceConnect(), 1);
    EXPECT_EQ(g_Ice.link.activePort, 0x278);
    EXPECT_TRUE(g_dialogMasks.empty());
    EXPECT_EQ(Accesses(0), 0);
}

TEST_F(IceConnectTest, AQuickReinitialisationOfAnEvBoardTouchesNoUsbCode)
{
    Place(At::Dead, At::Ev, At::Dead);
    ASSERT_EQ(IceConnect(), 1);
    ASSERT_EQ(g_usbCalls, 1);
    g_usbCalls = 0;
    EXPECT_EQ(IceConnect(), 1);
    EXPECT_EQ(g_usbCalls, 0);
    // Over the USB adapter the kept port is dropped and the USB side asked again.
    g_Ice.link.lptOverUsb = 1;
    EXPECT_EQ(IceConnect(), 1);
    EXPECT_EQ(g_usbCalls, 1);
}

TEST_F(IceConnectTest, TheEvDetectionOpensTheGateOnlyForItself)
{
    Place(At::Dead, At::Ev, At::Dead);
    ASSERT_EQ(IceEnsurePortAccess(), 1);
    for (int type : {kIceNone, kIcePrinterPort1, kIceUsb}) {
        IceUseKind(type);
        EXPECT_EQ(IceDetectType(0x278), kIcePrinterPort0) << type;
        EXPECT_EQ(g_Ice.Type(), type);
    }
    // Without a detection for the older emulator a bare port holds nothing; with one it is that emulator.
    Place(At::Dead, At::Bare, At::Dead);
    EXPECT_EQ(IceDetectType(0x278), kIceNone);
    g_IceDetectType1 = [](int port) { return port == 0x278 ? 1 : 0; };
    EXPECT_EQ(IceDetectType(0x278), kIcePrinterPort1);
    g_IceDetectType1 = nullptr;
}

}  // namespace

namespace {

// A machine whose kernel serves no printer port: the connect ends at once, with nothing to tell and nothing
// searched.
TEST_F(IceConnectTest, NoPrinterPortOnTheMachineIsNothingAttached)
{
    FakeParportKernel bare;  // stands in front of the fixture's kernel: no ports at all
    EXPECT_EQ(IceConnect(), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_Ice.link.activePort, 0);
    EXPECT_EQ(g_Ice.Type(), kIceNone);
    EXPECT_EQ(g_Ice.search.portMask, 0xFF);
    EXPECT_TRUE(std::none_of(bare.calls.begin(), bare.calls.end(),
                             [](const std::string& c) { return c.rfind("open", 0) == 0; }));
}

}  // namespace

namespace {

// The reconnect before a FLASH download: the board kept is set up again, else one is searched for; the same
// board failing again gives up and forgets the port.
TEST_F(IceConnectTest, TheReconnectOfAnEvBoard)
{
    Place(At::Dead, At::Ev, At::Dead);
    ASSERT_EQ(IceConnect(), 1);
    ForgetAccesses();
    g_initialised = 0;
    // Kept and set up again: no search.
    EXPECT_EQ(IceReconnectEv(), 1);
    EXPECT_EQ(g_initialised, 1);
    EXPECT_EQ(Accesses(0), 0);
    // The kept board fails: the search finds that same board, so the reconnect gives up.
    g_initResult = 0;
    EXPECT_EQ(IceReconnectEv(), 0);
    EXPECT_EQ(g_Ice.link.activePort, 0);
    EXPECT_EQ(g_Ice.Type(), kIceNone);
    // With no emulator in use a board found by the search is set up.
    g_initResult = 1;
    EXPECT_EQ(IceReconnectEv(), 1);
    EXPECT_EQ(g_Ice.link.activePort, 0x278);
    EXPECT_EQ(g_Ice.Type(), kIcePrinterPort0);
}

}  // namespace
