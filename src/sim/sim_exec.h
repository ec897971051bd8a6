// Instruction execution: one 16-bit program word at the PC per call. The opcode is the word's high byte and
// k_SimOpcodeHandlers maps it to its handler. Handlers reach data only through SimMapRamAddress, record what undo
// needs before they change anything, update PFLAG, advance the PC and count one clock tick per machine cycle.
// Interrupt entry, the hardware stack and the debug pseudo-instructions sit beside them. The instructions
// themselves are written once, in sim_instructions.h; the handlers here are their instances that call the
// neighbouring parts through g_SimExecHooks (Go's loop has its own instances, sim_run.cpp).
//
// Hot path of one word: fetch (one bounds test), one indirect call, the inline RAM mapping for plain cells, and a
// null test for each service of the neighbouring parts that is not installed. No allocation, lock or virtual call.
//
// A handler that raises a hard error changes nothing else (no record, no tick, no half-written state), except a
// return on an empty stack: it completes without its pop and leaves the PC on itself. A fetch beyond the image
// executes nothing and asks the run to stop; the run's end then reports the address as having no code.
#pragma once

#include <array>
#include <cstdint>

#include "platform/run_state.h"
#include "sim/sim_state.h"

// ---- the opcode map ----------------------------------------------------------------------------------------------
// A handler gets the program word that was fetched at the PC.
using SimOpcodeHandler = void (*)(uint32_t word);
constexpr int kSimOpcodeCount = 256;
// Indexed by word >> 8. Every entry holds a handler at all times (SimInvalidOpcode where no instruction is).
extern std::array<SimOpcodeHandler, kSimOpcodeCount> k_SimOpcodeHandlers;

// Sets all 256 entries to SimInvalidOpcode, then lets the selected chip's instruction set (g_ChipRecord's family)
// fill the map and install the chip hooks. A chip without an instruction set leaves every entry invalid.
void SimResetOpcodeMap();

// The chip hooks, installed together with the opcode map.
struct SimChipHooks {
    void (*reset)() = nullptr;                  // SimResetRegisters
    void (*enterInterrupt)() = nullptr;         // SimEnterInterrupt
    int (*isInterruptPending)() = nullptr;      // SimIsInterruptPending
    void (*undo)(uint32_t word) = nullptr;      // the trace's undo of one instruction
};
extern SimChipHooks g_SimChipHooks;

// Where XCH and B0XCH keep the old A in their trace record's saved value, above the cell (bits 0-7) and a port's
// latch (bits 8-15).
constexpr uint32_t kSimTraceExchangeShift = 16;

// Services of the neighbouring simulator parts that execution calls into (what it asks of the debugger goes to the
// host, sim_host.h). Each may be left null: execution then does only its own part (a cycle is only counted, nothing
// is traced, no output is produced).
struct SimExecHooks {
    // One machine cycle of the clock model, which counts g_SimCpu.cycleCount itself.
    void (*clockTick)() = nullptr;
    // The trace: a normal record with the value undo needs; the write instructions' record of the old cell
    // (g_SimCpu.currentCell, with the port state when g_SimCpu.portWriteFlag is set, and `extra` added); a
    // special record.
    void (*traceAppendStep)(uint32_t saved) = nullptr;
    void (*traceSaveCell)(uint32_t extra) = nullptr;
    void (*traceAppendSpecial)(uint32_t word0, uint32_t word1, uint32_t kind) = nullptr;
    // Marks the record just appended (the pushed return address) as an interrupt entry.
    void (*traceMarkInterruptEntry)() = nullptr;
    // The debug output of the pseudo-instructions 0x0011-0x0014: mode, argument block address, target.
    void (*debugOutput)(int mode, uint32_t address, uint32_t target) = nullptr;
    // The trace's undo routine, installed as g_SimChipHooks.undo when the map is filled.
    void (*undoInstruction)(uint32_t word) = nullptr;
};
extern SimExecHooks g_SimExecHooks;

// Set while Go runs: the host's RAM-access ring is not fed.
extern int g_SimGoFlag;

// Encoded addresses of the RAM-access ring.
constexpr uint32_t kSimRingRomBase = 0x20000000;
constexpr uint32_t kSimRingBitBase = 0x40000000;

// ---- executing ---------------------------------------------------------------------------------------------------
// Executes the word at the PC. A PC beyond the image runs nothing and sets g_StopRequest.
inline void SimExecuteInstruction()
{
    const uint32_t pc = g_SimCpu.pc;
    if (pc >= kCodeAddressCount) {
        g_StopRequest.store(1, std::memory_order_relaxed);
        return;
    }
    const uint32_t word = g_CodeWords[pc];
    k_SimOpcodeHandlers[word >> 8](word);
}

