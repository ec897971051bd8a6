// The debugger's reads and writes of target data: RAM bytes, bit fields, the accumulator and ROM words, addressed
// by one TargetAddress (target_values.h), each returned with the width and the change state against the RAM
// snapshot of the run's start and, when asked, its display name. The simulator's memory is read directly; an
// attached emulator's through the emulator dispatch table, except while the run thread owns the link: then the
// RAM image (the emulator's RAM cache) is read as it stands.
//
// A user-interface-thread layer: the run thread may be changing the simulator's memory while a view reads it.
#pragma once

#include <cstdint>
#include <string>

// Set by DbgRamByteCell: 1 when the address exists, 0 when the dummy byte was handed out instead.
extern int g_RamCellValid;
extern uint8_t g_RamDummyByte;
// Set when a RAM address of 0x4000 or more was read as a value.
extern int g_TargetAddressInvalid;

// The chip whose RAM addresses are masked with 0xFF3F and whose registers 38-63 sit in low RAM.
inline constexpr const char* kChipLowRegisters = "QL3P70L86";
// The chip on which .Ram_EndAdr hides the RAM up to its value.
inline constexpr const char* kChipRamEndLimit = "QL3P7077";

// Whether a RAM address exists on the selected chip (the address rule table).
bool DbgRamAddressExists(uint32_t address);
struct SymbolRecord;
// The data label whose storage holds the address (the by-address table lists every byte of a label's range), with
// the offset into it; null when none does.
const SymbolRecord* DbgDataLabelAt(uint32_t address, uint32_t* offset);

// The byte of a RAM address: the PC's bytes for PCL/PCH (and 0xCD on the wide core) while they are not in RAM,
// the emulator's byte, the RAM image's or the simulator's cell. Addresses that do not exist give the dummy byte
// with g_RamCellValid = 0.
uint8_t* DbgRamByteCell(uint32_t address);

// Writes one RAM byte and returns the byte now stored: through the emulator (refused while a run owns it: busy
// exactly 1), or into the simulator's cell with the register's side effects.
int DbgWriteRamByte(uint32_t address, int value);

// The value information word: the width in bits 16 and up, the change state in bits 0-15.
enum : int { kValueAbsent = 0, kValueUnchanged = 1, kValueChanged = 2 };
constexpr int ValueInfo(int width, int state) { return width << 16 | state; }

// Reads a target value (-1 for the invalid spaces 6 and 7). With name not null it receives the display name.
int DbgReadTargetValue(uint32_t address, std::string* name, int* info);
// Writes a target value and returns what was written: ROM is not written (its current word is returned), -1 for
// the invalid spaces, 0 for RAM addresses above 0x3FFF.
int DbgWriteTargetValue(uint32_t address, int value);

// The disassembler's RAM bank offset taken from the target's RBANK.
void DbgInstallTargetValueHooks();
