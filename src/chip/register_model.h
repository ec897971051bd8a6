// The register model of the selected chip: the masks that describe its data and program space (RAM banks, ROM
// pages, the ROM address-high mask, the port pin masks), the per-register kinds and access masks that the chip
// description declares (and a connected emulator's register model replaces), the feature flags that gate the
// built-in registers, and the classification of data addresses. The assembler fills the tables while it
// assembles the description; the simulator, the emulator link and the assembler's checks read them.
//
// Several of these keep the simulator's names (wideCore, romPageBits, ramBankMask, RegisterKind and the masks): the
// simulator is their main reader, but they describe the chip, so they live here, below both.
#pragma once

#include <cstdint>

// ---- masks of the selected chip -------------------------------------------------------------------------------
constexpr int kPortCount = 8;

// What the register-model set-up and the completion of a description derive for the selected chip. The set-up
// writes them anew for every chip, and some stay set across chips on purpose, so the record is never reset as a
// whole.
struct ChipRegisterModel {
    // The bits of a ROM address's high byte that the chip has (1 .. 0xFF).
    uint32_t romAddrHighMask = 1;
    // (1 << PortPins[i]) - 1 for the ports 0-7.
    uint32_t portMask[kPortCount] = {};
    // 1 on the wide core (18-bit PC, three-byte stack entries, graphic LCD RAM, extra registers 0x88-0xAF).
    int wideCore = 0;
    // The PFLAG page bits 4-7 that exist, and the RBANK bits that exist (set by the register-model set-up).
    uint32_t romPageBits = 0;
    uint32_t ramBankMask = 0;
    // Set once a chip description has been assembled; stays set (OSCM and the timers read it).
    int masksLoaded = 0;
    // Set when the chip named "QL3P5991" was set up.
    int chipQl3p5991 = 0;
    // Counts the chip set-ups (completed descriptions): the simulator re-arms its once-only warnings when it
    // changes.
    uint32_t setupCount = 0;
};
extern ChipRegisterModel g_ChipRegisterModel;

// ---- feature flags --------------------------------------------------------------------------------------------
// Integers of the chip model that gate built-in registers and bits (and some register masks of an emulator
// model). They are 0 after start-up and nothing in this system sets them, so the rows they gate stay disabled;
// they are kept as data so that the table describes every register the family has.
struct ChipFeatureFlags {
    int indexRegisters = 0;     // L, H, X, @HL, DP0X
    int digitalToAnalog = 0;    // DAM
    int analogToDigital = 0;    // ADM, ADB, ADR
    int adChannel3 = 0;
    int adGlobalChannel = 0;
    int adResult = 0;
    int adAmplifier = 0;
    int serialIo = 0;           // SIOM, SIOR, SIOB
    int fsk = 0;
    int buzzer = 0;
    int port1Wakeup = 0;
    int externalInterrupt[3] = {};
    int timer0 = 0;
    int timerCounter0 = 0;
    int timerCounter1 = 0;
    int timeBase = 0;
    int highClockWakeup = 0;
    int stopHighClock = 0;
    int clockMode = 0;
    int stopLowClock = 0;
    int twoBitWatchdogRate = 0;
    int cpuMode1 = 0;
    int oneBitWatchdogRate = 0;
    int largeLcd = 0;
    int lcdDriveLevel = 0;
    int dtmf = 0;
    int tc0Reload = 0;
    int tc1Pwm = 0;
    int tc1Output = 0;
    int tc1Reload = 0;
};
extern ChipFeatureFlags g_ChipFeatures;
// The flag of the rows that are always enabled through a flag of their own; it stays 1.
extern const int g_FeatureAlwaysOne;

// ---- the per-register tables ---------------------------------------------------------------------------------
// One word per register 0x80-0xFF (index = address - 0x80, on the small core address - 38), filled while the
// chip description is assembled and completed by ChipCompleteRegisterMasks.
constexpr int kSimRegisterCount = 128;
// The tables and the stack-level flags that a description declares; every chip reset starts them afresh
// (ChipClearRegisterMasks).
struct ChipRegisterTables {
    uint32_t kind[kSimRegisterCount] = {};       // 1 defined, 2 bits declared, 4 read, 8 write, 32 rmw, 0x10 fixed bits
    uint32_t readMask[kSimRegisterCount] = {};   // bits a program can read
    uint32_t writeMask[kSimRegisterCount] = {};  // bits a program can write
    uint32_t writeHighMask[kSimRegisterCount] = {};  // bits that must be written as 1 (default 0)
    uint32_t writeLowMask[kSimRegisterCount];    // bits that may be written as 1 (default all ones)
    // The eight stack-level flags that a description may set (index 0 = one level ... 7 = eight levels).
    int stackLevelFlags[8] = {};

