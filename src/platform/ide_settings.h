// Settings of the program that the tool chain reads. The shell's settings loader fills them from K7ASM.INI and
// K7ASM.IN2 at start-up and the command line sets the batch flags; until then they hold their defaults.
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

// The Code_OverWrite text as a setting: "Enable" 0, "Disable" 1, "Once" 2, "Waring" or "Warning" 3, other 1.
int CfgParseCodeOverWrite(const std::string& text);
