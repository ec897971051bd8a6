#include "asm/pass/chip_select.h"


#include <algorithm>
#include <cstdio>
#include <cstring>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/chipbound/chip_attributes.h"
#include "asm/chipbound/chip_directive.h"
#include "asm/front/keyword_tables.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/encode/symbol_file_load.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_record.h"
#include "chip/description_files.h"
#include "chip/program_image.h"
#include "chip/register_model.h"
#include "chip/sym_loader.h"
#include "platform/ascii.h"
#include "platform/memory_pages.h"
#include "platform/paths.h"

ChipSelectHooks g_ChipSelectHooks;

namespace {

using namespace ChipAttributes;

constexpr int kFamilyDescription = 38;  // a chip loaded from its description file
constexpr int kFamilyPic = 39;          // after CHIP name, PIC

// The chip whose user RAM above bank 0 starts 26 bytes further up.
constexpr const char* kShiftedRamChip = "QL3P70L86";

// Every failure of a selection ends the assembly (Stop).
using ChipDirective::DefineValueSymbol;
using ChipDirective::RunHandler;
using ChipDirective::Stop;
using ChipDirective::TokenIsComma;

// The name that the current token stands for, or nothing when it is a number or a character.
bool TokenName(std::string& name)
{
    const int kind = g_Tok.token.Kind();
    if (kind == kTokNumber || kind == kTokOperator || kind == kTokChar || !g_NameStart)
        return false;
    name = g_NameStart;
    return !name.empty();
}

// The next chip of the `@SEARCH_ALL_CHIP` walk: one file per build, in directory order, back to the first after
// the last.
std::string NextSearchAllChip()
{
    g_AsmRequest.runFlags |= kBuildRunSearchAllChip;
    const std::vector<std::string> files = ChipListDescriptionFiles();
    // Without a chip file there is nothing to select: the walk would read past an empty list.
    if (files.empty())
        Stop(msg::Chip_Fail);
    // The folder may have lost files since the last build.
    size_t index = static_cast<size_t>(std::max(g_CurrentChip.searchAllIndex, 0));
    if (index >= files.size())
        index = 0;
    const std::string& file = files[index];
    ++index;
    if (index >= files.size())
        index = 0;
    g_CurrentChip.searchAllIndex = static_cast<int>(index);
    DefineValueSymbol(kSearchAllChipName, static_cast<uint32_t>(index));
    return file.substr(0, file.size() - 4);
}

// Restores what the description load changes for its duration.
struct LoadScope {
    int savedListState = g_Listing.state;
    uint32_t savedLine = g_Reader.curLine;
    uint32_t savedFile = g_Reader.curFile;
    LoadScope()
    {
        g_CurrentChip.loadingChipInc = 1;
        if (g_Listing.state != 0)
            g_Listing.state = 1;  // the description is not listed
    }
    ~LoadScope()
    {
        g_CurrentChip.loadingChipInc = 0;
        g_Listing.state = savedListState;
        g_Reader.curLine = savedLine;
        g_Reader.curFile = savedFile;
    }
};

void SelectChip(int fromBuild)
{
    std::string name;
    if (fromBuild) {
        // The build driver puts the name down itself.
        if (g_NameStart)
            name = g_NameStart;
        if (name.empty())
            Stop(msg::Chip_Fail);
    } else if (!TokenName(name)) {
        Stop(msg::Chip_Fail);
    }

    ChipResetAttributes();
    ChipResetSyntaxTables();  // the description loads the new chip's instruction set
    if (AsmNameEquals(name.c_str(), kSearchAllChipName))
        name = NextSearchAllChip();
    if (!ChipLoadDescription(name))
        Stop(msg::Chip_Fail);

    if (fromBuild == 0) {
        AsmNextToken();
        if (TokenIsComma())
            AsmNextToken();
        if (!AsmTokenIsLineEnd()) {
            std::string word;
            if (!TokenName(word) || !AsmNameEquals(word.c_str(), "PIC"))
                Stop(msg::Chip_Format);
            g_ChipRecord.familyIndex = kFamilyPic;
            AsmNextToken();
            if (!AsmTokenIsLineEnd())
                Stop(msg::Chip_Fail);
        }
    }

    g_CurrentChip.targetFileName = AppPathFileName(g_AsmRequest.targetPath);
    if (g_ChipSelectHooks.checkLcdModel)
        g_ChipSelectHooks.checkLcdModel(g_CurrentChip.targetFileName, g_CurrentChip.name);
    RamSizeAsGiven = RamSize;
    if (RamSize > 128)
        RamSize += 128;  // user RAM above bank 0 skips the system-register page 0x80-0xFF
    if (AsmNameEquals(g_CurrentChip.name.c_str(), kShiftedRamChip))
        RamSize += 26;

    ImgClearImage(g_ChipRecord.codeSize);
    const uint32_t romWords = std::min<uint32_t>(g_ChipRecord.romSize, kCodeAddressCount);
    if (g_CodeWords) {
        AppPrefaultPages(g_CodeWords, romWords * sizeof(uint16_t));  // in one step rather than a fault a page
        std::memset(g_CodeWords, 0, romWords * sizeof(uint16_t));
    }
    ChipApplySelection();
}

}  // namespace

