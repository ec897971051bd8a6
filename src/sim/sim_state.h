// The simulator's machine state: the simulated data memory (g_SimRam, carved in the program image), the CPU's
// scalar state, the clock state that the special registers configure, the chip's per-register masks, the fixed
// pointers into the special registers, the mapping of a data address to its cell, the write tail's side-effect
// dispatch, the chip reset, the error types with their texts, and the WARNING rules of the soft errors.
//
// Hot path: the instruction handlers reach data only through SimMapRamAddress. Plain RAM (bank 0 below 0x80 and
// the other banks from 0x100, both below RamSize, with the register link down) is resolved inline; everything
// else, and only that, takes a call. Nothing here allocates, locks or calls through a virtual function.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "chip/register_model.h"
#include "platform/run_state.h"

// ---- the emulator link ------------------------------------------------------------------------------------------
// What the simulator asks of the emulator link: the bit-serial register link to the target hardware (up while
// g_CommLinkUp is set; the simulator then reads most special registers and RAM above 0x0F from the hardware and
// writes them back after each write) and the emulator's run to a source line. The emulator link provides the
// routines and the start-up wiring installs them here. Each may be left null: a read then takes the cell as it
// stands, a write, resync or send does nothing, a receive gives 0, and no emulator run takes place.
struct SimEmulatorLink {
    uint32_t* (*readRegister)(uint32_t address) = nullptr;   // the refreshed cell of a data address
    uint32_t* (*writeRegister)(uint32_t address) = nullptr;  // writes the cell to the hardware
    void (*resync)() = nullptr;
    void (*sendByte)(uint8_t byte) = nullptr;
    uint8_t (*receiveByte)() = nullptr;
    void (*runToSourceLine)() = nullptr;  // runs the emulator until its PC reaches a line (or a stop)
};
extern SimEmulatorLink g_SimEmulatorLink;
// The link's status bytes that the chip reset reads.
extern uint8_t g_CommLinkStatus[2];

// ---- access codes --------------------------------------------------------------------------------------------------
// SimMapRamAddress leaves in *code what the write tail needs: a special register 0x80-0xFF (its post-write runs),
// kSimCodeNoEffect, kSimCodePcWritten, or an LCD RAM address (0x100 and above).
constexpr uint32_t kSimCodeNoEffect = 256;   // a plain cell: nothing runs after the write
constexpr uint32_t kSimCodePcWritten = 257;  // PCL/PCH were written: the PC is rebuilt from them
constexpr uint32_t kSimCodeOscm = 0xCA;      // 202: OSCM, whose post-write costs one extra cycle

// ---- data addresses of the special registers -----------------------------------------------------------------
enum SimRegisterAddress : uint32_t {
    kRegL = 0x80, kRegH = 0x81, kRegR = 0x82, kRegZ = 0x83, kRegY = 0x84, kRegX = 0x85,
    kRegPflag = 0x86, kRegRbank = 0x87,
    kRegZs = 0x88, kRegYs = 0x89, kRegXs = 0x8A, kRegRate = 0x8B, kRegZ1 = 0x8C, kRegY1 = 0x8D, kRegX1 = 0x8E,
    kRegBitsel = 0x8F, kRegZm = 0x94, kRegYm = 0x95, kRegXm = 0x96, kRegPlayf = 0x97, kRegScnt = 0x98,
    kRegPdh = 0x9B, kRegPdl = 0x9C, kRegMua = 0x9D, kRegMub = 0x9E,
    kRegSsh = 0xA0, kRegSsl = 0xA1, kRegSsc = 0xA2, kRegSsd = 0xA3, kRegRev = 0xA7,
    kRegDam = 0xB0, kRegAdm = 0xB1, kRegAdb = 0xB2, kRegAdr = 0xB3, kRegSiom = 0xB4,
    kRegP0m = 0xC0, kRegP3m = 0xC3, kRegP7m = 0xC7,
    kRegIntrq = 0xC8, kRegInten = 0xC9, kRegOscm = 0xCA, kRegLcdm = 0xCB, kRegTc0r = 0xCD,
    kRegPcl = 0xCE, kRegPch = 0xCF, kRegP0 = 0xD0,
    kRegT0m = 0xD8, kRegT0c = 0xD9, kRegTc0m = 0xDA, kRegTc0c = 0xDB, kRegTc1m = 0xDC, kRegTc1c = 0xDD,
    kRegTc1r = 0xDE, kRegStkp = 0xDF, kRegP0ur = 0xE0, kRegE5 = 0xE5, kRegAtHl = 0xE6, kRegAtYz = 0xE7,
    kRegStackHigh = 0xE8, kRegStack = 0xF0,
};

