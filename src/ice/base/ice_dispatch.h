// The dispatchers through which the debugger reaches the emulator: connect, the image download, the run routines
// (Step Into, Step Over, Step Out, Go, Run to Cursor), target memory, the code-word write and the port query.
//
// The debugger never knows which kind of emulator is attached. Each kind implements IceKind (ice_kind.h) in its own
// folder and installs it in g_IceDispatch (.t0, .t1, .usb); every dispatcher calls the kind in use (g_Ice.Kind(),
// which the connect set with IceUseKind). Without a kind in use the dispatcher gives its "none" answer: the download
// fails, the run routines do nothing, reads answer 0 and writes answer g_Ice.Type().
// The connect itself (USB device or printer-port search, then the found kind's Initialise) is the emulator link's
// own (ice_connect.h); tests may put a whole connect of their own into `connect`.
#pragma once

#include <cstdint>

#include "ice/base/ice_services.h"

class IceKind;

// Why a type-0 emulator's run stopped, as its stop cause leaves the reasons in the simulator's run-control word
// (g_SimRunControl.stopReason): bit 0 a stack error, bit 1 a watchdog overflow, bit 2 a MOVC that may have read a
// software breakpoint.
enum : int { kIceStopStackError = 1, kIceStopWatchdog = 2, kIceStopMovc = 4 };

struct IceDispatchTable {
    // A whole connect in place of the emulator link's own (IceConnectEmulator); empty in the program.
    int (*connect)() = nullptr;
    IceKind* t0 = nullptr;    // type 0: the E.V.-board printer-port emulator
    IceKind* t1 = nullptr;    // type 1: the older printer-port emulator
    IceKind* usb = nullptr;   // type 4: the USB emulator
};
extern IceDispatchTable g_IceDispatch;

// Installs a table (the defaults, all empty, for nullptr) and returns the one before. The kind in use becomes the new
// table's kind of the same type.
IceDispatchTable IceSetDispatchTable(const IceDispatchTable* table);
// Installs the kind of one type (0, 1 or 4; any other does nothing), which becomes the kind in use when that type
// is.
void IceInstallKind(int type, IceKind* kind);
// The kind of a type (0, 1 or 4) as installed, null for any other value or a kind not installed.
IceKind* IceKindOf(int type);
// Whether any kind is installed at all.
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
// The printer-port base in use (g_Ice.link.activePort), whatever the kind.
int IceGetUserPort();
void IceFinishReset();
void IceClearHardwareSlots();
void IceDisableWatchdogStop();
// Whether the kind in use keeps a trace (0 without one). It is the kind's own answer, asked even after a lost link.
int IceHasTraceBuffer();
// Whether the ROM of the kind in use holds code words at odd addresses only (IceKind::RomHoldsOddWordsOnly; 0
// without a kind), asked like the trace even after a lost link.
int IceRomHoldsOddWordsOnly();
// The instruction at a code address as the kind in use classifies it for its trace playback (IceKind::CallLengthAt,
// IsReturnAt; 0 without a kind). A question about the image, asked like the trace even after a lost link.
int IceCallLengthAt(int address);
int IceIsReturnInstructionAt(int address);
// The trace entries; without a table entry the pointer and the records read 0 and the counter 0.
int IceReadTracePointer();
void IceSetTracePointer(int position);
int IceReadTraceRecord();
uint32_t IceReadCycleCounter();
void IceEndStopReads();
int IceReadStopCounters(int* tracePointer, uint32_t* cycles);

void IceSendRegisterBreak(int mode, int high, int low);
