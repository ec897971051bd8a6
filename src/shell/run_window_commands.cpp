/*
 * Registers the commands of the Run window's LCD display and of the Reset Option dialog. Each
 * comes with a rule that works out its enabled and checked state from the current globals, so
 * nothing here has to be updated when the chip, the model or the display changes.
 */
#include "shell/run_window_commands.h"

#include "chip/chip_record.h"
#include "debugger/reset_option.h"
#include "debugger/run_window.h"
#include "debugger/ui/reset_option_dlg.h"
#include "platform/command_ids.h"
#include "platform/run_state.h"
#include "platform/ui/command_routing.h"
#include "shell/main_frame.h"
#include "sim/lcd_model.h"
#include "sim/sim_lcd.h"

bool AppLcdModelReady()
{
    return ChipAttributes::HasLcd != 0 && g_LcdState[0] != 0;
}

void CMainFrame::OnLcdDisable()
{
    SimShowRunWindowWithoutLcd();
}

void AppInstallRunWindowCommands(CommandMap& map)
{
    map.On(kCmdLcd, [](int) { DbgToggleRunWindow(); }, [](CmdUI& ui) {
        ui.enabled = AppLcdModelReady();
        ui.checked = DbgIsRunWindowVisible() != 0;
    });
    map.On(kCmdLcdDisable, [](int) { CMainFrame::OnLcdDisable(); }, [](CmdUI& ui) {
        ui.enabled = true;
        // The check mark means that the display is off, the reverse of g_LcdDisplayOn.
        ui.checked = g_LcdDisplayOn == 0;
    });
    // The emulator's two refresh choices: every 250 ms while it runs, or only when it stops.
    for (int id : {kCmdLcdRefreshPeriodic, kCmdLcdRefreshAtStop}) {
        map.On(
            id,
            [](int cmd) {
                // Both ids share this handler: the periodic command stores 1, the other 0, and the
                // display is shown afterwards in either case.
                g_LcdRefreshPeriodic = cmd == kCmdLcdRefreshPeriodic ? 1 : 0;
                DbgShowLcdDisplay();
            },
            [](CmdUI& ui) {
                ui.enabled = AppLcdModelReady() && g_IceAttached != 0;
                const bool periodic = g_LcdRefreshPeriodic != 0;
                // Comparing the two booleans marks one choice of the pair: with
                // g_LcdRefreshPeriodic at 0 the at-stop command gives false == false and is
                // checked. With the display off neither is.
                ui.checked = g_LcdDisplayOn != 0 && periodic == (ui.id == kCmdLcdRefreshPeriodic);
            });
    }
    map.On(kCmdDebugResetOption, [](int) { DbgResetOptionCommand(DbgRunResetOptionDialog); },
           [](CmdUI& ui) { ui.enabled = true; });
}
