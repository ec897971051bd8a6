// The run tests' set-up: the software board running the program in its code RAM on the virtual clock (its sleeps
// and waits move that clock on), the same program in the program image with a source line per address, and the
// link's interface to the layers above filled with recording stand-ins.
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "chip/program_image.h"
#include "chip/register_model.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/t0/ice_t0_run.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/board/ice_t0_spool.h"
#include "ice/t0/ice_t0_step.h"
#include "ice_t0_fixture.h"

// What the layers above saw of a run, and what they answer.
struct RunHost {
    int pc = 0;
    int a = 0;
    int previousPc = -1;
    int runBegins = 0;
    int runEnds = 0;
    int latches = 0;
    int shownPcLines = 0;
    int cycleReads = 0;
    int operandRecords = 0;
    int runErrors = 0;
    bool minimised = false;
    bool breakpointOnLine = false;   // Run to Cursor's line holds an enabled breakpoint
    AddressSourceRecord cursor{};
    std::vector<int> windowStates;
    std::vector<int> pcs;            // every PC the link set
    // Called at each read of the cycle counter (the tests stop a free run there) and at each operand record.
    std::function<void()> onCycles;
    std::function<void()> onOperand;
};
inline RunHost g_RunHost;

class IceT0RunTest : public IceT0Test {
protected:
    void SetUp() override
    {
        IceT0Test::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        const int saved[] = {g_IceRunTarget, g_IceRunTargetEnd, g_IceControlFlags, g_IceRegBreakSupported,
                             g_IceWindowStep, g_IceRangeCapableEv, g_IceSwBreakWarnOnce, g_IceT0CachedPc,
                             g_IceEvCore, g_IceOldBoardBuild};
        std::copy(std::begin(saved), std::end(saved), saved_);
        savedContext_ = g_IceT0Context;
        savedRomMask_ = g_ChipRegisterModel.romAddrHighMask;
        savedBankMask_ = g_ChipRegisterModel.ramBankMask;
        savedScan_ = g_IceCursorLineScan;
        ImgClearImage(0);
        for (uint32_t a = 0; a < kCodeAddressCount; ++a)
            g_CodeWords[a] = 0;
        g_IceRunTarget = g_IceRunTargetEnd = -1;
        g_IceControlFlags = g_IceRegBreakSupported = g_IceWindowStep = g_IceRangeCapableEv = 0;
        g_IceSwBreakWarnOnce = 1;
        g_IceT0CachedPc = -1;
        g_IceEvCore = 5;
        g_IceOldBoardBuild = 0;
        g_IceT0Context = {};
        g_ChipRegisterModel.romAddrHighMask = 0x3F;
        g_ChipRegisterModel.ramBankMask = 0x0F;
        g_IceCursorLineScan = nullptr;
        g_IceSwBreakResume = 0;
        g_RunHost = {};
        InstallHost();
        Prepare(board);
        board.UseVirtualPacedSleep();
    }
    void TearDown() override
    {
        g_IceRunTarget = saved_[0];
        g_IceRunTargetEnd = saved_[1];
        g_IceControlFlags = saved_[2];
        g_IceRegBreakSupported = saved_[3];
        g_IceWindowStep = saved_[4];
        g_IceRangeCapableEv = saved_[5];
        g_IceSwBreakWarnOnce = saved_[6];
        g_IceT0CachedPc = saved_[7];
        g_IceEvCore = saved_[8];
        g_IceOldBoardBuild = saved_[9];
        g_IceT0Context = savedContext_;
        g_ChipRegisterModel.romAddrHighMask = savedRomMask_;
        g_ChipRegisterModel.ramBankMask = savedBankMask_;
        g_IceCursorLineScan = savedScan_;
        g_IceSwBreakResume = 0;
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

private:
    static void InstallHost()
    {
        g_IceHostHooks.targetPc = [] { return g_RunHost.pc; };
        g_IceHostHooks.setTargetPc = [](int pc) {
            g_RunHost.pc = pc;
            g_RunHost.pcs.push_back(pc);
        };
        g_IceHostHooks.accumulator = [] { return g_RunHost.a; };
        g_IceHostHooks.setAccumulator = [](int a) { g_RunHost.a = a; };
        g_IceHostHooks.runBegin = [] { ++g_RunHost.runBegins; };
        g_IceHostHooks.runEnd = [] { ++g_RunHost.runEnds; };
        g_IceHostHooks.latchStopState = [] { ++g_RunHost.latches; };
        // The breakpoint test as the debugger makes it: a break byte other than 3 (code) at the PC stops.
        g_IceHostHooks.shouldBreakAtPc = [] {
            const int state = g_SourceRecords[g_RunHost.pc & 0xFFFF].state;
            return state > 3 ? 1 : 0;
        };
        g_IceHostHooks.recordPcOperand = [] {
            ++g_RunHost.operandRecords;
            if (g_RunHost.onOperand)
                g_RunHost.onOperand();
        };
        g_IceHostHooks.setPreviousPc = [](int pc) { g_RunHost.previousPc = pc; };
        g_IceHostHooks.addRunErrors = [](int flags) { g_RunHost.runErrors |= flags; };
        g_IceHostHooks.setRunWindowState = [](int state) { g_RunHost.windowStates.push_back(state); };
        g_IceHostHooks.mainWindowMinimised = [] { return g_RunHost.minimised ? 1 : 0; };
        g_IceHostHooks.showPcLine = [] { ++g_RunHost.shownPcLines; };
        g_IceHostHooks.setCycles = [](uint32_t, uint32_t) {
            ++g_RunHost.cycleReads;
            if (g_RunHost.onCycles)
                g_RunHost.onCycles();
        };
        g_IceHostHooks.cursorPosition = [] { return &g_RunHost.cursor; };
        g_IceHostHooks.lineHasEnabledBreakpoint = [](int, int) { return g_RunHost.breakpointOnLine ? 1 : 0; };
    }

    int saved_[10] = {};
    IceT0Context savedContext_;
    uint32_t savedRomMask_ = 0;
    uint32_t savedBankMask_ = 0;
    int (*savedScan_)(int, int, int) = nullptr;
};
