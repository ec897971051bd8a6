#include "chip/instruction_set.h"

#include <algorithm>
#include <iterator>

#include "asm/asm_globals.h"
#include "chip/chip_record.h"
#include "chip/chip_select.h"
#include "chip/register_model.h"
#include "platform/run_state.h"
#include "sim/sim_state.h"

int g_OpcodeShift = 8;
constinit std::array<KeywordRoutine, kChipEncoderCount> g_ChipEncoders{};

namespace {

using E = ChipEncoder;

// Row kinds of the instruction tables.
constexpr uint8_t kKindInstruction = 5;
constexpr uint8_t kKindFunction = 18;

// Install types.
constexpr int32_t kNotInstalled = 0;
constexpr int32_t kSingleForm = 1;
constexpr int32_t kMultiForm = 2;

// The form lists of the multi-form rows; a row's value is its index here.
enum FormList : int32_t {
    kFormsMov, kFormsB0Mov, kFormsAdc, kFormsAdd, kFormsSbc, kFormsSub, kFormsAnd, kFormsOr, kFormsXor,
    kFormsCmprs, kFormsAddwf, kFormsAndwf, kFormsIorwf, kFormsXorwf, kFormsSwapf, kFormsIncfsz, kFormsDecfsz,
    kFormsRlf, kFormsRrf, kFormCount
};

// Indexed by FormList.
constexpr ChipOpcodeForms k_ChipOpcodeForms[kFormCount] = {
    {{0x1E00, 0x1F00, 0x2D00, 0}, {SimOpMovAM, SimOpMovMA, SimOpMovAI}},
    {{0x2E00, 0x2F00, 0x3000, 0}, {SimOpB0MovAM, SimOpB0MovMA, SimOpB0MovMI}},
    {{0x1000, 0x1100, 0, 0}, {SimOpAdcAM, SimOpAdcMA, nullptr}},
    {{0x1200, 0x1300, 0x1400, 0}, {SimOpAddAM, SimOpAddMA, SimOpAddAI}},
    {{0x2000, 0x2100, 0, 0}, {SimOpSbcAM, SimOpSbcMA, nullptr}},
    {{0x2200, 0x2300, 0x2400, 0}, {SimOpSubAM, SimOpSubMA, SimOpSubAI}},
    {{0x2800, 0x2900, 0x2A00, 0}, {SimOpAndAM, SimOpAndMA, SimOpAndAI}},
    {{0x1800, 0x1900, 0x1A00, 0}, {SimOpOrAM, SimOpOrMA, SimOpOrAI}},
    {{0x1B00, 0x1C00, 0x1D00, 0}, {SimOpXorAM, SimOpXorMA, SimOpXorAI}},
    {{0x0600, 0x0700, 0, 0}, {SimOpCmprsAI, SimOpCmprsAM, nullptr}},
    {{0x1200, 0x1300, 0, 0}, {SimOpAddAM, SimOpAddMA, nullptr}},
    {{0x2800, 0x2900, 0, 0}, {SimOpAndAM, SimOpAndMA, nullptr}},
    {{0x1800, 0x1900, 0, 0}, {SimOpOrAM, SimOpOrMA, nullptr}},
    {{0x1B00, 0x1C00, 0, 0}, {SimOpXorAM, SimOpXorMA, nullptr}},
    {{0x1700, 0x2700, 0, 0}, {SimOpSwap, SimOpSwapm, nullptr}},
    {{0x1500, 0x1600, 0, 0}, {SimOpIncs, SimOpIncms, nullptr}},
    {{0x2500, 0x2600, 0, 0}, {SimOpDecs, SimOpDecms, nullptr}},
    {{0x0A00, 0x0B00, 0, 0}, {SimOpRlc, SimOpRlcm, nullptr}},
    {{0x0800, 0x0900, 0, 0}, {SimOpRrc, SimOpRrcm, nullptr}},
};

// The second field of a row holds the simulator handler as a plain routine pointer; converting back yields the
// handler exactly.
KeywordRoutine AsRoutine(SimOpcodeHandler handler) { return reinterpret_cast<KeywordRoutine>(handler); }
SimOpcodeHandler AsHandler(KeywordRoutine routine) { return reinterpret_cast<SimOpcodeHandler>(routine); }

// The live variable of a value row, reached through a function so that the row tables stay constant data.
using LiveValueFn = int* (*)();

struct RowDesc {
    uint8_t kind;
    const char* name;
    int32_t value;             // opcode, form-list index, function number
    E encoder;
    int32_t installType;
    SimOpcodeHandler handler;  // install type 1
    LiveValueFn liveValue;     // kind 66
};

constexpr RowDesc Single(const char* name, int32_t opcode, E encoder, SimOpcodeHandler handler)
{
    return {kKindInstruction, name, opcode, encoder, kSingleForm, handler, nullptr};
}
constexpr RowDesc Multi(const char* name, FormList forms, E encoder)
{
    return {kKindInstruction, name, forms, encoder, kMultiForm, nullptr, nullptr};
}
// A mnemonic that the map does not get from its row (its words run through other entries).
constexpr RowDesc Plain(const char* name, int32_t opcode, E encoder)
{
    return {kKindInstruction, name, opcode, encoder, kNotInstalled, nullptr, nullptr};
}
constexpr RowDesc Accumulator() { return {kSymAccumulator, "A", 0, E::None, kNotInstalled, nullptr, nullptr}; }
constexpr RowDesc Function(const char* name, int32_t number)
{
    return {kKindFunction, name, number, E::None, kNotInstalled, nullptr, nullptr};
}
// A built-in value symbol whose value is taken from a live variable when the row is installed.
constexpr RowDesc Value(const char* name, LiveValueFn live)
{
    return {kSymEqu, name, 0, E::None, kNotInstalled, nullptr, live};
}
// The live variables are 32-bit words, signed or not; an int lvalue may read either.
template <class T>
int* LiveMember(T& variable)
{
    static_assert(sizeof(T) == sizeof(int));
    return reinterpret_cast<int*>(&variable);
}
template <auto& Variable>
int* Live()
{
    return LiveMember(Variable);
}

constexpr RowDesc k_BaseRows[] = {
    Multi("MOV", kFormsMov, E::AsmEncodeAluOp),
    Multi("B0MOV", kFormsB0Mov, E::AsmEncodeB0Mov),
    Single("XCH", 0x2C00, E::AsmEncodeExchange, SimOpXch),
    Plain("MOVC1", 0x0D01, E::AsmEncodeMovcVariant),
    Plain("MOVCM", 0x0D02, E::AsmEncodeMovcVariant),
    Plain("MOVCS", 0x0D03, E::AsmEncodeMovcVariant),
    Multi("ADC", kFormsAdc, E::AsmEncodeCarryOp),
    Multi("ADD", kFormsAdd, E::AsmEncodeAluOp),
    Multi("SBC", kFormsSbc, E::AsmEncodeCarryOp),
    Multi("SUB", kFormsSub, E::AsmEncodeAluOp),
    Single("B0ADD", 0x0300, E::AsmEncodeBankZeroAdd, SimOpB0Add),
    Multi("AND", kFormsAnd, E::AsmEncodeAluOp),
    Multi("OR", kFormsOr, E::AsmEncodeAluOp),
    Multi("XOR", kFormsXor, E::AsmEncodeAluOp),
    Multi("CMPRS", kFormsCmprs, E::AsmEncodeCmprs),
    Single("CLR", 0x2B00, E::AsmEncodeClear, SimOpClr),
    Single("BCLR", 0x4000, E::AsmEncodeBitOp, SimOpBclr),
    Single("BSET", 0x4800, E::AsmEncodeBitOp, SimOpBset),
    Single("BTS0", 0x5000, E::AsmEncodeBitOp, SimOpBts0),
    Single("BTS1", 0x5800, E::AsmEncodeBitOp, SimOpBts1),
    Single("B0BCLR", 0x6000, E::AsmEncodeBitOp, SimOpB0Bclr),
    Single("B0BSET", 0x6800, E::AsmEncodeBitOp, SimOpB0Bset),
    Single("B0BTS0", 0x7000, E::AsmEncodeBitOp, SimOpB0Bts0),
    Single("B0BTS1", 0x7800, E::AsmEncodeBitOp, SimOpB0Bts1),
    Single("SWAP", 0x1700, E::AsmEncodeAccResultOp, SimOpSwap),
    Single("RRC", 0x0800, E::AsmEncodeAccResultOp, SimOpRrc),
    Single("RLC", 0x0A00, E::AsmEncodeAccResultOp, SimOpRlc),
    Single("INCS", 0x1500, E::AsmEncodeAccResultOp, SimOpIncs),
    Single("DECS", 0x2500, E::AsmEncodeAccResultOp, SimOpDecs),
    Single("SWAPM", 0x2700, E::AsmEncodeMemResultOp, SimOpSwapm),
    Single("RRCM", 0x0900, E::AsmEncodeMemResultOp, SimOpRrcm),
    Single("RLCM", 0x0B00, E::AsmEncodeMemResultOp, SimOpRlcm),
    Single("INCMS", 0x1600, E::AsmEncodeMemResultOp, SimOpIncms),
    Single("DECMS", 0x2600, E::AsmEncodeMemResultOp, SimOpDecms),
    Single("JMP", 0x8000, E::AsmEncodeJump, SimOpJmp),
    Single("CALL", 0xC000, E::AsmEncodeJump, SimOpCall),
    Single("RET", 0x0E00, E::AsmEmitReturn, SimOpRet),
    Single("RETI", 0x0F00, E::AsmEncodeReti, SimOpReti),
    Single("MOVC", 0x0D00, E::AsmEmitOpcode, SimOpMovc),
    Single("DAA", 0x0C66, E::AsmEncodeDaa, SimOpDaa),
    Single("NOP", 0x0000, E::AsmEmitOpcode, SimOpNop),
    Single("PUSH", 0x0400, E::AsmEncodePushPop, SimOpPush),
    Single("POP", 0x0500, E::AsmEncodePushPop, SimOpPop),
    Single("MUL", 0x3800, E::AsmEncodeMul, SimOpMul),
    Single("SJMP", 0x3A00, E::AsmEncodeShortJump, SimOpSjmp),
    Single("SCALL", 0x3C00, E::AsmEncodeShortCall, SimOpScall),
    Single("RETLW", 0x3F00, E::AsmEncodeRetlw, SimOpRetlw),
    Single("B0XCH", 0x0200, E::AsmEncodeExchange, SimOpB0Xch),
    Single("SMOV", 0x0100, E::AsmEncodeBankZeroAdd, SimOpSmov),
    Accumulator(),
    // Members are reached through a lambda: not every compiler takes a subobject as a template argument.
    Value("@CODE_SIZE", [] { return LiveMember(g_ChipRecord.codeSize); }),
    Value("@ROM_SIZE", [] { return LiveMember(g_ChipRecord.romSize); }),
    Value("@RAM_SIZE", Live<ChipAttributes::RamSizeAsGiven>),
    Value("@USED_SIZE", Live<g_UsedSize>),
    Value("@LCD_SIZE", Live<ChipAttributes::LcdSize>),
    Value("@LCD_BITS", Live<ChipAttributes::LcdBits>),
};

constexpr RowDesc k_PicRows[] = {
    Accumulator(),
    Single("SUBLW", 0x2400, E::AsmEncodePicLiteralOp, SimOpSubAI),
    Plain("SUBWF", 0, E::AsmEncodePicSubwf),
    Single("ADDLW", 0x1400, E::AsmEncodePicLiteralOp, SimOpAddAI),
    Multi("ADDWF", kFormsAddwf, E::AsmEncodePicFileOp),
    Single("ANDLW", 0x2A00, E::AsmEncodePicLiteralOp, SimOpAndAI),
    Multi("ANDWF", kFormsAndwf, E::AsmEncodePicFileOp),
    Single("IORLW", 0x1A00, E::AsmEncodePicLiteralOp, SimOpOrAI),
    Multi("IORWF", kFormsIorwf, E::AsmEncodePicFileOp),
    Single("XORLW", 0x1D00, E::AsmEncodePicLiteralOp, SimOpXorAI),
    Multi("XORWF", kFormsXorwf, E::AsmEncodePicFileOp),
    Multi("SWAPF", kFormsSwapf, E::AsmEncodePicFileOp),
    Single("MOVLW", 0x2D00, E::AsmEncodePicLiteralOp, SimOpMovAI),
    Single("MOVWF", 0x1F00, E::AsmEncodeClear, SimOpMovMA),
    Single("MOVFW", 0x1E00, E::AsmEncodeAccResultOp, SimOpMovAM),
    Plain("MOVF", 0, E::AsmEncodePicMovf),
    Single("NOP", 0x0000, E::AsmEmitOpcode, SimOpNop),
    Multi("INCFSZ", kFormsIncfsz, E::AsmEncodePicFileOp),
    Multi("DECFSZ", kFormsDecfsz, E::AsmEncodePicFileOp),
    Multi("RLF", kFormsRlf, E::AsmEncodePicFileOp),
    Multi("RRF", kFormsRrf, E::AsmEncodePicFileOp),
    Plain("INCF", 0x1500, E::AsmEncodePicIncDec),
    Plain("DECF", 0x2500, E::AsmEncodePicIncDec),
    Single("BCF", 0x4000, E::AsmEncodePicBitOp, SimOpBclr),
    Single("BSF", 0x4800, E::AsmEncodePicBitOp, SimOpBset),
    Single("BTFSC", 0x5000, E::AsmEncodePicBitOp, SimOpBts0),
    Single("BTFSS", 0x5800, E::AsmEncodePicBitOp, SimOpBts1),
    Single("CLRF", 0x2B00, E::AsmEncodeClear, SimOpClr),
    // Operand-less words: MOV A,#0 and native bit instructions on OSCM (0xCA) and PFLAG (0x86).
    Plain("CLRW", 0x2D00, E::AsmEmitOpcode),
    Plain("CLRWDT", 0x6ECA, E::AsmEmitOpcode),
    Plain("SLEEP", 0x6BCA, E::AsmEmitOpcode),
    Plain("CLRZ", 0x6086, E::AsmEmitOpcode),
    Plain("SETZ", 0x6886, E::AsmEmitOpcode),
    Plain("CLRDC", 0x6186, E::AsmEmitOpcode),
    Plain("SETDC", 0x6986, E::AsmEmitOpcode),
    Plain("CLRC", 0x6286, E::AsmEmitOpcode),
    Plain("SETC", 0x6A86, E::AsmEmitOpcode),
    Plain("SKPZ", 0x7886, E::AsmEmitOpcode),
    Plain("SKPNZ", 0x7086, E::AsmEmitOpcode),
    Plain("SKPDC", 0x7986, E::AsmEmitOpcode),
    Plain("SKPNDC", 0x7186, E::AsmEmitOpcode),
    Plain("SKPC", 0x7A86, E::AsmEmitOpcode),
    Plain("SKPNC", 0x7286, E::AsmEmitOpcode),
    Plain("RETLW", 0, E::AsmEncodePicRetlw),
    Plain("COMF", 0, E::AsmEncodePicComf),
    Plain("TRIS", 0, E::AsmEncodePicTris),
    Plain("OPTION", 0, E::AsmEncodePicOption),
    Single("RETFIE", 0x0F00, E::AsmEmitOpcode, SimOpReti),
    Single("RETURN", 0x0E00, E::AsmEmitOpcode, SimOpRet),
    Single("GOTO", 0x8000, E::AsmEncodeJump, SimOpJmp),
    Single("CALL", 0xC000, E::AsmEncodeJump, SimOpCall),
    Function("HIGH", 11),
    Function("LOW", 12),
};

// One array: the QL33BASE head and rows, the QL337X head (no rows of its own: its mnemonics come from the chip's
// symbol file), the PIC2QL3 head and rows, and the closing row.
constexpr size_t kBaseHead = 0;
constexpr size_t kVariantHead = kBaseHead + 1 + std::size(k_BaseRows);
constexpr size_t kPicHead = kVariantHead + 1;
constexpr size_t kClosingRow = kPicHead + 1 + std::size(k_PicRows);
KeywordEntry g_instructionTables[kClosingRow + 1];

// The description of a row of g_instructionTables, or null for a head, the closing row or a foreign row.
const RowDesc* DescOf(const KeywordEntry* row)
{
    const auto at = reinterpret_cast<uintptr_t>(row);
    const auto lo = reinterpret_cast<uintptr_t>(&g_instructionTables[0]);
    const auto hi = reinterpret_cast<uintptr_t>(&g_instructionTables[kClosingRow]);
    if (at < lo || at >= hi || (at - lo) % sizeof(KeywordEntry) != 0)
        return nullptr;
    const size_t index = (at - lo) / sizeof(KeywordEntry);
    if (index > kBaseHead && index < kVariantHead)
        return &k_BaseRows[index - kBaseHead - 1];
    if (index > kPicHead && index < kClosingRow)
        return &k_PicRows[index - kPicHead - 1];
    return nullptr;
}

KeywordEntry MakeRow(const RowDesc& desc)
{
    KeywordEntry row = desc.kind == kSymEqu ? KeywordEntry::ValueRow(desc.name, desc.value, desc.liveValue())
                                            : KeywordEntry::KeywordRow(desc.kind, desc.name, desc.value, nullptr);
    row.installType = desc.installType;
    if (desc.installType == kSingleForm)
        row.second.routine = AsRoutine(desc.handler);
    else if (desc.installType == kMultiForm)
        row.second.list = k_ChipOpcodeForms[desc.value].handlers;
    return row;
}

const ChipOpcodeForms* FormsOf(const KeywordEntry* row)
{
    if (!row || row->kind != kKindInstruction || row->installType != kMultiForm)
        return nullptr;
    if (row->value < 0 || row->value >= kFormCount)
        return nullptr;
    return &k_ChipOpcodeForms[row->value];
}

// Sets one map entry; an index outside the map or a missing handler changes nothing.
void SetEntry(uint32_t index, SimOpcodeHandler handler)
{
    if (index < static_cast<uint32_t>(kSimOpcodeCount) && handler)
        k_SimOpcodeHandlers[index] = handler;
}

uint32_t Shifted(uint32_t opcode)
{
    const int shift = g_OpcodeShift;
    if (shift < 0 || shift > 31)
        return static_cast<uint32_t>(kSimOpcodeCount);  // no entry
    return opcode >> shift;
}

void CopyEntry(uint32_t to, uint32_t from)
{
    k_SimOpcodeHandlers[to] = k_SimOpcodeHandlers[from];
}

bool IsInstructionSet(int index)
{
    return index == kTableQl33Base || index == kTableQl337x || index == kTablePic2Ql3;
}

}  // namespace

