#include "asm/encode/register_operands.h"

#include "asm/base/asm_globals.h"
#include "asm/base/messages.h"
#include "asm/encode/operands.h"
#include "asm/encode/ram_operand_kinds.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "chip/register_model.h"

ChipRegisterModelHooks g_RegisterModelHooks;

namespace {

using namespace ChipAttributes;

constexpr uint32_t kRegisterKindReadOrWriteOnly = kRegKindReadOnly | kRegKindWriteOnly;

}  // namespace

void ChipCheckRegisterBit(uint32_t address, uint32_t bit)
{
    ExprValue v;
    v.SetKind(kSymSysRegBits);
    v.value = (address & 0xFFFFu) | (bit & 0xFu) << 16;
    ChipCheckRegisterBitOperand(&v);
}

void ChipSetupRegisterModel(ChipRecord* /*rec*/)
{
    if (g_AsmRequest.libraryTarget)
        g_PostAssemblyRoutine = g_AsmRequest.linkExpectMain ? g_RegisterModelHooks.computeOptionWord : nullptr;
    else if (g_AsmRequest.linkStep)
        g_PostAssemblyRoutine = nullptr;  // the link step checks and finishes the linked image itself
    else
        g_PostAssemblyRoutine = g_RegisterModelHooks.postAssemblyPass;
    // The record's sizes are the chip attributes' own; the masks follow the attributes.
    ChipSetupRegisterMasks();
    // A new chip starts without a jump table.
    g_JumpTableArmed = 0;
    g_JumpTableStart = -1;
}

void ChipCheckRegisterBitOperand(const ExprValue* v)
{
    if (!v)
        return;
    const int index = ChipRegisterIndex(v->value);
    const uint32_t bit = 1u << ((v->value >> 16) & 7);
    // An address outside the register table names no register.
    if (index < 0 || RegisterKind[index] == 0)
        AsmErrorAbort(msg::Over_Bit1_Range);
    else if (((RegisterReadMask[index] | RegisterWriteMask[index]) & bit) == 0)
        AsmErrorAbort(msg::Over_Bit3_Range);
}

void ChipDeclareRegisterBitAccess(const ExprValue* v)
{
    if (!v)
        return;
    const int index = ChipRegisterIndex(v->value);
    if (index < 0) {
        // Only a system register has bits to declare; anything else would land outside the tables.
        AsmErrorAbort(msg::Over_Bit1_Range);
        return;
    }
    const uint32_t bit = 1u << ((v->value >> 16) & 7);
    RegisterKind[index] |= kRegKindDeclaredBits;
    RegisterReadMask[index] |= bit;
    RegisterWriteMask[index] |= bit;
    if (RegisterKind[index] & kRegisterKindReadOrWriteOnly)
        AsmErrorStop(msg::AsmOpt4_Format);
}

void ChipStartJumpTable()
{
    g_JumpTableStart = static_cast<int32_t>(g_Emit.locationCounter + 1);
    JumpTableNext = g_JumpTableStart;
    g_JumpTableArmed = 1;
}

void ChipCheckJumpTableEntry()
{
    if (static_cast<int64_t>(g_Emit.locationCounter) == JumpTableNext) {
        ++JumpTableNext;
        if ((g_Emit.locationCounter & 0xFF) == 0 && static_cast<int64_t>(g_Emit.locationCounter) != g_JumpTableStart)
            AsmError(msg::Msg_AddPCL);
        return;
    }
    JumpTableNext = -1;
    g_JumpTableArmed = 0;
}
