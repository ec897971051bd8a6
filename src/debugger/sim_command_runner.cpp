#include "debugger/sim_command_runner.h"

#include "asm/asm_globals.h"
#include "asm/sim_script_directives.h"
#include "platform/run_state.h"
#include "sim/sim_state.h"

void (*g_DbgStartScriptedRun)(int code) = nullptr;

void AsmRunSimulatorCommand(uint32_t markerAddress)
{
    const SimCommandEntry* entry = nullptr;
    for (const SimCommandEntry& e : g_SimCommandList) {
        if (e.address == markerAddress) {
            entry = &e;
            break;
        }
    }
    if (!entry)
        return;
    switch (entry->code) {
    case kSimCmdBreak:
        g_SimRunControl.breakpointResult = 1;
        g_StopRequest = 1;
        break;
    case kSimCmdAsmRun:
    case kSimCmdRstRun:
    case kSimCmdQuitAsm:
        g_TargetPc = markerAddress;
        g_SimRunControl.breakpointResult = 1;
        g_StopRequest = 1;
        if (g_DbgStartScriptedRun)
            g_DbgStartScriptedRun(static_cast<int>(entry->code));
        break;
    default:
        break;
    }
}