// ---- description files ------------------------------------------------------------------------------------------

int ChipLoadDescription(const std::string& chipName)
{
    const std::string path = ChipFindDescriptionFile(chipName);
    if (path.empty())
        return 0;
    g_CurrentChip.name = AsciiUpper(chipName);
    g_ChipRecord.familyIndex = kFamilyDescription;
    g_ChipAttributes.assemblyLineState = 0;
    {
        LoadScope scope;
        AsmAssembleFile(path.c_str(), kPassInternal);
    }
    if (g_ChipSelectHooks.readRegisterMasks)
        g_ChipSelectHooks.readRegisterMasks();
    return 1;
}

void ChipApplyIncRegisterMasks()
{
    const int failed = ChipCompleteRegisterMasks();
    if (failed < 0)
        return;
    char text[48];
    std::snprintf(text, sizeof text, ".INC fail at RAM 0x%X", static_cast<unsigned>(0x80 + failed));
    AsmWriteErrFileLine(0, 0, text, kSeverityError);
    AsmOutputLine(AsmSourcePath(0).c_str(), 0, text, kSeverityError);
    g_Report.asmOutputValid = 0;
    g_Report.asmPassDone = 1;
    AsmJumpToRecovery(msg::Error_Return);
}

int SimLoadIncRegisterMasks(const std::string& chipName)
{
    // The selection's description load runs the mask step itself when it is wired to it.
    const bool hooked = g_ChipSelectHooks.readRegisterMasks == &ChipApplyIncRegisterMasks;
    if (!ChipLoadDescription(chipName))
        return 0;
    if (!hooked)
        ChipApplyIncRegisterMasks();
    return 1;
}

// ---- selection ----------------------------------------------------------------------------------------------------

void ChipHandleChipDirective()
{
    RunHandler([] {
        if (g_ChipRecord.familyIndex != 0)
            Stop(msg::Chip_Redefined);
        g_CurrentChip.statementPos.line = g_Reader.curLine;
        g_CurrentChip.statementPos.file = g_Reader.curFile;
        AsmNextToken();
        SelectChip(0);
    });
}

void ChipSelect(int fromBuild)
{
    RunHandler([fromBuild] { SelectChip(fromBuild); });
}

void ChipApplySelection()
{
    g_ChipRecord.codeSize = std::min(g_ChipRecord.codeSize, g_ChipRecord.romSize);
    if (g_ChipSelectHooks.setupRegisterModel)
        g_ChipSelectHooks.setupRegisterModel(g_ChipRecord);
    if (g_ChipSelectHooks.installChipKeywords)
        g_ChipSelectHooks.installChipKeywords(g_ChipRecord.familyIndex);
    if (SymbolRecord* s = AsmFindSymbolOfKind(kChipNameSymbol, kSymTextEqu))
        if (g_ChipSelectHooks.defineTextMacro)
            g_ChipSelectHooks.defineTextMacro(s, g_CurrentChip.name.c_str());
}

void ChipResetAttributes()
{
    ChipResetSelectionState();
    if (!g_AsmRequest.projectOpen || g_AsmRequest.freshGreenEntries) {
        g_AsmRequest.freshGreenEntries = 0;
        if (g_ChipSelectHooks.resetGreenEntries)
            g_ChipSelectHooks.resetGreenEntries();
    }
}
