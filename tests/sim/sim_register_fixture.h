// A fixture for the register-model tests: a small standard chip (RAM 0x200, no LCD, ports with 8 pins except
// port 1 with 4 and port 3 absent), an empty data memory, fresh CPU, clock and run-control state, and hooks that
// record what the neighbouring parts were told. Everything it changes is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/ide_settings.h"
#include "platform/run_state.h"
#include "sim/register_effects.h"
#include "sim/sim_state.h"

struct SimHookLog {
    std::vector<std::pair<int, uint32_t>> portChanges;
    int wakeUps = 0;
    std::vector<int> redraws;
    std::vector<uint32_t> soundSamples;
    std::vector<std::pair<uint32_t, uint32_t>> oscmWrites;  // {cell, holding copy} at the call
};
inline SimHookLog g_simHookLog;

class SimRegisterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ImgImageReady());
        savedRamSize_ = ChipAttributes::RamSize;
        savedHasLcd_ = ChipAttributes::HasLcd;
        std::memcpy(savedPortPins_, ChipAttributes::PortPins, sizeof savedPortPins_);
        savedWarn_[0] = g_Cfg.warnIp16k;
        savedWarn_[1] = g_Cfg.warnStkp;
        savedWarn_[2] = g_Cfg.warnMovr;
        savedWarn_[3] = g_Cfg.warnMovc;
        Fresh();
    }

    void TearDown() override
    {
        Fresh();
        ChipAttributes::RamSize = savedRamSize_;
        ChipAttributes::HasLcd = savedHasLcd_;
        std::memcpy(ChipAttributes::PortPins, savedPortPins_, sizeof savedPortPins_);
        g_Cfg.warnIp16k = savedWarn_[0];
        g_Cfg.warnStkp = savedWarn_[1];
        g_Cfg.warnMovr = savedWarn_[2];
        g_Cfg.warnMovc = savedWarn_[3];
    }

    // The standard test chip with every piece of simulator state cleared.
    void Fresh()
    {
        std::memset(g_SimRam, 0, kSimRamCells * sizeof g_SimRam[0]);
        g_SimCpu = SimCpuState{};
        g_SimClock = SimClockState{};
        g_SimSpecial = SimSpecialState{};
        g_SimRunControl = SimRunControl{};
        g_SimPeripheralHooks = SimPeripheralHooks{};
        g_CommLinkUp = 0;
        g_TargetBusy = 0;
        g_StopRequest = 0;
        g_RunState = 0;
        g_ChipRegisterModel.wideCore = 0;
        g_ChipRegisterModel.romPageBits = 0;
        g_ChipRegisterModel.ramBankMask = 1;
        g_ChipAttributes.iceChipModel = 0;
        g_SimViewValueValid = 1;
        g_Cfg.warnMovr = 1;
        SimClearWarningLatches();
        ChipClearRegisterMasks();
        ChipAttributes::RamSize = 0x200;
        ChipAttributes::HasLcd = 0;
        const int32_t pins[8] = {8, 4, 8, 0, 8, 8, 8, 8};
        std::memcpy(ChipAttributes::PortPins, pins, sizeof pins);
        g_simHookLog = SimHookLog{};
    }

    // Hooks that only record.
    static void InstallRecordingHooks()
    {
        g_SimPeripheralHooks.portChanged = [](int port, uint32_t changed) {
            g_simHookLog.portChanges.emplace_back(port, changed);
        };
        g_SimPeripheralHooks.wakeUp = [] { ++g_simHookLog.wakeUps; };
        g_SimPeripheralHooks.requestLcdRedraw = [](int segmentsOnly) { g_simHookLog.redraws.push_back(segmentsOnly); };
        g_SimPeripheralHooks.soundSample = [](uint32_t v) { g_simHookLog.soundSamples.push_back(v); };
    }

    // Both chip masks of a register.
    static void Masks(uint32_t reg, uint32_t read, uint32_t write)
    {
        RegisterReadMask[reg - 0x80] = read;
        RegisterWriteMask[reg - 0x80] = write;
    }

    // A write as an instruction makes it: map with the write code, store the byte, then the write tail (a PC
    // write rebuilds the PC; any other code runs the side effects). Returns the access code.
    static uint32_t Write(uint32_t address, uint32_t value)
    {
        g_SimCpu.portWriteFlag = 0;
        uint32_t* cell = SimWriteCell(address);
        g_SimCpu.currentCell = cell;
        *cell = value & 0xFF;
        const uint32_t code = g_SimCpu.writtenAddress;
        if (code == kSimCodePcWritten) {
            g_SimCpu.pc = g_SimRam[kRegPcl] | g_SimRam[kRegPch] << 8;
            if (g_ChipRegisterModel.wideCore)
                g_SimCpu.pc += (g_SimRam[kRegTc0r] & 3) << 16;
        } else {
            SimAfterRamWrite(code);
        }
        return code;
    }

    // A read as an instruction makes it.
    static uint32_t Read(uint32_t address) { return SimReadByte(address); }

    // The debugger's read.
    static uint32_t View(uint32_t address) { return *SimMapRamAddress(address, &g_SimCpu.viewAddress) & 0xFF; }

private:
    uint32_t savedRamSize_ = 0;
    int32_t savedHasLcd_ = 0;
    int32_t savedPortPins_[8] = {};
    int savedWarn_[4] = {};
};
