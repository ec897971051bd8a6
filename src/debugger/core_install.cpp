#include "debugger/core_install.h"

#include <cstdlib>

#include "asm/base/asm_globals.h"
#include "asm/pass/chip_select.h"
#include "asm/directives/assembly_time_directives.h"
#include "asm/encode/instruction_keywords.h"
#include "asm/directives/sim_script_directives.h"
#include "asm/expr/symbol_query.h"
#include "builder/build_commands.h"
#include "builder/build_debugger_hooks.h"
#include "builder/build_globals.h"
#include "builder/builder_install.h"
#include "debugger/auto_items.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_session.h"
#include "debugger/debug_target.h"
#include "debugger/debugger_ice_host.h"
#include "debugger/debugger_sim_host.h"
#include "debugger/execution_point.h"
#include "debugger/frame_notify.h"
#include "debugger/ice_trace.h"
#include "debugger/run_control.h"
#include "debugger/run_services.h"
#include "debugger/run_window.h"
#include "debugger/sim_command_runner.h"
#include "debugger/stimulus_keys.h"
#include "debugger/register_break.h"
#include "debugger/symbol_names.h"
#include "debugger/target_session.h"
#include "debugger/target_values.h"
#include "debugger/target_values_bar.h"
#include "debugger/target_values_ram.h"
#include "debugger/watch_lists.h"
#include "ice/base/ice_host.h"
#include "platform/notify.h"
#include "ice/connect/ice_comm_link.h"
#include "ice/connect/ice_connect.h"
#include "ice/usb/ice_usb_link.h"
#include "ice/t1/ice_t1_kind.h"
#include "ice/base/ice_services.h"
#include "ice/t0/ice_t0_kind.h"
#include "ice/t0/ice_t0_run.h"
#include "platform/edit_debug_hooks.h"
#include "platform/editor_services.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "ice/usbice/ice_usb_ice.h"
#include "sim/lcd_model.h"
#include "sim/opcode_map.h"
#include "sim/sim_debug_output.h"
#include "sim/sim_host.h"
#include "sim/sim_exec.h"
#include "sim/sim_install.h"
#include "sim/sim_pacing.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"

void CoreInstall()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    BuilderInstall();
    SimInstall();

    // The build driver and the project reach the debugger through their hook tables, the simulator through its host.
    DbgInstallBuildHooks();
    SimSetHost(&DbgSimHost());
    // The count triggers answer the simulator's break test; the breakpoint scans end where the build's code ends.
    DbgInstallBreakpointHooks();
    // The disassembler names banked operands with the bank the target has selected.
    DbgInstallTargetValueHooks();
    // The assembler's lookups in debugger mode test procedure-scoped names against the debugger's scope.
    DbgInstallScopeTests();
    g_DbgSessionHooks.clearSymbolScopeCache = DbgClearSymbolScopeCache;
    // The About box's identification of the emulator: one connect under the query flags, without a session.
    g_DbgSessionHooks.versionQuery = DbgQueryEmulatorVersion;
    // While a run outlasts its launch wait the Run window stays as it is when a USB link is in use and a transfer
    // is under way on it.
    g_DbgRunWindowHooks.usbTransferInProgress = [] {
        return (g_Ice.link.lptOverUsb || g_Ice.link.usbLoaded) && IceUsbLinkTransferInProgress() ? 1 : 0;
    };
    // The debugger reaches the simulator and the emulator through their debug targets; the trace commands and the
    // session's trace walk step the emulator's trace.
    DbgInstallTargets();
    DbgInstallIceTrace();
    // The symbol search appends names to the watch pages.
    DbgInstallWatchListHooks();
    // A closed project takes its watch names with it.
    g_BuildDebuggerHooks.clearWatchLists = DbgClearWatchLists;
    // The editor's views paint the breakpoints, the execution point and the chosen call-stack entry in their
    // margins, toggle the caret line's breakpoint and give the keys they do not use to the pin stimulus.
    g_EditDebuggerHooks.breakpointIconId = DbgGetBreakpointIconId;
    g_EditDebuggerHooks.executionPointIcons = EditExecutionPointIcons;
    g_EditDebuggerHooks.isCallStackLine = EditIsCallStackLine;
    g_EditDebuggerHooks.toggleBreakpoint = DbgToggleBreakpoint;
    g_EditDebuggerHooks.offerStimulusKey = EditOfferKeyToStimulus;

    // The simulator reaches the target hardware through the emulator link's register link.
    g_SimEmulatorLink.readRegister = IceCommReadRegister;
    g_SimEmulatorLink.writeRegister = IceCommWriteRegister;
    g_SimEmulatorLink.resync = IceCommResync;
    g_SimEmulatorLink.sendByte = IceCommSendByte;
    g_SimEmulatorLink.receiveByte = IceCommReceiveByte;
    g_SimEmulatorLink.runToSourceLine = IceT0RunToSourceLine;
    // What the emulator link needs from above: the session, the build's success flag, the target's registers, and
    // on a run the simulator's run frame and pseudo-instructions, the breakpoint test and the RAM-access ring, the
    // Run window, the cycle counter, and the main window following the PC; every run routine latches its stop (the
    // trace pointer and the cycle counter) before the debugger is told of the stop.
    IceSetHost(&DbgIceHost());
    // The emulator dispatch's kinds: each kind's command layer.
    IceInstallType0Kind();
    IceInstallType1Kind();
    IceInstallUsbAdapter();
    IceInstallUsbIce();
    g_BuildCommandHooks.iceUsbPutByte = IceUsbPutByte;
    g_BuildCommandHooks.iceUsbFlushPacket = [] { IceUsbFlushPacket(); };

    // A scripted run starts from the assembler; .SIMULATE sets the simulator's clock rate.
    g_DbgStartScriptedRun = DbgStartScriptedRun;
    g_AsmSetSimClockRate = SimSetClockRate;
    // .EXEC hands its command line to the system's command interpreter and waits for it.
    g_AsmRunCommandLine = [](const char* commandLine) { return std::system(commandLine); };

    // In debugger mode the assembler's tables serve the simulator: a family's keywords fill its opcode map (whose
    // completion asks the simulator's host for the register names and the accumulator symbol).
    g_AsmInstallOpcodeMap = SimInstallFamilyOpcodeMap;

    // A chip selection for another target and another chip drops the plane model that the editor saved.
    g_ChipSelectHooks.checkLcdModel = LcdCheckChipSelection;

    // The Search Symbol dialog's chosen label and the System Register bar's code addresses show their lines in
    // the editor.
    g_QueryHooks.showSourcePosition = [](uint32_t line, uint32_t file) {
        AppShowSourcePosition(line, static_cast<int>(file));
    };
    // The data mode of Search Symbol places the chosen name into watch page 0 at the search's index.
    g_QueryHooks.setWatchEntry = [](int index, const char* name, int32_t address) {
        DbgSetWatchEntry(static_cast<unsigned>(index) & 0xFFFF, name, address);
    };

    // The Run window follows the simulator's LCD display form, its pictures and the measured run rate.
    DbgInstallRunWindow();
}
