// The E.V.-board emulator's row of the emulator dispatch: its set-up, image download, target memory and code-word
// write, and its run routines.
#pragma once

// Fills g_IceDispatch.t0 with the type-0 command layer.
void IceInstallType0Row();
