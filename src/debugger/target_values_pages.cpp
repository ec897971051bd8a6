#include "debugger/target_values_pages.h"

#include <algorithm>
#include <cstring>

#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "chip/register_model.h"
#include "debugger/run_control.h"
#include "debugger/run_services.h"
#include "debugger/target_values.h"
#include "debugger/target_values_ram.h"
#include "ice/ice_dispatch.h"
#include "platform/run_state.h"
#include "sim/sim_debugger_hooks.h"
#include "sim/sim_state.h"

std::string g_RegisterNameText;
void (*g_DbgShowSourceLineHook)(int file, int line) = nullptr;

namespace {

constexpr uint32_t kLcdBase = 0xF00;
constexpr uint32_t kWindowBase[2] = {0xD00, 0xE00};
constexpr int kUsbEmulator = 4;

bool EmulatorReadable() { return g_IceAttached.load() != 0 && g_RunThreadActive.load() == 0; }

int ByteState(uint32_t address)
{
    if (address >= kSimRamCells)
        return kValueUnchanged;
    return ((g_SimRam[address] ^ g_DbgRamSnapshot[address]) & 0xFF) != 0 ? kValueChanged : kValueUnchanged;
}

// A page's read of a byte from the emulator or from the RAM image below the limit.
void ReadImageByte(uint32_t address, uint32_t limit, intptr_t* value, int* code)
{
    if (address >= limit || address >= kSimRamCells) {
        *value = 0;
        *code = kValueAbsent;
        return;
    }
    if (EmulatorReadable()) {
        const int byte = IceReadRamByte(static_cast<int>(address)) & 0xFF;
        g_SimRam[address] = (g_SimRam[address] & ~0xFFu) | static_cast<uint32_t>(byte);
    }
    *value = static_cast<intptr_t>(g_SimRam[address] & 0xFF);
    *code = ByteState(address);
}

// A page's write of a byte into the RAM image below the limit, then to the emulator or with the simulator's side
// effects of the register.
void WriteImageByte(uint32_t address, uint32_t limit, intptr_t value)
{
    if (g_TargetBusy.load() || address >= limit || address >= kSimRamCells)
        return;
    const uint32_t byte = static_cast<uint32_t>(value) & 0xFF;
    g_SimRam[address] = (g_SimRam[address] & ~0xFFu) | byte;
    if (g_IceAttached.load()) {
        IceWriteRamByte(static_cast<int>(address), static_cast<int>(byte));
        return;
    }
    uint32_t written = kSimCodeNoEffect;
    SimMapRamAddress(address, &written);
    if (written != kSimCodePcWritten)
        SimAfterRamWrite(written);
}

// The requests every RAM-like page answers alike; the page's base and size bound the addresses it reaches.
void RamLikePage(uint32_t address, uint32_t base, uint32_t size, intptr_t* value, int* code)
{
    const uint32_t limit = base + size;
    switch (*code) {
    case kPageRead: ReadImageByte(address, limit, value, code); break;
    case kPageWrite: WriteImageByte(address, limit, *value); break;
    case kPageQueryState: *code = 1; break;
    case kPageSize:
        *code = static_cast<int>(size);
        *value = kPageFormatBytes;
        break;
    case kPageLocate: {
        const auto* symbol = reinterpret_cast<const SymbolRecord*>(*value);
        *value = -1;
        if (symbol != nullptr && (AsmSymbolKindClass(symbol->kind) & kClassData) != 0) {
            const uint32_t at = static_cast<uint32_t>(symbol->value) & 0xFFFF;
            if (at >= base && at < limit)
                *value = static_cast<intptr_t>(at - base);
        }
        break;
    }
    case kPageRefresh: {
        *code = 0;
        if (!EmulatorReadable())
            break;
        for (uint32_t a = base; a < limit && a < kSimRamCells; ++a)
            g_SimRam[a] = (g_SimRam[a] & ~0xFFu) | (static_cast<uint32_t>(IceReadRamByte(static_cast<int>(a))) & 0xFF);
        *code = 1;
        break;
    }
    case kPageReadChecked:
        *value = *DbgRamByteCell(address);
        *code = g_RamCellValid;
        break;
    default: break;
    }
}

uint32_t RamPageSize()
{
    const uint32_t ramSize = ChipAttributes::RamSize;
    if (g_ChipName == kChipLowRegisters && ramSize <= 26)
        return 64;
    return ramSize <= 128 ? 256 : ramSize;
}

uint32_t LcdBase()
{
    return ChipAttributes::LcdStartGiven ? ChipAttributes::LcdStart : kLcdBase;
}

void WindowPage(int window, uint32_t offset, intptr_t* value, int* code)
{
    const uint32_t base = ChipAttributes::UsbFifoGiven
                              ? static_cast<uint32_t>(ChipAttributes::UsbFifoStart[window])
                              : kWindowBase[window];
    const uint32_t size = static_cast<uint32_t>(std::max(ChipAttributes::UsbFifoSize[window], 0));
    RamLikePage(base + offset, base, size, value, code);
}

bool HasCodeLine(uint32_t address)
{
    if (g_SourceRecords == nullptr || address >= kCodeAddressCount)
        return false;
    const uint32_t line = g_SourceRecords[address].line;
    return line != 0 && line < 0xFFFFFFFEu;
}

void ShowLineOf(uint32_t address)
{
    if (g_DbgShowSourceLineHook == nullptr || !HasCodeLine(address))
        return;
    const AddressSourceRecord& r = g_SourceRecords[address];
    // A line a little after the previous address's, in the same file, is the statement that belongs to it.
    if (address > 0 && HasCodeLine(address - 1)) {
        const AddressSourceRecord& p = g_SourceRecords[address - 1];
        if (p.file == r.file && p.line < r.line && r.line - p.line <= 4) {
            g_DbgShowSourceLineHook(p.file, static_cast<int>(p.line));
            return;
        }
    }
    g_DbgShowSourceLineHook(r.file, static_cast<int>(r.line));
}

bool IsPairCode(int code) { return code >= 248 && code <= 255; }
uint32_t PairLow(int code) { return static_cast<uint32_t>(2 * code - 256); }

uint32_t PairValue(int code, const uint32_t* ram)
{
    const uint32_t low = PairLow(code);
    return (ram[low] & 0xFF) | (ram[low + 1] & 0xFF) << 8;
}

}  // namespace

