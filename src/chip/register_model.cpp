/*
 * Derives the bank, page and port masks of the selected chip and keeps a kind and four access
 * masks per system register, all under one shared index. ChipSetupRegisterMasks computes the
 * chip-wide masks from the chip attributes. The declaring functions gather flags and bits in
 * g_ChipRegisters, and ChipCompleteRegisterMasks afterwards widens whole registers to eight bits
 * and checks the fixed bits. Kinds and access bits are only ORed in by the declarations, so the
 * tables have to be cleared before a new description, and the completion has to follow its last
 * declaration.
 */
#include "chip/register_model.h"

#include "chip/chip_record.h"
#include "chip/instruction_set.h"
#include "platform/ascii.h"

constinit ChipRegisterModel g_ChipRegisterModel;
ChipFeatureFlags g_ChipFeatures;
const int g_FeatureAlwaysOne = 1;
constinit ChipRegisterTables g_ChipRegisters;

namespace {

using namespace ChipAttributes;

constexpr uint32_t kSystemRegisterBase = 0x80;
constexpr uint32_t kSmallCoreRegisterBase = 38;
constexpr uint32_t kSmallCoreRegisterEnd = 64;
constexpr uint32_t kStandardLcdBase = 0xF00;

// ---- masks -------------------------------------------------------------------------------------------------------

uint32_t BankMaskFor(uint32_t ramSize)
{
    // A size of 0 is handled apart because ramSize - 1 would wrap to 0xFFFFFFFF and yield a huge
    // bank number.
    const uint32_t highestBank = ramSize == 0 ? 0 : (ramSize - 1) >> 8;
    uint32_t mask = 0;
    // Grows a run of ones until it covers the highest bank, six bits at most. For ramSize 0x300
    // the highest bank is 2, so the mask goes 0, 1, 3 and stops.
    for (int k = 0; k < 6 && mask < highestBank; ++k)
        mask = mask << 1 | 1;
    return mask;
}

uint32_t HighMaskFor(uint32_t romSize)
{
    // Page bits take precedence over the size. Shifted by two they land on bits 6 and 7 of the
    // high byte: 0x10 gives 0x7F, 0x30 gives 0xFF, and for 0xF0 the 0xC0 mask drops the excess,
    // again giving 0xFF.
    if (g_ChipRegisterModel.romPageBits != 0)
        return ((g_ChipRegisterModel.romPageBits << 2) & 0xC0) | 0x3F;
    if (romSize > 0x2000)
        return 0x3F;
    if (romSize > 0x1000)
        return 0x1F;
    if (romSize > 0x800)
        return 0xF;
    if (romSize > 0x400)
        return 7;
    if (romSize > 0x200)
        return 3;
    return 1;
}

uint32_t PortMaskFor(int32_t pins)
{
    // The pin count comes from the chip description: no shift beyond the word.
    if (pins <= 0)
        return 0;
    // Shifting a 32-bit value by 32 or more is undefined in C++, so a full word is returned
    // directly.
    if (pins >= 32)
        return 0xFFFFFFFFu;
    return (1u << pins) - 1u;
}

// Both access masks of a system register.
void SetMasks(uint32_t address, uint32_t mask)
{
    RegisterReadMask[address - kSystemRegisterBase] = mask;
    RegisterWriteMask[address - kSystemRegisterBase] = mask;
}

void SetMasksIf(bool on, uint32_t address, uint32_t mask)
{
    if (on)
        SetMasks(address, mask);
}

// The access masks of the emulator's register model.
void SetEmulatorRegisterMasks()
{
    const ChipFeatureFlags& f = g_ChipFeatures;
    for (uint32_t a : {0x80u, 0x81u, 0x85u})
        SetMasksIf(f.indexRegisters != 0, a, 0xFF);
    for (uint32_t a : {0x82u, 0x83u, 0x84u})
        SetMasks(a, 0xFF);
    // The low three bits are present on every chip here; the page bits join them only where the
    // ROM size or the wide core calls for them.
    SetMasks(0x86, g_ChipRegisterModel.romPageBits | 7);
    SetMasks(0x87, g_ChipRegisterModel.ramBankMask);
    SetMasksIf(f.digitalToAnalog != 0, 0xB0, 0xFF);
    if (g_ChipRegisterModel.wideCore || f.analogToDigital) {
        SetMasks(0xB1, 0xFF);
        RegisterReadMask[0xB2 - kSystemRegisterBase] = 0xFF;
        SetMasks(0xB3, 0xFF);
    }
    if (f.serialIo) {
        SetMasks(0xB4, 0xFF);
        RegisterWriteMask[0xB5 - kSystemRegisterBase] = 0xFF;
        SetMasks(0xB6, 0xFF);
    }
    SetMasks(0xC0, f.port1Wakeup ? 0xFF : 0);
    RegisterReadMask[0xD0 - kSystemRegisterBase] = 0xFF;
    SetMasks(0xE0, 0xFF);
    for (uint32_t i = 1; i <= 7; ++i) {
        SetMasks(0xC0 + i, g_ChipRegisterModel.portMask[i]);
        SetMasks(0xD0 + i, g_ChipRegisterModel.portMask[i]);
        // The group at 0xE0 takes port masks for ports 1 to 5 only, while the groups at 0xC0 and
        // 0xD0 run to port 7.
        if (i < 6)
            SetMasks(0xE0 + i, g_ChipRegisterModel.portMask[i]);
    }
    // The position in this array is the bit number in registers 0xC8 and 0xC9, so the order
    // matters: with only serialIo and timer0 set the mask is 0x18.
    const int interruptFlags[8] = {f.externalInterrupt[0], f.externalInterrupt[1], f.externalInterrupt[2],
                                   f.serialIo, f.timer0, f.timerCounter0, f.timerCounter1, f.timeBase};
    uint32_t interruptMask = 0;
    for (uint32_t b = 0; b < 8; ++b)
        if (interruptFlags[b])
            interruptMask |= 1u << b;
    SetMasks(0xC8, interruptMask);
    SetMasks(0xC9, interruptMask);
    SetMasks(0xCA, 0xFF);
    SetMasksIf(HasLcd != 0, 0xCB, 0xFF);
    if (f.timer0) {
        SetMasks(0xD8, 0xF0);
        SetMasks(0xD9, 0xFF);
    }
    if (f.timerCounter0) {
        SetMasks(0xDA, 0xF8);
        SetMasks(0xDB, 0xFF);
    }
    if (f.timerCounter1) {
        SetMasks(0xDC, 0xFC);
        SetMasks(0xDD, 0xFF);
        RegisterWriteMask[0xDE - kSystemRegisterBase] = 0xFF;
    }
    // A register with any access bit becomes read-write by plain assignment, which replaces the
    // flags it had before.
    for (int i = 0; i < kSimRegisterCount; ++i)
        if (RegisterReadMask[i] != 0 || RegisterWriteMask[i] != 0)
            RegisterKind[i] = kRegKindReadWrite;
}

}  // namespace

