#include "asm/encode/pic_encoders.h"

#include <initializer_list>

#include "asm/base/asm_globals.h"
#include "asm/encode/emit.h"
#include "asm/encode/encoder_support.h"
#include "asm/expr/expr_eval.h"
#include "asm/base/fixup_registry.h"
#include "asm/encode/instruction_keywords.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/front/tokenizer.h"
#include "chip/program_image.h"

PicRetlwTable g_PicRetlwTable;

namespace {

constexpr uint32_t kOpSubAM = 0x2200;
constexpr uint32_t kOpSubMA = 0x2300;
constexpr uint32_t kSecondForm = 0x100;  // INCS -> INCMS, DECS -> DECMS

// ---- operands -----------------------------------------------------------------------------------------------------

// A byte operand evaluated at once (the next token starts it): 256 or more ends the statement with 42.
uint32_t ReadByte()
{
    const ExprValue v = AsmEvalExpr();
    if (v.value >= 0x100)
        AsmErrorRecover(msg::Over_0x100);
    return v.value;
}

enum class Destination { W, F };

// After the file register: ",W" or ",0" selects the accumulator, ",F" or ",1" the register; without a destination
// the accumulator. Leaves the token after the destination current.
Destination ReadDestination()
{
    if (!AsmTokenIsChar(','))
        return Destination::W;
    if (!AsmScanName(kScanWord))
        AsmErrorRecover(msg::PicAsm1_Format);
    const char* word = g_NameStart;
    const bool single = word[1] == '\0';
    Destination destination = Destination::W;
    if (word[0] == '0' || (single && (word[0] == 'W' || word[0] == 'w')))
        destination = Destination::W;
    else if (word[0] == '1' || (single && (word[0] == 'F' || word[0] == 'f')))
        destination = Destination::F;
    else
        AsmErrorRecover(msg::PicAsm1_Format);
    AsmNextToken();
    return destination;
}

// The file register and its destination.
struct FileOperand {
    uint32_t f = 0;
    Destination destination = Destination::W;
};

FileOperand ReadFileOperand()
{
    FileOperand operand;
    operand.f = ReadByte();
    operand.destination = ReadDestination();
    return operand;
}

void EmitAll(std::initializer_list<uint32_t> words)
{
    for (const uint32_t word : words)
        AsmEmitCodeWord(word);
}

// INCFSZ, DECFSZ, BTFSC and BTFSS are the native skip words: a word must follow them.
bool IsSkipWord(uint32_t word)
{
    const uint32_t high = (word >> 8) & 0xFF;
    return high == 0x15 || high == 0x16 || high == 0x25 || high == 0x26 || (high & 0xF0) == 0x50;
}

// ---- RETLW tables -------------------------------------------------------------------------------------------------

// Emits a word and returns the index of its listing record (kNoListIndex when it got none).
uint32_t EmitListed(uint32_t word)
{
    const uint32_t before = g_Listing.recordCount;
    AsmEmitCodeWord(word);
    return g_Listing.recordCount > before ? before : kNoListIndex;
}

// Rewrites a word the table emitted already, with its listing record; the word emitted by this statement takes
// the statement's source position. Nothing is stored once the build's output is invalid, as the emitter does.
void RewriteWord(uint32_t address, uint32_t word, uint32_t listIndex, bool thisStatement)
{
    if (!g_Report.asmOutputValid || address >= kCodeAddressCount)
        return;
    *ImgGetCodeWordPtr(address) = static_cast<uint16_t>(word);
    if (listIndex < kListRecordCount && g_ListRecords)
        g_ListRecords[listIndex].code = static_cast<uint16_t>(word);
    if (thisStatement) {
        AddressSourceRecord* record = ImgGetSourceRecord(address);
        record->Set(g_Reader.curFile, g_Reader.curLine);
        record->state = g_Emit.curPosState;
    }
    g_Emit.operandFieldValue = static_cast<uint16_t>(word);
}

}  // namespace

// ---- encoders -----------------------------------------------------------------------------------------------------

void AsmEncodePicLiteralOp()
{
    const uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    AsmEmitCodeWord(opcode + ReadByte());
}

void AsmEncodePicFileOp()
{
    const EncoderOpcodes op = EncoderOpcodes::OfCurrentToken();
    const FileOperand operand = ReadFileOperand();
    const uint32_t word = (operand.destination == Destination::W ? op.form[0] : op.form[1]) + operand.f;
    g_Emit.lastEmitState = IsSkipWord(word) ? kEmitSkipFollows : kEmitOrdinaryWord;
    AsmEmitCodeWord(word);
}

void AsmEncodePicBitOp()
{
    const uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    const uint32_t f = ReadByte();
    if (!AsmTokenIsChar(','))
        AsmErrorRecover(msg::PicAsm2_Format);
    const ExprValue bit = AsmEvalExpr();
    if (bit.value > 7)
        AsmErrorRecover(msg::PicAsm2_Format);
    const uint32_t word = opcode + f + (bit.value << 8);
    g_Emit.lastEmitState = IsSkipWord(word) ? kEmitSkipFollows : kEmitOrdinaryWord;
    AsmEmitCodeWord(word);
}

