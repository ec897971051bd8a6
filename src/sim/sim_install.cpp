#include "sim/sim_install.h"

#include "chip/chip_install.h"
#include "sim/sim_state.h"

void SimInstall()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    ChipInstall();
    SimBindRegisterPointers();
}
