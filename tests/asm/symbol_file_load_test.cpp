// The .BOL loader: it reads back exactly what the compiler wrote into the symbol table and the syntax tables, and
// it refuses a truncated or corrupted file with a message instead of reading past its end or trusting an index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "asm/encode/ram_operand_kinds.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/encode/symbol_file_load.h"
#include "asm/symbol_table_fixture.h"
#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "chip/ram_attribute_kinds.h"
#include "chip/sym_compiler.h"
#include "chip/sym_loader.h"
#include "chip/sym_test_support.h"
#include "platform/paths.h"
#include "support/asm_fixture.h"

namespace fs = std::filesystem;
using symtest::kSmallSym;
using symtest::MessageRecorder;

namespace {

// A symbol file that uses every part of the layout: suffix rows, I/O registers and bits, a group, a range, the
// three kinds of composite item, statements entered by a name, a group, a character and a variable.
const char* const kRichSym =
    "[FUNC_$]\n"
    "H = AA, 8, 0xFF\n"
    "L = LC, 0, 0xFF\n"
    "[IO_LIST]\n"
    "PFLAG, , RBANK\n"
    "[IOBIT_LIST]\n"
    "FZ = PFLAG.0\n"
    "FC = PFLAG.2\n"
    "BANK = RBANK.0 ~ 1\n"
    "[NAME]\n"
    "COND : Z ; NZ ; ; C\n"
    "N : 1 ~ 8\n"
    "IDX : [ N ] #: 40 $1:0\n"
    "SIGN : + ; - ; + +\n"
    "ANY : IDX || SIGN\n"
    "[SYNTAX]\n"
    "MOV A , # CONST #: DW 2D00 $1:0\n"
    "MOV A , BX_RD #: DW 1E00 $1:0\n"
    "COND ANY #: DW 1000 $1:8 $2:0 => PCL_LIMIT => NO_BTS1\n"
    "Z A #: DW 7\n"
    "+ IO_LIST #: DW 100 $1:0\n"
    "RAM_BYTE = CONST #: DD 3000000 $1:16 $2:0\n"
    "LONG CONST , CONST #: DW 2D00 $1:0 \\\n"
    "  #: DW 2F00 $2:0\n";

// Compiles the text and hands back the image, checking that it worked and showed no message. The
// checks are EXPECT and not ASSERT because ASSERT can only leave a void function, so after a
// failed compile the caller goes on with whatever the image holds.
BolImage CompileOk(const char* text)
{
    // Stands before the compile so that a message box shown during it lands in recorder.texts.
    MessageRecorder recorder;
    BolImage image;
    EXPECT_TRUE(ChipCompileSymText(text, image));
    EXPECT_EQ(recorder.texts, std::vector<std::string>{});
    return image;
}

// The loader writes to globals: the syntax tables, the suffix rows, the symbol table and the
// encrypted-image flag. The fixture puts them back to a known state around each test, so that one
// test's load can't satisfy another test's checks.
class SymLoaderTest : public symtest::SymbolTableFixture {
protected:
    // The base fixture goes first, then the chip state is put on top of it. TearDown undoes this
    // in the opposite order.
    void SetUp() override
    {
        SymbolTableFixture::SetUp();
        ChipResetSyntaxTables();
        AsmResetAttributeSuffixes();
        g_ChipPostAssembly.encryptedImage = 0;
        // Compared with the image's kind in ExpectLoadedAs, so it starts from -1 and not from a
        // value that an earlier load left.
        g_RamAttributeFirstKind = -1;
        ChipAttributes::SmallCore = 0;
        ChipAttributes::LongRomSize = 0;
    }
    void TearDown() override
    {
        ChipResetSyntaxTables();
        AsmResetAttributeSuffixes();
        g_ChipPostAssembly.encryptedImage = 0;
        SymbolTableFixture::TearDown();
    }

    // The file goes to the test's temporary directory. With the default name a second call
    // overwrites the first file, which suits tests that load several versions in a row.
    std::string WriteBol(const std::string& bytes, const char* name = "CHIP.BOL")
    {
        const std::string path = tempDir + "/" + name;
        WriteFileBytes(path, bytes);
        return path;
    }

    // Loads the bytes; returns the loader's result and the message boxes it showed.
    int Load(const std::string& bytes, std::vector<std::string>* messages = nullptr)
    {
        const std::string path = WriteBol(bytes);
        MessageRecorder recorder;
        // The recorder lives only for this call, so messages from the compile or from an earlier
        // load don't mix in. The caller's vector is replaced, not appended to, so a loop can reuse
        // it.
        const int result = ChipLoadBolFile(path);
        if (messages)
            *messages = recorder.texts;
        return result;
    }

