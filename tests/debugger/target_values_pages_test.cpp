// The memory pages' data callbacks, the register-name text, the stack walk and the System Register bar on a
// program built by the build driver for a chip with 256 bytes of RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/base/fixup_registry.h"
#include "asm/base/ref_chains.h"
#include "asm/base/symbols.h"
#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "debugger/built_program_fixture.h"
#include "debugger/run_services.h"
#include "debugger/target_values.h"
#include "debugger/target_values_bar.h"
#include "debugger/target_values_pages.h"
#include "debugger/target_values_ram.h"
#include "ice/base/ice_dispatch.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/base/ice_services.h"
#include "platform/editor_services.h"
#include "platform/run_state.h"
#include "sim/sim_host.h"
#include "sim/sim_state.h"
#include "support/ice_kind_stand_in.h"

namespace {

const char kProgram[] = "        CHIP    QL3P7077\n"             // 1
                        ".DATA\n"                               // 2
                        "        ORG     0x20\n"                // 3
                        "buf     DS      3\n"                   // 4   0x20-0x22
                        "flag    DS      1\n"                   // 5   0x23
                        "counter_of_ticks DS 1\n"               // 6   0x24
                        ".CODE\n"                               // 7
                        "        ORG     0\n"                   // 8
                        "        JMP     start\n"               // 9   word 0
                        "        ORG     8\n"                   // 10
                        "start:  MOV     A, #0x11\n"            // 11  word 8
                        "        JMP     start\n";              // 12  word 9

struct PageResult {
    intptr_t value;
    int code;
    bool operator==(const PageResult&) const = default;
};

PageResult Ask(DbgPageDataFn page, uint32_t address, int request, intptr_t value = 0)
{
    PageResult r{value, request};
    page(address, &r.value, &r.code);
    return r;
}

std::vector<std::pair<int, int>> s_shownLines;

// The editor as the bar's code addresses reach it: each shown (file, line) is kept.
class LineRecordingEditor : public HeadlessEditor {
public:
    void ShowSourcePosition(uint32_t line, int fileIndex) override
    {
        s_shownLines.emplace_back(fileIndex, static_cast<int>(line));
    }
};

class TargetPageTest : public BuiltProgramFixture {
protected:
    void SetUp() override
    {
        SetUpProgram("PAGES.ASM");
        BuildSource(kProgram);
        ClearRunSnapshot();
        g_RomPatches.clear();
        s_shownLines.clear();
        previousEditor_ = SetIdeEditorServices(&editor_);
    }
    void TearDown() override
    {
        SetIdeEditorServices(previousEditor_);
        g_RomPatches.clear();
        g_SimCpu.pc = 0;
        BuiltProgramFixture::TearDown();
    }

