// The chip symbol file compiler: our shipped .SYM files, the .BOL bytes of a small file, the messages of broken
// lines, the table capacities, and the file-level behaviour (no .SYM, a .SYM with errors, a failed write).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chip/chip_record.h"
#include "chip/sym_compiler.h"
#include "chip/sym_loader.h"
#include "chip/sym_test_support.h"
#include "platform/paths.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace fs = std::filesystem;
using namespace symtest;

namespace {

// Symbol file text is compiled in memory to a BolImage, and the tests then follow its names,
// records and display bytes, or compare its serialized form byte by byte. Most go through
// Compile(), which collects the messages shown and ties them to the return value. Statements are
// checked by walking from a name's entry along a list of tokens to the instruction record.
// SmallCore and LongRomSize are process-wide switches that alter the checks, so the fixture clears
// them around each test. A derived fixture adds a temporary folder for the .SYM and .BOL files
// themselves.
class SymCompilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the test as well, because other tests in the same process may have
        // selected a chip.
        ChipAttributes::SmallCore = 0;
        ChipAttributes::LongRomSize = 0;
    }
    void TearDown() override
    {
        // A test that sets a switch does not reset it itself; this also covers one that stops at a
        // failed assertion.
        ChipAttributes::SmallCore = 0;
        ChipAttributes::LongRomSize = 0;
    }

    // Compiles and returns the messages it showed.
    std::vector<std::string> Compile(const std::string& text, BolImage* out = nullptr)
    {
        // The recorder has to be in place before the compile, or the messages would not reach it.
        MessageRecorder recorder;
        BolImage image;
        const bool ok = ChipCompileSymText(text, image);
        // Success and silence must go together: a compile that returns true but shows something
        // fails here, and so does a silent failure.
        EXPECT_EQ(ok, recorder.texts.empty());
        // The type is a set of flags, so only the icon bits are compared.
        for (unsigned type : recorder.types)
            EXPECT_EQ(type & kMbIconQuestion, kMbIconQuestion);
        // The image is handed over even when there were messages, since some tests look at what
        // the valid lines still produced.
        if (out)
            *out = std::move(image);
        return recorder.texts;
    }

    // A shift word holds six fields of five bits, parameter 1 lowest. Parameter 2 is read by
    // shifting right by 5; parameter 7 starts again at bit 0, in the second shift word.
    uint32_t ShiftField(uint32_t shifts, int param) { return (shifts >> (5 * ((param - 1) % 6))) & 0x1F; }
};

// ---- our shipped symbol files --------------------------------------------------------------------------------

std::vector<fs::path> ShippedSymFiles()
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(K7_DATA_DIR) / "SYMBOL"))
        if (AppPathHasExt(e.path().string(), {".SYM"}))
            files.push_back(e.path());
    // A directory is listed in no particular order; sorting makes the order of failures
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(SymCompilerTest, EveryChipDescriptionNamesAShippedSymbolFile)
{
    // Counts the descriptions, so that an empty folder cannot pass as a success.
    int described = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(K7_DATA_DIR) / "USE_INC2")) {
        const std::string text = ReadFileBytes(e.path());
        const size_t at = text.find(".ASSEMBLY INSTRUMENT");
        // Stops here if the statement is absent, because the offset below is computed from its
        // position.
        ASSERT_NE(at, std::string::npos) << e.path();
        std::string name;
        // The marker ".ASSEMBLY INSTRUMENT" is 20 characters long. The rest of the line, without
        // blanks and the CR, is the name; a remark on that line would become part of it.
        for (size_t i = at + 20; i < text.size() && text[i] != '\n'; ++i)
            if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
                name += text[i];
        // The name must match the file's spelling where the file system tells upper from lower
        // case.
        EXPECT_TRUE(fs::exists(fs::path(K7_DATA_DIR) / "SYMBOL" / (name + ".SYM"))) << e.path() << " names " << name;
        ++described;
    }
    EXPECT_GT(described, 0);
}

// One instruction as the shipped files must compile it. The row gives the operands, the opcode
// word and the bit position of each parameter; only operands with a value are parameters, not
// words or characters.
struct NativeRow {
    const char* mnemonic;
    std::vector<std::string> operands;  // "A" a word, "," a character, "K:KIND:width" an operand kind, "RANGE"
    uint32_t word;
    std::vector<int> placements;  // bit positions of parameters 1, 2, ...
    // Rule numbers in their stored order, without the flag that says another one follows.
    std::vector<uint32_t> rules;
};

// The native instruction words of the standard core.
const std::vector<NativeRow>& NativeRows()
{
    // Built on the first call and kept, so the returned reference stays valid. In the B0MOV row
    // with RANGE the placements {8, 0} put the range at bit 8 and the constant at bit 0.
    static const std::vector<NativeRow> rows = {
        {"MOV", {"A", ",", "#", "K:CONST:8"}, 0x2D00, {0}, {}},
        {"MOV", {"A", ",", "K:BX_RD:8"}, 0x1E00, {0}, {}},
        {"MOV", {"K:BX_WR:8", ",", "A"}, 0x1F00, {0}, {}},
        {"B0MOV", {"A", ",", "K:B0_RD:8"}, 0x2E00, {0}, {}},
        {"B0MOV", {"K:B0_WR:8", ",", "A"}, 0x2F00, {0}, {}},
        {"B0MOV", {"RANGE", ",", "#", "K:CONST:8"}, 0x3000, {8, 0}, {}},
        {"XCH", {"A", ",", "K:BX_RW:8"}, 0x2C00, {0}, {}},
        {"B0XCH", {"A", ",", "K:B0_RW:8"}, 0x0200, {0}, {}},
        {"MOVC", {}, 0x0D00, {}, {}},
        {"ADC", {"A", ",", "K:BX_RD:8"}, 0x1000, {0}, {}},
        {"ADC", {"K:BX_RW:8", ",", "A"}, 0x1100, {0}, {}},
        {"ADD", {"A", ",", "#", "K:CONST:8"}, 0x1400, {0}, {}},
        {"ADD", {"A", ",", "K:BX_RD:8"}, 0x1200, {0}, {}},
        {"ADD", {"K:BX_RW:8", ",", "A"}, 0x1300, {0}, {4}},
        {"B0ADD", {"K:B0_RW:8", ",", "A"}, 0x0300, {0}, {4}},
        {"SBC", {"A", ",", "K:BX_RD:8"}, 0x2000, {0}, {}},
        {"SBC", {"K:BX_RW:8", ",", "A"}, 0x2100, {0}, {}},
        {"SUB", {"A", ",", "#", "K:CONST:8"}, 0x2400, {0}, {}},
        {"SUB", {"A", ",", "K:BX_RD:8"}, 0x2200, {0}, {}},
        {"SUB", {"K:BX_RW:8", ",", "A"}, 0x2300, {0}, {}},
        {"AND", {"A", ",", "#", "K:CONST:8"}, 0x2A00, {0}, {}},
        {"AND", {"A", ",", "K:BX_RD:8"}, 0x2800, {0}, {}},
        {"AND", {"K:BX_RW:8", ",", "A"}, 0x2900, {0}, {}},
        {"OR", {"A", ",", "#", "K:CONST:8"}, 0x1A00, {0}, {}},
        {"OR", {"A", ",", "K:BX_RD:8"}, 0x1800, {0}, {}},
        {"OR", {"K:BX_RW:8", ",", "A"}, 0x1900, {0}, {}},
        {"XOR", {"A", ",", "#", "K:CONST:8"}, 0x1D00, {0}, {}},
        {"XOR", {"A", ",", "K:BX_RD:8"}, 0x1B00, {0}, {}},
        {"XOR", {"K:BX_RW:8", ",", "A"}, 0x1C00, {0}, {}},
        {"CMPRS", {"A", ",", "#", "K:CONST:8"}, 0x0600, {0}, {}},
        {"CMPRS", {"A", ",", "K:BX_RD:8"}, 0x0700, {0}, {}},
        {"DAA", {}, 0x0C66, {}, {}},
        {"CLR", {"K:BX_WR:8"}, 0x2B00, {0}, {}},
        {"SWAP", {"K:BX_RD:8"}, 0x1700, {0}, {}},
        {"RRC", {"K:BX_RD:8"}, 0x0800, {0}, {}},
        {"RLC", {"K:BX_RD:8"}, 0x0A00, {0}, {}},
        {"INCS", {"K:BX_RD:8"}, 0x1500, {0}, {}},
        {"DECS", {"K:BX_RD:8"}, 0x2500, {0}, {}},
        {"SWAPM", {"K:BX_RW:8"}, 0x2700, {0}, {}},
        {"RRCM", {"K:BX_RW:8"}, 0x0900, {0}, {}},
        {"RLCM", {"K:BX_RW:8"}, 0x0B00, {0}, {}},
        {"INCMS", {"K:BX_RW:8"}, 0x1600, {0}, {}},
        {"DECMS", {"K:BX_RW:8"}, 0x2600, {0}, {}},
        {"BCLR", {"K:BITX_RW:11"}, 0x4000, {0}, {}},
        {"BSET", {"K:BITX_RW:11"}, 0x4800, {0}, {}},
        {"BTS0", {"K:BITX_RD:11"}, 0x5000, {0}, {}},
        {"BTS1", {"K:BITX_RD:11"}, 0x5800, {0}, {}},
        {"B0BCLR", {"K:BIT0_RW:11"}, 0x6000, {0}, {}},
        {"B0BSET", {"K:BIT0_RW:11"}, 0x6800, {0}, {}},
        {"B0BTS0", {"K:BIT0_RD:11"}, 0x7000, {0}, {}},
        {"B0BTS1", {"K:BIT0_RD:11"}, 0x7800, {0}, {}},
        {"JMP", {"K:ADR_ABS:14"}, 0x8000, {0}, {5}},
        {"CALL", {"K:ADR_ABS:14"}, 0xC000, {0}, {}},
        {"RET", {}, 0x0E00, {}, {}},
        {"RETI", {}, 0x0F00, {}, {}},
        {"NOP", {}, 0x0000, {}, {}},
        {"PUSH", {}, 0x0400, {}, {}},
        {"POP", {}, 0x0500, {}, {}},
    };
    return rows;
}

