// What the emulator link needs from the debugger above it. The debug session, the build, the target's registers as
// the debugger shows them and the run's bookkeeping all live above the link; the debugger implements this interface
// and the start-up wiring (CoreInstall) installs it, so that the link never includes a higher layer.
//
// With no host installed (the link used on its own: its tests, benchmarks and fuzzers) the link asks nothing: a
// question reads 0 (no PC, no breakpoint, no build) and a report goes nowhere.
#pragma once

#include <cstdint>
#include <string>

struct AddressSourceRecord;

class IceHost {
public:
    virtual ~IceHost() = default;

    // The debug session and the build.
    virtual void EndSession() = 0;
    // Whether the current target has been built successfully; and the next debug command made to build again.
    virtual bool LastBuildOk() = 0;
    virtual void MarkBuildNotDone() = 0;
    // The debugger's target-ready flag: false makes the next Step or Go reset the target first.
    virtual void SetTargetReady(bool ready) = 0;
    // The current target's path (the file beside it holds the rolling code).
    virtual std::string TargetPath() = 0;
    // The wait cursor shown during a long operation (a download) and taken away after it.
    virtual void WaitCursor(bool on) = 0;

    // The target's registers as the debugger holds them: the PC, the PC before a step, the accumulator.
    virtual int Pc() = 0;
    virtual void SetPc(int pc) = 0;
    virtual void SetPreviousPc(int pc) = 0;
    virtual int Accumulator() = 0;
    virtual void SetAccumulator(int value) = 0;

    // Every run command's frame (begin, end), and the stop latched after it (the trace pointer, the cycle count).
    virtual void RunBegin() = 0;
    virtual void RunEnd() = 0;
    virtual void LatchStopState() = 0;
    // The run-control error flags: cleared, and flags ORed in.
    virtual void ClearRunErrors() = 0;
    virtual void AddRunErrors(int flags) = 0;
    // A debug pseudo-instruction at the PC consumed (true), and the breakpoint result it left.
    virtual bool DebugNopConsumed() = 0;
    virtual int DebugNopBreakResult() = 0;
    // Non-zero to stop at the PC (its breakpoint).
    virtual int ShouldBreakAtPc() = 0;
    // The RAM operand of the instruction at the PC recorded in the debugger's access ring.
    virtual void RecordPcOperand() = 0;
    // The register breakpoint: non-zero when it stops the run; and given to the board again.
    virtual int CheckRegisterBreak(int mode) = 0;
    virtual void ResendRegisterBreak() = 0;
    // The source position Run to Cursor runs to; the PC's record is stored there.
    virtual AddressSourceRecord* CursorPosition() = 0;
    virtual bool LineHasEnabledBreakpoint(int file, int line) = 0;
    // The debugger's trace is read again from its first entry.
    virtual void ResetTraceReadPosition() = 0;

    // What the user sees of a run: the Run window's state, the LCD display (refreshed every 250 ms while the target
    // runs when periodic; shown in the Run window, and a stop reads the LCD RAM only while it is), the main window
    // (minimised; its view of the PC's line), and the cycle counter with the last interval's count.
    virtual void SetRunWindowState(int state) = 0;
    virtual bool LcdRefreshPeriodic() = 0;
    virtual bool LcdShown() = 0;
    virtual bool MainWindowMinimised() = 0;
    virtual void ShowPcLine() = 0;
    virtual void SetCycles(uint32_t total, uint32_t interval) = 0;
};

// The installed host, null when none is. It is installed at start-up (and by tests) while no run is under way,
// and read by the run thread.
IceHost* IceCurrentHost();
// Installs a host (nullptr: none) and returns the one before.
IceHost* IceSetHost(IceHost* host);