// ---- slots and rows ----------------------------------------------------------------------------------------------

ChipEncoder ChipEncoderOf(const KeywordEntry* row)
{
    const RowDesc* desc = DescOf(row);
    return desc ? desc->encoder : ChipEncoder::None;
}

void ChipRefreshEncoderRoutines()
{
    for (size_t i = 0; i <= kClosingRow; ++i) {
        KeywordEntry& row = g_instructionTables[i];
        if (const RowDesc* desc = DescOf(&row); desc && desc->kind == kKindInstruction)
            row.handler.routine = desc->encoder == E::None ? nullptr : ChipEncoderSlot(desc->encoder);
    }
}

const uint16_t* ChipRowOpcodeList(const KeywordEntry* row)
{
    const ChipOpcodeForms* forms = FormsOf(row);
    return forms ? forms->opcodes : nullptr;
}

uint32_t ChipRowOpcode(const KeywordEntry* row, int form)
{
    if (!row || form < 0)
        return 0;
    if (const ChipOpcodeForms* forms = FormsOf(row)) {
        for (int i = 0; i <= form && i < kChipMaxForms; ++i)
            if (forms->opcodes[i] == 0)
                return 0;
        return form < kChipMaxForms ? forms->opcodes[form] : 0;
    }
    return form == 0 ? static_cast<uint32_t>(row->value) & 0xFFFF : 0;
}

