#include "debugger/debugger_sim_host.h"

#include "asm/base/asm_globals.h"
#include "asm/directives/sim_script_directives.h"
#include "asm/encode/instruction_keywords.h"
#include "builder/build_globals.h"
#include "debugger/ice_trace.h"
#include "debugger/run_services.h"
#include "debugger/sim_command_runner.h"
#include "debugger/target_values_pages.h"

int DebuggerSimHost::ShouldBreakAtPc()
{
    return DbgShouldBreakAtPc();
}

void DebuggerSimHost::SnapshotRam()
{
    DbgSnapshotRam();
}

void DebuggerSimHost::MirrorPcToRam()
{
    DbgMirrorPcToRam();
}

// RecordRamAccess is defined beside the ring (run_services.cpp): every instruction of a step that touches RAM
// records its operand, and the ring's append is inline there.

void DebuggerSimHost::ClearRamAccessRing()
{
    DbgClearRamAccessRing();
}

void DebuggerSimHost::StepEmulatorTrace(int count)
{
    DbgStepIceTrace(count);
}

void DebuggerSimHost::RunSimulatorCommand(uint32_t address)
{
    AsmRunSimulatorCommand(address);
}

std::string DebuggerSimHost::TargetPath()
{
    return g_TargetPath;
}

int DebuggerSimHost::LogDirectiveCount()
{
    return g_SimScript.logDirectiveCount;
}

void DebuggerSimHost::MarkAccumulatorSymbol()
{
    AsmMarkAccumulatorSymbol();
}

void DebuggerSimHost::BuildRegisterNames(int count)
{
    // The labels by data address name the registers; the row heads carry 2 as their second character.
    DbgBuildRegisterNameText(g_LabelByAddress, count, 2);
}

DebuggerSimHost& DbgSimHost()
{
    static DebuggerSimHost host;
    return host;
}