// PFLAG bits.
constexpr uint32_t kFlagZ = 0x01;
constexpr uint32_t kFlagDc = 0x02;
constexpr uint32_t kFlagC = 0x04;
constexpr uint32_t kFlagAlwaysOne = 0x08;
// STKP bit 7: global interrupt enable.
constexpr uint32_t kStkpGie = 0x80;

// ---- the CPU's scalar state ------------------------------------------------------------------------------------
struct SimCpuState {
    uint32_t a = 0;                 // accumulator (8 bits used)
    uint32_t pc = 0;                // program counter: 16 bits on the standard core, 18 on the wide core
    uint32_t previousPc = 0;        // PC before the current instruction
    uint32_t bankOffset = 0;        // (RBANK & g_ChipRegisterModel.ramBankMask) << 8, added to bank-relative operands
    uint32_t jumpPageBase = 0;      // (PFLAG & g_ChipRegisterModel.romPageBits) << 10, added to JMP and CALL targets
    uint32_t cycleCount = 0;        // machine cycles since reset
    uint32_t scratchCell = 0;       // the cell of an unmapped address (reads 0, writes vanish)
    uint32_t effectiveAddress = 0;  // data address of the current instruction's memory operand
    uint32_t writtenAddress = 0;    // access code of the current instruction's write (see the codes above)
    uint32_t* currentCell = nullptr;  // the cell that the current instruction writes
    uint32_t portWriteFlag = 0;     // the current write reached a port or port-mode register
    uint32_t readAddress = 0;       // access code of an instruction's read (no side effect is run for it)
    uint32_t viewAddress = 0;       // access code of the debugger's reads and writes
};
extern SimCpuState g_SimCpu;

inline uint32_t SimReadMaskOf(uint32_t reg) { return RegisterReadMask[(reg - 0x80) & 0x7F]; }
inline uint32_t SimWriteMaskOf(uint32_t reg) { return RegisterWriteMask[(reg - 0x80) & 0x7F]; }

// ---- fixed pointers into the special registers ---------------------------------------------------------------
struct SimRegisterPointers {
    uint32_t* pflag = nullptr;   // 0x86
    uint32_t* stkp = nullptr;    // 0xDF
    uint32_t* intrq = nullptr;   // 0xC8
    uint32_t* inten = nullptr;   // 0xC9
    uint32_t* pcl = nullptr;     // 0xCE
    uint32_t* pch = nullptr;     // 0xCF
    uint32_t* tc0r = nullptr;    // 0xCD, also the wide core's third PC byte
    uint32_t* t0c = nullptr;     // 0xD9
    uint32_t* tc0c = nullptr;    // 0xDB
    uint32_t* tc1c = nullptr;    // 0xDD
    uint32_t* tc1r = nullptr;    // 0xDE
    uint32_t* l = nullptr;       // 0x80
    uint32_t* h = nullptr;       // 0x81
    uint32_t* r = nullptr;       // 0x82
    uint32_t* z = nullptr;       // 0x83
    uint32_t* y = nullptr;       // 0x84
    uint32_t* x = nullptr;       // 0x85
    uint32_t* z1 = nullptr;      // 0x8C
    uint32_t* y1 = nullptr;      // 0x8D
    uint32_t* x1 = nullptr;      // 0x8E
    uint32_t* rbank = nullptr;   // 0x87
    const uint32_t* intMask = nullptr;  // the chip's write mask of INTRQ
};
extern SimRegisterPointers g_SimRegisterPointers;
// Points the table at the cells of g_SimRam. Runs at start-up (SimInstall, after the program image is reserved)
// and again at every chip reset, so it always follows the image.
void SimBindRegisterPointers();