SimOpcodeHandler ChipRowHandler(const KeywordEntry* row)
{
    if (!row || row->kind != kKindInstruction || row->installType != kSingleForm)
        return nullptr;
    return AsHandler(row->second.routine);
}

// ---- building ----------------------------------------------------------------------------------------------------

void ChipBuildInstructionTables()
{
    g_instructionTables[kBaseHead].InitTableHead(kTableQl33Base, -1, "QL33BASE", ChipFillBaseOpcodeMap);
    for (size_t i = 0; i < std::size(k_BaseRows); ++i)
        g_instructionTables[kBaseHead + 1 + i] = MakeRow(k_BaseRows[i]);
    g_instructionTables[kVariantHead].InitTableHead(kTableQl337x, -1, "QL337X", ChipFillVariantOpcodeMap);
    g_instructionTables[kPicHead].InitTableHead(kTablePic2Ql3, -1, "PIC2QL3", ChipFillPicOpcodeMap);
    for (size_t i = 0; i < std::size(k_PicRows); ++i)
        g_instructionTables[kPicHead + 1 + i] = MakeRow(k_PicRows[i]);
    g_instructionTables[kClosingRow] = KeywordEntry::ClosingRow();
}

void ChipInstructionTablesInit()
{
    static const bool built = (ChipBuildInstructionTables(), true);
    (void)built;
}

