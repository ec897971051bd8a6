#include "asm/encode/native_encoders.h"

#include "asm/base/asm_globals.h"
#include "asm/encode/emit.h"
#include "asm/encode/encoder_support.h"
#include "asm/expr/expr_eval.h"
#include "asm/flow/flow_compiler.h"
#include "asm/encode/instruction_keywords.h"
#include "asm/base/messages.h"
#include "asm/encode/operands.h"
#include "asm/encode/register_access.h"
#include "asm/encode/register_operands.h"
#include "asm/base/report.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_record.h"
#include "chip/register_model.h"

namespace {

constexpr uint32_t kOpAndMA = 0x2900;
constexpr uint32_t kOpOrMA = 0x1900;
constexpr uint32_t kOpXorMA = 0x1C00;
constexpr uint32_t kOpAddPcl = 0x13CE;    // ADD PCL,A
constexpr uint32_t kOpB0AddPcl = 0x03CE;  // B0ADD PCL,A
constexpr uint32_t kOpB0Add = 0x0300;
constexpr uint32_t kOpB0Xch = 0x0200;
constexpr uint32_t kOpBts0 = 0x5000;
constexpr uint32_t kOpBts1 = 0x5800;
constexpr uint32_t kOpFirstBank0Bit = 0x6000;
constexpr uint32_t kBitFamilySwap = 0x2000;  // between BTSx and B0BTSx

// The #0AFh rule of emulator boards whose version is not known.
constexpr uint32_t kRefusedImmediate = 0xAF;

uint32_t HighByte(uint32_t word)
{
    return (word >> 8) & 0xFF;
}

// ---- operands -----------------------------------------------------------------------------------------------------

// After '#' (current): the 8-bit immediate.
uint32_t ReadImmediate()
{
    return AsmEvalOperand(kEncKindImmediate).value & 0xFF;
}

// The value of an immediate symbol (the current token); the next token is read.
uint32_t ReadImmediateSymbol()
{
    const uint32_t imm = g_Tok.token.value & 0xFF;
    AsmNextToken();
    return imm;
}

// A value that starts with the current token, evaluated at once: every name must be defined.
uint32_t ReadValueAtOnce()
{
    g_Tok.unread = 1;
    return AsmEvalOperand(kEncKindAtOnce).value;
}

// A comma between operands may be left out.
void SkipComma()
{
    if (AsmTokenIsChar(','))
        AsmNextToken();
}

// The operand that must be A (the current token); the next token is read.
void RequireAccumulator()
{
    if (!EncoderTokenIsAccumulator())
        AsmErrorRecover(msg::Miss_ALU);
    AsmNextToken();
}

// The first operand must be A: reads it and the token after it (a comma is skipped).
void ReadAccumulatorFirst()
{
    AsmNextToken();
    RequireAccumulator();
    SkipComma();
}

// Reads the first operand's token; when it is A, reads past it and its comma and returns true.
bool FirstOperandIsAccumulator()
{
    AsmNextToken();
    if (!EncoderTokenIsAccumulator())
        return false;
    AsmNextToken();
    SkipComma();
    return true;
}

// After M of an M,A form: ", A" (the comma may be left out); A stays current.
void ExpectAccumulatorAfter()
{
    SkipComma();
    if (!EncoderTokenIsAccumulator())
        AsmErrorRecover(msg::Miss_ALU);
}

// ---- chip rules ---------------------------------------------------------------------------------------------------

// The instruction exists on the wide core or when the chip's rule word names it; else 74 ends the statement.
void RequireInstruction(bool present)
{
    if (!present && g_ChipRegisterModel.wideCore == 0)
        AsmErrorRecover(msg::Not_The_uC);
}

// The chip has no such instruction: 31 with its name ends the statement.
void RefuseInstruction(const char* name)
{
    AsmErrorWithText(msg::Cmd_X2_here, name);
}

// After MOV A,#v, a write to a system register whose written values are restricted checks v (mode 1 for AND,
// 2 for OR, 4 for XOR, 3 for MOV). The previous word is the last one emitted.
void CheckImmediateBeforeWrite(int mode, uint32_t previousWord)
{
    if (mode == 0 || HighByte(previousWord) != HighByte(kOpMovAI))
        return;
    const uint32_t address = g_Expr.lastOperandValue;
    if (address < 0x80 || address > 0xFF)
        return;
    if (ChipRegisterAccessOf(ChipRegisterIndex(address)).kind & kRegKindFixedBits)
        AsmCheckRegisterWriteMask(mode, previousWord & 0xFF);
}

int WriteMaskMode(uint32_t memoryOpcode)
{
    switch (memoryOpcode) {
    case kOpAndMA: return 1;
    case kOpOrMA: return 2;
    case kOpMovMA: return 3;
    case kOpXorMA: return 4;
    default: return 0;
    }
}

// The word of a RAM instruction after its access check: the check judges the instruction's own address.
void EmitChecked(uint32_t word, void (*check)())
{
    g_Emit.operandFieldValue = static_cast<uint16_t>(word);
    if (check)
        check();
    AsmEmitCodeWord(word);
}

// The A,#I and A,M forms after A (the current token is the second operand): #I or an immediate symbol with
// `immediateOpcode`, else a RAM operand (read check) with `ramOpcode`.
void EncodeAccumulatorSource(uint32_t immediateOpcode, uint32_t ramOpcode)
{
    const bool hash = AsmTokenIsChar('#');
    if (hash || EncoderTokenIsImmediateSymbol()) {
        const uint32_t imm = hash ? ReadImmediate() : ReadImmediateSymbol();
        // Emulator boards whose version is not known mishandle the immediate 0AFh.
        if (ChipAttributes::AfImmediateCheck != 0 && imm == kRefusedImmediate)
            AsmError(msg::Bug_ICE_AF);
        AsmEmitCodeWord(immediateOpcode + imm);
        return;
    }
    EmitChecked(ramOpcode + AsmEncoderReadRamOperand(kEncKindBankedRam), AsmCheckRegisterRead);
}

// The M,A form whose M (fixup kind `kind`) starts with the current token: the word, then ", A".
void EncodeMemoryDestination(uint32_t opcode, int kind, void (*check)())
{
    const uint32_t m = AsmEncoderReadRamOperand(kind);
    ExpectAccumulatorAfter();
    EmitChecked(opcode + m, check);
    AsmNextToken();
}

// OPCODE M: one RAM operand of fixup kind 122.
void EncodeSingleRamOperand(void (*check)(), bool skips)
{
    const uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    g_Emit.lastEmitState = skips ? kEmitSkipFollows : kEmitOrdinaryWord;
    AsmNextToken();
    EmitChecked(opcode + AsmEncoderReadRamOperand(kEncKindBankedRam), check);
}

// An operand-less word that the chip may lack.
void EncodeOptionalWord(bool present)
{
    const uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    RequireInstruction(present);
    AsmEmitCodeWord(opcode);
    AsmNextToken();
}

void EncodeCodeTarget(int kind)
{
    const uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    RequireInstruction(ChipAttributes::SJMP != 0);
    AsmEmitCodeWord(opcode + AsmEvalOperand(kind).value);
}

}  // namespace

