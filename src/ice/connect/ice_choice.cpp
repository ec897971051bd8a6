/*
 * Fills the button table of the choice dialog for one mode; entries it does not set keep their
 * default of unused and disabled.
 */
#include "ice/connect/ice_choice.h"

#include <cstdio>

std::array<IceChoiceButton, kIceChoiceButtons> IceChoiceLayout(int mode, int mask, bool debugInfoLoaded,
                                                               int addedPort)
{
    std::array<IceChoiceButton, kIceChoiceButtons> buttons;
    if (mode == kIceChoiceDownload) {
        const char* targets[3][2] = {
            {"DownLoad Internal Code to ICE FLASH", "DownLoad File to ICE FLASH"},
            {"DownLoad Internal Code to ICE RAM", "DownLoad File to ICE RAM"},
            {"DownLoad External Code to External Memory", "DownLoad File to External Memory"},
        };
        // Download targets are enabled whatever the mask says; the loaded debug information
        // changes only their text.
        for (int i = 0; i < 3; ++i)
            buttons[i] = {targets[i][debugInfoLoaded ? 0 : 1], true, true};
        buttons[3] = {"Cancel", true, true};
        return buttons;
    }
    // The third button selects the third candidate, so it reads that port's own address.
    char third[16] = "3BCh";
    if (addedPort > 0)
        std::snprintf(third, sizeof third, "%Xh", addedPort);
    const char* ports[3] = {"378h", "278h", third};
    // Mask 5 enables the first and third ports and shows the second disabled. The assignment
    // copies the text, so the local buffer behind the third name need not outlive the call.
    for (int i = 0; i < 3; ++i)
        buttons[i] = {ports[i], true, (mask & (1 << i)) != 0};
    if (mask & 8)
        buttons[3] = {"User Defined", true, true};
    return buttons;
}