// ---- the opcode map ----------------------------------------------------------------------------------------------

void ChipInstallOpcodeRows(const KeywordEntry* head)
{
    if (!head)
        return;
    for (const KeywordEntry* row = head + 1; row->kind != kSymTableEnd; ++row) {
        switch (row->installType) {
        case 1:
            SetEntry(Shifted(static_cast<uint32_t>(row->value)), AsHandler(row->second.routine));
            break;
        case 2:
        case 4:
        case 6: {
            // The list of a row is named by its index in the form lists, the handlers stand beside it.
            const ChipOpcodeForms* forms =
                row->value >= 0 && row->value < kFormCount ? &k_ChipOpcodeForms[row->value] : nullptr;
            if (!forms)
                break;
            const auto* handlers = static_cast<const SimOpcodeHandler*>(row->second.list);
            for (int i = 0; i < kChipMaxForms && forms->opcodes[i] != 0; ++i) {
                const uint32_t opcode = forms->opcodes[i];
                SetEntry(row->installType == 2 ? Shifted(opcode) : opcode, handlers ? handlers[i] : nullptr);
            }
            break;
        }
        case 3:
            SetEntry(static_cast<uint32_t>(row->value) & 0xFFFF, AsHandler(row->second.routine));
            break;
        case 5:
            SetEntry(static_cast<uint32_t>(row->value), AsHandler(row->second.routine));
            break;
        default:
            break;
        }
    }
}

