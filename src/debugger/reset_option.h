// The kind of reset the target receives and whether the Reset Option dialog should be shown again. The dialog
// works on copies; the command copies the settings in before it and back only when the user confirmed.
#pragma once

enum DbgResetKind : int { kResetExternal = 0, kResetLvdPor = 1 };

struct DbgResetOptions {
    int resetKind = kResetLvdPor;
    int dontShowAgain = 0;  // "Don't show this dialog at next time"
};
// The settings.
extern DbgResetOptions g_DbgResetOptions;
// The dialog's copies.
extern DbgResetOptions g_DbgResetOptionCopies;

// The Reset Option command: copies the settings into the copies, runs the dialog on them (true: OK) and copies
// them back only on OK.
void DbgResetOptionCommand(bool (*runDialog)(DbgResetOptions& copies));
