// The type-1 emulator's run commands: Step Into, Step Over, Step Out, Go and Run to Cursor, each framed by the
// simulator's run begin and end with the stop latched afterwards.
#include "ice/breaks/ice_break_slots.h"
#include "ice/board/ice_t0_run_host.h"
#include "ice/t1/ice_t1_port.h"
#include "ice/t1/ice_t1_ram.h"
#include "ice/t1/ice_t1_run.h"
#include "platform/run_state.h"

using namespace ice_run;

namespace {

constexpr int kCodeBreakByte = 3;
constexpr int kCursorBreakByte = 77;
constexpr int kStackPointer = 0xDF;

bool IsCall(int pc) { return ImageWord(pc) >= 0xC000; }
bool IsReturn(int pc) { return (ImageWord(pc) & 0xFE00) == 0x0E00; }

// The stack level: the low four bits of the stack pointer (-1 when it cannot be read).
int StackLevel()
{
    const int sp = IceT1ReadRam(kStackPointer);
    return sp < 0 ? -1 : sp & 0xF;
}

// A stop request that ended Step Over or Step Out leaves the board's run line down.
int EndOnStopRequest(int result)
{
    if (g_StopRequest)
        IceT1Control(10);
    return result;
}

int StepOverBody()
{
    const AddressSourceRecord line = Record(Pc());
    do {
        SetPreviousPc();
        if (IsCall(Pc())) {
            if (!IceT1StepOverCall())
                return 0;
        } else {
            IceT1StepInstruction();
        }
    } while (!g_StopRequest && Pc() < kNoAddress && Record(Pc()).Equals(line));
    return 1;
}

int StepOutBody()
{
    int level = StackLevel();
    if (level < 0)
        return 0;
    if (level == 0xF)
        level = 0;
    do {
        const int pc = Pc();
        SetPreviousPc();
        if (IsCall(pc)) {
            if (!IceT1StepOverCall() || BreakByte(Pc()) > kCodeBreakByte)
                return 0;
        } else if (IsReturn(pc)) {
            if (!IceT1StepInstruction())
                return 0;
            if (StackLevel() > level)
                return 1;
        } else if (!IceT1StepInstruction()) {
            return 0;
        }
    } while (!g_StopRequest && Pc() < kNoAddress && BreakByte(Pc()) >= kCodeBreakByte);
    return 1;
}

int RunToCursorBody(int file, int line)
{
    if (PcOnLine(file, line) && (!IceT1StepInstruction() || BreakByte(Pc()) > kCodeBreakByte))
        return 0;
    if (PcOnLine(file, line) || IceMarkLineBreak(file, line, kCursorBreakByte, 0) == 0)
        return 1;
    const int result = IceT1GoFromPc();
    IceUnmarkLineBreak(file, line);
    return result;
}

}  // namespace

int IceT1StepIntoCommand() { return FramedRun(IceT1StepInstruction); }

int IceT1StepOverCommand() { return EndOnStopRequest(FramedRun(StepOverBody)); }

int IceT1StepOutCommand() { return EndOnStopRequest(FramedRun(StepOutBody)); }

int IceT1GoCommand() { return FramedRun(IceT1GoFromPc); }

int IceT1RunToCursorCommand()
{
    IceHost* host = IceCurrentHost();
    AddressSourceRecord* cursor = host ? host->CursorPosition() : nullptr;
    const int file = cursor ? cursor->file : 0;
    const int line = cursor ? static_cast<int>(cursor->line) : 0;
    if (host && host->LineHasEnabledBreakpoint(file, line))
        return IceT1GoCommand();
    return FramedRun([file, line] { return RunToCursorBody(file, line); });
}
