#include "debugger/debug_target.h"

#include "asm/base/asm_globals.h"
#include "asm/encode/instruction_keywords.h"
#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "debugger/ice_trace.h"
#include "debugger/run_services.h"
#include "debugger/source_lines.h"
#include "debugger/target_session.h"
#include "debugger/target_values_ram.h"
#include "ice/base/ice_dispatch.h"
#include "ice/breaks/ice_break_slots.h"
#include "platform/clock.h"
#include "platform/run_state.h"
#include "sim/sim_host.h"
#include "sim/sim_exec.h"
#include "sim/sim_lcd.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"

namespace {

void CallHook(void (*hook)())
{
    if (hook)
        hook();
}

// The target's path without its extension: the base of the files that lie beside it.
std::string TargetBasePath()
{
    const std::string& path = g_TargetPath;
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// The one of a side's five run routines that the command names.
void Give(DbgRunOp op, void (&stepInto)(), void (&stepOver)(), void (&stepOut)(), void (&go)(),
          void (&runToCursor)())
{
    switch (op) {
    case DbgRunOp::StepInto: stepInto(); break;
    case DbgRunOp::StepOver: stepOver(); break;
    case DbgRunOp::StepOut: stepOut(); break;
    case DbgRunOp::Go: go(); break;
    case DbgRunOp::RunToCursor: runToCursor(); break;
    }
}

// The emulator link's breakpoint slots. They tell a board's slots from the simulator's software breakpoints
// themselves, so both targets arm their breakpoints here.
class LinkBreakSlots final : public DbgBreakSlots {
public:
    int SwBreaksDisabled() override { return IceAreSwBreaksDisabled(); }
    int CanUseSwBreaks() override { return IceCanUseSwBreaks(); }
    int CanUseCountedBreak() override { return IceCanUseCountedBreak(); }
    int HasFreeRange() override { return IceHasFreeBreakRange(); }
    int HasFreeHwSlot() override { return IceHasFreeHwBreakSlot(); }
    int ClassifyLine(int file, int line) override { return IceClassifyLineCode(file, line); }

    int ArmLine(int file, int line, int* slot) override { return IceArmLineBreak(file, line, slot); }
    int ArmHwLine(int file, int line, int* slot) override { return IceArmHwLineBreak(file, line, slot); }
    int ArmCountedLine(int file, int line, int* slot) override { return IceArmCountedLineBreak(file, line, slot); }
    int ArmCountedHwLine(int file, int line, int* slot) override
    {
        return IceArmCountedHwLineBreak(file, line, slot);
    }
    void SetPassCount(int count) override { IceSetBreakPassCount(count); }
    void FreeRangeChain(int firstSlot) override { IceClearBreakRangeChain(firstSlot); }
    void FreeHwSlot(int slot) override { IceFreeHwBreakSlot(slot); }
    void FreeCountedSlot(int slot) override { IceFreeCountedSlot(slot); }
    void UnmarkLine(int file, int line) override { IceUnmarkLineBreak(file, line); }
    void IndexLines(const std::vector<std::pair<int, int>>& lines) override { IceIndexLines(lines); }
    void DropLineIndex() override { IceDropLineIndex(); }
    void ResetHardware(int all) override { IceResetBreakHardware(all); }
    void ResumeAfterStop(int on) override { IceResumeAfterStop(on); }
};

LinkBreakSlots g_linkBreakSlots;

// The simulator: its run entry points, its trace playback, and a chip reset that opens the session on it.
class SimulatorTarget final : public DebugTarget {
public:
    void Run(DbgRunOp op) override { Give(op, SimStepInto, SimStepOver, SimStepOut, SimGo, SimRunToCursor); }
    void Playback(DbgRunOp op) override
    {
        Give(op, SimTraceStepInto, SimTraceStepOver, SimTraceStepOut,
             SimTraceGo, SimTraceRunToCursor);
    }
    void RequestStop() override { SimRequestStop(); }

    // The opcode table filled again from the chip's keyword tables, the files beside the target, the chip reset,
    // the breakpoints armed again, run state "Stop" and the main frame told once.
    void Reset() override
    {
        g_DebuggerMode = 1;
        AsmInstallChipKeywords(g_ChipRecord.familyIndex);
        g_PcSourcePos.Clear();
        CallHook(g_DbgSessionHooks.clearSymbolScopeCache);
        if (!g_TargetPath.empty())
            SimLoadProjectFiles(TargetBasePath());
        SimResetChip();
        // A new build left its source records without break bytes: the breakpoints are armed again.
        CallHook(g_DbgSessionHooks.reapplyBreakpoints);
        AppSetRunState(kRunStopped);
        DbgTakePositionFromPc();
        g_TargetAttached = 1;
        DbgNotifySessionOpenedOnce();
        g_LastResetClock = MilliCounter();
    }
    int DownloadImage() override { return 1; }
    void RestartTrace() override { DbgResetSimTrace(); }

    int ReadRamByte(int address) override { return *DbgRamByteCell(static_cast<uint32_t>(address)); }
    void WriteRamByte(int address, int) override
    {
        uint32_t written = kSimCodeNoEffect;
        SimMapRamAddress(static_cast<uint32_t>(address), &written);
        if (written != kSimCodePcWritten)
            SimAfterRamWrite(written);
    }
    int ReadRamBlock(int, int) override { return 0; }

    void WriteCodeWord(int, int) override {}
    void RestoreCodeWord(int) override {}
    void SendRegisterBreak(int, int, int) override {}
    int RomHoldsOddWordsOnly() override { return 0; }
    int CallLengthAt(int) override { return 0; }
    int IsReturnAt(int) override { return 0; }

    // No board: the simulator's trace and cycle count are its own state, which the run already left in place, so
    // there is nothing to read after a stop and no watchdog stop of a board to switch off.
    void DisableWatchdogStop() override {}
    int HasTraceBuffer() override { return 0; }
    int ReadTracePointer() override { return 0; }
    void SetTracePointer(int) override {}
    int ReadTraceRecord() override { return 0; }
    uint32_t ReadCycleCounter() override { return 0; }
    void EndStopReads() override {}
    int ReadStopCounters(int*, uint32_t*) override { return 0; }

    DbgBreakSlots& Breaks() override { return g_linkBreakSlots; }
};

// The emulator that the session connected: the emulator link's dispatchers, which call the kind that connected and
// keep every call away from a lost link, and the debugger's playback of the board's trace.
class EmulatorTarget final : public DebugTarget {
public:
    void Run(DbgRunOp op) override { Give(op, IceStepInto, IceStepOver, IceStepOut, IceGo, IceRunToCursor); }
    void Playback(DbgRunOp op) override
    {
        Give(op, DbgIceTraceStepInto, DbgIceTraceStepOver, DbgIceTraceStepOut,
             DbgIceTraceGo, DbgIceTraceRunToCursor);
    }
    // The board's run loops end at the same request as the simulator's.
    void RequestStop() override { SimRequestStop(); }

    void Reset() override
    {
        IceClearHardwareSlots();
        CallHook(g_DbgSessionHooks.reapplyBreakpoints);
        IceFinishReset();
    }
    int DownloadImage() override { return IceDownloadCodeImage(); }
    void RestartTrace() override { DbgSetIceTracePointer(0); }

    int ReadRamByte(int address) override { return IceReadRamByte(address); }
    void WriteRamByte(int address, int value) override { IceWriteRamByte(address, value); }
    int ReadRamBlock(int address, int count) override { return IceReadRamBlock(address, count); }

    void WriteCodeWord(int address, int word) override { IceWriteCodeWord(address, word); }
    void RestoreCodeWord(int address) override { IceWriteBreakOrCodeWord(address, 0); }
    void SendRegisterBreak(int mode, int high, int low) override { IceSendRegisterBreak(mode, high, low); }
    int RomHoldsOddWordsOnly() override { return IceRomHoldsOddWordsOnly(); }
    int CallLengthAt(int address) override { return IceCallLengthAt(address); }
    int IsReturnAt(int address) override { return IceIsReturnInstructionAt(address); }

    void DisableWatchdogStop() override { IceDisableWatchdogStop(); }
    int HasTraceBuffer() override { return IceHasTraceBuffer(); }
    int ReadTracePointer() override { return IceReadTracePointer(); }
    void SetTracePointer(int position) override { IceSetTracePointer(position); }
    int ReadTraceRecord() override { return IceReadTraceRecord(); }
    uint32_t ReadCycleCounter() override { return IceReadCycleCounter(); }
    void EndStopReads() override { IceEndStopReads(); }
    int ReadStopCounters(int* tracePointer, uint32_t* cycles) override
    {
        return IceReadStopCounters(tracePointer, cycles);
    }

    DbgBreakSlots& Breaks() override { return g_linkBreakSlots; }
};

SimulatorTarget g_simulatorTarget;
EmulatorTarget g_emulatorTarget;

}  // namespace

DbgTargets g_DbgTargets{&g_simulatorTarget, &g_emulatorTarget};

void DbgInstallTargets()
{
    g_DbgTargets = {&g_simulatorTarget, &g_emulatorTarget};
}

DebugTarget& DbgActiveTarget()
{
    return g_IceAttached.load() ? *g_DbgTargets.emulator : *g_DbgTargets.simulator;
}

DbgBreakSlots& DbgBreaks()
{
    return DbgActiveTarget().Breaks();
}

DbgBreakSlots& DbgLinkBreakSlots()
{
    return g_linkBreakSlots;
}

void DbgInstallBreakSlots()
{
    g_IceScanLimitHook = DbgCodeScanLimit;
}
