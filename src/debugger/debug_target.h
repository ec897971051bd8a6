// The machine the debugger debugs: the simulator, or the emulator that the session connected. Run control, the
// session, the breakpoints and the value views reach it through this one interface; each side's adapter turns a
// call into that side's own routines (the simulator's run entry points; the emulator link's dispatchers, which call
// the emulator kind that connected, ice_kind.h). Both sides arm breakpoints through the link's breakpoint slots.
//
// The session picks the side: a connect that attaches an emulator makes the emulator the active target until the
// link is lost or the session ends (g_IceAttached); otherwise the simulator is. DbgActiveTarget() answers by that
// choice. Tests may put a stand-in in either place of g_DbgTargets.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// The run commands, in the order of the debug menu's rows (Step Into, Step Over, Step Out, Go) and Run to Cursor.
enum class DbgRunOp : int { StepInto = 0, StepOver = 1, StepOut = 2, Go = 3, RunToCursor = 4 };

// The resources that breakpoints on source lines are armed with: break bytes in the program image's source records
// (ice/base/ice_break_bytes.h; software breakpoints, on which the simulator and a board both stop) and, with a board
// attached, its range, single-address and counted slots. Files and lines are the program image's (a project file
// index, a 1-based line).
class DbgBreakSlots {
public:
    virtual ~DbgBreakSlots() = default;

    // What a line may get now: non-zero while software breakpoints are disabled (only with a board attached that
    // forbids them); whether software and counted breakpoints can be used; whether a range slot and a
    // single-address slot are free.
    virtual int SwBreaksDisabled() = 0;
    virtual int CanUseSwBreaks() = 0;
    virtual int CanUseCountedBreak() = 0;
    virtual int HasFreeRange() = 0;
    virtual int HasFreeHwSlot() = 0;
    // The line's code: 0 none; 3 one address (or one contiguous run while software breakpoints are disabled); 2
    // more.
    virtual int ClassifyLine(int file, int line) = 0;

    // Arming a line: 1 armed, 0 not possible. *slot receives what holds it: ArmLine the range slot of its one
    // address (0: software breakpoints); ArmHwLine the head of its chain of range slots (0: software breakpoints,
    // -1: nothing free); ArmCountedLine its counted slot, or with bit 31 a single-address slot; ArmCountedHwLine its
    // single-address slot, or with bit 31 a counted slot.
    virtual int ArmLine(int file, int line, int* slot) = 0;
    virtual int ArmHwLine(int file, int line, int* slot) = 0;
    virtual int ArmCountedLine(int file, int line, int* slot) = 0;
    virtual int ArmCountedHwLine(int file, int line, int* slot) = 0;
    // The pass count of the single-address slot of the line armed last: count - 1 passes are let through.
    virtual void SetPassCount(int count) = 0;
    // Freeing: a chain of range slots from its head, a single-address slot, a counted slot; the line's break bytes
    // back to plain code (and its words back into an attached emulator).
    virtual void FreeRangeChain(int firstSlot) = 0;
    virtual void FreeHwSlot(int slot) = 0;
    virtual void FreeCountedSlot(int slot) = 0;
    virtual void UnmarkLine(int file, int line) = 0;
    // While many lines are armed at once: their addresses found in one pass over the image, dropped again after.
    virtual void IndexLines(const std::vector<std::pair<int, int>>& lines) = 0;
    virtual void DropLineIndex() = 0;
    // Empties the board's break state and, with `all`, every slot pool.
    virtual void ResetHardware(int all) = 0;
    // A stop the debugger's checks let pass (a count trigger not yet due, a register breakpoint whose test does
    // not hold): set, the run goes on over the break with one step; cleared, it stays stopped. Safe from the run
    // thread.
    virtual void ResumeAfterStop(int on) = 0;
};

// The emulator link's breakpoint slots, which serve the simulator as well: without a board attached every
// breakpoint they arm is a software one.
DbgBreakSlots& DbgLinkBreakSlots();
// Lets the link's breakpoint slots ask the debugger where their scans end: where the build's code ends.
void DbgInstallBreakSlots();

class DebugTarget {
public:
    virtual ~DebugTarget() = default;

