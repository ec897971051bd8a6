// The run commands on the E.V. board: the preamble that finishes a reset the board shows, the end of a reset, and
// Step Into, Step Over, Step Out, Go, Run to Cursor and the run to a source line. Older boards step a source line
// with the address window; family-17 boards step it instruction by instruction.
#include "ice/breaks/ice_stop_cause.h"
#include "ice/base/ice_run_state.h"
#include "ice/breaks/ice_break_slots.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/base/ice_host.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_services.h"
#include "ice/base/ice_code_classify.h"
#include "ice/command/ice_t0_code_ram.h"
#include "ice/command/ice_t0_command.h"
#include "ice/t0/ice_t0_run.h"
#include "ice/board/ice_t0_run_host.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_state.h"
#include "ice/t0/ice_t0_step.h"
#include "platform/message_box.h"
#include "platform/run_state.h"

using namespace ice_run;

namespace {

enum : int { kCounterCommand = 9, kClearCounter = 0x20, kFlag80 = 0x80, kStepOut = 0x0C, kStepsNormal = 0x10 };
constexpr int kCodeBreakByte = 3;  // code without a breakpoint
constexpr int kVector = 0x10;
constexpr int kRangeBreakByte = 5;

bool StillOnLine(const AddressSourceRecord& r)
{
    // The bound is tested first because Record is looked up by address.
    const int pc = Pc();
    return pc < kNoAddress && Record(pc).Equals(r);
}

// Steps by running inside the address window of the current line until the PC has left that line.
// The window is worked out again on each pass, since the PC may have come back to the line at
// other addresses. The record is a copy taken at the start, so the comparison stays with the line
// on which the step began.
int StepLineWindow(int overCalls)
{
    const AddressSourceRecord r = Record(Pc());
    do {
        int start = 0;
        int end = 0;
        IceLineAddressRange(&start, &end);
        SetPreviousPc();
        if (!IceT0RunWindow(start, end, overCalls))
            return 0;
    } while (!g_StopRequest && StillOnLine(r));
    return 1;
}

int StepOutHw()
{
    RecordPcOperand();
    const int pc = Pc();
    const int b = BreakByte(pc);
    // With a state of 77 or more the image's word is put at the PC for the run, so that the target
    // starts with the program's own instruction; 0x0010 goes back afterwards.
    if (b >= 77)
        IceT0WriteCodeWord(static_cast<uint32_t>(pc), ImageWord(pc));
    IceT0SendCommand(kCounterCommand, kStepOut, kIceNoOperand, kIceNoOperand);
    const int ok = IceT0Go();
    // The step-out setting is taken back whether or not the run succeeded, and the code word is
    // restored before the first return as well.
    IceT0SendCommand(kCounterCommand, kStepsNormal, kIceNoOperand, kIceNoOperand);
    if (b > 76)
        IceT0WriteCodeWord(static_cast<uint32_t>(pc), 0x0010);
    if (g_IceRun.controlFlags && IceT0ReadStopCause(0))
        return 0;
    return ok && !(g_IceRun.regBreakSupported && RegisterBreak(0)) ? 1 : 0;
}

int StepIntoBySteps()
{
    const AddressSourceRecord r = Record(Pc());
    for (;;) {
        // The call is recognised before the step, because afterwards the PC is already in the
        // called code. A step into a call ends at once, even if the new address belongs to the
        // same line.
        const bool call = IceIsCallAt(Pc()) != 0;
        SetPreviousPc();
        if (!IceT0StepInstruction())
            return 0;
        if (call || g_StopRequest || !StillOnLine(r))
            return 1;
    }
}

int StepOverBySteps()
{
    const AddressSourceRecord r = Record(Pc());
    do {
        SetPreviousPc();
        // IceIsCallAt gives the call's length in words, so Pc() + n is the address after it: a
        // two-word call at 0x100 sets the target 0x102.
        if (const int n = IceIsCallAt(Pc())) {
            g_IceRun.runTarget = Pc() + n;
            if (!IceT0RunToAddressExact())
                return 0;
        } else if (!IceT0StepInstruction()) {
            // A breakpoint (or a failure) ends the step here rather than being stepped over.
            return 0;
        }
    } while (!g_StopRequest && StillOnLine(r));
    return 1;
}

int StepOutBySteps()
{
    // The level at the start is the mark for having left the function. The reading has to be
    // higher after a return: from 5, a 6 ends the command, while 5 or less keeps it going. Calls
    // on the way are run through to the address behind them.
    const int level = IceT0ReadStackLevel();
    do {
        const int pc = Pc();
        SetPreviousPc();
        if (const int n = IceIsCallAt(pc)) {
            g_IceRun.runTarget = pc + n;
            if (!IceT0RunToAddress())
                return 0;
        } else if (!IceIsReturnAt(pc)) {
            if (!IceT0StepInstruction())
                return 0;
        } else {
            if (!IceT0StepInstruction())
                return 0;
            if (IceT0ReadStackLevel() > level)
                return 1;
        }
    } while (!g_StopRequest && Pc() < kNoAddress && BreakByte(Pc()) >= kCodeBreakByte);
    // A stop request, or a PC that has reached an address not marked as code, also ends the
    // command with 1.
    return 1;
}

int StepIntoBody() { return g_IceRun.family17 ? StepIntoBySteps() : StepLineWindow(0); }

int Latch(int result)
{
    if (IceHost* host = IceCurrentHost())
        host->LatchStopState();
    return result;
}

// Every command: the preamble (a reset the board showed ends it), the run's frame, the latch of the stop.
template <class Body>
int RunCommand(Body body)
{
    // A reset has been handled in the preamble, so the body is not run on top of it.
    if (IceT0PrepareRun())
        return 1;
    return FramedRun(body);
}

int GoBody()
{
    // Clears the target an earlier command may have left, so that this run has no address of its
    // own to stop at.
    g_IceRun.runTarget = -1;
    return IceT0GoFromPc();
}

// Run to Cursor after the preamble: off the cursor line first, then a temporary breakpoint over it and Go.
int RunToCursorBody(int file, int line)
{
    auto onCursorLine = [&] { return PcOnLine(file, line); };
    // Starting on the cursor line would meet the temporary breakpoint at once, so one step leaves
    // the line first. A state above 3 at the new PC means a breakpoint was reached there, which
    // ends the command.
    if (onCursorLine()) {
        if (!StepIntoBody() || BreakByte(Pc()) > kCodeBreakByte)
            return 0;
    }
    // The step can end on the cursor line again, and then the goal is already reached.
    if (onCursorLine())
        return 1;
    const int count = IceArmCursorLine(file, line, g_IceBreakPolicy.windowStep);
    if (count == 0) {
        IceMessageBox("The Cursor is too hard to run !!", kMbIconQuestion);
        return 0;
    }
    const bool range = g_IceRun.runTargetEnd > g_IceRun.runTarget && g_IceBreakPolicy.windowStep;
    if (range)
        IceT0SetStepWindow(g_IceRun.runTarget, g_IceRun.runTargetEnd, 1);
    else
        IceT0SetTempBreak(g_IceRun.runTarget, 1);
    // The address is copied before the run, so the breakpoint is removed where it was set,
    // whatever runTarget holds afterwards.
    const int target = g_IceRun.runTarget;
    const int result = IceT0GoFromPc();
    if (range)
        IceT0SetStepWindow(0, -1, 0);
    else
        IceT0SetTempBreak(target, 0);
    if (count > 1)
        IceUnmarkLineBreak(file, line);
    return result;
}

}  // namespace

