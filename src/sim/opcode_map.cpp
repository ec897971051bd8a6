/*
 * Builds k_SimOpcodeHandlers, the simulator's table from opcode entries to handlers, for a chip
 * family. A reset fills the table with the invalid-opcode handler, installs the rows of the
 * family's instruction set and then runs the family's fill routine, if it has one. While a debug
 * session is open, the same is done for the parent sets. Later writes replace earlier ones, and
 * the fill routines copy group heads over their neighbours, so the order of these steps decides
 * the result.
 */
#include "sim/opcode_map.h"

#include <algorithm>
#include <array>

#include "chip/chip_record.h"
#include "platform/run_state.h"
#include "sim/sim_host.h"

namespace {

// The native instructions by their opcode bytes (the variant family's own map, with SMOV).
constexpr uint32_t kSmovEntry = 0x01;
// Entries not named here stay null, which the callers take as no native handler. Groups such as
// 0x40 to 0x47 have just their head here; ChipFillCommonOpcodeMap() spreads it in the installed
// map.
constexpr std::array<SimOpcodeHandler, kSimOpcodeCount> NativeHandlers()
{
    std::array<SimOpcodeHandler, kSimOpcodeCount> t{};
    t[0x00] = SimOpNop; t[0x02] = SimOpB0Xch; t[0x03] = SimOpB0Add; t[0x04] = SimOpPush; t[0x05] = SimOpPop;
    t[0x06] = SimOpCmprsAI; t[0x07] = SimOpCmprsAM; t[0x08] = SimOpRrc; t[0x09] = SimOpRrcm; t[0x0A] = SimOpRlc;
    t[0x0B] = SimOpRlcm; t[0x0C] = SimOpDaa; t[0x0D] = SimOpMovc; t[0x0E] = SimOpRet; t[0x0F] = SimOpReti;
    t[0x10] = SimOpAdcAM; t[0x11] = SimOpAdcMA; t[0x12] = SimOpAddAM; t[0x13] = SimOpAddMA; t[0x14] = SimOpAddAI;
    t[0x15] = SimOpIncs; t[0x16] = SimOpIncms; t[0x17] = SimOpSwap; t[0x18] = SimOpOrAM; t[0x19] = SimOpOrMA;
    t[0x1A] = SimOpOrAI; t[0x1B] = SimOpXorAM; t[0x1C] = SimOpXorMA; t[0x1D] = SimOpXorAI; t[0x1E] = SimOpMovAM;
    t[0x1F] = SimOpMovMA; t[0x20] = SimOpSbcAM; t[0x21] = SimOpSbcMA; t[0x22] = SimOpSubAM; t[0x23] = SimOpSubMA;
    t[0x24] = SimOpSubAI; t[0x25] = SimOpDecs; t[0x26] = SimOpDecms; t[0x27] = SimOpSwapm; t[0x28] = SimOpAndAM;
    t[0x29] = SimOpAndMA; t[0x2A] = SimOpAndAI; t[0x2B] = SimOpClr; t[0x2C] = SimOpXch; t[0x2D] = SimOpMovAI;
    t[0x2E] = SimOpB0MovAM; t[0x2F] = SimOpB0MovMA; t[0x30] = SimOpB0MovMI; t[0x38] = SimOpMul; t[0x3A] = SimOpSjmp;
    t[0x3B] = SimOpSjmp; t[0x3C] = SimOpScall; t[0x3D] = SimOpScall; t[0x3F] = SimOpRetlw; t[0x40] = SimOpBclr;
    t[0x48] = SimOpBset; t[0x50] = SimOpBts0; t[0x58] = SimOpBts1; t[0x60] = SimOpB0Bclr; t[0x68] = SimOpB0Bset;
    t[0x70] = SimOpB0Bts0; t[0x78] = SimOpB0Bts1; t[0x80] = SimOpJmp; t[0xC0] = SimOpCall;
    t[kSmovEntry] = SimOpSmov;
    return t;
}
constexpr std::array<SimOpcodeHandler, kSimOpcodeCount> k_NativeHandlers = NativeHandlers();

// Sets one map entry; an index outside the map or a missing handler changes nothing.
void SetEntry(uint32_t index, SimOpcodeHandler handler)
{
    if (index < static_cast<uint32_t>(kSimOpcodeCount) && handler)
        k_SimOpcodeHandlers[index] = handler;
}

uint32_t Shifted(uint32_t opcode)
{
    // Shifting a 32-bit value by a negative amount or by more than 31 is undefined in C++. The
    // count returned instead is one past the last entry, so SetEntry() ignores it.
    const int shift = g_OpcodeShift;
    if (shift < 0 || shift > 31)
        return static_cast<uint32_t>(kSimOpcodeCount);  // no entry
    return opcode >> shift;
}

// Copies whatever the source holds, including SimInvalidOpcode, so the head entry must be
// installed before its copies are made. There is no range check; callers pass indices within the
// map.
void CopyEntry(uint32_t to, uint32_t from)
{
    k_SimOpcodeHandlers[to] = k_SimOpcodeHandlers[from];
}

// The completion of each family: the hook of its head row.
using FillRoutine = void (*)();
// A null result means that the set contributes its rows alone.
FillRoutine FillOf(int index)
{
    switch (index) {
    case kTableQl33Base:
        return ChipFillBaseOpcodeMap;
    case kTableQl337x:
        return ChipFillVariantOpcodeMap;
    case kTablePic2Ql3:
        return ChipFillPicOpcodeMap;
    default:
        return nullptr;
    }
}

}  // namespace

