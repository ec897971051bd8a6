// The one data breakpoint on a RAM address: the settings the Register Breakpoints dialog edits, their Ram_Break
// section in the debug settings file, the check that the emulator's run routines make at a candidate stop, and the
// breakpoint sent to the emulator.
#pragma once

#include <array>
#include <string>

enum RegisterBreakAccess : int { kRegBreakRead = 0, kRegBreakWrite = 1, kRegBreakReadWrite = 2 };
enum RegisterBreakSpace : int { kRegBreakRam = 0, kRegBreakIo = 1, kRegBreakRom = 2 };
enum RegisterBreakCompare : int {
    kCompareGreater = 0,
    kCompareGreaterEqual = 1,
    kCompareLess = 2,
    kCompareLessEqual = 3,
    kCompareEqual = 4,
    kCompareNotEqual = 5,
};
enum RegisterBreakCombine : int { kCombineAnd = 0, kCombineOr = 1, kCombineXor = 2, kCombineThen = 3 };

inline constexpr std::array<const char*, 6> kRegisterBreakCompareTexts = {">", ">=", "<", "<=", "==", "!="};
inline constexpr std::array<const char*, 4> kRegisterBreakCombineWords = {"AND", "OR", "XOR", "THEN"};
inline constexpr std::array<const char*, 3> kRegisterBreakSpaceTexts = {"RAM", "I/O", "ROM"};
inline constexpr std::array<const char*, 3> kRegisterBreakAccessTexts = {"R", "W", "RW"};
inline constexpr const char* kRegisterBreakSection = "Ram_Break";
// The bit of the run's stop flags (the simulator's stop reason) that says the register breakpoint stopped it.
inline constexpr int kStopFlagRegisterBreak = 0x10;

struct RegisterBreakSettings {
    int changed = 0;  // the dialog was confirmed: a save writes the section only then
    int enabled = 0;
    int access = kRegBreakReadWrite;
    int space = kRegBreakRam;
    int address = 0;  // bits 8-15 the bank
    int value2 = 0;
    int compare2 = kCompareGreaterEqual;
    int mask2 = 255;
    int combine = kCombineThen;  // THEN: only the first comparison counts
    int value1 = 0;
    int compare1 = kCompareGreaterEqual;
    int mask1 = 255;
    // The address, masks and values as the dialog edits them.
    int editAddress = 0;
    int editMask1 = 255;
    int editMask2 = 255;
    int editValue1 = 0;
    int editValue2 = 0;
};
extern RegisterBreakSettings g_RegisterBreak;
// The spaces the dialog offers, one bit per RegisterBreakSpace: only RAM.
extern int g_RegisterBreakSpaces;

// The condition on a value: the two masked comparisons combined.
int DbgRegisterBreakCondition(int value);

// At a candidate stop: 1 when the instruction at the PC accesses the watched address in the chosen way and the
// condition holds. Lets the run go on (DbgBreakSlots::ResumeAfterStop) when it is to, and sets kStopFlagRegisterBreak
// in the run's stop flags when the breakpoint stopped it. `fromRun` is 0 when a step asks and 1 when a run does; the
// test is the same.
int DbgCheckRegisterBreak(int fromRun);

// The mode byte sent to the emulator: (enabled ? access + 1 : 0) + 16 for RAM, 32 for I/O, 64 for ROM.
int DbgRegisterBreakMode();
// Sends the breakpoint (mode, address high byte, address low byte) through the emulator dispatch table.
void DbgSendRegisterBreakToIce();

// load 1: clears the changed flag and reads the Ram_Break section of iniPath; load 0: writes it when changed.
// 0 when a write failed, else 1.
int DbgLoadSaveRegisterBreak(int load, const char* iniPath);
// The two keys' texts of the settings, as a save writes them.
struct RegisterBreakKeys {
    std::string break1;
    std::string condition1;
};
RegisterBreakKeys DbgRegisterBreakKeyTexts(const RegisterBreakSettings& s);
// Applies the two keys' texts as a load does (a missing key is an empty text).
void DbgParseRegisterBreakKeys(const std::string& break1, const std::string& condition1, RegisterBreakSettings* s);
