/*
 * Turns slot, pass-count and reset requests into commands for the board or, for the USB emulator's
 * family 18, into calls through the hooks. The family table tells which slots a board has; with no
 * board both masks are 0, so the allocators find nothing to hand out. A full reset empties the
 * host's slot masks along with the board's, so that both sides agree on what is free.
 */
#include "ice/breaks/ice_break_board.h"

#include "ice/breaks/ice_break_policy.h"
#include "ice/breaks/ice_break_slots.h"
#include "ice/base/ice_dispatch.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/command/ice_t0_command.h"
#include "platform/run_state.h"

IceUsbBreakHooks g_IceUsbBreakHooks;

namespace {

constexpr int kCmdClearBreaks = 9;
constexpr int kCmdSlotAddress = 11;
constexpr int kCmdPassAddress = 13;
constexpr int kCmdSelectSlot = 25;
constexpr int kDisabledAddress = 0xFFFFFA;
constexpr int kFamilyUsb = 18;

bool UsbFamily()
{
    return g_Ice.Type() == kIceUsb && g_Ice.family == kFamilyUsb;
}

}  // namespace

bool IceBreakBoardAttached()
{
    return g_IceAttached && (g_Ice.Type() == kIcePrinterPort0 || g_Ice.Type() == kIceUsb);
}

unsigned long long IceFamilyRangeMask()
{
    if (!IceBreakBoardAttached() || g_Ice.family < 0 || g_Ice.family >= kIceFamilyCount)
        return 0;
    const IceFamilyRow& row = k_IceFamilyTable[g_Ice.family];
    // Each half passes through unsigned first, so a top bit set in rangeMask cannot spread into
    // slots 32 to 63.
    return static_cast<unsigned>(row.rangeMask) | static_cast<unsigned long long>(static_cast<unsigned>(row.rangeMask2))
                                                      << 32;
}

unsigned IceFamilyHwSlotMask()
{
    if (!IceBreakBoardAttached() || g_Ice.family < 0 || g_Ice.family >= kIceFamilyCount)
        return 0;
    return static_cast<unsigned>(k_IceFamilyTable[g_Ice.family].slotMask);
}

void IceSetHwBreakRange(int slot, int start, int end, int enable)
{
    if (UsbFamily()) {
        if (g_IceUsbBreakHooks.setRange)
            g_IceUsbBreakHooks.setRange(slot, start, end, enable);
        return;
    }
    if (g_IceBreakPolicy.rangeCapableEv)
        return;
    if (slot > 0) {
        IceT0SendCommand(kCmdSelectSlot, slot, kIceNoOperand, kIceNoOperand);
        IceT0SendAddress(kCmdSlotAddress, enable ? start : kDisabledAddress);
    } else {
        IceT0SendCommand(kCmdSelectSlot, 0xFF, kIceNoOperand, kIceNoOperand);
        IceT0SendAddress(kCmdSlotAddress, kDisabledAddress);
    }
}

void IceT0SetPassCounter(int address, int count)
{
    IceSetPassCounter(address, count);
    // The byte sent is the distance to 256: count 3 goes out as 253, and count 0 gives 256, which
    // the mask turns into 0.
    IceT0SendCommand(kCmdSelectSlot, 0, (256 - count) & 0xFF, kIceNoOperand);
    IceT0SendAddress(kCmdPassAddress, address);
}

void IceSetBreakPassCount(int count)
{
    // Works on the address last left in runTarget, so the line must have been scanned or
    // classified before. Count 5 is kept as 4 and sent as 252; 1, 0 and negative counts all give
    // 0.
    IceT0SetPassCounter(g_IceBreakPools.runTarget, count > 0 ? count - 1 : 0);
}

// With all at 0 the slot masks stay as they are. The break bytes in g_SourceRecords are not
// written here in either case.
void IceResetBreakHardware(int all)
{
    IceBreakPools& p = g_IceBreakPools;
    if (all)
        p.countedSlotMask = 0;
    if (UsbFamily()) {
        if (g_IceUsbBreakHooks.reset)
            g_IceUsbBreakHooks.reset(all);
    } else if (IceBreakBoardAttached()) {
        IceT0SendCommand(kCmdClearBreaks, all ? 2 : 0, kIceNoOperand, kIceNoOperand);
        if (all) {
            IceSetHwBreakRange(0, 0, 0, 0);
            IceT0SetPassCounter(0, 0);
        }
    }
    // The pools go with the board's slots; without a board none of them can be in use, and a pool left over from
    // an emulator that went away must not hold slots that no longer exist.
    if (all) {
        p.rangeSlotMask = 0;
        p.hwSlotMask = 0;
    }
}
