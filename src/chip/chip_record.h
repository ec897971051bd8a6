// The current chip: the chip record, the chip attributes that the chip description's `.ASSEMBLY` lines fill, and
// the globals of the current selection. The chip selection, the `.ASSEMBLY` handler and the chip reset are the
// writers; the assembler, the linker, the simulator, the emulator link, the output writers and the tools read.
// Everything here is plain data: the behaviour lives with the clusters that change it.
#pragma once

#include <array>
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

// What names the current chip and where its selection stands. The build reset and the selection set these one by
// one (the `@SEARCH_ALL_CHIP` walk goes on from build to build), so the struct is never reset as a whole.
struct CurrentChip {
    std::string name;                    // the chip name as selected, upper-cased
    std::string testCodeName;            // `.ASSEMBLY TEST_CODE` file name; empty when none
    std::string targetFileName;          // file-name part of g_TargetPath, set at each selection
    ChipStatementPosition statementPos;  // the CHIP statement
    int searchAllIndex = 0;              // next chip file of the `@SEARCH_ALL_CHIP` walk
    int loadingChipInc = 0;              // 1 while the chip description is being assembled
};
extern CurrentChip g_CurrentChip;

// ---- chip attributes -----------------------------------------------------------------------------------------------
// The chip description's keys fill them, each under the name the key gives it (ChipAttributes::RamSize...). They
// live in two records: what every chip selection starts afresh, and what a selection leaves as the previous
// description set it. A new key is one member with its default in the record whose lifetime it has.

// An `UNBLANK_SPACE` range.
struct UnblankRange {
    uint16_t start = 0;
    uint8_t length = 0;
};

// Every initialiser is the value after the chip reset (ChipResetSelectionState assigns a fresh record); "unset"
// fields start at zero.
struct ChipAttributeValues {
    uint32_t IncVersion = 0;     // INC_VER, low 16 bits
    uint32_t OtpTestSize = 0;    // after the OPTION end line: the start of the OTP test area
    uint32_t PgmType = 1;        // PGM_TYPE, low 16 bits
    uint32_t AsmFormat = 1;      // ASM_FORMAT (1 or 2), low 16 bits

    uint32_t LongRomSize = 0;    // L_ROM_Size, low 16 bits
    uint32_t SmallCore = 0;      // Op_Code_13Bit, low 16 bits
    uint32_t LcdSize = 0;        // `@LCD_SIZE`
    int32_t LcdBits = 0;         // `@LCD_BITS`
    int32_t HasLcd = 0;
    int32_t LcdStartGiven = 0;
    int32_t UsbFifoSize[2] = {};
    int32_t UsbFifoGiven = 0;
    uint16_t MaskTestCode[4] = {};
    UnblankRange UnblankRanges[4] = {};
    std::string OutputName;      // OUTPUT: the image file's name instead of NAME.QL3 / NAME.BIN

    // Rule flags, one per `COMMAND` word (0/1).
    int32_t New_Checksum = 0;
    int32_t EB_ICE = 0;
    int32_t MUL = 0;
    int32_t SJMP = 0;
    int32_t RETLW = 0;
    int32_t PUSH = 0;
    int32_t B0XCH_LIMIT = 0;
    int32_t NO_B0XCH = 0;
    int32_t NO_B0MOV_MI = 0;
    int32_t B0MOV_MI_LIMIT = 0;
    int32_t NO_DAA = 0;
    int32_t ORG8_LIMIT = 0;
    int32_t NO_BTS = 0;
    int32_t SWAP_B0BTS_BTS = 0;
    int32_t ENABLE_ORG4_7 = 0;
    int32_t PCL_LIMIT = 0;
    int32_t PCL_LIMIT_7384 = 0;
    int32_t PCL_READ_LIMIT = 0;
    int32_t ORG0_LIMIT = 0;
    int32_t ORG3E4_3FB_LIMIT = 0;
    int32_t STACK_LIMIT = 0;
    int32_t RBANK_LIMIT = 0;
    int32_t GREEN_B0BSET_LIMIT = 0;
    int32_t GREEN_B0BSET_LIMIT_0XEF = 0;
    int32_t GREEN_NOP_LIMIT = 0;
    int32_t B0_B_TS01_LIMIT = 0;
    int32_t Instead_P6 = 0;
    int32_t PullUp_P0 = 0;
    int32_t PullUp_P00 = 0;
    int32_t PullUp_P54 = 0;
    int32_t ENABLE_DUAL_CPU = 0;
    int32_t ENABLE_ISP = 0;
    int32_t ENABLE_ISP_YZ = 0;
    int32_t NEW_CODEOPTION = 0;
    int32_t PGM_LVD_Regulator_trimmed_Data = 0;
    int32_t PAGE_16WORD = 0;
    int32_t INFOR_PAGE_256WORD = 0;