void DbgRamPageData(uint32_t address, intptr_t* value, int* code)
{
    if (*code == kPageSize) {
        *code = static_cast<int>(RamPageSize());
        *value = kPageFormatBytes;
        return;
    }
    RamLikePage(address, 0, ChipAttributes::RamSize, value, code);
}

void DbgMemWndPageData(uint32_t address, intptr_t* value, int* code)
{
    if (*code == kPageRead) {
        *value = *DbgRamByteCell(address);
        *code = g_RamCellValid ? ByteState(address) : kValueAbsent;
        return;
    }
    if (*code == kPageWrite) {
        DbgWriteRamByte(address, static_cast<int>(*value));
        return;
    }
    DbgRamPageData(address, value, code);
}

void DbgLcdPageData(uint32_t offset, intptr_t* value, int* code)
{
    const uint32_t base = LcdBase();
    RamLikePage(base + offset, base, ChipAttributes::LcdSize, value, code);
}

void DbgRamWindow0PageData(uint32_t offset, intptr_t* value, int* code) { WindowPage(0, offset, value, code); }
void DbgRamWindow1PageData(uint32_t offset, intptr_t* value, int* code) { WindowPage(1, offset, value, code); }

void DbgRomPageData(uint32_t address, intptr_t* value, int* code)
{
    const uint32_t romSize = g_ChipRecord.romSize;
    switch (*code) {
    case kPageRead:
        *value = address < romSize && address < kCodeAddressCount ? ImgGetCodeWord(address) : 0;
        *code = DbgRomWordState(address);
        break;
    case kPageWrite:
        if (g_IceType != kUsbEmulator)
            DbgWriteRomWord(address, static_cast<uint16_t>(*value));
        break;
    case kPageQueryState: *code = 1; break;
    case kPageSize:
        *code = static_cast<int>(2 * romSize);
        *value = kPageFormatCodeWords;
        break;
    case kPageLocate: *value = -1; break;
    default: break;
    }
}

void DbgRegisterNamePageData(uint32_t address, intptr_t* value, int* code)
{
    if (*code == kPageRead) {
        *value = *DbgRamByteCell(address);
        *code = g_RamCellValid ? ValueInfo(2, ByteState(address)) : 0;
    } else if (*code == kPageWrite) {
        DbgWriteRamByte(address, static_cast<int>(*value));
    } else {
        *value = reinterpret_cast<intptr_t>(g_RegisterNameText.c_str());
    }
}

