// What the run routines on the E.V. board ask of the layers above and of the program image, each answered safely
// when the layer above installed nothing (no PC, no breakpoint, nothing recorded).
#pragma once

#include <cstdint>

#include "chip/program_image.h"
#include "ice/base/ice_host.h"
#include "ice/board/ice_t0_ram.h"

// Poll intervals of a free run on the board, in milliseconds: short runs are seen at once, long ones cost one poll
// per pace.
constexpr int kIceFreeRunPace = 250;
// Run window states a free run shows.
enum : int { kRunWindowStateRun = 0, kRunWindowStateHalt = 1, kRunWindowStateCycles = 4 };

namespace ice_run {

constexpr int kNoAddress = 0x10000;  // PCs at or above this hold no code

inline int Pc()
{
    IceHost* host = IceCurrentHost();
    return host ? host->Pc() : 0;
}
inline void SetPc(int pc)
{
    if (IceHost* host = IceCurrentHost())
        host->SetPc(pc);
}
// A write to one of the PC's register cells (kIceRegPcl or kIceRegPch) sets that byte of the target's PC.
inline void SetPcByte(int address, int value)
{
    const int pc = Pc();
    SetPc(address == kIceRegPcl ? (pc & ~0xFF) | (value & 0xFF) : (pc & 0xFF) | (value & 0xFF) << 8);
}
inline void SetPreviousPc()
{
    if (IceHost* host = IceCurrentHost())
        host->SetPreviousPc(host->Pc());
}
inline void RunWindowState(int state)
{
    if (IceHost* host = IceCurrentHost())
        host->SetRunWindowState(state);
}
inline int ShouldBreakAtPc()
{
    IceHost* host = IceCurrentHost();
    return host ? host->ShouldBreakAtPc() : 0;
}
inline int RegisterBreak(int mode)
{
    IceHost* host = IceCurrentHost();
    return host ? host->CheckRegisterBreak(mode) : 0;
}
inline void RecordPcOperand()
{
    if (IceHost* host = IceCurrentHost())
        host->RecordPcOperand();
}
inline int DebugNopConsumed()
{
    IceHost* host = IceCurrentHost();
    return host && host->DebugNopConsumed() ? 1 : 0;
}

// The source record of a code address; an empty one outside the image.
inline AddressSourceRecord Record(int address)
{
    AddressSourceRecord r{};
    r.Clear();
    if (g_SourceRecords && address >= 0 && address < kNoAddress)
        r = g_SourceRecords[address];
    return r;
}
// The break byte of a code address (0 outside the image: no code).
inline int BreakByte(int address) { return Record(address).state; }
inline uint16_t ImageWord(int address)
{
    return g_CodeWords && address >= 0 && address < kNoAddress ? g_CodeWords[address] : 0;
}
// Whether the PC is at an address of the source line.
inline bool PcOnLine(int file, int line)
{
    const AddressSourceRecord r = Record(Pc());
    return Pc() < kNoAddress && static_cast<int>(r.file) == file && static_cast<int>(r.line) == line;
}

// The PC a free run found at a new source line: the target's PC, and the main window follows it unless minimised.
inline void FollowPc(int pc)
{
    SetPc(pc);
    IceHost* host = IceCurrentHost();
    if (host && !host->MainWindowMinimised())
        host->ShowPcLine();
}

// A run command's frame: the simulator's run begin, the PC before it, the body, the run end whatever way the body
// ended, and the stop latched. The body's result.
template <class Body>
int FramedRun(Body body)
{
    IceHost* host = IceCurrentHost();
    if (host)
        host->RunBegin();
    SetPreviousPc();
    const int result = body();
    if (host) {
        host->RunEnd();
        host->LatchStopState();
    }
    return result;
}

}  // namespace ice_run
