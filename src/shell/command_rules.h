// The enable rules that many commands of the main window share: which commands may run while the target is busy,
// which need a focused assembly view or a good build, a debug session or an emulator.
#pragma once

#include <optional>

struct CommandState {
    int busy = 0;            // a run, step, reset, animated or scripted run is in progress
    int asmViewActive = 0;   // an assembly view has the focus
    int lastBuildOk = 0;
    int projectOpen = 0;
    int lcdDisplayOn = 0;    // the Run window shows the LCD
    int sessionOpen = 0;     // a debug session is open
    int iceAttached = 0;
    int icePreferUsb = 0;    // the chip is emulated by the USB emulator
    int iceSupportsRegisterBreak = 0;
    int canStepOut = 0;      // the stack shows a call to step out of
};

// The state of the running program.
CommandState CommandStateNow();

// Whether the command is enabled by its shared rule; nothing when the command has no shared rule.
std::optional<bool> SharedEnableRule(int id, const CommandState& s);

struct CmdUI;
// The enable rule of a command that has only the shared one (enabled when it has none): its CmdUI is set.
void ApplySharedEnableRule(CmdUI& ui);
