/*
 * Holds the single shared settings objects; a new high clock is stored before the optional hook is
 * called with it.
 */
#include "platform/ide_settings.h"

IdeSettings g_Cfg;
std::string g_BackupFolder;
SettingsChangeHooks g_SettingsChangeHooks;
int g_CmdLineBatch = 0;
int g_CmdLineNoUi = 0;
std::string g_VersionText = "2.00";

void AppSetHighClock(unsigned cyclesPerSecond)
{
    g_Cfg.highClock = cyclesPerSecond;
    if (void (*changed)(unsigned) = g_SettingsChangeHooks.highClockChanged)
        changed(cyclesPerSecond);
}
