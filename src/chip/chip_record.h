// The current chip: the chip record, the chip attributes that the chip description's `.ASSEMBLY` lines fill, and
// the globals of the current selection. The chip selection, the `.ASSEMBLY` handler and the chip reset are the
// writers; the assembler, the linker, the simulator, the emulator link, the output writers and the tools read.
// Everything here is plain data: the behaviour lives with the clusters that change it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


// ---- chip record ------------------------------------------------------------------------------------------------
// Twelve words: the sizes and the family of the current chip (and, in the linker, of the chip its libraries were
// built for).
struct ChipRecord {
    uint32_t romSize = 0;          // usable program words (the value of `@ROM_SIZE`)
    uint32_t codeSize = 0;         // highest user code address + 1 (the value of `@CODE_SIZE`)
    uint32_t thirdSize = 0;        // zero in this system; the linker compares it between chips
    int32_t familyIndex = 0;       // keyword table of the chip family: 38 from a description, 39 PIC; 0 no chip
    int32_t rootFamilyIndex = 0;   // root table of the installed family chain
    uint32_t reserved[5] = {};     // always zero
    const char* testCodeName = "";  // never null: the empty string when the record names no test-code file
    int32_t lastWord = 0;

    ChipRecord() { InitHead(0, 0, 0, 0); }
    // Sets the sizes and the family, zeroes the five words and the root index.
    void InitHead(int32_t family, uint32_t rom, uint32_t code, uint32_t third);
    // Zeroes every word; the name becomes the empty string rather than a null pointer that a reader could follow.
    void Clear();
};

extern ChipRecord g_ChipRecord;

// ---- globals of the current chip --------------------------------------------------------------------------------
struct ChipStatementPosition {
    uint32_t line = 0;
    uint32_t file = 0;
};

extern std::string g_ChipName;            // the chip name as selected, upper-cased
extern std::string g_ChipTestCodeName;    // `.ASSEMBLY TEST_CODE` file name; empty when none
extern std::string g_TargetFileName;      // file-name part of g_TargetPath, set at each selection
extern ChipStatementPosition g_ChipStatementPos;  // the CHIP statement
extern int g_SearchAllIndex;              // next chip file of the `@SEARCH_ALL_CHIP` walk
extern int g_AssemblyLineState;           // 0 lines accepted, 1 refused (after the reset), 3 skipped
extern int g_LoadingChipInc;              // 1 while the chip description is being assembled

// ---- chip attributes -----------------------------------------------------------------------------------------------
// Not one record but a set of globals, each under the name the chip description's keys give it. The initial
// values are the values after the chip reset; "unchanged" fields start at zero.

// An `UNBLANK_SPACE` range.
struct UnblankRange {
    uint16_t start = 0;
    uint8_t length = 0;
};

