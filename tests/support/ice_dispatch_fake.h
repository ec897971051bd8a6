// A recording emulator behind the dispatch table: every dispatcher call is logged by name, and the answers (connect,
// download, stop flags, RAM bytes) are set by the test. Installing it fills g_IceDispatch (a connect of its own and
// the same recording kind for every type); the destructor puts the empty table back.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ice/connect/ice_connect.h"
#include "ice/base/ice_dispatch.h"

class FakeIceDispatch {
public:
    FakeIceDispatch();
    ~FakeIceDispatch();
    FakeIceDispatch(const FakeIceDispatch&) = delete;
    FakeIceDispatch& operator=(const FakeIceDispatch&) = delete;

    // The answers.
    int connectResult = 1;
    int downloadResult = 1;
    int type = 0;               // what a successful connect puts into g_Ice.Type()
    std::map<int, int> ram;     // RAM bytes that reads answer (0xFF where unset)
    // Run by a run routine after it is logged (to move the PC, say); may be empty.
    void (*onRun)() = nullptr;
    // Block reads answer the count (without filling the RAM image) when set, else 0 (none read).
    bool blockReads = false;

    // The calls in order: "connect", "download", "stepInto", "stepOver", "stepOut", "go", "runToCursor",
    // "read XX", "write XX=YY", "code XXXX=YYYY", "finishReset", "clearSlots",
    // "disableWatchdog", "regBreak MM HH LL" (mode, address high and low byte).
    std::vector<std::string> calls;
    // An emulator of `type` attached, as a connect leaves it.
    void Attach();
    // The calls since the last Take, which then start anew.
    std::vector<std::string> Take();

private:
    class RecordingKind;
    std::unique_ptr<RecordingKind> kind_;
    IceDispatchTable before_;
};
