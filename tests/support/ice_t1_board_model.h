// The older printer-port emulator (type 1) as the port table sees it: the handshake answers on data 11, 10, 9 and
// 8; an emulation RAM behind two 12-bit address counters (both cleared by the first control 11 -> 3 after a 10;
// 1 -> 3 steps the low one, a later 11 -> 3 the high one); bytes latched through the mapped data bits (7 -> 6 the
// low byte, 5 -> 4 the high byte), which go into the RAM word at the counters when the counters were cleared in
// that sequence and into the instruction latch otherwise, at the closing 11 -> 10; a stream of words from control
// 11 -> 15 on (one word per 7 -> 6, 5 -> 4, 5 -> 7), with its clock check on status bit 5 with data 3; the
// verification's compare (status bit 3 with control 2 for the low byte, 0 for the high byte) and the parity of the
// counter on status bit 5 with data 3; and a halted chip that runs the
// latched instruction at control 8 (the spool) with its status bits: with data 2 bit 7 while it waits, bits 7 and 6
// once it has fetched, none after control 10. With data 0 and 1 the status shows the low and high half of the byte
// the chip last stored into the PC's low cell (one higher on core 0).
//
// The chip also runs a small scripted program: its PC is the PC cells (0xCF, 0xCE) as the host loads them; one
// instruction (control 11 -> 9) or a free run (control 14) goes from address to address (the next one, or where
// `jumps` sends it), a free run stopping at a word 0x0010 of the emulation RAM. A stopped chip shows 0x30 in status
// bits 4-7 with data 2 and leaves its PC plus one in the PC cells (at the interrupt vector, 8, the vector itself). With data 3 status bits 6-7 show the halt state
// (0xC0 halted, 0 asleep) and bit 5 is set, except while control 12 holds the reset line. The connection: with
// data 8 after control 3, bit 5 tells that the address latch holds; after a reset pulse (control 13) the status with
// data 2 is `syncStatus` until the first spool.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "support/ice_port_model.h"

class IceT1BoardModel : public IcePortModel {
public:
    explicit IceT1BoardModel(int base = 0x378) : base_(base) {}
    uint8_t Read(int port) override;
    void Write(int port, uint8_t value) override;

    // The emulation RAM (word per address), the chip's data memory and registers.
    std::map<uint32_t, uint16_t> codeRam;
    uint8_t ram[0x1000] = {};
    uint8_t a = 0;
    bool core0 = false;     // results read one higher
    // Counter pulses since the last clear, the same when the last low byte was latched, and the instructions the
    // chip ran, in order.
    long lowPulses = 0, highPulses = 0;
    long lowPulsesAtStrobe = 0, highPulsesAtStrobe = 0;
    std::vector<uint16_t> executed;
    // Faults: the spool stays at its fetch state, or never fetches; the streaming clock check fails; the low
    // counter steps twice when it leaves this address (once).
    bool stuckAtFetch = false;
    bool neverFetches = false;
    bool clockFault = false;
    long doubleStepAt = -1;
    // The connection: the latch does not hold; what the chip shows after its reset; cells that a write leaves.
    bool latchFault = false;
    uint8_t syncStatus = 0x10;
    std::set<int> fixedCells;
    // The status with data 3 under a control code, in place of the model's own (a reset line or clock that fails).
    std::map<int, uint8_t> data3Status;
    // The program: where an address goes next (else the next address), the stack pointer (0xDF) an address leaves,
    // the address at which the chip falls asleep for good, and the halt state.
    std::map<int, int> jumps;
    std::map<int, uint8_t> stackAfter;
    int hangAt = -1;
    uint8_t haltState = 0xC0;
    // A free run goes on for at most this many instructions; one that meets no breakpoint by then keeps running
    // until control 10 stops it, calling `whileRunning` at every status read meanwhile.
    int runSteps = 100000;
    std::function<void()> whileRunning;
    int Pc() const { return ram[0xCF] << 8 | ram[0xCE]; }

private:
    void Execute(uint16_t word);
    uint8_t Unmapped() const;
    uint16_t WordAtCounters() const;
    // One instruction of the program; false when the chip fell asleep.
    bool StepOnce();
    void Stop();

    int base_;
    uint8_t data_ = 0;
    uint8_t control_ = 10;
    bool armed_ = true;         // the next 11 -> 3 clears the counters
    bool clearedNow_ = false;   // they were cleared in this sequence
    bool strobed_ = false;      // a low byte was latched in this sequence
    bool downloading_ = false;  // streaming words from control 11 -> 15 on
    uint32_t download_ = 0;     // the word the stream writes next
    uint32_t low_ = 0, high_ = 0;
    uint32_t strobeAddress_ = 0;
    uint8_t latchLow_ = 0, latchHigh_ = 0;
    uint16_t instruction_ = 0;
    uint8_t spool_ = 0x80;
    uint8_t result_ = 0;
    bool stopped_ = false;
    bool running_ = false;
    bool resetPending_ = false;
    int pc_ = 0;
};
