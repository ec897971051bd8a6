// The run tests' set-up: the software board running the program in its code RAM on the virtual clock (its sleeps
// and waits move that clock on), the same program in the program image with a source line per address, and the
// link's host the tests' recording one.
#pragma once

#include "chip/program_image.h"
#include "chip/register_model.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/t0/ice_t0_run.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/board/ice_t0_spool.h"
#include "ice/t0/ice_t0_step.h"
#include "ice_t0_fixture.h"

class IceT0RunTest : public IceT0Test {
protected:
    void SetUp() override
    {
        IceT0Test::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        savedPolicy_ = g_IceBreakPolicy;
        savedBoard_ = g_IceT0Board;
        savedRomMask_ = g_ChipRegisterModel.romAddrHighMask;
        savedBankMask_ = g_ChipRegisterModel.ramBankMask;
        ImgClearImage(0);
        for (uint32_t a = 0; a < kCodeAddressCount; ++a)
            g_CodeWords[a] = 0;
        // The base fixture made the run state fresh; the MOVC pattern warning is due as after a set-up.
        g_IceRun.swBreakWarnOnce = 1;
        g_IceBreakPolicy = IceBreakPolicy{};
        g_IceEv.core = 5;
        g_IceEv.oldBoardBuild = 0;
        g_IceT0Board = IceT0Board{};
        g_ChipRegisterModel.romAddrHighMask = 0x3F;
        g_ChipRegisterModel.ramBankMask = 0x0F;
        FreshHost();
        Prepare(board);
        board.UseVirtualPacedSleep();
    }
    void TearDown() override
    {
        g_IceBreakPolicy = savedPolicy_;
        g_IceT0Board = savedBoard_;
        g_ChipRegisterModel.romAddrHighMask = savedRomMask_;
        g_ChipRegisterModel.ramBankMask = savedBankMask_;
        g_IceBreakPolicy.swBreakResume = 0;
        IceSetPassCounter(0, 0);
        board.RestorePacedSleep();
        ImgClearImage(0);
        IceT0Test::TearDown();
    }

    // A board as the tests start it: the core runs, the stack is empty (STKP 7), a reset was released long ago.
    static void Prepare(IceEvBoardModel& b)
    {
        b.configured = true;
        b.coreRuns = true;
        b.afterReset = true;
        b.ram[0xDF] = 7;
    }
    // A code word at an address, in the image and in the board's code RAM, on a source line of file 0.
    void Code(int address, uint16_t word, int line)
    {
        g_CodeWords[address] = word;
        g_SourceRecords[address].Set(0, static_cast<uint32_t>(line));
        board.PutCode(static_cast<uint32_t>(address), word);
    }
    // A software breakpoint at an address as the breakpoint slots leave it.
    void SoftwareBreak(int address)
    {
        g_SourceRecords[address].state = 77;
        board.PutCode(static_cast<uint32_t>(address), 0x0010);
    }
    static int Line(int pc) { return static_cast<int>(g_SourceRecords[pc].line); }

    // A fresh host whose breakpoint test reads the break bytes, as the debugger's does.
    static void FreshHost()
    {
        g_TestHost = IceTestHost();
        g_TestHost.breakAtBreakBytes = true;
    }

private:
    IceBreakPolicy savedPolicy_;
    IceT0Board savedBoard_;
    uint32_t savedRomMask_ = 0;
    uint32_t savedBankMask_ = 0;
};