// ---- the per-register tables -------------------------------------------------------------------------------------

void ChipClearRegisterMasks()
{
    g_ChipRegisters = ChipRegisterTables{};
}

int ChipCompleteRegisterMasks()
{
    // Both are updated before the fixed-bit check, so they change even when this function returns
    // a register index.
    g_ChipRegisterModel.masksLoaded = 1;
    ++g_ChipRegisterModel.setupCount;
    // No description of this system can set a stack-level flag yet; without one the chip keeps the depth its
    // reset gave it rather than a depth of 0, which would make every call overflow.
    for (int level = 8; level >= 1; --level)
        if (g_ChipRegisters.stackLevelFlags[level - 1]) {
            StackLevels = level;
            break;
        }
    g_ChipRegisterModel.chipQl3p5991 = AsciiEqualNoCase(g_CurrentChip.name, "QL3P5991") ? 1 : 0;

    for (int i = 0; i < kSimRegisterCount; ++i) {
        // A register declared as a whole gets all eight bits of its access; one whose bits were declared
        // (flag 2) keeps exactly those bits.
        switch (RegisterKind[i]) {
        // The switch compares the whole kind value, so a combination such as 1 | 2 matches no case
        // and its masks stay as declared.
        case kRegKindReadWrite:
        case kRegKindReadWrite32:
            RegisterReadMask[i] |= 0xFF;
            RegisterWriteMask[i] |= 0xFF;
            break;
        case kRegKindReadOnly:
            RegisterReadMask[i] |= 0xFF;
            break;
        case kRegKindWriteOnly:
            RegisterWriteMask[i] |= 0xFF;
            break;
        default:
            break;
        }
        // ChipSetRegisterWriteLow stores its mask inverted, so ~RegisterWriteLowMask gives back
        // the bits fixed at 0. With lowMask 0x0F and write mask 0xFF the result is 0x0F and the
        // walk ends here, leaving later registers uncompleted; with write mask 0xF0 it is 0 and
        // the register passes.
        if (((~RegisterWriteLowMask[i] | RegisterWriteHighMask[i]) & RegisterWriteMask[i]) != 0)
            return i;
        if (RegisterWriteLowMask[i] != 0xFFFFFFFFu || RegisterWriteHighMask[i] != 0)
            RegisterKind[i] |= kRegKindFixedBits;
    }
    return -1;
}

// ---- set-up ------------------------------------------------------------------------------------------------------

