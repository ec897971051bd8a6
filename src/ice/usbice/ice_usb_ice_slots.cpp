// The USB emulator's hardware break slots. Seven emulator slots, each programmed with the stream command 22, 3,
// slot | 0x40, enable, address high, address low. On the 0x2840 chips without the kept status bits the emulator slot
// is allocated from a table that remembers which slot holds which address, so that the slot that stopped the
// target can be found again from the PC.
#include "ice/breaks/ice_break_slots.h"
#include "ice/base/ice_link_state.h"
#include "ice/base/ice_dispatch.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/base/ice_report.h"
#include "ice/usbice/ice_usb_ice.h"
#include "ice/usbice/ice_usb_ice_ops.h"
#include "ice/board/ice_t0_run_host.h"
#include "platform/run_state.h"

namespace {

constexpr int kSlotCommand = 0x40;

void SendSlot(int emulatorSlot, int enable, int address)
{
    for (int b : {22, 3, emulatorSlot | kSlotCommand, enable ? 1 : 0, (address >> 8) & 0xFF, address & 0xFF})
        IceUsbPutByte(static_cast<uint8_t>(b));
    IceUsbFlushPacket();
}

int FirstFreeOtherThanCurrent()
{
    for (int i = 0; i < kIceUsbSlots; ++i)
        if (g_IceUsb.slots.slots[i].address == kIceUsbSlotFree && i != g_IceUsb.slots.current)
            return i;
    return -1;
}

// The emulator slot for a slot of the breakpoint layer, from the table.
int AllocateSlot(int slot, int address, int enable)
{
    IceUsbSlotTable& t = g_IceUsb.slots;
    const int pc = ice_run::Pc();
    int chosen = -1;
    if (enable) {
        if (address != 0 && address == pc) {
            for (int i = 0; i < kIceUsbSlots && chosen < 0; ++i)
                if (t.slots[i].state == kIceUsbSlotFreeAtPc)
                    chosen = i;
            if (chosen < 0)
                chosen = FirstFreeOtherThanCurrent();
            if (chosen >= 0)
                t.current = chosen;
        } else if (address == 0 && pc == 0) {
            chosen = t.spare;
        } else {
            chosen = FirstFreeOtherThanCurrent();
        }
        if (chosen >= 0) {
            t.slots[chosen].address = static_cast<uint32_t>(address);
            t.slots[chosen].state = kIceUsbSlotUsed;
        }
    } else {
        for (int i = 0; i < kIceUsbSlots && chosen < 0; ++i)
            if (t.slots[i].address == static_cast<uint32_t>(address))
                chosen = i;
        if (chosen >= 0) {
            t.slots[chosen].state = address == pc ? kIceUsbSlotFreeAtPc : kIceUsbSlotFree;
            t.slots[chosen].address = kIceUsbSlotFree;
        }
    }
    return chosen >= 0 ? chosen : slot - 1;
}

}  // namespace

void IceUsbClearSlotTable()
{
    g_IceUsb.slots = IceUsbSlotTable{};
}

bool IceUsbSlotsAllocated()
{
    return (static_cast<uint32_t>(g_IceUsb.evChipId) & 0xFFF0) == 0x2840 && g_IceUsb.keptStatus == 0;
}

void IceUsbProgramBreakSlot(int slot, int address, int enable)
{
    if (slot < 0 || slot > kIceUsbSlots)
        return;
    if (slot == 0) {
        for (int i = 0; i < kIceUsbSlots; ++i)
            SendSlot(i, 0, 0);
        if (IceUsbSlotsAllocated()) {
            const int spare = FirstFreeOtherThanCurrent();
            if (spare >= 0) {
                g_IceUsb.slots.current = spare;
                g_IceUsb.slots.spare = spare;
                g_IceUsb.slots.slots[spare].address = kIceUsbSlotFree;
                SendSlot(spare, enable, address);
            }
        }
        return;
    }
    const int emulatorSlot = IceUsbSlotsAllocated() ? AllocateSlot(slot, address, enable) : slot - 1;
    SendSlot(emulatorSlot, enable, address);
}

void IceUsbSetBreak(int address, int enable) { IceUsbProgramBreakSlot(1, address, enable); }

// The end of a range is not programmed: the emulator breaks at the range's start.
void IceUsbSetRangeBreak(int start, int, int enable) { IceUsbProgramBreakSlot(1, start, enable); }

void IceUsbSetHwBreak(int slot, int address, int enable)
{
    if (slot == 0)
        IceUsbProgramBreakSlot(0, 0, 0);
    else
        IceUsbProgramBreakSlot(slot + 1, address, enable);
}

void IceUsbResetBreaks(int flag)
{
    if (!g_IceAttached || g_Ice.Type() != kIceUsb || !flag)
        return;
    g_IceBreakPools.rangeSlotMask = 0;
    IceUsbSetHwBreak(0, 0, 0);
    g_IceBreakPools.hwSlotMask = 0;
    IceSetPassCounter(0, 0);
}
