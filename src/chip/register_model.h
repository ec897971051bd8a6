// The register model of the selected chip: the masks that describe its data and program space (RAM banks, ROM
// pages, the ROM address-high mask, the port pin masks), the access masks of the system registers when a
// connected emulator reports its own register model, the classification of data addresses, the checks of
// register-bit operands and declarations, the jump-table rule of the chip syntax, and the static table of the
// built-in registers and their bits, which becomes assembler symbols (and the debugger's register map) when the
// emulator reports a built-in register model.
//
// The RAM-bank mask, the ROM page bits, the wide-core flag and the per-register tables (RegisterKind and the
// masks) are the simulator's machine state (sim/sim_state.h); this model writes and reads them there.
#pragma once

#include <cstdint>

#include "asm/symbols.h"

struct ChipRecord;

// ---- masks of the selected chip -------------------------------------------------------------------------------
// The bits of a ROM address's high byte that the chip has (1 .. 0xFF).
extern uint32_t g_RomAddrHighMask;
// (1 << PortPins[i]) - 1 for the ports 0-7.
constexpr int kPortCount = 8;
extern uint32_t g_PortMask[kPortCount];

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

// ---- built-in registers ---------------------------------------------------------------------------------------
// The register rows (kind 66, value = data address) each followed by their bit rows (kind 80, value = address |
// bit << 16 | mask << 24), then the closing row (kind 13). Built before main; the rows are linked into the keyword
// hash by ChipRegisterBuiltinSymbols, which is why they are not const.
constexpr int kBuiltinRegisterRows = 412;
extern KeywordEntry k_BuiltinRegisters[kBuiltinRegisterRows + 1];
// The enabling flag of each row of k_BuiltinRegisters (same index), or null when the row has none.
extern const int32_t* k_BuiltinRegisterFlags[kBuiltinRegisterRows + 1];
// A register row is enabled when it has no flag or its flag is not 0; a bit row when it has no flag or the flag
// has a bit in common with the row's mask (a mask of 0 counting as all ones). Null, or a row outside the table:
// false.
bool ChipBuiltinRowEnabled(const KeywordEntry* row);

// The registered rows by data address: the register row of address & 0x7F, and the bit row of
// (address & 0x7F) + bit * 128. The debugger reads the bit table.
constexpr int kBuiltinAddressCount = 128;
extern KeywordEntry* g_BuiltinRegByAddr[kBuiltinAddressCount];
extern KeywordEntry* g_BuiltinBitByAddr[8 * kBuiltinAddressCount];
// Empties both tables (INC_VER, and before each registration).
void ChipClearBuiltinRegisterTables();

// ---- services of later parts ----------------------------------------------------------------------------------
// The post-assembly routines the set-up chooses between. Each may be left null: the build then runs none.
struct ChipRegisterModelHooks {
    void (*postAssemblyPass)() = nullptr;   // the chip's checks and ROM finishing after a single-source build
    void (*computeOptionWord)() = nullptr;  // the code-option step (all the first module of a project build runs)
};
extern ChipRegisterModelHooks g_RegisterModelHooks;

// ---- interfaces -----------------------------------------------------------------------------------------------
// The register model of the chip in the record's attributes: the opcode shift, the post-assembly routine, the
// masks above, and, when an emulator reported its register model, the port pins of model 3 and the access masks
// of the system registers. Called by the chip selection and by the linker.
void ChipSetupRegisterModel(ChipRecord* rec);
// Adds the enabled built-in registers and bits to the keyword hash and the by-address tables; only while an
// emulator has reported its register model (g_IceChipModel not 0). Called by the keyword installer outside
// debugger mode.
void ChipRegisterBuiltinSymbols();
// The class of a data address: 0 invalid, 1 user RAM, 2 system register, 3 LCD RAM.
int ChipClassifyRamAddress(unsigned address);
// The register-table index of a system-register address (address - 0x80, or - 38 on the small core), or -1 when
// the address lies outside the table.
int ChipRegisterIndex(uint32_t address);
// For a system-register bit (v's value = address | bit << 16): the register must exist (else 46) and the bit be
// readable or writable (else 48); both abandon the statement.
void ChipCheckRegisterBitOperand(const ExprValue* v);
// A register-bit declaration of the chip description: the register gets flag 2 and the bit joins its read and
// write masks. A bit of a read-only or write-only register stops the assembly with 288.
void ChipDeclareRegisterBitAccess(const ExprValue* v);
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
// The JMP rule of a jump table that an ADD to PCL started: the entry at the expected address advances the table
// (242 when it crosses a 256-word boundary after the first entry); a JMP anywhere else ends the table.
void ChipCheckJumpTableEntry();