void ChipSetupRegisterMasks()
{
    // The record's sizes are the chip attributes' own; the masks follow the attributes.
    g_OpcodeShift = 8;

    g_ChipRegisterModel.ramBankMask = g_ChipRegisterModel.wideCore ? 0x1F : BankMaskFor(RamSize);
    if (g_ChipRegisterModel.wideCore)
        g_ChipRegisterModel.romPageBits = 0xF0;
    else if (RomSize > 0x8000)
        g_ChipRegisterModel.romPageBits = 0x30;
    else if (RomSize > 0x4000)
        g_ChipRegisterModel.romPageBits = 0x10;
    else
        g_ChipRegisterModel.romPageBits = 0;
    // HighMaskFor reads romPageBits, so this has to come after the page bits are chosen. The
    // second call with UserRomSize can differ only while those bits are 0.
    g_ChipRegisterModel.romAddrHighMask = HighMaskFor(RomSize);
    if (NEW_CODEOPTION)
        g_ChipRegisterModel.romAddrHighMask = HighMaskFor(UserRomSize);
    for (int i = 0; i < kPortCount; ++i)
        g_ChipRegisterModel.portMask[i] = PortMaskFor(PortPins[i]);

    if (g_ChipAttributes.iceChipModel == 3) {
        static constexpr int32_t kModel3Pins[6] = {4, 6, 8, 0, 8, 8};
        for (int i = 0; i < 6; ++i)
            PortPins[i] = kModel3Pins[i];
    }
    if (g_ChipAttributes.iceChipModel != 0)
        SetEmulatorRegisterMasks();
}

// ---- addresses and register bits -------------------------------------------------------------------------------

int ChipClassifyRamAddress(unsigned address)
{
    // The 64-bit copy lets the LCD end be compared as a 64-bit sum, which cannot wrap for a start
    // near the top of 32 bits.
    const uint64_t a = address;
    if (SmallCore) {
        if (a < kSmallCoreRegisterBase)
            return a < RamSize ? 1 : 0;
        if (a < kSmallCoreRegisterEnd)
            return 2;
    } else {
        if (a < kSystemRegisterBase)
            return a < RamSize ? 1 : 0;
        if (a < 0x100)
            return 2;
    }
    // A given LCD start decides every address from there up: one past the LCD area is invalid even
    // if it lies below RamSize. Register addresses have already returned 2 above.
    if (LcdStartGiven && a >= LcdStart)
        return a < static_cast<uint64_t>(LcdStart) + LcdSize ? 3 : 0;
    if (a >= kStandardLcdBase)
        return a < kStandardLcdBase + static_cast<uint64_t>(LcdSize) ? 3 : 0;
    return a < RamSize ? 1 : 0;
}

int ChipRegisterIndex(uint32_t address)
{
    const uint32_t base = SmallCore ? kSmallCoreRegisterBase : kSystemRegisterBase;
    // Only the low 16 bits count, so 0x10086 gives index 6 on the standard core, just as 0x86
    // does.
    const uint32_t a = address & 0xFFFF;
    if (a < base || a - base >= static_cast<uint32_t>(kSimRegisterCount))
        return -1;
    return static_cast<int>(a - base);
}

void ChipDeclareRegister(int index, uint32_t flags)
{
    if (index >= 0 && index < kSimRegisterCount)
        RegisterKind[index] |= flags;
}

bool ChipDeclareRegisterBit(uint32_t address, uint32_t bit, int access)
{
    const int index = ChipRegisterIndex(address);
    if (index < 0 || bit > 7)
        return false;
    const uint32_t mask = 1u << bit;
    if (access == kRegKindReadOnly) {
        // The register's own flags are tested, not its other bits, so a register without access
        // flags may have both readable and writable bits.
        if (RegisterKind[index] & kRegKindWriteOnly)
            return false;
        RegisterKind[index] |= kRegKindDeclaredBits;
        RegisterReadMask[index] |= mask;
        return true;
    }
    if (access == kRegKindWriteOnly) {
        if (RegisterKind[index] & kRegKindReadOnly)
            return false;
        RegisterKind[index] |= kRegKindDeclaredBits;
        RegisterWriteMask[index] |= mask;
        return true;
    }
    return false;
}

ChipRegisterAccess ChipRegisterAccessOf(int index)
{
    // An index outside the table returns the defaults: kind 0, no access, and all ones in
    // writeLow.
    ChipRegisterAccess access;
    if (index < 0 || index >= kSimRegisterCount)
        return access;
    access.kind = RegisterKind[index];
    access.read = RegisterReadMask[index];
    access.write = RegisterWriteMask[index];
    access.writeHigh = RegisterWriteHighMask[index];
    access.writeLow = RegisterWriteLowMask[index];
    return access;
}

void ChipSetRegisterWriteLow(int index, uint32_t lowMask)
{
    // Kept inverted, as the bits that may be 1: lowMask 0x0F is stored as 0xFFFFFFF0. A second
    // call replaces the earlier limit instead of adding to it.
    if (index >= 0 && index < kSimRegisterCount)
        RegisterWriteLowMask[index] = ~lowMask;
}

void ChipSetRegisterWriteHigh(int index, uint32_t highMask)
{
    if (index >= 0 && index < kSimRegisterCount)
        RegisterWriteHighMask[index] = highMask;
}