// Turns the operand notation of a row into tokens for the record walk. The order of the tests
// matters: RANGE and the K: forms must be recognised before what is left is looked up as a name.
std::vector<Tok> RowTokens(const BolImage& image, const std::vector<std::string>& operands)
{
    std::vector<Tok> tokens;
    for (const std::string& op : operands) {
        if (op == "RANGE") {
            // The key of a range depends on its record in the image, so any range is accepted.
            tokens.push_back({kRecRange, kAnyKey});
        } else if (op.rfind("K:", 0) == 0) {
            // The search starts behind the leading "K:". In "K:CONST:8" the second colon is at 7,
            // so the kind is the five characters from 2, CONST, and the width is 8.
            const size_t colon = op.find(':', 2);
            tokens.push_back(KindTok(op.substr(2, colon - 2).c_str(), std::stoul(op.substr(colon + 1))));
        } else if (op.size() == 1 && !std::isalnum(static_cast<unsigned char>(op[0]))) {
            // Only punctuation gets here; a single letter such as A is a word and goes to the name
            // table.
            tokens.push_back(CharTok(op[0]));
        } else {
            // Codes of names differ from image to image, which is why the image is a parameter.
            tokens.push_back(NameTok(image, op));
        }
    }
    return tokens;
}

TEST_F(SymCompilerTest, ShippedSymbolFilesCompileWithoutMessagesToTheNativeWords)
{
    const std::vector<fs::path> files = ShippedSymFiles();
    // Without files the loop below would check nothing and still pass.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        BolImage image;
        EXPECT_EQ(Compile(ReadFileBytes(file), &image), std::vector<std::string>{});
        BolImage back;
        std::string why;
        // The serialized form must also be accepted by the reader, which gives its reason in why
        // if it refuses.
        EXPECT_TRUE(ChipParseBolImage(ChipSerializeBolImage(image), back, &why)) << why;

        for (const NativeRow& row : NativeRows()) {
            SCOPED_TRACE(row.mnemonic);
            const std::optional<uint32_t> at = StatementOf(image, row.mnemonic, RowTokens(image, row.operands));
            // Ends the test on a statement that was not found, since the index is dereferenced
            // next.
            ASSERT_TRUE(at.has_value());
            const SyntaxRecord& w = image.records[*at];
            // An instruction record holds the opcode word, then the shifts of parameters 1 to 6
            // with flags, then those of the further parameters with flags.
            EXPECT_EQ(w.w[0], row.word);
            EXPECT_EQ(w.w[1] & kShiftsADoubleWord, 0u);
            EXPECT_EQ(w.w[2] & (kShiftsBMore | kShiftsBValueHook), 0u);
            // Looks at all six fields, not only the row's own, so a parameter placed by mistake
            // shows up where the unused value is expected.
            for (int param = 1; param <= 6; ++param) {
                const uint32_t expected = param <= static_cast<int>(row.placements.size())
                                              ? static_cast<uint32_t>(row.placements[static_cast<size_t>(param - 1)])
                                              : kShiftUnused;
                EXPECT_EQ(ShiftField(w.w[1], param), expected) << "parameter " << param;
            }
            // The flag must be set exactly when rules exist, because it decides whether the next
            // record is read as rules.
            EXPECT_EQ((w.w[1] & kShiftsARules) != 0, !row.rules.empty());
            // The rules lie in the record right behind the instruction. Masking out the follow
            // flag leaves the bare number.
            for (size_t k = 0; k < row.rules.size(); ++k)
                EXPECT_EQ(image.records[*at + 1].w[k] & ~kRuleFollows, row.rules[k]);
        }
        // No chip of ours runs these: the description sets none of their COMMAND words.
        for (const char* absent : {"SJMP", "SCALL", "RETLW", "SMOV", "MOVC1"})
            EXPECT_EQ(NameIndex(image, absent), -1) << absent;
        // $H, $L and $M take the high, low and middle byte of a label or number, in code and in data.
        ASSERT_EQ(image.suffixes.size(), 3u);
        // With shift 8 and mask 0xFF, $H of 0x1234 is 0x12. The flags 0x37 are the low part 7 and
        // the high part 0x30.
        EXPECT_EQ(image.suffixes[0].letter, 'H');
        EXPECT_EQ(image.suffixes[0].shift, 8);
        EXPECT_EQ(image.suffixes[0].flags, 0x37);
        EXPECT_EQ(image.suffixes[0].mask, 0xFFu);
    }
}

TEST_F(SymCompilerTest, OnlyTheChipWithMulHasIt)
{
    BolImage with, without;
    // Both files must compile without messages, or an absent MUL could come from a broken line.
    ASSERT_EQ(Compile(ReadFileBytes(fs::path(K7_DATA_DIR) / "SYMBOL" / "QL3P7688.SYM"), &with), std::vector<std::string>{});
    ASSERT_EQ(Compile(ReadFileBytes(fs::path(K7_DATA_DIR) / "SYMBOL" / "QL3P7077.SYM"), &without),
              std::vector<std::string>{});
    // MUL A,M only reads M (A takes the low byte of the product, R the high byte).
    const std::optional<uint32_t> mul =
        StatementOf(with, "MUL", RowTokens(with, {"A", ",", "K:BX_RD:8"}));
    ASSERT_TRUE(mul.has_value());
    EXPECT_EQ(with.records[*mul].w[0], 0x3800u);
    // Names enter the table as the file uses them, so -1 means that no line of this file has the
    // word.
    EXPECT_EQ(NameIndex(without, "MUL"), -1);
}

// What each instruction does to its RAM operand, by the opcode's high byte: it only reads the cell, only writes
// it, or reads it and writes it back. The RAM operand word of every [SYNTAX] line must say the same (RD, WR, RW),
// since the access checks of the operand follow that word.
char OperandAccess(uint32_t opcodeHigh)
{
    switch (opcodeHigh) {
    // CMPRS A,M; RRC, RLC, INCS, DECS, SWAP (the result goes to A); the A,M forms of ADC, ADD, OR, XOR, MOV,
    // SBC, SUB, AND; B0MOV A,M; MUL A,M; the bit tests.
    case 0x07: case 0x08: case 0x0A: case 0x10: case 0x12: case 0x15: case 0x17: case 0x18: case 0x1B:
    // The bytes belong to opcode words whose operand bits are still zero, so one value stands for
    // each bit instruction.
    case 0x1E: case 0x20: case 0x22: case 0x25: case 0x28: case 0x2E: case 0x38:
    case 0x50: case 0x58: case 0x70: case 0x78:
        return 'R';
    // MOV M,A; CLR M; B0MOV M,A.
    case 0x1F: case 0x2B: case 0x2F:
        return 'W';
    // B0XCH, B0ADD, RRCM, RLCM, the M,A forms of ADC, ADD, OR, XOR, SBC, SUB, AND; INCMS, DECMS, SWAPM; XCH;
    // the bit clears and sets.
    case 0x02: case 0x03: case 0x09: case 0x0B: case 0x11: case 0x13: case 0x16: case 0x19: case 0x1C:
    case 0x21: case 0x23: case 0x26: case 0x27: case 0x29: case 0x2C:
    case 0x40: case 0x48: case 0x60: case 0x68:
        // M stands for read and written back, which the symbol files spell RW.
        return 'M';
    default:
        // No RAM operand: constants, jumps and instructions without operands. The caller expects
        // such lines to declare none.
        return 0;
    }
}