uint32_t AsmEncoderReadRamOperand(int kind)
{
    g_Tok.unread = 1;
    const ExprValue v = AsmEvalOperand(kind);
    if (kind == kEncKindBankedRam)
        g_Emit.operandHighPart = static_cast<uint16_t>(g_Expr.lastOperandValue >> 8);
    return v.value & 0xFF;
}

// ---- the ALU family -----------------------------------------------------------------------------------------------

void AsmEncodeAluOp()
{
    const EncoderOpcodes op = EncoderOpcodes::OfCurrentToken();
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    if (FirstOperandIsAccumulator()) {
        EncodeAccumulatorSource(op.form[2], op.form[0]);
        return;
    }
    const uint32_t previousWord = g_Emit.operandFieldValue;
    const uint32_t word = op.form[1] + AsmEncoderReadRamOperand(kEncKindBankedRam);
    if (word == kOpAddPcl)
        ChipStartJumpTable();
    CheckImmediateBeforeWrite(WriteMaskMode(op.form[1]), previousWord);
    ExpectAccumulatorAfter();
    EmitChecked(word, op.form[1] == kOpMovMA ? AsmCheckRegisterWrite : AsmCheckRegisterModify);
    AsmNextToken();
}

void AsmEncodeLoadAccumulator(uint32_t immediateOpcode, uint32_t ramOpcode)
{
    EncodeAccumulatorSource(immediateOpcode, ramOpcode);
    g_Emit.lastEmitState = kEmitSkipFollows;
}