    int32_t OtpDwRule = 0;       // OTP_TEST_FILE names one of the two test files with the data-word rule
    // No emulator link reports a board version yet: an unknown version keeps the immediate check on.
    int32_t AfImmediateCheck = 1;
    int32_t JumpTableNext = -1;  // jump-table tracking; -1 none
    int32_t StackLevels = 8;
    int32_t SpecialChipFlag = 0;

    // The register-model kind that a connected emulator reported; 0 when none did.
    int iceChipModel = 0;
    // 0 `.ASSEMBLY` lines accepted, 1 refused (after the reset), 3 skipped.
    int assemblyLineState = 1;
};

// The attributes a chip selection leaves as they were: the description's own lines set them (and its INC_VER
// line clears most of them), so a description that leaves one out keeps the previous chip's value.
struct ChipLastingAttributes {
    uint32_t RamSize = 0;         // RAM_SIZE, adjusted by the selection
    uint32_t RamSizeAsGiven = 0;  // RAM_SIZE as the description gave it (`@RAM_SIZE`)
    uint32_t RomSize = 0;         // MASK_BODY_SIZE / OTP_BODY_SIZE: the full ROM size in words
    uint32_t UserRomSize = 0;     // USER_ROM_SIZE, lowered by TEST_START
    uint32_t TestStart = 0;
    uint32_t OtpBodySize = 0;
    int32_t ChipId = 0;           // CHIP_ID

    // trim and level values
    int32_t LVD_Trim_ADR = 0;
    int32_t IHRC_VALUE = 0;
    int32_t INFO_PROGRAM_LEN = 0;
    int32_t LVD_VALUE = 0;
    int32_t LVD_VALUE_INVERSE = 0;
    int32_t Regulator_VALUE = 0;
    int32_t Regulator_VALUE_INVERSE = 0;
    int32_t Infor_Trim1_CP_Adr = 0;
    int32_t Infor_Trim1_FT_Adr = 0;
    int32_t Infor_Trim1_TEMPVal = 0;
    int32_t Infor_Trim1_Bit = 0;
    int32_t Infor_Trim2_Adr = 0;
    int32_t Infor_Trim2_Bit = 0;
    int32_t CO_Trim1_Adr = 0;
    int32_t CO_Trim2_Adr = 0;
    int32_t CO_Trim1_Bit[2] = {};
    int32_t CO_Trim2_Bit[2] = {};

    int32_t InfoBlockSize = 0;    // InformationBlock_SIZE
    int32_t PortPins[8] = {};     // pins of ports 0..7
    uint32_t LcdStart = 0;
    int32_t UsbFifoStart[2] = {};
    std::string SymbolSetName;    // INSTRUMENT
    std::string bitFilePath;      // BIT_FILE: <program folder>BIT_FILE/<name>.BIT
};

extern ChipAttributeValues g_ChipAttributes;
extern ChipLastingAttributes g_ChipLastingAttributes;

