#include "debugger/target_values_pages.h"

#include <algorithm>
#include <cstring>

#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "debugger/debug_target.h"
#include "debugger/run_control.h"
#include "debugger/run_services.h"
#include "debugger/target_values.h"
#include "debugger/target_values_ram.h"
#include "ice/base/ice_dispatch.h"
#include "platform/run_state.h"
#include "sim/sim_state.h"

std::string g_RegisterNameText;

namespace {

constexpr uint32_t kLcdBase = 0xF00;
constexpr uint32_t kWindowBase[2] = {0xD00, 0xE00};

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
        const int byte = DbgActiveTarget().ReadRamByte(static_cast<int>(address));
        if (byte < 0) {
            *value = 0;
            *code = kValueAbsent;
            return;
        }
        g_SimRam[address] = (g_SimRam[address] & ~0xFFu) | static_cast<uint32_t>(byte & 0xFF);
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
    DbgActiveTarget().WriteRamByte(static_cast<int>(address), static_cast<int>(byte));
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
        const intptr_t at = *value;
        *value = at >= static_cast<intptr_t>(base) && at < static_cast<intptr_t>(limit) ? at - base : -1;
        break;
    }
    case kPageRefresh: {
        // One block read of the units a paint is about to show, into the RAM image; where the link has no block
        // read (or it failed) the paint reads unit by unit, and a failure there ends the session, after which the
        // units come from the image.
        *code = 0;
        const intptr_t count = std::min<intptr_t>(*value, static_cast<intptr_t>(limit) - address);
        if (!EmulatorReadable() || address >= limit || count <= 0)
            break;
        *code = DbgActiveTarget().ReadRamBlock(static_cast<int>(address), static_cast<int>(count)) ? 1 : 0;
        break;
    }
    case kPageReadChecked:
        // After a refresh that read the block, its units come from the RAM image it filled: one read of the board
        // per paint, not one per unit. The address rule still decides which units exist.
        if (EmulatorReadable()) {
            const bool exists = address < kSimRamCells && DbgRamAddressExists(address);
            *value = exists ? static_cast<intptr_t>(g_SimRam[address] & 0xFF) : 0;
            *code = exists ? 1 : 0;
            break;
        }
        *value = *DbgRamByteCell(address);
        *code = g_RamCellValid;
        break;
    default: break;
    }
}

uint32_t RamPageSize()
{
    const uint32_t ramSize = ChipAttributes::RamSize;
    if (g_CurrentChip.name == kChipLowRegisters && ramSize <= 26)
        return 64;
    return ramSize <= 128 ? 256 : ramSize;
}

// A relocated LCD RAM is read from its base, except through an emulator of core family 17, whose board keeps the
// LCD RAM at 0xF00.
uint32_t LcdBase()
{
    const bool family17 = g_IceAttached.load() != 0 && g_Ice.family == kIceFamily17;
    return ChipAttributes::LcdStartGiven && !family17 ? ChipAttributes::LcdStart : kLcdBase;
}

// A chip that keeps its option words at the end of ROM (NEW_CODEOPTION): the words from the end of the user ROM up
// to the last four words of the ROM are not program words and read as 0.
bool InOptionArea(uint32_t address)
{
    const uint32_t romSize = ChipAttributes::RomSize;
    return ChipAttributes::NEW_CODEOPTION && romSize >= 4 && address >= ChipAttributes::UserRomSize &&
           address < romSize - 4;
}

void WindowPage(int window, uint32_t offset, intptr_t* value, int* code)
{
    const uint32_t base = ChipAttributes::UsbFifoGiven
                              ? static_cast<uint32_t>(ChipAttributes::UsbFifoStart[window])
                              : kWindowBase[window];
    const uint32_t size = static_cast<uint32_t>(std::max(ChipAttributes::UsbFifoSize[window], 0));
    RamLikePage(base + offset, base, size, value, code);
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
        *value = address < romSize && address < kCodeAddressCount && !InOptionArea(address) ? ImgGetCodeWord(address)
                                                                                           : 0;
        // After a download that kept the status bits, the USB emulator's ROM holds the words at odd addresses. It
        // is asked of the emulator whether one is attached or not: the ROM page shows what the board was last given.
        if ((address & 1) == 0 && g_DbgTargets.emulator->RomHoldsOddWordsOnly())
            *value = 0;
        *code = DbgRomWordState(address);
        break;
    case kPageWrite:
        if (g_Ice.Type() != kIceUsb)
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
        // No item, and no place for a watch symbol.
        *value = *code == kPageLocate ? -1 : 0;
    }
}

intptr_t DbgPageLocate(DbgPageDataFn page, const SymbolHead* symbol)
{
    if (page == nullptr || symbol == nullptr || (AsmSymbolKindClass(symbol->kind) & kClassData) == 0)
        return -1;
    intptr_t value = static_cast<intptr_t>(symbol->value & 0xFFFF);
    int code = kPageLocate;
    page(0, &value, &code);
    return value;
}

void DbgBuildRegisterNameText(SymbolRecord* const* names, int count, int separator)
{
    static constexpr char kMissing[] = "---------------------- ";
    constexpr size_t kMissingLength = sizeof kMissing - 1;
    constexpr size_t kMaxWidth = 12;
    // The text begins with the chip's name on a line of its own.
    g_RegisterNameText.clear();
    if (!g_CurrentChip.name.empty()) {
        g_RegisterNameText = g_CurrentChip.name;
        g_RegisterNameText += '\n';
    }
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