TEST_F(SymCompilerTest, ShippedSymbolFilesDeclareEachRamOperandByWhatTheInstructionDoesToIt)
{
    int checked = 0;
    for (const fs::path& file : ShippedSymFiles()) {
        // Starts anew for each file, so a section of the previous file does not carry over.
        bool inSyntax = false;
        for (const std::string& line : TextLines(ReadFileBytes(file))) {
            if (!line.empty() && line[0] == '[') {
                // Only the beginning of the line is compared, so text behind the bracket does no
                // harm; another header ends the section.
                inSyntax = line.rfind("[SYNTAX]", 0) == 0;
                continue;
            }
            // "#:" separates the pattern from the words. A line without it is no statement and is
            // passed over below.
            const size_t separator = line.find("#:");
            if (!inSyntax || line.empty() || line[0] == ';' || separator == std::string::npos)
                continue;
            SCOPED_TRACE(file.filename().string() + ": " + line);
            const std::string pattern = line.substr(0, separator);
            // The search begins at the separator, because a pattern may itself contain the letters
            // DW, as RAM_DWORD does.
            const size_t dw = line.find("DW", separator);
            ASSERT_NE(dw, std::string::npos);
            // The conversion skips the blank after DW and stops at the first character that is no
            // hexadecimal digit: "DW 2D00 $1:0" gives 0x2D00, and its high byte is 0x2D.
            const uint32_t opcodeHigh = static_cast<uint32_t>(std::stoul(line.substr(dw + 2), nullptr, 16)) >> 8;
            char declared = 0;
            // Tries each access ending in turn; a pattern without a RAM operand leaves declared at
            // 0.
            for (const char* word : {"_RD", "_WR", "_RW"}) {
                const size_t at = pattern.find(word);
                // The two characters before the ending must close one of the kinds BX, B0, BITX or
                // BIT0, so an ordinary word with the same ending does not count. BX_RW ends in R
                // and W and becomes M.
                if (at != std::string::npos && at >= 2 && (pattern.compare(at - 2, 2, "BX") == 0 ||
                                                            pattern.compare(at - 2, 2, "B0") == 0 ||
                                                            pattern.compare(at - 2, 2, "TX") == 0 ||
                                                            pattern.compare(at - 2, 2, "T0") == 0))
                    declared = word[1] == 'R' && word[2] == 'D' ? 'R' : word[1] == 'W' && word[2] == 'R' ? 'W' : 'M';
            }
            // Lines without a RAM operand are compared too, as 0 with 0, so an operand declared
            // where the opcode has none is also found.
            EXPECT_EQ(declared, OperandAccess(opcodeHigh));
            if (declared)
                ++checked;
        }
    }
    // Guards against a change of notation that would make the search find no operand at all.
    EXPECT_GT(checked, 0);
}

// ---- bytes of a small file -------------------------------------------------------------------------------------

