// The assembly-time switch: .SWITCH expr, .CASE value[, value...], .DEFAULT and .ENDS choose which lines are
// assembled while the source is read; nothing is emitted by the directives themselves. An open switch is two
// entries on the conditional-nesting stack (the switch value below, the state on top), and the lines of the cases
// not taken are passed over by the conditional skipper (cond_directives.h), which knows the switch states.
#pragma once

void AsmDirSwitch();
void AsmDirCase();
void AsmDirDefault();
void AsmDirEnds();

// Installs the four handlers into their directive slots.
void AsmInstallSwitchDirectives();
