// Settings of the program that the tool chain reads. The settings loader (AppLoadSettings, platform/settings_files.h)
// fills them from K7ASM.INI and K7ASM.IN2 at start-up and the same file writes the ones a command changes (AppWrite*);
// the command line sets the batch flags. Until they are loaded they hold their defaults.
#pragma once

#include <string>

// The settings of K7ASM.INI and K7ASM.IN2 that the program keeps while it runs: one object, IdeSettings{} the
// defaults before the files are read. They are written on the user-interface thread only (the loader, the settings
// commands, the assembler's clock directive through AppSetHighClock); the run threads of the simulator and of the
// emulator link read some of them (the clocks, the soft-error rules, COMM, RD_SWBRK) as plain values, without a
// lock.
struct IdeSettings {
    int report = 0;         // REPORT: 1 writes NAME.ERR at every build (forced on by /a)
    int backup = 0;         // BACKUP
    int codeOverWrite = 1;  // Code_OverWrite: 0 Enable, 1 Disable, 2 Once, 3 Warning
    int optimization = 0;   // OPTIMIZATION: 1 for "YES"
    int callCheck = 1;      // CALL_CHECK: 0 Enable, 1 Disable, 2 Once, 3 Warning
    int dataUnused = 1;     // DATA_UNUSED, as CALL_CHECK
    int listTest = 0;       // LIST_TEST: the maker's test code is listed too

    // The simulator's soft-error rules, keys of K7ASM.INI section WARNING read like CALL_CHECK (0 Enable,
    // 1 Disable, 2 Once, 3 Warning): IP16K (error 4), STKP (wide-core stack errors 0 and 1), MOVR (error 6), MOVC
    // (error 8).
    int warnIp16k = 1;
    int warnStkp = 1;
    int warnMovr = 1;
    int warnMovc = 1;
    // COMM (K7ASM.IN2 section ICE): when non-zero the simulator's chip reset first resyncs the register link.
    int iceComm = 0;
    // HighClock and LowClock of K7ASM.INI as instruction cycles per second: the oscillator frequencies (values
    // below 3000 or 300 replaced by 3580000 and 32768) divided by 4 at start-up.
    unsigned highClock = 3580000 / 4;
    unsigned lowClock = 32768 / 4;
    int clockDivisor = 4;   // 4 once the settings are loaded: the simulator's clock directive divides by it

    // The rest of the settings that the start-up loader reads (K7ASM.INI section INI, K7ASM.IN2 section ICE).
    int sil = 0;            // SIL
    std::string downLoad;   // DownLoad
    int iceLoad = 0;        // ICE_Load: "Use" 0, "Use_Check" 1, "All" 2, "All_Check" 3
    int addPort = 0;        // ADD_PORT: an extra printer-port address
    int swBreakMode = 0;    // RD_SWBRK: "DETECT" 1, "BYPASS" 2, else 0
    int evPower = 1;        // EV_POWER: "NULL" 0, "3.3V" 1, "5.0V" 2
    int evClockSel = 0;     // EV_CLOCK_SEL: 0 to 4
    int evClock = 0;        // EV_CLOCK

    bool operator==(const IdeSettings&) const = default;
};
extern IdeSettings g_Cfg;

extern std::string g_BackupFolder;
extern int g_CmdLineBatch;      // set by /a and /r
extern int g_CmdLineNoUi;       // set by /a: no window; the program closes after the build
extern std::string g_VersionText;  // the program's version text

// Whoever follows the high clock (the simulator's pacer) is told of every change made through AppSetHighClock.
// Filled at install time by the layer that follows it; a null member is skipped.
struct SettingsChangeHooks {
    void (*highClockChanged)(unsigned cyclesPerSecond) = nullptr;
};
extern SettingsChangeHooks g_SettingsChangeHooks;
// The one way the high clock changes after start-up (the settings loader, the assembler's clock directive):
// g_Cfg.highClock = cyclesPerSecond (instruction cycles per second), then the follower is told.
void AppSetHighClock(unsigned cyclesPerSecond);
