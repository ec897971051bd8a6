// Trace playback over the E.V. board's trace records.
#include "debugger/ice_trace.h"

#include "chip/program_image.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_target.h"
#include "debugger/run_control.h"
#include "debugger/target_session.h"
#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_services.h"
#include "platform/run_state.h"
#include "sim/sim_host.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"

IceTraceState g_IceTrace;

namespace {

// A skip over records without source never takes more steps than the trace holds records.
constexpr int kMaxSkips = 2 * (kIceTraceIndexMask + 1);

bool Family17() { return g_Ice.family == kIceFamily17; }
// The board's trace and counters: the emulator target's, whichever target is active when the link asks for them.
DebugTarget& Board() { return *g_DbgTargets.emulator; }
bool InPlayback() { return g_RunState.load() == kRunTrace; }

// Whether the instruction at the PC is a call, as the board's kind reads the image; the call's return address then
// becomes the target of the skip.
bool CallAtPc()
{
    const int pc = static_cast<int>(g_SimCpu.pc);
    const int length = Board().CallLengthAt(pc);
    if (length == 0)
        return false;
    g_IceTrace.returnTarget = pc + length;
    return true;
}
bool ReturnAtPc() { return Board().IsReturnAt(static_cast<int>(g_SimCpu.pc)) != 0; }

const AddressSourceRecord* PcRecord()
{
    return g_SimCpu.pc < kCodeAddressCount ? &g_SourceRecords[g_SimCpu.pc] : nullptr;
}

// Playback goes on: no stop asked, still in playback, and the PC on code.
bool CanGoOn()
{
    const AddressSourceRecord* r = PcRecord();
    return g_StopRequest.load() == 0 && InPlayback() && r != nullptr && r->IsCodeLine();
}

// One record forward; 1 when playback may go on and no breakpoint stands at the new PC.
int Forward()
{
    DbgStepIceTrace(1);
    const AddressSourceRecord* r = PcRecord();
    return CanGoOn() && r->state < 4 ? 1 : 0;
}

// Steps over a call to its return target; 0 at a breakpoint or the end of playback.
int SkipCall()
{
    g_IceTrace.callDepth = 0;
    for (;;) {
        if (!Forward())
            return 0;
        if (g_IceTrace.callDepth != 0) {
            --g_IceTrace.callDepth;
            continue;
        }
        if (static_cast<int>(g_SimCpu.pc) == g_IceTrace.returnTarget)
            return 1;
    }
}

// Frames a playback routine as every run is framed.
template <class Body>
void Framed(Body&& body)
{
    SimRunBegin();
    body();
    SimRunEnd();
}

}  // namespace

int DbgReadIceTraceCount()
{
    if (g_Ice.Type() != kIcePrinterPort0)
        return 0;
    const int pointer = Board().ReadTracePointer() & (kIceTraceIndexMask | kIceTraceWrapped);
    Board().SetTracePointer(pointer);
    g_IceTrace.lastWord = pointer != 0 ? Board().ReadTraceRecord() : 0;
    return pointer;
}

void DbgLatchIceStopState()
{
    if (g_Ice.Type() == kIceUsb) {
        g_IceTrace.write = g_IceTrace.read = 0;
        return;
    }
    int pointer = 0;
    uint32_t cycles = 0;
    if (Board().ReadStopCounters(&pointer, &cycles)) {
        g_IceTrace.write = g_IceTrace.read = pointer & (kIceTraceIndexMask | kIceTraceWrapped);
        g_IceTrace.lastCycles = cycles;
        g_SimCpu.cycleCount = cycles;
        return;
    }
    int write = Board().HasTraceBuffer() ? DbgReadIceTraceCount() : 0;
    if (Family17() && write != 0) {
        // The board's pointer runs one ahead: one back, within the trace (an empty trace stays empty).
        write = ((write - 1) & kIceTraceIndexMask) | (write & kIceTraceWrapped);
    }
    g_IceTrace.write = g_IceTrace.read = write;
    cycles = Board().ReadCycleCounter();
    if (!Family17())
        cycles /= 4;
    g_IceTrace.lastCycles = cycles;
    g_SimCpu.cycleCount = cycles;
    Board().EndStopReads();
}

void DbgSetIceTracePointer(int position)
{
    if (g_Ice.Type() != kIcePrinterPort0)
        return;
    Board().SetTracePointer(position);
    if (position == 0 && !InPlayback())
        g_IceTrace.write = g_IceTrace.read = 0;
}