// ---- clock state that the special registers configure and the chip reset clears ----------------------------------
enum SimTimerIndex : int { kSimT0 = 0, kSimTc0 = 1, kSimTc1 = 2, kSimTimerCount = 3 };
struct SimClockState {
    uint32_t prescaler[kSimTimerCount] = {};      // free-running counters of T0, TC0, TC1
    uint32_t prescalerMask[kSimTimerCount] = {};  // 2^(8 - rate) - 1 from bits 4-6 of the mode register
    uint32_t enable[kSimTimerCount] = {};         // mode bit 7 & write mask
    uint32_t externalClock[kSimTimerCount] = {};  // TC0/TC1: mode bit 3 & write mask
    uint32_t autoReload[kSimTimerCount] = {};     // TC0/TC1: mode bit 2 & write mask
    uint32_t watchdogPrescaler = 0;
    uint32_t watchdogOverflows = 0;               // 0-15
    uint32_t timeBase = 0;                        // 12 bits
    uint32_t watchdogEnable = 0;                  // the watchdog-enable latch: at reset, on for the standard core
                                                  // unless its code option "Watch_Dog" is "Disable"
    uint32_t conversionCountdown = 0;             // cycles left of an A/D conversion (0 = none)
    uint32_t eventFlag = 0;                       // a timer, the time base or the watchdog raised something
    uint32_t highOscillatorOn = 1;                // from OSCM (the clock's selection)
    uint32_t lowOscillatorOn = 1;
};
extern SimClockState g_SimClock;

// ---- registers saved by PUSH and the interrupt vector --------------------------------------------------------
extern uint32_t g_SimShadowBank[8];   // PUSH/POP copy of registers 0x80-0x87
extern int g_SimIntVector6;           // interrupt entry goes to 6 instead of 8

// ---- attention ---------------------------------------------------------------------------------------------------
// Set by everything that may change what the Go loop checks only now and then: a register or an LCD cell reached
// (SimMapRamAddressSlow, SimAfterRamWriteSlow), a cycle of the clock with work, an error or a warning, GIE set by
// RETI, a debug pseudo-instruction. The Go loop clears it and then looks at interrupts, the run state and the stop
// flags again.
extern std::atomic<int> g_SimAttention;
inline void SimSignalAttention()
{
    g_SimAttention.store(1, std::memory_order_relaxed);
}

// ---- data memory mapping -----------------------------------------------------------------------------------------
// Maps a data address to its cell and sets *code (the one way to reach a data cell). code points at
// g_SimCpu.writtenAddress for a write, g_SimCpu.viewAddress for the debugger, anything else (normally
// g_SimCpu.readAddress) for a read. Every address yields a cell: the scratch cell at worst.
uint32_t* SimMapRamAddressSlow(uint32_t address, uint32_t* code);
inline uint32_t* SimMapRamAddress(uint32_t address, uint32_t* code)
{
    const uint32_t ramSize = ChipAttributes::RamSize;
    if (g_CommLinkUp.load(std::memory_order_relaxed) == 0 && address < ramSize &&
        (address < 0x80 || (address >= 0x100 && address < kSimRamCells))) {
        *code = kSimCodeNoEffect;
        return &g_SimRam[address];
    }
    return SimMapRamAddressSlow(address, code);
}
// Convenience forms for the handlers.
inline uint32_t* SimReadCell(uint32_t address) { return SimMapRamAddress(address, &g_SimCpu.readAddress); }
inline uint32_t* SimWriteCell(uint32_t address) { return SimMapRamAddress(address, &g_SimCpu.writtenAddress); }
inline uint32_t SimReadByte(uint32_t address) { return *SimReadCell(address) & 0xFF; }

// Runs the side effects of a write with the access code that SimMapRamAddress left.
void SimAfterRamWriteSlow(uint32_t code);
inline void SimAfterRamWrite(uint32_t code)
{
    if (code != kSimCodeNoEffect)
        SimAfterRamWriteSlow(code);
}

