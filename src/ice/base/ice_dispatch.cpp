/*
 * Forwards the debugger's emulator operations to the installed kind whose type is in use. g_Ice
 * keeps both the type and a pointer to its kind, and a change to the table goes through IceUseKind
 * so that the two agree. Operations on the board get their kind from KindInUse, which gives none
 * once the link is lost, while questions about the kind itself read g_Ice.Kind() directly. Many
 * board operations also pass their result through IceUnlessLinkLost, to catch a link that broke
 * during the call.
 */
#include "ice/base/ice_dispatch.h"

#include "chip/program_image.h"
#include "ice/base/ice_kind.h"
#include "ice/base/ice_link_state.h"
#include "ice/base/ice_report.h"

IceDispatchTable g_IceDispatch;

IceDispatchTable IceSetDispatchTable(const IceDispatchTable* table)
{
    // A copy, so the caller can hand it back later to restore the old table.
    IceDispatchTable before = g_IceDispatch;
    g_IceDispatch = table ? *table : IceDispatchTable{};
    // The kind in use is the new table's kind of the same type, never one of the table that was replaced.
    IceUseKind(g_Ice.Type());
    return before;
}

void IceUseKind(int type)
{
    // The type is stored even when no kind is installed for it; a later IceInstallKind for that
    // type then brings the kind into use.
    g_Ice.type_ = type;
    g_Ice.kind_ = IceKindOf(type);
}

IceKind* IceKindOf(int type)
{
    switch (type) {
    case kIcePrinterPort0:
        return g_IceDispatch.t0;
    case kIcePrinterPort1:
        return g_IceDispatch.t1;
    case kIceUsb:
        return g_IceDispatch.usb;
    default:
        return nullptr;
    }
}

void IceInstallKind(int type, IceKind* kind)
{
    switch (type) {
    case kIcePrinterPort0:
        g_IceDispatch.t0 = kind;
        break;
    case kIcePrinterPort1:
        g_IceDispatch.t1 = kind;
        break;
    case kIceUsb:
        g_IceDispatch.usb = kind;
        break;
    default:
        // An unknown type changes nothing, so the kind in use need not be looked up again.
        return;
    }
    // Looks the current type up again, since its entry may be the one just replaced; otherwise the
    // pointer stays the same.
    IceUseKind(g_Ice.Type());
}

bool IceDispatchInstalled()
{
    // A connect routine of its own counts as installed, even with no kind in the table.
    return g_IceDispatch.connect || g_IceDispatch.t0 || g_IceDispatch.t1 || g_IceDispatch.usb;
}

namespace {
// The kind in use, or null when none is. After a lost link the connection is over: every operation does nothing
// until the user's Reset connects again, so that one lost board costs one message and not one per byte a window
// wants.
IceKind* KindInUse()
{
    return IceLinkLost() ? nullptr : g_Ice.Kind();
}

// The shared path of the operations without arguments or result. The member pointer selects the
// routine, and the call reaches the attached kind's own version of it.
void Run(void (IceKind::*routine)())
{
    if (IceKind* kind = KindInUse()) {
        (kind->*routine)();
        // Called only for its effect: it clears g_IceAttached when the routine lost the link.
        IceUnlessLinkLost(0, 0);
    }
}
}  // namespace

int IceUnlessLinkLost(int result, int failed)
{
    if (!IceLinkLost())
        return result;
    // Cleared after the operation has ended, so a flag the operation set on its way out does not
    // stand.
    g_IceAttached = 0;
    return failed;
}

int IceDownloadCodeImage()
{
    IceKind* kind = KindInUse();
    // The kind's call is an argument and so finishes before IceUnlessLinkLost tests the link; a
    // fault during the download therefore turns its result into 0.
    return kind ? IceUnlessLinkLost(kind->DownloadCodeImage(), 0) : 0;
}