void ChipInstallOpcodeMap(int index)
{
    if (!IsInstructionSet(index))
        return;
    // A parent chain is walked at most once around the table list, so that a loop in it cannot hang.
    for (int step = 0; step < kKeywordTableCount && index >= 0 && index < kKeywordTableCount; ++step) {
        const KeywordEntry* head = k_KeywordTables[index];
        if (!head)
            return;
        ChipInstallOpcodeRows(head);
        if (head->second.routine)
            head->second.routine();
        if (!g_DebugSessionOpen.load())
            return;
        index = static_cast<int>(head->handler.parentIndex);
    }
}

void ChipFillVariantOpcodeMap()
{
    SymbolHead* a = AsmLookupSymbol("A", 0);
    if (a && AsmIsSymbolRecord(a)) {
        a->kind = kSymAccumulator;
        a->value = 0;
    }
    static constexpr struct {
        uint8_t entry;
        SimOpcodeHandler handler;
    } k_Entries[] = {
        {0x00, SimOpNop}, {0x02, SimOpB0Xch}, {0x03, SimOpB0Add}, {0x04, SimOpPush}, {0x05, SimOpPop},
        {0x06, SimOpCmprsAI}, {0x07, SimOpCmprsAM}, {0x08, SimOpRrc}, {0x09, SimOpRrcm}, {0x0A, SimOpRlc},
        {0x0B, SimOpRlcm}, {0x0C, SimOpDaa}, {0x0D, SimOpMovc}, {0x0E, SimOpRet}, {0x0F, SimOpReti},
        {0x10, SimOpAdcAM}, {0x11, SimOpAdcMA}, {0x12, SimOpAddAM}, {0x13, SimOpAddMA}, {0x14, SimOpAddAI},
        {0x15, SimOpIncs}, {0x16, SimOpIncms}, {0x17, SimOpSwap}, {0x18, SimOpOrAM}, {0x19, SimOpOrMA},
        {0x1A, SimOpOrAI}, {0x1B, SimOpXorAM}, {0x1C, SimOpXorMA}, {0x1D, SimOpXorAI}, {0x1E, SimOpMovAM},
        {0x1F, SimOpMovMA}, {0x20, SimOpSbcAM}, {0x21, SimOpSbcMA}, {0x22, SimOpSubAM}, {0x23, SimOpSubMA},
        {0x24, SimOpSubAI}, {0x25, SimOpDecs}, {0x26, SimOpDecms}, {0x27, SimOpSwapm}, {0x28, SimOpAndAM},
        {0x29, SimOpAndMA}, {0x2A, SimOpAndAI}, {0x2B, SimOpClr}, {0x2C, SimOpXch}, {0x2D, SimOpMovAI},
        {0x2E, SimOpB0MovAM}, {0x2F, SimOpB0MovMA}, {0x30, SimOpB0MovMI}, {0x38, SimOpMul}, {0x3A, SimOpSjmp},
        {0x3B, SimOpSjmp}, {0x3C, SimOpScall}, {0x3D, SimOpScall}, {0x3F, SimOpRetlw}, {0x40, SimOpBclr},
        {0x48, SimOpBset}, {0x50, SimOpBts0}, {0x58, SimOpBts1}, {0x60, SimOpB0Bclr}, {0x68, SimOpB0Bset},
        {0x70, SimOpB0Bts0}, {0x78, SimOpB0Bts1}, {0x80, SimOpJmp}, {0xC0, SimOpCall},
    };
    for (const auto& e : k_Entries)
        k_SimOpcodeHandlers[e.entry] = e.handler;
    ChipFillCommonOpcodeMap();
}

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
    g_SimChipHooks.reset = SimResetRegisters;
    g_SimChipHooks.enterInterrupt = SimEnterInterrupt;
    g_SimChipHooks.isInterruptPending = SimIsInterruptPending;
    g_SimChipHooks.undo = g_SimExecHooks.undoInstruction;

    for (uint32_t entry = 0x31; entry <= 0x37; ++entry)
        CopyEntry(entry, 0x30);
    for (uint32_t group = 0x40; group <= 0x78; group += 8)
        for (uint32_t entry = group + 1; entry < group + 8; ++entry)
            CopyEntry(entry, group);
    for (uint32_t entry = 0x81; entry <= 0xBF; ++entry)
        CopyEntry(entry, 0x80);
    for (uint32_t entry = 0xC1; entry <= 0xFF; ++entry)
        CopyEntry(entry, 0xC0);

    if (void (*build)(SymbolRecord* const*, int, int) = g_SimExecHooks.buildRegisterNames) {
        const uint32_t count = std::min<uint32_t>(ChipAttributes::RamSize, 128);
        build(g_LabelByAddress, static_cast<int>(count), 2);
    }
}