// Access functions of the register table (a register's row decides which one applies).
uint32_t* SimTakeRamCell(uint32_t* code);     // the cell of the register in *code; *code = 256
uint32_t* SimScratchRamCell(uint32_t* code);  // the scratch cell (0); reports an unmapped write
uint32_t* SimAccessRegister(uint32_t address, uint32_t* code);  // the target of an indirect register
// The debugger's value-valid flag: cleared when one of its reads reached an unmapped address.
extern int g_SimViewValueValid;

// PFLAG bit 0 = 1 when value (its low 8 bits) is 0, else 0.
inline void SimSetZeroFlag(uint32_t value)
{
    uint32_t& f = g_SimRam[kRegPflag];
    f = (value & 0xFF) == 0 ? (f | kFlagZ) : (f & ~kFlagZ);
}

// ---- chip reset and the chip's masks -----------------------------------------------------------------------------
// The chip reset hook: PC 0, peripheral state cleared, every special register set to (cell & keep mask) + reset
// value with its post-write. RAM outside 0x80-0xFF keeps its contents.
void SimResetRegisters();

// ---- errors ------------------------------------------------------------------------------------------------------
enum SimErrorType : int {
    kSimErrStackOver = 0,
    kSimErrStackUnder = 1,
    kSimErrIntStackOver = 2,
    kSimErrRetIpMissing = 3,
    kSimErrIp16k = 4,
    kSimErrIpJump = 5,
    kSimErrRamAccess = 6,
    kSimErrRamWrite = 7,
    kSimErrUndefinedRom = 8,
    kSimErrUndecodable = 9,
    kSimErrWatchdog = 10,
    kSimErrPortWakeUp = 11,
    kSimErrReservedCpuMode = 12,
};
// The text of an error type ("Unknow Error happen in Simulate !!!" for any other value).
const char* SimErrorText(int type);

// Run-control flags of the run loops.
struct SimRunControl {
    int errorStop = 0;            // set by a hard error: the run end restores the PC
    int warningStop = 0;          // set by a soft error
    int breakpointResult = 0;     // last answer of the breakpoint test
    int stepOverSameDepth = 0;    // 1 while at the depth where Step Over started
    uint32_t stepOverReturn = 0;  // return address remembered at the CALL that cleared it
    int stepOutLevel = 0;         // stack depth at the start of Step Out
    int stepOutDone = 0;          // a return executed at that depth
    int errorType = 0;            // SimErrorType of the last error
    int stopReason = 0;           // 0x10000 after a hard error
    uint32_t noCodePc = 0;        // the PC without a source line at the end of a run
};
extern SimRunControl g_SimRunControl;
constexpr int kSimStopReasonHardError = 0x10000;

// Hard error: stop reason 0x10000, the error type, a stop request and the error stop. Returns type.
int SimRaiseError(int type);
// Soft error: the error type, a stop request and the warning stop. Returns type.
int SimStopWithWarning(int type);
// The text the debugger shows after a stop: the error's text, or "No Code Here, please check PFLAG state !!!" when
// neither stop flag is set.
const char* SimGetErrorText();

// ---- WARNING rules of the soft errors ----------------------------------------------------------------------------
// The keys IP16K, STKP, MOVR and MOVC of K7ASM.INI section WARNING: 0 Enable, 1 Disable, 2 Once, 3 Warning.
enum SimWarningRule : int { kSimRuleIp16k = 0, kSimRuleStkp = 1, kSimRuleMovr = 2, kSimRuleMovc = 3 };
// Applies a rule: Enable raises the soft error, Once raises it the first time after a chip set-up, Warning
// raises it when `warningApplies` (the MOVC rule's test), Disable never. Returns 1 when the error was raised.
int SimWarnByRule(SimWarningRule rule, int type, bool warningApplies = false);
// Clears the latches of the Once setting. A chip set-up (ChipCompleteRegisterMasks) re-arms them as well: a latch
// counts only for the set-up during which it was set.
void SimClearWarningLatches();
