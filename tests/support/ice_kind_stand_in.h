// A test's emulator kind: every call reads 0 and does nothing until the test overrides it with what it checks.
#pragma once

#include "ice/base/ice_kind.h"

class IceKindStandIn : public IceKindWithoutStopState {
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
    void ClearHardwareSlots() override {}
};
