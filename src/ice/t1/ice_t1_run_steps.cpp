// The type-1 emulator's run primitives: one instruction, the free run, an instruction step past a breakpoint, Go
// from the PC and the run over a call.
#include <thread>

#include "ice/base/ice_dispatch.h"
#include "ice/port/ice_port_io.h"
#include "ice/board/ice_t0_run_host.h"
#include "ice/t1/ice_t1_port.h"
#include "ice/t1/ice_t1_run.h"
#include "platform/run_state.h"

using namespace ice_run;

namespace {

constexpr int kCodeBreakByte = 3;  // code without a breakpoint
constexpr int kStopped = 0x30;     // status bits 4-7 of a chip that stopped at a breakpoint

bool Stopped() { return (IceT1Status() & 0xF0) == kStopped; }

// Starts the loaded context running.
void Start()
{
    IceT1Control(14);
    IceT1Data(2);
}

}  // namespace

int IceT1StepHw()
{
    if (!IceT1LoadContext())
        return 0;
    IceT1Control(11);
    IceT1Control(9);
    IceT1Data(2);
    // One instruction takes at most two read-count rounds.
    if (!IceT1WaitStatus(0xF0, kStopped))
        IceT1WaitStatus(0xF0, kStopped);
    IceT1Control(11);
    IceT1Control(10);
    return IceT1Halt();
}

int IceT1Run()
{
    if (!IceT1LoadContext())
        return 0;
    Start();
    while (!g_StopRequest) {
        if (Stopped()) {
            IceT1Control(10);
            if (!IceT1Halt())
                return 0;
            if (BreakByte(Pc()) > kCodeBreakByte || !DebugNopConsumed())
                return 1;
            if (!IceT1LoadContext())
                return 0;
            Start();
        }
        std::this_thread::yield();
    }
    IceT1Control(10);
    return IceT1Halt();
}

int IceT1StepInstruction()
{
    RecordPcOperand();
    const int pc = Pc();
    const bool atBreak = BreakByte(pc) > kCodeBreakByte;
    if (atBreak)
        IceT1WriteCodeWord(static_cast<uint32_t>(pc), ImageWord(pc));
    const int stepped = IceT1StepHw();
    if (atBreak)
        IceT1WriteCodeWord(static_cast<uint32_t>(pc), kIceSoftwareBreakWord);
    return stepped && BreakByte(Pc()) <= kCodeBreakByte ? 1 : 0;
}

int IceT1GoFromPc()
{
    if (BreakByte(Pc()) > kCodeBreakByte && !IceT1StepInstruction())
        return 0;
    return IceT1Run();
}

int IceT1StepOverCall()
{
    const int target = Pc() + 1;
    if (BreakByte(target) > kCodeBreakByte) {
        IceT1GoFromPc();
        return Pc() == target ? 1 : 0;
    }
    IceT1WriteCodeWord(static_cast<uint32_t>(target), kIceSoftwareBreakWord);
    bool run = true;
    if (BreakByte(Pc()) > kCodeBreakByte)
        run = IceT1StepInstruction() && Pc() != target;
    if (run)
        IceT1Run();
    IceT1WriteCodeWord(static_cast<uint32_t>(target), IceDownloadWordAt(static_cast<uint32_t>(target)));
    return Pc() == target ? 1 : 0;
}
