// The simulator's host in its own tests: what the simulator asked of the layers above it (RAM accesses recorded,
// rings cleared, emulator trace steps, queued commands, register-name rebuilds) and what they answer (the
// breakpoint test, the target's path, the .LOG count). Each test makes one and installs it for its scope with
// SimHostScope, which puts the host before it back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/sim_host.h"

class SimTestHost : public SimHost {
public:
    int ShouldBreakAtPc() override { return shouldBreak ? shouldBreak() : 1; }
    void SnapshotRam() override { ++snapshots; }
    void MirrorPcToRam() override { ++mirrors; }
    void RecordRamAccess(uint32_t encodedAddress) override { ramAccesses.push_back(encodedAddress); }
    void ClearRamAccessRing() override { ++ringClears; }
    void StepEmulatorTrace(int count) override { emulatorTraceSteps.push_back(count); }

    void RunSimulatorCommand(uint32_t address) override
    {
        commands.push_back(address);
        if (onCommand)
            onCommand(address);
    }
    std::string TargetPath() override { return targetPath; }
    int LogDirectiveCount() override { return logDirectives; }

    void MarkAccumulatorSymbol() override { ++accumulatorMarks; }
    void BuildRegisterNames(int count) override { registerNameCounts.push_back(count); }

    // Answers: the breakpoint test (a marked address breaks when none is given), the target, the .LOG count.
    std::function<int()> shouldBreak;
    std::string targetPath;
    int logDirectives = 0;
    // Called after a queued command was recorded.
    std::function<void(uint32_t)> onCommand;

    // What the simulator asked.
    int snapshots = 0;
    int mirrors = 0;
    std::vector<uint32_t> ramAccesses;
    int ringClears = 0;
    std::vector<int> emulatorTraceSteps;
    std::vector<uint32_t> commands;
    int accumulatorMarks = 0;
    std::vector<int> registerNameCounts;
};

// Installs a host for the scope's lifetime.
class SimHostScope {
public:
    explicit SimHostScope(SimHost* host) : before_(SimSetHost(host)) {}
    ~SimHostScope() { SimSetHost(before_); }
    SimHostScope(const SimHostScope&) = delete;
    SimHostScope& operator=(const SimHostScope&) = delete;

private:
    SimHost* before_;
};