    constexpr ChipRegisterTables()
    {
        for (uint32_t& mask : writeLowMask)
            mask = 0xFFFFFFFFu;
    }
};
extern ChipRegisterTables g_ChipRegisters;

inline constexpr auto& RegisterKind = g_ChipRegisters.kind;
inline constexpr auto& RegisterReadMask = g_ChipRegisters.readMask;
inline constexpr auto& RegisterWriteMask = g_ChipRegisters.writeMask;
inline constexpr auto& RegisterWriteHighMask = g_ChipRegisters.writeHighMask;
inline constexpr auto& RegisterWriteLowMask = g_ChipRegisters.writeLowMask;
enum : uint32_t { kRegKindReadWrite = 1, kRegKindDeclaredBits = 2, kRegKindReadOnly = 4, kRegKindWriteOnly = 8,
                  kRegKindFixedBits = 0x10, kRegKindReadWrite32 = 32 };
// Resets the five tables (kinds and masks 0, write-low masks all ones) and the stack-level flags; part of the chip
// reset of attributes.
void ChipClearRegisterMasks();

// What follows the assembly of the description: the description-loaded flag, the set-up count, StackLevels from
// the highest stack-level flag (unchanged when none is set), the chip flag, the masks of every register declared
// as a whole (kind exactly 1 or 32: read and write, 4: read, 8: write) and the fixed-bit check. Returns the index
// of the first register whose writable bits include a fixed bit (the walk stops there), or -1.
int ChipCompleteRegisterMasks();

// ---- set-up and addresses ---------------------------------------------------------------------------------------
// The masks of the chip in the attributes: the opcode shift, the masks above, and, when an emulator reported its
// register model, the port pins of model 3 and the access masks of the system registers.
void ChipSetupRegisterMasks();
// The class of a data address: 0 invalid, 1 user RAM, 2 system register, 3 LCD RAM.
int ChipClassifyRamAddress(unsigned address);
// The register-table index of a system-register address (address - 0x80, or - 38 on the small core), or -1 when
// the address lies outside the table.
int ChipRegisterIndex(uint32_t address);
// The declarations of the chip description. RegisterKind flag 1: the register is defined (EQU); the access flags
// 4, 8 and 32 (read, write, read-modify-write) come from EQU_R, EQU_W and EQU_RMW.
constexpr uint32_t kChipRegisterDefined = 1;
// ORs flags into the RegisterKind of a register-table index (an index outside the table changes nothing).
void ChipDeclareRegister(int index, uint32_t flags);
// A bit of a system register declared with an access (4 read, 8 write): the register gets flag 2 and the bit joins
// its read or its write mask. False, with nothing changed, when the address is no system register or the access
// contradicts the register's own (a readable bit of a write-only register, a writable bit of a read-only one).
bool ChipDeclareRegisterBit(uint32_t address, uint32_t bit, int access);
// The access of one system register as the checks of the operands see it.
struct ChipRegisterAccess {
    uint32_t kind = 0;       // RegisterKind (0 = no such register)
    uint32_t read = 0;       // the bits a program can read
    uint32_t write = 0;      // the bits a program can write
    uint32_t writeHigh = 0;  // the bits every write must set
    uint32_t writeLow = 0xFFFFFFFFu;  // the bits a write may set
};
// The access of a register-table index; an index outside the table is no register.
ChipRegisterAccess ChipRegisterAccessOf(int index);
// The fixed bits of every write to a register (.W_LIMIT): the bits of lowMask must be written as 0, those of
// highMask as 1.
void ChipSetRegisterWriteLow(int index, uint32_t lowMask);
void ChipSetRegisterWriteHigh(int index, uint32_t highMask);
