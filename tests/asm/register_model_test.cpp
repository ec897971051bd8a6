// The register model: the masks derived from the chip attributes, the emulator's register masks, the
// classification of data addresses, the register-bit checks and declarations, the jump-table entries, and the
// built-in registers and their registration as keywords.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/encode/builtin_registers.h"
#include "asm/pass/chip_select.h"
#include "asm/base/messages.h"
#include "asm/encode/ram_operand_kinds.h"
#include "asm/encode/register_operands.h"
#include "asm/base/report.h"
#include "asm/symbol_table_fixture.h"
#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "chip/instruction_set.h"
#include "chip/ram_attribute_kinds.h"
#include "chip/register_model.h"
#include "support/param_names.h"

using namespace ChipAttributes;

namespace {

// Every piece of chip state the model reads or writes, saved and restored around each test.
struct ChipState {
    // These initialisers run when a ChipState is created, so constructing one is what takes the
    // snapshot. A test that changes a further global needs both a member here and a matching line
    // in Restore.
    uint32_t ramSize = RamSize, romSize = RomSize, userRomSize = UserRomSize, smallCore = SmallCore;
    uint32_t lcdSize = LcdSize, lcdStart = LcdStart;
    int32_t lcdStartGiven = LcdStartGiven, hasLcd = HasLcd, newCodeOption = NEW_CODEOPTION;
    int32_t jumpTableNext = JumpTableNext;
    // The arrays have no initialisers because C++ cannot copy one array into another that way. The
    // constructor body fills them, and until then they hold no defined value.
    int32_t portPins[8];
    int wideCore = g_ChipRegisterModel.wideCore, iceModel = g_ChipAttributes.iceChipModel,
        masksLoaded = g_ChipRegisterModel.masksLoaded;
    uint32_t bankMask = g_ChipRegisterModel.ramBankMask, pageBits = g_ChipRegisterModel.romPageBits,
             highMask = g_ChipRegisterModel.romAddrHighMask;
    uint32_t portMask[kPortCount];
    ChipFeatureFlags features = g_ChipFeatures;
    ChipRegisterModelHooks hooks = g_RegisterModelHooks;
    PostAssemblyRoutine post = g_PostAssemblyRoutine;
    int libraryTarget = g_AsmRequest.libraryTarget, expectMain = g_AsmRequest.linkExpectMain, opcodeShift = g_OpcodeShift;
    uint32_t kinds[kSimRegisterCount], reads[kSimRegisterCount], writes[kSimRegisterCount];

    // Each size comes from the member, so a member array must keep the element type and length of
    // its global. Otherwise the copy would be short or run past the end.
    ChipState()
    {
        std::memcpy(portPins, PortPins, sizeof portPins);
        std::memcpy(portMask, g_ChipRegisterModel.portMask, sizeof portMask);
        std::memcpy(kinds, RegisterKind, sizeof kinds);
        std::memcpy(reads, RegisterReadMask, sizeof reads);
        std::memcpy(writes, RegisterWriteMask, sizeof writes);
    }
    // Mirrors the member list in the opposite direction. It changes only globals, so the snapshot
    // itself stays valid until it is deleted.
    void Restore() const
    {
        RamSize = ramSize;
        RomSize = romSize;
        UserRomSize = userRomSize;
        SmallCore = smallCore;
        LcdSize = lcdSize;
        LcdStart = lcdStart;
        LcdStartGiven = lcdStartGiven;
        HasLcd = hasLcd;
        NEW_CODEOPTION = newCodeOption;
        JumpTableNext = jumpTableNext;
        std::memcpy(PortPins, portPins, sizeof portPins);
        g_ChipRegisterModel.wideCore = wideCore;
        g_ChipAttributes.iceChipModel = iceModel;
        g_ChipRegisterModel.masksLoaded = masksLoaded;
        g_ChipRegisterModel.ramBankMask = bankMask;
        g_ChipRegisterModel.romPageBits = pageBits;
        g_ChipRegisterModel.romAddrHighMask = highMask;
        std::memcpy(g_ChipRegisterModel.portMask, portMask, sizeof portMask);
        g_ChipFeatures = features;
        g_RegisterModelHooks = hooks;
        g_PostAssemblyRoutine = post;
        g_AsmRequest.libraryTarget = libraryTarget;
        g_AsmRequest.linkExpectMain = expectMain;
        g_OpcodeShift = opcodeShift;
        std::memcpy(RegisterKind, kinds, sizeof kinds);
        std::memcpy(RegisterReadMask, reads, sizeof reads);
        std::memcpy(RegisterWriteMask, writes, sizeof writes);
    }
};

class RegisterModelTest : public symtest::SymbolTableFixture {
protected:
    // The order matters: the base fixture comes first, then the snapshot, and only then the
    // overrides. Taking the snapshot after the first assignment would make TearDown restore the
    // test's values. Tests adjust single globals after this and mostly call ChipSetupRegisterModel
    // themselves, because nothing here derives the masks.
    void SetUp() override
    {
        SymbolTableFixture::SetUp();
        saved_ = new ChipState;
        // A plain standard-core chip with no emulator.
        RamSize = 0x180;
        // With 0x1000 of ROM the page bits are 0 and the high-address mask is 0xF. The RAM size
        // above gives bank mask 1. Later tests rely on these defaults.
        RomSize = 0x1000;
        UserRomSize = 0xFF0;
        SmallCore = 0;
        LcdSize = 0;
        LcdStartGiven = 0;
        HasLcd = 0;
        NEW_CODEOPTION = 0;
        for (int32_t& pins : PortPins)
            pins = 8;
        g_ChipRegisterModel.wideCore = 0;
        g_ChipAttributes.iceChipModel = 0;
        g_ChipFeatures = ChipFeatureFlags{};
        g_AsmRequest.libraryTarget = 0;
        g_AsmRequest.linkExpectMain = 0;
        // Tests expect a register they did not touch to have kind 0 and empty masks, so the tables
        // are emptied after the snapshot has copied them.
        ChipClearRegisterMasks();
        ChipClearBuiltinRegisterTables();
    }
    // Undoes SetUp in reverse: the chip globals are put back before the base fixture tears down
    // its own state.
    void TearDown() override
    {
        saved_->Restore();
        delete saved_;
        // The address tables are cleared, not restored, since ChipState does not save them. They
        // hold pointers to keyword rows, and no entry of this test should be left for the next
        // one.
        ChipClearBuiltinRegisterTables();
        // Puts the recovery stack's depth back to -1, so that a depth left behind by this test
        // does not carry over into the next.
        g_Report.errorJmpStack.depth = -1;
        SymbolTableFixture::TearDown();
    }