struct Bytes {
    // Collects the expected file bytes. Numbers are appended low byte first, so u16(0x1235) adds
    // 35 and then 12, and each call returns the object so that one record can be written as one
    // chain.
    std::string s;
    Bytes& u8(uint32_t v)
    {
        // Masking lets the wider functions pass their value on without trimming it first.
        s.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // Adds no terminator; the line feed that ends a name in the file is written by the caller.
    Bytes& text(const std::string& t)
    {
        s += t;
        return *this;
    }
};

TEST_F(SymCompilerTest, SmallFileGivesTheBytesOfTheLayout)
{
    // The source text comes from the shared test support; the expected bytes below must be changed
    // together with it.
    BolImage image;
    ASSERT_EQ(Compile(kSmallSym, &image), std::vector<std::string>{});

    Bytes b;
    b.u32(0xAA551235);  // magic
    // Codes from 1 up: P0 takes 1, the empty item 2 (address 1 unused), P2 3, then INC 4 as the statement's name.
    b.u32(6).u16(1).u16(0).u16(3).u16(0).u16(4).u16(0);
    // Three names follow, each as text, a line feed, its statement entry and the index of its
    // codes. The lists above are closed by a 0: P0 has code 1 at index 0, P2 has 3 at index 2 and
    // INC has 4 at index 4.
    b.u32(3);
    b.text("P0").u8(0x0A).u32(0xFFFFFFFF).u32(0);  // no statement begins with P0; its codes start at 0
    b.text("P2").u8(0x0A).u32(0xFFFFFFFF).u32(2);
    b.text("INC").u8(0x0A).u32(2).u32(4);  // the statement's entry is record 2
    b.u8(0x0A);                             // end of the names
    // Nine records of three 32-bit words, numbered from 0. Links between them are these numbers,
    // so one record inserted early shifts all that follow.
    b.u32(9);
    b.u32(0).u32(0).u32(15);                   // 0: the first record, type 15
    b.u32(1).u32(7).u32(0);                    // 1: range record of N: low 1, high - low 7, adjustment 0
    b.u32(0x00040004).u16(3).u16(0).u32(0);    // 2: INC (code 4 in both halves), child 3
    b.u32(0x00030001).u16(4).u16(0).u32(0);    // 3: the IO_LIST group, codes 1..3, child 4
    b.u32(0xF02CF02C).u16(5).u16(0).u32(0);    // 4: ',' = 0xF000 + 0x2C in both halves, child 5
    b.u32(1).u16(6).u16(0).u32(4);             // 5: N: type 4 with its range record 1, child 6
    b.u32(0xF00AF00A).u16(7).u16(0).u32(0);    // 6: the line end, its child the instruction record
    // 7: word 0x3000; shifts A: parameter 1 at 4, parameter 2 at 0, the others 31, bit 30 for the rules;
    // shifts B: all 31.
    b.u32(0x3000).u32(0x40000000u | (0x3FFFFFFFu & ~0x3FFu) | 4u).u32(0x3FFFFFFF);
    b.u32(0x80000002).u32(3).u32(0);  // 8: NO_BTS0 (2) with bit 31, then NO_BTS1 (3), padded with 0
    // One entry for each kind of variable, with all bits set for no statement.
    b.u32(6);
    for (int i = 0; i < 6; ++i)
        b.u32(0xFFFFFFFF);  // no statement begins with a variable
    for (int i = 0; i < 128; ++i)
        b.u32(0xFFFFFFFF);  // nor with a character
    b.u32(1).u8('H').u8(8).u16(0x17).u32(0xFF);  // A (7) | C (0x10)
    // The I/O registers need only a count, because they come first in the name table.
    b.u32(2);                                     // I/O registers: the first two names
    b.u32(0).u32(0);                              // no I/O bits
    // Length of the display bytes. The offsets noted at each line below run from 0 to 38, and
    // stored offsets such as 8 and 10 must agree with them.
    b.u32(39);
    b.u16(15);                                    // 0: the first display entry
    b.u16(0).u16(0xFFFF).u16(1);                  // 2: IO_LIST members: name 0, none, name 1
    b.u8(2).u8(3);                                // 8: its header: width 2 (3 members), count 3
    b.u8(3).u32(1);                               // 10: N's number field: width 3 (7 < 8), base 1 - 0
    // The group has width 2 at shift 4, which covers 0x30, and N has width 3 at shift 0, which
    // covers 0x07. Clearing both leaves the bits that identify the opcode.
    b.u16(0).u32(~0x37u).u32(0x3000);             // 15: the entry: last; mask without 0x30 and 0x07; word
    b.u8(2).u16(2);                               // 25: the name INC
    b.u8(3).u8(4).u16(8);                         // 28: the group at shift 4, header at 8
    b.u8(1).u8(',');                              // 32: the character
    b.u8(4).u8(0).u16(10);                        // 34: the range at shift 0, its field at 10
    b.u8(0);                                      // 38: end of the items
    b.u32(10);                                    // the first RAM-attribute kind

    // One comparison of the whole file catches a wrong width or order anywhere, though a failure
    // does not name the field.
    EXPECT_EQ(ChipSerializeBolImage(image), b.s);
}

// ---- broken lines ------------------------------------------------------------------------------------------------

struct BrokenCase {
    // Short label that the trace prints, since many of the cases show nearly the same message.
    const char* what;
    std::string text;
    // All messages in the order they are shown; one faulty line can give several, because checking
    // goes on after the first.
    std::vector<std::string> messages;
};

std::vector<BrokenCase> BrokenCases()
{
    const std::string syntaxHead = "[NAME]\nR : 1 ~ 8\nOP : + ; -\n[SYNTAX]\n";
    // The mask cases follow from widths. CONST is 8 bits wide, so at bit 4 it covers 0x0FF0 and
    // meets the 0x0200 in opcode 1200; at 28 it would end past bit 31. R from 1 to 8 needs 3 bits,
    // so at 3 it covers 0x38 and meets the word 10. Position 31 is refused even for one bit,
    // because 31 in a shift field means unused. The range 0 to 0x10000 spans one more than 16 bits
    // can hold.
    return {
        {"suffix letter too long", "[FUNC_$]\nHH = AC, 8, 0xFF\n", {"At [FUNC_$] line 1 : 'HH' error"}},
        {"suffix letter missing", "[FUNC_$]\n = AC, 8, 0xFF\n", {"At [FUNC_$] line 1 : '' loss"}},
        {"suffix class", "[FUNC_$]\nH = XC, 8, 0xFF\n", {"At [FUNC_$] line 1 : 'XC' unknown"}},
        {"suffix shift", "[FUNC_$]\nH = AC, 8x, 0xFF\n", {"At [FUNC_$] line 1 : '8x' fail"}},
        {"suffix shift past 31", "[FUNC_$]\nH = AC, 32, 0xFF\n", {"At [FUNC_$] line 1 : '32' fail"}},
        {"suffix mask with stray text", "[FUNC_$]\nH = AC, 8, 0xFF, 3\n", {"At [FUNC_$] line 1 : '0xFF, 3' fail"}},
        {"suffix mask missing", "[FUNC_$]\nH = AC, 8\n", {"At [FUNC_$] line 1 : 'H = AC, 8' loss"}},
        {"I/O register twice", "[IO_LIST]\nA, B\nA\n", {"At [IO_LIST] line 2 : 'A' redefined"}},
        {"I/O bit of no register", "[IO_LIST]\nP0\n[IOBIT_LIST]\nF = Q.1\n", {"At [IOBIT_LIST] line 1 : 'Q' unknown"}},
        {"I/O bit number", "[IO_LIST]\nP0\n[IOBIT_LIST]\nF = P0.x\n", {"At [IOBIT_LIST] line 1 : 'x' fail"}},
        {"I/O bit range end", "[IO_LIST]\nP0\n[IOBIT_LIST]\nF = P0.1~y\n", {"At [IOBIT_LIST] line 1 : 'y' fail"}},
        {"I/O bit without '='", "[IO_LIST]\nP0\n[IOBIT_LIST]\nF P0.1\n", {"At [IOBIT_LIST] line 1 : 'F P0.1' loss"}},
        {"I/O bit twice", "[IO_LIST]\nP0\n[IOBIT_LIST]\nF = P0.1\nF = P0.2\n",
         {"At [IOBIT_LIST] line 2 : 'F' redefined"}},
        {"I/O bit named like a register", "[IO_LIST]\nP0\n[IOBIT_LIST]\nP0 = P0.1\n",
         {"At [IOBIT_LIST] line 1 : 'P0' redefined"}},
        {"item without a name", "[NAME]\n : 1 ~ 2\n", {"At [NAME] line 1 : error at ':'"}},
        {"range not a number", "[NAME]\nR : 1 ~ x\n", {"At [NAME] line 1 : 'x' not value"}},
        {"range upside down", "[NAME]\nR : 5 ~ -1\n", {"At [NAME] line 1 : '-1' < $1"}},
        {"range adjustment", "[NAME]\nR : 1 ~ 2, q\n", {"At [NAME] line 1 : 'q' not value"}},
        {"range too wide", "[NAME]\nR : 0 ~ 0x10000\n", {"At [NAME] line 1 : '0x10000' too much"}},
        {"item twice", "[NAME]\nR : 1 ~ 2\nR : 3 ~ 4\n", {"At [NAME] line 2 : 'R' redefined"}},
        {"alternatives of unknown items", "[NAME]\nALT : X || Y\n",
         {"At [NAME] line 1 item ALT : error X", "At [NAME] line 1 item ALT : error Y",
          "At [NAME] line 1 item ALT : no data"}},
        {"alternative that is no composite", "[NAME]\nR : 1 ~ 2\nOP : + ; -\nALT : OP || R\n",
         {"At [NAME] line 3 item ALT : error R"}},
        {"group of one", "[NAME]\nG : a\n", {"At [NAME] line 1 item G : less 2 param"}},
        {"pattern of one alternative", "[NAME]\nP : + x\n", {"At [NAME] line 1 item P : only 1 param"}},
        {"same alternative twice", "[NAME]\nP : + x ; + x\n", {"At [NAME] line 1 : '+ x' redefined"}},
        {"named pattern left unplaced", "[NAME]\nR : 1 ~ 2\nP : R , R #: 10\n",
         {"At [NAME] line 2 item P : param 3 undef"}},
        {"named pattern parameter 7", "[NAME]\nR : 1 ~ 8\nP : R #: 10 $7:0\n",
         {"At [NAME] line 2 : $7 over $7", "At [NAME] line 2 item P : param 1 undef"}},
        {"named pattern placed twice", "[NAME]\nR : 1 ~ 8\nP : R #: 10 $1:0 $1:4\n",
         {"At [NAME] line 2 : $1 redef"}},
        {"named pattern overlapping its word", "[NAME]\nR : 1 ~ 8\nP : R #: 10 $1:3\n",
         {"At [NAME] line 2 : $1 mask error"}},
        {"DW word too big", "[SYNTAX]\nX #: DW 10000\n", {"At [SYNTAX] line 1 : '10000' : bad DW"}},
        {"DD word too big", "[SYNTAX]\nX #: DD 40000000\n", {"At [SYNTAX] line 1 : '40000000' : bad DD"}},
        {"word not hexadecimal", "[SYNTAX]\nX #: DW 12G4\n", {"At [SYNTAX] line 1 : '12G4' fail"}},
        {"word missing", "[SYNTAX]\nX #: DW\n", {"At [SYNTAX] line 1 : 'DW' loss"}},
        {"field over the opcode", "[SYNTAX]\nX CONST #: DW 1200 $1:4\n", {"At [SYNTAX] line 1 : $1 mask error"}},
        {"fields over each other", "[SYNTAX]\nX CONST , CONST #: DW 0 $1:0 $2:4\n",
         {"At [SYNTAX] line 1 : $2 mask error"}},
        {"field past bit 31", "[SYNTAX]\nX CONST #: DD 0 $1:28\n", {"At [SYNTAX] line 1 : $1 mask error"}},
        {"position 31", "[SYNTAX]\nX CONST(1) #: DD 0 $1:31\n", {"At [SYNTAX] line 1 : $1 mask error"}},
        // A position far past the word is refused before anything is shifted by it.
        {"position past 64 bits", "[SYNTAX]\nD CONST#:W 0 $1:80\n", {"At [SYNTAX] line 1 : $1 mask error"}},
        {"named pattern position past 64 bits", "[NAME]\nR : 1 ~ 8\nP : R #: 10 $1:99\n",
         {"At [NAME] line 2 : $1 mask error"}},
        {"parameter 13", "[SYNTAX]\nX CONST #: DW 0 $13:0 $1:0\n",
         {"At [SYNTAX] line 1 : $13 over $13", "At [SYNTAX] line 1 : param 1 undef"}},
        {"parameter not in the pattern", "[SYNTAX]\nX CONST #: DW 0 $1:0 $2:8\n", {"At [SYNTAX] line 1 : $2 undef"}},
        {"parameter placed twice", "[SYNTAX]\nX CONST(4) #: DW 0 $1:0 $1:8\n", {"At [SYNTAX] line 1 : $1 redef"}},
        {"parameter unplaced", "[SYNTAX]\nX CONST , CONST #: DW 0 $2:0\n", {"At [SYNTAX] line 1 : param 1 undef"}},
        {"value hook", "[SYNTAX]\nX CONST #: DW 0 $1:0:HOOK:4)\n",
         {"At [SYNTAX] line 1 : $1 format error", "At [SYNTAX] line 1 : param 1 undef"}},
        {"placement without position", "[SYNTAX]\nX CONST #: DW 0 $1:\n",
         {"At [SYNTAX] line 1 : $1 format error", "At [SYNTAX] line 1 : param 1 undef"}},
        {"unknown rule", "[SYNTAX]\nX #: DW 0 => NO_SUCH_RULE\n", {"At [SYNTAX] line 1 : 'NO_SUCH_RULE' unknown"}},
        {"second rule after one =>", "[SYNTAX]\nX #: DW 0 => NO_BTS0, NO_BTS1\n",
         {"At [SYNTAX] line 1 : 'NO_BTS1' error"}},
        {"tenth rule",
         "[SYNTAX]\nX #: DW 0 => PCL_LIMIT => PCL_LIMIT => PCL_LIMIT => PCL_LIMIT => PCL_LIMIT => PCL_LIMIT "
         "=> PCL_LIMIT => PCL_LIMIT => PCL_LIMIT => NO_BTS1\n",
         {"At [SYNTAX] line 1 : 'NO_BTS1' unknown"}},
        {"kind without a default width", "[SYNTAX]\nX ADR_OFS0 #: DW 0\n", {"At [SYNTAX] line 1 : 'ADR_OFS0' loss (val)"}},
        {"width without its parenthesis", "[SYNTAX]\nX CONST(8 #: DW 0\n", {"At [SYNTAX] line 1 : 'CONST' loss (val)"}},
        {"width of no bits", "[SYNTAX]\nX CONST(0) #: DW 0\n", {"At [SYNTAX] line 1 : '(0)' fail"}},
        {"statement without a pattern", "[SYNTAX]\n  #: DW 0\n", {"At [SYNTAX] line 1 : '#:' loss"}},
        {"statement beginning with an operand", "[SYNTAX]\nCONST #: DW 0\n", {"At [SYNTAX] line 1 : 'CONST' error"}},
        {"continuation without its line", "[SYNTAX]\nX #: DW 1 \\\n", {"At [SYNTAX] line 1 : '\\' loss"}},
        {"continuation line without a separator", "[SYNTAX]\nX #: DW 1 \\\nDW 2\n",
         {"At [SYNTAX] line 2 : 'DW 2' loss"}},
        {"optional character that another line requires", "[SYNTAX]\nX , #: DW 1\nX /, Y #: DW 2\n",
         {"At [SYNTAX] line 2 : '/,' error"}},
        {"stray text after the word", syntaxHead + "X R #: DW 0 $1:0 junk\n",
         {"At [SYNTAX] line 1 : 'junk' error"}},
    };
}

TEST_F(SymCompilerTest, BrokenLinesGiveTheirMessages)
{
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.what);
        // The full list is compared, so an additional follow-up message fails the case as well.
        EXPECT_EQ(Compile(c.text), c.messages);
    }
}

