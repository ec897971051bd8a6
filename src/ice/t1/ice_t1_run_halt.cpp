// The halt of the type-1 emulator's chip with its context read, and the context load before a run.
#include <initializer_list>

#include "ice/base/ice_host.h"
#include "ice/base/ice_report.h"
#include "chip/register_model.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/port/ice_port_io.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/board/ice_t0_run_host.h"
#include "ice/t1/ice_t1_port.h"
#include "ice/t1/ice_t1_ram.h"
#include "ice/t1/ice_t1_run.h"
#include "platform/message_box.h"

using namespace ice_run;

namespace {

// Halt states: none, the chip asleep, stuck in a spool state, a spool round that failed, or no halt at all.
enum : int {
    kNoState = 0,
    kSpoolFetch = 2,
    kSpoolWait = 3,
    kNoFetch = 4,
    kAsleep = 5,
    kNoHalt = 6,
    kSpoolStuck = 7,
};
constexpr int kClearRounds = 64;
constexpr int kInterruptVector = 8;
constexpr int kStackPointer = 0xDF;
constexpr int kReturnStack = 0xE0;

// Spools the words, then the store of A into the PC's low cell, and reads the result.
bool ReadThrough(std::initializer_list<uint16_t> words, int& result)
{
    if (!IceT1SpoolAll(words) || !IceT1Spool(kT1StorePcl) || !IceT1WaitSpoolDone())
        return false;
    result = IceT1ReadResult();
    return true;
}

// Lets a chip that hangs in a spool state finish it: a no-operation fed up to 64 times.
int ClearSpoolState(int state)
{
    IceT1Control(11);
    IceT1Data(3);
    if (!IceT1WaitStatus(0x20, 0x20)) {
        IceT1Control(10);
        return state;
    }
    IceT1Data(2);
    IceT1WriteInstr(0);
    IceT1Data(2);
    int rounds = 0;
    int now = kNoState;
    for (; rounds < kClearRounds; ++rounds) {
        IceT1Control(8);
        if (!IceT1WaitStatus(0x40, 0x40)) {
            IceT1Control(10);
            now = kNoFetch;
            break;
        }
        IceT1Control(10);
        if (!IceT1WaitStatus(0xC0, 0)) {
            now = kSpoolStuck;
            break;
        }
    }
    return now != kNoState && rounds > 0 ? kSpoolStuck : now;
}

// The first round: the halt state the chip shows, and the PC's low byte when it halted at once.
int FirstRound(int& pcLow)
{
    IceT1Data(3);
    const int s = IceT1Status() & 0xC0;
    int state = kNoState;
    if (s == 0)
        return kAsleep;
    if (s == 0x40 || s == 0x80)
        state = ClearSpoolState(s == 0x40 ? kSpoolFetch : kSpoolWait);
    if (state != kNoState)
        return state;
    IceT1Control(11);
    IceT1Data(3);
    if (!IceT1WaitStatus(0x20, 0x20))
        return kNoHalt;
    IceT1Control(10);
    pcLow = IceT1ReadByte();
    return kNoState;
}

// Wakes the chip up through a fed no-operation and the reset line's pulse.
bool WakeUp(int& pcLow)
{
    IceT1Data(3);
    (void)(IceT1Status() & 0xC0);
    IceT1WriteInstr(0);
    IceT1Control(8);
    IceT1Control(12);
    IceT1Data(3);
    if (!IceT1WaitStatus(0xC0, 0xC0)) {
        IceReportError("Chip can't wakeup !!!", kMbIconQuestion);
        return false;
    }
    IceT1Data(2);
    if (!IceT1WaitStatus(0xC0, 0xC0)) {
        IceReportError("Spool can't P1Sync !!!", kMbIconQuestion);
        return false;
    }
    IceT1Control(8);
    IceT1Control(10);
    IceT1WaitSpoolDone();
    pcLow = IceT1ReadByte();
    return true;
}

// A stop at the interrupt vector: the return address on the chip's stack is taken back by one, so that the
// instruction that was interrupted runs again.
bool AdjustInterruptReturn()
{
    int sp = 0;
    if (!ReadThrough({static_cast<uint16_t>(kT1LoadDirect + kStackPointer)}, sp))
        return false;
    if (!((sp + 1) & 8))
        return true;
    const int cell = kReturnStack + 2 * ((sp + 1) & 0xF);
    const int low = IceT1ReadRam(cell);
    const int high = IceT1ReadRam(cell + 1);
    if (low < 0 || high < 0)
        return false;
    const int back = ((high << 8 | low) - 1) & 0xFFFF;
    return IceT1WriteRam(cell, back & 0xFF) && IceT1WriteRam(cell + 1, back >> 8);
}

bool ReadContext(int pcLow)
{
    int a = 0;
    int high = 0;
    if (!ReadThrough({}, a) || !ReadThrough({kT1LoadFlags}, g_IceT1.flagsCache) ||
        !ReadThrough({static_cast<uint16_t>(kT1LoadDirect + static_cast<int>(kIceRegPch))}, high))
        return false;
    if (IceHost* host = IceCurrentHost())
        host->SetAccumulator(a);
    int pc = (high & static_cast<int>(g_ChipRegisterModel.romAddrHighMask)) * 256 + (pcLow & 0xFF);
    if (g_IceEv.core == 0) {
        if (a == 0xFF)
            pc = (pc - 256) & 0xFFFF;
        if (g_IceT1.flagsCache == 0xFF)
            pc = (pc - 256) & 0xFFFF;
    }
    if (pc == kInterruptVector) {
        SetPc(pc);
        if (!AdjustInterruptReturn())
            return false;
    } else if (pc > 0) {
        --pc;
    }
    SetPc(pc);
    return ReadThrough({kT1LoadBank}, g_IceT1.bankCache);
}

int Accumulator()
{
    IceHost* host = IceCurrentHost();
    return host ? host->Accumulator() & 0xFF : 0;
}

}  // namespace

int IceT1Halt()
{
    IceT1ReadByte();
    int pcLow = 0;
    const int state = FirstRound(pcLow);
    if (state != kNoState) {
        // Information, not a failure: the session goes on with the chip woken up.
        IceMessageBox("The ICE will wake up the chip !!", kMbIconInformation);
        if (!WakeUp(pcLow))
            return 0;
    }
    return ReadContext(pcLow) ? 1 : 0;
}

int IceT1LoadContext()
{
    const int pc = Pc();
    const int a = g_IceEv.core == 0 ? (pc - 1) & 0xFFFF : pc;
    if (g_IceT1.bankCache != g_IceT1.bankSelected) {
        if (!IceT1Spool(static_cast<uint16_t>(kT1SelectBank + (g_IceT1.bankCache & 0xFF))))
            return 0;
        g_IceT1.bankSelected = g_IceT1.bankCache;
    }
    auto value = [](int v) { return static_cast<uint16_t>(kT1LoadValue + (v & 0xFF)); };
    if (!IceT1SpoolAll({value(g_IceT1.flagsCache), kT1StoreFlags, value(a >> 8), kT1StorePch, value(a), kT1StorePcl,
                   value(Accumulator())}) ||
        !IceT1WaitSpoolDone())
        return 0;
    IceT1WriteInstr(pc == 0 && BreakByte(0) > 3 ? ImageWord(0) : IceDownloadWordAt(0));
    return 1;
}
