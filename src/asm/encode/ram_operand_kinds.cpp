#include "asm/encode/ram_operand_kinds.h"

#include "asm/base/asm_globals.h"
#include "asm/expr/expr_eval.h"
#include "asm/base/fixup_registry.h"
#include "asm/base/messages.h"
#include "asm/encode/operands.h"
#include "asm/base/ref_chains.h"
#include "asm/encode/register_operands.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "chip/register_model.h"

int g_RamAttributeFirstKind = -1;
ChipAccessChecks g_RegisterAccessChecks;
int g_JumpTableArmed = 0;
int32_t g_JumpTableStart = -1;

// ---- operand routines ------------------------------------------------------------------------------------------

namespace {

// Fixup kinds of the fields: a banked RAM field of w bits is 114 + w, a plain field 105 + w.
constexpr int kKindDataFieldBase = 114;
constexpr int kKindBitSmallCore = 120;    // the 6-bit banked field of the small core
constexpr int kKindBitBanked = 122;       // the 8-bit banked field
constexpr int kKindBitBank0 = 113;        // the 8-bit plain field
constexpr int kKindConstNoE6E7 = 131;
constexpr int kKindBank0No80FF = 132;
constexpr int kKindNoField = 5;           // the evaluator's default: the value as it stands

uint32_t MaskBits(uint32_t width)
{
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}

// The address bits above a field of `width` bits.
uint16_t HighPart(uint32_t width)
{
    return static_cast<uint16_t>(width >= 32 ? 0 : g_Expr.lastOperandValue >> width);
}

// The banked data-field kind of a width; a width that no kind covers evaluates without a field kind.
int DataFieldKind(uint32_t width)
{
    const uint32_t kind = kKindDataFieldBase + width;
    return width < 32 && kind < static_cast<uint32_t>(kFixupKindCount) ? static_cast<int>(kind) : kKindNoField;
}

void RunCheck(void (*check)())
{
    if (check)
        check();
}

// Register tracking is on for the operand only, also when its evaluation abandons the statement: a register
// symbol named in the operand is remembered, and a register used as a RAM operand becomes a data label.
class TrackRegister {
public:
    TrackRegister()
    {
        g_Expr.trackRegister = 1;
        g_Expr.namedRegister = nullptr;
    }
    ~TrackRegister()
    {
        g_Expr.trackRegister = 0;
        g_Expr.namedRegister = nullptr;
    }
    TrackRegister(const TrackRegister&) = delete;
    TrackRegister& operator=(const TrackRegister&) = delete;

    void DefineNamedAsData() const
    {
        SymbolHead* named = g_Expr.namedRegister;
        g_Expr.namedRegister = nullptr;
        if (named && AsmIsSymbolRecord(named))
            AsmDefineDataSymbol(static_cast<SymbolRecord*>(named));
    }
};

// The common steps of the banked and constant routines for a whole-byte operand.
uint32_t EvaluatedField(uint32_t width, int kind, bool banked, void (*check)())
{
    TrackRegister track;
    g_Tok.unread = 1;
    const ExprValue v = AsmEvalOperand(kind);
    g_Expr.trackRegister = 0;
    g_Emit.operandHighPart = banked ? HighPart(width) : 0;
    track.DefineNamedAsData();
    // The field never reaches into the opcode bits, whatever the operand's value.
    const uint32_t field = v.value & MaskBits(width);
    RunCheck(check);
    return field;
}

// A bit operand: (bit << 8) + the address's low byte.
uint32_t BitField(uint32_t width, int kind, bool banked, void (*check)())
{
    TrackRegister track;
    g_Tok.unread = 1;
    const ExprValue v = AsmEvalBitOperand(kind);
    g_Expr.trackRegister = 0;
    g_Emit.operandHighPart = banked ? HighPart(width) : 0;
    track.DefineNamedAsData();
    const uint32_t field = (((v.value >> 16) << 8) + (v.value & 0xFFu)) & MaskBits(width);
    g_Emit.operandFieldValue = static_cast<uint16_t>(field);
    RunCheck(check);
    return field;
}

int BitxKind()
{
    return ChipAttributes::SmallCore ? kKindBitSmallCore : kKindBitBanked;
}

uint32_t Bank0Field(uint32_t width, void (*check)())
{
    const uint32_t field = AsmEvalRamOperandField(width) & MaskBits(width);
    RunCheck(check);
    return field;
}

// The routines in the order of k_RamAttributeKindNames.
constexpr OperandFieldRoutine k_RamAttributeRoutines[kRamAttributeKindCount] = {
    ChipFieldBitxRead,    ChipFieldBitxWrite,   ChipFieldBit0Read,     ChipFieldBit0Write,
    ChipFieldBankedRead,  ChipFieldBankedWrite, ChipFieldBankedModify, ChipFieldBank0Read,
    ChipFieldBank0Write,  ChipFieldBank0Modify, ChipFieldConstNoE6E7,  ChipFieldBank0No80FF,
};

}  // namespace