void AsmEncodeCmprs()
{
    const EncoderOpcodes op = EncoderOpcodes::OfCurrentToken();
    g_Emit.lastEmitState = kEmitSkipFollows;
    ReadAccumulatorFirst();
    EncodeAccumulatorSource(op.form[0], op.form[1]);
}

void AsmEncodeCarryOp()
{
    const EncoderOpcodes op = EncoderOpcodes::OfCurrentToken();
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    if (FirstOperandIsAccumulator()) {
        EmitChecked(op.form[0] + AsmEncoderReadRamOperand(kEncKindBankedRam), AsmCheckRegisterRead);
        return;
    }
    EncodeMemoryDestination(op.form[1], kEncKindBankedRam, AsmCheckRegisterModify);
}

// ---- bank 0 and exchanges -----------------------------------------------------------------------------------------

void AsmEncodeB0Mov()
{
    const EncoderOpcodes op = EncoderOpcodes::OfCurrentToken();
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    if (FirstOperandIsAccumulator()) {
        if (AsmTokenIsChar('#') || EncoderTokenIsImmediateSymbol())
            AsmErrorRecover(msg::Need_AluImm);
        EmitChecked(op.form[0] + AsmEncoderReadRamOperand(kEncKindBank0), AsmCheckRegisterRead);
        return;
    }
    const uint32_t previousWord = g_Emit.operandFieldValue;
    const uint32_t m = AsmEncoderReadRamOperand(kEncKindBank0);
    SkipComma();
    if (EncoderTokenIsAccumulator()) {
        CheckImmediateBeforeWrite(3, previousWord);
        EmitChecked(op.form[1] + m, AsmCheckRegisterWrite);
        AsmNextToken();
        return;
    }
    const bool hash = AsmTokenIsChar('#');
    if (!hash && !EncoderTokenIsImmediateSymbol())
        AsmErrorRecover(msg::Need_AluImm);

    // B0MOV M,#I: M is one of the first eight working registers (sixteen on the wide core).
    if (ChipAttributes::NO_B0MOV_MI)
        RefuseInstruction("B0MOV M, #I");
    const uint32_t last = g_ChipRegisterModel.wideCore ? 0x8F : 0x87;
    if (m < 0x80 || m > last)
        AsmErrorRecover(g_ChipRegisterModel.wideCore ? msg::Over_0x808F : msg::Over_0x8087);
    if (hash) {
        const uint32_t imm = ReadImmediate();
        AsmEmitCodeWord(op.form[2] + ((m & 0xF) << 8) + imm);
        // A pending immediate is patched later; only a value known here can be judged.
        if (ChipAttributes::B0MOV_MI_LIMIT && (imm == 0xE6 || imm == 0xE7))
            AsmError(msg::Bug_B0MOV_86);
        return;
    }
    const uint32_t registerMask = g_ChipRegisterModel.wideCore ? 0xF : 0x7;
    AsmEmitCodeWord(op.form[2] + ((m & registerMask) << 8) + ReadImmediateSymbol());
}

void AsmEncodeExchange()
{
    const uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    const bool bank0 = opcode == kOpB0Xch;
    if (bank0 && ChipAttributes::NO_B0XCH)
        RefuseInstruction("B0XCH");
    ReadAccumulatorFirst();
    if (bank0 && ChipAttributes::B0XCH_LIMIT) {
        // The chip's B0XCH cannot reach the system registers: the address must be known now.
        const uint32_t m = ReadValueAtOnce();
        EmitChecked(opcode + (m & 0xFF), AsmCheckRegisterModify);
        if (m > 127)
            AsmError(msg::Bug_B0XCH_80FF);
        return;
    }
    const uint32_t m = AsmEncoderReadRamOperand(bank0 ? kEncKindBank0 : kEncKindBankedRam);
    EmitChecked(opcode + m, AsmCheckRegisterModify);
}

