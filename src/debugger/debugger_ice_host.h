// The debugger as the emulator link's host: the session, the build's success flag, the target's registers (the
// simulator's CPU record, which the debugger's views show for either target), the breakpoints, the trace, the Run
// window and the main window's view of the PC. CoreInstall installs the one instance.
#pragma once

#include "ice/base/ice_host.h"

class DebuggerIceHost final : public IceHost {
public:
    void EndSession() override;
    bool LastBuildOk() override;
    void MarkBuildNotDone() override;
    void SetTargetReady(bool ready) override;
    std::string TargetPath() override;
    void WaitCursor(bool on) override;

    int Pc() override;
    void SetPc(int pc) override;
    void SetPreviousPc(int pc) override;
    int Accumulator() override;
    void SetAccumulator(int value) override;

    void RunBegin() override;
    void RunEnd() override;
    void LatchStopState() override;
    void ClearRunErrors() override;
    void AddRunErrors(int flags) override;
    bool DebugNopConsumed() override;
    int DebugNopBreakResult() override;
    int ShouldBreakAtPc() override;
    void RecordPcOperand() override;
    int CheckRegisterBreak(int mode) override;
    void ResendRegisterBreak() override;
    AddressSourceRecord* CursorPosition() override;
    bool LineHasEnabledBreakpoint(int file, int line) override;
    void ResetTraceReadPosition() override;

    void SetRunWindowState(int state) override;
    bool LcdRefreshPeriodic() override;
    bool LcdShown() override;
    bool MainWindowMinimised() override;
    void ShowPcLine() override;
    void SetCycles(uint32_t total, uint32_t interval) override;
};

// The instance CoreInstall installs.
DebuggerIceHost& DbgIceHost();