namespace ChipAttributes {

inline constexpr auto& IncVersion = g_ChipAttributes.IncVersion;
inline constexpr auto& RamSize = g_ChipLastingAttributes.RamSize;
inline constexpr auto& RamSizeAsGiven = g_ChipLastingAttributes.RamSizeAsGiven;
inline constexpr auto& RomSize = g_ChipLastingAttributes.RomSize;
inline constexpr auto& UserRomSize = g_ChipLastingAttributes.UserRomSize;
inline constexpr auto& TestStart = g_ChipLastingAttributes.TestStart;
inline constexpr auto& OtpBodySize = g_ChipLastingAttributes.OtpBodySize;
inline constexpr auto& OtpTestSize = g_ChipAttributes.OtpTestSize;
inline constexpr auto& PgmType = g_ChipAttributes.PgmType;
inline constexpr auto& AsmFormat = g_ChipAttributes.AsmFormat;
inline constexpr auto& ChipId = g_ChipLastingAttributes.ChipId;

inline constexpr auto& LVD_Trim_ADR = g_ChipLastingAttributes.LVD_Trim_ADR;
inline constexpr auto& IHRC_VALUE = g_ChipLastingAttributes.IHRC_VALUE;
inline constexpr auto& INFO_PROGRAM_LEN = g_ChipLastingAttributes.INFO_PROGRAM_LEN;
inline constexpr auto& LVD_VALUE = g_ChipLastingAttributes.LVD_VALUE;
inline constexpr auto& LVD_VALUE_INVERSE = g_ChipLastingAttributes.LVD_VALUE_INVERSE;
inline constexpr auto& Regulator_VALUE = g_ChipLastingAttributes.Regulator_VALUE;
inline constexpr auto& Regulator_VALUE_INVERSE = g_ChipLastingAttributes.Regulator_VALUE_INVERSE;
inline constexpr auto& Infor_Trim1_CP_Adr = g_ChipLastingAttributes.Infor_Trim1_CP_Adr;
inline constexpr auto& Infor_Trim1_FT_Adr = g_ChipLastingAttributes.Infor_Trim1_FT_Adr;
inline constexpr auto& Infor_Trim1_TEMPVal = g_ChipLastingAttributes.Infor_Trim1_TEMPVal;
inline constexpr auto& Infor_Trim1_Bit = g_ChipLastingAttributes.Infor_Trim1_Bit;
inline constexpr auto& Infor_Trim2_Adr = g_ChipLastingAttributes.Infor_Trim2_Adr;
inline constexpr auto& Infor_Trim2_Bit = g_ChipLastingAttributes.Infor_Trim2_Bit;
inline constexpr auto& CO_Trim1_Adr = g_ChipLastingAttributes.CO_Trim1_Adr;
inline constexpr auto& CO_Trim2_Adr = g_ChipLastingAttributes.CO_Trim2_Adr;
inline constexpr auto& CO_Trim1_Bit = g_ChipLastingAttributes.CO_Trim1_Bit;
inline constexpr auto& CO_Trim2_Bit = g_ChipLastingAttributes.CO_Trim2_Bit;

inline constexpr auto& InfoBlockSize = g_ChipLastingAttributes.InfoBlockSize;
inline constexpr auto& LongRomSize = g_ChipAttributes.LongRomSize;
inline constexpr auto& SmallCore = g_ChipAttributes.SmallCore;
inline constexpr auto& PortPins = g_ChipLastingAttributes.PortPins;
inline constexpr auto& LcdSize = g_ChipAttributes.LcdSize;
inline constexpr auto& LcdBits = g_ChipAttributes.LcdBits;
inline constexpr auto& HasLcd = g_ChipAttributes.HasLcd;
inline constexpr auto& LcdStart = g_ChipLastingAttributes.LcdStart;
inline constexpr auto& LcdStartGiven = g_ChipAttributes.LcdStartGiven;
inline constexpr auto& UsbFifoSize = g_ChipAttributes.UsbFifoSize;
inline constexpr auto& UsbFifoStart = g_ChipLastingAttributes.UsbFifoStart;
inline constexpr auto& UsbFifoGiven = g_ChipAttributes.UsbFifoGiven;
inline constexpr auto& MaskTestCode = g_ChipAttributes.MaskTestCode;
inline constexpr auto& UnblankRanges = g_ChipAttributes.UnblankRanges;
inline constexpr auto& OutputName = g_ChipAttributes.OutputName;
inline constexpr auto& SymbolSetName = g_ChipLastingAttributes.SymbolSetName;

inline constexpr auto& New_Checksum = g_ChipAttributes.New_Checksum;
inline constexpr auto& EB_ICE = g_ChipAttributes.EB_ICE;
inline constexpr auto& MUL = g_ChipAttributes.MUL;
inline constexpr auto& SJMP = g_ChipAttributes.SJMP;
inline constexpr auto& RETLW = g_ChipAttributes.RETLW;
inline constexpr auto& PUSH = g_ChipAttributes.PUSH;
inline constexpr auto& B0XCH_LIMIT = g_ChipAttributes.B0XCH_LIMIT;
inline constexpr auto& NO_B0XCH = g_ChipAttributes.NO_B0XCH;
inline constexpr auto& NO_B0MOV_MI = g_ChipAttributes.NO_B0MOV_MI;
inline constexpr auto& B0MOV_MI_LIMIT = g_ChipAttributes.B0MOV_MI_LIMIT;
inline constexpr auto& NO_DAA = g_ChipAttributes.NO_DAA;
inline constexpr auto& ORG8_LIMIT = g_ChipAttributes.ORG8_LIMIT;
inline constexpr auto& NO_BTS = g_ChipAttributes.NO_BTS;
inline constexpr auto& SWAP_B0BTS_BTS = g_ChipAttributes.SWAP_B0BTS_BTS;
inline constexpr auto& ENABLE_ORG4_7 = g_ChipAttributes.ENABLE_ORG4_7;
inline constexpr auto& PCL_LIMIT = g_ChipAttributes.PCL_LIMIT;
inline constexpr auto& PCL_LIMIT_7384 = g_ChipAttributes.PCL_LIMIT_7384;
inline constexpr auto& PCL_READ_LIMIT = g_ChipAttributes.PCL_READ_LIMIT;
inline constexpr auto& ORG0_LIMIT = g_ChipAttributes.ORG0_LIMIT;
inline constexpr auto& ORG3E4_3FB_LIMIT = g_ChipAttributes.ORG3E4_3FB_LIMIT;
inline constexpr auto& STACK_LIMIT = g_ChipAttributes.STACK_LIMIT;
inline constexpr auto& RBANK_LIMIT = g_ChipAttributes.RBANK_LIMIT;
inline constexpr auto& GREEN_B0BSET_LIMIT = g_ChipAttributes.GREEN_B0BSET_LIMIT;
inline constexpr auto& GREEN_B0BSET_LIMIT_0XEF = g_ChipAttributes.GREEN_B0BSET_LIMIT_0XEF;
inline constexpr auto& GREEN_NOP_LIMIT = g_ChipAttributes.GREEN_NOP_LIMIT;
inline constexpr auto& B0_B_TS01_LIMIT = g_ChipAttributes.B0_B_TS01_LIMIT;
inline constexpr auto& Instead_P6 = g_ChipAttributes.Instead_P6;
inline constexpr auto& PullUp_P0 = g_ChipAttributes.PullUp_P0;
inline constexpr auto& PullUp_P00 = g_ChipAttributes.PullUp_P00;
inline constexpr auto& PullUp_P54 = g_ChipAttributes.PullUp_P54;
inline constexpr auto& ENABLE_DUAL_CPU = g_ChipAttributes.ENABLE_DUAL_CPU;
inline constexpr auto& ENABLE_ISP = g_ChipAttributes.ENABLE_ISP;
inline constexpr auto& ENABLE_ISP_YZ = g_ChipAttributes.ENABLE_ISP_YZ;
inline constexpr auto& NEW_CODEOPTION = g_ChipAttributes.NEW_CODEOPTION;
inline constexpr auto& PGM_LVD_Regulator_trimmed_Data = g_ChipAttributes.PGM_LVD_Regulator_trimmed_Data;
inline constexpr auto& PAGE_16WORD = g_ChipAttributes.PAGE_16WORD;
inline constexpr auto& INFOR_PAGE_256WORD = g_ChipAttributes.INFOR_PAGE_256WORD;

inline constexpr auto& OtpDwRule = g_ChipAttributes.OtpDwRule;
inline constexpr auto& AfImmediateCheck = g_ChipAttributes.AfImmediateCheck;
inline constexpr auto& JumpTableNext = g_ChipAttributes.JumpTableNext;
inline constexpr auto& StackLevels = g_ChipAttributes.StackLevels;
inline constexpr auto& SpecialChipFlag = g_ChipAttributes.SpecialChipFlag;

}  // namespace ChipAttributes