void AsmEncodePicComf()
{
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    const FileOperand operand = ReadFileOperand();
    const uint32_t f = operand.f;
    if (operand.destination == Destination::W)
        EmitAll({kOpMovAI + 0xFF, 0x1B00 + f});  // A = 0xFF XOR f
    else
        EmitAll({kOpXchAM + f, kOpXorAI + 0xFF, kOpXchAM + f});  // f complemented, A kept
}

void AsmEncodePicMovf()
{
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    const FileOperand operand = ReadFileOperand();
    const uint32_t f = operand.f;
    if (operand.destination == Destination::W)
        EmitAll({kOpMovAM + f});
    else
        EmitAll({0x2F82, kOpMovAM + f, kOpMovMA + f, 0x0280});  // f moved onto itself for the flags, A kept
}

void AsmEncodePicSubwf()
{
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    const FileOperand operand = ReadFileOperand();
    const uint32_t f = operand.f;
    const uint32_t subtract = operand.destination == Destination::W ? kOpSubMA : kOpSubAM;
    EmitAll({kOpXchAM + f, subtract + f, kOpXchAM + f});
}

void AsmEncodePicIncDec()
{
    const uint32_t opcode = EncoderOpcodes::OfCurrentToken().form[0];
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    const FileOperand operand = ReadFileOperand();
    const uint32_t form = operand.destination == Destination::W ? 0 : kSecondForm;
    // The native increments skip on zero: the NOP after them is what the skip passes over.
    EmitAll({opcode + form + operand.f, kOpNop});
}

void AsmEncodePicTris()
{
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    uint32_t f = ReadByte();
    if (f == 5 || f == 6)
        f += 0xD1 - 5;
    if (f < 0xD1 || f > 0xD7)
        AsmErrorRecover(msg::PicAsm3_Format);
    // The port's direction register takes the complement of A, and A is restored.
    EmitAll({kOpXorAI + 0xFF, 0x2EF0 + f, kOpXorAI + 0xFF});
}

void AsmEncodePicOption()
{
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    EmitAll({0x2F82, 0x1782, 0x1DF0, 0x2AF0, 0x5582, 0x1A08, 0x2E82});
    AsmNextToken();
}

void AsmEncodePicRetlw()
{
    g_Emit.lastEmitState = kEmitOrdinaryWord;
    const uint32_t k = ReadByte();
    PicRetlwTable& table = g_PicRetlwTable;
    const uint32_t location = g_Emit.locationCounter;

    if (static_cast<int64_t>(location) == table.end && location >= 2) {
        // The next entry of the table: the entry before it XORs what this one adds, so that entering the table
        // at entry i leaves the value of entry i in A when the chain reaches the RET.
        ++table.chained;
        const uint32_t chainedK = (k ^ table.chained) & 0xFF;
        const uint32_t previous = ImgGetCodeWord(location - 2) & 0xFF;
        RewriteWord(location - 2, kOpXorAI + (previous ^ chainedK), table.entryListIndex, false);
        RewriteWord(location - 1, kOpXorAI + chainedK, table.returnListIndex, true);
        table.entryListIndex = table.returnListIndex;
        table.returnListIndex = EmitListed(kOpRet);
        table.end = g_Emit.locationCounter;
        return;
    }

    // The first entry starts a table only right after an instruction on PCL (a computed jump).
    const uint32_t before = location > 0 ? ImgGetCodeWord(location - 1) & 0xFF : 0x100;
    table.chained = 0;
    table.entryListIndex = EmitListed(kOpMovAI + k);
    table.returnListIndex = EmitListed(kOpRet);
    table.end =
        g_Tok.pclAddress != 0 && before == static_cast<uint32_t>(g_Tok.pclAddress) ? g_Emit.locationCounter : -1;
}

void AsmInstallPicEncoders()
{
    ChipEncoderSlot(ChipEncoder::AsmEncodePicLiteralOp) = AsmEncodePicLiteralOp;
    ChipEncoderSlot(ChipEncoder::AsmEncodePicFileOp) = AsmEncodePicFileOp;
    ChipEncoderSlot(ChipEncoder::AsmEncodePicBitOp) = AsmEncodePicBitOp;
    ChipEncoderSlot(ChipEncoder::AsmEncodePicComf) = AsmEncodePicComf;
    ChipEncoderSlot(ChipEncoder::AsmEncodePicMovf) = AsmEncodePicMovf;
    ChipEncoderSlot(ChipEncoder::AsmEncodePicSubwf) = AsmEncodePicSubwf;
    ChipEncoderSlot(ChipEncoder::AsmEncodePicIncDec) = AsmEncodePicIncDec;
    ChipEncoderSlot(ChipEncoder::AsmEncodePicTris) = AsmEncodePicTris;
    ChipEncoderSlot(ChipEncoder::AsmEncodePicOption) = AsmEncodePicOption;
    ChipEncoderSlot(ChipEncoder::AsmEncodePicRetlw) = AsmEncodePicRetlw;
}