    // A live run of the command; it runs on the run thread until it ends or is asked to stop. Run to Cursor runs to
    // the debugger's cursor target (g_PcSourcePos).
    virtual void Run(DbgRunOp op) = 0;
    // The same command replayed from the target's trace of executed instructions.
    virtual void Playback(DbgRunOp op) = 0;
    // Break: asks the running command to stop; safe from any thread.
    virtual void RequestStop() = 0;

    // The session's reset of the target: the simulator's chip reset, or the end of a reset on the connected board
    // (its hardware breakpoint slots emptied, the breakpoints applied again).
    virtual void Reset() = 0;
    // The program image given to the target: 1 when it holds it (the simulator runs the image itself).
    virtual int DownloadImage() = 0;
    // The trace starts again at the PC (after the PC was moved by hand).
    virtual void RestartTrace() = 0;

    // The byte at a RAM address as the target holds it (the simulator's through its bank mapping, as the value
    // views show it), or -1 when it could not be read.
    virtual int ReadRamByte(int address) = 0;
    // A byte the debugger wrote into the RAM image, given to the target: into the emulator's RAM, or, on the
    // simulator, whose RAM the image is, the effects of a write to that register.
    virtual void WriteRamByte(int address, int value) = 0;
    // The bytes from the address on read into the RAM image at once: 1 when they were, 0 when not (a failure, a link
    // without block reads, or the simulator, whose cells the views read themselves).
    virtual int ReadRamBlock(int address, int count) = 0;

    // A code word the debugger changed in the image, given to the target (the simulator runs the image itself).
    virtual void WriteCodeWord(int address, int word) = 0;
    // The image's word given back to the target in place of a software breakpoint.
    virtual void RestoreCodeWord(int address) = 0;
    // The register breakpoint (mode byte, address high and low bytes) given to the target; the simulator tests it
    // itself at every stop.
    virtual void SendRegisterBreak(int mode, int high, int low) = 0;
    // The target's ROM holds the code words at odd addresses only, so the even ones read as 0 (an emulator whose
    // download kept the status bits; never the simulator).
    virtual int RomHoldsOddWordsOnly() = 0;
    // The instruction at a code address as the target's trace playback steps over it: the length of a call there
    // (0: none), and whether it is a return. The simulator, whose playback is its own, answers 0.
    virtual int CallLengthAt(int address) = 0;
    virtual int IsReturnAt(int address) = 0;

    // What the emulator's board keeps of a run, read after it stopped; a target without them (the simulator, whose
    // trace and cycle counter are its own state) answers 0 and ignores the rest. (Why a run stopped is not among
    // them: the stop cause leaves it in the simulator's run-control word for every target.)
    // The watchdog stop switched off for the rest of the session.
    virtual void DisableWatchdogStop() = 0;
    // Whether the board keeps a trace of executed code addresses to read after a stop (the emulator kind's answer).
    virtual int HasTraceBuffer() = 0;
    // The board's trace of executed code addresses: its write pointer (bits 0-9 the next write index, bit 10 set
    // once it wrapped), the record the next read gives, that record's address; its cycle counter; the end of these
    // reads; and both counters in one exchange where the link has one (non-zero when it did).
    virtual int ReadTracePointer() = 0;
    virtual void SetTracePointer(int position) = 0;
    virtual int ReadTraceRecord() = 0;
    virtual uint32_t ReadCycleCounter() = 0;
    virtual void EndStopReads() = 0;
    virtual int ReadStopCounters(int* tracePointer, uint32_t* cycles) = 0;

    // The resources the target's breakpoints are armed with.
    virtual DbgBreakSlots& Breaks() = 0;
};

// The two places of a target, holding the built-in adapters until something else is put there.
struct DbgTargets {
    DebugTarget* simulator;
    DebugTarget* emulator;
};
extern DbgTargets g_DbgTargets;

// Puts the built-in adapters into g_DbgTargets.
void DbgInstallTargets();

// The target the session chose: the emulator while one is attached, otherwise the simulator.
DebugTarget& DbgActiveTarget();
// The breakpoint resources of the target the session chose.
DbgBreakSlots& DbgBreaks();
