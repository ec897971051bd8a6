/*
 * Keeps the built-in mnemonics as constant row tables, one per instruction set, and answers
 * queries over them: a set by its index, a row by its name, an opcode by its form. A row holds
 * either its opcode or, for a mnemonic with several forms, the index of a list in a shared form
 * table, so opcodes are read through the form functions rather than straight from the row. Lookups
 * return pointers into this constant data, which stays valid for the whole run and is never freed.
 * The built-in value symbols form a separate set with its own accessor.
 */
#include "chip/instruction_set.h"

#include <iterator>

#include "chip/chip_record.h"
#include "platform/ascii.h"

// With the starting value 8 the high byte of an opcode word picks the map entry: SWAP's 0x1700
// lands in entry 0x17.
int g_OpcodeShift = 8;

namespace {

using E = ChipEncoder;

// The form lists of the multi-form rows; a row's value is its index here.
enum FormList : int32_t {
    // The order must match the lists of k_ChipOpcodeForms one for one. A name inserted here
    // without its list in the same place still compiles, but shifts each later mnemonic to a
    // neighbour's opcodes.
    kFormsMov, kFormsB0Mov, kFormsAdc, kFormsAdd, kFormsSbc, kFormsSub, kFormsAnd, kFormsOr, kFormsXor,
    kFormsCmprs, kFormsAddwf, kFormsAndwf, kFormsIorwf, kFormsXorwf, kFormsSwapf, kFormsIncfsz, kFormsDecfsz,
    kFormsRlf, kFormsRrf, kFormCount
};

// Indexed by FormList.
constexpr ChipOpcodeForms k_ChipOpcodeForms[kFormCount] = {
    {{0x1E00, 0x1F00, 0x2D00, 0}},
    {{0x2E00, 0x2F00, 0x3000, 0}},
    {{0x1000, 0x1100, 0, 0}},
    {{0x1200, 0x1300, 0x1400, 0}},
    {{0x2000, 0x2100, 0, 0}},
    {{0x2200, 0x2300, 0x2400, 0}},
    {{0x2800, 0x2900, 0x2A00, 0}},
    {{0x1800, 0x1900, 0x1A00, 0}},
    {{0x1B00, 0x1C00, 0x1D00, 0}},
    {{0x0600, 0x0700, 0, 0}},
    {{0x1200, 0x1300, 0, 0}},
    {{0x2800, 0x2900, 0, 0}},
    {{0x1800, 0x1900, 0, 0}},
    {{0x1B00, 0x1C00, 0, 0}},
    {{0x1700, 0x2700, 0, 0}},
    {{0x1500, 0x1600, 0, 0}},
    {{0x2500, 0x2600, 0, 0}},
    {{0x0A00, 0x0B00, 0, 0}},
    {{0x0800, 0x0900, 0, 0}},
};

// A row that fills one map entry.
constexpr ChipInstructionRow Single(const char* name, int32_t opcode, E encoder)
{
    // The whole word is kept although the map uses only its upper part: DAA's 0x0C66 fills entry
    // 0x0C, and the low byte stays available to whoever reads the opcode.
    return {kChipRowInstruction, name, opcode, encoder, kInstallSingle, nullptr};
}
// The value is a list index and not an opcode: MOV stores 0 and SBC stores 4, so reading it
// directly gives a wrong word.
constexpr ChipInstructionRow Multi(const char* name, FormList forms, E encoder)
{
    return {kChipRowInstruction, name, forms, encoder, kInstallForms, nullptr};
}
// A mnemonic that the map does not get from its row (its words run through other entries).
constexpr ChipInstructionRow Plain(const char* name, int32_t opcode, E encoder)
{
    // MOVC1 (0x0D01) shifts to entry 0x0D just as MOVC (0x0D00) does; only MOVC is a Single row,
    // so the two do not compete for the entry.
    return {kChipRowInstruction, name, opcode, encoder, kInstallNone, nullptr};
}
constexpr ChipInstructionRow Accumulator() { return {kChipRowAccumulator, "A", 0, E::None, kInstallNone, nullptr}; }
constexpr ChipInstructionRow Function(const char* name, int32_t number)
{
    return {kChipRowFunction, name, number, E::None, kInstallNone, nullptr};
}
// A built-in value symbol whose value is taken from a live variable when the row is installed.
constexpr ChipInstructionRow Value(const char* name, ChipLiveValueFn live)
{
    return {kChipRowValue, name, 0, E::None, kInstallNone, live};
}
// The live variables are 32-bit words, signed or not; an int lvalue may read either.
template <class T>
int* LiveMember(T& variable)
{
    // A variable of another width would be read past its end or only in part, so it stops the
    // build here. Only the size is checked, not the type.
    static_assert(sizeof(T) == sizeof(int));
    // An unsigned value of 0x80000000 or more reads as negative through this pointer.
    return reinterpret_cast<int*>(&variable);
}

// A bit instruction's row installs only the entry of bit 0. The bit number sits in bits 8-10 of
// the word, so BCLR's row fills 0x40 while its bits 1-7 belong to 0x41-0x47.
constexpr ChipInstructionRow k_BaseRows[] = {
    Multi("MOV", kFormsMov, E::AsmEncodeAluOp),
    Multi("B0MOV", kFormsB0Mov, E::AsmEncodeB0Mov),
    Single("XCH", 0x2C00, E::AsmEncodeExchange),
    Plain("MOVC1", 0x0D01, E::AsmEncodeMovcVariant),
    Plain("MOVCM", 0x0D02, E::AsmEncodeMovcVariant),
    Plain("MOVCS", 0x0D03, E::AsmEncodeMovcVariant),
    Multi("ADC", kFormsAdc, E::AsmEncodeCarryOp),
    Multi("ADD", kFormsAdd, E::AsmEncodeAluOp),
    Multi("SBC", kFormsSbc, E::AsmEncodeCarryOp),
    Multi("SUB", kFormsSub, E::AsmEncodeAluOp),
    Single("B0ADD", 0x0300, E::AsmEncodeBankZeroAdd),
    Multi("AND", kFormsAnd, E::AsmEncodeAluOp),
    Multi("OR", kFormsOr, E::AsmEncodeAluOp),
    Multi("XOR", kFormsXor, E::AsmEncodeAluOp),
    Multi("CMPRS", kFormsCmprs, E::AsmEncodeCmprs),
    Single("CLR", 0x2B00, E::AsmEncodeClear),
    Single("BCLR", 0x4000, E::AsmEncodeBitOp),
    Single("BSET", 0x4800, E::AsmEncodeBitOp),
    Single("BTS0", 0x5000, E::AsmEncodeBitOp),
    Single("BTS1", 0x5800, E::AsmEncodeBitOp),
    Single("B0BCLR", 0x6000, E::AsmEncodeBitOp),
    Single("B0BSET", 0x6800, E::AsmEncodeBitOp),
    Single("B0BTS0", 0x7000, E::AsmEncodeBitOp),
    Single("B0BTS1", 0x7800, E::AsmEncodeBitOp),
    Single("SWAP", 0x1700, E::AsmEncodeAccResultOp),
    Single("RRC", 0x0800, E::AsmEncodeAccResultOp),
    Single("RLC", 0x0A00, E::AsmEncodeAccResultOp),
    Single("INCS", 0x1500, E::AsmEncodeAccResultOp),
    Single("DECS", 0x2500, E::AsmEncodeAccResultOp),
    Single("SWAPM", 0x2700, E::AsmEncodeMemResultOp),
    Single("RRCM", 0x0900, E::AsmEncodeMemResultOp),
    Single("RLCM", 0x0B00, E::AsmEncodeMemResultOp),
    Single("INCMS", 0x1600, E::AsmEncodeMemResultOp),
    Single("DECMS", 0x2600, E::AsmEncodeMemResultOp),
    Single("JMP", 0x8000, E::AsmEncodeJump),
    Single("CALL", 0xC000, E::AsmEncodeJump),
    Single("RET", 0x0E00, E::AsmEmitReturn),
    Single("RETI", 0x0F00, E::AsmEncodeReti),
    Single("MOVC", 0x0D00, E::AsmEmitOpcode),
    Single("DAA", 0x0C66, E::AsmEncodeDaa),
    Single("NOP", 0x0000, E::AsmEmitOpcode),
    Single("PUSH", 0x0400, E::AsmEncodePushPop),
    Single("POP", 0x0500, E::AsmEncodePushPop),
    Single("MUL", 0x3800, E::AsmEncodeMul),
    Single("SJMP", 0x3A00, E::AsmEncodeShortJump),
    Single("SCALL", 0x3C00, E::AsmEncodeShortCall),
    Single("RETLW", 0x3F00, E::AsmEncodeRetlw),
    Single("B0XCH", 0x0200, E::AsmEncodeExchange),
    Single("SMOV", 0x0100, E::AsmEncodeBankZeroAdd),
    Accumulator(),
};

// The built-in value symbols. Every chip has the sizes they name, and a source refers to them whichever instruction
// set its chip uses, so they are a set of their own that goes with every family.
constexpr ChipInstructionRow k_ValueRows[] = {
    // Members are reached through a lambda: not every compiler takes a subobject as a template argument.
    Value("@CODE_SIZE", [] { return LiveMember(g_ChipRecord.codeSize); }),
    Value("@ROM_SIZE", [] { return LiveMember(g_ChipRecord.romSize); }),
    Value("@RAM_SIZE", [] { return LiveMember(ChipAttributes::RamSizeAsGiven); }),
    Value("@USED_SIZE", [] { return LiveMember(g_ChipPostAssembly.usedSize); }),
    Value("@LCD_SIZE", [] { return LiveMember(ChipAttributes::LcdSize); }),
    Value("@LCD_BITS", [] { return LiveMember(ChipAttributes::LcdBits); }),
};
// Index -1 is no table index and the set is not in k_InstructionSets, so a search by index never
// yields it.
constexpr ChipInstructionSet k_ValueSet = {-1, "@VALUES", -1, k_ValueRows, std::size(k_ValueRows)};

// These words map to the same native opcodes as the base set: ADDLW is the third form of ADD
// (0x1400) and BCF is BCLR (0x4000). A value of 0 on a row other than NOP means that the row
// carries no opcode.
constexpr ChipInstructionRow k_PicRows[] = {
    Accumulator(),
    Single("SUBLW", 0x2400, E::AsmEncodePicLiteralOp),
    Plain("SUBWF", 0, E::AsmEncodePicSubwf),
    Single("ADDLW", 0x1400, E::AsmEncodePicLiteralOp),
    Multi("ADDWF", kFormsAddwf, E::AsmEncodePicFileOp),
    Single("ANDLW", 0x2A00, E::AsmEncodePicLiteralOp),
    Multi("ANDWF", kFormsAndwf, E::AsmEncodePicFileOp),
    Single("IORLW", 0x1A00, E::AsmEncodePicLiteralOp),
    Multi("IORWF", kFormsIorwf, E::AsmEncodePicFileOp),
    Single("XORLW", 0x1D00, E::AsmEncodePicLiteralOp),
    Multi("XORWF", kFormsXorwf, E::AsmEncodePicFileOp),
    Multi("SWAPF", kFormsSwapf, E::AsmEncodePicFileOp),
    Single("MOVLW", 0x2D00, E::AsmEncodePicLiteralOp),
    Single("MOVWF", 0x1F00, E::AsmEncodeClear),
    Single("MOVFW", 0x1E00, E::AsmEncodeAccResultOp),
    Plain("MOVF", 0, E::AsmEncodePicMovf),
    Single("NOP", 0x0000, E::AsmEmitOpcode),
    Multi("INCFSZ", kFormsIncfsz, E::AsmEncodePicFileOp),
    Multi("DECFSZ", kFormsDecfsz, E::AsmEncodePicFileOp),
    Multi("RLF", kFormsRlf, E::AsmEncodePicFileOp),
    Multi("RRF", kFormsRrf, E::AsmEncodePicFileOp),
    Plain("INCF", 0x1500, E::AsmEncodePicIncDec),
    Plain("DECF", 0x2500, E::AsmEncodePicIncDec),
    Single("BCF", 0x4000, E::AsmEncodePicBitOp),
    Single("BSF", 0x4800, E::AsmEncodePicBitOp),
    Single("BTFSC", 0x5000, E::AsmEncodePicBitOp),
    Single("BTFSS", 0x5800, E::AsmEncodePicBitOp),
    Single("CLRF", 0x2B00, E::AsmEncodeClear),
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
    Single("RETFIE", 0x0F00, E::AsmEmitOpcode),
    Single("RETURN", 0x0E00, E::AsmEmitOpcode),
    Single("GOTO", 0x8000, E::AsmEncodeJump),
    Single("CALL", 0xC000, E::AsmEncodeJump),
    Function("HIGH", 11),
    Function("LOW", 12),
};

// The QL337X set has no rows of its own: its mnemonics come from the chip's symbol file.
constexpr ChipInstructionSet k_InstructionSets[] = {
    {kTableQl33Base, "QL33BASE", -1, k_BaseRows, std::size(k_BaseRows)},
    {kTableQl337x, "QL337X", -1, nullptr, 0},
    {kTablePic2Ql3, "PIC2QL3", -1, k_PicRows, std::size(k_PicRows)},
};

}  // namespace

