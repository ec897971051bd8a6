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
extern int g_CmdLineBatch;      // set by /a and /r
extern int g_CmdLineNoUi;       // set by /a: no window; the program closes after the build
extern std::string g_VersionText;  // the program's version text

// The Code_OverWrite text as a setting: "Enable" 0, "Disable" 1, "Once" 2, "Waring" or "Warning" 3, other 1.
int CfgParseCodeOverWrite(const std::string& text);