uint32_t ChipFieldBitxRead(uint32_t width)
{
    return BitField(width, BitxKind(), true, g_RegisterAccessChecks.bitTest);
}

uint32_t ChipFieldBitxWrite(uint32_t width)
{
    return BitField(width, BitxKind(), true, g_RegisterAccessChecks.bitWrite);
}

uint32_t ChipFieldBit0Read(uint32_t width)
{
    return BitField(width, kKindBitBank0, false, g_RegisterAccessChecks.bitTest);
}

uint32_t ChipFieldBit0Write(uint32_t width)
{
    return BitField(width, kKindBitBank0, false, g_RegisterAccessChecks.bitWrite);
}

uint32_t ChipFieldBankedRead(uint32_t width)
{
    return EvaluatedField(width, DataFieldKind(width), true, g_RegisterAccessChecks.registerRead);
}

uint32_t ChipFieldBankedWrite(uint32_t width)
{
    return EvaluatedField(width, DataFieldKind(width), true, g_RegisterAccessChecks.registerWrite);
}

uint32_t ChipFieldBankedModify(uint32_t width)
{
    return EvaluatedField(width, DataFieldKind(width), true, g_RegisterAccessChecks.registerModify);
}

uint32_t ChipFieldBank0Read(uint32_t width)
{
    return Bank0Field(width, g_RegisterAccessChecks.registerRead);
}

uint32_t ChipFieldBank0Write(uint32_t width)
{
    return Bank0Field(width, g_RegisterAccessChecks.registerWrite);
}

uint32_t ChipFieldBank0Modify(uint32_t width)
{
    return Bank0Field(width, g_RegisterAccessChecks.registerModify);
}

uint32_t ChipFieldConstNoE6E7(uint32_t width)
{
    return EvaluatedField(width, kKindConstNoE6E7, false, nullptr);
}

uint32_t ChipFieldBank0No80FF(uint32_t width)
{
    return EvaluatedField(width, kKindBank0No80FF, false, g_RegisterAccessChecks.registerModify);
}

uint32_t AsmEvalRamOperandField(uint32_t width)
{
    // The assembler's CONST field is exactly this: a plain field, tag 0, a named register made a data label.
    return AsmFieldConst(width);
}

void ChipInstallRamAttributeRoutines(int firstIndex)
{
    for (int kind = kBaseOperandKindCount; kind < kOperandKindCount; ++kind)
        k_OperandFieldRoutines[kind] = nullptr;
    // The number comes from a file: the twelve routines go behind the base kinds and inside the table, or nowhere.
    if (firstIndex < kBaseOperandKindCount || firstIndex > kOperandKindCount - kRamAttributeKindCount) {
        g_RamAttributeFirstKind = -1;
        return;
    }
    g_RamAttributeFirstKind = firstIndex;
    for (int i = 0; i < kRamAttributeKindCount; ++i)
        k_OperandFieldRoutines[firstIndex + i] = k_RamAttributeRoutines[i];
}

// ---- restriction rules ---------------------------------------------------------------------------------------

void ChipApplySyntaxRule(uint32_t word, uint32_t rule)
{
    switch (rule) {
    case kRuleB0MovMiE6E7:
        if ((word & 0xFE) == 0xE6)
            AsmError(msg::Bug_B0MOV_86);
        return;
    case kRuleB0XchA80:
        if ((word & 0xFF) >= 0x80)
            AsmError(msg::Bug_B0XCH_80FF);
        return;
    case kRuleNoBts0:
        AsmError(msg::Bug_BitTest0);
        return;
    case kRuleNoBts1:
        AsmError(msg::Bug_BitTest1);
        return;
    case kRuleJmpTableAdd:
        // Only a declared PCL starts a table: an undeclared one (0) is user RAM, and an ADD to it is no jump.
        if (g_Tok.pclAddress != 0 && (word & 0xFF) == static_cast<uint32_t>(g_Tok.pclAddress))
            ChipStartJumpTable();
        return;
    case kRuleJmpTableJmp:
        if (g_JumpTableArmed)
            ChipCheckJumpTableEntry();
        return;
    default:
        // The PCL rules act through the register-access checks; other numbers name no rule.
        return;
    }
}