void AsmEncodeBankZeroAdd()
{
    const uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    AsmNextToken();
    if (opcode == kOpB0Add) {
        const uint32_t m = AsmEncoderReadRamOperand(kEncKindBank0);
        if (opcode + m == kOpB0AddPcl)
            ChipStartJumpTable();
        ExpectAccumulatorAfter();
        EmitChecked(opcode + m, AsmCheckRegisterModify);
        AsmNextToken();
        return;
    }
    // SMOV x,A
    const uint32_t x = ReadValueAtOnce();
    if (x >= 0x100)
        AsmErrorRecover(msg::Over_0x100);
    SkipComma();
    RequireAccumulator();
    AsmEmitCodeWord(opcode + x);
}

// ---- one RAM operand ----------------------------------------------------------------------------------------------

void AsmEncodeAccResultOp()
{
    const uint32_t high = HighByte(EncoderOpcodes::OfCurrentToken().form[0]);
    EncodeSingleRamOperand(AsmCheckRegisterRead, high == 0x15 || high == 0x25);  // INCS, DECS
}

void AsmEncodeMemResultOp()
{
    const uint32_t high = HighByte(EncoderOpcodes::OfCurrentToken().form[0]);
    EncodeSingleRamOperand(AsmCheckRegisterModify, high == 0x16 || high == 0x26);  // INCMS, DECMS
}

void AsmEncodeClear()
{
    EncodeSingleRamOperand(AsmCheckRegisterWrite, false);
}

void AsmEncodeMul()
{
    const uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    RequireInstruction(ChipAttributes::MUL != 0);
    ReadAccumulatorFirst();
    const uint32_t m = AsmEncoderReadRamOperand(kEncKindBankedRam);
    g_Emit.operandFieldValue = static_cast<uint16_t>(opcode + m);
    AsmCheckRegisterModify();
    AsmCheckRegisterRead();
    AsmEmitCodeWord(opcode + m);
}

// ---- bits ---------------------------------------------------------------------------------------------------------

void AsmEncodeBitOp()
{
    uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    const uint32_t family = opcode & 0xF800;
    const bool test = (family & 0x1000) != 0;  // BTS0, BTS1, B0BTS0, B0BTS1
    if (ChipAttributes::NO_BTS && family == kOpBts0)
        AsmError(msg::Bug_BitTest0);
    if (ChipAttributes::NO_BTS && family == kOpBts1)
        AsmError(msg::Bug_BitTest1);
    g_Emit.lastEmitState = test ? kEmitSkipFollows : kEmitOrdinaryWord;
    if (test && ChipAttributes::SWAP_B0BTS_BTS)
        opcode ^= kBitFamilySwap;

    const ExprValue bit = AsmEvalBitOperand(kEncKindAtOnce);
    const uint32_t address = bit.value & 0xFFFF;
    const uint32_t word = opcode + (((bit.value >> 16) & 7) << 8) + (address & 0xFF);
    if (opcode >= kOpFirstBank0Bit && address >= 0x100)
        AsmErrorRecover(msg::Over_B0cmd);
    EmitChecked(word, test ? AsmCheckBitTest : AsmCheckBitWrite);
}

// ---- transfers ----------------------------------------------------------------------------------------------------

void AsmEncodeJump()
{
    const uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    const ExprValue target = AsmEvalOperand(kEncKindCodeAddress);
    if (opcode == kOpJmp) {
        ChipCheckJumpTableEntry();
        AsmNoteJumpEmitted();
    } else {
        g_Emit.lastEmitState = kEmitOrdinaryWord;
    }
    AsmEmitCodeWord(opcode + target.value);
}