TEST_F(SymCompilerTest, SeventeenthSuffixRowIsTooMuch)
{
    std::string text = "[FUNC_$]\n";
    // A to Q are seventeen letters: sixteen rows fit, and the line number 17 shows that each of
    // them was taken.
    for (char c = 'A'; c <= 'Q'; ++c)
        text += std::string(1, c) + " = AA, 0, 1\n";
    EXPECT_EQ(Compile(text), std::vector<std::string>{"At [FUNC_$] line 17 : 'Q' too much"});
}

TEST_F(SymCompilerTest, SmallCoreSkipsTheMaskChecksButNotTheShiftField)
{
    // Read when a text is compiled, so it must be set before the first Compile().
    ChipAttributes::SmallCore = 1;
    // The constant covers 0x0FF0 and meets the opcode's 0x0200. With the switch off this same line
    // is refused.
    EXPECT_EQ(Compile("[SYNTAX]\nX CONST #: DW 1200 $1:4\n"), std::vector<std::string>{});
    // The shift field still has only five bits, and 31 is taken as the unused value, so neither 31
    // nor 80 can be stored.
    EXPECT_EQ(Compile("[SYNTAX]\nX CONST #: DW 0 $1:31\n"),
              std::vector<std::string>{"At [SYNTAX] line 1 : $1 mask error"});
    EXPECT_EQ(Compile("[SYNTAX]\nX CONST #: DW 0 $1:80\n"),
              std::vector<std::string>{"At [SYNTAX] line 1 : $1 mask error"});
    // The banked byte kinds are 6 bits wide there.
    BolImage image;
    ASSERT_EQ(Compile("[SYNTAX]\nX BX_RD #: DW 0 $1:0\n", &image), std::vector<std::string>{});
    // The token's width is part of its key, so finding the statement with 6 proves the default
    // width.
    EXPECT_TRUE(StatementOf(image, "X", {KindTok("BX_RD", 6)}).has_value());
}

TEST_F(SymCompilerTest, LongRomSizeRaisesTheDdLimit)
{
    // The switch is still 0 here; the same kind of line is accepted further down once it is set.
    EXPECT_EQ(Compile("[SYNTAX]\nX #: DD 40000000\n").size(), 1u);
    ChipAttributes::LongRomSize = 1;
    // The largest accepted word and the first refused one, to fix the limit exactly.
    EXPECT_EQ(Compile("[SYNTAX]\nX #: DD EFFFFFFF\n"), std::vector<std::string>{});
    EXPECT_EQ(Compile("[SYNTAX]\nX #: DD F0000000\n"),
              std::vector<std::string>{"At [SYNTAX] line 1 : 'F0000000' : bad DD"});
}

// ---- what compiles -----------------------------------------------------------------------------------------------

TEST_F(SymCompilerTest, IoListTakesAddressesInOrderAndSkipsEmptyItems)
{
    BolImage image;
    // The repeated A is reported, yet the image is examined further: the first A keeps its address
    // and the later lines are still compiled.
    EXPECT_EQ(Compile("[IO_LIST]\nA, B, , C\nA\n[IOBIT_LIST]\nF = C.2\nG = B.3 ~ 1\n", &image),
              std::vector<std::string>{"At [IO_LIST] line 2 : 'A' redefined"});
    // Three registers and the two bits F and G. The empty item and the repeated A add no name.
    ASSERT_EQ(image.names.size(), 5u);
    // A, B and C take the addresses 0, 1 and 3 as codes 1, 2 and 4.
    EXPECT_EQ(FirstCode(image, "A"), 1u);
    // Codes are one higher than addresses, which leaves 0 free to end a list of codes.
    EXPECT_EQ(FirstCode(image, "B"), 2u);
    EXPECT_EQ(FirstCode(image, "C"), 4u);
    // The count is of names, not addresses: three registers although the highest address is 3.
    EXPECT_EQ(image.ioRegisterCount, 3u);
    ASSERT_EQ(image.ioBitCount, 2u);
    // Reads the 32-bit value of one I/O bit, low byte first, from the display bytes; the values
    // lie four bytes apart.
    auto value = [&](int i) {
        const size_t at = image.ioBitOffset + 4 * static_cast<size_t>(i);
        return static_cast<uint32_t>(image.blob[at] | image.blob[at + 1] << 8 | image.blob[at + 2] << 16 |
                                     image.blob[at + 3] << 24);
    };
    // F is bit 2 of C at address 3: the address is in the low half and the bit from bit 16,
    // together 0x20003.
    EXPECT_EQ(value(0), 3u | 2u << 16);
    // A range of bits: lo 1 and the span 2 in bits 20 and up.
    EXPECT_EQ(value(1), 1u | 1u << 16 | 2u << 20);
}

TEST_F(SymCompilerTest, SuffixRowOfTheExample)
{
    BolImage image;
    // The small letter h must come out as a capital, and the mask -1 stands for all 32 bits.
    ASSERT_EQ(Compile("[FUNC_$]\nh = AC, 8, 0xFF\nX = RD, 0, 0xF\nY = LA, 16, -1\n", &image),
              std::vector<std::string>{});
    ASSERT_EQ(image.suffixes.size(), 3u);
    EXPECT_EQ((std::vector<uint32_t>{image.suffixes[0].letter, image.suffixes[0].shift, image.suffixes[0].flags,
                                     image.suffixes[0].mask}),
              (std::vector<uint32_t>{'H', 8, 0x17, 0xFF}));
    // The first class letter gives the low digit and the second the high one: RD is 2 and 0x20, LA
    // is 1 and 0x30, as AC was 7 and 0x10.
    EXPECT_EQ(image.suffixes[1].flags, 0x22);
    EXPECT_EQ(image.suffixes[2].flags, 0x31);
    EXPECT_EQ(image.suffixes[2].mask, 0xFFFFFFFFu);
}

