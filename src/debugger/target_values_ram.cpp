/*
 * Reads and writes target data named by one packed 32-bit address, whose top three bits choose the
 * space: ROM word, RAM byte, bit field or accumulator. DbgReadTargetValue and DbgWriteTargetValue
 * split the address and pass it to a routine for that space. Byte reads and RAM writes go through
 * DbgRamByteCell and DbgWriteRamByte, which choose between the simulator's cell, the RAM image and
 * the emulator. DbgRamByteCell reports through the shared g_RamCellValid and may hand out the one
 * dummy byte, so both have to be used before the next call.
 */
#include "debugger/target_values_ram.h"

#include <bit>
#include <cstdio>

#include "asm/base/asm_globals.h"
#include "asm/base/symbols.h"
#include "asm/directives/equ_directives.h"
#include "asm/directives/sim_script_directives.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "chip/register_model.h"
#include "debugger/disassembler.h"
#include "debugger/debug_target.h"
#include "debugger/run_control.h"
#include "debugger/run_services.h"
#include "debugger/target_values.h"
#include "debugger/target_values_pages.h"
#include "platform/run_state.h"
#include "sim/sim_exec.h"
#include "sim/sim_state.h"

// The byte of a cell is its low byte: the cells are handed out as byte pointers.
static_assert(std::endian::native == std::endian::little);

int g_RamCellValid = 1;
// One byte shared by every Dummy call: a pointer to it shows a different value as soon as another
// address is looked up.
uint8_t g_RamDummyByte = 0;
// ReadByte sets this and a later good read does not clear it. Bit-field reads leave it alone.
int g_TargetAddressInvalid = 0;

