#include "chip/chip_record.h"

#include <cstring>

void ChipRecord::InitHead(int32_t family, uint32_t rom, uint32_t code, uint32_t third)
{
    romSize = rom;
    codeSize = code;
    thirdSize = third;
    familyIndex = family;
    rootFamilyIndex = 0;
    for (uint32_t& w : reserved)
        w = 0;
}

void ChipRecord::Clear()
{
    InitHead(0, 0, 0, 0);
    testCodeName = "";
    lastWord = 0;
}

ChipRecord g_ChipRecord;

std::string g_ChipName;
std::string g_ChipTestCodeName;
std::string g_TargetFileName;
ChipStatementPosition g_ChipStatementPos;
int g_SearchAllIndex = 0;
int g_AssemblyLineState = 1;
int g_LoadingChipInc = 0;

namespace ChipAttributes {

uint32_t IncVersion = 0;
uint32_t RamSize = 0;
uint32_t RamSizeAsGiven = 0;
uint32_t RomSize = 0;
uint32_t UserRomSize = 0;
uint32_t TestStart = 0;
uint32_t OtpBodySize = 0;
uint32_t OtpTestSize = 0;
uint32_t PgmType = 1;
uint32_t AsmFormat = 1;
int32_t ChipId = 0;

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

int32_t InfoBlockSize = 0;
uint32_t LongRomSize = 0;
uint32_t SmallCore = 0;
int32_t PortPins[8] = {};
uint32_t LcdSize = 0;
int32_t LcdBits = 0;
int32_t HasLcd = 0;
uint32_t LcdStart = 0;
int32_t LcdStartGiven = 0;
int32_t UsbFifoSize[2] = {};
int32_t UsbFifoStart[2] = {};
int32_t UsbFifoGiven = 0;
uint16_t MaskTestCode[4] = {};
UnblankRange UnblankRanges[4] = {};
std::string OutputName;
std::string SymbolSetName;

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

int32_t OtpDwRule = 0;
int32_t AfImmediateCheck = 1;
int32_t JumpTableNext = -1;
int32_t StackLevels = 8;
int32_t SpecialChipFlag = 0;

}  // namespace ChipAttributes

std::string g_BitFilePath;
int g_IceChipModel = 0;

uint64_t g_CodeOptionValue = 0;
uint32_t g_OptionLayout = 1;
uint16_t g_CodeOptionWord = 0;

int g_OptionUnknownSeen = 0;
uint32_t g_UsedSize = 0;
ChipSizeFigures g_SizeFigures;
int g_EpmBuild = 0;
int32_t g_FillWord = -1;
uint32_t g_UsedSizeAtPass = 0;
uint32_t g_HighestAtPass = 0;
uint32_t g_GreenEntries[kGreenEntryMax] = {};
uint32_t g_GreenEntryCount = 0;
int g_RollingCodeReserved = 0;
uint32_t g_RollingCodeWords = 0;
int g_EncryptedImage = 0;

int ChipOptionRowCount()
{
    if (!ChipAttributes::NEW_CODEOPTION)
        return 64;
    return ChipAttributes::SmallCore ? 1024 : 256;
}

OptionNameList g_CodeOptionNames[kOptionRowsMax];
OptionNameList g_VirtualOptionNames[kVirtualOptionMax];
int g_VirtualOptionCount = 0;
uint8_t g_VirtualOptionValue[kVirtualOptionMax] = {};
uint8_t g_VirtualOptionSourceValue[kVirtualOptionMax] = {};
uint32_t g_VirtualOptionDefined = 0;
OptionNameList g_OptionAuxLists[kOptionAuxListMax];
int g_OptionAuxCount = 0;
uint8_t g_OptionHelpIndex[kOptionIndexSize];
uint8_t g_OptionDisplayIndex[kOptionIndexSize];
uint64_t g_CodeOptionDefined = 0;
uint64_t g_OptionSourceValue = 0;
uint64_t g_OptionFixedHigh[kOptionBlockMax] = {};
uint64_t g_OptionFixedLow[kOptionBlockMax] = {};
uint64_t g_HiddenOptionRows[kOptionBlockMax] = {};
uint64_t g_RuleForcedBits = 0;
uint64_t g_RuleHiddenBits = 0;
uint32_t g_RuleForcedVirtual = 0;
uint32_t g_RuleHiddenVirtual = 0;
ChipStatementPosition g_OptionPositions[kOptionIndexSize];
int g_CurrentOption = -1;
uint64_t g_OptionValidMask = 0;
uint32_t g_OptionAndMask = 0xFFFF;
uint32_t g_OptionOrMask = 0;
uint32_t g_OptionXorMask = 0;
uint8_t g_OptionSwapTable[16] = {};

// ---- code-option helpers ------------------------------------------------------------------------------------

int ChipPaddedValueCount(int count)
{
    if (count <= 0 || count > kOptionValueMax)
        return 0;
    int padded = 2;
    while (padded < count)
        padded *= 2;
    return padded;
}

int ChipFieldWidth(int paddedCount)
{
    int width = 0;
    while ((1 << width) < paddedCount)
        ++width;
    return width;
}

void ChipResetOptionTables()
{
    g_CurrentOption = -1;
    g_OptionUnknownSeen = 0;
    g_RuleForcedBits = g_RuleHiddenBits = 0;
    g_RuleForcedVirtual = g_RuleHiddenVirtual = 0;
    for (uint64_t& rows : g_HiddenOptionRows)
        rows = 0;
    g_OptionAuxCount = 0;
    g_VirtualOptionCount = 0;
    g_VirtualOptionDefined = 0;
    for (OptionNameList& list : g_CodeOptionNames)
        list.clear();
    for (OptionNameList& list : g_OptionAuxLists)
        list.clear();
    for (OptionNameList& list : g_VirtualOptionNames)
        list.clear();
    std::memset(g_OptionHelpIndex, kNoOptionList, sizeof g_OptionHelpIndex);
    std::memset(g_OptionDisplayIndex, kNoOptionList, sizeof g_OptionDisplayIndex);
    std::memset(g_VirtualOptionValue, 0, sizeof g_VirtualOptionValue);
    std::memset(g_VirtualOptionSourceValue, 0, sizeof g_VirtualOptionSourceValue);
    for (ChipStatementPosition& p : g_OptionPositions)
        p = ChipStatementPosition{};
}
