// Target values on a program built by the build driver for a chip with 256 bytes of RAM: RAM bytes, bit fields,
// the accumulator and ROM words with their display names and change states against the run's snapshot, the
// writes, the address rule and the disassembler's bank offset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "asm/directives/sim_script_directives.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "debugger/built_program_fixture.h"
#include "debugger/disassembler.h"
#include "debugger/run_services.h"
#include "debugger/target_values.h"
#include "debugger/target_values_ram.h"
#include "ice/base/ice_dispatch.h"
#include "platform/run_state.h"
#include "sim/sim_state.h"
#include "support/ice_kind_stand_in.h"

namespace {

const char kProgram[] = "        CHIP    QL3P7077\n"
                        ".DATA\n"
                        "        ORG     0x20\n"
                        "buf     DS      3\n"         // 0x20-0x22
                        "flag    DS      1\n"         // 0x23
                        "ready   EQU     flag.1\n"
                        ".CODE\n"
                        "        ORG     0\n"
                        "        JMP     start\n"     // word 0
                        "        ORG     8\n"
                        "start:  MOV     A, #0x11\n"  // word 8
                        "        JMP     start\n";

class TargetValueTest : public BuiltProgramFixture {
protected:
    void SetUp() override
    {
        SetUpProgram("VALUES.ASM");
        BuildSource(kProgram);
        ClearRunSnapshot();
        g_TargetAddressInvalid = 0;
    }

