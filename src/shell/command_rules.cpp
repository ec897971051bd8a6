/*
 * Collects the run, build, project and session globals into one CommandState and decides from that
 * copy whether a command is enabled. SharedEnableRule looks at nothing but its two arguments, so
 * the same state gives the same answer whatever the program does meanwhile. ApplySharedEnableRule
 * joins the two steps for a command's CmdUI and takes a fresh copy on every call.
 */
#include "shell/command_rules.h"

#include "builder/build_commands.h"
#include "builder/build_globals.h"
#include "builder/project.h"
#include "debugger/run_window.h"
#include "debugger/run_control.h"
#include "ice/t0/ice_t0_setup.h"
#include "platform/command_ids.h"
#include "platform/run_state.h"
#include "platform/ui/command_routing.h"
#include "shell/shell_globals.h"

CommandState CommandStateNow()
{
    CommandState s;
    s.busy = g_TargetBusy.load();
    s.asmViewActive = g_AsmViewActive;
    s.lastBuildOk = g_LastBuildOk;
    s.projectOpen = g_Project.open;
    s.sessionOpen = g_DebugSessionOpen.load();
    s.iceAttached = g_IceAttached.load();
    s.lcdDisplayOn = g_LcdDisplayOn.load();
    s.iceSupportsRegisterBreak = IceSupportsRegisterBreak();
    // Step Out asks for an idle target anyway; while a run goes the simulator is writing the stack it reads.
    s.canStepOut = !s.busy && DbgCanStepOut();
    return s;
}

std::optional<bool> SharedEnableRule(int id, const CommandState& s)
{
    const bool idle = !s.busy;
    switch (id) {
    case kCmdBuildCompileActive:
    case kCmdBuildReassembleAll:
    case kCmdBuildAssembly:
        return s.asmViewActive && idle;
    case kCmdBuild:
        // An open project makes the focus irrelevant: projectOpen 1, asmViewActive 0 and busy 0
        // enable the command, while the same state with projectOpen 0 disables it.
        return s.projectOpen ? idle : (s.asmViewActive && idle);
    case kCmdOpenProject:
    case kCmdNewProject:
    case kCmdCheckLiveUpdate:
    case kCmdReport:
    case kCmdSwiftWriter:
    case kCmdZk400Writer:
    case kCmdFormGenerator:
        return idle;
    case kCmdLcdEdit:
    case kCmdBmpEdit:
        return idle && !s.lcdDisplayOn;
    case kCmdDebugReset:
    case kCmdDebugStepInto:
    case kCmdDebugStepOver:
    case kCmdDebugGo:
    case kCmdDebugAnimateInto:
    case kCmdDebugAnimateOver:
    case kCmdBuildListing:
    case kCmdOutputEprom:
        return (s.asmViewActive || s.lastBuildOk) && idle;
    case kCmdDebugStepOut:
        // An attached emulator takes the place of the stack test. With lastBuildOk 1 and an idle
        // target, canStepOut 0 disables the command when iceAttached is 0 and leaves it enabled
        // when iceAttached is 1.
        return (s.asmViewActive || s.lastBuildOk) && idle && (s.iceAttached || s.canStepOut);
    case kCmdDebugBreak:
        return s.busy != 0;
    case kCmdDebugStopDebugging:
        // Busy is left out on purpose of the test: a session can be ended in the middle of a run.
        return s.sessionOpen != 0;
    case kCmdDebugRunToCursor:
    case kCmdDebugPcToCursor:
        return s.asmViewActive && idle;
    case kCmdSearchLabel:
    case kCmdOutputMap:
        return s.lastBuildOk && idle;
    case kCmdFillRam:
    case kCmdDebugShowNext:
        return s.sessionOpen && idle;
    case kCmdDebugBreakpoints:
        return !s.icePreferUsb && idle;
    case kCmdDebugRegisterBreak:
        return idle && s.iceAttached && s.iceSupportsRegisterBreak;
    // An attached emulator takes a new mode at once, over the port; while a run goes the run thread owns the port.
    case kCmdSwBreakDisable:
    case kCmdSwBreakDetect:
    case kCmdSwBreakBypass:
        return idle || !s.iceAttached;
    default:
        // No value is different from false: it tells the caller that the decision is not made
        // here, and ApplySharedEnableRule then enables the command.
        return std::nullopt;
    }
}

void ApplySharedEnableRule(CmdUI& ui)
{
    ui.enabled = SharedEnableRule(ui.id, CommandStateNow()).value_or(true);
}