// The register that B0MOV M,#I writes: 0x80 + (opcode & 7), L..RBANK.
inline uint32_t SimB0MovRegister(uint32_t word)
{
    return 0x80 + ((word >> 8) & 7);
}

// The hardware stack. Push: 1 pushed; 0 the stack was full (the wide core has written the entry all the same).
// Pop: the address, or -1 after an underflow of the standard core (hard error 1).
int SimPushReturnAddress(uint32_t address);
int32_t SimPopReturnAddress();
// Depth of the stack from STKP: its low 3 bits on the wide core, else its low 4 bits.
uint32_t SimStackDepth();

// Interrupts: pending when GIE (STKP bit 7) is set and INTRQ & INTEN & INTRQ's write mask is not 0. Entry pushes
// the PC, clears GIE and goes to 8 (6 when the vector-6 flag is set), three cycles; a full stack is hard error 2.
int SimIsInterruptPending();
void SimEnterInterrupt();

// SLEEP and wake-up. One cycle of a halted CPU: the event flag cleared, one tick; a tick that raised a request or
// fired the watchdog, or a pending port wake-up, wakes the CPU (run state "Run .." again unless the trace is being
// replayed).
void SimHaltStep();
// Leaves the halt: OSCM's stop bits cleared (with the chip's masks: from slow mode bits 3-4, and bit 1 when the
// high clock was stopped; otherwise bits 1-4; without masks bits 1-3), then the clock re-selected.
void SimWakeUp();
// 1 when a port pin that can wake the CPU reads 0 (P0; on the wide core P0-P2); output pins count as 1.
int SimPortWakeUpPending();

// The debug pseudo-instructions behind a NOP word: 0 when the word was a debug output block's marker (the PC is
// left on the block's JMP) or a queued simulator command (the PC is left on the next word), 1 for a plain NOP.
int SimDoDebugNop();

// ---- the handlers ------------------------------------------------------------------------------------------------
void SimInvalidOpcode(uint32_t word);  // hard error 9
void SimOpNop(uint32_t word);
void SimOpSmov(uint32_t word);
void SimOpB0Xch(uint32_t word);
void SimOpB0Add(uint32_t word);
void SimOpPush(uint32_t word);
void SimOpPop(uint32_t word);
void SimOpCmprsAI(uint32_t word);
void SimOpCmprsAM(uint32_t word);
void SimOpRrc(uint32_t word);
void SimOpRrcm(uint32_t word);
void SimOpRlc(uint32_t word);
void SimOpRlcm(uint32_t word);
void SimOpDaa(uint32_t word);
void SimOpMovc(uint32_t word);
void SimOpRet(uint32_t word);
void SimOpReti(uint32_t word);
void SimOpAdcAM(uint32_t word);
void SimOpAdcMA(uint32_t word);
void SimOpAddAM(uint32_t word);
void SimOpAddMA(uint32_t word);
void SimOpAddAI(uint32_t word);
void SimOpIncs(uint32_t word);
void SimOpIncms(uint32_t word);
void SimOpSwap(uint32_t word);
void SimOpOrAM(uint32_t word);
void SimOpOrMA(uint32_t word);
void SimOpOrAI(uint32_t word);
void SimOpXorAM(uint32_t word);
void SimOpXorMA(uint32_t word);
void SimOpXorAI(uint32_t word);
void SimOpMovAM(uint32_t word);
void SimOpMovMA(uint32_t word);
void SimOpSbcAM(uint32_t word);
void SimOpSbcMA(uint32_t word);
void SimOpSubAM(uint32_t word);
void SimOpSubMA(uint32_t word);
void SimOpSubAI(uint32_t word);
void SimOpDecs(uint32_t word);
void SimOpDecms(uint32_t word);
void SimOpSwapm(uint32_t word);
void SimOpAndAM(uint32_t word);
void SimOpAndMA(uint32_t word);
void SimOpAndAI(uint32_t word);
void SimOpClr(uint32_t word);
void SimOpXch(uint32_t word);
void SimOpMovAI(uint32_t word);
void SimOpB0MovAM(uint32_t word);
void SimOpB0MovMA(uint32_t word);
void SimOpB0MovMI(uint32_t word);
void SimOpMul(uint32_t word);
void SimOpSjmp(uint32_t word);
void SimOpScall(uint32_t word);
void SimOpRetlw(uint32_t word);
void SimOpBclr(uint32_t word);
void SimOpBset(uint32_t word);
void SimOpBts0(uint32_t word);
void SimOpBts1(uint32_t word);
void SimOpB0Bclr(uint32_t word);
void SimOpB0Bset(uint32_t word);
void SimOpB0Bts0(uint32_t word);
void SimOpB0Bts1(uint32_t word);
void SimOpJmp(uint32_t word);
void SimOpCall(uint32_t word);