TEST_F(SymCompilerTest, StatementsWithTheSameFirstNameShareTheirEntry)
{
    BolImage image;
    // The second line spells the mnemonic in small letters, yet must land under the same name.
    ASSERT_EQ(Compile("[SYNTAX]\nLD A #: DW 1\nld B #: DW 2\n", &image), std::vector<std::string>{});
    ASSERT_EQ(NameIndex(image, "ld"), -1);  // the first spelling names it
    const int32_t entry = image.names[static_cast<size_t>(NameIndex(image, "LD"))].syntaxEntry;
    // The entry is an ordinary match record: both statements pass through LD and part only at the
    // next token, so no join is needed.
    EXPECT_EQ(image.records[static_cast<size_t>(entry)].Type(), kRecMatch);
    EXPECT_EQ(image.records[*StatementOf(image, "LD", {NameTok(image, "A")})].w[0], 1u);
    EXPECT_EQ(image.records[*StatementOf(image, "LD", {NameTok(image, "B")})].w[0], 2u);
}

TEST_F(SymCompilerTest, NameThatAlsoBeginsAGroupStatementGetsAJoinRecord)
{
    BolImage image;
    // INC begins a statement of its own and is also a member of the group OPS, which begins
    // another one; a name has room for a single entry.
    ASSERT_EQ(Compile("[NAME]\nOPS : INC ; DEC\n[SYNTAX]\nINC A #: DW 1\nOPS B #: DW 2 $1:8\n", &image),
              std::vector<std::string>{});
    const BolName& inc = image.names[static_cast<size_t>(NameIndex(image, "INC"))];
    // In a join record the key is the number of the record where an alternative starts, and the
    // child leads to the next join record.
    const SyntaxRecord& join = image.records[static_cast<size_t>(inc.syntaxEntry)];
    ASSERT_EQ(join.Type(), kRecAlternative);
    const SyntaxRecord& second = image.records[join.Child()];
    EXPECT_EQ(second.Type(), kRecAlternative);
    // A child of 0 ends the list; record 0 is reserved and is not a valid target.
    EXPECT_EQ(second.Child(), 0);
    // The first alternative is INC's own statement, the second the group's, which DEC enters directly.
    EXPECT_EQ(image.records[join.Key()].Key(), NameTok(image, "INC").key);
    const BolName& dec = image.names[static_cast<size_t>(NameIndex(image, "DEC"))];
    // DEC belongs to the group only, so its entry skips the join and points straight to the
    // group's record.
    EXPECT_EQ(static_cast<uint32_t>(dec.syntaxEntry), second.Key());
    // A group is matched by its lowest and highest code, one in each half of the key: 0x20001.
    EXPECT_EQ(image.records[second.Key()].Key(), 1u | 2u << 16);  // the group: codes 1 (INC) and 2 (DEC)
    // Starts from INC's entry but asks for the group's token, so the walk has to pass the join to
    // reach the second statement.
    EXPECT_EQ(image.records[*StatementWord(image, inc.syntaxEntry, {Tok{kRecMatch, 1u | 2u << 16}, NameTok(image, "B")})].w[0],
              2u);
}

TEST_F(SymCompilerTest, RangeYieldsItsAdjustedValueAndDisplaysTheNumber)
{
    BolImage image;
    // N starts above 0 without an adjustment, Z starts at 0 with an adjustment of 1, so low end
    // and adjustment are checked apart from each other.
    ASSERT_EQ(Compile("[NAME]\nN : 1 ~ 8\nZ : 0 ~ 3, 1\n[SYNTAX]\nX N #: DW 0 $1:0\n", &image),
              std::vector<std::string>{});
    // Record 0 is reserved, so the two range items take records 1 and 2 in the order of their
    // lines.
    const SyntaxRecord& range = image.records[1];
    EXPECT_EQ(static_cast<int32_t>(range.w[0]), 1);
    // The width of the range is stored, not its end: 8 - 1 is 7.
    EXPECT_EQ(range.w[1] & 0xFFFF, 7u);
    const SyntaxRecord& adjusted = image.records[2];
    EXPECT_EQ(adjusted.w[1] >> 16, 1u);  // the adjustment
    // The number field: width 3, base 1 - 0 = 1, so the field 4 of the number 5 shows as 5.
    const size_t field = 2;  // after the display link
    // A number field is one byte of width and four bytes of base, so the field for Z starts five
    // bytes further on.
    EXPECT_EQ(image.blob[field], 3);
    EXPECT_EQ(image.blob[field + 1], 1);
    // Z: base 0 - 1 = -1.
    EXPECT_EQ(image.blob[field + 5], 2);
    // The first and last byte of the base -1, which is stored as four bytes of 0xFF.
    EXPECT_EQ(image.blob[field + 6], 0xFF);
    EXPECT_EQ(image.blob[field + 9], 0xFF);
}

TEST_F(SymCompilerTest, CompositeItemsCloseTheirAlternatives)
{
    BolImage image;
    ASSERT_EQ(Compile("[NAME]\n"
                      "R : 0 ~ 7\n"
                      "IDX : [ R ] #: 40 $1:0\n"
                      "SIGN : + ; - ; + +\n"
                      "ANY : IDX || SIGN\n"
                      "[SYNTAX]\n"
                      "LD ANY #: DW 1000 $1:0\n",
                      &image),
              std::vector<std::string>{});
    // IDX: its own first record, then '[' R ']' and a closing record with the word + 1, one parameter at 0.
    const uint32_t idxFirst = 2;
    // Searches one level only, along the next links, and the child of the record found opens the
    // level for the following token.
    std::optional<uint32_t> at = FindInLevel(image, idxFirst, CharTok('['));
    ASSERT_TRUE(at);
    // The key of a range token is the number of its range record; R is the first item and has
    // record 1.
    at = FindInLevel(image, image.records[*at].Child(), Tok{kRecRange, 1});
    ASSERT_TRUE(at);
    at = FindInLevel(image, image.records[*at].Child(), CharTok(']'));
    ASSERT_TRUE(at);
    const SyntaxRecord& close = image.records[image.records[*at].Child()];
    EXPECT_EQ(close.Type(), kRecClose);
    // The word 0x40 is stored plus 1, as the numbers of plain alternatives are below.
    EXPECT_EQ(close.Key(), 0x41u);
    EXPECT_EQ(close.Count(), 1);
    // Six fields of five bits fill the lower 30 bits; clearing the lowest field for position 0
    // turns 0x3FFFFFFF into 0x3FFFFFE0.
    EXPECT_EQ(close.w[1], 0x3FFFFFE0u);  // parameter 1 at 0, the others unused
    // SIGN (first record 6): "+" ends alternative 0 and also goes on to "+ +": the longer alternative's record
    // takes the place of the shorter one's closing record, which moves behind it.
    ASSERT_EQ(image.records[6].Key(), CharTok('+').key);
    const SyntaxRecord& plus2 = image.records[image.records[6].Child()];
    EXPECT_EQ(plus2.Key(), CharTok('+').key);
    // The order matters to a reader that tries records in turn: with the closing record first, "+
    // +" would end after its first sign.
    const SyntaxRecord& closePlus = image.records[plus2.Next()];
    EXPECT_EQ(closePlus.Type(), kRecClose);
    EXPECT_EQ(closePlus.Key(), 1u);
    // The longer pattern is alternative 2, stored as 3.
    EXPECT_EQ(image.records[plus2.Child()].Key(), 3u);
    EXPECT_EQ(image.records[image.records[image.records[6].Next()].Child()].Key(), 2u);  // "-" ends alternative 1
    const BolName& ld = image.names[static_cast<size_t>(NameIndex(image, "LD"))];
    // The statement does not contain the alternatives of ANY itself; a call record stands for
    // them, and any target is accepted here.
    const std::optional<uint32_t> word = StatementWord(image, ld.syntaxEntry, {NameTok(image, "LD"), Tok{kRecCall, kAnyKey}});
    ASSERT_TRUE(word);
    EXPECT_EQ(image.records[*word].w[0], 0x1000u);
    BolImage back;
    std::string why;
    // The reader must accept call and closing records as well, not only plain statements.
    EXPECT_TRUE(ChipParseBolImage(ChipSerializeBolImage(image), back, &why)) << why;
}

TEST_F(SymCompilerTest, RepeatedStatementReplacesTheEarlierWords)
{
    BolImage image;
    // The same pattern twice is no error; only the first line has a rule, so a leftover of it
    // would be noticed.
    ASSERT_EQ(Compile("[SYNTAX]\nX A #: DW 1 => NO_BTS0\nX A #: DW 2\n", &image), std::vector<std::string>{});
    const std::optional<uint32_t> word = StatementOf(image, "X", {NameTok(image, "A")});
    ASSERT_TRUE(word);
    EXPECT_EQ(image.records[*word].w[0], 2u);
    // Replacing the opcode alone would not do: with the flag left set, the old NO_BTS0 would still
    // apply to the new instruction.
    EXPECT_EQ(image.records[*word].w[1] & kShiftsARules, 0u);
}

