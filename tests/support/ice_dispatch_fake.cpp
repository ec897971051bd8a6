#include "support/ice_dispatch_fake.h"

#include <cstdio>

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
    table.connect = [] {
        Log("connect");
        if (!g_fake->connectResult)
            return 0;
        g_IceType = g_fake->type;
        g_IceAttached = 1;
        return 1;
    };
    table.downloadCodeImage = [] {
        Log("download");
        return g_fake->downloadResult;
    };
    table.stepInto = [] { RunRoutine("stepInto"); };
    table.stepOver = [] { RunRoutine("stepOver"); };
    table.stepOut = [] { RunRoutine("stepOut"); };
    table.go = [] { RunRoutine("go"); };
    table.runToCursor = [] { RunRoutine("runToCursor"); };
    table.readRamByte = [](int address) {
        Log(Hex("read %02X", address, 0));
        const auto it = g_fake->ram.find(address);
        return it == g_fake->ram.end() ? 0xFF : it->second;
    };
    table.writeRamByte = [](int address, int value) {
        Log(Hex("write %02X=%02X", address, value));
        g_fake->ram[address] = value;
        return 1;
    };
    table.writeCodeWord = [](int address, int word) {
        Log(Hex("code %04X=%04X", address, word));
        return 1;
    };
    table.getUserPort = [] {
        Log("port");
        return g_fake->userPort;
    };
    table.finishReset = [] {
        Log("finishReset");
        AppSetRunState(kRunStopped);
    };
    table.clearHardwareSlots = [] { Log("clearSlots"); };
    table.stopFlags = [] {
        Log("stopFlags");
        return g_fake->stopFlags;
    };
    table.disableWatchdogStop = [] { Log("disableWatchdog"); };
    table.sendRegisterBreak = [](int mode, int high, int low) {
        char text[32];
        std::snprintf(text, sizeof text, "regBreak %02X %02X %02X", mode, high, low);
        Log(text);
    };
    before_ = IceSetDispatchTable(&table);
}

FakeIceDispatch::~FakeIceDispatch()
{
    IceSetDispatchTable(&before_);
    g_IceType = -1;
    g_IceDetectedType = -1;
    g_fake = nullptr;
}

std::vector<std::string> FakeIceDispatch::Take()
{
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}