    // Compares the global tables with the image that the file was written from. An ASSERT in here
    // ends only this helper; the calling test goes on with its next line.
    void ExpectLoadedAs(const BolImage& image)
    {
        ASSERT_TRUE(g_ChipSyntax.loaded);
        EXPECT_EQ(g_ChipSyntax.records, image.records);
        EXPECT_EQ(g_ChipSyntax.ramEntries, image.ramEntries);
        EXPECT_EQ(g_ChipSyntax.charEntries, image.charEntries);
        EXPECT_EQ(g_ChipSyntax.blob, image.blob);
        EXPECT_EQ(g_ChipSyntax.ioRegisterCount, image.ioRegisterCount);
        EXPECT_EQ(g_ChipSyntax.ioBitCount, image.ioBitCount);
        EXPECT_EQ(g_ChipSyntax.ioBitOffset, image.ioBitOffset);
        EXPECT_EQ(g_ChipSyntax.codeCount, image.codes.size());
        // The loop below indexes both vectors by i, so a wrong size has to stop here instead of
        // running past an end.
        ASSERT_EQ(g_ChipSyntax.names.size(), image.names.size());
        ASSERT_EQ(g_ChipSyntax.nameSymbols.size(), image.names.size());
        for (size_t i = 0; i < image.names.size(); ++i) {
            SCOPED_TRACE(image.names[i].text);
            EXPECT_EQ(g_ChipSyntax.names[i], image.names[i].text);
            // The image keeps the I/O registers first, then the bits, then the other names. With 3
            // registers and 2 bits only the indexes 0 to 4 may lack a symbol; a name at index 5 or
            // later has to have one.
            if (g_ChipSyntax.nameSymbols[i] == kNameWithoutSymbol) {
                // Only a name of the I/O lists stays out of the symbol table.
                EXPECT_LT(i, static_cast<size_t>(image.ioRegisterCount) + image.ioBitCount);
                EXPECT_EQ(AsmFindSymbolOfKind(image.names[i].text.c_str(), kSymAlias), nullptr);
                continue;
            }
            // From here on the name has a symbol. It is reached through the stored index first;
            // the lookup by text is checked at the end.
            const SymbolRecord* s = AsmSymbolAt(g_ChipSyntax.nameSymbols[i]);
            ASSERT_NE(s, nullptr);
            EXPECT_STREQ(s->GetName(), image.names[i].text.c_str());
            EXPECT_EQ(s->kind, kSymAlias);
            // For an alias the position field carries the name's entry in the syntax records, not
            // a place in a source text.
            EXPECT_EQ(s->position, static_cast<uint32_t>(image.names[i].syntaxEntry));
            // The value is the pool offset of the name's code run.
            const uint8_t* run = AsmPoolPtr(static_cast<uint32_t>(s->value));
            ASSERT_NE(run, nullptr);
            // The run lies in the pool as 16-bit codes, low byte first. With codeIndex 4, the step
            // k = 5 reads the bytes 2 and 3 of the run. The loop has no other bound than the zero
            // code, which is itself compared before the break, so the image's run must end in
            // zero.
            for (uint32_t k = image.names[i].codeIndex;; ++k) {
                const uint16_t code = static_cast<uint16_t>(run[2 * (k - image.names[i].codeIndex)] |
                                                            run[2 * (k - image.names[i].codeIndex) + 1] << 8);
                EXPECT_EQ(code, image.codes[k]);
                if (image.codes[k] == 0)
                    break;
            }
            // Looking the name up has to give this very record. Another alias of the same name
            // standing in front of it would be found here.
            EXPECT_EQ(AsmFindSymbolOfKind(image.names[i].text.c_str(), kSymAlias), s);
        }
        for (size_t r = 0; r < image.suffixes.size(); ++r) {
            EXPECT_EQ(k_AttributeSuffixes[r].letter, image.suffixes[r].letter);
            EXPECT_EQ(k_AttributeSuffixes[r].shift, image.suffixes[r].shift);
            EXPECT_EQ(k_AttributeSuffixes[r].flags, image.suffixes[r].flags);
            EXPECT_EQ(k_AttributeSuffixes[r].mask, image.suffixes[r].mask);
        }
        // A row with letter 0 ends the suffix table. After the two rows H and L of the rich file,
        // row 2 must hold it, or rows of an earlier load would still count.
        EXPECT_EQ(k_AttributeSuffixes[image.suffixes.size()].letter, 0);
        EXPECT_EQ(g_RamAttributeFirstKind, image.firstRamAttributeKind);
    }
};

// ---- reading back --------------------------------------------------------------------------------------------------

TEST_F(SymLoaderTest, ReadsBackWhatTheCompilerWrote)
{
    const BolImage image = CompileOk(kRichSym);
    BolImage parsed;
    std::string why;
    // The parser is tried alone first, so a fault in reading the bytes shows up with its reason
    // before the loader's work on the global tables comes into play.
    ASSERT_TRUE(ChipParseBolImage(ChipSerializeBolImage(image), parsed, &why)) << why;
    EXPECT_EQ(parsed.codes, image.codes);
    EXPECT_EQ(parsed.names, image.names);
    EXPECT_EQ(parsed.records, image.records);
    EXPECT_EQ(parsed.blob, image.blob);

    std::vector<std::string> messages;
    ASSERT_EQ(Load(ChipSerializeBolImage(image), &messages), 1);
    EXPECT_EQ(messages, std::vector<std::string>{});
    ExpectLoadedAs(image);
    EXPECT_EQ(g_ChipPostAssembly.encryptedImage, 0);
    // The statement entries the compiler made are in the loaded tables.
    EXPECT_GT(g_ChipSyntax.charEntries['+'], 0);
    // Filled by the statement that begins with RAM_BYTE. Such a statement has no leading name or
    // character to be entered by, so it needs an entry by RAM kind.
    EXPECT_GT(g_ChipSyntax.ramEntries[0], 0);
    EXPECT_EQ(g_ChipSyntax.ramEntries.size(), 6u);
    // The registers are tokens of the statement "+ IO_LIST"; no pattern names the bits or their group.
    for (const char* name : {"PFLAG", "RBANK"})
        EXPECT_NE(AsmFindSymbolOfKind(name, kSymAlias), nullptr) << name;
    for (const char* name : {"FZ", "FC", "BANK"})
        EXPECT_EQ(AsmFindSymbolOfKind(name, kSymAlias), nullptr) << name;
}

TEST_F(SymLoaderTest, IoNamesBecomeInstructionNamesOnlyWhereAPatternMatchesThem)
{
    // P1 is a word of a pattern, P2 begins a statement, FB is a member of a [NAME] group; P0 and FA are only
    // listed, for the disassembler: they stay in the name table and leave the symbol table to the chip
    // description's register declarations.
    const BolImage image = CompileOk("[IO_LIST]\n"
                                     "P0, P1, P2\n"
                                     "[IOBIT_LIST]\n"
                                     "FA = P0.1\n"
                                     "FB = P1.2\n"
                                     "[NAME]\n"
                                     "FLAGS : FB ; FX\n"
                                     "[SYNTAX]\n"
                                     "CLR P1 #: DW 100\n"
                                     "P2 #: DW 200\n"
                                     "TST FLAGS #: DW 300 $1:0\n");
    // The load must succeed even though P0 and FA get no symbol: being left out is a normal
    // result, marked by kNameWithoutSymbol, and not an error.
    ASSERT_EQ(Load(ChipSerializeBolImage(image)), 1);
    ExpectLoadedAs(image);
    for (const char* name : {"P1", "P2", "FB", "CLR", "TST", "FX"})
        EXPECT_NE(AsmFindSymbolOfKind(name, kSymAlias), nullptr) << name;
    for (const char* name : {"P0", "FA"}) {
        EXPECT_EQ(AsmFindSymbolOfKind(name, kSymAlias), nullptr) << name;
        EXPECT_NE(std::find(g_ChipSyntax.names.begin(), g_ChipSyntax.names.end(), name), g_ChipSyntax.names.end());
    }
}

TEST_F(SymLoaderTest, ShippedSymbolFilesCompileAndLoad)
{
    for (const char* chip : {"QL3P7077", "QL3P7688"}) {
        SCOPED_TRACE(chip);
        const std::string sym = tempDir + "/" + chip + ".SYM";
        // The .SYM file is copied because the compiler writes its .BOL beside the source; this way
        // the shipped data directory stays untouched.
        WriteFileBytes(sym, ReadFileBytes(fs::path(K7_DATA_DIR) / "SYMBOL" / (std::string(chip) + ".SYM")));
        MessageRecorder recorder;
        std::string compiled;
        ASSERT_EQ(ChipCompileSymFile(sym, &compiled), 1);
        // The bytes handed back through the pointer and the bytes on disk must be the same, since
        // the load below reads only the file.
        EXPECT_EQ(ReadFileBytes(AppPathWithExt(sym, ".BOL")), compiled);
        ASSERT_EQ(ChipLoadBolFile(AppPathWithExt(sym, ".BOL")), 1);
        EXPECT_EQ(recorder.texts, std::vector<std::string>{});
        const SymbolRecord* mov = AsmFindSymbolOfKind("MOV", kSymAlias);
        ASSERT_NE(mov, nullptr);
        // The position is used as an index into the records, so it must lie within the tables of
        // the chip loaded last.
        EXPECT_LT(mov->position, g_ChipSyntax.records.size());
        // The names are matched without regard to case, as every symbol is.
        EXPECT_EQ(AsmFindSymbolOfKind("b0bts1", kSymAlias), AsmFindSymbolOfKind("B0BTS1", kSymAlias));
        // The comparison above would also hold if both lookups found nothing; this check rules
        // that out.
        EXPECT_NE(AsmFindSymbolOfKind("B0BTS1", kSymAlias), nullptr);
        EXPECT_EQ(k_AttributeSuffixes[0].letter, 'H');
    }
}

TEST_F(SymLoaderTest, WithoutSymFileTheExistingBolIsLoaded)
{
    // Only CHIP.BOL is written, so the CHIP.SYM asked for below does not exist.
    const std::string bol = WriteBol(ChipSerializeBolImage(CompileOk(kSmallSym)));
    MessageRecorder recorder;
    // Filled beforehand so that the empty string expected below proves that the call cleared it.
    std::string compiled = "left from before";
    // Returns 1 although nothing was compiled: a missing source is no error here, and the caller
    // can go on to load the .BOL file.
    EXPECT_EQ(ChipCompileSymFile(AppPathWithExt(bol, ".SYM"), &compiled), 1);
    EXPECT_EQ(compiled, "");
    EXPECT_EQ(ChipLoadBolFile(bol), 1);
    EXPECT_EQ(recorder.texts, std::vector<std::string>{});
    EXPECT_NE(AsmFindSymbolOfKind("INC", kSymAlias), nullptr);
}

TEST_F(SymLoaderTest, NameBeginningWithThreeDotsAsksForAnEncryptedImage)
{
    // The dotted name stands in the I/O list like an ordinary register; no separate section of the
    // source switches the flag on.
    ASSERT_EQ(Load(ChipSerializeBolImage(CompileOk("[IO_LIST]\nP0, ...ENC\n"))), 1);
    EXPECT_EQ(g_ChipPostAssembly.encryptedImage, 1);
    // Each load starts without it.
    ASSERT_EQ(Load(ChipSerializeBolImage(CompileOk(kSmallSym))), 1);
    EXPECT_EQ(g_ChipPostAssembly.encryptedImage, 0);
}

TEST_F(SymLoaderTest, MissingFileIsReported)
{
    MessageRecorder recorder;
    // The result 0 comes with exactly one message, and the tables stay marked as not loaded.
    EXPECT_EQ(ChipLoadBolFile(tempDir + "/NONE.BOL"), 0);
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Can't find the symbol file !!!"});
    EXPECT_FALSE(g_ChipSyntax.loaded);
}

TEST_F(SymLoaderTest, OtherFirstWordIsAnOlderVersion)
{
    std::string bytes = ChipSerializeBolImage(CompileOk(kSmallSym));
    // The first word is stored low byte first, so byte 0 is its lowest byte. The rest of the file
    // stays intact, which shows that this word alone decides for the version message over the
    // damage message.
    bytes[0] = 0x34;  // 0xAA551234
    std::vector<std::string> messages;
    EXPECT_EQ(Load(bytes, &messages), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"The symbol is not the newer version, please update it !!!"});
}

