#include "chip/chip_record.h"

#include "chip/register_model.h"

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
// Not constinit: these hold std::string, which has no constant default constructor under every compiler.
CurrentChip g_CurrentChip;
ChipAttributeValues g_ChipAttributes;
ChipLastingAttributes g_ChipLastingAttributes;
uint16_t g_CodeOptionWord = 0;
constinit ChipCodeOptions g_CodeOptions;
constinit ChipPostAssembly g_ChipPostAssembly;
constinit ChipBoundDirectives g_ChipBoundDirectives;

int ChipOptionRowCount()
{
    if (!ChipAttributes::NEW_CODEOPTION)
        return 64;
    return ChipAttributes::SmallCore ? 1024 : 256;
}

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

// ---- the chip reset -----------------------------------------------------------------------------------------

void ChipResetSelectionState()
{
    g_ChipAttributes = ChipAttributeValues{};
    ChipClearRegisterMasks();
    g_CodeOptions = ChipCodeOptions{};
    g_ChipBoundDirectives = ChipBoundDirectives{};
}
