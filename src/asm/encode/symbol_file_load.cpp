#include "asm/encode/symbol_file_load.h"

#include "asm/base/fixup_registry.h"
#include "asm/encode/ram_operand_kinds.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/message_box.h"

ChipSyntaxTables g_ChipSyntax;

namespace {

uint32_t NextGeneration()
{
    static uint32_t generation = 0;
    return ++generation;
}

}  // namespace

void ChipResetSyntaxTables()
{
    g_ChipSyntax = ChipSyntaxTables{};
    g_ChipSyntax.charEntries.fill(-1);
    g_ChipSyntax.generation = NextGeneration();
}

namespace {

// Which names become instruction names: all but the names of the I/O lists that no statement uses as a token.
// Those stay in the name table alone, for the disassembler and the debugger: the chip description declares the
// same registers and bits with EQU, and a symbol of kind 19 under such a name would turn the declaration, and
// every operand that names the register, into a statement of the syntax table.
std::vector<bool> NamesToDefine(const BolImage& image)
{
    std::vector<bool> define(image.names.size(), true);
    const size_t ioNames = static_cast<size_t>(image.ioRegisterCount) + image.ioBitCount;
    for (size_t i = 0; i < ioNames && i < define.size(); ++i)
        define[i] = i < image.namesInPatterns.size() && image.namesInPatterns[i];
    return define;
}

// Installs a read image, or shows why it could not be read. Returns 1 when installed.
int Install(BolReadResult result, BolImage& image)
{
    switch (result) {
    case BolReadResult::Ok:
        break;
    case BolReadResult::Missing:
        AppMessageBox("Can't find the symbol file !!!", kMbOk | kMbIconQuestion);
        return 0;
    case BolReadResult::OldVersion:
        AppMessageBox("The symbol is not the newer version, please update it !!!", kMbOk | kMbIconQuestion);
        return 0;
    case BolReadResult::Damaged:
        AppMessageBox("The symbol file is damaged !!!", kMbOk | kMbIconQuestion);
        return 0;
    }

    // Room for the code table and one symbol record per name, so that a full pool stops the load before any of
    // it is installed.
    const std::vector<bool> isSymbol = NamesToDefine(image);
    size_t need = image.codes.size() * 2 + 8;
    for (size_t i = 0; i < image.names.size(); ++i)
        if (isSymbol[i])
            need += SymbolRecord::kHeaderSize + image.names[i].text.size() + 1 + 4;
    if (!ImgImageReady() || need > AsmPoolRoom()) {
        AsmPoolOverflow();
        return 0;
    }
    uint8_t* codes = AsmPoolAlloc(image.codes.size() * 2);
    if (!codes)
        return 0;
    for (size_t i = 0; i < image.codes.size(); ++i) {
        codes[2 * i] = static_cast<uint8_t>(image.codes[i] & 0xFF);
        codes[2 * i + 1] = static_cast<uint8_t>(image.codes[i] >> 8);
    }
    ChipSyntaxTables tables;
    tables.codeTable = AsmPoolOffset(codes);
    tables.codeCount = static_cast<uint32_t>(image.codes.size());
    int encrypted = 0;
    for (size_t i = 0; i < image.names.size(); ++i) {
        const BolName& name = image.names[i];
        tables.names.push_back(name.text);
        if (!encrypted && name.text.compare(0, 3, "...") == 0)
            encrypted = 1;
        if (!isSymbol[i]) {
            tables.nameSymbols.push_back(kNameWithoutSymbol);
            continue;
        }
        SymbolRecord* symbol = AsmDefineSymbol(name.text.c_str());
        if (!symbol) {
            ChipResetSyntaxTables();
            return 0;
        }
        symbol->kind = kSymAlias;
        symbol->value = static_cast<int32_t>(tables.codeTable + 2 * name.codeIndex);
        symbol->position = static_cast<uint32_t>(name.syntaxEntry);
        tables.nameSymbols.push_back(AsmSymbolOffset(symbol));
    }

    static_cast<BolSyntaxTables&>(tables) = std::move(static_cast<BolSyntaxTables&>(image));
    tables.loaded = true;
    tables.generation = NextGeneration();
    g_ChipSyntax = std::move(tables);

    AsmResetAttributeSuffixes();
    for (size_t i = 0; i < image.suffixes.size(); ++i)
        k_AttributeSuffixes[i] = image.suffixes[i];
    g_ChipPostAssembly.encryptedImage = encrypted;
    ChipInstallRamAttributeRoutines(image.firstRamAttributeKind);
    return 1;
}

}  // namespace

int ChipLoadBolFile(const std::string& path)
{
    g_ChipPostAssembly.encryptedImage = 0;
    ChipResetSyntaxTables();
    BolImage image;
    return Install(ChipReadBolFile(path, image), image);
}

int ChipLoadBolBytes(const std::string& bytes)
{
    g_ChipPostAssembly.encryptedImage = 0;
    ChipResetSyntaxTables();
    BolImage image;
    return Install(ChipReadBolBytes(bytes, image), image);
}
