// The board's side of the breakpoint slots: programming a range slot, the pass counter of the single-address slot,
// and the emptying of the board's break state. Commands reach the board only while an emulator is attached; the
// bookkeeping in g_IceBreakPools and the break bytes are kept whether one is or not.
#pragma once

// Which board answers the slots: 0 none, else the type in use (0 or 4) of the attached emulator.
bool IceBreakBoardAttached();
// The slot masks of the attached board's family (0 without a board).
unsigned long long IceFamilyRangeMask();
unsigned IceFamilyHwSlotMask();

// Slot > 0: command 25 (slot), then command 11 with the start address (0xFFFFFA when disabled), low byte first;
// the end address stays on the host. Slot 0: command 25 (0xFF) and command 11 (0xFA, 0xFF, 0xFF). A range-capable
// E.V. gets nothing; the USB emulator's family 18 its own routine.
void IceSetHwBreakRange(int slot, int start, int end, int enable);
// The single-address slot's pass counter: kept for the stop checks, then command 25 (0, 256 - count) and command 13
// with the address.
void IceT0SetPassCounter(int address, int count);

// What the USB emulator's family 18 does in place of the type-0 commands; empty: nothing.
struct IceUsbBreakHooks {
    void (*setRange)(int slot, int start, int end, int enable) = nullptr;
    void (*reset)(int all) = nullptr;
};
extern IceUsbBreakHooks g_IceUsbBreakHooks;