TEST_F(SymLoaderTest, FullStringPoolStopsTheLoadBeforeAnythingIsDefined)
{
    const std::string bytes = ChipSerializeBolImage(CompileOk(kSmallSym));
    // Takes all but 16 bytes of the pool, less than the load needs. The file's bytes are made
    // before this, while there is still room.
    ASSERT_NE(AsmPoolAllocTop(AsmPoolRoom() - 16), nullptr);
    // Set to 1 so that the 0 expected after the load can only come from the fatal report.
    g_Report.asmOutputValid = 1;
    EXPECT_EQ(Load(bytes), 0);
    EXPECT_EQ(AsmFindSymbolOfKind("INC", kSymAlias), nullptr);
    EXPECT_FALSE(g_ChipSyntax.loaded);
    // The full pool's fatal message was reported.
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_FALSE(PaneTexts().empty());
}

// ---- damaged files -------------------------------------------------------------------------------------------------

TEST_F(SymLoaderTest, EveryTruncationIsRefused)
{
    const std::string bytes = ChipSerializeBolImage(CompileOk(kRichSym));
    BolImage image;
    // Tries each proper prefix, from the empty file to one that lacks just the last byte, so a cut
    // inside a count, a name or a table is covered.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ChipParseBolImage(std::string_view(bytes).substr(0, n), image)) << "length " << n;
    std::vector<std::string> messages;
    // Three bytes can't hold the first word, so the file counts as another version. From four
    // bytes on that word is complete and the complaint changes to a damaged file.
    EXPECT_EQ(Load(bytes.substr(0, 3), &messages), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"The symbol is not the newer version, please update it !!!"});
    for (size_t n : {size_t{4}, bytes.size() / 2, bytes.size() - 1}) {
        EXPECT_EQ(Load(bytes.substr(0, n), &messages), 0);
        EXPECT_EQ(messages, std::vector<std::string>{"The symbol file is damaged !!!"});
        EXPECT_FALSE(g_ChipSyntax.loaded);
    }
}

