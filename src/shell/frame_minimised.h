// Whether the main window is minimised, as the run thread asks it: the simulator's pacing and the E.V. board's free
// run post no PC notification while nobody can see the window. The frame keeps the flag on its state changes (on
// the user-interface thread); the run thread only reads it, so it is an atomic flag, never a look at the widget.
#pragma once

// Stores the window's state: called by the main frame whenever its window state changes.
void AppSetFrameMinimised(bool minimised);
// 1 while the main window is minimised, else 0. Safe on any thread.
int AppFrameMinimised();
// Gives the flag to the simulator's pacing (and through it to the E.V. board's free run), starting from the state
// the window has now; the uninstall takes it back and forgets the state.
void AppInstallFrameMinimised(bool minimisedNow);
void AppUninstallFrameMinimised();