// Looks at bits 8 to 15 whatever g_OpcodeShift is: 0x2D00 gives the handler of 0x2D, and 0x3100
// gives null.
SimOpcodeHandler SimHandlerOfOpcode(uint32_t opcode)
{
    return k_NativeHandlers[(opcode >> 8) & 0xFF];
}

// A row with several forms has no single handler and gives null; SimInstallOpcodeRows() resolves
// its opcodes one by one.
SimOpcodeHandler SimRowHandler(const ChipInstructionRow* row)
{
    if (!row || row->kind != kChipRowInstruction || row->installType != kInstallSingle)
        return nullptr;
    return SimHandlerOfOpcode(static_cast<uint32_t>(row->value));
}

void SimInstallOpcodeRows(const ChipInstructionRow* rows, size_t count)
{
    // A null row pointer installs nothing, whatever the count says.
    for (size_t i = 0; rows && i < count; ++i) {
        const ChipInstructionRow& row = rows[i];
        if (row.kind != kChipRowInstruction)
            continue;
        switch (row.installType) {
        case kInstallSingle:
            SetEntry(Shifted(static_cast<uint32_t>(row.value)), SimRowHandler(&row));
            break;
        case kInstallForms:
            // A zero opcode ends the list of forms before kChipMaxForms is reached.
            if (const ChipOpcodeForms* forms = ChipRowForms(&row))
                for (int f = 0; f < kChipMaxForms && forms->opcodes[f] != 0; ++f)
                    SetEntry(Shifted(forms->opcodes[f]), SimHandlerOfOpcode(forms->opcodes[f]));
            break;
        default:
            break;
        }
    }
}

void SimInstallOpcodeMap(int index)
{
    // A parent chain is walked at most once around the sets, so that a loop in it cannot hang.
    for (int step = 0; step < 3; ++step) {
        const ChipInstructionSet* set = ChipFindInstructionSet(index);
        if (!set)
            return;
        SimInstallOpcodeRows(set->rows, set->rowCount);
        if (FillRoutine fill = FillOf(set->index))
            fill();
        // Outside a debug session the walk ends after the first set. Within one, the parent's rows
        // and fill come later and replace entries that the child has set.
        if (!g_DebugSessionOpen.load())
            return;
        index = set->parent;
    }
}

void SimInstallFamilyOpcodeMap(int index)
{
    // This must come first: installing skips opcodes without a handler, and those entries would
    // otherwise keep the handlers of the previous family.
    k_SimOpcodeHandlers.fill(SimInvalidOpcode);
    SimInstallOpcodeMap(index);
}