void AsmEncodeShortJump()
{
    EncodeCodeTarget(kEncKindShortAddress);
}

void AsmEncodeShortCall()
{
    EncodeCodeTarget(kEncKindShortAddress);
}

void AsmEncodeReti()
{
    const uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    // An interrupt routine must restore the flags before it returns: the word before RETI should be the B0XCH or
    // XCH that brings A back, a POP, or a CALL of a routine that does it.
    if (g_PostAssemblyRoutine != nullptr) {
        const uint32_t previous = g_Emit.operandFieldValue;
        const uint32_t high = HighByte(previous);
        const bool restores = high == 0x02 || high == 0x2C || high == 0x05 || previous >= kOpCall;
        const bool vector = g_Emit.locationCounter == 8 || (g_Emit.locationCounter == 9 && previous == 0x2BC8);
        if (!restores && !vector)
            AsmWarning(msg::Msg_AsmRETI);
    }
    AsmNoteJumpEmitted();
    AsmEmitCodeWord(opcode);
    AsmNextToken();
}

// ---- words that the chip may lack ---------------------------------------------------------------------------------

void AsmEncodeMovcVariant()
{
    EncodeOptionalWord(false);
}

void AsmEncodePushPop()
{
    EncodeOptionalWord(ChipAttributes::PUSH != 0);
}

void AsmEncodeDaa()
{
    const uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    if (ChipAttributes::NO_DAA)
        RefuseInstruction("DAA");
    AsmEmitCodeWord(opcode);
    AsmNextToken();
}

void AsmEncodeRetlw()
{
    const uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    RequireInstruction(ChipAttributes::RETLW != 0);
    AsmNextToken();
    if (AsmTokenIsChar('#'))
        AsmNextToken();
    AsmEmitCodeWord(opcode + AsmEncoderReadRamOperand(kEncKindBank0));
}

void AsmInstallNativeEncoders()
{
    ChipEncoderSlot(ChipEncoder::AsmEncodeAluOp) = AsmEncodeAluOp;
    ChipEncoderSlot(ChipEncoder::AsmEncodeCmprs) = AsmEncodeCmprs;
    ChipEncoderSlot(ChipEncoder::AsmEncodeCarryOp) = AsmEncodeCarryOp;
    ChipEncoderSlot(ChipEncoder::AsmEncodeB0Mov) = AsmEncodeB0Mov;
    ChipEncoderSlot(ChipEncoder::AsmEncodeExchange) = AsmEncodeExchange;
    ChipEncoderSlot(ChipEncoder::AsmEncodeBankZeroAdd) = AsmEncodeBankZeroAdd;
    ChipEncoderSlot(ChipEncoder::AsmEncodeAccResultOp) = AsmEncodeAccResultOp;
    ChipEncoderSlot(ChipEncoder::AsmEncodeMemResultOp) = AsmEncodeMemResultOp;
    ChipEncoderSlot(ChipEncoder::AsmEncodeClear) = AsmEncodeClear;
    ChipEncoderSlot(ChipEncoder::AsmEncodeBitOp) = AsmEncodeBitOp;
    ChipEncoderSlot(ChipEncoder::AsmEncodeJump) = AsmEncodeJump;
    ChipEncoderSlot(ChipEncoder::AsmEncodeReti) = AsmEncodeReti;
    ChipEncoderSlot(ChipEncoder::AsmEncodeMovcVariant) = AsmEncodeMovcVariant;
    ChipEncoderSlot(ChipEncoder::AsmEncodePushPop) = AsmEncodePushPop;
    ChipEncoderSlot(ChipEncoder::AsmEncodeDaa) = AsmEncodeDaa;
    ChipEncoderSlot(ChipEncoder::AsmEncodeMul) = AsmEncodeMul;
    ChipEncoderSlot(ChipEncoder::AsmEncodeShortJump) = AsmEncodeShortJump;
    ChipEncoderSlot(ChipEncoder::AsmEncodeShortCall) = AsmEncodeShortCall;
    ChipEncoderSlot(ChipEncoder::AsmEncodeRetlw) = AsmEncodeRetlw;
}
