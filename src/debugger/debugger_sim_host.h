// The debugger as the simulator's host: the breakpoint test, the RAM snapshot and the PC mirrored into RAM, the
// ring of recently accessed RAM (run_services.h), the emulator's trace (ice_trace.h), the commands a source queued
// (sim_command_runner.h), the target's name and .LOG count for the debug output, and the assembler's symbols that
// complete the opcode map. CoreInstall installs the one instance.
#pragma once

#include "sim/sim_host.h"

class DebuggerSimHost : public SimHost {
public:
    int ShouldBreakAtPc() override;
    void SnapshotRam() override;
    void MirrorPcToRam() override;
    void RecordRamAccess(uint32_t encodedAddress) override;
    void ClearRamAccessRing() override;
    void StepEmulatorTrace(int count) override;

    void RunSimulatorCommand(uint32_t address) override;
    std::string TargetPath() override;
    int LogDirectiveCount() override;

    void MarkAccumulatorSymbol() override;
    void BuildRegisterNames(int count) override;
};

// The instance CoreInstall installs.
DebuggerSimHost& DbgSimHost();