const ChipInstructionSet* ChipBuiltinValueSet()
{
    return &k_ValueSet;
}

// Compares the index field, not the array position. QL337X gives a valid set with null rows and a
// count of 0, so callers must go by rowCount.
const ChipInstructionSet* ChipFindInstructionSet(int index)
{
    for (const ChipInstructionSet& set : k_InstructionSets)
        if (set.index == index)
            return &set;
    return nullptr;
}

const ChipOpcodeForms* ChipRowForms(const ChipInstructionRow* row)
{
    // Other rows use the value differently, and it could pass the range check below: HIGH's number
    // 11 would select the ANDWF list, and NOP's opcode 0 the MOV list.
    if (!row || row->kind != kChipRowInstruction || row->installType != kInstallForms)
        return nullptr;
    // There are 19 lists, so 0 to 18 are valid; a row built elsewhere may hold anything.
    if (row->value < 0 || row->value >= kFormCount)
        return nullptr;
    return &k_ChipOpcodeForms[row->value];
}

// The fourth slot of each list is 0, so a walk to the terminator ends at index 3 at the latest.
const uint16_t* ChipRowOpcodeList(const ChipInstructionRow* row)
{
    const ChipOpcodeForms* forms = ChipRowForms(row);
    return forms ? forms->opcodes : nullptr;
}

