// The dispatchers through which the debugger reaches the emulator: connect, the image download, the run routines
// (Step Into, Step Over, Step Out, Go, Run to Cursor), target memory, the code-word write and the port query.
//
// The debugger never knows which kind of emulator is attached. Each kind's command layer fills its own row of
// function pointers (g_IceDispatch.t0, .t1, .usb); every dispatcher switches on g_Ice.type and calls through the
// row of that kind. A kind whose row has no entry, and any other g_Ice.type, gives the dispatcher's "none" answer:
// the download fails, the run routines do nothing, reads answer 0 and writes answer g_Ice.type.
// The connect itself (USB device or printer-port search, then the found kind's `initialise`) is the emulator
// link's own (ice_connect.h); tests may put a whole connect of their own into `connect`.
#pragma once

#include <cstdint>

#include "ice/base/ice_services.h"

// The type found by the last detection (-1 none); a connect copies it into g_Ice.type.
extern int g_IceDetectedType;

// The run state a type-0 emulator leaves at a stop: bit 0 a stack error, bit 1 a watchdog overflow, bit 2 a MOVC
// that may have read a software breakpoint.
enum : int { kIceStopStackError = 1, kIceStopWatchdog = 2, kIceStopMovc = 4 };

// One kind's command layer. Every entry may stay empty.
struct IceDispatchRow {
    // The kind's set-up on the port or device the connect found: 1 when the emulator is attached and ready.
    int (*initialise)() = nullptr;
    int (*downloadCodeImage)() = nullptr;      // 1 when the program image was downloaded
    void (*stepInto)() = nullptr;
    void (*stepOver)() = nullptr;
    void (*stepOut)() = nullptr;
    void (*go)() = nullptr;
    void (*runToCursor)() = nullptr;           // to the debugger's cursor target
    int (*readRamByte)(int address) = nullptr;
    // Reads count bytes from address on into the chip model's RAM image; the number of bytes read.
    int (*readRamBlock)(int address, int count) = nullptr;
    int (*writeRamByte)(int address, int value) = nullptr;
    int (*writeCodeWord)(int address, int word) = nullptr;
    // The Download command's file download with its option: 1 when done.
    int (*downloadFile)(int option) = nullptr;
    // The end of a reset on the board (the PC and run state of a fresh target), and the board's hardware
    // breakpoint slots emptied.
    void (*finishReset)() = nullptr;
    void (*clearHardwareSlots)() = nullptr;
    // What a stop left (kIceStop* bits), and the watchdog stop switched off for the rest of the session.
    int (*stopFlags)() = nullptr;
    void (*disableWatchdogStop)() = nullptr;
    // The board's trace of executed PCs (1024 records) and its cycle counter, read after a stop for the trace
    // playback. The write pointer: bits 0-9 the next write index, bit 10 set once the records have wrapped.
    int (*readTracePointer)() = nullptr;
    void (*setTracePointer)(int position) = nullptr;  // the record the next record read gives
    int (*readTraceRecord)() = nullptr;               // the code address of that record
    uint32_t (*readCycleCounter)() = nullptr;         // the counter of the last run, as the board counts it
    void (*endStopReads)() = nullptr;                 // closes the reads that follow a stop
    // A transport that reads the trace pointer and the cycle counter of a stop in one exchange (the USB adapter):
    // non-zero when it did; the latch then reads nothing more.
    int (*readStopCounters)(int* tracePointer, uint32_t* cycles) = nullptr;
    // The register breakpoint: mode byte, address high byte, address low byte.
    void (*sendRegisterBreak)(int mode, int high, int low) = nullptr;
};

struct IceDispatchTable {
    // A whole connect in place of the emulator link's own (IceConnectEmulator); empty in the program.
    int (*connect)() = nullptr;
    IceDispatchRow t0;    // type 0: the E.V.-board printer-port emulator
    IceDispatchRow t1;    // type 1: the older printer-port emulator
    IceDispatchRow usb;   // type 4: the USB emulator
};
extern IceDispatchTable g_IceDispatch;

// Installs a table (the defaults, all empty, for nullptr) and returns the one before.
IceDispatchTable IceSetDispatchTable(const IceDispatchTable* table);
// The row of a kind (0, 1 or 4), null for any other value.
IceDispatchRow* IceDispatchRowOf(int type);
// Whether any kind's command layer is installed at all.
bool IceDispatchInstalled();

// The operations below reach the board until a link is lost (g_IceLinkFault); after that they do nothing (a read
// gives kIceReadFailed, a write 0) until the next connect (IceConnect, ice_connect.h), which forgets the lost link.
// What an operation gave, unless the link was lost on its way: then it failed whatever it says (`failed`), and no
// emulator is attached (an operation that sets the flag at its end must not undo the session's end).
int IceUnlessLinkLost(int result, int failed);
// A read that the board could not complete: the caller shows the value as unknown and the RAM image keeps its cell.
constexpr int kIceReadFailed = -1;
int IceDownloadCodeImage();
void IceStepInto();
void IceStepOver();
void IceStepOut();
void IceGo();
void IceRunToCursor();
// The byte at a RAM address, or -1 when it could not be read.
int IceReadRamByte(int address);
// The bytes from the address on into the RAM image: 1 when the block was read, 0 when it was not (a failure, or a
// link without block reads).
int IceReadRamBlock(int address, int count);
int IceWriteRamByte(int address, int value);
int IceWriteCodeWord(int address, int word);
// The code word at the address as a breakpoint (flag set: the software-breakpoint word 0x0010) or as the image
// holds it.
int IceWriteBreakOrCodeWord(int address, int flag);
constexpr int kIceSoftwareBreakWord = 0x0010;
int IceDownloadFile(int option);
// The printer-port base in use (g_IceActivePort), whatever the kind.
int IceGetUserPort();
void IceFinishReset();
void IceClearHardwareSlots();
int IceStopFlags();
void IceDisableWatchdogStop();
// The trace entries; without a table entry the pointer and the records read 0 and the counter 0.
int IceReadTracePointer();
void IceSetTracePointer(int position);
int IceReadTraceRecord();
uint32_t IceReadCycleCounter();
void IceEndStopReads();
int IceReadStopCounters(int* tracePointer, uint32_t* cycles);

void IceSendRegisterBreak(int mode, int high, int low);
