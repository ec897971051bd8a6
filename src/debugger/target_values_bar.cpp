/*
 * Walks the return addresses on the stack and serves the register bar, turning code addresses into
 * source lines through g_SourceRecords. A caller starts the walk at DbgStackTopAddress and passes
 * the same cursor back until it becomes 0. Bar reads compare the live simulator state with the
 * debugger's snapshots, while writes of the PC and the pairs go on to show the matching source
 * line.
 */
#include "debugger/target_values_bar.h"

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "chip/register_model.h"
#include "debugger/run_services.h"
#include "debugger/target_values.h"
#include "debugger/target_values_ram.h"
#include "platform/editor_services.h"
#include "platform/run_state.h"
#include "sim/sim_host.h"
#include "sim/sim_state.h"

namespace {

bool HasCodeLine(uint32_t address)
{
    if (g_SourceRecords == nullptr || address >= kCodeAddressCount)
        return false;
    const uint32_t line = g_SourceRecords[address].line;
    return line != 0 && line < 0xFFFFFFFEu;
}

void ShowLineOf(uint32_t address)
{
    if (!HasCodeLine(address))
        return;
    const AddressSourceRecord& r = g_SourceRecords[address];
    // A line a little after the previous address's, in the same file, is the statement that belongs to it.
    if (address > 0 && HasCodeLine(address - 1)) {
        const AddressSourceRecord& p = g_SourceRecords[address - 1];
        if (p.file == r.file && p.line < r.line && r.line - p.line <= 4) {
            AppShowSourcePosition(p.line, p.file);
            return;
        }
    }
    AppShowSourcePosition(r.line, r.file);
}

bool IsPairCode(int code) { return code >= 248 && code <= 255; }
uint32_t PairLow(int code) { return static_cast<uint32_t>(2 * code - 256); }

uint32_t PairValue(int code, const uint32_t* ram)
{
    const uint32_t low = PairLow(code);
    return (ram[low] & 0xFF) | (ram[low + 1] & 0xFF) << 8;
}

}  // namespace

int DbgNextStackEntry(int* cursor)
{
    const bool lowRegisters = g_CurrentChip.name == kChipLowRegisters;
    // A cursor of 0 passes this test and would read from RAM address 0, so the caller has to stop
    // when it gets 0 back.
    if (*cursor != 256 && !(lowRegisters && *cursor == 226) && *cursor >= 0 && *cursor + 1 < 256) {
        const uint32_t at = static_cast<uint32_t>(*cursor);
        const uint32_t low = *DbgRamByteCell(at);
        const uint32_t high = *DbgRamByteCell(at + 1);
        *cursor += 2;
        // The stack holds the address after the call, so one is taken off before masking: low byte
        // 0x35 and high byte 0x12 with a high mask of 0x1F give 0x1234.
        const uint32_t address = (high * 256 + low - 1) & (g_ChipRegisterModel.romAddrHighMask * 256 + 255);
        if (HasCodeLine(address))
            return static_cast<int>(address);
    }
    *cursor = 0;
    return 0;
}

void DbgRegisterBarControl(int code)
{
    if (code == 1) {
        AppShowSourcePosition(g_PcSourcePos.line, g_PcSourcePos.file);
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
        // An address without a code line is refused before anything changes, so the PC and
        // g_PcSourcePos move together.
        if (g_TargetBusy.load() || !HasCodeLine(address))
            return;
        g_SimCpu.pc = address;
        g_PcSourcePos = g_SourceRecords[address];
        DbgRegisterBarControl(1);
    } else if (IsPairCode(code)) {
        // Code 250 names bytes 244 and 245, so the value 0x1234 puts 0x34 in 244 and 0x12 in 245.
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
        value = g_SimCpu.pc;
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
    // The bound keeps the snapshot index in range; addresses beyond it report no change.
    if (changeBits != nullptr)
        *changeBits = address < kSimRamCells ? (byte ^ g_DbgRamSnapshot[address]) & 0xFF : 0;
    return static_cast<int>(byte);
}

void DbgRegisterBarWriteByte(uint32_t address, int value) { DbgWriteRamByte(address, value); }
