/*
 * Works out an instruction's RAM operand and the stack top, keeps the list of edited ROM words,
 * and moves debug line numbers after a source edit. A ROM write changes the program image and then
 * the active target, while g_RomPatches keeps the word from before the first edit for the revert.
 * The line move goes through the code address records and then the symbols, whose pending
 * references read the shared g_FixupLineEdit.
 */
#include "debugger/target_values.h"

#include <algorithm>

#include "asm/base/asm_globals.h"
#include "asm/base/fixup_records.h"
#include "asm/base/ref_chains.h"
#include "asm/base/symbols.h"
#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "debugger/debug_target.h"
#include "debugger/source_lines.h"
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "sim/sim_exec.h"
#include "sim/sim_state.h"

std::vector<RomPatch> g_RomPatches;
void (*g_DbgRomImageStaleHook)() = nullptr;

// The bank offset is the one in force at the time of the call, so the same word can give another
// address after a bank change.
int DbgDecodeOperandAddress(int codeAddress)
{
    if (codeAddress < 0 || codeAddress >= static_cast<int>(kCodeAddressCount))
        return -1;
    const uint32_t w = ImgGetCodeWord(static_cast<uint32_t>(codeAddress));
    const int o = static_cast<int>(w & 0xFF);
    const int bank = static_cast<int>(g_SimCpu.bankOffset);
    const int n = static_cast<int>((w >> 8) & 0x0F);
    // Bits 8 to 10 move to bits 16 to 18, where TargetBitField keeps the first bit. With bank
    // offset 0x100 the word 0x4312 gives 0x40000000 + 0x12 + 0x100 + 0x30000 = 0x40030112, a field
    // one bit wide.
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
    // A low nibble of 15 gives 0xE2 + 30 = 0x100, the value at which DbgNextStackEntry stops;
    // without simulator RAM the result is 0xE2.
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
        // The cell still holds the unedited word here. Later edits leave the pair alone: 0x1234
        // changed to 0x1235 and then 0x1236 keeps 0x1234, and writing 0x1234 again drops the pair.
        g_RomPatches.push_back({address, *cell});
    } else if (word == it->original) {
        // Back to its first word: the pair goes, the last pair takes its place.
        *it = g_RomPatches.back();
        g_RomPatches.pop_back();
    }
    *cell = word;
    DbgActiveTarget().WriteCodeWord(static_cast<int>(address), word);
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
    // Has to run before the session flag is cleared: with no session open the list is emptied but
    // the edited words stay in the image.
    if (g_DebugSessionOpen.load()) {
        for (const RomPatch& p : g_RomPatches)
            *ImgGetCodeWordPtr(p.address) = p.original;
        if (!g_RomPatches.empty() && g_DbgRomImageStaleHook)
            g_DbgRomImageStaleHook();
    }
    g_RomPatches.clear();
}

namespace {

bool KindHasPosition(int kind)
{
    return (kind >= 30 && kind <= 39) || (kind >= 42 && kind <= 50) || kind == 64 || (kind >= 66 && kind <= 70) ||
           (kind >= 80 && kind <= 85) || (kind >= 87 && kind <= 101);
}

// Kinds whose pending references carry lines once their value sits in the chain.
bool KindChainsReferences(int kind)
{
    return (kind >= 42 && kind <= 50) || kind == 64 || kind == 70 || (kind >= 87 && kind <= 97);
}

// A line through the old-to-new map: lines beyond it stay, line 0 stays 0, a deleted line becomes -2.
int64_t RemappedLine(int64_t line, const std::vector<int>& newLine)
{
    if (line < 0 || static_cast<uint64_t>(line) >= newLine.size())
        return line;
    const int to = newLine[static_cast<size_t>(line)];
    return to != 0 || line == 0 ? to : -2;
}

void RemapCodeRecords(int file, const std::vector<int>& newLine)
{
    if (!(g_LastBuildOk || g_BuildInProgress) || !g_SourceRecords)
        return;
    const uint32_t limit = std::min(g_Emit.highestEmitted, kCodeAddressCount);
    for (uint32_t a = 0; a < limit; ++a) {
        AddressSourceRecord& r = g_SourceRecords[a];
        // A line deleted earlier is stored as 0xFFFFFFFE, beyond the size of a real map, so it
        // keeps its mark through later saves.
        if (r.file != static_cast<uint32_t>(file) || r.line >= newLine.size())
            continue;
        r.line = static_cast<uint32_t>(RemappedLine(r.line, newLine));  // -2: the line was deleted
    }
}

void RemapSymbol(SymbolRecord& s, uint32_t file, const std::vector<int>& newLine)
{
    if (KindHasPosition(s.kind) && s.position != 0 && s.position >> 20 == file) {
        const int64_t line = RemappedLine(s.position & 0xFFFFF, newLine);
        s.position = file << 20 | (static_cast<uint32_t>(line) & 0xFFFFF);
    }
    const bool chained = s.kind == kSymUndefined || ((s.flags & kSymFlagValueInChain) && KindChainsReferences(s.kind));
    if (chained && g_BuildInProgress)
        AsmWalkRefChain(s.ChainHead(), AsmRemapFixupLine, false);
}

}  // namespace

void DbgRemapSourceLines(int file, const std::vector<int>& newLine)
{
    if (file < 0)
        return;
    RemapCodeRecords(file, newLine);
    // The pending references' callbacks read the edit from here.
    g_FixupLineEdit.file = static_cast<uint32_t>(file);
    g_FixupLineEdit.firstLine = 0;
    g_FixupLineEdit.delta = static_cast<int32_t>(newLine.size());
    g_FixupLineEdit.map.assign(newLine.begin(), newLine.end());
    AsmForEachSymbol([file, &newLine](SymbolRecord& s) { RemapSymbol(s, static_cast<uint32_t>(file), newLine); });
}
