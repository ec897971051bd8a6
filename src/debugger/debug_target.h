// The machine the debugger debugs: the simulator, or the emulator that the session connected. Run control, the
// session and the value views reach it through this one interface; each side's adapter turns a call into that
// side's own routines (the simulator's run entry points; the emulator link's dispatchers, which call the emulator
// kind that connected, ice_kind.h).
//
// The session picks the side: a connect that attaches an emulator makes the emulator the active target until the
// link is lost or the session ends (g_IceAttached); otherwise the simulator is. DbgActiveTarget() answers by that
// choice. Tests may put a stand-in in either place of g_DbgTargets.
#pragma once

#include <cstdint>

// The run commands, in the order of the debug menu's rows (Step Into, Step Over, Step Out, Go) and Run to Cursor.
enum class DbgRunOp : int { StepInto = 0, StepOver = 1, StepOut = 2, Go = 3, RunToCursor = 4 };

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