TEST_F(SymCompilerTest, ContinuedStatementChainsItsWords)
{
    BolImage image;
    // The pattern stands on the first line only. What precedes the separator on the continuation
    // line is ignored, but the separator itself is needed there.
    ASSERT_EQ(Compile("[SYNTAX]\n"
                      "LDX CONST , CONST #: DW 2D00 $1:0 \\\n"
                      "      ignored text #: DW 2F00 $2:0 => PCL_LIMIT\n"
                      "NOP #: DW 0\n",
                      &image),
              std::vector<std::string>{});
    // The comma is a token to match but not a parameter, so the two constants are parameters 1 and
    // 2.
    const std::optional<uint32_t> first =
        StatementOf(image, "LDX", {KindTok("CONST", 8), CharTok(','), KindTok("CONST", 8)});
    ASSERT_TRUE(first);
    const SyntaxRecord& w1 = image.records[*first];
    EXPECT_EQ(w1.w[0], 0x2D00u);
    // This flag tells that another instruction word follows; its record must be the very next one.
    EXPECT_NE(w1.w[2] & kShiftsBMore, 0u);
    const SyntaxRecord& w2 = image.records[*first + 1];
    // Each word places its own parameters: the first constant goes into 2D00, the second into
    // 2F00.
    EXPECT_EQ(w2.w[0], 0x2F00u);
    EXPECT_EQ(w2.w[1] & 0x3FF, (0u << 5) | 31u);  // parameter 1 unused here, parameter 2 at 0
    EXPECT_NE(w2.w[1] & kShiftsARules, 0u);
    // PCL_LIMIT has the number 6; without the follow flag in the word, it is the last rule.
    EXPECT_EQ(image.records[*first + 2].w[0], 6u);  // PCL_LIMIT, the last rule
    // The continued statement has no display entry; NOP's is the first.
    const uint32_t entry = image.blob[0] | image.blob[1] << 8;
    // The first two display bytes hold the offset of the first entry, and 0 would mean that there
    // is none.
    ASSERT_NE(entry, 0u);
    // An entry begins with a 2-byte link and a 4-byte mask, so its word is at offset 6. An entry
    // for the continued statement would show 0x2D00 here.
    EXPECT_EQ(image.blob[entry + 6] | image.blob[entry + 7] << 8, 0u);  // NOP's word
    EXPECT_TRUE(StatementOf(image, "NOP", {}).has_value());
}

TEST_F(SymCompilerTest, OptionalCharacterLetsTheStatementGoOnWithoutIt)
{
    BolImage image;
    // The slash marks the next character as one that the source may leave out.
    ASSERT_EQ(Compile("[SYNTAX]\nRETLW /# CONST #: DW 3F00 $1:0\n", &image), std::vector<std::string>{});
    const BolName& n = image.names[static_cast<size_t>(NameIndex(image, "RETLW"))];
    const SyntaxRecord& name = image.records[static_cast<size_t>(n.syntaxEntry)];
    const SyntaxRecord& hash = image.records[name.Child()];
    EXPECT_EQ(hash.Key(), CharTok('#').key);
    // Without the character the reader moves on to the next record, with it to the child. Both
    // being the same record is what lets RETLW 5 and RETLW #5 reach one instruction.
    EXPECT_EQ(hash.Next(), hash.Child());
    EXPECT_TRUE(StatementOf(image, "RETLW", {CharTok('#'), KindTok("CONST", 8)}).has_value());
}

TEST_F(SymCompilerTest, RecordsOfDifferentTypesWithEqualKeysStayApart)
{
    // RAM_DWORD's key (kind 2 + 1) equals the key of CONST(3) (kind 0, width 3).
    BolImage image;
    ASSERT_EQ(Compile("[SYNTAX]\nX RAM_DWORD #: DW 100 $1:16\nX CONST(3) #: DW 200 $1:0\n", &image),
              std::vector<std::string>{});
    // Type and key are compared together; by key alone both lines would share a record, and the
    // second word would replace the first.
    EXPECT_EQ(image.records[*StatementOf(image, "X", {Tok{kRecRamWord, 3}})].w[0], 0x100u);
    EXPECT_EQ(image.records[*StatementOf(image, "X", {KindTok("CONST", 3)})].w[0], 0x200u);
}

TEST_F(SymCompilerTest, StatementsBeginningWithCharactersAndVariables)
{
    BolImage image;
    // Neither line begins with a word, so no name can carry the entry; separate tables are kept
    // for first characters and first variables.
    ASSERT_EQ(Compile("[SYNTAX]\n+ + #: DW 1\nRAM_WORD = A #: DW 200 $1:0\n", &image), std::vector<std::string>{});
    // Must be above 0: a negative entry means no statement, and record 0 is reserved.
    ASSERT_GT(image.charEntries['+'], 0);
    // The first plus is itself a record of the statement, so the walk has to name both signs.
    EXPECT_EQ(image.records[*StatementWord(image, image.charEntries['+'], {CharTok('+'), CharTok('+')})].w[0], 1u);
    // The table is indexed by the kind of variable, here 1, while the token's key is the kind plus
    // 1.
    ASSERT_GT(image.ramEntries[1], 0);
    EXPECT_EQ(image.records[*StatementWord(image, image.ramEntries[1],
                                           {Tok{kRecRamWord, 2}, CharTok('='), NameTok(image, "A")})]
                  .w[0],
              0x200u);
}

// ---- capacities ------------------------------------------------------------------------------------------------

TEST_F(SymCompilerTest, RecordArrayOverflowIsReported)
{
    // An item of 40 one-character alternatives takes 80 records: its first record, the child that closes the
    // first alternative, and a record and a child for each further one.
    std::string alternatives = "+";
    // Gives the 39 further alternatives A to Z and a to m. They must all differ, as a repeated one
    // would be reported instead of the overflow.
    for (int i = 0; i < 39; ++i)
        alternatives += std::string(" ; ") + static_cast<char>(i < 26 ? 'A' + i : 'a' + i - 26);
    std::string text = "[NAME]\n";
    // Sixty items are more than fit. Only one message is expected, so the items behind the first
    // failure must not add theirs.
    for (int i = 0; i < 60; ++i)
        text += "I" + std::to_string(i) + " : " + alternatives + "\n";
    // Records 0 .. 4080 hold the first 51 items; the 52nd fills the array to 4,096 with its first seven
    // alternatives ("+" and "A" to "F") and cannot place "G".
    EXPECT_EQ(Compile(text), std::vector<std::string>{"At [NAME] line 52 : 'G' too much"});
}

TEST_F(SymCompilerTest, NameTableOverflowIsReported)
{
    std::string text = "[SYNTAX]\n";
    for (int i = 0; i < 1030; ++i)
        text += "X N" + std::to_string(i) + " #: DW 0\n";
    // X and N0 .. N1022 fill the 1,024 names; the statement with N1023 cannot be compiled.
    EXPECT_EQ(Compile(text), std::vector<std::string>{"At [SYNTAX] line 1024 : 'N1023' too much"});
}

TEST_F(SymCompilerTest, FirstTokenTableOverflowIsReported)
{
    std::string text = "[SYNTAX]\n";
    for (int i = 0; i < 257; ++i)
        text += "S" + std::to_string(i) + " #: DW 0\n";
    EXPECT_EQ(Compile(text), std::vector<std::string>{"At [SYNTAX] line 257 : 'S256' too much"});
}

TEST_F(SymCompilerTest, GroupOfMoreThan255MembersIsReported)
{
    std::string text = "[IO_LIST]\n";
    // The comma at the end of a line adds no empty item, otherwise the limit would be met at half
    // the lines.
    for (int i = 0; i < 256; ++i)
        text += "R" + std::to_string(i) + ",\n";
    // The count of members is a single byte in the display data, which limits a group to 255.
    EXPECT_EQ(Compile(text), std::vector<std::string>{"At [IO_LIST] line 256 : 'R255' too much"});
}

TEST_F(SymCompilerTest, SectionBodyOverTheLimitIsReported)
{
    std::string text = "[NAME]\n";
    const std::string line(999, 'x');  // 1,000 bytes with its NUL
    // 65 lines are 65,000 bytes and still fit, the 66th goes over. The lines have no colon and
    // would be skipped without a word, so the limit concerns the raw text of the section.
    for (int i = 0; i < 66; ++i)
        text += line + "\n";
    // No single word is at fault here, so the message names the section itself.
    EXPECT_EQ(Compile(text), std::vector<std::string>{"At [NAME] line 66 : 'NAME' too much"});
}

