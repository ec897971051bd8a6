#include "platform/ide_settings.h"

int g_CfgReport = 0;
int g_CfgBackup = 0;
std::string g_BackupFolder;
int g_CfgCodeOverWrite = 1;
int g_CfgOptimization = 0;
int g_CfgCallCheck = 1;
int g_CfgDataUnused = 1;
int g_CfgWarnIp16k = 1;
int g_CfgWarnStkp = 1;
int g_CfgWarnMovr = 1;
int g_CfgWarnMovc = 1;
int g_CfgIceComm = 0;
unsigned g_CfgHighClock = 3580000 / 4;
unsigned g_CfgLowClock = 32768 / 4;
int g_CfgClockDivisor = 4;
SettingsChangeHooks g_SettingsChangeHooks;
int g_CfgListTest = 0;
int g_CfgSil = 0;
std::string g_CfgDownLoad;
int g_CfgIceLoad = 0;
int g_CfgAddPort = 0;
int g_CfgSwBreakMode = 0;
int g_CfgEvPower = 1;
int g_CfgEvClockSel = 0;
int g_CfgEvClock = 0;
int g_CmdLineBatch = 0;
int g_CmdLineNoUi = 0;
std::string g_VersionText = "2.00";

void AppSetHighClock(unsigned cyclesPerSecond)
{
    g_CfgHighClock = cyclesPerSecond;
    if (void (*changed)(unsigned) = g_SettingsChangeHooks.highClockChanged)
        changed(cyclesPerSecond);
}