    LineRecordingEditor editor_;
    IdeEditorServices* previousEditor_ = nullptr;
};

TEST_F(TargetPageTest, TheRamPageReadsWritesAndLocatesWithinRamSize)
{
    g_SimRam[0x20] = 0x12;
    g_DbgRamSnapshot[0x20] = 0x12;
    g_SimRam[0x21] = 0x34;
    g_DbgRamSnapshot[0x21] = 0x30;
    g_SimRam[0x180] = 0x77;
    EXPECT_EQ(Ask(DbgRamPageData, 0x20, kPageRead), (PageResult{0x12, 1}));
    EXPECT_EQ(Ask(DbgRamPageData, 0x21, kPageRead), (PageResult{0x34, 2}));
    EXPECT_EQ(Ask(DbgRamPageData, 0x180, kPageRead), (PageResult{0, 0}));
    EXPECT_EQ(Ask(DbgRamPageData, 0, kPageSize), (PageResult{kPageFormatBytes, 0x180}));
    EXPECT_EQ(Ask(DbgRamPageData, 0, kPageQueryState).code, 1);

    Ask(DbgRamPageData, 0x22, kPageWrite, 0x5A);
    EXPECT_EQ(g_SimRam[0x22] & 0xFF, 0x5Au);
    Ask(DbgRamPageData, 0x180, kPageWrite, 0x5A);
    EXPECT_EQ(g_SimRam[0x180] & 0xFF, 0x77u);
    g_TargetBusy = 2;
    Ask(DbgRamPageData, 0x22, kPageWrite, 0x11);
    g_TargetBusy = 0;
    EXPECT_EQ(g_SimRam[0x22] & 0xFF, 0x5Au);

    // A data label is found at its offset in a page that holds its address; a code label is no RAM item, and a
    // page that does not reach the address (the LCD's, the ROM's) has no place for it.
    const SymbolRecord* flag = g_LabelByAddress[0x23];
    ASSERT_NE(flag, nullptr);
    const SymbolHead* start = AsmLookupSymbol("start", 0);
    ASSERT_NE(start, nullptr);
    struct Locate {
        DbgPageDataFn page;
        const SymbolHead* symbol;
        intptr_t offset;
    };
    for (const Locate& c : {Locate{DbgRamPageData, flag, 0x23}, Locate{DbgMemWndPageData, flag, 0x23},
                            Locate{DbgRamPageData, start, -1}, Locate{DbgRamPageData, nullptr, -1},
                            Locate{DbgLcdPageData, flag, -1}, Locate{DbgRomPageData, flag, -1}})
        EXPECT_EQ(DbgPageLocate(c.page, c.symbol), c.offset) << (c.symbol ? c.symbol->value : -1);
    // The page itself is asked with the address: below its size it is the offset, beyond it none.
    EXPECT_EQ(Ask(DbgRamPageData, 0, kPageLocate, 0x24).value, 0x24);
    EXPECT_EQ(Ask(DbgRamPageData, 0, kPageLocate, 0x180).value, -1);
    // Without an emulator there is nothing to refresh.
    EXPECT_EQ(Ask(DbgRamPageData, 0, kPageRefresh).code, 0);
}

// An emulator whose block reads fill the RAM image with 0xA0 upwards (or fail), recording what it was asked.
struct BlockMemory final : IceKindStandIn {
    int ReadRamBlock(int address, int count) override
    {
        blocks.emplace_back(address, count);
        if (blockResult)
            for (int i = 0; i < count; ++i)
                g_SimRam[address + i] = static_cast<uint32_t>(0xA0 + i);
        return blockResult;
    }
    int ReadRamByte(int) override
    {
        ++byteReads;
        return 0x11;
    }
    std::vector<std::pair<int, int>> blocks;  // every block read the emulator was asked for
    int blockResult = 1;
    int byteReads = 0;
};

// Before a paint the page reads the units it will show in one block read from the emulator, cut to the page; a
// block that failed is no read, and no unit is then read byte by byte on the page's behalf.
TEST_F(TargetPageTest, TheRefreshReadsTheShownUnitsInOneBlock)
{
    BlockMemory ice;
    const IceKindInUse inUse(kIceUsb, &ice);
    g_IceAttached = 1;

    EXPECT_EQ(Ask(DbgMemWndPageData, 0x20, kPageRefresh, 16).code, 1);
    EXPECT_EQ(Ask(DbgMemWndPageData, 0x21, kPageReadChecked), (PageResult{0xA1, 1}));
    // The units asked for beyond the RAM are not read.
    EXPECT_EQ(Ask(DbgRamPageData, 0x170, kPageRefresh, 64).code, 1);
    ice.blockResult = 0;
    EXPECT_EQ(Ask(DbgRamPageData, 0x40, kPageRefresh, 32).code, 0);
    EXPECT_EQ(ice.blocks, (std::vector<std::pair<int, int>>{{0x20, 16}, {0x170, 0x10}, {0x40, 32}}));
    EXPECT_EQ(ice.byteReads, 0);
    g_IceAttached = 0;
}

TEST_F(TargetPageTest, TheMemoryWindowReadsByTheAddressRule)
{
    g_SimCpu.pc = 0x0109;
    EXPECT_EQ(Ask(DbgMemWndPageData, kRegPcl, kPageRead).value, 0x09);
    EXPECT_EQ(Ask(DbgMemWndPageData, kRegPch, kPageRead).value, 0x01);
    EXPECT_EQ(Ask(DbgMemWndPageData, 0x21, kPageReadChecked, 0), (PageResult{0, 1}));
    Ask(DbgMemWndPageData, 0x21, kPageWrite, 0x44);
    EXPECT_EQ(Ask(DbgMemWndPageData, 0x21, kPageRead), (PageResult{0x44, 2}));
    EXPECT_EQ(Ask(DbgMemWndPageData, 0, kPageSize).code, 0x180);
}

TEST_F(TargetPageTest, TheLcdAndWindowPagesAreOffsetsFromTheirBases)
{
    const uint32_t savedLcd = ChipAttributes::LcdSize;
    const int32_t savedWindow = ChipAttributes::UsbFifoSize[1];
    ChipAttributes::LcdSize = 16;
    ChipAttributes::UsbFifoSize[1] = 8;
    g_SimRam[0xF02] = g_DbgRamSnapshot[0xF02] = 0x3C;
    g_SimRam[0xE01] = 0x5D;
    EXPECT_EQ(Ask(DbgLcdPageData, 2, kPageRead), (PageResult{0x3C, 1}));
    EXPECT_EQ(Ask(DbgLcdPageData, 16, kPageRead), (PageResult{0, 0}));
    EXPECT_EQ(Ask(DbgLcdPageData, 0, kPageSize), (PageResult{kPageFormatBytes, 16}));
    EXPECT_EQ(Ask(DbgRamWindow1PageData, 1, kPageRead), (PageResult{0x5D, 2}));
    EXPECT_EQ(Ask(DbgRamWindow1PageData, 0, kPageSize).code, 8);
    EXPECT_EQ(Ask(DbgRamWindow0PageData, 0, kPageSize).code, 0);
    Ask(DbgLcdPageData, 3, kPageWrite, 0x81);
    EXPECT_EQ(g_SimRam[0xF03] & 0xFF, 0x81u);
    g_SimRam[0xF02] = g_SimRam[0xF03] = g_SimRam[0xE01] = 0;
    ChipAttributes::LcdSize = savedLcd;
    ChipAttributes::UsbFifoSize[1] = savedWindow;
}

TEST_F(TargetPageTest, ARelocatedLcdIsReadFromItsBaseExceptOnFamily17)
{
    const uint32_t savedLcd = ChipAttributes::LcdSize;
    const auto savedStart = ChipAttributes::LcdStart;
    const auto savedGiven = ChipAttributes::LcdStartGiven;
    const int savedFamily = g_Ice.family;
    ChipAttributes::LcdSize = 16;
    ChipAttributes::LcdStart = 0x900;
    ChipAttributes::LcdStartGiven = 1;
    g_SimRam[0x902] = 0x11;
    g_SimRam[0xF02] = 0x22;
    struct Case {
        int attached;
        int family;
        intptr_t value;
    };
    // Without an emulator the relocated base is read whatever family was last seen. With one attached, the page's
    // write into the RAM image shows the base it took (the emulator's reads answer 0 here): the relocated base for
    // other families, 0xF00 for family 17.
    for (const Case& c : {Case{0, 0, 0x11}, Case{0, kIceFamily17, 0x11}}) {
        g_IceAttached = c.attached;
        g_Ice.family = c.family;
        EXPECT_EQ(Ask(DbgLcdPageData, 2, kPageRead).value, c.value) << c.family;
    }
    for (const auto& [family, cell] : {std::pair{0, 0x903u}, std::pair{kIceFamily17, 0xF03u}}) {
        g_IceAttached = 1;
        g_Ice.family = family;
        g_TargetBusy = 0;
        Ask(DbgLcdPageData, 3, kPageWrite, 0x5A);
        EXPECT_EQ(g_SimRam[cell] & 0xFF, 0x5Au) << family;
        g_SimRam[cell] = 0;
    }
    g_IceAttached = 0;
    g_Ice.family = savedFamily;
    g_SimRam[0x902] = g_SimRam[0xF02] = 0;
    ChipAttributes::LcdSize = savedLcd;
    ChipAttributes::LcdStart = savedStart;
    ChipAttributes::LcdStartGiven = savedGiven;
}

TEST_F(TargetPageTest, OptionWordsAtTheEndOfRomReadAsZero)
{
    const auto savedNew = ChipAttributes::NEW_CODEOPTION;
    const auto savedUser = ChipAttributes::UserRomSize;
    const auto savedRom = ChipAttributes::RomSize;
    const uint32_t savedRecord = g_ChipRecord.romSize;
    ChipAttributes::RomSize = g_ChipRecord.romSize = 0x100;
    ChipAttributes::UserRomSize = 0xF0;
    for (uint32_t a = 0xEF; a < 0x100; ++a)
        g_CodeWords[a] = static_cast<uint16_t>(0x1000 + a);
    struct Case {
        int newCodeOption;
        uint32_t address;
        intptr_t value;
    };
    const Case cases[] = {
        {1, 0xEF, 0x10EF},  // the last user word
        {1, 0xF0, 0},       // the first word after the user ROM
        {1, 0xFB, 0},       // five below the end
        {1, 0xFC, 0x10FC},  // the last four words are the option words
        {1, 0xFF, 0x10FF},
        {0, 0xF0, 0x10F0},  // without the option words at the end every word reads
    };
    for (const Case& c : cases) {
        ChipAttributes::NEW_CODEOPTION = c.newCodeOption;
        EXPECT_EQ(Ask(DbgRomPageData, c.address, kPageRead).value, c.value) << std::hex << c.address;
    }
    for (uint32_t a = 0xEF; a < 0x100; ++a)
        g_CodeWords[a] = 0;
    ChipAttributes::NEW_CODEOPTION = savedNew;
    ChipAttributes::UserRomSize = savedUser;
    ChipAttributes::RomSize = savedRom;
    g_ChipRecord.romSize = savedRecord;
}

TEST_F(TargetPageTest, TheRomPageKeepsEditsAsPatches)
{
    g_DebugSessionOpen = 1;
    const intptr_t word = ImgGetCodeWord(8);
    const uint32_t romSize = g_ChipRecord.romSize;
    EXPECT_EQ(Ask(DbgRomPageData, 8, kPageRead), (PageResult{word, 1}));
    EXPECT_EQ(Ask(DbgRomPageData, romSize, kPageRead), (PageResult{0, 0}));
    EXPECT_EQ(Ask(DbgRomPageData, 0, kPageSize), (PageResult{kPageFormatCodeWords, static_cast<int>(2 * romSize)}));
    EXPECT_EQ(Ask(DbgRomPageData, 0, kPageLocate, 1234).value, -1);

    Ask(DbgRomPageData, 8, kPageWrite, 0x1234);
    EXPECT_EQ(Ask(DbgRomPageData, 8, kPageRead), (PageResult{0x1234, 2}));
    Ask(DbgRomPageData, 8, kPageWrite, word);
    EXPECT_EQ(Ask(DbgRomPageData, 8, kPageRead), (PageResult{word, 1}));
    EXPECT_TRUE(g_RomPatches.empty());
    g_DebugSessionOpen = 0;
}

// An emulator whose ROM holds the code words at odd addresses only.
class OddWordsRom : public IceKindStandIn {
public:
    int RomHoldsOddWordsOnly() override { return oddOnly; }
    int oddOnly = 1;
};

// While the emulator's ROM holds odd words only, the ROM page reads 0 at even addresses, attached or not; words at
// odd addresses, and every word of an emulator that holds them all, read as the image has them.
TEST_F(TargetPageTest, TheRomPageReadsZeroAtEvenAddressesOfAnOddWordsRom)
{
    OddWordsRom ice;
    std::optional<IceKindInUse> inUse(std::in_place, kIceUsb, &ice);
    const intptr_t even = ImgGetCodeWord(8);
    const intptr_t odd = ImgGetCodeWord(9);
    ASSERT_NE(even, 0);
    struct Case {
        int oddOnly;
        int attached;
        intptr_t at8;
    };
    for (const Case c : {Case{1, 1, 0}, Case{1, 0, 0}, Case{0, 1, even}}) {
        ice.oddOnly = c.oddOnly;
        g_IceAttached = c.attached;
        EXPECT_EQ(Ask(DbgRomPageData, 8, kPageRead).value, c.at8) << c.oddOnly << c.attached;
        EXPECT_EQ(Ask(DbgRomPageData, 9, kPageRead).value, odd) << c.oddOnly << c.attached;
    }
    g_IceAttached = 0;
    inUse.reset();
    EXPECT_EQ(Ask(DbgRomPageData, 8, kPageRead).value, even);
}

TEST_F(TargetPageTest, TheRegisterNameTextCentresCutsAndDashes)
{
    // buf covers 0x20-0x22, flag 0x23, counter_of_ticks (16 characters) 0x24; 0x25-0x29 have no name. The first
    // row's column is 12 wide (the longest name, cut); the second row has no name, so its column is 0 wide.
    DbgBuildRegisterNameText(&g_LabelByAddress[0x20], 10, 2);
    // The text begins with the chip's name on a line of its own.
    const std::string expected = std::string("QL3P7077\n") + std::string("\x0D\x02 ") + "     buf     " + "     buf     " + "     buf     " +
                                 "    flag     " + "counter_of_t " + "------------ " + "------------ " +
                                 "------------ " + std::string("\x01\x02 ") + " " + " ";
    EXPECT_EQ(g_RegisterNameText, expected);

    DbgBuildRegisterNameText(&g_LabelByAddress[0x21], 3, '|');
    EXPECT_EQ(g_RegisterNameText, std::string("QL3P7077\n\x05|  buf  buf flag "));

    // The register-name page reads bytes with the width in the code; its other requests give no item (its text is
    // g_RegisterNameText, never an address in the value slot).
    EXPECT_EQ(Ask(DbgRegisterNamePageData, 0, kPageSize, 5).value, 0);
    EXPECT_EQ(DbgPageLocate(DbgRegisterNamePageData, g_LabelByAddress[0x23]), -1);
    g_SimRam[0x20] = 7;
    EXPECT_EQ(Ask(DbgRegisterNamePageData, 0x20, kPageRead), (PageResult{7, 0x20002}));
}

TEST_F(TargetPageTest, TheStackWalkGivesCallAddressesOnCodeLines)
{
    // A return address of 10 stands for the call at 9 (a code line); 0 stands for no line.
    const uint32_t top = 0xE2;
    const uint32_t saved[4] = {g_SimRam[top], g_SimRam[top + 1], g_SimRam[top + 2], g_SimRam[top + 3]};
    g_SimRam[top] = 10;
    g_SimRam[top + 1] = 0;
    g_SimRam[top + 2] = 0;
    g_SimRam[top + 3] = 0;
    int cursor = static_cast<int>(top);
    EXPECT_EQ(DbgNextStackEntry(&cursor), 9);
    EXPECT_EQ(cursor, static_cast<int>(top + 2));
    EXPECT_EQ(DbgNextStackEntry(&cursor), 0);
    EXPECT_EQ(cursor, 0);
    cursor = 256;
    EXPECT_EQ(DbgNextStackEntry(&cursor), 0);
    EXPECT_EQ(cursor, 0);
    for (uint32_t i = 0; i < 4; ++i)
        g_SimRam[top + i] = saved[i];
}

TEST_F(TargetPageTest, TheRegisterBarReadsWritesAndShowsLines)
{
    g_SimCpu.a = 0x35;
    g_DbgSnapshotA = 0x31;
    unsigned change = 0;
    EXPECT_EQ(DbgRegisterBarRead(0, &change), 0x35);
    EXPECT_EQ(change, 0x04u);

    // Code 248 is the pair in RAM bytes 0xF0 (low) and 0xF1 (high).
    g_SimRam[0xF0] = 0x09;
    g_SimRam[0xF1] = 0x00;
    g_DbgRamSnapshot[0xF0] = 0x08;
    EXPECT_EQ(DbgRegisterBarRead(248, &change), 0x0009);
    EXPECT_EQ(change, 0x01u);
    DbgRegisterBarControl(248);
    // Word 9 is line 12, but the line of word 8 (11) is in the same file at most 4 lines before: it is shown.
    ASSERT_EQ(s_shownLines.size(), 1u);
    EXPECT_EQ(s_shownLines[0].second, 11);

    // The PC takes only an address on a code line.
    DbgRegisterBarWrite(1, 0x300);
    EXPECT_EQ(g_SimCpu.pc, 0u);
    DbgRegisterBarWrite(1, 8);
    EXPECT_EQ(g_SimCpu.pc, 8u);
    EXPECT_EQ(g_PcSourcePos.line, 11u);
    EXPECT_EQ(DbgRegisterBarRead(1, &change), 8);
    EXPECT_EQ(change, 8u);
    ASSERT_EQ(s_shownLines.size(), 2u);
    EXPECT_EQ(s_shownLines[1].second, 11);

    DbgRegisterBarWrite(0, 0x66);
    EXPECT_EQ(g_SimCpu.a, 0x66u);
    DbgRegisterBarWriteByte(0x20, 0x99);
    EXPECT_EQ(DbgRegisterBarByte(0x20, &change), 0x99);
    EXPECT_EQ(change, 0x99u);
    g_SimRam[0xF0] = g_SimRam[0xF1] = 0;
}

}  // namespace

