#include "chip/chip_record.h"

#include <memory>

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

namespace {
// Gives `state` its initial value where it lies. Assigning a fresh temporary would first build the record on the
// stack: the code-option tables alone are tens of kilobytes, and the stack pages they reach are met one page
// fault at a time.
template <class T>
void ResetInPlace(T& state)
{
    std::destroy_at(&state);
    std::construct_at(&state);
}
}  // namespace

void ChipResetSelectionState()
{
    ResetInPlace(g_ChipAttributes);
    ChipClearRegisterMasks();
    ResetInPlace(g_CodeOptions);
    g_ChipBoundDirectives = ChipBoundDirectives{};
}