TEST_F(SymLoaderTest, TrailingBytesAreRefused)
{
    std::vector<std::string> messages;
    // One zero byte is added after a complete file. The parser must end exactly at the end of the
    // data, not merely find all it needs.
    EXPECT_EQ(Load(ChipSerializeBolImage(CompileOk(kSmallSym)) + '\0', &messages), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"The symbol file is damaged !!!"});
}

// Field offsets of the small file's serialization.
struct SmallLayout {
    // The first four bytes are the version word, so the first count stands at 4. Each later offset
    // adds the size of the tables before it; a change to the file format or to kSmallSym has to be
    // followed here.
    size_t codeCount = 4;
    size_t nameCount = 8 + 2 * 6;                 // after the six codes
    // Each name takes its text plus 9 bytes: two names of two letters and one of three give 22 +
    // 12. With the count's 4 bytes and one more byte, 20 becomes 59.
    size_t recordCount = 20 + 4 + (2 + 9) * 2 + (3 + 9) + 1;
    // Nine records of three 32-bit words, 12 bytes each, follow their count: 59 + 4 + 108 = 171.
    size_t ramCount = recordCount + 4 + 9 * 12;
    // Six RAM-kind entries and 128 character entries of 4 bytes each: 171 + 4 + 24 + 512 = 711.
    size_t suffixCount = ramCount + 4 + 6 * 4 + 128 * 4;
    size_t blobSize = suffixCount + 4 + 8 + 12;
};