// ---- code-option word -----------------------------------------------------------------------------------------
// The final 16-bit option word that the code-option step leaves for the image header (not carried by ROM). A chip
// selection leaves it alone: a build whose option step does not run writes the word of the build before.
extern uint16_t g_CodeOptionWord;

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
// Pads a value count to the list length the option takes (1 -> 2, 3 -> 4, 5-7 -> 8, 9-15 -> 16); 0 or more than
// 16 gives 0.
int ChipPaddedValueCount(int count);
// log2 of a padded value count: the field width of an option.
int ChipFieldWidth(int paddedCount);

// Per row: the option name, then its value names (2, 4, 8 or 16; an empty name is an unnamed, reserved value).
// An empty list: no option at this row.
using OptionNameList = std::vector<std::string>;
using OptionListIndex = std::array<uint8_t, kOptionIndexSize>;

constexpr OptionListIndex NoOptionLists()
{
    OptionListIndex index{};
    index.fill(kNoOptionList);
    return index;
}

// The option rows, their lists and what the items and rules made of them; the chip reset assigns a fresh one.
struct ChipOptionTables {
    OptionNameList names[kOptionRowsMax];
    OptionNameList virtualNames[kVirtualOptionMax];
    int virtualCount = 0;
    uint8_t virtualValue[kVirtualOptionMax] = {};        // current value
    uint8_t virtualSourceValue[kVirtualOptionMax] = {};  // as the source set it
    uint32_t virtualDefined = 0;                         // bit i: a `.Code_Option` item set virtual option i
    // Help-text lists (from `.Help`) and display lists (from the rule statement `Option`).
    OptionNameList auxLists[kOptionAuxListMax];
    int auxCount = 0;
    OptionListIndex helpIndex = NoOptionLists();     // auxiliary list with the row's help texts; 0xFF none
    OptionListIndex displayIndex = NoOptionLists();  // auxiliary list shown instead of the value names
    // Rows defined with the `_HIDE` form of `OPTION`, one bit per row (a 64-bit set per block of 64 rows, so
    // that the rows of a chip with more than 64 rows do not alias).
    uint64_t hiddenRows[kOptionBlockMax] = {};
    // Rule results, cleared before each run of the option rules.
    uint64_t ruleForcedBits = 0;
    uint64_t ruleHiddenBits = 0;
    uint32_t ruleForcedVirtual = 0;
    uint32_t ruleHiddenVirtual = 0;
    // Source position of the `.Code_Option` item of each row and each virtual option (at R + index).
    ChipStatementPosition positions[kOptionIndexSize];
    // The row (R + virtual index, or R + 16 + auxiliary index) that a following `.Help` describes; -1 none.
    int currentOption = -1;
    // A `.Code_Option` item named no option since the chip selection (the option list was shown then).
    int unknownSeen = 0;
};

