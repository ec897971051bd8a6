// Settings of the program that the tool chain reads. The settings loader (AppLoadSettings) fills them from K7ASM.INI
// and K7ASM.IN2 at start-up and the command line sets the batch flags; until then they hold their defaults.
#pragma once

#include <string>

extern int g_CfgReport;         // REPORT: 1 writes NAME.ERR at every build (forced on by /a)
extern int g_CfgBackup;         // BACKUP
extern std::string g_BackupFolder;
extern int g_CfgCodeOverWrite;  // Code_OverWrite: 0 Enable, 1 Disable, 2 Once, 3 Warning
extern int g_CfgOptimization;   // OPTIMIZATION: 1 for "YES"
extern int g_CfgCallCheck;      // CALL_CHECK: 0 Enable, 1 Disable, 2 Once, 3 Warning
extern int g_CfgDataUnused;     // DATA_UNUSED, as CALL_CHECK
extern int g_CfgListTest;       // LIST_TEST: the maker's test code is listed too
extern int g_CmdLineBatch;      // set by /a and /r
extern int g_CmdLineNoUi;       // set by /a: no window; the program closes after the build
extern std::string g_VersionText;  // the program's version text

// The simulator's soft-error rules, keys of K7ASM.INI section WARNING read like CALL_CHECK (0 Enable, 1 Disable,
// 2 Once, 3 Warning): IP16K (error 4), STKP (wide-core stack errors 0 and 1), MOVR (error 6), MOVC (error 8).
extern int g_CfgWarnIp16k;
extern int g_CfgWarnStkp;
extern int g_CfgWarnMovr;
extern int g_CfgWarnMovc;
// COMM (K7ASM.IN2 section ICE): when non-zero the simulator's chip reset first resyncs the register link.
extern int g_CfgIceComm;
// HighClock and LowClock of K7ASM.INI as instruction cycles per second: the oscillator frequencies (values below
// 3000 or 300 replaced by 3580000 and 32768) divided by 4 at start-up.
extern unsigned g_CfgHighClock;
extern unsigned g_CfgLowClock;
extern int g_CfgClockDivisor;   // 4 once the settings are loaded: the simulator's clock directive divides by it

// Whoever follows the high clock (the simulator's pacer) is told of every change made through AppSetHighClock.
// Filled at install time by the layer that follows it; a null member is skipped.
struct SettingsChangeHooks {
    void (*highClockChanged)(unsigned cyclesPerSecond) = nullptr;
};
extern SettingsChangeHooks g_SettingsChangeHooks;
// The one way the high clock changes after start-up (the settings loader, the assembler's clock directive):
// g_CfgHighClock = cyclesPerSecond (instruction cycles per second), then the follower is told.
void AppSetHighClock(unsigned cyclesPerSecond);

// The rest of the settings that the start-up loader reads (K7ASM.INI section INI, K7ASM.IN2 section ICE).
extern int g_CfgSil;            // SIL
extern std::string g_CfgDownLoad;  // DownLoad
extern int g_CfgIceLoad;        // ICE_Load: "Use" 0, "Use_Check" 1, "All" 2, "All_Check" 3
extern int g_CfgAddPort;        // ADD_PORT: an extra printer-port address
extern int g_CfgSwBreakMode;    // RD_SWBRK: "DETECT" 1, "BYPASS" 2, else 0
extern int g_CfgEvPower;        // EV_POWER: "NULL" 0, "3.3V" 1, "5.0V" 2
extern int g_CfgEvClockSel;     // EV_CLOCK_SEL: 0 to 4
extern int g_CfgEvClock;        // EV_CLOCK