// Overwrites four bytes in place, low byte first, so the length stays the same: 1025 becomes 01 04
// 00 00. The caller must leave room for four bytes at the offset.
void PutU32(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

TEST_F(SymLoaderTest, CountsBeyondTheirTablesOrTheFileAreRefused)
{
    const std::string good = ChipSerializeBolImage(CompileOk(kSmallSym));
    const SmallLayout at;
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // The limits are tried at the first value beyond them, such as 1025 names or 4097 records. The
    // largest value, 0x7FFFFFFF codes, would take 0xFFFFFFFE bytes, which no longer fits a signed
    // 32-bit size.
    const Case cases[] = {
        {"code table larger than the file", at.codeCount, 0x7FFFFFFF},
        {"more names than the table holds", at.nameCount, 1025},
        {"more names than the file holds", at.nameCount, 4},
        {"more records than the table holds", at.recordCount, 4097},
        {"no record at all", at.recordCount, 0},
        {"seven RAM-kind entries", at.ramCount, 7},
        {"seventeen suffix rows", at.suffixCount, 17},
        {"blob larger than the file", at.blobSize, 0x8000},
    };
    // The layout is the one the file has: the unchanged values stand at those offsets.
    auto u32 = [&](size_t o) {
        // The bytes go through uint8_t because a plain char may be signed and would spread its
        // sign over the higher bytes. The top byte is widened to 32 bits unsigned before the
        // shift, so it can't run into the sign bit of an int.
        return static_cast<uint32_t>(static_cast<uint8_t>(good[o]) | static_cast<uint8_t>(good[o + 1]) << 8 |
                                     static_cast<uint8_t>(good[o + 2]) << 16 |
                                     static_cast<uint32_t>(static_cast<uint8_t>(good[o + 3])) << 24);
    };
    // Without these checks a shifted layout would go unnoticed: the cases would patch some other
    // bytes, and the parser might still refuse the file for a reason that has nothing to do with
    // the count.
    ASSERT_EQ(u32(at.codeCount), 6u);
    ASSERT_EQ(u32(at.nameCount), 3u);
    ASSERT_EQ(u32(at.recordCount), 9u);
    ASSERT_EQ(u32(at.ramCount), 6u);
    ASSERT_EQ(u32(at.suffixCount), 1u);
    ASSERT_EQ(u32(at.blobSize), 39u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        PutU32(bytes, c.offset, c.value);
        BolImage image;
        EXPECT_FALSE(ChipParseBolImage(bytes, image));
    }
}

// One way to spoil a decoded image. The image is serialized again after the change, so its counts
// agree with its contents and the refusal has to come from checking the contents.
struct Corruption {
    const char* what;
    const char* reason;  // what the validation names as wrong
    std::function<void(BolImage&)> apply;
};

// Record indexes of the small file: 2 INC, 3 the group, 4 ',', 5 the range (type 4, key 1), 6 the line end,
// 7 the instruction, 8 its rules. Blob: 0 the display link, 8 the group header, 10 the range field, 15 the
// display entry, 25 the name item, 28 the group item, 32 the character item, 34 the range item.
std::vector<Corruption> Corruptions()
{
    // Stores a 16-bit blob offset or index, low byte first. The lambdas below take this helper by
    // value because they are kept in the returned vector and outlive this function.
    auto blob16 = [](BolImage& im, size_t at, uint32_t v) {
        im.blob[at] = static_cast<uint8_t>(v);
        im.blob[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    // Many cases use the first value out of range: 9 for a record, 3 for a name, 39 for a blob
    // offset. An item's operand follows its tag, so the name item at 25 is spoilt at 26; group and
    // range items have one more byte between, hence 30 and 36. The display entry linked to itself
    // at 15 would keep a reader going round for ever.
    return {
        {"syntax entry past the records", "entry record", [](BolImage& im) { im.names[2].syntaxEntry = 9; }},
        {"syntax entry at record 0", "entry record", [](BolImage& im) { im.names[2].syntaxEntry = 0; }},
        {"code index past the table", "code index", [](BolImage& im) { im.names[0].codeIndex = 6; }},
        {"code run without its end", "code run", [](BolImage& im) { im.codes.back() = 5; }},
        {"empty name", "name text", [](BolImage& im) { im.names[1].text.clear(); }},
        {"name with a NUL", "name text", [](BolImage& im) { im.names[1].text = std::string("P\0X", 3); }},
        {"name longer than a line", "name entry", [](BolImage& im) { im.names[1].text = std::string(4096, 'N'); }},
        {"record 0 of another type", "record 0", [](BolImage& im) { im.records[0] = SyntaxRecord::Typed(0, kRecMatch); }},
        {"child past the records", "record link", [](BolImage& im) { im.records[3].SetChild(9); }},
        {"next past the records", "record link", [](BolImage& im) { im.records[4].SetNext(100); }},
        {"range record past the records", "range record", [](BolImage& im) { im.records[5].w[0] = 9; }},
        {"unknown record type", "record type", [](BolImage& im) { im.records[4].w[2] = 3; }},
        {"operand kind past the list", "operand kind",
         [](BolImage& im) { im.records[4] = SyntaxRecord::Typed(22u << 24 | 8, kRecOperand); im.records[4].SetChild(5); }},
        {"RAM operand word past the list", "RAM operand word",
         [](BolImage& im) { im.records[4] = SyntaxRecord::Typed(7, kRecRamWord); im.records[4].SetChild(5); }},
        {"call of a record past the array", "record link",
         [](BolImage& im) { im.records[4] = SyntaxRecord::Typed(40, kRecCall); im.records[4].SetChild(5); }},
        {"line end without its instruction", "instruction record", [](BolImage& im) { im.records[6].SetChild(0); }},
        {"class range over the line end", "class range over the line end",
         [](BolImage& im) { im.records[4].w[0] = 0xF00B0001; }},
        {"rule past the list", "rule", [](BolImage& im) { im.records[8].w[1] = 9; }},
        {"rules running past the array", "rule record",
         [](BolImage& im) {
             // Both rule words say that another one follows, but record 8 is the last of the nine,
             // so the chain would go on into record 9.
             im.records[8].w[1] |= kRuleFollows;
             im.records[8].w[2] = kRuleFollows;
         }},
        {"ten rules", "rule count",
         [](BolImage& im) {
             im.records[8].w[1] |= kRuleFollows;
             im.records[8].w[2] = kRuleFollows;
             // Appends three records with three rule words each, all flagged as followed by
             // another. The records exist, so the chain doesn't leave the array and only its
             // length is wrong.
             for (int i = 0; i < 3; ++i) {
                 SyntaxRecord r;
                 r.w[0] = r.w[1] = r.w[2] = 6 | kRuleFollows;
                 im.records.push_back(r);
             }
             // The last word drops the flag, which ends the chain properly. Otherwise the case
             // would be refused for running past the array, with a different reason.
             im.records.back().w[2] = 6;
         }},
        {"further word past the array", "instruction record", [](BolImage& im) { im.records[7].w[2] |= kShiftsBMore; }},
        {"value hook that does not exist", "value hook",
         [](BolImage& im) {
             // Two changes belong together: the flag in the instruction announces a value hook,
             // and the first word of the next record then names one that doesn't exist.
             im.records[7].w[2] |= kShiftsBValueHook;
             im.records[8].w[0] = 0x00010000;
         }},
        {"RAM-kind entry past the records", "entry record", [](BolImage& im) { im.ramEntries[2] = 9; }},
        {"character entry past the records", "entry record", [](BolImage& im) { im.charEntries[10] = 100; }},
        {"suffix letter that is no letter", "suffix letter", [](BolImage& im) { im.suffixes[0].letter = '1'; }},
        {"more I/O names than names", "I/O counts", [](BolImage& im) {
             // Each count alone fits the three names; only their sum, 3 + 1 = 4, goes beyond them.
             // The check therefore has to be on the sum.
             im.ioRegisterCount = 3;
             im.ioBitCount = 1;
         }},
        {"I/O bit values past the blob", "I/O bit values",
         [](BolImage& im) {
             // The offset itself lies inside the 39 bytes of the blob, but only the bytes 36 to 38
             // remain, too few for the values of one bit.
             im.ioBitCount = 1;
             im.ioBitOffset = 36;
         }},
        {"blob larger than its offsets reach", "I/O counts or blob", [](BolImage& im) { im.blob.resize(0x10001); }},
        {"blob without its display link", "display link", [](BolImage& im) { im.blob.resize(1); }},
        {"first RAM-attribute kind elsewhere", "first RAM-attribute kind", [](BolImage& im) { im.firstRamAttributeKind = 11; }},
        {"display link past the blob", "display entry", [blob16](BolImage& im) { blob16(im, 0, 39); }},
        {"display entry linked back to itself", "display entry", [blob16](BolImage& im) { blob16(im, 15, 15); }},
        {"display item of no tag", "display item", [](BolImage& im) { im.blob[25] = 12; }},
        {"display name past the names", "display name", [blob16](BolImage& im) { blob16(im, 26, 3); }},
        {"group header past the blob", "group header", [blob16](BolImage& im) { blob16(im, 30, 38); }},
        {"group member past the names", "group member", [blob16](BolImage& im) { blob16(im, 6, 5); }},
        {"range field past the blob", "range field", [blob16](BolImage& im) { blob16(im, 36, 36); }},
        {"items without their end", "display items", [](BolImage& im) { im.blob[38] = 1; }},
    };
}

TEST_F(SymLoaderTest, CorruptedFieldsAreRefused)
{
    const BolImage good = CompileOk(kSmallSym);
    {
        BolImage check;
        // The unchanged image has to pass, or each case below would be refused no matter what its
        // change does.
        ASSERT_TRUE(ChipParseBolImage(ChipSerializeBolImage(good), check));
    }
    for (const Corruption& c : Corruptions()) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so the changes don't add up.
        BolImage bad = good;
        c.apply(bad);
        BolImage image;
        std::string why;
        EXPECT_FALSE(ChipParseBolImage(ChipSerializeBolImage(bad), image, &why));
        // Comparing the reason proves that the intended check refused the image, and not an
        // earlier one that happened to trip over the same change.
        EXPECT_EQ(why, c.reason);
    }
}

TEST_F(SymLoaderTest, ChoiceRecordsAreCheckedThroughTheirAlternatives)
{
    // The three groups give the three kinds of choice record: IDX a pattern, SIGN a list of
    // values, and ANY a choice between those two groups.
    const BolImage good = CompileOk(
        "[NAME]\nN : 1 ~ 8\nIDX : [ N ] #: 40 $1:0\nSIGN : + ; - ; + +\nANY : IDX || SIGN\n"
        "[SYNTAX]\nLD ANY #: DW 1000 $1:0\n");
    BolImage check;
    ASSERT_TRUE(ChipParseBolImage(ChipSerializeBolImage(good), check));
    // The display item of ANY (tag 7) is the last item before the end: shift, then its choice record's offset.
    const size_t itemEnd = good.blob.size() - 1;
    ASSERT_EQ(good.blob[itemEnd], 0);
    ASSERT_EQ(good.blob[itemEnd - 4], 7);
    const size_t anyChoice = good.blob[itemEnd - 2] | good.blob[itemEnd - 1] << 8;
    ASSERT_EQ(good.blob[anyChoice], 10);
    // After its tag the record of ANY lists its alternatives as 16-bit blob offsets in source
    // order, so IDX stands at + 1 and SIGN at + 3.
    const size_t idxChoice = good.blob[anyChoice + 1] | good.blob[anyChoice + 2] << 8;
    const size_t signChoice = good.blob[anyChoice + 3] | good.blob[anyChoice + 4] << 8;
    // The tags confirm that the offsets were followed correctly before the cases write through
    // them.
    ASSERT_EQ(good.blob[idxChoice], 9);
    ASSERT_EQ(good.blob[signChoice], 8);

    struct Case {
        const char* what;
        const char* reason;
        std::function<void(BolImage&)> apply;
    };
    // These lambdas may capture by reference, since the offsets they use live in the same function
    // as the list.
    const std::vector<Case> cases = {
        {"alternative that is the record itself", "choice record that reaches itself",
         [&](BolImage& im) {
             // Makes the first alternative of ANY point to ANY. Following the alternatives without
             // noticing this would never come to an end.
             im.blob[anyChoice + 1] = static_cast<uint8_t>(anyChoice);
             im.blob[anyChoice + 2] = static_cast<uint8_t>(anyChoice >> 8);
         }},
        {"alternatives without their end", "choice record", [&](BolImage& im) { im.blob[anyChoice + 5] = 0; }},
        {"pattern items of no tag", "display item", [&](BolImage& im) { im.blob[idxChoice + 5] = 13; }},
        {"value table distance past the blob start", "value table", [&](BolImage& im) { im.blob[signChoice - 1] = 0xFF; }},
        {"value table name past the names", "value table entry",
         [&](BolImage& im) {
             // The byte before the choice record holds the distance back to its value table,
             // counted from that byte. With a distance of 10 the table starts at signChoice - 11.
             // The case above sets this byte to 255, which leads to before the start of the blob.
             const size_t list = signChoice - 1 - im.blob[signChoice - 1];
             im.blob[list] = 0x40;  // an index, not a character
             im.blob[list + 1] = 0;
         }},
        {"choice of no tag", "choice record", [&](BolImage& im) { im.blob[signChoice] = 11; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BolImage bad = good;
        c.apply(bad);
        BolImage image;
        std::string why;
        EXPECT_FALSE(ChipParseBolImage(ChipSerializeBolImage(bad), image, &why));
        EXPECT_EQ(why, c.reason);
    }
}

TEST_F(SymLoaderTest, DamagedFileLeavesNothingLoaded)
{
    // A good file is loaded first, so that there are filled tables for the failed load to clear.
    ASSERT_EQ(Load(ChipSerializeBolImage(CompileOk(kSmallSym))), 1);
    ASSERT_TRUE(g_ChipSyntax.loaded);
    BolImage bad = CompileOk(kRichSym);
    // The record count is the first index past the array, and the rest of the file stays well
    // formed.
    bad.records[3].SetChild(static_cast<uint32_t>(bad.records.size()));
    std::vector<std::string> messages;
    EXPECT_EQ(Load(ChipSerializeBolImage(bad), &messages), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"The symbol file is damaged !!!"});
    EXPECT_FALSE(g_ChipSyntax.loaded);
    // The tables of the first file must be gone as well. After a failed load no statement may be
    // matched against the records of the chip loaded before.
    EXPECT_TRUE(g_ChipSyntax.records.empty());
    // MOV occurs only in the damaged file, so finding it would mean that names were defined from a
    // file that was then refused.
    EXPECT_EQ(AsmFindSymbolOfKind("MOV", kSymAlias), nullptr);
}

}  // namespace
