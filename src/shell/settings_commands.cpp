/*
 * Registers the settings commands, which keep their values in g_Cfg and write them to the settings
 * files at once. For the ranges the value is the command id minus the first id of the range, and
 * the check marks use the same subtraction, so the ids must stay consecutive and in the order of
 * the values.
 */
#include "shell/settings_commands.h"

#include "ice/ui/clock_control_dlg.h"
#include "platform/command_ids.h"
#include "platform/ide_settings.h"
#include "platform/number_text.h"
#include "platform/run_state.h"
#include "platform/settings_files.h"
#include "platform/ui/command_routing.h"
#include "shell/command_rules.h"
#include "shell/shared_dialogs.h"
#include "shell/shell_parts.h"

int AppAskAddPrintPort()
{
    // Declared outside the loop, so a rejected answer is offered again for correction. Cancel
    // leaves the stored port as it was.
    std::string text = AppFormatAddPort(g_Cfg.addPort);
    for (;;) {
        if (!UiAskString("Add Print Port", text, 0, 1))
            return 0;
        int port = 0;
        if (DbgParseNumber(text.c_str(), &port, 0)) {
            g_Cfg.addPort = port;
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
        const bool reload = attached && ((g_Cfg.swBreakMode == 0) != (mode == 0));
        g_Cfg.swBreakMode = mode;
        Parts().SwBreakModeChanged(mode, attached, reload);
        AppWriteSwBreakMode(mode);
    }, [](CmdUI& ui) {
        ui.checked = g_Cfg.swBreakMode == ui.id - kCmdSwBreakDisable;
        ApplySharedEnableRule(ui);
    });

    map.OnRange(kCmdEvPowerOff, kCmdEvPower50, [](int id) {
        g_Cfg.evPower = id - kCmdEvPowerOff;
        AppWriteEvPower(g_Cfg.evPower);
    }, [](CmdUI& ui) { ui.checked = g_Cfg.evPower == ui.id - kCmdEvPowerOff; });

    map.OnRange(kCmdOptimizeOff, kCmdOptimizeOn, [](int id) {
        g_Cfg.optimization = id - kCmdOptimizeOff;
        AppWriteOptimization(g_Cfg.optimization);
    }, [](CmdUI& ui) { ui.checked = g_Cfg.optimization == ui.id - kCmdOptimizeOff; });

    map.On(kCmdEvClock, [](int) {
        // The clock settings are written only when the dialog reports success.
        if (IceRunClockControlDialog())
            AppWriteEvClock(g_Cfg.evClock, g_Cfg.evClockSel);
    });

    map.On(kCmdAddPrintPort, [](int) { AppAskAddPrintPort(); });
}
