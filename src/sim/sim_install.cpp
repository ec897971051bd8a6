#include "sim/sim_install.h"

#include "chip/chip_install.h"
#include "sim/sim_debug_output.h"
#include "sim/sim_lcd_thread.h"
#include "sim/sim_pacing.h"
#include "sim/sim_pins.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"

void SimInstall()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    ChipInstall();
    SimBindRegisterPointers();
    SimInstallTraceHooks();
    SimInstallPacingHooks();
    SimInstallPinStimulusHooks();
    SimInstallLcdHooks();
    SimInstallDebugOutputHooks();
}