namespace ChipAttributes {

extern uint32_t IncVersion;      // INC_VER, low 16 bits
extern uint32_t RamSize;         // RAM_SIZE, adjusted by the selection
extern uint32_t RamSizeAsGiven;  // RAM_SIZE as the description gave it (`@RAM_SIZE`)
extern uint32_t RomSize;         // MASK_BODY_SIZE / OTP_BODY_SIZE: the full ROM size in words
extern uint32_t UserRomSize;     // USER_ROM_SIZE, lowered by TEST_START
extern uint32_t TestStart;
extern uint32_t OtpBodySize;
extern uint32_t OtpTestSize;     // after the OPTION end line: the start of the OTP test area
extern uint32_t PgmType;         // PGM_TYPE, low 16 bits
extern uint32_t AsmFormat;       // ASM_FORMAT (1 or 2), low 16 bits
extern int32_t ChipId;           // CHIP_ID

// trim and level values
extern int32_t LVD_Trim_ADR;
extern int32_t IHRC_VALUE;
extern int32_t INFO_PROGRAM_LEN;
extern int32_t LVD_VALUE;
extern int32_t LVD_VALUE_INVERSE;
extern int32_t Regulator_VALUE;
extern int32_t Regulator_VALUE_INVERSE;
extern int32_t Infor_Trim1_CP_Adr;
extern int32_t Infor_Trim1_FT_Adr;
extern int32_t Infor_Trim1_TEMPVal;
extern int32_t Infor_Trim1_Bit;
extern int32_t Infor_Trim2_Adr;
extern int32_t Infor_Trim2_Bit;
extern int32_t CO_Trim1_Adr;
extern int32_t CO_Trim2_Adr;
extern int32_t CO_Trim1_Bit[2];
extern int32_t CO_Trim2_Bit[2];

extern int32_t InfoBlockSize;    // InformationBlock_SIZE
extern uint32_t LongRomSize;     // L_ROM_Size, low 16 bits
extern uint32_t SmallCore;       // Op_Code_13Bit, low 16 bits
extern int32_t PortPins[8];      // pins of ports 0..7
extern uint32_t LcdSize;         // `@LCD_SIZE`
extern int32_t LcdBits;          // `@LCD_BITS`
extern int32_t HasLcd;
extern uint32_t LcdStart;
extern int32_t LcdStartGiven;
extern int32_t UsbFifoSize[2];
extern int32_t UsbFifoStart[2];
extern int32_t UsbFifoGiven;
extern uint16_t MaskTestCode[4];
extern UnblankRange UnblankRanges[4];
extern std::string OutputName;   // OUTPUT: the image file's name instead of NAME.QL3 / NAME.BIN
extern std::string SymbolSetName;  // INSTRUMENT

// Rule flags, one per `COMMAND` word (0/1).
extern int32_t New_Checksum;
extern int32_t EB_ICE;
extern int32_t MUL;
extern int32_t SJMP;
extern int32_t RETLW;
extern int32_t PUSH;
extern int32_t B0XCH_LIMIT;
extern int32_t NO_B0XCH;
extern int32_t NO_B0MOV_MI;
extern int32_t B0MOV_MI_LIMIT;
extern int32_t NO_DAA;
extern int32_t ORG8_LIMIT;
extern int32_t NO_BTS;
extern int32_t SWAP_B0BTS_BTS;
extern int32_t ENABLE_ORG4_7;
extern int32_t PCL_LIMIT;
extern int32_t PCL_LIMIT_7384;
extern int32_t PCL_READ_LIMIT;
extern int32_t ORG0_LIMIT;
extern int32_t ORG3E4_3FB_LIMIT;
extern int32_t STACK_LIMIT;
extern int32_t RBANK_LIMIT;
extern int32_t GREEN_B0BSET_LIMIT;
extern int32_t GREEN_B0BSET_LIMIT_0XEF;
extern int32_t GREEN_NOP_LIMIT;
extern int32_t B0_B_TS01_LIMIT;
extern int32_t Instead_P6;
extern int32_t PullUp_P0;
extern int32_t PullUp_P00;
extern int32_t PullUp_P54;
extern int32_t ENABLE_DUAL_CPU;
extern int32_t ENABLE_ISP;
extern int32_t ENABLE_ISP_YZ;
extern int32_t NEW_CODEOPTION;
extern int32_t PGM_LVD_Regulator_trimmed_Data;
extern int32_t PAGE_16WORD;
extern int32_t INFOR_PAGE_256WORD;

extern int32_t OtpDwRule;        // OTP_TEST_FILE names one of the two test files with the data-word rule
extern int32_t AfImmediateCheck; // 1 when the emulator board version is not known
extern int32_t JumpTableNext;    // jump-table tracking; -1 none
extern int32_t StackLevels;
extern int32_t SpecialChipFlag;

}  // namespace ChipAttributes

extern std::string g_BitFilePath;  // BIT_FILE: <program folder>BIT_FILE/<name>.BIT
// The register-model kind that a connected emulator reported; 0 when none did.
extern int g_IceChipModel;

// ---- code-option word -----------------------------------------------------------------------------------------
// What the code-option step leaves for the ROM finishing and the image header.
extern uint64_t g_CodeOptionValue;  // the option bits
extern uint32_t g_OptionLayout;     // 0 one 8-bit option word, 1 one 16-bit word, 2 four words at the ROM end
extern uint16_t g_CodeOptionWord;   // the final 16-bit option word (carried by the image header, not by ROM)

// ---- code-option tables -------------------------------------------------------------------------------------------
// What the chip description's option rows define: the options with their value names, the fixed bits, the help
// texts and the shaping of the final word. The `.ASSEMBLY OPTION` lines and `.Help` fill them; the `.Code_Option`
// items, the option rules and the Code Option dialog read them.
//
// Rows: 64 for an ordinary chip, 256 with `NEW_CODEOPTION`, 1024 with it on the small core (ChipOptionRowCount).
// A real option is known by its row n, its lowest bit; its field covers bits n .. n + w - 1, w = log2 of its value
// count. Virtual options (at most 16) follow the real rows: row R + index.
constexpr int kOptionRowsMax = 1024;
constexpr int kVirtualOptionMax = 16;
constexpr int kOptionAuxListMax = 64;
constexpr int kOptionBlockMax = 16;     // fixed sets: one per block of 64 rows
constexpr int kOptionValueMax = 16;     // values of one option
constexpr int kOptionIndexSize = kOptionRowsMax + kVirtualOptionMax;  // help and display index tables
constexpr uint8_t kNoOptionList = 0xFF;