namespace {

// The first address that is no longer a RAM value. SnapshotState compares no cell from here on.
constexpr uint32_t kRamValueLimit = 0x4000;
constexpr uint32_t kWindow0Base = 0xD00;
constexpr uint32_t kWindow1Base = 0xE00;
constexpr uint32_t kLcdBase = 0xF00;

bool ChipIs(const char* name) { return g_CurrentChip.name == name; }
bool ExtendedWindows() { return ChipAttributes::UsbFifoGiven != 0; }

bool RegisterImplemented(uint32_t address)
{
    const int index = ChipRegisterIndex(address);
    return index >= 0 && RegisterKind[index] != 0;
}

// Also drops the bit and width fields above bit 15. The 0xFF3F mask clears bits 6 and 7, so 0x1C5
// becomes 0x105 on that chip and stays 0x1C5 on others.
uint32_t MaskedRamAddress(uint32_t address)
{
    return ChipIs(kChipLowRegisters) ? address & 0xFF3F : address & 0xFFFF;
}

// The PC's byte that PCL, PCH or (wide core) 0xCD stands for; -1 for other addresses.
int PcByteOf(uint32_t address)
{
    const uint32_t pc = g_SimCpu.pc;
    switch (address) {
    case kRegPcl: return static_cast<int>(pc & 0xFF);
    case kRegPch: return static_cast<int>(pc >> 8 & 0xFF);
    // On a core that is not wide the address is an ordinary one, and -1 sends the caller on to the
    // RAM lookup.
    case kRegTc0r: return g_ChipRegisterModel.wideCore ? static_cast<int>(pc >> 16 & 0xFF) : -1;
    default: return -1;
    }
}

// The dummy byte also carries real values, such as a PC byte or one fetched from the emulator;
// these come with valid = 1. Only valid = 0 means that there is nothing at the address.
uint8_t* Dummy(int value, int valid)
{
    g_RamDummyByte = static_cast<uint8_t>(value);
    g_RamCellValid = valid;
    return &g_RamDummyByte;
}

// The caller checks that the address is below kSimRamCells; no check is made here.
uint8_t* ImageByte(uint32_t address) { return reinterpret_cast<uint8_t*>(&g_SimRam[address]); }

int SnapshotState(uint32_t address, uint32_t mask)
{
    if (address >= kRamValueLimit)
        return kValueUnchanged;
    // XOR leaves the differing bits and the mask keeps those of the field. With 0x5A now and 0x58
    // in the snapshot only bit 1 differs, so mask 0x02 gives changed and mask 0x01 unchanged.
    return ((g_SimRam[address] ^ g_DbgRamSnapshot[address]) & mask) != 0 ? kValueChanged : kValueUnchanged;
}

// The name the chip description gave a system register.
const SymbolRecord* RegisterSymbolAt(uint32_t address)
{
    if (address >= kLabelByAddressCount)
        return nullptr;
    const SymbolRecord* s = g_LabelByAddress[address];
    return s != nullptr && s->kind == kSymSysRegister ? s : nullptr;
}

// The addresses where ByteName prefers a register's name to a data label.
bool NamesRegister(uint32_t address)
{
    if (ChipIs(kChipLowRegisters))
        return address >= 38 && address < 64;
    return address >= 0x80 && address < 0x100;
}

// Text over 159 characters is cut by snprintf. The arguments pass through C varargs, so strings
// have to be given as char pointers, not std::string.
std::string Format(const char* format, auto... args)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

std::string ByteName(uint32_t address)
{
    if (NamesRegister(address))
        if (const SymbolRecord* r = RegisterSymbolAt(address))
            return r->GetName();
    uint32_t offset = 0;
    // An address inside a label's storage shows the distance from its start: the byte at 0x203 of
    // a label at 0x200 gets "+3" after the name.
    if (const SymbolRecord* label = DbgDataLabelAt(address, &offset))
        return offset == 0 ? std::string(label->GetName()) : Format("%s+%X", label->GetName(), offset);
    return Format("RAM[%04X]", address);
}

std::string BitFieldName(uint32_t address, uint32_t bit)
{
    // The table holds 256 addresses for each bit number, so bit 3 of 0x81 is entry 0x381. The two
    // limits keep the index within eight such blocks.
    if (address < 0x100 && bit < 8)
        if (const SymbolRecord* named = g_BitNameByAddress[address + bit * 256])
            return named->GetName();
    uint32_t offset = 0;
    if (const SymbolRecord* label = DbgDataLabelAt(address, &offset))
        return offset == 0 ? Format("%s.%X", label->GetName(), bit)
                           : Format("%s+%X.%X", label->GetName(), offset, bit);
    if (address >= 0x80 && address < 0x100)
        if (const SymbolRecord* r = RegisterSymbolAt(address))
            return Format("%s.%X", r->GetName(), bit);
    return Format("BIT[%04X].%X", address, bit);
}

int ReadRom(uint32_t address, std::string* name, int* info)
{
    const uint32_t code = address & 0x1FFFFFFF;
    // The name is made before the range check, so an address that cannot be read still shows one.
    if (name != nullptr)
        *name = Format("ROM[%06X]", code);
    if (code >= 0x10000) {
        *info = kValueUnchanged;
        return 0;
    }
    *info = ValueInfo(16, kValueUnchanged);
    return static_cast<int>(ImgGetCodeWord(code));
}

int ReadBitField(uint32_t a, std::string* name, int* info)
{
    const uint32_t address = MaskedRamAddress(a);
    // Bits 16-19 hold the lowest bit of the field and bits 20-23 its width less one. For
    // 0x00230105 the address is 0x105, the bit 3 and the width 3; a cell of 0x58 then gives 0x58
    // >> 3 & 7 = 3.
    const uint32_t bit = a >> 16 & 0x0F;
    const int width = static_cast<int>(a >> 20 & 0x0F) + 1;
    const uint32_t mask = (1u << width) - 1;
    if (name != nullptr)
        *name = address < kRamValueLimit ? BitFieldName(address, bit) : std::string();
    if (address >= kRamValueLimit || !DbgRamAddressExists(address)) {
        *info = kValueUnchanged;
        return 0;
    }
    *info = ValueInfo(width, SnapshotState(address, mask << bit));
    return static_cast<int>(g_SimRam[address] >> bit & mask);
}

int ReadByte(uint32_t a, std::string* name, int* info)
{
    const uint32_t address = MaskedRamAddress(a);
    if (address >= kRamValueLimit) {
        g_TargetAddressInvalid = 1;
        if (name != nullptr)
            *name = ByteName(address);
        *info = kValueUnchanged;
        return 0;
    }
    if (name != nullptr)
        *name = ByteName(address);
    // The byte is copied out first, and the validity flag tested below is the one this call has
    // just set.
    const int value = *DbgRamByteCell(address);
    *info = g_RamCellValid ? ValueInfo(8, SnapshotState(address, 0xFF)) : kValueUnchanged;
    return value;
}

// Puts the masked bank number in the address bits above the low byte: bank 2 gives 0x200.
uint32_t RamBankOffset() { return (g_SimRam[kRegRbank] & g_ChipRegisterModel.ramBankMask) << 8; }

}  // namespace

