// The step primitives of a run on the E.V. board: one instruction, a run inside an address window, the go until a
// break, the run to an address, and the code range of the PC's source line.
//
// A software breakpoint is the word 0x0010 in the board's code RAM. A step that starts on one lifts it (the image's
// word goes back) and plants it again afterwards, so that stepping off a breakpoint does not stop at once.
#include "ice/breaks/ice_stop_cause.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_ev_rom_writes.h"
#include "ice/command/ice_t0_code_ram.h"
#include "ice/command/ice_t0_command.h"
#include "ice/t0/ice_t0_run.h"
#include "ice/board/ice_t0_run_host.h"
#include "ice/breaks/ice_run_until_break.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_step.h"
#include "platform/run_state.h"

using namespace ice_run;

namespace {

constexpr uint16_t kBreakWord = 0x0010;
constexpr int kSoftwareBreak = 77;     // break bytes above 76: the break word sits in the code RAM
constexpr int kFirstBreak = 4;         // break bytes from 4 on: a breakpoint stops there
constexpr int kLastRangeBreak = 68;
enum : int { kWindowStart = 14, kWindowStartArmed = 14 | 0x80, kWindowEnd = 15 };
enum : int { kCounterCommand = 9, kOverCalls = 4, kStepsNormal = 0x10 };

bool HoldsBreakWord(int address) { return BreakByte(address) >= kSoftwareBreak; }

void Lift(int address)
{
    if (HoldsBreakWord(address))
        IceT0WriteCodeWord(static_cast<uint32_t>(address), ImageWord(address));
}

void Plant(int address)
{
    if (HoldsBreakWord(address))
        IceT0WriteCodeWord(static_cast<uint32_t>(address), kBreakWord);
}

// What every step asks after the target stopped: a breakpoint, an enabled stop reason, the register breakpoint.
bool StoppedByBreak()
{
    return ShouldBreakAtPc() || (g_IceRun.controlFlags && IceT0ReadStopCause(0)) ||
           (g_IceRun.regBreakSupported && RegisterBreak(0));
}

bool BreakpointStopsAt(int address)
{
    const int b = BreakByte(address);
    return b >= kSoftwareBreak || (b >= kFirstBreak && b <= kLastRangeBreak);
}

}  // namespace

int IceT0StepInstruction()
{
    RecordPcOperand();
    if (DebugNopConsumed())
        return 1;
    const int pc = Pc();
    Lift(pc);
    const int ok = IceT0StepSourceLine();
    Plant(pc);
    if (!ok || Pc() == pc)
        return 0;
    return StoppedByBreak() ? 0 : 1;
}

int IceT0RunWindow(int start, int end, int overCalls)
{
    RecordPcOperand();
    if (DebugNopConsumed())
        return 1;
    for (int a = start; a <= end; ++a)
        Lift(a);
    IceT0SetStepWindow(start, end, 0);
    if (overCalls)
        IceT0SendCommand(kCounterCommand, kOverCalls, kIceNoOperand, kIceNoOperand);
    const int ok = IceT0Go();
    if (overCalls)
        IceT0SendCommand(kCounterCommand, kStepsNormal, kIceNoOperand, kIceNoOperand);
    IceT0SetStepWindow(0, -1, 0);
    for (int a = start; a <= end; ++a)
        Plant(a);
    if (!ok)
        return 0;
    return StoppedByBreak() ? 0 : 1;
}

void IceT0SetStepWindow(int start, int end, int armed)
{
    if (g_IceBreakPolicy.rangeCapableEv)
        return;
    IceT0SendAddress(armed ? kWindowStartArmed : kWindowStart, start);
    IceT0SendAddress(kWindowEnd, end);
}

void IceT0SetTempBreak(int address, int on)
{
    if (g_IceBreakPolicy.rangeCapableEv)
        return;
    if (g_IceBreakPolicy.windowStep) {
        if (on) {
            IceT0SendAddress(kWindowStartArmed, address);
            IceT0SendAddress(kWindowEnd, address);
        } else {
            IceT0SendCommand(kWindowStart, 0, 0, 0);
            IceT0SendCommand(kWindowEnd, 0xFF, 0xFF, kIceNoOperand);
        }
        return;
    }
    IceT0WriteCodeWord(static_cast<uint32_t>(address), on ? kBreakWord : ImageWord(address));
}

int IceT0GoUntilBreak()
{
    return RunUntilBreak([] { return IceT0Go() != 0; },
                         [] { return g_IceEv.chip.romWrites && g_IceEv.romWriteStop; },
                         [] { return IceT0StepInstruction() != 0; },
                         [] {
                             IceT0Transact(kIceCtlCommand, 22, 0);
                             IceT0Transact(kIceCtlOp1, 0, kIceTxEnd | 4);
                         });
}

int IceT0GoFromPc()
{
    if (g_IceRun.family17)
        return IceT0GoUntilBreak();
    if (BreakByte(Pc()) >= kFirstBreak) {
        if (!IceT0StepInstruction())
            return 0;
        if (Pc() == g_IceRun.runTarget)
            return 1;
    }
    return IceT0GoUntilBreak();
}

int IceT0RunToAddress()
{
    const int target = g_IceRun.runTarget;
    if (BreakpointStopsAt(target)) {
        if (BreakByte(Pc()) >= kFirstBreak && !IceT0StepInstruction())
            return 0;
        return IceT0GoUntilBreak();
    }
    IceT0SetTempBreak(target, 1);
    int result = 0;
    if (BreakByte(Pc()) < kFirstBreak)
        result = IceT0GoUntilBreak();
    else if (!IceT0StepInstruction())
        result = 0;
    else
        result = Pc() == target ? 1 : IceT0GoUntilBreak();
    // Taken away on every way out, so that no break word stays behind in the code RAM.
    IceT0SetTempBreak(target, 0);
    return result;
}

int IceT0RunToAddressExact() { return IceT0RunToAddress() && Pc() == g_IceRun.runTarget ? 1 : 0; }

void IceLineAddressRange(int* start, int* end)
{
    const int pc = Pc();
    const AddressSourceRecord r = Record(pc);
    // A neighbour of the same line extends the range; so does a single address without a line between two of it.
    auto sameAt = [&](int a) { return a >= 0 && a < kNoAddress && Record(a).Equals(r); };
    auto gapAt = [&](int a) { return a >= 0 && a < kNoAddress && Record(a).line == 0; };
    int s = pc;
    for (;;) {
        if (sameAt(s - 1))
            s -= 1;
        else if (gapAt(s - 1) && sameAt(s - 2))
            s -= 2;
        else
            break;
    }
    int e = pc;
    for (;;) {
        if (sameAt(e + 1))
            e += 1;
        else if (gapAt(e + 1) && sameAt(e + 2))
            e += 2;
        else
            break;
    }
    *start = s;
    *end = e;
}
