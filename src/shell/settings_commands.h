// The settings commands of the main frame: the S/W break mode, the E.V. power, optimisation, the E.V. clock and
// the extra printer port. Each stores its setting and writes its key at once.
#pragma once

class CommandMap;

void AppInstallSettingsCommands(CommandMap& map);

// The extra printer port of command 32980: asks with "Add Print Port" until the answer is a number or the user
// cancels; the number is stored and written. 1 when a port was stored.
int AppAskAddPrintPort();