void SimResetOpcodeMap()
{
    SimInstallFamilyOpcodeMap(g_ChipRecord.familyIndex);
}

// Writes the native handlers over whatever the rows installed; a null native entry leaves the
// map's own entry alone. The common fill must follow, as it copies the group heads set here.
void ChipFillVariantOpcodeMap()
{
    if (SimHost* host = SimCurrentHost())
        host->MarkAccumulatorSymbol();
    // Every native entry but SMOV, which is no instruction of this family.
    for (uint32_t entry = 0; entry < kSimOpcodeCount; ++entry)
        if (SimOpcodeHandler handler = k_NativeHandlers[entry]; handler && entry != kSmovEntry)
            k_SimOpcodeHandlers[entry] = handler;
    ChipFillCommonOpcodeMap();
}

// The entries are set before the base fill because that ends by spreading the heads: 0x60 set here
// reaches 0x61 to 0x67. Set afterwards, it would leave those seven with the earlier handler.
void ChipFillPicOpcodeMap()
{
    k_SimOpcodeHandlers[0x2C] = SimOpXch;
    k_SimOpcodeHandlers[0x02] = SimOpB0Xch;
    k_SimOpcodeHandlers[0x22] = SimOpSubAM;
    k_SimOpcodeHandlers[0x23] = SimOpSubMA;
    k_SimOpcodeHandlers[0x2E] = SimOpB0MovAM;
    k_SimOpcodeHandlers[0x2F] = SimOpB0MovMA;
    k_SimOpcodeHandlers[0x03] = SimOpB0Add;
    k_SimOpcodeHandlers[0x60] = SimOpB0Bclr;
    k_SimOpcodeHandlers[0x68] = SimOpB0Bset;
    k_SimOpcodeHandlers[0x70] = SimOpB0Bts0;
    k_SimOpcodeHandlers[0x78] = SimOpB0Bts1;
    ChipFillBaseOpcodeMap();
}

void ChipFillBaseOpcodeMap()
{
    // This also replaces what the rows put at 0x38 to 0x3F, so MUL and RETLW are set after it. A
    // chip without them runs the handler of 0x30 at those entries.
    for (uint32_t entry = 0x31; entry <= 0x3F; ++entry)
        CopyEntry(entry, 0x30);
    if (ChipAttributes::MUL)
        k_SimOpcodeHandlers[0x38] = SimOpMul;
    if (ChipAttributes::RETLW)
        k_SimOpcodeHandlers[0x3F] = SimOpRetlw;
    ChipFillCommonOpcodeMap();
}

void ChipFillCommonOpcodeMap()
{
    // The hooks are set on each fill. The undo hook is taken from g_SimExecHooks at this moment,
    // so undoInstruction must be in place before the map is built.
    g_SimChipHooks.reset = SimResetRegisters;
    g_SimChipHooks.enterInterrupt = SimEnterInterrupt;
    g_SimChipHooks.isInterruptPending = SimIsInterruptPending;
    g_SimChipHooks.undo = g_SimExecHooks.undoInstruction;

    for (uint32_t entry = 0x31; entry <= 0x37; ++entry)
        CopyEntry(entry, 0x30);
    // Eight neighbouring entries share one handler: the head 0x48 is copied to 0x49 through 0x4F.
    // The last group starts at 0x78 and ends at 0x7F.
    for (uint32_t group = 0x40; group <= 0x78; group += 8)
        for (uint32_t entry = group + 1; entry < group + 8; ++entry)
            CopyEntry(entry, group);
    for (uint32_t entry = 0x81; entry <= 0xBF; ++entry)
        CopyEntry(entry, 0x80);
    for (uint32_t entry = 0xC1; entry <= 0xFF; ++entry)
        CopyEntry(entry, 0xC0);

    // Register names need a host, while the map is complete without one. At most 128 are asked
    // for: a RamSize of 256 gives 128, one of 64 gives 64.
    if (SimHost* host = SimCurrentHost())
        host->BuildRegisterNames(static_cast<int>(std::min<uint32_t>(ChipAttributes::RamSize, 128)));
}