    // Runs body under a recovery point; returns the Build-pane texts and whether the statement was abandoned.
    template <class Body>
    std::pair<std::vector<std::string>, bool> Reported(Body&& body)
    {
        // Emptying the pane first means the returned texts come from this body alone, even when
        // one test calls Reported several times.
        ui.buildPane.clear();
        const int abandoned = AsmWithRecovery(body);
        return {PaneTexts(), abandoned != 0};
    }

    // The id indexes the message table directly. The tests compare whole strings, so these
    // messages must appear in the pane exactly as stored.
    static std::string Text(int id) { return k_Messages[id].text; }

    // Linear search by exact name that yields the first match, or nullptr if there is none. The
    // kind is tested before strcmp, so the closing row's name is never read.
    static const KeywordEntry* Row(const char* name)
    {
        for (const KeywordEntry& row : k_BuiltinRegisters)
            if (row.kind != kSymTableEnd && std::strcmp(row.name, name) == 0)
                return &row;
        return nullptr;
    }

    // Owned by the fixture: created in SetUp and deleted in TearDown. A plain member would take
    // its snapshot during construction, before the base SetUp has run.
    ChipState* saved_ = nullptr;
};

// ---- masks -----------------------------------------------------------------------------------------------------

struct BankCase {
    // One RAM size and core type with the bank mask expected from them.
    uint32_t ramSize;
    int wideCore;
    uint32_t mask;
};

class BankMasks : public RegisterModelTest, public ::testing::WithParamInterface<BankCase> {};

// The parameters replace the defaults from SetUp and must be stored before ChipSetupRegisterModel,
// which derives the mask from the globals as they stand at the call.
TEST_P(BankMasks, CoverTheHighestBank)
{
    const BankCase& c = GetParam();
    RamSize = c.ramSize;
    g_ChipRegisterModel.wideCore = c.wideCore;
    ChipSetupRegisterModel(&g_ChipRecord);
    EXPECT_EQ(g_ChipRegisterModel.ramBankMask, c.mask) << std::hex << c.ramSize;
}

// On the standard core the mask is the bank number of the last RAM byte, filled up to all ones.
// Size 0x301 ends at 0x300, bank 3, giving 3; size 0x401 ends at 0x400, bank 4, giving 7. Size
// 0x4001 would need 0x7F but is capped at 0x3F. Size 0 gives 0 and does not wrap to a huge last
// address. Both wide-core rows expect 0x1F whatever the RAM size.
INSTANTIATE_TEST_SUITE_P(RamSizes, BankMasks,
                         ::testing::Values(BankCase{48, 0, 0}, BankCase{0x80, 0, 0}, BankCase{0x100, 0, 0},
                                           BankCase{0x180, 0, 1}, BankCase{0x300, 0, 3}, BankCase{0x301, 0, 3},
                                           BankCase{0x401, 0, 7}, BankCase{0x1001, 0, 0x1F},
                                           BankCase{0x4001, 0, 0x3F}, BankCase{0x1000000, 0, 0x3F},
                                           BankCase{0, 0, 0}, BankCase{48, 1, 0x1F}, BankCase{0x4001, 1, 0x1F}));

// The first four fields are inputs and the last two are the masks expected from them. userRomSize
// matters only in the rows that set newCodeOption.
struct RomCase {
    uint32_t romSize;
    uint32_t userRomSize;
    int newCodeOption;
    int wideCore;
    uint32_t pageBits;
    uint32_t highMask;
};

class RomMasks : public RegisterModelTest, public ::testing::WithParamInterface<RomCase> {};

// All four inputs are set before the setup call, so each row is independent of the fixture's ROM
// size. Both results are checked because they come from the same ROM size but change at different
// limits.
TEST_P(RomMasks, FollowTheRomSize)
{
    const RomCase& c = GetParam();
    RomSize = c.romSize;
    UserRomSize = c.userRomSize;
    NEW_CODEOPTION = c.newCodeOption;
    g_ChipRegisterModel.wideCore = c.wideCore;
    ChipSetupRegisterModel(&g_ChipRecord);
    EXPECT_EQ(g_ChipRegisterModel.romPageBits, c.pageBits) << std::hex << c.romSize;
    EXPECT_EQ(g_ChipRegisterModel.romAddrHighMask, c.highMask) << std::hex << c.romSize;
}

// The high mask is the upper byte of the last ROM address, filled up to all ones: size 0x201 ends
// at 0x200, upper byte 2, mask 3. Page bits appear only above 0x4000: 0x4001 reaches page 1 and
// gives 0x10, 0x8001 reaches page 2 and gives 0x30. The wide-core row expects 0xF0 and 0xFF
// although its ROM is only 0x800.
INSTANTIATE_TEST_SUITE_P(
    RomSizes, RomMasks,
    ::testing::Values(RomCase{0x200, 0, 0, 0, 0, 1}, RomCase{0x201, 0, 0, 0, 0, 3}, RomCase{0x400, 0, 0, 0, 0, 3},
                      RomCase{0x800, 0, 0, 0, 0, 7}, RomCase{0x1000, 0, 0, 0, 0, 0xF},
                      RomCase{0x1001, 0, 0, 0, 0, 0x1F}, RomCase{0x2000, 0, 0, 0, 0, 0x1F},
                      RomCase{0x2001, 0, 0, 0, 0, 0x3F}, RomCase{0x4000, 0, 0, 0, 0, 0x3F},
                      RomCase{0x4001, 0, 0, 0, 0x10, 0x7F}, RomCase{0x8001, 0, 0, 0, 0x30, 0xFF},
                      // With NEW_CODEOPTION the user ROM decides, unless the chip has ROM pages.
                      RomCase{0x1000, 0x800, 1, 0, 0, 7}, RomCase{0x1000, 0x800, 0, 0, 0, 0xF},
                      RomCase{0x4001, 0x800, 1, 0, 0x10, 0x7F},
                      RomCase{0x800, 0, 0, 1, 0xF0, 0xFF}));

// Each mask has one low bit per pin, so 4 pins give 0xF. Counts of zero or less give 0, and 32 or
// more give all ones. The last cases need separate handling, since shifting a 32-bit value by 32
// or more is undefined in C++.
TEST_F(RegisterModelTest, PortMasksFollowThePinCounts)
{
    const int32_t pins[8] = {4, 8, 0, 1, -3, 31, 32, 1000};
    std::memcpy(PortPins, pins, sizeof pins);
    ChipSetupRegisterModel(&g_ChipRecord);
    const uint32_t expected[8] = {0xF, 0xFF, 0, 1, 0, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g_ChipRegisterModel.portMask[i], expected[i]) << i;
    EXPECT_EQ(g_OpcodeShift, 8);
}

// Model 3 replaces all eight pin counts that SetUp set to 8. The first setup has overwritten the
// array, so the pins are assigned again before the second model is tried.
TEST_F(RegisterModelTest, EmulatorModelThreeFixesThePortPins)
{
    g_ChipAttributes.iceChipModel = 3;
    ChipSetupRegisterModel(&g_ChipRecord);
    EXPECT_EQ(std::vector<int32_t>(PortPins, PortPins + 8), (std::vector<int32_t>{4, 6, 8, 0, 8, 8, 8, 8}));
    // Another model keeps the description's pins.
    for (int32_t& pins : PortPins)
        pins = 2;
    g_ChipAttributes.iceChipModel = 2;
    ChipSetupRegisterModel(&g_ChipRecord);
    EXPECT_EQ(PortPins[0], 2);
    EXPECT_EQ(PortPins[3], 2);
}

// The two lambdas serve only as distinct function addresses to compare with the selected routine.
// Their bodies are empty, so running them would change nothing.
TEST_F(RegisterModelTest, ThePostAssemblyRoutineDependsOnTheBuild)
{
    static void (*const pass)() = [] {};
    static void (*const option)() = [] {};
    g_RegisterModelHooks.postAssemblyPass = pass;
    g_RegisterModelHooks.computeOptionWord = option;

    // SetUp left libraryTarget and linkExpectMain at 0, which selects the post-assembly pass.
    ChipSetupRegisterModel(&g_ChipRecord);
    EXPECT_EQ(g_PostAssemblyRoutine, pass);
    // A project build: the first module computes the option word, the others run nothing.
    g_AsmRequest.libraryTarget = 1;
    g_AsmRequest.linkExpectMain = 1;
    ChipSetupRegisterModel(&g_ChipRecord);
    EXPECT_EQ(g_PostAssemblyRoutine, option);
    // libraryTarget is still 1 here. The result must be nullptr, so the setup has to overwrite the
    // routine chosen by the call before and not leave it in place.
    g_AsmRequest.linkExpectMain = 0;
    ChipSetupRegisterModel(&g_ChipRecord);
    EXPECT_EQ(g_PostAssemblyRoutine, nullptr);
}

// The emulator model is 0, so the setup must leave the register tables alone. The hand-set entry
// at index 6 keeps its mask and its kind 4, and register 0x82 keeps the empty mask from SetUp.
TEST_F(RegisterModelTest, WithoutAnEmulatorTheDescriptionsMasksStand)
{
    RegisterReadMask[0x86 - 0x80] = 0x07;
    RegisterKind[0x86 - 0x80] = 4;
    ChipSetupRegisterModel(&g_ChipRecord);
    EXPECT_EQ(RegisterReadMask[0x86 - 0x80], 0x07u);
    EXPECT_EQ(RegisterWriteMask[0x82 - 0x80], 0u);
    EXPECT_EQ(RegisterKind[0x86 - 0x80], 4u);
}

// Covers the standard core with emulator model 1. Each expected value follows from one of the
// inputs set first: ROM size, RAM size, pin counts or feature flags.
TEST_F(RegisterModelTest, TheEmulatorsRegisterModelSetsTheMasks)
{
    RomSize = 0x4001;  // page bits 0x10
    RamSize = 0x300;   // bank mask 3
    PortPins[1] = 4;
    PortPins[6] = 2;
    g_ChipFeatures.externalInterrupt[1] = 1;
    g_ChipFeatures.timerCounter0 = 1;
    g_ChipAttributes.iceChipModel = 1;
    ChipSetupRegisterModel(&g_ChipRecord);

    // Turns a register address into its table index. The subtraction is unsigned, so an address
    // below 0x80 would wrap and index far outside the table.
    auto read = [](uint32_t a) { return RegisterReadMask[a - 0x80]; };
    auto write = [](uint32_t a) { return RegisterWriteMask[a - 0x80]; };
    EXPECT_EQ(read(0x82), 0xFFu);
    EXPECT_EQ(write(0x84), 0xFFu);
    // Combines a fixed part 0x07 with the page bits 0x10.
    EXPECT_EQ(read(0x86), 0x17u);
    // The bank mask for 0x300 bytes of RAM, whose last byte lies in bank 2, filled up to 3.
    EXPECT_EQ(write(0x87), 3u);
    // Registers of features this chip model does not have keep no access.
    EXPECT_EQ(read(0x80), 0u);
    EXPECT_EQ(read(0xB0), 0u);
    EXPECT_EQ(read(0xB1), 0u);
    EXPECT_EQ(read(0xD8), 0u);
    // Ports: the port-1 wakeup register is 0 without the feature; P0 can be read only; the others by pins.
    EXPECT_EQ(read(0xC0), 0u);
    EXPECT_EQ(read(0xD0), 0xFFu);
    EXPECT_EQ(write(0xD0), 0u);
    EXPECT_EQ(read(0xE0), 0xFFu);
    // Port 1 has 4 pins, so its registers at 0xC1, 0xD1 and 0xE1 all get the mask 0xF. The port
    // number is the low digit of the address.
    EXPECT_EQ(read(0xC1), 0xFu);
    EXPECT_EQ(write(0xD1), 0xFu);
    EXPECT_EQ(read(0xE1), 0xFu);
    EXPECT_EQ(read(0xD6), 3u);
    EXPECT_EQ(read(0xE6), 0u);  // pull-up registers stop at port 5
    // Interrupts: external interrupt 1 and timer/counter 0.
    EXPECT_EQ(read(0xC8), 0x22u);
    EXPECT_EQ(write(0xC9), 0x22u);
    EXPECT_EQ(read(0xCA), 0xFFu);
    EXPECT_EQ(read(0xCB), 0u);
    EXPECT_EQ(read(0xDA), 0xF8u);
    EXPECT_EQ(write(0xDB), 0xFFu);
    // Every register with access is defined; the others are not.
    EXPECT_EQ(RegisterKind[0x82 - 0x80], 1u);
    EXPECT_EQ(RegisterKind[0xD0 - 0x80], 1u);
    EXPECT_EQ(RegisterKind[0x80 - 0x80], 0u);
    EXPECT_EQ(RegisterKind[0xB0 - 0x80], 0u);
}

// Complements the previous test: units that read as 0 there, such as 0xB1 and 0xCB, gain access
// once their feature or the wide core is on. Registers with a single direction are checked both
// ways, such as 0xB2, which only reads, and 0xB5 and 0xDE, which only write.
TEST_F(RegisterModelTest, EmulatorMasksOfTheWideCoreAndTheOptionalUnits)
{
    g_ChipRegisterModel.wideCore = 1;
    HasLcd = 1;
    g_ChipFeatures.serialIo = 1;
    g_ChipFeatures.timerCounter1 = 1;
    g_ChipAttributes.iceChipModel = 6;
    ChipSetupRegisterModel(&g_ChipRecord);
    auto read = [](uint32_t a) { return RegisterReadMask[a - 0x80]; };
    auto write = [](uint32_t a) { return RegisterWriteMask[a - 0x80]; };
    EXPECT_EQ(read(0xB1), 0xFFu);
    EXPECT_EQ(read(0xB2), 0xFFu);
    EXPECT_EQ(write(0xB2), 0u);
    EXPECT_EQ(read(0xB5), 0u);
    EXPECT_EQ(write(0xB5), 0xFFu);
    EXPECT_EQ(read(0xB6), 0xFFu);
    EXPECT_EQ(read(0xCB), 0xFFu);
    EXPECT_EQ(read(0xDC), 0xFCu);
    EXPECT_EQ(read(0xDE), 0u);
    EXPECT_EQ(write(0xDE), 0xFFu);
    // The wide core's fixed bank mask is used although the RAM is only 0x180 bytes, which would
    // give 1 on the standard core.
    EXPECT_EQ(read(0x87), 0x1Fu);
    // The same fixed 0x07 as on the standard core, now joined with the wide core's page bits 0xF0.
    EXPECT_EQ(read(0x86), 0xF7u);
}

// ---- data addresses ------------------------------------------------------------------------------------------------

struct AddressCase {
    // Supplies the test name through CaseNamed. GoogleTest requires such names to be unique within
    // the suite and made of letters, digits and underscores.
    const char* name;
    uint32_t address;
    uint32_t ramSize;
    uint32_t smallCore;
    uint32_t lcdSize;
    // When this is 0, the LCD rows place the display memory at 0xF00 and lcdStart plays no part.
    int32_t lcdStartGiven;
    uint32_t lcdStart;
    // The expected class: 0 for no memory, 1 for RAM, 2 for a register and 3 for LCD memory.
    int cls;
};

class Addresses : public RegisterModelTest, public ::testing::WithParamInterface<AddressCase> {};

// No setup call is needed, because the classification works from these globals directly at the
// time of the call.
TEST_P(Addresses, FallIntoTheirClass)
{
    const AddressCase& c = GetParam();
    RamSize = c.ramSize;
    SmallCore = c.smallCore;
    LcdSize = c.lcdSize;
    LcdStartGiven = c.lcdStartGiven;
    LcdStart = c.lcdStart;
    EXPECT_EQ(ChipClassifyRamAddress(c.address), c.cls);
}

// Ranges exclude their end: with RAM 0x180, address 0x17F is RAM and 0x180 is nothing. On the
// standard core 0x80 to 0xFF are registers whatever the RAM size. On the small core 38 to 63 are
// registers, and 0x80 is RAM again. PlacedLcdAtTheTop starts at 0xFFFFFFF8 with 0x10 bytes, so
// start plus size wraps to 8 in 32 bits; comparing the offset 7 with the size still gives the
// right answer.
INSTANTIATE_TEST_SUITE_P(
    Classes, Addresses,
    ::testing::Values(AddressCase{"LastBankZeroByte", 0x7F, 0x80, 0, 0, 0, 0, 1},
                      AddressCase{"BeyondSmallRam", 0x30, 0x30, 0, 0, 0, 0, 0},
                      AddressCase{"FirstRegister", 0x80, 0x80, 0, 0, 0, 0, 2},
                      AddressCase{"LastRegister", 0xFF, 0x30, 0, 0, 0, 0, 2},
                      AddressCase{"BankOne", 0x100, 0x180, 0, 0, 0, 0, 1},
                      AddressCase{"BeyondBankOne", 0x180, 0x180, 0, 0, 0, 0, 0},
                      AddressCase{"LcdWithoutLcd", 0xF00, 0x180, 0, 0, 0, 0, 0},
                      AddressCase{"FirstLcdByte", 0xF00, 0x180, 0, 0x20, 0, 0, 3},
                      AddressCase{"LastLcdByte", 0xF1F, 0x180, 0, 0x20, 0, 0, 3},
                      AddressCase{"BeyondLcd", 0xF20, 0x180, 0, 0x20, 0, 0, 0},
                      AddressCase{"PlacedLcd", 0x800, 0x180, 0, 0x40, 1, 0x800, 3},
                      AddressCase{"BeyondPlacedLcd", 0x840, 0x180, 0, 0x40, 1, 0x800, 0},
                      AddressCase{"BelowPlacedLcd", 0x17F, 0x180, 0, 0x40, 1, 0x800, 1},
                      AddressCase{"PlacedLcdAtTheTop", 0xFFFFFFFF, 0x180, 0, 0x10, 1, 0xFFFFFFF8, 3},
                      AddressCase{"SmallCoreRam", 37, 0x100, 1, 0, 0, 0, 1},
                      AddressCase{"SmallCoreRegister", 38, 0x100, 1, 0, 0, 0, 2},
                      AddressCase{"SmallCoreLastRegister", 63, 0x100, 1, 0, 0, 0, 2},
                      AddressCase{"SmallCoreAboveRegisters", 0x80, 0x100, 1, 0, 0, 0, 1},
                      AddressCase{"SmallCoreBeyondRam", 37, 20, 1, 0, 0, 0, 0}),
    CaseNamed{});

// ---- register bits -------------------------------------------------------------------------------------------------

ExprValue BitValue(uint32_t address, uint32_t bit)
{
    // Builds a register-bit operand with the address in the low 16 bits and the bit number above
    // it. The shift binds tighter than the OR, so address 0x86 with bit 3 becomes 0x30086. An
    // address above 0xFFFF would spill into the bit number.
    ExprValue v;
    v.SetKind(kSymSysRegBits);
    v.value = address | bit << 16;
    return v;
}

// A bit exists if either mask has it. Read mask 0x03 and write mask 0x04 together cover bits 0 to
// 2, so these pass without a message and bit 3 fails.
TEST_F(RegisterModelTest, ARegisterBitMustExist)
{
    RegisterKind[0x86 - 0x80] = 1;
    RegisterReadMask[0x86 - 0x80] = 0x03;
    RegisterWriteMask[0x86 - 0x80] = 0x04;

    for (uint32_t bit : {0u, 1u, 2u}) {
        const ExprValue v = BitValue(0x86, bit);
        EXPECT_EQ(Reported([&] { ChipCheckRegisterBitOperand(&v); }).first, std::vector<std::string>{}) << bit;
    }
    const ExprValue unused = BitValue(0x86, 3);
    EXPECT_EQ(Reported([&] { ChipCheckRegisterBitOperand(&unused); }),
              std::make_pair(std::vector<std::string>{Text(msg::Over_Bit3_Range)}, true));
    // Register 0x87 has kind 0, so the whole register is undefined. That gives a different message
    // from a missing bit in a defined register.
    const ExprValue missing = BitValue(0x87, 0);
    EXPECT_EQ(Reported([&] { ChipCheckRegisterBitOperand(&missing); }),
              std::make_pair(std::vector<std::string>{Text(msg::Over_Bit1_Range)}, true));
    // An address outside the register table names no register, whatever lies beside the table.
    for (uint32_t address : {0x20u, 0x100u, 0xFFFFu}) {
        const ExprValue v = BitValue(address, 0);
        EXPECT_EQ(Reported([&] { ChipCheckRegisterBitOperand(&v); }),
                  std::make_pair(std::vector<std::string>{Text(msg::Over_Bit1_Range)}, true))
            << address;
    }
}

// Table index 0 stands for address 38 on the small core, so the entry set here is found through
// that address. Mask 0x80 holds only bit 7, the one being checked.
TEST_F(RegisterModelTest, TheSmallCoreCountsRegistersFrom38)
{
    SmallCore = 1;
    RegisterKind[0] = 1;
    RegisterReadMask[0] = 0x80;
    const ExprValue first = BitValue(38, 7);
    EXPECT_EQ(Reported([&] { ChipCheckRegisterBitOperand(&first); }).first, std::vector<std::string>{});
    // The index is -1 outside the table. The limit is the table's 128 entries, so 38 + 127 is
    // still accepted, although the small core's register class ends at 63.
    EXPECT_EQ(ChipRegisterIndex(38), 0);
    EXPECT_EQ(ChipRegisterIndex(37), -1);
    EXPECT_EQ(ChipRegisterIndex(38 + 127), 127);
    EXPECT_EQ(ChipRegisterIndex(38 + 128), -1);
    // The index follows SmallCore as it is at the call, so the switch takes effect at once and
    // address 0x80 becomes index 0.
    SmallCore = 0;
    EXPECT_EQ(ChipRegisterIndex(0x80), 0);
    EXPECT_EQ(ChipRegisterIndex(0xFF), 127);
    EXPECT_EQ(ChipRegisterIndex(0x100), -1);
    EXPECT_EQ(ChipRegisterIndex(0x7F), -1);
}

// Declaring bit 5 of a register without any access gives it kind 2 and sets 1 << 5 = 0x20 in both
// masks. The second declaration is ORed in: 0x20 with bit 0 gives 0x21, so earlier bits survive.
TEST_F(RegisterModelTest, ADeclaredBitWidensTheRegistersAccess)
{
    const ExprValue v = BitValue(0xC8, 5);
    EXPECT_EQ(Reported([&] { ChipDeclareRegisterBitAccess(&v); }).first, std::vector<std::string>{});
    EXPECT_EQ(RegisterKind[0xC8 - 0x80], 2u);
    EXPECT_EQ(RegisterReadMask[0xC8 - 0x80], 0x20u);
    EXPECT_EQ(RegisterWriteMask[0xC8 - 0x80], 0x20u);
    const ExprValue other = BitValue(0xC8, 0);
    Reported([&] { ChipDeclareRegisterBitAccess(&other); });
    EXPECT_EQ(RegisterReadMask[0xC8 - 0x80], 0x21u);
    EXPECT_EQ(g_Report.asmStopped, 0);
}

TEST_F(RegisterModelTest, ABitOfAReadOnlyOrWriteOnlyRegisterStopsTheAssembly)
{
    for (uint32_t kind : {4u, 8u}) {
        // The previous pass through the loop leaves this flag at 1. Without the reset, the second
        // kind would pass the check below even if it stopped nothing.
        g_Report.asmStopped = 0;
        RegisterKind[0xD0 - 0x80] = kind;
        const ExprValue v = BitValue(0xD0, 1);
        EXPECT_EQ(Reported([&] { ChipDeclareRegisterBitAccess(&v); }).first,
                  std::vector<std::string>{Text(msg::AsmOpt4_Format)});
        EXPECT_EQ(g_Report.asmStopped, 1) << kind;
    }
}

// Address 0x40 lies below the first register. The declaration must be rejected before anything is
// stored, so the loop checks that every kind is still 0 as SetUp left it.
TEST_F(RegisterModelTest, ADeclaredBitOutsideTheRegisterTableChangesNothing)
{
    const ExprValue v = BitValue(0x40, 1);
    const auto [texts, abandoned] = Reported([&] { ChipDeclareRegisterBitAccess(&v); });
    EXPECT_EQ(texts, std::vector<std::string>{Text(msg::Over_Bit1_Range)});
    EXPECT_TRUE(abandoned);
    for (int i = 0; i < kSimRegisterCount; ++i)
        EXPECT_EQ(RegisterKind[i], 0u) << i;
}

// ---- jump tables ---------------------------------------------------------------------------------------------------

TEST_F(RegisterModelTest, JumpTableEntriesAdvanceOrEndTheTable)
{
    // The table begins at 0x100 and expects its next entry there. An entry at the expected
    // location moves the expectation on by one, to 0x101.
    g_JumpTableStart = 0x100;
    JumpTableNext = 0x100;
    g_JumpTableArmed = 1;
    g_Emit.locationCounter = 0x100;
    EXPECT_EQ(Reported([] { ChipCheckJumpTableEntry(); }).first, std::vector<std::string>{});
    EXPECT_EQ(JumpTableNext, 0x101);
    g_Emit.locationCounter = 0x101;
    Reported([] { ChipCheckJumpTableEntry(); });
    // After the entry at 0x101 the table expects 0x102, so 0x150 breaks the sequence. The table is
    // closed: the next location becomes -1 and the table is disarmed.
    g_Emit.locationCounter = 0x150;
    Reported([] { ChipCheckJumpTableEntry(); });
    EXPECT_EQ(JumpTableNext, -1);
    EXPECT_EQ(g_JumpTableArmed, 0);
}

// ---- built-in registers --------------------------------------------------------------------------------------------

TEST_F(RegisterModelTest, TheBuiltinTableListsRegistersWithTheirBits)
{
    // The table is full: the last pull-up bit of port 5 ends it, right before the closing row.
    EXPECT_EQ(k_BuiltinRegisters[kBuiltinRegisterRows].kind, kSymTableEnd);
    EXPECT_STREQ(k_BuiltinRegisters[kBuiltinRegisterRows - 1].name, "FP57R");
    uint32_t address = 0;
    bool sawRegister = false;
    for (int i = 0; i < kBuiltinRegisterRows; ++i) {
        const KeywordEntry& row = k_BuiltinRegisters[i];
        ASSERT_TRUE(row.kind == kSymEqu || row.kind == kSymBit) << i;
        // An assertion, not an expectation, because the next check and the failure messages read
        // the name and need a valid pointer.
        ASSERT_NE(row.name, nullptr);
        ASSERT_NE(row.name[0], 0) << i;
        // Bit rows pack three fields: the address in the low 16 bits, the bit number in the next 8
        // and an enabling mask in the top byte. FP57R has 0x80 there, so the value is handled as
        // unsigned to keep the top bit from acting as a sign.
        const uint32_t value = static_cast<uint32_t>(row.value);
        if (row.kind == kSymEqu) {
            sawRegister = true;
            address = value;
            EXPECT_GE(address, 0x80u) << row.name;
            EXPECT_LE(address, 0xFFu) << row.name;
        } else {
            // A bit row belongs to the register before it.
            EXPECT_TRUE(sawRegister) << row.name;
            EXPECT_EQ(value & 0xFFFF, address) << row.name;
            EXPECT_LT((value >> 16) & 0xFF, 8u) << row.name;
        }
    }

    // Samples of the packing, by name. FPAGE2 is 0x40060086: mask 0x40, bit 6, register 0x86. FC
    // is 0x20086: bit 2 of the same register with no mask. Register rows such as PFLAG hold just
    // the address.
    struct Expected {
        const char* name;
        uint32_t value;
    };
    for (const Expected& e : {Expected{"PFLAG", 0x86}, Expected{"FC", 0x20086}, Expected{"FPAGE2", 0x40060086},
                              Expected{"FRBNKS3", 0x08030087}, Expected{"FP23", 0x08030000 | 0xD2},
                              Expected{"FP57R", 0x80070000 | 0xE5}, Expected{"FP07M", 0x800700C0},
                              Expected{"FGIE", 0x700DF}, Expected{"FWDRST", 0x600CA}, Expected{"FCHS2", 0xB1},
                              Expected{"FALOAD", 0x200DC}, Expected{"@YZ", 0xE7}, Expected{"FTWIEN", 0x700C9},
                              Expected{"FSRATE1", 0x500B4}}) {
        const KeywordEntry* row = Row(e.name);
        ASSERT_NE(row, nullptr) << e.name;
        EXPECT_EQ(static_cast<uint32_t>(row->value), e.value) << e.name;
    }
}

TEST_F(RegisterModelTest, RowsAreEnabledByTheirFlags)
{
    // Several flags point at derived values such as the page bits and the bank mask, so these must
    // be computed before any row is asked about.
    ChipSetupRegisterModel(&g_ChipRecord);
    EXPECT_TRUE(ChipBuiltinRowEnabled(Row("PFLAG")));
    EXPECT_TRUE(ChipBuiltinRowEnabled(Row("FZ")));
    EXPECT_FALSE(ChipBuiltinRowEnabled(Row("L")));
    EXPECT_FALSE(ChipBuiltinRowEnabled(Row("ZS")));
    EXPECT_TRUE(ChipBuiltinRowEnabled(Row("FWDRST")));
    // A bit with a mask is enabled by the mask's bits of its flag.
    EXPECT_FALSE(ChipBuiltinRowEnabled(Row("FPAGE0")));
    EXPECT_TRUE(ChipBuiltinRowEnabled(Row("FRBNKS0")));   // RAM 0x180: bank mask 1
    EXPECT_FALSE(ChipBuiltinRowEnabled(Row("FRBNKS1")));
    // The new ROM size counts only after another setup. It gives page bits 0x30, which do not
    // contain FPAGE2's mask 0x40, so that bit stays disabled.
    RomSize = 0x8001;
    ChipSetupRegisterModel(&g_ChipRecord);
    EXPECT_TRUE(ChipBuiltinRowEnabled(Row("FPAGE1")));
    EXPECT_FALSE(ChipBuiltinRowEnabled(Row("FPAGE2")));
    // The CPU-mode bit follows the loaded description; features follow their flags.
    g_ChipRegisterModel.masksLoaded = 0;
    EXPECT_FALSE(ChipBuiltinRowEnabled(Row("FCPUM0")));
    g_ChipRegisterModel.masksLoaded = 1;
    EXPECT_TRUE(ChipBuiltinRowEnabled(Row("FCPUM0")));
    // No setup is needed here: the row's flag is looked up at each call, so the change shows
    // immediately.
    g_ChipFeatures.indexRegisters = 1;
    EXPECT_TRUE(ChipBuiltinRowEnabled(Row("L")));
    // Only rows of the table.
    EXPECT_FALSE(ChipBuiltinRowEnabled(nullptr));
    EXPECT_FALSE(ChipBuiltinRowEnabled(&k_BuiltinRegisters[kBuiltinRegisterRows]));
    // Same kind, name and value as the real row, but a separate object. The answer depends on the
    // row lying in the table, not on its contents.
    const KeywordEntry stray = KeywordEntry::KeywordRow(kSymEqu, "PFLAG", 0x86, nullptr);
    EXPECT_FALSE(ChipBuiltinRowEnabled(&stray));
}

// With emulator model 0, registration adds nothing: neither the keyword nor the entry in the
// address table, which is indexed by the low 7 bits of the address.
TEST_F(RegisterModelTest, BuiltinSymbolsNeedTheEmulatorsRegisterModel)
{
    ChipSetupRegisterModel(&g_ChipRecord);
    ChipRegisterBuiltinSymbols();
    EXPECT_EQ(AsmFindKeyword("PFLAG"), nullptr);
    EXPECT_EQ(g_BuiltinRegByAddr[0x86 & 0x7F], nullptr);
}

TEST_F(RegisterModelTest, OnlyTheEnabledRegistersAndBitsBecomeKeywords)
{
    // Four pins give port 2 the mask 0xF. FP23 has mask 0x08 and passes, while the bits for pins 4
    // to 7 fall outside and must not become keywords.
    PortPins[2] = 4;
    g_ChipAttributes.iceChipModel = 1;
    ChipSetupRegisterModel(&g_ChipRecord);
    // A stale entry of an earlier registration does not survive it.
    g_BuiltinBitByAddr[(0xB0 & 0x7F) + 7 * kBuiltinAddressCount] = &k_BuiltinRegisters[0];
    ChipRegisterBuiltinSymbols();

    // Covers the bits of all three port 2 registers as well as the registers themselves.
    for (const char* name : {"FP20", "FP21", "FP22", "FP23", "FP20M", "FP23M", "P2", "P2M", "P2UR", "FP23R"})
        EXPECT_NE(AsmFindKeyword(name), nullptr) << name;
    for (const char* name : {"FP24", "FP27", "FP24M", "FP27M", "FP24R"})
        EXPECT_EQ(AsmFindKeyword(name), nullptr) << name;
    // Disabled registers take their bits with them, even a bit that is always on.
    EXPECT_EQ(AsmFindKeyword("DAM"), nullptr);
    EXPECT_EQ(AsmFindKeyword("FDAENB"), nullptr);
    EXPECT_EQ(g_BuiltinBitByAddr[(0xB0 & 0x7F) + 7 * kBuiltinAddressCount], nullptr);

    const KeywordEntry* pflag = AsmFindKeyword("PFLAG");
    ASSERT_NE(pflag, nullptr);
    EXPECT_EQ(pflag->kind, kSymEqu);
    EXPECT_EQ(pflag->value, 0x86);
    // The address table and the keyword lookup must lead to the same row object, so pointers are
    // compared, not contents.
    EXPECT_EQ(g_BuiltinRegByAddr[0x86 & 0x7F], pflag);
    const KeywordEntry* fc = AsmFindKeyword("FC");
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(fc->kind, kSymBit);
    // The bit table holds one block of kBuiltinAddressCount entries per bit number. FC is bit 2 of
    // 0x86, so its entry is number 6 in block 2.
    EXPECT_EQ(g_BuiltinBitByAddr[(0x86 & 0x7F) + 2 * kBuiltinAddressCount], fc);
    EXPECT_EQ(g_BuiltinBitByAddr[(0xD2 & 0x7F) + 3 * kBuiltinAddressCount], AsmFindKeyword("FP23"));
    EXPECT_EQ(g_BuiltinBitByAddr[(0xD2 & 0x7F) + 4 * kBuiltinAddressCount], nullptr);

    // A second registration (a library's chip applied by the linker) finds every row in place.
    ChipRegisterBuiltinSymbols();
    // Getting the same pointer as before shows that the existing row was kept, not replaced by a
    // second one.
    EXPECT_EQ(AsmFindKeyword("FC"), fc);
}

// Reaches the setup through the chip-selection hook and not by a direct call. The test does not
// install the hook, so it must already be in place, and the assertion stops the test before a null
// pointer could be called.
TEST_F(RegisterModelTest, TheChipSelectionSetsUpTheModel)
{
    ASSERT_NE(g_ChipSelectHooks.setupRegisterModel, nullptr);
    RamSize = 0x300;
    g_ChipSelectHooks.setupRegisterModel(g_ChipRecord);
    EXPECT_EQ(g_ChipRegisterModel.ramBankMask, 3u);
}

}  // namespace
