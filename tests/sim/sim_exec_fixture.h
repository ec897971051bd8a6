// A fixture for the execution tests: the register-model test chip, an empty program image, the opcode map of
// the chip's instruction set built as a debug session builds it, the chip reset, and helpers to place words and
// step. The image, the map, the hooks and the chip settings it changes are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "chip/chip_record.h"
#include "chip/instruction_set.h"
#include "chip/program_image.h"
#include "platform/ide_settings.h"
#include "platform/run_state.h"
#include "sim/sim_exec.h"
#include "sim/sim_register_fixture.h"

class SimExecFixture : public SimRegisterFixture {
protected:
    void SetUp() override
    {
        SimRegisterFixture::SetUp();
        savedExecHooks_ = g_SimExecHooks;
        savedRecord_ = g_ChipRecord;
        savedMul_ = ChipAttributes::MUL;
        savedRetlw_ = ChipAttributes::RETLW;
        savedIntMask_ = RegisterWriteMask[kRegIntrq - 0x80];
        ClearImage();
        g_ChipRecord.familyIndex = kTableQl337x;
        g_ChipRecord.codeSize = 0x1000;
        ChipAttributes::MUL = 0;
        ChipAttributes::RETLW = 0;
        g_Cfg.warnIp16k = g_Cfg.warnStkp = g_Cfg.warnMovr = g_Cfg.warnMovc = 0;  // Enable
        BuildMap();
        ResetChip();
    }

    void TearDown() override
    {
        g_SimExecHooks = savedExecHooks_;
        g_SimGoFlag = 0;
        g_SimIntVector6 = 0;
        g_DebuggerMode = 0;
        g_DebugSessionOpen = 0;
        ClearImage();
        g_ChipRecord = savedRecord_;
        ChipAttributes::MUL = savedMul_;
        ChipAttributes::RETLW = savedRetlw_;
        RegisterWriteMask[kRegIntrq - 0x80] = savedIntMask_;
        k_SimOpcodeHandlers.fill(SimInvalidOpcode);
        SimRegisterFixture::TearDown();
    }

    static void ClearImage()
    {
        std::memset(g_CodeWords, 0, kCodeAddressCount * sizeof g_CodeWords[0]);
        std::memset(static_cast<void*>(g_SourceRecords), 0, kCodeAddressCount * sizeof g_SourceRecords[0]);
    }

    // The map as a debug session's target reset builds it.
    static void BuildMap()
    {
        g_DebuggerMode = 1;
        SimResetOpcodeMap();
        g_DebuggerMode = 0;
    }

    // The chip reset, then a run from address 0 with no cycles counted and no stop pending.
    static void ResetChip()
    {
        SimResetRegisters();
        g_SimCpu.pc = 0;
        g_SimCpu.a = 0;
        g_SimCpu.cycleCount = 0;
        g_StopRequest = 0;
        g_SimRunControl = SimRunControl{};
        SimClearWarningLatches();
    }

    // Places instruction words from `at` on, each marked as the start of an instruction.
    static void Load(std::initializer_list<uint16_t> words, uint32_t at = 0)
    {
        for (uint16_t w : words) {
            g_CodeWords[at] = w;
            g_SourceRecords[at].state = 3;
            ++at;
        }
    }

    // Places a data word (the kind MOVC may read).
    static void LoadData(uint32_t at, uint16_t value)
    {
        g_CodeWords[at] = value;
        g_SourceRecords[at].state = 1;
    }

    static void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            SimExecuteInstruction();
    }

    // PFLAG's flag bits (Z 1, DC 2, C 4) and the setting of them.
    static uint32_t Flags() { return g_SimRam[kRegPflag] & 7; }
    static void SetFlags(uint32_t flags) { g_SimRam[kRegPflag] = (g_SimRam[kRegPflag] & ~7u) | (flags & 7); }
    static uint32_t Ram(uint32_t address) { return g_SimRam[address] & 0xFF; }
    static uint32_t Stkp() { return g_SimRam[kRegStkp] & 0xFF; }

private:
    SimExecHooks savedExecHooks_;
    ChipRecord savedRecord_;
    int32_t savedMul_ = 0;
    int32_t savedRetlw_ = 0;
    uint32_t savedIntMask_ = 0;
};