// The code-option state of the current chip: the option bits, the fixed bits and the shaping of the final word,
// and the tables. Every initialiser is the value after the chip reset.
struct ChipCodeOptions {
    uint64_t value = 0;           // the option bits
    uint32_t layout = 1;          // 0 one 8-bit option word, 1 one 16-bit word, 2 four words at the ROM end
    uint64_t defined = 0;         // bits set by `.Code_Option` items
    uint64_t sourceValue = 0;     // the value as the items left it
    uint64_t fixedHigh[kOptionBlockMax] = {};  // bits forced to 1, per block of 64 rows
    uint64_t fixedLow[kOptionBlockMax] = {};   // bits forced to 0
    // Shaping of the final word.
    uint64_t validMask = 0;       // all ones after the `OPTION` end line
    uint32_t andMask = 0xFFFF;
    uint32_t orMask = 0;
    uint32_t xorMask = 0;
    // Four groups of four; a byte: low nibble bit a, high nibble bit b. A group is read only while the one before
    // it is full, and filling a group's last byte clears the next group.
    uint8_t swapTable[16] = {};
    ChipOptionTables tables;
};
extern ChipCodeOptions g_CodeOptions;

// ---- post-assembly state ------------------------------------------------------------------------------------------
// The size figures that the post-assembly pass records for the size report, when it computes the EPROM checksum:
// the used size past the ROM size, the usable ROM size past the ROM size, and the usable ROM size past the used
// size (the voice ROM used, its size and what is free of it).
struct ChipSizeFigures {
    int32_t usedPastRom = 0;
    int32_t usablePastRom = 0;
    int32_t usablePastUsed = 0;
};

constexpr int kGreenEntryMax = 16;

// What the emitter, the post-assembly pass and the build commands leave for the checks, the report and the
// image. Each member has its own writer and moment of reset (the green-mode list may collect a whole project
// build), so the struct is never reset as a whole.
struct ChipPostAssembly {
    uint32_t usedSize = 0;        // the highest location reached (`@USED_SIZE`)
    ChipSizeFigures sizeFigures;
    int epmBuild = 0;             // 1 while the command that makes NAME.EPM runs its build
    uint32_t usedSizeAtPass = 0;  // usedSize when the post-assembly checks began
    uint32_t highestAtPass = 0;   // the highest-emitted mark then
    // The green-mode entries (`B0BSET 0CAh.4`) that the statement loop noted: the first 16 addresses, and how
    // many there were in all.
    uint32_t greenEntries[kGreenEntryMax] = {};
    uint32_t greenEntryCount = 0;
    int encryptedImage = 0;       // the chip's syntax file asks for an encrypted program file
};
extern ChipPostAssembly g_ChipPostAssembly;

// The chip-bound directives' state, which every chip selection starts afresh.
struct ChipBoundDirectives {
    int32_t fillWord = -1;        // the word that fills the free ROM; -1 none
    // The rolling-code reservation in the FFFF format: its flag and word count, read and cleared by the security
    // checksum.
    int rollingCodeReserved = 0;
    uint32_t rollingCodeWords = 0;
};
extern ChipBoundDirectives g_ChipBoundDirectives;

// ---- the chip reset ---------------------------------------------------------------------------------------------
// Starts every record that a chip selection starts afresh from its defaults: the attributes (ChipAttributeValues),
// the per-register tables, the code options and the chip-bound directives' state. What the selection keeps (the
// lasting attributes, the current chip's names, the post-assembly state, the code-option word) is left as it is.
void ChipResetSelectionState();