// Form 2 of MOV gives 0x2D00, form 2 of ADC gives 0. NOP's real opcode is 0 too, so a 0 result
// alone does not prove that the form is absent.
uint32_t ChipRowOpcode(const ChipInstructionRow* row, int form)
{
    if (!row || form < 0)
        return 0;
    if (const ChipOpcodeForms* forms = ChipRowForms(row)) {
        // Checks each slot up to the wanted one, because the first 0 ends the list whatever
        // follows it.
        for (int i = 0; i <= form && i < kChipMaxForms; ++i)
            if (forms->opcodes[i] == 0)
                return 0;
        // A full list such as MOV's passes the loop even for form 3 or above; this test keeps the
        // index inside the array.
        return form < kChipMaxForms ? forms->opcodes[form] : 0;
    }
    // The kind is not examined: a function row answers its number, 11 for HIGH. The mask keeps a
    // negative value from spreading into the upper half.
    return form == 0 ? static_cast<uint32_t>(row->value) & 0xFFFF : 0;
}

// The first match in table order wins. Non-instruction rows are found as well, "a" gives the
// accumulator row, so the caller checks the kind.
const ChipInstructionRow* ChipFindInstructionRow(const ChipInstructionSet* set, const char* name)
{
    // Accepting a null set lets the result of ChipFindInstructionSet be passed on unchecked.
    if (!set || !name)
        return nullptr;
    // With a count of 0 the null rows pointer of QL337X is never touched.
    for (size_t i = 0; i < set->rowCount; ++i)
        if (AsciiEqualNoCase(set->rows[i].name, name))
            return &set->rows[i];
    return nullptr;
}
