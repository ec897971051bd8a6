// The main frame's commands of the Run window's LCD display (the LCD command and its refresh choices) and the
// Reset Option dialog.
#pragma once

class CommandMap;

void AppInstallRunWindowCommands(CommandMap& map);
// Whether the LCD commands apply: the chip has an LCD and an LCD model is loaded.
bool AppLcdModelReady();