void DbgStepIceTrace(int step)
{
    for (int skips = 0; skips < kMaxSkips; ++skips) {
        const int w = g_IceTrace.write;
        const int r = g_IceTrace.read;
        const int wrapped = w & kIceTraceWrapped;
        const int newest = w & kIceTraceIndexMask;
        // Positions by age: 0 is the write pointer (the live target), 1 the newest record, and the oldest record
        // is 1023 once the trace has wrapped, else the first one written (index 0). A step never passes either end,
        // however far it goes.
        const int oldest = wrapped ? kIceTraceIndexMask : newest;
        const int age = (newest - (r & kIceTraceIndexMask)) & kIceTraceIndexMask;
        const int move = step > 2048 ? 2048 : step < -2048 ? -2048 : step;
        int newAge = age - move;
        int f;
        if (move > 0) {
            if (newAge <= 0) {
                AppSetRunState(kRunRunning);
                g_SimCpu.pc = g_IceTrace.savedPc;
                newAge = 0;
            }
            f = ((newest - newAge) & kIceTraceIndexMask) | wrapped;
        } else {
            if (newAge > oldest)
                newAge = oldest;
            f = ((newest - newAge) & kIceTraceIndexMask) | wrapped;
            if (r == w && f != r) {
                g_IceTrace.savedPc = g_SimCpu.pc;
                AppSetRunState(kRunTrace);
            }
        }
        g_IceTrace.read = f;
        DbgSetIceTracePointer(f);
        if (!InPlayback()) {
            if (Family17())
                Board().SetTracePointer(((f + 1) & kIceTraceIndexMask) | wrapped);
            return;
        }
        const int address = Board().ReadTraceRecord();
        if (address >= 0 && static_cast<uint32_t>(address) < kCodeAddressCount &&
            g_SourceRecords[address].IsValidCodeLine()) {
            g_SimCpu.pc = static_cast<uint32_t>(address);
            return;
        }
        // A record without source: on to the next newer one.
        step = 1;
    }
}

int DbgIceTraceCanStep(int forward)
{
    const int w = g_IceTrace.write;
    const int r = g_IceTrace.read;
    if (forward)
        return InPlayback() ? 1 : 0;
    if (!InPlayback())
        return w != 0 ? 1 : 0;
    if (w & kIceTraceWrapped)
        return (((w + 1) ^ r) & kIceTraceIndexMask) != 0 ? 1 : 0;
    return r != 0 ? 1 : 0;
}

int DbgIceTracePosition()
{
    const int w = g_IceTrace.write;
    const int r = g_IceTrace.read;
    if (w < kIceTraceWrapped)
        return (r << 16) + w;
    return (((r - w - 1) & kIceTraceIndexMask) << 16) + kIceTraceIndexMask;
}

void DbgIceTraceStepInto()
{
    Framed([] { Forward(); });
}

void DbgIceTraceStepOver()
{
    Framed([] {
        const AddressSourceRecord* start = PcRecord();
        if (start == nullptr)
            return;
        const AddressSourceRecord line = *start;
        do {
            if (CallAtPc()) {
                if (!SkipCall() || static_cast<int>(g_SimCpu.pc) != g_IceTrace.returnTarget)
                    return;
            } else if (!Forward()) {
                return;
            }
        } while (CanGoOn() && PcRecord()->Equals(line));
    });
}

void DbgIceTraceStepOut()
{
    Framed([] {
        while (CanGoOn()) {
            g_SimCpu.previousPc = g_SimCpu.pc;
            if (CallAtPc()) {
                if (!SkipCall())
                    return;
            } else if (ReturnAtPc()) {
                Forward();
                return;
            } else if (!Forward()) {
                return;
            }
        }
    });
}

void DbgIceTraceGo()
{
    Framed([] {
        while (Forward()) {
        }
    });
}

void DbgIceTraceRunToCursor()
{
    const AddressSourceRecord target = g_PcSourcePos;
    if (DbgIsBreakpointEnabledAt(target.file, static_cast<int>(target.line))) {
        DbgIceTraceGo();
        return;
    }
    Framed([&target] {
        auto onTarget = [&target] {
            const AddressSourceRecord* r = PcRecord();
            return r != nullptr && r->Equals(target);
        };
        if (onTarget() && !Forward())
            return;
        while (!onTarget())
            if (!Forward())
                return;
    });
}

void DbgInstallIceTrace()
{
    // The trace commands (Next Trace, Prev Trace) move the emulator's trace through the simulator's step command,
    // which asks its host (debugger_sim_host.cpp).
    g_DbgSessionHooks.stepIceTrace = DbgStepIceTrace;
    g_DbgSessionHooks.iceTraceCanStep = DbgIceTraceCanStep;
}
