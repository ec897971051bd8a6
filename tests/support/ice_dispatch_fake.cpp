#include "support/ice_dispatch_fake.h"

#include <cstdio>

#include "ice/connect/ice_connect.h"
#include "platform/run_state.h"

namespace {
FakeIceDispatch* g_fake = nullptr;

void Log(const std::string& call)
{
    g_fake->calls.push_back(call);
}

std::string Hex(const char* format, int a, int b)
{
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

void RunRoutine(const char* name)
{
    Log(name);
    if (g_fake->onRun)
        g_fake->onRun();
}
}  // namespace

FakeIceDispatch::FakeIceDispatch()
{
    g_fake = this;
    IceDispatchTable table;
    IceDispatchRow row;
    table.connect = [] {
        Log("connect");
        if (!g_fake->connectResult)
            return 0;
        g_Ice.type = g_fake->type;
        g_IceAttached = 1;
        return 1;
    };
    row.downloadCodeImage = [] {
        Log("download");
        return g_fake->downloadResult;
    };
    row.stepInto = [] { RunRoutine("stepInto"); };
    row.stepOver = [] { RunRoutine("stepOver"); };
    row.stepOut = [] { RunRoutine("stepOut"); };
    row.go = [] { RunRoutine("go"); };
    row.runToCursor = [] { RunRoutine("runToCursor"); };
    row.readRamByte = [](int address) {
        Log(Hex("read %02X", address, 0));
        const auto it = g_fake->ram.find(address);
        return it == g_fake->ram.end() ? 0xFF : it->second;
    };
    row.writeRamByte = [](int address, int value) {
        Log(Hex("write %02X=%02X", address, value));
        g_fake->ram[address] = value;
        return 1;
    };
    row.writeCodeWord = [](int address, int word) {
        Log(Hex("code %04X=%04X", address, word));
        return 1;
    };
    row.finishReset = [] {
        Log("finishReset");
        AppSetRunState(kRunStopped);
    };
    row.clearHardwareSlots = [] { Log("clearSlots"); };
    row.stopFlags = [] {
        Log("stopFlags");
        return g_fake->stopFlags;
    };
    row.disableWatchdogStop = [] { Log("disableWatchdog"); };
    row.sendRegisterBreak = [](int mode, int high, int low) {
        char text[32];
        std::snprintf(text, sizeof text, "regBreak %02X %02X %02X", mode, high, low);
        Log(text);
    };
    // Whatever kind a test puts into g_Ice.type, the same recording row answers.
    table.t0 = table.t1 = table.usb = row;
    before_ = IceSetDispatchTable(&table);
}

FakeIceDispatch::~FakeIceDispatch()
{
    IceSetDispatchTable(&before_);
    g_Ice.type = -1;
    g_IceDetectedType = -1;
    g_IceActivePort = 0;
    g_fake = nullptr;
}

void FakeIceDispatch::Attach()
{
    g_Ice.type = type;
    g_IceAttached = 1;
}

std::vector<std::string> FakeIceDispatch::Take()
{
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}