const SymbolRecord* DbgDataLabelAt(uint32_t address, uint32_t* offset)
{
    if (address >= kLabelByAddressCount)
        return nullptr;
    const SymbolRecord* s = g_LabelByAddress[address];
    if (s == nullptr || (AsmSymbolKindClass(s->kind) & kClassData) == 0)
        return nullptr;
    const uint32_t start = static_cast<uint32_t>(s->value) & 0xFFFF;
    // Without this test the unsigned subtraction below would wrap. The offset is written only when
    // a label is returned.
    if (start > address)
        return nullptr;
    *offset = address - start;
    return s;
}

bool DbgRamAddressExists(uint32_t address)
{
    const uint32_t ramSize = ChipAttributes::RamSize;
    // This comes before every other rule, and the limit itself is hidden too.
    if (ChipIs(kChipRamEndLimit) && g_SimScript.ramEndAdrEnabled && address <= g_SimScript.ramEndAdr)
        return false;
    // These tests can only reject. An address that passes them still has to meet the range rules
    // below.
    if (ChipIs(kChipLowRegisters)) {
        if (address >= ramSize)
            return false;
        if (address >= 38 && address < 64 && !RegisterImplemented(address))
            return false;
    }
    if (address < 0x80)
        return address < ramSize;
    if (address < 0x100)
        return RegisterImplemented(address);
    if (address < kWindow0Base)
        return address < ramSize || ExtendedWindows();
    // With a size of 64 and no extended windows, 0xD00 to 0xD3F exist and 0xD40 does not. The
    // window at 0xE00 follows the same rule with the second size.
    if (address < kWindow1Base)
        return ExtendedWindows() || address < kWindow0Base + static_cast<uint32_t>(ChipAttributes::UsbFifoSize[0]);
    if (address < kLcdBase)
        return ExtendedWindows() || address < kWindow1Base + static_cast<uint32_t>(ChipAttributes::UsbFifoSize[1]);
    // Held in 64 bits so that adding it to a start address does not wrap at 32 bits.
    const uint64_t lcdSize = ChipAttributes::LcdSize;
    if (address < kLcdBase + lcdSize)
        return true;
    return ChipAttributes::LcdStartGiven && address >= ChipAttributes::LcdStart &&
           address < ChipAttributes::LcdStart + lcdSize;
}

uint8_t* DbgRamByteCell(uint32_t address)
{
    g_RamCellValid = 1;
    address &= 0xFFFF;
    const bool ice = g_IceAttached.load() != 0;
    if (!ice || g_RunThreadActive.load()) {
        // The PC lives in the CPU state, not in RAM.
        const int pcByte = PcByteOf(address);
        if (pcByte >= 0)
            return Dummy(pcByte, 1);
    }
    if (!ice) {
        // The call is also given g_SimCpu.viewAddress to fill in, which DbgWriteRamByte reads
        // afterwards to choose the side effects.
        uint32_t* cell = SimMapRamAddress(address, &g_SimCpu.viewAddress);
        return reinterpret_cast<uint8_t*>(cell);
    }
    // Addresses from the relocated LCD start upwards skip the existence rules and are left to the
    // emulator to answer.
    const bool relocatedLcd = ChipAttributes::LcdStartGiven && address >= ChipAttributes::LcdStart;
    if (!relocatedLcd && !DbgRamAddressExists(address))
        return Dummy(0, 0);
    if (g_RunThreadActive.load())
        return address < kSimRamCells ? ImageByte(address) : Dummy(0, 0);
    // A byte the emulator could not give is not readable: the views show it as such, never as a value.
    const int byte = DbgActiveTarget().ReadRamByte(static_cast<int>(address));
    return byte < 0 ? Dummy(0, 0) : Dummy(byte & 0xFF, 1);
}