TEST_F(SymCompilerTest, StatementWithThirteenParametersIsReported)
{
    std::string pattern = "X";
    // Twelve parameters fit, six in each of the two shift words; the thirteenth is refused while
    // the pattern is read, before any placement is looked at.
    for (int i = 0; i < 13; ++i)
        pattern += " CONST(1)";
    EXPECT_EQ(Compile("[SYNTAX]\n" + pattern + " #: DW 0\n"),
              std::vector<std::string>{"At [SYNTAX] line 1 : 'CONST' too much"});
}

TEST_F(SymCompilerTest, LinesWithoutTheirSeparatorAreSkippedSilently)
{
    BolImage image;
    ASSERT_EQ(Compile("[NAME]\nno colon on this line\n\n[SYNTAX]\n; a remark without the separator\nNOP #: DW 0\n",
                      &image),
              std::vector<std::string>{});
    // The skipped lines must leave nothing behind: one of their words in the name table would
    // raise the count.
    ASSERT_EQ(image.names.size(), 1u);
    EXPECT_EQ(image.names[0].text, "NOP");
}

TEST_F(SymCompilerTest, SectionsAreFoundIgnoringCaseAndCrLfLinesRead)
{
    BolImage image;
    // Besides the small letters and the text behind the header, the lines end in CR LF; the CR
    // must be taken neither as part of the word nor as stray text.
    ASSERT_EQ(Compile("text before the sections is not read\r\n[syntax] trailing\r\nNOP #: DW 0\r\n", &image),
              std::vector<std::string>{});
    EXPECT_EQ(image.records[*StatementOf(image, "NOP", {})].w[0], 0u);
}

// ---- files ---------------------------------------------------------------------------------------------------------

class SymCompileFileTest : public SymCompilerTest {
protected:
    void SetUp() override
    {
        // The base clears the switches first, so the file tests start from the same state as the
        // text tests.
        SymCompilerTest::SetUp();
        dir = MakeTempDir();
    }
    void TearDown() override
    {
        // With an error code the removal does not throw, so the base's TearDown runs even if
        // something cannot be deleted.
        std::error_code ec;
        fs::remove_all(dir, ec);
        SymCompilerTest::TearDown();
    }
    // Temporary folder of the running test, without a slash at its end.
    std::string dir;
};

TEST_F(SymCompileFileTest, WithoutSymFileNothingIsWritten)
{
    MessageRecorder recorder;
    std::string compiled;
    // An absent symbol file counts as success; that nothing was compiled can be seen only from the
    // empty bytes.
    EXPECT_EQ(ChipCompileSymFile(dir + "/NONE.SYM", &compiled), 1);
    EXPECT_TRUE(compiled.empty());
    EXPECT_TRUE(recorder.texts.empty());
    EXPECT_FALSE(fs::exists(dir + "/NONE.BOL"));
}

TEST_F(SymCompileFileTest, GoodFileWritesItsBol)
{
    const std::string sym = "[SYNTAX]\nNOP #: DW 0\n";
    WriteFileBytes(dir + "/CHIP.SYM", sym);
    std::string compiled;
    EXPECT_EQ(ChipCompileSymFile(dir + "/CHIP.SYM", &compiled), 1);
    BolImage image;
    ASSERT_TRUE(ChipCompileSymText(sym, image));
    // The bytes returned, the bytes of a compile in memory and the file on disk must be one and
    // the same.
    EXPECT_EQ(compiled, ChipSerializeBolImage(image));
    EXPECT_EQ(ReadFileBytes(dir + "/CHIP.BOL"), compiled);
}

TEST_F(SymCompileFileTest, NameIsLookedUpWithoutRegardToCase)
{
    std::string compiled;
    WriteFileBytes(dir + "/chip.sym", "[SYNTAX]\nNOP #: DW 0\n");
    EXPECT_EQ(ChipCompileSymFile(dir + "/CHIP.SYM", &compiled), 1);
    // The output takes its base name from the file that was found, not from the name asked for,
    // and its extension is in capitals.
    EXPECT_TRUE(fs::exists(dir + "/chip.BOL"));
    // A .BOL that exists under another spelling is the one replaced.
    WriteFileBytes(dir + "/Other.bol", "old");
    WriteFileBytes(dir + "/OTHER.SYM", "[SYNTAX]\nNOP #: DW 0\n");
    EXPECT_EQ(ChipCompileSymFile(dir + "/OTHER.SYM", &compiled), 1);
    // Changed content proves that the file with the other spelling was used as the target.
    EXPECT_NE(ReadFileBytes(dir + "/Other.bol"), "old");
    // A second file that differs only in case would leave two compiled forms side by side.
    EXPECT_FALSE(fs::exists(dir + "/OTHER.BOL"));
}

// No message stops the compiler: every problem is shown, and the file is made from what the lines give.
TEST_F(SymCompileFileTest, FileWithErrorsShowsThemAndIsWrittenAllTheSame)
{
    // The first word has five digits and is over the DW limit, the second line is valid, so an
    // image with RET proves that compiling went on.
    const std::string sym = "[SYNTAX]\nNOP #: DW 10000\nRET #: DW E00\n";
    WriteFileBytes(dir + "/CHIP.BOL", "the old file");
    WriteFileBytes(dir + "/CHIP.SYM", sym);
    MessageRecorder recorder;
    std::string compiled;
    // Messages do not change the result: it is 1 here as for a file without errors.
    EXPECT_EQ(ChipCompileSymFile(dir + "/CHIP.SYM", &compiled), 1);
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"At [SYNTAX] line 1 : '10000' : bad DW"});
    BolImage image;
    // Compiling the text again shows the same message once more, so the recorder had to be checked
    // before this line. The result is ignored because it can only be false.
    ChipCompileSymText(sym, image);
    EXPECT_EQ(compiled, ChipSerializeBolImage(image));
    // The old content must be gone even though the source had an error.
    EXPECT_EQ(ReadFileBytes(dir + "/CHIP.BOL"), compiled);
    EXPECT_TRUE(StatementOf(image, "RET", {}).has_value());
}

TEST_F(SymCompileFileTest, AnUnchangedBolIsNotWrittenAgain)
{
    WriteFileBytes(dir + "/CHIP.SYM", "[SYNTAX]\nNOP #: DW 0\n");
    std::string compiled;
    ASSERT_EQ(ChipCompileSymFile(dir + "/CHIP.SYM", &compiled), 1);
    // Reads the inode number anew at each call, since the file may have been replaced in between.
    const auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat((dir + "/CHIP.BOL").c_str(), &st), 0);
        return st.st_ino;
    };
    const ino_t first = inode();
    // A file put in place by a rename has a new inode: the same one means the file was left alone.
    ASSERT_EQ(ChipCompileSymFile(dir + "/CHIP.SYM", &compiled), 1);
    EXPECT_EQ(inode(), first);
    // One changed opcode is enough to make the compiled bytes differ, and then the file must be
    // replaced.
    WriteFileBytes(dir + "/CHIP.SYM", "[SYNTAX]\nNOP #: DW 1\n");
    ASSERT_EQ(ChipCompileSymFile(dir + "/CHIP.SYM", &compiled), 1);
    // The old file still exists while its successor is made, so the two cannot share a number.
    EXPECT_NE(inode(), first);
    EXPECT_EQ(ReadFileBytes(dir + "/CHIP.BOL"), compiled);
}

// A program folder that cannot be written (an installed one) still builds: the compiled form is loaded from
// memory.
TEST_F(SymCompileFileTest, ABolThatCannotBeWrittenLeavesTheCompiledBytesToLoad)
{
    WriteFileBytes(dir + "/CHIP.SYM", "[SYNTAX]\nNOP #: DW 0\n");
    // The folder takes the very name of the output, which makes the write fail whatever rights the
    // user of the test has.
    fs::create_directory(dir + "/CHIP.BOL");  // a folder cannot be replaced by the file
    MessageRecorder recorder;
    std::string compiled;
    // The failed write is not reported as a failure, since the caller still gets the compiled
    // bytes.
    EXPECT_EQ(ChipCompileSymFile(dir + "/CHIP.SYM", &compiled), 1);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(recorder.texts.empty()) << recorder.texts.front();
    EXPECT_TRUE(fs::is_directory(dir + "/CHIP.BOL"));
    BolImage back;
    // The returned bytes must be complete enough to load, because there is no file to fall back
    // on.
    EXPECT_TRUE(ChipParseBolImage(compiled, back));
    EXPECT_TRUE(StatementOf(back, "NOP", {}).has_value());
}

}  // namespace
