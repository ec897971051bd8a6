// The chip family's built-in instruction sets: QL33BASE (37), QL337X (38) and PIC2QL3 (39), each a list of rows
// as constant data. Each set serves two users. The assembler turns the rows into keyword rows of the same index
// (asm/encode/instruction_keywords.h), so that the mnemonics become instruction keywords with their encoders. The
// simulator walks the same rows to fill its 256-entry opcode map (sim/opcode_map.h) and then completes the map
// for the family.
//
// An instruction row (kind 5) carries its opcode in the value and names its encoder; its install type says how it
// fills the opcode map (1 one opcode, 2 one entry per form, 0 none). A row with several forms keeps in its value
// the index of its form list (a ChipOpcodeForms).
#pragma once

#include <cstddef>
#include <cstdint>

// Table indexes of the instruction sets (the indexes of their keyword tables).
enum : int { kTableQl33Base = 37, kTableQl337x = 38, kTablePic2Ql3 = 39 };

// The opcode map is indexed by an opcode word shifted right by this (8, set with the chip's register model).
extern int g_OpcodeShift;

// The kinds of the rows, which are the kinds of the keywords they become.
enum ChipRowKind : uint8_t {
    kChipRowInstruction = 5,
    kChipRowFunction = 18,   // a built-in function (value: its number)
    kChipRowAccumulator = 29,
    kChipRowValue = 66,      // a built-in value symbol whose value is read from a live variable
};

// How an instruction row fills the opcode map.
enum ChipInstallType : int32_t {
    kInstallNone = 0,    // the map does not get the row (its words run through other entries)
    kInstallSingle = 1,  // entry[value >> g_OpcodeShift]
    kInstallForms = 2,   // one entry per form of the row's list
};

// ---- encoders ----------------------------------------------------------------------------------------------------
// The assembler routine that encodes a row's statement; the assembler keeps a slot per encoder.
enum class ChipEncoder : int {
    None = 0,
    AsmEncodeAluOp,
    AsmEncodeB0Mov,
    AsmEncodeExchange,
    AsmEncodeMovcVariant,
    AsmEncodeCarryOp,
    AsmEncodeBankZeroAdd,
    AsmEncodeCmprs,
    AsmEncodeClear,
    AsmEncodeBitOp,
    AsmEncodeAccResultOp,
    AsmEncodeMemResultOp,
    AsmEncodeJump,
    AsmEmitReturn,
    AsmEncodeReti,
    AsmEmitOpcode,
    AsmEncodeDaa,
    AsmEncodePushPop,
    AsmEncodeMul,
    AsmEncodeShortJump,
    AsmEncodeShortCall,
    AsmEncodeRetlw,
    AsmEncodePicLiteralOp,
    AsmEncodePicSubwf,
    AsmEncodePicFileOp,
    AsmEncodePicMovf,
    AsmEncodePicIncDec,
    AsmEncodePicBitOp,
    AsmEncodePicRetlw,
    AsmEncodePicComf,
    AsmEncodePicTris,
    AsmEncodePicOption,
    Count
};
constexpr int kChipEncoderCount = static_cast<int>(ChipEncoder::Count);

// ---- rows and sets -----------------------------------------------------------------------------------------------
// The live variable of a value row, reached through a function so that the rows stay constant data.
using ChipLiveValueFn = int* (*)();

struct ChipInstructionRow {
    uint8_t kind;              // ChipRowKind
    const char* name;
    int32_t value;             // opcode, form-list index, function number
    ChipEncoder encoder;
    int32_t installType;       // ChipInstallType
    ChipLiveValueFn liveValue; // kChipRowValue
};

struct ChipInstructionSet {
    int index;                       // kTable...
    const char* name;                // the name of its head row
    int parent;                      // the parent set's index; -1 none
    const ChipInstructionRow* rows;  // rowCount rows in table order
    size_t rowCount;
};
// The set of a table index, or null for anything but 37, 38 or 39.
const ChipInstructionSet* ChipFindInstructionSet(int index);
// The built-in value symbols (@CODE_SIZE, @ROM_SIZE, @RAM_SIZE, @USED_SIZE, @LCD_SIZE, @LCD_BITS): sizes that every
// chip has, so they go with every family rather than with one of the sets (index -1, no parent).
const ChipInstructionSet* ChipBuiltinValueSet();

// ---- form lists ------------------------------------------------------------------------------------------------
constexpr int kChipMaxForms = 3;
struct ChipOpcodeForms {
    uint16_t opcodes[kChipMaxForms + 1];   // 0-terminated
};
// The form list of a multi-form row (its value names it), or null for any other row or a value outside the lists.
const ChipOpcodeForms* ChipRowForms(const ChipInstructionRow* row);
// The opcodes of a multi-form row (0-terminated), or null for any other row.
const uint16_t* ChipRowOpcodeList(const ChipInstructionRow* row);
// The opcode of form `form` (0 based) of a row: the value of a single-form row for form 0, the listed opcode of
// a multi-form row; 0 when the row has no such form.
uint32_t ChipRowOpcode(const ChipInstructionRow* row, int form);
// The row of a set with that name (ASCII case ignored), or null.
const ChipInstructionRow* ChipFindInstructionRow(const ChipInstructionSet* set, const char* name);