namespace {

// Saving the source after deleting line 5 (flag): the code records and the symbols' definitions below it move
// up a line, flag's definition becomes line -2, the lines above stay.
TEST_F(TargetPageTest, SavingASourceMovesTheSymbolsDefinitions)
{
    auto positionOf = [](const char* name) {
        const SymbolHead* head = AsmLookupSymbol(name, 0);
        return head != nullptr ? static_cast<const SymbolRecord*>(head)->position : 0u;
    };
    const uint32_t file = positionOf("start") >> 20;
    ASSERT_EQ(positionOf("start"), file << 20 | 11);
    ASSERT_EQ(positionOf("flag"), file << 20 | 5);
    ASSERT_EQ(g_SourceRecords[8].line, 11u);
    std::vector<int> newLine(13);
    for (int line = 0; line < 13; ++line)
        newLine[static_cast<size_t>(line)] = line < 5 ? line : line == 5 ? 0 : line - 1;

    DbgRemapSourceLines(static_cast<int>(file), newLine);
    EXPECT_EQ(positionOf("buf"), file << 20 | 4);
    EXPECT_EQ(positionOf("flag"), file << 20 | 0xFFFFE);
    EXPECT_EQ(positionOf("counter_of_ticks"), file << 20 | 5);
    EXPECT_EQ(positionOf("start"), file << 20 | 10);
    EXPECT_EQ(g_SourceRecords[8].line, 10u);

    // Another file's edit leaves them.
    DbgRemapSourceLines(static_cast<int>(file) + 1, std::vector<int>(13, 0));
    EXPECT_EQ(positionOf("start"), file << 20 | 10);
}

// A symbol still pending while a build runs has its references' lines moved (line 5 deleted: -2, line 7: 6); once
// no build runs its chain is left alone.
TEST_F(TargetPageTest, DuringABuildThePendingReferencesMoveToo)
{
    const uint32_t file = static_cast<const SymbolRecord*>(AsmLookupSymbol("start", 0))->position >> 20;
    SymbolRecord* pending = AsmDefineSymbol("pending_target");
    ASSERT_NE(pending, nullptr);
    for (const int32_t line : {5, 7, 3}) {
        ASSERT_TRUE(pending->AddReference([file, line](FixupRecord& r) {
            r.address = 0x10;
            r.SetKindWord(30, kNoListIndex);
            r.line = line;
            r.file = static_cast<uint16_t>(file);
        }));
    }
    auto lines = [pending]() {
        std::vector<int32_t> out;
        AsmWalkRefChain(pending->ChainHead(), [&out](FixupRecord& r) { out.push_back(r.line); }, false);
        return out;
    };
    std::vector<int> newLine(13);
    for (int line = 0; line < 13; ++line)
        newLine[static_cast<size_t>(line)] = line < 5 ? line : line == 5 ? 0 : line - 1;

    DbgRemapSourceLines(static_cast<int>(file), newLine);
    EXPECT_EQ(lines(), (std::vector<int32_t>{5, 7, 3}));
    g_BuildInProgress = 1;
    DbgRemapSourceLines(static_cast<int>(file), newLine);
    g_BuildInProgress = 0;
    EXPECT_EQ(lines(), (std::vector<int32_t>{-2, 6, 3}));
}

}  // namespace
