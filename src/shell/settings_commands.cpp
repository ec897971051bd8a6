#include "shell/settings_commands.h"

#include "ice/ui/clock_control_dlg.h"
#include "platform/command_ids.h"
#include "platform/ide_settings.h"
#include "platform/number_text.h"
#include "platform/run_state.h"
#include "platform/settings_files.h"
#include "platform/ui/command_routing.h"
#include "shell/shared_dialogs.h"
#include "shell/shell_parts.h"

int AppAskAddPrintPort()
{
    std::string text = AppFormatAddPort(g_CfgAddPort);
    for (;;) {
        if (!UiAskString("Add Print Port", text, 0, 1))
            return 0;
        int port = 0;
        if (DbgParseNumber(text.c_str(), &port, 0)) {
            g_CfgAddPort = port;
            AppWriteAddPort(port);
            return 1;
        }
    }
}

void AppInstallSettingsCommands(CommandMap& map)
{
    map.OnRange(kCmdSwBreakDisable, kCmdSwBreakBypass, [](int id) {
        const int mode = id - kCmdSwBreakDisable;
        const bool attached = g_IceAttached.load() != 0;
        // Between off and on the emulator must be loaded afresh at the next Reset.
        const bool reload = attached && ((g_CfgSwBreakMode == 0) != (mode == 0));
        g_CfgSwBreakMode = mode;
        Parts().SwBreakModeChanged(mode, attached, reload);
        AppWriteSwBreakMode(mode);
    }, [](CmdUI& ui) { ui.checked = g_CfgSwBreakMode == ui.id - kCmdSwBreakDisable; });

    map.OnRange(kCmdEvPowerOff, kCmdEvPower50, [](int id) {
        g_CfgEvPower = id - kCmdEvPowerOff;
        AppWriteEvPower(g_CfgEvPower);
    }, [](CmdUI& ui) { ui.checked = g_CfgEvPower == ui.id - kCmdEvPowerOff; });

    map.OnRange(kCmdOptimizeOff, kCmdOptimizeOn, [](int id) {
        g_CfgOptimization = id - kCmdOptimizeOff;
        AppWriteOptimization(g_CfgOptimization);
    }, [](CmdUI& ui) { ui.checked = g_CfgOptimization == ui.id - kCmdOptimizeOff; });

    map.On(kCmdEvClock, [](int) {
        if (IceRunClockControlDialog())
            AppWriteEvClock(g_CfgEvClock, g_CfgEvClockSel);
    });

    map.On(kCmdAddPrintPort, [](int) { AppAskAddPrintPort(); });
}
