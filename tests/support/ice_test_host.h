// The emulator link's host in its own tests: what the layers above saw of the link (sessions ended, registers set,
// run frames, window states) and what they answer (the PC, the accumulator, the cursor, the breakpoint test, the
// build's success). One program-wide instance, made fresh and installed by each fixture that needs it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "chip/program_image.h"
#include "ice/base/ice_host.h"

class IceTestHost : public IceHost {
public:
    void EndSession() override { ++ended; }
    bool LastBuildOk() override { return buildOk != 0; }
    void MarkBuildNotDone() override { buildOk = 0; }
    void SetTargetReady(bool value) override { ready = value ? 1 : 0; }
    std::string TargetPath() override { return targetPath; }
    void WaitCursor(bool on) override { waitCursor.push_back(on ? 1 : 0); }

    int Pc() override { return pc; }
    void SetPc(int value) override
    {
        pc = value;
        pcs.push_back(value);
        if (onSetPc)
            onSetPc(value);
    }
    void SetPreviousPc(int value) override
    {
        previousPc = value;
        previousPcs.push_back(value);
    }
    int Accumulator() override { return a; }
    void SetAccumulator(int value) override { a = value; }

    void RunBegin() override { ++runBegins; }
    void RunEnd() override { ++runEnds; }
    void LatchStopState() override { ++latches; }
    void ClearRunErrors() override { runErrors = 0; }
    void AddRunErrors(int flags) override { runErrors |= flags; }
    bool DebugNopConsumed() override { return false; }
    int DebugNopBreakResult() override { return 0; }
    // The breakpoint test as the debugger makes it, when the test asks for it: a break byte above 3 (code) at the
    // PC stops.
    int ShouldBreakAtPc() override
    {
        return breakAtBreakBytes && g_SourceRecords && g_SourceRecords[pc & 0xFFFF].state > 3 ? 1 : 0;
    }
    void RecordPcOperand() override
    {
        ++operandRecords;
        if (onOperand)
            onOperand();
    }
    int CheckRegisterBreak(int) override { return 0; }
    void ResendRegisterBreak() override { ++registerBreaksResent; }
    AddressSourceRecord* CursorPosition() override { return &cursor; }
    bool LineHasEnabledBreakpoint(int, int) override { return breakpointOnLine; }
    void ResetTraceReadPosition() override { ++traceRestarts; }

    void SetRunWindowState(int state) override { windowStates.push_back(state); }
    bool LcdRefreshPeriodic() override { return lcdPeriodic; }
    bool LcdShown() override { return lcdShown; }
    bool MainWindowMinimised() override { return minimised; }
    void ShowPcLine() override { ++shownPcLines; }
    void SetCycles(uint32_t, uint32_t) override
    {
        ++cycleReads;
        if (onCycles)
            onCycles();
    }

    // The session and the build.
    int ended = 0;
    int buildOk = 0;                 // 1: the current target has been built
    int ready = -1;                  // the last target-ready flag set (-1: none)
    std::string targetPath;
    std::vector<int> waitCursor;     // every wait-cursor call, 1 shown and 0 taken away
    // The registers, and every PC and previous PC the link set.
    int pc = 0;
    int a = 0;
    int previousPc = -1;
    std::vector<int> pcs;
    std::vector<int> previousPcs;
    // The run frames and their bookkeeping.
    int runBegins = 0;
    int runEnds = 0;
    int latches = 0;
    int runErrors = 0;
    int operandRecords = 0;
    int registerBreaksResent = 0;
    int traceRestarts = 0;
    bool breakAtBreakBytes = false;
    bool breakpointOnLine = false;   // Run to Cursor's line holds an enabled breakpoint
    AddressSourceRecord cursor{};
    // What the user sees.
    std::vector<int> windowStates;
    bool lcdPeriodic = false;
    bool lcdShown = false;
    bool minimised = false;
    int shownPcLines = 0;
    int cycleReads = 0;
    // Called after each PC the link set (a test's board follows it there).
    std::function<void(int)> onSetPc;
    // Called at each read of the cycle counter (the tests stop a free run there) and at each operand record.
    std::function<void()> onCycles;
    std::function<void()> onOperand;
};

// The tests' one host.
inline IceTestHost g_TestHost;

// A fresh g_TestHost installed for the life of the object; the host before comes back after it.
class IceTestHostScope {
public:
    IceTestHostScope()
    {
        g_TestHost = IceTestHost();
        before_ = IceSetHost(&g_TestHost);
    }
    ~IceTestHostScope() { IceSetHost(before_); }
    IceTestHostScope(const IceTestHostScope&) = delete;
    IceTestHostScope& operator=(const IceTestHostScope&) = delete;

private:
    IceHost* before_ = nullptr;
};
