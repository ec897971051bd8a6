// The chip family's built-in instruction sets: three keyword tables of static rows, QL33BASE (37), QL337X (38) and
// PIC2QL3 (39), registered in k_KeywordTables. Each table serves two users. The assembler installs the rows into
// the keyword hash, so that the mnemonics become instruction keywords with their encoders. The simulator walks
// the same rows to fill its 256-entry opcode map with each row's handler and then runs the table head's hook,
// which completes the map for the family and installs the simulator's chip hooks.
//
// The built-in value symbols (@CODE_SIZE, @ROM_SIZE, @RAM_SIZE, @USED_SIZE, @LCD_SIZE, @LCD_BITS) name sizes that
// every chip has, so the assembler installs them behind the rows of whichever family the chip uses.
//
// An instruction row (kind 5) carries its opcode in the value, its encoder in the handler and its simulator
// handler in the second field; its install type says how it fills the map (1 one opcode, 2 one entry per form,
// 0 none). A row with several forms keeps in its value the index of its form list (a ChipOpcodeForms, whose
// opcodes and handlers run in parallel) and in its second field that list's handlers.
//
// Encoders are reached through slots, as the directive routines are: a row names its slot, the slot holds the
// routine, and installing a family copies the slots into the rows. An empty slot leaves the row without an
// encoder, which the statement routine reports as an instruction it cannot assemble yet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "asm/symbols.h"
#include "sim/sim_exec.h"

// Table indexes of the instruction sets in k_KeywordTables.
enum : int { kTableQl33Base = 37, kTableQl337x = 38, kTablePic2Ql3 = 39 };

// The opcode map is indexed by an opcode word shifted right by this (8, set with the chip's register model).
extern int g_OpcodeShift;

// ---- encoder slots ---------------------------------------------------------------------------------------------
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
// The slots; filled at compile time (all empty), so any static initialiser may assign one.
extern std::array<KeywordRoutine, kChipEncoderCount> g_ChipEncoders;
inline KeywordRoutine& ChipEncoderSlot(ChipEncoder id) { return g_ChipEncoders[static_cast<size_t>(id)]; }
// The slot a row of our tables names; None for a row that has none or is not ours.
ChipEncoder ChipEncoderOf(const KeywordEntry* row);
// Copies every slot into its rows (run before the rows are installed into the keyword hash).
void ChipRefreshEncoderRoutines();

// ---- form lists ------------------------------------------------------------------------------------------------
constexpr int kChipMaxForms = 3;
struct ChipOpcodeForms {
    uint16_t opcodes[kChipMaxForms + 1];   // 0-terminated
    SimOpcodeHandler handlers[kChipMaxForms];
};
// The opcodes of a multi-form row (0-terminated), or null for any other row.
const uint16_t* ChipRowOpcodeList(const KeywordEntry* row);
// The opcode of form `form` (0 based) of a row: the value of a single-form row for form 0, the listed opcode of
// a multi-form row; 0 when the row has no such form.
uint32_t ChipRowOpcode(const KeywordEntry* row, int form);
// The simulator handler of a row with install type 1, or null.
SimOpcodeHandler ChipRowHandler(const KeywordEntry* row);

// ---- building and installing -------------------------------------------------------------------------------------
// Builds the three tables (also done before main; running it again rebuilds them identically).
void ChipBuildInstructionTables();
// Runs ChipBuildInstructionTables once.
void ChipInstructionTablesInit();

// Puts the rows behind a table head into the opcode map by their install types; an opcode whose entry would lie
// outside the map, or a row without a handler, changes nothing.
void ChipInstallOpcodeRows(const KeywordEntry* head);
// The simulator's map set-up for instruction set `index`: its rows, then its head's hook; while a debug session is
// open the parent tables follow the same way. Anything but 37, 38 or 39 installs nothing.
void ChipInstallOpcodeMap(int index);

// Head hooks (and their common tail).
void ChipFillBaseOpcodeMap();
void ChipFillVariantOpcodeMap();
void ChipFillPicOpcodeMap();
void ChipFillCommonOpcodeMap();
