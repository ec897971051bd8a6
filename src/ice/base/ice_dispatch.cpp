#include "ice/base/ice_dispatch.h"

#include "chip/program_image.h"
#include "ice/base/ice_link_state.h"
#include "ice/base/ice_report.h"

int g_IceDetectedType = -1;
IceDispatchTable g_IceDispatch;

IceDispatchTable IceSetDispatchTable(const IceDispatchTable* table)
{
    IceDispatchTable before = g_IceDispatch;
    g_IceDispatch = table ? *table : IceDispatchTable{};
    return before;
}

IceDispatchRow* IceDispatchRowOf(int type)
{
    switch (type) {
    case kIcePrinterPort0:
        return &g_IceDispatch.t0;
    case kIcePrinterPort1:
        return &g_IceDispatch.t1;
    case kIceUsb:
        return &g_IceDispatch.usb;
    default:
        return nullptr;
    }
}

bool IceDispatchInstalled()
{
    if (g_IceDispatch.connect)
        return true;
    for (const IceDispatchRow* row : {&g_IceDispatch.t0, &g_IceDispatch.t1, &g_IceDispatch.usb})
        if (row->initialise)
            return true;
    return false;
}

namespace {
// The entry of the kind in use, or null when that kind has none (or no kind is in use). After a lost link the
// connection is over: every operation does nothing until the user's Reset connects again, so that one lost board
// costs one message and not one per byte a window wants.
template <typename Entry>
Entry EntryOf(Entry IceDispatchRow::*member)
{
    if (IceLinkLost())
        return nullptr;
    const IceDispatchRow* row = IceDispatchRowOf(g_Ice.type);
    return row ? row->*member : nullptr;
}

void Run(void (*IceDispatchRow::*member)())
{
    if (auto routine = EntryOf(member)) {
        routine();
        IceUnlessLinkLost(0, 0);
    }
}
}  // namespace

int IceUnlessLinkLost(int result, int failed)
{
    if (!IceLinkLost())
        return result;
    g_IceAttached = 0;
    return failed;
}

int IceDownloadCodeImage()
{
    auto entry = EntryOf(&IceDispatchRow::downloadCodeImage);
    return entry ? IceUnlessLinkLost(entry(), 0) : 0;
}

void IceStepInto() { Run(&IceDispatchRow::stepInto); }
void IceStepOver() { Run(&IceDispatchRow::stepOver); }
void IceStepOut() { Run(&IceDispatchRow::stepOut); }
void IceGo() { Run(&IceDispatchRow::go); }
void IceRunToCursor() { Run(&IceDispatchRow::runToCursor); }
void IceFinishReset() { Run(&IceDispatchRow::finishReset); }
void IceClearHardwareSlots() { Run(&IceDispatchRow::clearHardwareSlots); }
void IceDisableWatchdogStop() { Run(&IceDispatchRow::disableWatchdogStop); }

int IceReadRamByte(int address)
{
    if (IceLinkLost())
        return kIceReadFailed;
    auto entry = EntryOf(&IceDispatchRow::readRamByte);
    return entry ? IceUnlessLinkLost(entry(address), kIceReadFailed) : 0;
}

int IceReadRamBlock(int address, int count)
{
    auto entry = EntryOf(&IceDispatchRow::readRamBlock);
    return entry ? IceUnlessLinkLost(entry(address, count), 0) : 0;
}

int IceWriteRamByte(int address, int value)
{
    if (IceLinkLost())
        return 0;
    auto entry = EntryOf(&IceDispatchRow::writeRamByte);
    return entry ? IceUnlessLinkLost(entry(address, value), 0) : g_Ice.type;
}

int IceWriteCodeWord(int address, int word)
{
    if (IceLinkLost())
        return 0;
    auto entry = EntryOf(&IceDispatchRow::writeCodeWord);
    return entry ? IceUnlessLinkLost(entry(address, word), 0) : g_Ice.type;
}

int IceWriteBreakOrCodeWord(int address, int flag)
{
    auto entry = EntryOf(&IceDispatchRow::writeCodeWord);
    if (!entry)
        return 0;
    const int word = flag ? kIceSoftwareBreakWord : static_cast<int>(ImgGetCodeWord(address) & 0xFFFF);
    return IceUnlessLinkLost(entry(address, word), 0);
}

int IceDownloadFile(int option)
{
    auto entry = EntryOf(&IceDispatchRow::downloadFile);
    return entry ? IceUnlessLinkLost(entry(option), 0) : 0;
}

int IceGetUserPort()
{
    return g_IceActivePort;
}

int IceStopFlags()
{
    auto entry = EntryOf(&IceDispatchRow::stopFlags);
    return entry ? entry() : 0;
}

int IceReadTracePointer()
{
    auto entry = EntryOf(&IceDispatchRow::readTracePointer);
    return entry ? entry() : 0;
}

void IceSetTracePointer(int position)
{
    if (auto entry = EntryOf(&IceDispatchRow::setTracePointer))
        entry(position);
}

int IceReadTraceRecord()
{
    auto entry = EntryOf(&IceDispatchRow::readTraceRecord);
    return entry ? entry() : 0;
}

uint32_t IceReadCycleCounter()
{
    auto entry = EntryOf(&IceDispatchRow::readCycleCounter);
    return entry ? entry() : 0;
}

void IceEndStopReads() { Run(&IceDispatchRow::endStopReads); }

int IceReadStopCounters(int* tracePointer, uint32_t* cycles)
{
    auto entry = EntryOf(&IceDispatchRow::readStopCounters);
    return entry ? entry(tracePointer, cycles) : 0;
}

void IceSendRegisterBreak(int mode, int high, int low)
{
    if (auto entry = EntryOf(&IceDispatchRow::sendRegisterBreak))
        entry(mode, high, low);
}
