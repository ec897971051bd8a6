// A test's emulator kind: every call reads 0 and does nothing until the test overrides it with what it checks.
#pragma once

#include <cstdint>

#include "ice/base/ice_kind.h"

class IceKindStandIn : public IceKind {
public:
    int Initialise() override { return 0; }
    int DownloadCodeImage() override { return 0; }
    void StepInto() override {}
    void StepOver() override {}
    void StepOut() override {}
    void Go() override {}
    void RunToCursor() override {}
    int ReadRamByte(int) override { return 0; }
    int ReadRamBlock(int, int) override { return 0; }
    int WriteRamByte(int, int) override { return 0; }
    int WriteCodeWord(int, int) override { return 0; }
    void FinishReset() override {}
    void ClearHardwareSlots() override {}
    int StopFlags() override { return 0; }
    void DisableWatchdogStop() override {}
    int ReadTracePointer() override { return 0; }
    void SetTracePointer(int) override {}
    int ReadTraceRecord() override { return 0; }
    uint32_t ReadCycleCounter() override { return 0; }
    void EndStopReads() override {}
    int ReadStopCounters(int*, uint32_t*) override { return 0; }
    void SendRegisterBreak(int, int, int) override {}
};
