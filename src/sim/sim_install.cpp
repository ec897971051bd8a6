#include "sim/sim_install.h"

#include "chip/chip_install.h"
#include "sim/register_effects.h"
#include "sim/sim_debug_output.h"
#include "sim/sim_exec.h"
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
    // A P0 write that ends "H-Stop" wakes the CPU: OSCM leaves its sleep or green mode.
    g_SimPeripheralHooks.wakeUp = SimWakeUp;
    // The sound slots (g_SimPeripheralHooks.soundSample, g_SimRunHooks.feedSound) stay empty: there is no sound
    // device, its set-up always fails, so sound output never becomes active and nothing is sampled.
}