    std::string NameOf(uint32_t address)
    {
        std::string name;
        int info = 0;
        DbgReadTargetValue(address, &name, &info);
        return name;
    }
};

TEST_F(TargetValueTest, DisplayNamesFollowTheSymbolsOfTheBuild)
{
    struct Case {
        uint32_t address;
        const char* name;
    };
    const Case cases[] = {
        {0x20, "buf"},
        {0x22, "buf+2"},
        {0x23, "flag"},
        {0x30, "RAM[0030]"},
        {0x86, "PFLAG"},
        {TargetAddressOf(kSpaceRamSymbol, 0x21), "buf+1"},
        {TargetBitField(0x23, 1, 1), "ready"},
        {TargetBitField(0x23, 2, 1), "flag.2"},
        {TargetBitField(0x21, 4, 3), "buf+1.4"},
        {TargetBitField(0x86, 2, 1), "FC"},
        {TargetBitField(0x86, 5, 1), "PFLAG.5"},
        {TargetBitField(0x40, 3, 1), "BIT[0040].3"},
        {TargetAddressOf(kSpaceAccumulator, 0), "A"},
        {TargetAddressOf(kSpaceRomWord, 0x1234), "ROM[001234]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameOf(c.address), c.name) << std::hex << c.address;
}

TEST_F(TargetValueTest, ValuesCarryTheirWidthAndChangeState)
{
    g_SimRam[0x20] = 0x5A;
    g_DbgRamSnapshot[0x20] = 0x5A;
    g_SimRam[0x21] = 0x3C;
    g_DbgRamSnapshot[0x21] = 0x3D;
    // Bits 2-4: 0b110 = 6; only bit 0 differs from the snapshot, outside the field.
    g_SimRam[0x23] = 0x19;
    g_DbgRamSnapshot[0x23] = 0x18;
    g_SimCpu.a = 0x42;
    g_DbgSnapshotA = 0x42;
    struct Case {
        uint32_t address;
        int value, info;
    };
    const Case cases[] = {
        {0x20, 0x5A, 8 << 16 | 1},
        {0x21, 0x3C, 8 << 16 | 2},
        {TargetBitField(0x23, 2, 3), 6, 3 << 16 | 1},
        {TargetBitField(0x23, 0, 3), 1, 3 << 16 | 2},
        {TargetBitField(0x21, 0, 1), 0, 1 << 16 | 2},
        {TargetBitField(0x21, 1, 1), 0, 1 << 16 | 1},
        {TargetAddressOf(kSpaceAccumulator, 0), 0x42, 8 << 16 | 1},
        {TargetAddressOf(kSpaceRomWord, 0x10000), 0, 1},
        // Spaces 6 and 7 do not exist.
        {6u << 29, -1, 0},
        {7u << 29 | 0x20, -1, 0},
    };
    for (const Case& c : cases) {
        int info = -5;
        EXPECT_EQ(DbgReadTargetValue(c.address, nullptr, &info), c.value) << std::hex << c.address;
        EXPECT_EQ(info, c.info) << std::hex << c.address;
    }
    g_SimCpu.a = 0x43;
    int info = 0;
    DbgReadTargetValue(TargetAddressOf(kSpaceAccumulator, 0), nullptr, &info);
    EXPECT_EQ(info, 8 << 16 | 2);
}

TEST_F(TargetValueTest, RomWordsAreReadButNeverWritten)
{
    const uint32_t rom = TargetAddressOf(kSpaceRomWord, 8);
    const int word = static_cast<int>(ImgGetCodeWord(8));
    ASSERT_NE(word, 0);
    int info = 0;
    EXPECT_EQ(DbgReadTargetValue(rom, nullptr, &info), word);
    EXPECT_EQ(info, 16 << 16 | 1);
    EXPECT_EQ(DbgWriteTargetValue(rom, 0x1234), word);
    EXPECT_EQ(static_cast<int>(ImgGetCodeWord(8)), word);
}

TEST_F(TargetValueTest, RamAtOrAbove0x4000IsInvalidAndNeverWritten)
{
    int info = 0;
    EXPECT_EQ(DbgReadTargetValue(0x4000, nullptr, &info), 0);
    EXPECT_EQ(info, 1);
    EXPECT_EQ(g_TargetAddressInvalid, 1);
    EXPECT_EQ(DbgWriteTargetValue(0x4001, 0x55), 0);
    EXPECT_EQ(DbgWriteTargetValue(TargetBitField(0x4001, 0, 1), 1), 0);
}

TEST_F(TargetValueTest, WritesReachTheSimulatorsMemory)
{
    g_SimRam[0x23] = 0xF0;
    EXPECT_EQ(DbgWriteTargetValue(0x20, 0x1A5), 0xA5);
    EXPECT_EQ(g_SimRam[0x20] & 0xFF, 0xA5u);
    // Bits 1-2 of 0xF0 become 0b11: 0xF6; bits beyond the field's width are dropped.
    DbgWriteTargetValue(TargetBitField(0x23, 1, 2), 0x7);
    EXPECT_EQ(g_SimRam[0x23] & 0xFF, 0xF6u);
    DbgWriteTargetValue(TargetAddressOf(kSpaceAccumulator, 0), 0x77);
    EXPECT_EQ(g_SimCpu.a, 0x77u);

    // While the target is busy neither the accumulator nor RAM is written.
    g_TargetBusy = 2;
    DbgWriteTargetValue(TargetAddressOf(kSpaceAccumulator, 0), 0x11);
    DbgWriteTargetValue(0x20, 0x11);
    g_TargetBusy = 0;
    EXPECT_EQ(g_SimCpu.a, 0x77u);
    EXPECT_EQ(g_SimRam[0x20] & 0xFF, 0xA5u);
}

TEST_F(TargetValueTest, PcBytesComeFromThePc)
{
    g_SimCpu.pc = 0x1234;
    g_SimRam[kRegPcl] = 0;
    g_SimRam[kRegPch] = 0;
    EXPECT_EQ(*DbgRamByteCell(kRegPcl), 0x34);
    EXPECT_EQ(*DbgRamByteCell(kRegPch), 0x12);
    EXPECT_EQ(g_RamCellValid, 1);
    EXPECT_EQ(DbgReadTargetValue(kRegPch, nullptr, nullptr), 0x12);
    g_SimCpu.pc = 0;
}

TEST_F(TargetValueTest, TheAddressRuleOfTheChip)
{
    const uint32_t savedEnd = g_SimScript.ramEndAdr;
    const int savedEnabled = g_SimScript.ramEndAdrEnabled;
    g_SimScript.ramEndAdrEnabled = 0;
    struct Case {
        uint32_t address;
        bool exists;
    };
    // RAM_SIZE 256: 0x00-0x7F and, past the register page, 0x100-0x17F; the registers the description declared;
    // no windows and no LCD RAM.
    ASSERT_EQ(ChipAttributes::RamSize, 0x180u);
    const Case cases[] = {
        {0x00, true},   {0x7F, true},   {0x86, true},   {0x87, true},   {0xDF, true},   {0x90, false},  {0x100, true},
        {0x17F, true},  {0x180, false}, {0xCFF, false}, {0xD00, false}, {0xE00, false}, {0xF00, false},
        {0x3FFF, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DbgRamAddressExists(c.address), c.exists) << std::hex << c.address;

    // .Ram_EndAdr hides the RAM up to its value on this chip.
    g_SimScript.ramEndAdrEnabled = 1;
    g_SimScript.ramEndAdr = 0x10;
    EXPECT_FALSE(DbgRamAddressExists(0x10));
    EXPECT_TRUE(DbgRamAddressExists(0x11));
    g_SimScript.ramEndAdr = savedEnd;
    g_SimScript.ramEndAdrEnabled = savedEnabled;
}

// An emulator reached through the dispatch table, recording its memory accesses.
struct RecordingMemory final : IceKindStandIn {
    int ReadRamByte(int address) override { return ++reads, address ^ 0xFF; }
    int WriteRamByte(int address, int value) override
    {
        writtenAddress = address;
        writtenValue = value;
        return value;
    }
    int reads = 0;
    int writtenAddress = -1;
    int writtenValue = -1;
};

TEST_F(TargetValueTest, WithAnEmulatorMemoryGoesThroughTheDispatchTable)
{
    RecordingMemory ice;
    const IceKindInUse inUse(kIcePrinterPort0, &ice);
    g_IceAttached = 1;
    g_SimCpu.pc = 0x0456;

    EXPECT_EQ(*DbgRamByteCell(0x20), 0x20 ^ 0xFF);
    EXPECT_EQ(ice.reads, 1);
    // PCL is the board's while no run owns the link; an address that does not exist is not asked for.
    EXPECT_EQ(*DbgRamByteCell(kRegPcl), kRegPcl ^ 0xFF);
    static_cast<void>(*DbgRamByteCell(0x300));
    EXPECT_EQ(g_RamCellValid, 0);
    EXPECT_EQ(ice.reads, 2);

    EXPECT_EQ(DbgWriteRamByte(0x21, 0x66), 0x66);
    EXPECT_EQ(ice.writtenAddress, 0x21);
    EXPECT_EQ(ice.writtenValue, 0x66);
    // A run owns the emulator: the write is refused.
    ice.writtenAddress = -1;
    g_TargetBusy = 1;
    DbgWriteRamByte(0x21, 0x67);
    g_TargetBusy = 0;
    EXPECT_EQ(ice.writtenAddress, -1);

    // While the run thread is active the RAM image is read, and PCL/PCH from the last known PC.
    g_RunThreadActive = 1;
    g_SimRam[0x22] = 0x99;
    EXPECT_EQ(*DbgRamByteCell(0x22), 0x99);
    EXPECT_EQ(*DbgRamByteCell(kRegPcl), 0x56);
    EXPECT_EQ(*DbgRamByteCell(kRegPch), 0x04);
    EXPECT_EQ(ice.reads, 2);
    g_RunThreadActive = 0;

    g_IceAttached = 0;
    g_SimCpu.pc = 0;
}

TEST_F(TargetValueTest, TheDisassemblerTakesTheBankFromRbank)
{
    DbgInstallTargetValueHooks();
    const uint32_t savedMask = g_ChipRegisterModel.ramBankMask;
    g_ChipRegisterModel.ramBankMask = 0x03;
    g_SimRam[kRegRbank] = 0x01;
    ASSERT_NE(g_DbgDisasmHooks.ramBankOffset, nullptr);
    EXPECT_EQ(g_DbgDisasmHooks.ramBankOffset(), 0x100u);
    g_SimRam[kRegRbank] = 0x06;
    EXPECT_EQ(g_DbgDisasmHooks.ramBankOffset(), 0x200u);
    g_SimRam[kRegRbank] = 0;
    g_ChipRegisterModel.ramBankMask = savedMask;
}

}  // namespace