void DbgBuildRegisterNameText(SymbolRecord* const* names, int count, int separator)
{
    static constexpr char kMissing[] = "---------------------- ";
    constexpr size_t kMissingLength = sizeof kMissing - 1;
    constexpr size_t kMaxWidth = 12;
    g_RegisterNameText.clear();
    for (int row = 0; row < count; row += 8) {
        const int end = std::min(count, row + 8);
        auto nameOf = [names](int i) -> const char* { return names && names[i] ? names[i]->GetName() : nullptr; };
        size_t width = 0;
        for (int i = row; i < end; ++i)
            if (const char* n = nameOf(i))
                width = std::max(width, std::min(std::strlen(n), kMaxWidth));
        g_RegisterNameText += static_cast<char>(width + 1);
        g_RegisterNameText += static_cast<char>(separator);
        g_RegisterNameText += ' ';
        for (int i = row; i < end; ++i) {
            const char* n = nameOf(i);
            if (n == nullptr) {
                g_RegisterNameText.append(kMissing + kMissingLength - (width + 1), width + 1);
                continue;
            }
            const size_t length = std::strlen(n);
            if (length > width) {
                g_RegisterNameText.append(n, width);
                g_RegisterNameText += ' ';
                continue;
            }
            const size_t spare = width + 1 - length;
            g_RegisterNameText.append(spare / 2, ' ');
            g_RegisterNameText += n;
            g_RegisterNameText.append(spare - spare / 2, ' ');
        }
    }
}

int DbgNextStackEntry(int* cursor)
{
    const bool lowRegisters = g_ChipName == kChipLowRegisters;
    if (*cursor != 256 && !(lowRegisters && *cursor == 226) && *cursor >= 0 && *cursor + 1 < 256) {
        const uint32_t at = static_cast<uint32_t>(*cursor);
        const uint32_t low = *DbgRamByteCell(at);
        const uint32_t high = *DbgRamByteCell(at + 1);
        *cursor += 2;
        const uint32_t address = (high * 256 + low - 1) & (g_RomAddrHighMask * 256 + 255);
        if (HasCodeLine(address))
            return static_cast<int>(address);
    }
    *cursor = 0;
    return 0;
}

void DbgRegisterBarControl(int code)
{
    if (code == 1) {
        if (g_DbgShowSourceLineHook != nullptr && g_PcSourcePos.line != 0 && g_PcSourcePos.line < 0xFFFFFFFEu)
            g_DbgShowSourceLineHook(g_PcSourcePos.file, static_cast<int>(g_PcSourcePos.line));
    } else if (IsPairCode(code)) {
        ShowLineOf(PairValue(code, g_SimRam));
    }
}

void DbgRegisterBarWrite(int code, int value)
{
    if (code == 0) {
        DbgWriteTargetValue(TargetAddressOf(kSpaceAccumulator, 0), value);
    } else if (code == 1) {
        const uint32_t address = static_cast<uint32_t>(value);
        if (g_TargetBusy.load() || !HasCodeLine(address))
            return;
        g_TargetPc = address;
        g_PcSourcePos = g_SourceRecords[address];
        DbgRegisterBarControl(1);
    } else if (IsPairCode(code)) {
        const uint32_t low = PairLow(code);
        DbgWriteRamByte(low, value & 0xFF);
        DbgWriteRamByte(low + 1, value >> 8 & 0xFF);
        ShowLineOf(static_cast<uint32_t>(value) & 0xFFFF);
    }
}

int DbgRegisterBarRead(int code, unsigned* changeBits)
{
    uint32_t value = 0;
    uint32_t before = 0;
    if (code == 0) {
        value = g_SimCpu.a & 0xFF;
        before = g_DbgSnapshotA & 0xFF;
    } else if (code == 1) {
        value = g_TargetPc;
        before = g_DbgSnapshotPc;
    } else if (IsPairCode(code)) {
        value = PairValue(code, g_SimRam);
        before = PairValue(code, g_DbgRamSnapshot);
    }
    if (changeBits != nullptr)
        *changeBits = value ^ before;
    return static_cast<int>(value);
}

int DbgRegisterBarByte(uint32_t address, unsigned* changeBits)
{
    const uint32_t byte = *DbgRamByteCell(address);
    if (changeBits != nullptr)
        *changeBits = address < kSimRamCells ? (byte ^ g_DbgRamSnapshot[address]) & 0xFF : 0;
    return static_cast<int>(byte);
}

void DbgRegisterBarWriteByte(uint32_t address, int value) { DbgWriteRamByte(address, value); }
