// One emulator kind's command layer: everything the debugger asks of an attached emulator, answered by that kind's
// own routines. Each kind (the E.V.-board emulator, the type-1 emulator, the USB emulator) implements it once, in its
// own folder, and says there what it does with a call it has no use for (a kind without a trace reads 0).
//
// The debugger does not call a kind directly: the link's dispatchers (ice_dispatch.h) pick the kind that connected
// and keep every call away from a lost link.
#pragma once

#include <cstdint>

class IceKind {
public:
    virtual ~IceKind() = default;

    // The kind's set-up on the port or device the connect found: 1 when the emulator is attached and ready.
    virtual int Initialise() = 0;
    // The program image downloaded: 1 when done.
    virtual int DownloadCodeImage() = 0;

    // The run commands; Run to Cursor runs to the debugger's cursor target.
    virtual void StepInto() = 0;
    virtual void StepOver() = 0;
    virtual void StepOut() = 0;
    virtual void Go() = 0;
    virtual void RunToCursor() = 0;

    // The byte at a RAM address, or -1 when it could not be read.
    virtual int ReadRamByte(int address) = 0;
    // Reads count bytes from the address on into the chip model's RAM image: the number of bytes read (0: none, or
    // no block reads on this link).
    virtual int ReadRamBlock(int address, int count) = 0;
    virtual int WriteRamByte(int address, int value) = 0;
    virtual int WriteCodeWord(int address, int word) = 0;

    // The end of a reset on the board (the PC and run state of a fresh target), and the board's hardware breakpoint
    // slots emptied.
    virtual void FinishReset() = 0;
    virtual void ClearHardwareSlots() = 0;
    // The watchdog stop switched off for the rest of the session. (Why a run stopped is no question for the kind:
    // the stop cause hands the reasons to the host, IceHost::AddRunErrors.)
    virtual void DisableWatchdogStop() = 0;
    // Whether the board keeps a trace of executed PCs (1024 records) for the debugger to read after a stop; and that
    // trace and the board's cycle counter, read after a stop for the trace playback. The write pointer: bits 0-9 the
    // next write index, bit 10 set once the records have wrapped.
    virtual int HasTraceBuffer() = 0;
    virtual int ReadTracePointer() = 0;
    virtual void SetTracePointer(int position) = 0;  // the record the next record read gives
    virtual int ReadTraceRecord() = 0;               // the code address of that record
    virtual uint32_t ReadCycleCounter() = 0;         // the counter of the last run, as the board counts it
    virtual void EndStopReads() = 0;                 // closes the reads that follow a stop
    // The trace pointer and the cycle counter of a stop in one exchange, where the transport has one: non-zero
    // when it did; the latch then reads nothing more.
    virtual int ReadStopCounters(int* tracePointer, uint32_t* cycles) = 0;
    // The register breakpoint: mode byte, address high byte, address low byte.
    virtual void SendRegisterBreak(int mode, int high, int low) = 0;

    // The emulator's ROM holds the code words at odd addresses only (a download that kept the status bits, as the
    // USB emulator's does on some chips): the even addresses are no program words. No other kind does.
    virtual int RomHoldsOddWordsOnly() { return 0; }

    // The instruction at a code address of the program image as the playback of the kind's trace steps over it: the
    // length of a call there (0: none), and whether it is a return.
    virtual int CallLengthAt(int address) = 0;
    virtual int IsReturnAt(int address) = 0;
};

// A kind whose emulator keeps nothing of a run for the debugger to read after a stop (no watchdog stop, trace,
// cycle counter or register breakpoint) and has nothing to finish after a reset: those calls read 0 and do
// nothing.
class IceKindWithoutStopState : public IceKind {
public:
    void FinishReset() override {}
    int HasTraceBuffer() override { return 0; }
    void DisableWatchdogStop() override {}
    int ReadTracePointer() override { return 0; }
    void SetTracePointer(int) override {}
    int ReadTraceRecord() override { return 0; }
    // Without a trace there is no playback to step over a call or a return.
    int CallLengthAt(int) override { return 0; }
    int IsReturnAt(int) override { return 0; }
    uint32_t ReadCycleCounter() override { return 0; }
    void EndStopReads() override {}
    int ReadStopCounters(int*, uint32_t*) override { return 0; }
    void SendRegisterBreak(int, int, int) override {}
};
