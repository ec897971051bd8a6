// The behaviour of each special register 0x80-0xFF: which cell a read or write reaches (the row's access
// function), what happens after a write (the row's post-write function, also run by the chip reset), and the
// reset keep mask, reset value and implemented bits. Peripherals that exist only as register side effects
// (multiplier, barrel shifter, bit reverser, A/D flags) live here; the ports keep their output latches here.
#pragma once

#include <array>
#include <cstdint>

#include "platform/run_state.h"
#include "sim/sim_state.h"

// Takes a pointer to the access code (which holds the register number on entry) and returns the cell to read
// or write; may change the code.
using SimAccessFn = uint32_t* (*)(uint32_t* code);
// Runs after a write (and at reset) with the register number.
using SimPostWriteFn = void (*)(uint32_t reg);

struct SimRegisterRow {
    uint8_t keepMask;      // bits that survive the chip reset
    uint8_t resetValue;    // added after the keep mask at reset
    uint8_t implemented;   // bits the register has
    SimAccessFn access;
    SimPostWriteFn postWrite;
};
// One row per register 0x80-0xFF (index = address - 0x80).
extern const std::array<SimRegisterRow, kSimRegisterCount> k_SimRegisterTable;

inline const SimRegisterRow& SimRegisterRowOf(uint32_t reg) { return k_SimRegisterTable[(reg - 0x80) & 0x7F]; }

// ---- holding cells and port state --------------------------------------------------------------------------------
struct SimSpecialState {
    uint32_t maskedHold = 0;      // a masked register's write: preloaded, merged by the post-write
    uint32_t portHold = 0;        // a port data register's write (P0-P7)
    uint32_t oscmHold = 0;        // OSCM's write: the clock's post-write takes the new value from here
    uint32_t readCopy = 0;        // the copy that a read of a masked register returns
    uint32_t viewMaskedHold = 0;  // the debugger's copies, so that its reads never touch the run's cells
    uint32_t viewPortHold = 0;
    uint32_t viewOscmHold = 0;
    uint32_t portHoldPort = 0;    // the port (0-7) whose data register the port holding cell belongs to
    uint32_t outputLatch[8] = {};  // per port: the last value written, absent pins as 1
    uint32_t lastModeWrite[16] = {};  // P0M-P7M (0-7), P0UR-P5UR (8-13): the last value written
};
extern SimSpecialState g_SimSpecial;

// The pin model: 64 pins (port x 8 + bit), each 0 floating, 1 pulled high, 2 pulled low, 4 driven high,
// 5 driven low.
constexpr int kSimPinCount = 64;
extern uint8_t g_SimPinStates[kSimPinCount];

// ---- services of the neighbouring simulator parts ------------------------------------------------------------
// Each may be left null; the register model then does only its own part of the work.
struct SimPeripheralHooks {
    // OSCM's post-write (the oscillator model). Without it OSCM simply takes the value written.
    void (*oscmPostWrite)() = nullptr;
    // The pin stimulus is told which bits of a port changed (a port or port-mode write).
    void (*portChanged)(int port, uint32_t changed) = nullptr;
    // Wakes the CPU from a halt (a P0 write in "H-Stop").
    void (*wakeUp)() = nullptr;
    // Wakes the LCD thread: 1 segments only, 0 a full refresh.
    void (*requestLcdRedraw)(int segmentsOnly) = nullptr;
    // Feeds the sound sampler (the D/A value times 2) while sound output is active.
    void (*soundSample)(uint32_t value) = nullptr;
};
extern SimPeripheralHooks g_SimPeripheralHooks;

// Pins of port n (0-8; a description value outside that range counts as 0 or 8) and the port's pin mask.
uint32_t SimPortPinCount(uint32_t port);
inline uint32_t SimPortPinMask(uint32_t port) { return (1u << SimPortPinCount(port)) - 1u; }

// ---- OSCM's row ---------------------------------------------------------------------------------------------------
// Inline, for the Go loop, which reaches OSCM without the table.
namespace sim_registers {

inline bool IsWrite(const uint32_t* code)
{
    return code == &g_SimCpu.writtenAddress;
}

inline bool IsView(const uint32_t* code)
{
    return code == &g_SimCpu.viewAddress;
}

// The copy of a register's cell that an access goes through: a write lands in `hold` (with `written`, the cell as
// the write starts from) for the post-write to take, a read in the read copy. The debugger's access goes through
// `viewHold` while a run is in progress; between runs it goes through `hold`, loaded with the cell, so that a value
// the debugger stores reaches the register's post-write as a program's write does.
inline uint32_t* HeldCopy(const uint32_t* code, uint32_t cell, uint32_t written, uint32_t& hold, uint32_t& viewHold)
{
    if (IsWrite(code)) {
        hold = written;
        return &hold;
    }
    if (IsView(code)) {
        uint32_t& copy = g_TargetBusy.load(std::memory_order_relaxed) ? viewHold : hold;
        copy = cell;
        return &copy;
    }
    g_SimSpecial.readCopy = cell;
    return &g_SimSpecial.readCopy;
}

}  // namespace sim_registers

inline uint32_t* SimAccessOscm(uint32_t* code)
{
    const uint32_t cell = g_SimRam[kRegOscm] & 0xFF;
    return sim_registers::HeldCopy(code, cell, cell, g_SimSpecial.oscmHold, g_SimSpecial.viewOscmHold);
}

// The oscillator model's post-write, or without one the value written.
inline void SimPostWriteOscm(uint32_t reg)
{
    if (g_SimPeripheralHooks.oscmPostWrite) {
        g_SimPeripheralHooks.oscmPostWrite();
        return;
    }
    g_SimRam[reg & 0xFF] = g_SimSpecial.oscmHold & 0xFF;
}

// merge: cell = (written & W) | ((cell | ~R) & ~W & 0xFF) with the chip's write and read masks of the register.
uint32_t SimMergeMasked(uint32_t reg, uint32_t cell, uint32_t written);

// Clears the holding cells, the mode-register history and the pins (part of the chip reset).
void SimResetSpecialState();

// The LCD RAM write rules (codes 0x100 and above, without the register link).
void SimAfterLcdRamWrite(uint32_t code);