void IceStepInto() { Run(&IceKind::StepInto); }
void IceStepOver() { Run(&IceKind::StepOver); }
void IceStepOut() { Run(&IceKind::StepOut); }
void IceGo() { Run(&IceKind::Go); }
void IceRunToCursor() { Run(&IceKind::RunToCursor); }
void IceFinishReset() { Run(&IceKind::FinishReset); }
void IceClearHardwareSlots() { Run(&IceKind::ClearHardwareSlots); }
void IceDisableWatchdogStop() { Run(&IceKind::DisableWatchdogStop); }

int IceReadRamByte(int address)
{
    // Tested apart from KindInUse, whose null would not tell the two cases apart: a lost link
    // gives -1, no kind gives 0.
    if (IceLinkLost())
        return kIceReadFailed;
    IceKind* kind = KindInUse();
    return kind ? IceUnlessLinkLost(kind->ReadRamByte(address), kIceReadFailed) : 0;
}

int IceReadRamBlock(int address, int count)
{
    IceKind* kind = KindInUse();
    return kind ? IceUnlessLinkLost(kind->ReadRamBlock(address, count), 0) : 0;
}

int IceWriteRamByte(int address, int value)
{
    // As with reads, the two cases differ: a lost link answers 0, a missing kind answers the type.
    if (IceLinkLost())
        return 0;
    IceKind* kind = KindInUse();
    return kind ? IceUnlessLinkLost(kind->WriteRamByte(address, value), 0) : g_Ice.Type();
}

int IceWriteCodeWord(int address, int word)
{
    if (IceLinkLost())
        return 0;
    IceKind* kind = KindInUse();
    return kind ? IceUnlessLinkLost(kind->WriteCodeWord(address, word), 0) : g_Ice.Type();
}

int IceWriteBreakOrCodeWord(int address, int flag)
{
    IceKind* kind = KindInUse();
    if (!kind)
        return 0;
    // Clearing a breakpoint writes back the low 16 bits of the image's word, so the image must
    // still hold the original instruction.
    const int word = flag ? kIceSoftwareBreakWord : static_cast<int>(ImgGetCodeWord(address) & 0xFFFF);
    return IceUnlessLinkLost(kind->WriteCodeWord(address, word), 0);
}

int IceGetUserPort()
{
    return g_Ice.link.activePort;
}

int IceHasTraceBuffer()
{
    // Asks g_Ice directly rather than KindInUse, because the answer needs no working link.
    IceKind* kind = g_Ice.Kind();
    return kind ? kind->HasTraceBuffer() : 0;
}

int IceRomHoldsOddWordsOnly()
{
    IceKind* kind = g_Ice.Kind();
    return kind ? kind->RomHoldsOddWordsOnly() : 0;
}

int IceCallLengthAt(int address)
{
    IceKind* kind = g_Ice.Kind();
    return kind ? kind->CallLengthAt(address) : 0;
}

int IceIsReturnInstructionAt(int address)
{
    IceKind* kind = g_Ice.Kind();
    return kind ? kind->IsReturnAt(address) : 0;
}

int IceReadTracePointer()
{
    // The trace and counter reads hand on the kind's answer as it is; 0 also stands for no kind or
    // a link already lost.
    IceKind* kind = KindInUse();
    return kind ? kind->ReadTracePointer() : 0;
}

void IceSetTracePointer(int position)
{
    if (IceKind* kind = KindInUse())
        kind->SetTracePointer(position);
}

int IceReadTraceRecord()
{
    IceKind* kind = KindInUse();
    return kind ? kind->ReadTraceRecord() : 0;
}

uint32_t IceReadCycleCounter()
{
    IceKind* kind = KindInUse();
    return kind ? kind->ReadCycleCounter() : 0;
}

void IceEndStopReads() { Run(&IceKind::EndStopReads); }

int IceReadStopCounters(int* tracePointer, uint32_t* cycles)
{
    IceKind* kind = KindInUse();
    // Without a kind the answer is 0 and neither output is written, so callers must test the
    // result before using them.
    return kind ? kind->ReadStopCounters(tracePointer, cycles) : 0;
}

void IceSendRegisterBreak(int mode, int high, int low)
{
    if (IceKind* kind = KindInUse())
        kind->SendRegisterBreak(mode, high, low);
}
