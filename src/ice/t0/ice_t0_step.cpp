#include "ice/t0/ice_t0_step.h"

#include "chip/program_image.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/base/ice_paced_sleep.h"
#include "ice/base/ice_host.h"
#include "ice/base/ice_report.h"
#include "ice/command/ice_t0_command.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/board/ice_t0_spool.h"
#include "platform/run_state.h"

namespace {

// Family-17 registers the target resumes from.
enum : uint32_t { kRegA = 0x8000, kRegPcLoaded = 0x8001, kRegPcl = 0x8002, kRegPch = 0x8003 };
constexpr int kRegStkp = 223;
constexpr uint16_t kSpoolLoadPflag = 0x3600;
constexpr uint16_t kSpoolStorePch = 0x2FCF;
constexpr uint16_t kSpoolIncHandOver = 0x16CE;   // the hand-over register + 1 (bank 0 selected)
constexpr uint16_t kSpoolSwapHandOver = 0x02CE;  // A exchanged with the hand-over register
constexpr int kStepCommand = 7;
constexpr int kStepOne = 10;
constexpr int kLineCommand = 22;
constexpr int kPulseRegister = 32;
constexpr int kPulseSettleMs = 3;
constexpr uint32_t kCodeWords = 0x10000;

int Pc()
{
    IceHost* host = IceCurrentHost();
    return host ? host->Pc() : 0;
}
int Accumulator()
{
    IceHost* host = IceCurrentHost();
    return (host ? host->Accumulator() : 0) & 0xFF;
}

// The old boards' evaluation chip cannot take 0xAF as an operand. The value below it is loaded instead and the
// hand-over register, reached in bank 0, is incremented to it; A gets it by an exchange with that register, which
// then holds the PC low byte (again incremented when that is 0xAF too). The target's bank is selected last.
int ResumeWordsAvoidingAf(int pc, int a, uint16_t* w)
{
    const int low = pc & 0xFF;
    int n = 0;
    w[n++] = kSpoolSelectBank;
    w[n++] = static_cast<uint16_t>(kSpoolLoadImm | (pc >> 8 & 0xFF));
    w[n++] = kSpoolStorePch;
    w[n++] = static_cast<uint16_t>(kSpoolLoadImm | (kSpoolUnsafeOperand - 1));
    w[n++] = kSpoolHandA;
    w[n++] = kSpoolIncHandOver;
    if (a == kSpoolUnsafeOperand) {
        if (low == kSpoolUnsafeOperand) {
            w[n++] = kSpoolSwapHandOver;
            w[n++] = kSpoolIncHandOver;
        } else {
            w[n++] = static_cast<uint16_t>(kSpoolLoadImm | low);
            w[n++] = kSpoolSwapHandOver;
        }
    } else {
        w[n++] = static_cast<uint16_t>(kSpoolLoadImm + a);
    }
    w[n++] = static_cast<uint16_t>(kSpoolSelectBank + (g_IceT0Board.context.rbank & 0xFF));
    return n;
}

// The spool words that give the halted chip its PFLAG, RBANK, PC and A; their number.
int ResumeWords(int pc, int a, uint16_t* w)
{
    const IceT0Context& c = g_IceT0Board.context;
    w[0] = static_cast<uint16_t>(kSpoolLoadPflag + (c.pflag & 0xFF));
    if (g_IceEv.oldBoardBuild && (a == kSpoolUnsafeOperand || (pc & 0xFF) == kSpoolUnsafeOperand))
        return 1 + ResumeWordsAvoidingAf(pc, a, w + 1);
    const uint16_t words[] = {static_cast<uint16_t>(kSpoolSelectBank + (c.rbank & 0xFF)),
                              static_cast<uint16_t>(kSpoolLoadImm | (pc >> 8 & 0xFF)), kSpoolStorePch,
                              static_cast<uint16_t>(kSpoolLoadImm | (pc & 0xFF)), kSpoolHandA,
                              static_cast<uint16_t>(kSpoolLoadImm + a)};
    int n = 1;
    for (uint16_t word : words)
        w[n++] = word;
    return n;
}

// Loads the resume state; *reloaded tells whether the PC had to be given to the emulator again.
int LoadResumeState(bool* reloaded)
{
    const int pc = Pc();
    const int a = Accumulator();
    *reloaded = false;
    if (g_IceRun.family17) {
        if (pc != g_IceT0Board.cachedPc) {
            IceT0WriteBoardByte(kRegPcl, pc & 0xFF);
            IceT0WriteBoardByte(kRegPch, pc >> 8 & 0xFF);
            IceT0WriteBoardByte(kRegPcLoaded, 0xFF);
            g_IceT0Board.cachedPc = pc;
            *reloaded = true;
        }
        IceT0WriteBoardByte(kRegA, a);
        return 1;
    }
    const int n = ResumeWords(pc, a, g_IceT0Board.spoolList);
    g_IceT0Board.spoolList[n] = 0;
    if (!IceT0Spool(nullptr))
        return 0;
    // The resume state selected the target's own bank; the host's bank-relative accesses must select theirs again.
    g_IceT0Board.context.selectedBank = -1;
    g_IceT0Board.cachedPc = pc;
    *reloaded = true;
    return 1;
}

void Settle() { g_IcePacedClock.sleepMs(kPulseSettleMs); }

void StepPulse()
{
    IceT0Flush();
    Settle();
    IceT0SendCommand(kLineCommand, 0, kPulseRegister, 8);
    IceT0SendCommand(kLineCommand, 0, kPulseRegister, 12);
    IceT0Flush();
    Settle();
    IceT0SendCommand(kLineCommand, 0, kPulseRegister, 0);
    IceT0Flush();
}

AddressSourceRecord RecordAt(int pc)
{
    AddressSourceRecord r{};
    if (g_SourceRecords && pc >= 0 && static_cast<uint32_t>(pc) < kCodeWords)
        r = g_SourceRecords[pc];
    return r;
}

}  // namespace

int IceT0LoadResumeState()
{
    bool reloaded = false;
    return LoadResumeState(&reloaded);
}

int IceT0StepOnce()
{
    bool reloaded = false;
    if (!LoadResumeState(&reloaded))
        return 0;
    if (g_IceRun.family17) {
        StepPulse();
        if (reloaded)
            StepPulse();
    } else {
        IceT0SendCommand(kStepCommand, kStepOne, kIceNoOperand, kIceNoOperand);
    }
    return IceT0CheckStop();
}

int IceT0StepSourceLine()
{
    if (!g_IceRun.family17)
        return IceT0StepOnce();
    const AddressSourceRecord start = RecordAt(Pc());
    int ok = 0;
    do {
        ok = IceT0StepOnce();
    } while (ok && !g_StopRequest && RecordAt(Pc()).Equals(start));
    return ok;
}

int IceT0ReadStackLevel()
{
    const int stkp = IceT0ReadRamByte(kRegStkp);
    return stkp == kIceReadFailed ? kIceReadFailed : stkp & 0x0F;
}
