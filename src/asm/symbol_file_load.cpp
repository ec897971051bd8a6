#include "asm/symbol_file_load.h"

#include <algorithm>

#include "asm/fixup_registry.h"
#include "asm/ram_operand_kinds.h"
#include "asm/string_pool.h"
#include "asm/symbols.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/message_box.h"

ChipSyntaxTables g_ChipSyntax;

void ChipResetSyntaxTables()
{
    g_ChipSyntax = ChipSyntaxTables{};
    g_ChipSyntax.charEntries.fill(-1);
}

namespace {

// Which names of the I/O lists become instruction names. A register or bit name serves the statement assembler
// only as a token of a pattern: when it begins a statement or a match record's class range holds one of its
// codes. Otherwise it is kept in the name table alone, for the disassembler and the debugger: the chip description
// declares the same register with EQU, and a symbol of kind 19 under that name would turn the declaration, and
// every operand that names the register, into a statement of the syntax table.
std::vector<bool> NamesToDefine(const BolImage& image)
{
    std::vector<bool> define(image.names.size(), true);
    const size_t ioNames = std::min(static_cast<size_t>(image.ioRegisterCount) + image.ioBitCount,
                                    image.names.size());
    if (ioNames == 0)
        return define;
    // The codes that some match record of the syntax graph accepts, as a difference array over the 16-bit classes.
    // The graph is walked from its entries, so that the untyped records in the same array (instruction words,
    // ranges, rules) are never read as match records.
    std::vector<int32_t> cover(0x10001, 0);
    std::vector<bool> seen(image.records.size(), false);
    std::vector<uint32_t> pending;
    auto visit = [&](int64_t index) {
        if (index > 0 && static_cast<size_t>(index) < seen.size() && !seen[static_cast<size_t>(index)]) {
            seen[static_cast<size_t>(index)] = true;
            pending.push_back(static_cast<uint32_t>(index));
        }
    };
    for (const BolName& name : image.names)
        visit(name.syntaxEntry);
    for (int32_t entry : image.charEntries)
        visit(entry);
    for (int32_t entry : image.ramEntries)
        visit(entry);
    while (!pending.empty()) {
        const SyntaxRecord& record = image.records[pending.back()];
        pending.pop_back();
        const uint32_t lo = record.Key() & 0xFFFFu, hi = record.Key() >> 16;
        switch (record.Type()) {
        case kRecMatch:
            visit(record.Next());
            if (record.Key() == kSymLineEndKey)
                break;  // its child is the statement's first instruction record
            if (!record.IsEmpty() && lo <= hi) {
                ++cover[lo];
                --cover[hi + 1];
            }
            visit(record.Child());
            break;
        case kRecCall:
        case kRecAlternative:
            visit(record.Key());
            visit(record.Child());
            visit(record.Next());
            break;
        case kRecRange:
        case kRecOperand:
        case kRecRamWord:
            visit(record.Child());
            visit(record.Next());
            break;
        default:
            break;  // an alternative's end: its child and next hold value positions
        }
    }
    for (size_t c = 1; c < cover.size(); ++c)
        cover[c] += cover[c - 1];
    for (size_t i = 0; i < ioNames; ++i) {
        const BolName& name = image.names[i];
        bool matched = name.syntaxEntry >= 0;
        for (size_t k = name.codeIndex; !matched && k < image.codes.size() && image.codes[k] != 0; ++k)
            matched = cover[image.codes[k]] > 0;
        define[i] = matched;
    }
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
    g_ChipSyntax = std::move(tables);

    AsmResetAttributeSuffixes();
    for (size_t i = 0; i < image.suffixes.size(); ++i)
        k_AttributeSuffixes[i] = image.suffixes[i];
    g_EncryptedImage = encrypted;
    ChipInstallRamAttributeRoutines(image.firstRamAttributeKind);
    return 1;
}

}  // namespace

int ChipLoadBolFile(const std::string& path)
{
    g_EncryptedImage = 0;
    ChipResetSyntaxTables();
    BolImage image;
    return Install(ChipReadBolFile(path, image), image);
}

int ChipLoadBolBytes(const std::string& bytes)
{
    g_EncryptedImage = 0;
    ChipResetSyntaxTables();
    BolImage image;
    return Install(ChipReadBolBytes(bytes, image), image);
}
