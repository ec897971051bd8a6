// The debugger's core with an E.V. board on the printer port behind the emulator link's own type-0 kind (not the
// recording stand-in of the core's fixture), and a program of `words` words in a ROM of 4K words; the sizes are put
// back afterwards. For the tests that open a session on the board and drive it from the debugger.
#pragma once

#include <cstdint>

#include "chip/chip_record.h"
#include "debugger/dbg_core_fixture.h"
#include "ice/base/ice_dispatch.h"
#include "ice/t0/ice_t0_kind.h"
#include "support/ice_attached_board.h"

class IceBoardSessionFixture : public DbgCoreFixture {
protected:
    explicit IceBoardSessionFixture(uint32_t words) : words_(words) {}

    void SetUp() override
    {
        DbgCoreFixture::SetUp();
        IceSetDispatchTable(nullptr);
        IceInstallType0Kind();
        savedRom_ = g_ChipRecord.romSize;
        savedUsed_ = g_ChipPostAssembly.usedSize;
        g_ChipRecord.romSize = 0x1000;
        g_ChipPostAssembly.usedSize = words_;
    }
    void TearDown() override
    {
        g_ChipRecord.romSize = savedRom_;
        g_ChipPostAssembly.usedSize = savedUsed_;
        DbgCoreFixture::TearDown();
    }

    IceAttachedBoard attached;

private:
    uint32_t words_;
    uint32_t savedRom_ = 0;
    uint32_t savedUsed_ = 0;
};
