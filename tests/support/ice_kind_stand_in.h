// A test's emulator kind: every call reads 0 and does nothing until the test overrides it with what it checks.
#pragma once

#include "ice/base/ice_dispatch.h"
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

// A test's kind as the only one installed and the kind in use of its type while the object lives; then no kind is in
// use and the dispatch table before comes back.
class IceKindInUse {
public:
    IceKindInUse(int type, IceKind* kind)
    {
        IceDispatchTable table;
        saved_ = IceSetDispatchTable(&table);
        IceInstallKind(type, kind);
        IceUseKind(type);
    }
    ~IceKindInUse()
    {
        IceUseKind(kIceNone);
        IceSetDispatchTable(&saved_);
    }
    IceKindInUse(const IceKindInUse&) = delete;
    IceKindInUse& operator=(const IceKindInUse&) = delete;

private:
    IceDispatchTable saved_;
};
