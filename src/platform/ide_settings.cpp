#include "platform/ide_settings.h"

#include "platform/ascii.h"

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
int g_CfgListTest = 0;
int g_CmdLineBatch = 0;
int g_CmdLineNoUi = 0;
std::string g_VersionText = "2.00";

int CfgParseCodeOverWrite(const std::string& text)
{
    if (AsciiEqualNoCase(text, "Enable"))
        return 0;
    if (AsciiEqualNoCase(text, "Once"))
        return 2;
    if (AsciiEqualNoCase(text, "Waring") || AsciiEqualNoCase(text, "Warning"))
        return 3;
    return 1;
}