int IceT0PrepareRun()
{
    // Done before the reset test, so the counter starts from zero for every command.
    IceT0ClearCycleCounter();
    if (!(IceT0ReadStatus() & kIceStatusReset))
        return 0;
    if (IceT0Reset() && IceT0CheckStop())
        IceT0FinishReset();
    // The result is 1 even when the reset or the stop check failed; it tells the caller only that
    // the command is over.
    return 1;
}

void IceT0ClearCycleCounter()
{
    // ReadPcAndCycles shows the unsigned difference from lastCycles. If 1000 were kept while the
    // counter restarted and read 40, that difference would wrap to a huge number.
    g_IceT0.lastCycles = 0;
    if (g_Ice.Type() == 0)
        IceT0SendCommand(kCounterCommand, kClearCounter, kIceNoOperand, kIceNoOperand);
}

void IceT0Command9Flag80()
{
    if (g_Ice.Type() == 0)
        IceT0SendCommand(kCounterCommand, kFlag80, kIceNoOperand, kIceNoOperand);
}

void IceT0ClearBreakRegisters()
{
    IceT0SendCommand(14, 0, 0, 0);
    IceT0SendCommand(15, 0xFF, 0xFF, kIceNoOperand);
    IceT0SendCommand(kCounterCommand, kStepsNormal, kIceNoOperand, kIceNoOperand);
    IceT0SendRegisterBreak(0, 0, 0);
}