// The row count R of the current chip.
int ChipOptionRowCount();
// Empties the option tables (part of the chip reset).
void ChipResetOptionTables();
// Pads a value count to the list length the option takes (1 -> 2, 3 -> 4, 5-7 -> 8, 9-15 -> 16); 0 or more than
// 16 gives 0.
int ChipPaddedValueCount(int count);
// log2 of a padded value count: the field width of an option.
int ChipFieldWidth(int paddedCount);

// Per row: the option name, then its value names (2, 4, 8 or 16; an empty name is an unnamed, reserved value).
// An empty list: no option at this row.
using OptionNameList = std::vector<std::string>;
extern OptionNameList g_CodeOptionNames[kOptionRowsMax];
extern OptionNameList g_VirtualOptionNames[kVirtualOptionMax];
extern int g_VirtualOptionCount;
extern uint8_t g_VirtualOptionValue[kVirtualOptionMax];        // current value
extern uint8_t g_VirtualOptionSourceValue[kVirtualOptionMax];  // as the source set it
extern uint32_t g_VirtualOptionDefined;                        // bit i: a `.Code_Option` item set virtual option i
// Help-text lists (from `.Help`) and display lists (from the rule statement `Option`).
extern OptionNameList g_OptionAuxLists[kOptionAuxListMax];
extern int g_OptionAuxCount;
extern uint8_t g_OptionHelpIndex[kOptionIndexSize];     // auxiliary list with the row's help texts; 0xFF none
extern uint8_t g_OptionDisplayIndex[kOptionIndexSize];  // auxiliary list shown instead of the value names

extern uint64_t g_CodeOptionDefined;   // bits set by `.Code_Option` items
extern uint64_t g_OptionSourceValue;   // the value as the items left it
extern uint64_t g_OptionFixedHigh[kOptionBlockMax];  // bits forced to 1, per block of 64 rows
extern uint64_t g_OptionFixedLow[kOptionBlockMax];   // bits forced to 0
// Rows defined with the `_HIDE` form of `OPTION`, one bit per row (a 64-bit set per block of 64 rows, so that
// the rows of a chip with more than 64 rows do not alias).
extern uint64_t g_HiddenOptionRows[kOptionBlockMax];
// Rule results, cleared before each run of the option rules.
extern uint64_t g_RuleForcedBits;
extern uint64_t g_RuleHiddenBits;
extern uint32_t g_RuleForcedVirtual;
extern uint32_t g_RuleHiddenVirtual;
// Source position of the `.Code_Option` item of each row and each virtual option (at R + index).
extern ChipStatementPosition g_OptionPositions[kOptionIndexSize];
// The row (R + virtual index, or R + 16 + auxiliary index) that a following `.Help` describes; -1 none.
extern int g_CurrentOption;
// A `.Code_Option` item named no option since the chip selection (the option list was shown then).
extern int g_OptionUnknownSeen;

// Shaping of the final word.
extern uint64_t g_OptionValidMask;   // all ones after the `OPTION` end line
extern uint32_t g_OptionAndMask;     // 0xFFFF after the reset
extern uint32_t g_OptionOrMask;
extern uint32_t g_OptionXorMask;
extern uint8_t g_OptionSwapTable[16];  // four groups of four; a byte: low nibble bit a, high nibble bit b

// ---- post-assembly state ------------------------------------------------------------------------------------------
extern uint32_t g_UsedSize;         // the highest location reached (`@USED_SIZE`)
// The size differences that the post-assembly pass records for the size report, when it computes the EPROM
// checksum: the used size past the ROM size, the usable ROM size past the ROM size, and the usable ROM size past
// the used size (the voice ROM used, its size and what is free of it).
struct ChipSizeFigures {
    int32_t usedPastRom = 0;
    int32_t usablePastRom = 0;
    int32_t usablePastUsed = 0;
};
extern ChipSizeFigures g_SizeFigures;
extern int g_EpmBuild;              // 1 while the command that makes NAME.EPM runs its build
extern int32_t g_FillWord;          // the word that fills the free ROM; -1 none
extern uint32_t g_UsedSizeAtPass;   // g_UsedSize when the post-assembly checks began
extern uint32_t g_HighestAtPass;    // the highest-emitted mark then
// The green-mode entries (`B0BSET 0CAh.4`) that the statement loop noted: the first 16 addresses, and how many
// there were in all.
constexpr int kGreenEntryMax = 16;
extern uint32_t g_GreenEntries[kGreenEntryMax];
extern uint32_t g_GreenEntryCount;
// The rolling-code reservation in the FFFF format: its flag and word count, read and cleared by the security
// checksum.
extern int g_RollingCodeReserved;
extern uint32_t g_RollingCodeWords;
extern int g_EncryptedImage;        // the chip's syntax file asks for an encrypted program file
