#include "debugger/target_values.h"

#include <algorithm>

#include "asm/base/asm_globals.h"
#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "debugger/source_lines.h"
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "sim/sim_exec.h"
#include "sim/sim_state.h"

std::vector<RomPatch> g_RomPatches;
void (*g_DbgRomWordWrittenHook)(uint32_t address, uint16_t word) = nullptr;
void (*g_DbgRomImageStaleHook)() = nullptr;

int DbgDecodeOperandAddress(int codeAddress)
{
    if (codeAddress < 0 || codeAddress >= static_cast<int>(kCodeAddressCount))
        return -1;
    const uint32_t w = ImgGetCodeWord(static_cast<uint32_t>(codeAddress));
    const int o = static_cast<int>(w & 0xFF);
    const int bank = static_cast<int>(g_SimCpu.bankOffset);
    const int n = static_cast<int>((w >> 8) & 0x0F);
    const int bit = static_cast<int>((w & 0x700) << 8);
    switch (w >> 12) {
    case 0:
        if (n == 2 || n == 3)
            return o;
        return n >= 7 && n <= 11 ? o + bank : -1;
    case 1: return n == 4 || n == 10 || n == 13 ? -1 : o + bank;
    case 2:
        if (n == 4 || n == 10 || n == 13)
            return -1;
        return n == 14 || n == 15 ? o : o + bank;
    case 3: return n == 8 ? o + bank : 0x80 + n;
    case 4:
    case 5: return 0x40000000 + o + bank + bit;
    case 6:
    case 7: return 0x40000000 + o + bit;
    default: return -1;
    }
}

int DbgStackTopAddress()
{
    const uint32_t stkp = g_SimRam ? g_SimRam[kRegStkp] : 0;
    return static_cast<int>(0xE2 + 2 * (stkp & 0x0F));
}

bool DbgWriteRomWord(uint32_t address, uint16_t word)
{
    if (g_TargetBusy.load() || address >= g_ChipRecord.romSize || address >= kCodeAddressCount)
        return false;
    uint16_t* cell = ImgGetCodeWordPtr(address);
    auto it = std::find_if(g_RomPatches.begin(), g_RomPatches.end(),
                           [address](const RomPatch& p) { return p.address == address; });
    if (it == g_RomPatches.end()) {
        if (word == *cell)
            return true;  // nothing changes
        if (g_RomPatches.size() >= kRomPatchPairs) {
            AppMessageBox("Too much ROM Code be changed", kMbIconQuestion);
            return false;
        }
        g_RomPatches.push_back({address, *cell});
    } else if (word == it->original) {
        // Back to its first word: the pair goes, the last pair takes its place.
        *it = g_RomPatches.back();
        g_RomPatches.pop_back();
    }
    *cell = word;
    if (g_IceAttached && g_DbgRomWordWrittenHook)
        g_DbgRomWordWrittenHook(address, word);
    return true;
}

int DbgRomWordState(uint32_t address)
{
    if (address >= g_ChipRecord.romSize)
        return 0;
    for (const RomPatch& p : g_RomPatches)
        if (p.address == address)
            return 2;
    return 1;
}

void DbgRevertRomPatches()
{
    if (g_DebugSessionOpen.load()) {
        for (const RomPatch& p : g_RomPatches)
            *ImgGetCodeWordPtr(p.address) = p.original;
        if (!g_RomPatches.empty() && g_DbgRomImageStaleHook)
            g_DbgRomImageStaleHook();
    }
    g_RomPatches.clear();
}

void DbgRemapSourceLines(int file, const std::vector<int>& newLine)
{
    if (!(g_LastBuildOk || g_BuildInProgress) || !g_SourceRecords || file < 0)
        return;
    const uint32_t limit = std::min(g_Emit.highestEmitted, kCodeAddressCount);
    for (uint32_t a = 0; a < limit; ++a) {
        AddressSourceRecord& r = g_SourceRecords[a];
        if (r.file != static_cast<uint32_t>(file) || r.line >= newLine.size())
            continue;
        const int to = newLine[r.line];
        if (to != 0)
            r.line = static_cast<uint32_t>(to);
        else if (r.line != 0)
            r.line = 0xFFFFFFFEu;  // the line was deleted
    }
}
