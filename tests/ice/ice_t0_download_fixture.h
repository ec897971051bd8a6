// The download tests' set-up: a family-17 board with a 4K-word ROM, the read-back on, the image filled with a
// pattern of words, no current target (a test gives the host one for its rolling-code file); the settings put back
// after.
#pragma once

#include <string>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/t0/ice_t0_download.h"
#include "ice/t0/ice_t0_epp.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_state.h"
#include "ice_t0_fixture.h"
#include "platform/ide_settings.h"

class IceDownloadTest : public IceT0Test {
protected:
    void SetUp() override
    {
        IceT0Test::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        savedLoad_ = g_Cfg.iceLoad;
        savedRom_ = g_ChipRecord.romSize;
        savedAttached_ = g_IceAttached;
        savedIce_ = g_Ice;
        savedT0_ = g_IceT0;
        g_IceT0.eppState = -1;  // a family-17 board has no EPP path
        g_Cfg.iceLoad = 1;
        g_ChipRecord.romSize = 0x1000;
        g_IceRun.family17 = 1;
        board.family17 = true;
        for (uint32_t i = 0; i < 0x1000; ++i)
            g_CodeWords[i] = static_cast<uint16_t>(i * 0x0101 ^ 0x5A0F);
    }
    void TearDown() override
    {
        g_Cfg.iceLoad = savedLoad_;
        g_ChipRecord.romSize = savedRom_;
        g_IceAttached = savedAttached_;
        g_Ice = savedIce_;
        g_IceT0 = savedT0_;
        IceT0Test::TearDown();
    }
    // The block writer's EPP path usable (a kind wired for it, the path tested already in this run), or not.
    static void UseEpp(bool epp)
    {
        g_IceEv.kindFlags = epp ? 0x100 : 0;
        g_IceT0.eppState = epp ? 1 : -1;
        g_IceT0.eppFirstCheck = 0;
    }
    // The first word that differs between the board and the image, or -1.
    int FirstDifference(int count)
    {
        for (int i = 0; i < count; ++i)
            if (board.CodeWord(static_cast<uint32_t>(i)) != g_CodeWords[i])
                return i;
        return -1;
    }

private:
    int savedLoad_ = 0;
    uint32_t savedRom_ = 0;
    int savedAttached_ = 0;
    IceState savedIce_;
    IceT0State savedT0_;
};