int DbgWriteRamByte(uint32_t address, int value)
{
    address &= 0xFFFF;
    const uint8_t byte = static_cast<uint8_t>(value);
    if (g_IceAttached.load()) {
        // Nothing is written here; the caller gets the byte the RAM image holds.
        if (g_TargetBusy.load() == 1)
            return address < kSimRamCells ? *ImageByte(address) : 0;
        DbgActiveTarget().WriteRamByte(static_cast<int>(address), byte);
        // Keeps the RAM image in step with the emulator. The cell's upper bits stay: 0x1234 with
        // byte 0x56 becomes 0x1256.
        if (address < kSimRamCells)
            g_SimRam[address] = (g_SimRam[address] & ~0xFFu) | byte;
        return byte;
    }
    uint8_t* cell = DbgRamByteCell(address);
    // A PC byte arrives as the dummy, so it cannot be written this way. Here any non-zero busy
    // state refuses the write, not just 1.
    if (cell == &g_RamDummyByte || g_TargetBusy.load())
        return *cell;
    *cell = byte;
    // Has to be read after DbgRamByteCell, which updates it for this address. The two codes tested
    // below get no side effects.
    const uint32_t written = g_SimCpu.viewAddress;
    if (written != kSimCodeNoEffect && written != kSimCodePcWritten)
        SimAfterRamWrite(written);
    // Reads the cell again, so that a change made by the side effects is what the caller sees.
    return *cell;
}

int DbgReadTargetValue(uint32_t address, std::string* name, int* info)
{
    int scratch = 0;
    // Lets the readers below store the information word without testing for null.
    if (info == nullptr)
        info = &scratch;
    switch (address >> 29) {
    case kSpaceRomWord: return ReadRom(address, name, info);
    case kSpaceRamBits:
    case kSpaceBitSymbol: return ReadBitField(address, name, info);
    case kSpaceAccumulator: {
        if (name != nullptr)
            *name = "A";
        const uint32_t a = g_SimCpu.a & 0xFF;
        *info = ValueInfo(8, a != (g_DbgSnapshotA & 0xFF) ? kValueChanged : kValueUnchanged);
        return static_cast<int>(a);
    }
    case kSpaceRamByte:
    case kSpaceRamSymbol: return ReadByte(address, name, info);
    default:
        if (name != nullptr)
            name->clear();
        *info = kValueAbsent;
        return -1;
    }
}

int DbgWriteTargetValue(uint32_t a, int value)
{
    switch (a >> 29) {
    case kSpaceRomWord: {
        const uint32_t code = a & 0x1FFFFFFF;
        return code < 0x10000 ? static_cast<int>(ImgGetCodeWord(code)) : 0;
    }
    case kSpaceRamBits:
    case kSpaceBitSymbol: {
        const uint32_t address = MaskedRamAddress(a);
        if (address >= kRamValueLimit)
            return 0;
        const uint32_t bit = a >> 16 & 0x0F;
        // A read-modify-write of one field. For bit 3 and width 2 the mask is 0x18; writing 1 over
        // 0xFF gives 0xE7 | 0x08 = 0xEF. Value bits beyond the width are cut off by the mask.
        const uint32_t mask = ((1u << ((a >> 20 & 0x0F) + 1)) - 1) << bit;
        const uint32_t old = *DbgRamByteCell(address);
        if (!g_RamCellValid)
            return 0;
        const uint32_t byte = (old & ~mask) | (static_cast<uint32_t>(value) << bit & mask);
        DbgWriteRamByte(address, static_cast<int>(byte & 0xFF));
        return value;
    }
    case kSpaceAccumulator:
        if (!g_TargetBusy.load())
            g_SimCpu.a = static_cast<uint32_t>(value) & 0xFF;
        return value;
    case kSpaceRamByte:
    case kSpaceRamSymbol: {
        const uint32_t address = MaskedRamAddress(a);
        if (address >= kRamValueLimit)
            return 0;
        return DbgWriteRamByte(address, value);
    }
    default: return -1;
    }
}

void DbgInstallTargetValueHooks()
{
    g_DbgDisasmHooks.ramBankOffset = RamBankOffset;
}