// ---- the assembler's installer -------------------------------------------------------------------------------------

void AsmInstallChipKeywords(int index)
{
    ChipInstructionTablesInit();
    if (index < 0 || index >= kKeywordTableCount || !k_KeywordTables[index])
        return;
    if (g_DebuggerMode.load() != 0) {
        // The simulator's map is rebuilt from nothing, so that no entry of another family survives.
        k_SimOpcodeHandlers.fill(SimInvalidOpcode);
        ChipInstallOpcodeMap(index);
    } else {
        ChipRefreshEncoderRoutines();
    }
    // The tables of the family chain, the chain walked at most once around the table list.
    int root = index;
    for (int step = 0; step < kKeywordTableCount && index >= 0 && index < kKeywordTableCount; ++step) {
        KeywordEntry* head = k_KeywordTables[index];
        if (!head)
            break;
        if (g_DebuggerMode.load() == 0)
            AsmInstallKeywordTable(head);
        root = index;
        index = static_cast<int>(head->handler.parentIndex);
    }
    g_ChipRecord.rootFamilyIndex = k_KeywordTables[root]->value;
    // The built-in registers become keywords beside the mnemonics when an emulator reported its register model.
    if (g_DebuggerMode.load() == 0)
        ChipRegisterBuiltinSymbols();
}

namespace {

// The tables exist before main, and the chip selection installs the family's rows from then on unless it was
// given another installer.
const bool g_tablesReady = [] {
    ChipInstructionTablesInit();
    if (!g_ChipSelectHooks.installChipKeywords)
        g_ChipSelectHooks.installChipKeywords = AsmInstallChipKeywords;
    return true;
}();

}  // namespace
