/*
 * Plugs the type 1 board into the common emulator interface: each operation is passed to the
 * matching IceT1 function, and what the board lacks gets a fixed answer. IceInstallType1Kind has
 * to run before the dispatch can reach any of it.
 */
#include "ice/t1/ice_t1_kind.h"

#include <cstdint>

#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_kind.h"
#include "ice/base/ice_link_state.h"
#include "ice/t1/ice_t1_connect.h"
#include "ice/t1/ice_t1_download.h"
#include "ice/t1/ice_t1_port.h"
#include "ice/t1/ice_t1_ram.h"
#include "ice/t1/ice_t1_run.h"

namespace {

// The board has no block reads and no hardware breakpoint slots either.
class Type1Kind final : public IceKindWithoutStopState {
public:
    int Initialise() override { return IceT1Connect(); }
    int DownloadCodeImage() override { return IceT1DownloadImage(); }

    void StepInto() override { IceT1StepIntoCommand(); }
    void StepOver() override { IceT1StepOverCommand(); }
    void StepOut() override { IceT1StepOutCommand(); }
    void Go() override { IceT1GoCommand(); }
    void RunToCursor() override { IceT1RunToCursorCommand(); }

    int ReadRamByte(int address) override { return IceT1ReadRam(address); }
    // Returns 0 without touching the board, so a caller gets no data from a block read.
    int ReadRamBlock(int, int) override { return 0; }
    int WriteRamByte(int address, int value) override { return IceT1WriteRam(address, value); }
    int WriteCodeWord(int address, int word) override
    {
        IceT1WriteCodeWord(static_cast<uint32_t>(address), static_cast<uint16_t>(word));
        // The code write reports no result, so this 1 means that the word was sent, not that it
        // was checked.
        return 1;
    }
    void ClearHardwareSlots() override {}
};

Type1Kind g_iceType1Kind;

}  // namespace

IceKind& IceType1Kind()
{
    return g_iceType1Kind;
}

void IceInstallType1Kind()
{
    // The dispatch is given a pointer to an object of static lifetime, so nobody has to free it.
    IceInstallKind(kIcePrinterPort1, &g_iceType1Kind);
    g_IceDetectType1 = IceT1OpenPort;
}