void IceT0FinishReset()
{
    AppSetRunState(kRunStopped);
    IceT0ClearCycleCounter();
    IceT0Command9Flag80();
    IceT0ClearBreakRegisters();
    // This run comes before the cursor position is copied below, so the cursor shows where the
    // target finally stands.
    if (Record(Pc()).IsSpecialLine()) {
        g_IceRun.fastTranslateRequest = 0;
        IceT0RunToVector();
    }
    IceHost* host = IceCurrentHost();
    if (!host)
        return;
    if (AddressSourceRecord* position = host->CursorPosition())
        *position = Record(Pc());
    // IceT0ClearBreakRegisters has just emptied the register breakpoint, so the user's own has to
    // be sent again.
    if (g_IceRun.regBreakSupported)
        host->ResendRegisterBreak();
    host->ResetTraceReadPosition();
}

int IceT0RunToBreakAt(int address)
{
    const int b = BreakByte(address);
    // States 4 to 68 and from 77 on already stop the target at this address, so a plain Go is
    // enough. State 3, for example, needs the temporary breakpoint below.
    if (b >= 4 && (b <= 68 || b >= 77))
        return IceT0GoCommand(0);
    if (IceHost* host = IceCurrentHost())
        host->RunBegin();
    SetPreviousPc();
    g_IceRun.runTarget = -1;
    // The records may be absent or the address outside them; the breakpoint is then still set on
    // the board, only without a mark.
    const bool inImage = g_SourceRecords && address >= 0 && address < kNoAddress;
    if (inImage)
        g_SourceRecords[address].state = kRangeBreakByte;
    IceT0SetTempBreak(address, 1);
    const int result = IceT0GoFromPc();
    if (inImage)
        g_SourceRecords[address].state = kCodeBreakByte;
    IceT0SetTempBreak(address, 0);
    if (IceHost* host = IceCurrentHost())
        host->RunEnd();
    // This function frames its run itself instead of using RunCommand, so it latches the stop
    // state here.
    return Latch(result);
}

int IceT0RunToVector() { return IceT0RunToBreakAt(kVector); }

int IceT0StepInto(int)
{
    return RunCommand(StepIntoBody);
}

int IceT0StepOver(int)
{
    return RunCommand([] { return g_IceRun.family17 ? StepOverBySteps() : StepLineWindow(1); });
}

int IceT0StepOut(int)
{
    return RunCommand([] { return g_IceRun.family17 ? StepOutBySteps() : StepOutHw(); });
}

int IceT0GoCommand(int) { return RunCommand(GoBody); }

int IceT0RunToCursor(int)
{
    IceHost* host = IceCurrentHost();
    AddressSourceRecord* cursor = host ? host->CursorPosition() : nullptr;
    // File and line are taken by value, since IceT0FinishReset writes through the same cursor
    // record.
    const int file = cursor ? cursor->file : 0;
    const int line = cursor ? static_cast<int>(cursor->line) : 0;
    // The user's breakpoint already stops the target on that line, so no temporary one is needed.
    if (host && host->LineHasEnabledBreakpoint(file, line))
        return IceT0GoCommand(0);
    return RunCommand([file, line] { return RunToCursorBody(file, line); });
}

void IceT0RunSourceLineOnBoard()
{
    // Each pass runs with the window of the current line and clears it again. It runs at least
    // once and repeats while the PC stands on a special line, so it normally ends at a line that
    // can be shown.
    do {
        int start = 0;
        int end = 0;
        IceLineAddressRange(&start, &end);
        IceT0SetStepWindow(start, end, 0);
        IceT0Go();
        IceT0SetStepWindow(0, -1, 0);
    } while (!g_StopRequest && Pc() < kNoAddress && Record(Pc()).IsSpecialLine());
}

