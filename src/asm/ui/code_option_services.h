// The windowed program's part in the code-option step: the Code Option dialog, asked for on the user-interface
// thread. (The editor windows put in the step's way of writing the chosen options into a source.)
#pragma once

// The shell puts the dialog into the code-option step once the application object exists (after CoreInstall), and
// takes it out before the application goes: the step then answers as without a window.
void InstallCodeOptionDialog();
void UninstallCodeOptionDialog();
