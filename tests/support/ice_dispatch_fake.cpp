/*
 * Replaces the emulator dispatch table with one whose calls are written to a log and answered from
 * values the test sets. The free functions and the recording kind reach the current fake through
 * one global pointer, so only one fake can be active at a time. A successful connect and a direct
 * attach leave the same global state, but only the connect is logged.
 */
#include "support/ice_dispatch_fake.h"

#include <cstdio>

#include "ice/connect/ice_connect.h"
#include "platform/run_state.h"
#include "support/ice_kind_stand_in.h"

namespace {
FakeIceDispatch* g_fake = nullptr;

void Log(const std::string& call)
{
    g_fake->calls.push_back(call);
}

std::string Hex(const char* format, int a, int b)
{
    // Longer text would be cut to 31 characters. Callers with a single value pass a spare 0, which
    // the format ignores.
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

void RunRoutine(const char* name)
{
    // Logged before the hook runs, so the hook already finds this call at the end of the log.
    Log(name);
    if (g_fake->onRun)
        g_fake->onRun();
}

int Connect()
{
    Log("connect");
    // A refused connect is still logged but leaves the kind and the attached flag as they were.
    if (!g_fake->connectResult)
        return 0;
    IceUseKind(g_fake->type);
    g_IceAttached = 1;
    return 1;
}
}  // namespace

class FakeIceDispatch::RecordingKind final : public IceKindStandIn {
public:
    int DownloadCodeImage() override
    {
        Log("download");
        return g_fake->downloadResult;
    }
    void StepInto() override { RunRoutine("stepInto"); }
    void StepOver() override { RunRoutine("stepOver"); }
    void StepOut() override { RunRoutine("stepOut"); }
    void Go() override { RunRoutine("go"); }
    void RunToCursor() override { RunRoutine("runToCursor"); }
    int ReadRamByte(int address) override
    {
        Log(Hex("read %02X", address, 0));
        const auto it = g_fake->ram.find(address);
        return it == g_fake->ram.end() ? 0xFF : it->second;
    }
    // Leaves no log entry, unlike the single-byte read.
    int ReadRamBlock(int, int count) override { return g_fake->blockReads ? count : 0; }
    int WriteRamByte(int address, int value) override
    {
        Log(Hex("write %02X=%02X", address, value));
        // Kept so that a later read of this address answers the written value instead of 0xFF.
        g_fake->ram[address] = value;
        return 1;
    }
    int WriteCodeWord(int address, int word) override
    {
        Log(Hex("code %04X=%04X", address, word));
        return 1;
    }
    void FinishReset() override
    {
        Log("finishReset");
        AppSetRunState(kRunStopped);
    }
    void ClearHardwareSlots() override { Log("clearSlots"); }
    void DisableWatchdogStop() override { Log("disableWatchdog"); }
    void SendRegisterBreak(int mode, int high, int low) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "regBreak %02X %02X %02X", mode, high, low);
        Log(text);
    }
};

FakeIceDispatch::FakeIceDispatch() : kind_(std::make_unique<RecordingKind>())
{
    g_fake = this;
    IceDispatchTable table;
    table.connect = Connect;
    // Whatever kind a test puts into g_Ice.Type(), the same recording kind answers.
    table.t0 = table.t1 = table.usb = kind_.get();
    before_ = IceSetDispatchTable(&table);
}

FakeIceDispatch::~FakeIceDispatch()
{
    // The old table goes back before the pointer is cleared and the recording kind is destroyed; a
    // call through the fake's table after that would use a null pointer.
    IceSetDispatchTable(&before_);
    IceUseKind(-1);
    g_Ice.search.detectedType = -1;
    g_Ice.link.activePort = 0;
    g_fake = nullptr;
}

void FakeIceDispatch::Attach()
{
    IceUseKind(type);
    g_IceAttached = 1;
}

std::vector<std::string> FakeIceDispatch::Take()
{
    std::vector<std::string> taken;
    // The swap leaves the log empty, so the next Take returns only newer calls.
    taken.swap(calls);
    return taken;
}
