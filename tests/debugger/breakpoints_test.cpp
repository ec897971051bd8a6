// The breakpoint table on a program placed in the image: toggling, the break bytes that arming leaves for the
// simulator, count triggers in a simulator run, the files' project indexes, re-applying at a reset and the
// margin icons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "chip/chip_record.h"
#include "debugger/breakpoints.h"
#include "ice/breaks/ice_break_slots.h"
#include "ice/t0/ice_t0_setup.h"
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "sim/sim_run.h"
#include "sim/sim_run_fixture.h"

namespace {

const std::string kMain = "/prj/MAIN.ASM";
const std::string kSub = "/prj/SUB.ASM";
const std::string kLib = "/prj/LIB.ASM";

class BreakpointTest : public SimRunFixture {
protected:
    void SetUp() override
    {
        SimRunFixture::SetUp();
        DbgInstallBreakpointHooks();
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        // The image's file 1 is MAIN.ASM (the fixture's code records name file 1).
        g_AsmSourceFiles = {kLib, kMain, kSub};
        g_DebugInfoLoaded = 1;
        g_BreakpointsUnbound = 0;
        g_Emit.highestEmitted = 0x40;
        savedBox = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            messages.push_back(text);
            return kIdOk;
        });
        // A loop: NOP, NOP, INCMS 0x20, JMP 0 on lines 1-4 of MAIN.ASM; line 6 has no code.
        Code(0, {Nop(), Nop(), Incms(0x20), Jmp(0)}, 1);
    }

    void TearDown() override
    {
        SetMessageBoxHandler(savedBox);
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        g_AsmSourceFiles.clear();
        g_DebugInfoLoaded = 0;
        g_BreakpointsUnbound = 1;
        g_Emit.highestEmitted = 0;
        g_IceAttached = 0;
        g_DbgCountTriggerHook = nullptr;
        SimRunFixture::TearDown();
    }

    static int Byte(uint32_t address) { return g_SourceRecords[address].state; }

    MessageBoxHandler savedBox;
    std::vector<std::string> messages;
};

TEST_F(BreakpointTest, ToggleSetsRemovesAndRefusesLinesWithoutCode)
{
    int entry = 0;
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 3, &entry, 0), kToggleSet);
    EXPECT_EQ(entry, 1);
    EXPECT_EQ(Byte(2), kBreakByteSoftware);
    EXPECT_EQ(Byte(1), kBreakByteCode);
    EXPECT_EQ(g_BreakpointTable[0].baseLine, 3u);
    EXPECT_EQ(DbgGetBreakpointIconId(entry), kIconBreakEnabled);

    // The second toggle on the marked line removes the row and the break byte.
    EXPECT_EQ(DbgToggleBreakpoint(kMain, 3, &entry, 0), kToggleRemoved);
    EXPECT_EQ(g_BreakpointTable[0].line, 0u);
    EXPECT_EQ(Byte(2), kBreakByteCode);

    int none = 0;
    EXPECT_EQ(DbgToggleBreakpoint(kMain, 6, &none, 0), kToggleNoCode);
    EXPECT_EQ(none, 0);
    // A file that is not one of the build's files has no code anywhere.
    EXPECT_EQ(DbgToggleBreakpoint("/elsewhere/X.ASM", 1, &none, 0), kToggleNoCode);

    // Without a base line (the document is modified) the row keeps base line 0.
    entry = 0;
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 2, &entry, 1), kToggleSet);
    EXPECT_EQ(g_BreakpointTable[entry - 1].baseLine, 0u);
}

TEST_F(BreakpointTest, ARemovalAfterAnUnbuiltEditTakesTheMarkOutOfTheImage)
{
    int entry = 0;
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 3, &entry, 0), kToggleSet);
    ASSERT_EQ(Byte(2), kBreakByteSoftware);
    // The source was edited and not built again: the next run still uses this image, so the mark goes with the row.
    g_BreakpointsUnbound = 1;
    EXPECT_EQ(DbgToggleBreakpoint(kMain, 3, &entry, 0), kToggleRemoved);
    EXPECT_EQ(g_BreakpointTable[0].line, 0u);
    EXPECT_EQ(Byte(2), kBreakByteCode);
}

TEST_F(BreakpointTest, ToggleOnADisabledRowSetsItAgain)
{
    int entry = 0;
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 3, &entry, 0), kToggleSet);
    DbgDisarmBreakpoint(entry - 1);
    g_BreakpointTable[entry - 1].enabled = false;
    EXPECT_EQ(DbgGetBreakpointIconId(entry), kIconBreakDisabled);
    EXPECT_EQ(Byte(2), kBreakByteCode);

    int again = entry;
    EXPECT_EQ(DbgToggleBreakpoint(kMain, 3, &again, 0), kToggleSet);
    EXPECT_EQ(again, entry);
    EXPECT_TRUE(g_BreakpointTable[entry - 1].enabled);
    EXPECT_EQ(Byte(2), kBreakByteSoftware);
}

TEST_F(BreakpointTest, UnboundTableOnlyChangesRows)
{
    g_BreakpointsUnbound = 1;
    int entry = 0;
    // Nothing checks the line's code while the table is not bound to a build.
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 6, &entry, 0), kToggleSet);
    EXPECT_EQ(g_BreakpointTable[entry - 1].line, 6u);
    for (uint32_t a = 0; a < 4; ++a)
        EXPECT_EQ(Byte(a), kBreakByteCode);
}

TEST_F(BreakpointTest, FullTableAndTheTwoHundredFiftySixthFile)
{
    g_BreakpointsUnbound = 1;
    for (int k = 0; k < kBreakpointFilesMax; ++k) {
        int entry = 0;
        ASSERT_EQ(DbgToggleBreakpoint("/f/F" + std::to_string(k) + ".ASM", 1, &entry, 0), kToggleSet) << k;
    }
    EXPECT_EQ(g_BreakpointFiles.size(), 255u);
    int entry = 0;
    // Every row is used.
    EXPECT_EQ(DbgToggleBreakpoint("/f/NEW.ASM", 1, &entry, 0), kToggleFull);

    // A row freed: the list of files is full, but one file no longer has rows, so the list is compacted and the
    // new file takes the last index.
    int first = 1;
    ASSERT_EQ(DbgToggleBreakpoint("/f/F0.ASM", 1, &first, 0), kToggleRemoved);
    entry = 0;
    ASSERT_EQ(DbgToggleBreakpoint("/f/NEW.ASM", 1, &entry, 0), kToggleSet);
    EXPECT_EQ(g_BreakpointFiles.size(), 255u);
    EXPECT_EQ(g_BreakpointFiles.front(), "/f/F1.ASM");
    EXPECT_EQ(g_BreakpointFiles.back(), "/f/NEW.ASM");
    EXPECT_EQ(g_BreakpointTable[entry - 1].file, 254);
    EXPECT_EQ(g_BreakpointTable[1].file, 0);  // F1's row follows its file to index 0

    // With every file holding a row, a further file cannot be added even though a row is free.
    int second = 2;
    ASSERT_EQ(DbgToggleBreakpoint("/f/F1.ASM", 1, &second, 0), kToggleRemoved);
    ASSERT_EQ(DbgToggleBreakpoint("/f/F1.ASM", 2, &(second = 0), 0), kToggleSet);
    entry = 0;
    EXPECT_EQ(DbgToggleBreakpoint("/f/OTHER.ASM", 1, &entry, 0), kToggleFull);
}

TEST_F(BreakpointTest, PathsCompareWithEitherSeparatorAndAnyCase)
{
    int entry = 0;
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 3, &entry, 0), kToggleSet);
    int second = 0;
    ASSERT_EQ(DbgToggleBreakpoint("\\PRJ\\main.asm", 2, &second, 0), kToggleSet);
    EXPECT_EQ(g_BreakpointFiles.size(), 1u);
    unsigned cursor = 0;
    int row = -1;
    EXPECT_EQ(DbgNextBreakpointOfFile("/Prj/Main.Asm", &cursor, &row), 3);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(DbgNextBreakpointOfFile("/Prj/Main.Asm", &cursor, &row), 2);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(DbgNextBreakpointOfFile("/Prj/Main.Asm", &cursor, &row), 0);
    EXPECT_EQ(cursor >> 16, 255u);
    cursor = 0;
    EXPECT_EQ(DbgNextBreakpointOfFile(kSub.c_str(), &cursor, &row), 0);
}

// Breakpoints set in a file first that comes later in the project: the rows' file indexes are not the project's
// indexes, and the lookups by project index still find them.
TEST_F(BreakpointTest, ProjectIndexesDifferFromBreakpointFileIndexes)
{
    Code(8, {Nop(), Nop()}, 1);
    for (uint32_t a = 8; a < 10; ++a)
        g_SourceRecords[a].file = 2;  // SUB.ASM, project index 2
    int sub = 0, main = 0;
    ASSERT_EQ(DbgToggleBreakpoint(kSub, 2, &sub, 0), kToggleSet);
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 2, &main, 0), kToggleSet);
    EXPECT_EQ(g_BreakpointTable[sub - 1].file, 0);
    EXPECT_EQ(g_BreakpointFileProject[0], 2);
    EXPECT_EQ(g_BreakpointFileProject[1], 1);
    EXPECT_EQ(Byte(9), kBreakByteSoftware);
    EXPECT_EQ(Byte(1), kBreakByteSoftware);

    EXPECT_EQ(DbgIsBreakpointEnabledAt(2, 2), -1);
    EXPECT_EQ(DbgIsBreakpointEnabledAt(1, 2), -1);
    EXPECT_EQ(DbgIsBreakpointEnabledAt(0, 2), 0);
    EXPECT_EQ(DbgIsBreakpointEnabledAt(2, 1), 0);
    EXPECT_EQ(DbgGetBreakpointIconAt(2, 2), kIconBreakEnabled);
    EXPECT_EQ(DbgGetBreakpointIconAt(2, 3), 0);
    g_BreakpointTable[sub - 1].enabled = false;
    EXPECT_EQ(DbgIsBreakpointEnabledAt(2, 2), 0);
    EXPECT_EQ(DbgGetBreakpointIconAt(2, 2), kIconBreakDisabled);
}

TEST_F(BreakpointTest, IconsFollowTheHardwareFlagAndTheSoftwareRule)
{
    int entry = 0;
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 3, &entry, 0), kToggleSet);
    EXPECT_EQ(DbgGetBreakpointIconId(entry), kIconBreakEnabled);
    g_BreakpointTable[entry - 1].hardware = true;
    EXPECT_EQ(DbgGetBreakpointIconId(entry), kIconBreakHardware);
    g_BreakpointTable[entry - 1].hardware = false;
    // An emulator that does not allow software breakpoints shows every enabled row as hardware.
    const int savedAllowed = g_IceBreakPolicy.swBreaksAllowed;
    g_IceAttached = 1;
    g_IceBreakPolicy.swBreaksAllowed = 0;
    EXPECT_EQ(DbgGetBreakpointIconId(entry), kIconBreakHardware);
    g_IceBreakPolicy.swBreaksAllowed = 1;
    EXPECT_EQ(DbgGetBreakpointIconId(entry), kIconBreakEnabled);
    g_IceAttached = 0;
    g_IceBreakPolicy.swBreaksAllowed = savedAllowed;
    // With no emulator software breakpoints are allowed whatever the flag says.
    g_IceBreakPolicy.swBreaksAllowed = 0;
    EXPECT_EQ(DbgGetBreakpointIconId(entry), kIconBreakEnabled);
    g_IceBreakPolicy.swBreaksAllowed = savedAllowed;
    EXPECT_EQ(DbgGetBreakpointIconId(0), 0);
    EXPECT_EQ(DbgGetBreakpointIconId(256), 0);
}

TEST_F(BreakpointTest, GoStopsAtABreakpoint)
{
    int entry = 0;
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 3, &entry, 0), kToggleSet);
    ASSERT_TRUE(Run(SimGo));
    EXPECT_EQ(Pc(), 2u);
    EXPECT_EQ(g_SimRam[0x20], 0u);
}

// A count trigger with count N stops at the N-th pass, and counts again from there.
TEST_F(BreakpointTest, CountTriggerStopsOnEveryNthPass)
{
    struct Case {
        int count;
        std::vector<uint32_t> passesAtStops;  // the RAM counter (passes done) at each stop
    };
    for (const Case& c : {Case{2, {1, 3, 5}}, Case{3, {2, 5, 8}}, Case{256, {255, 511}}}) {
        SCOPED_TRACE(c.count);
        DbgClearAllBreakpoints();
        Reset();
        g_SimRam[0x20] = 0;
        int entry = 0;
        ASSERT_EQ(DbgToggleBreakpoint(kMain, 3, &entry, 0), kToggleSet);
        g_BreakpointTable[entry - 1].type = kBreakCountTrigger;
        g_BreakpointTable[entry - 1].count = c.count;
        DbgReapplyBreakpoints();
        ASSERT_GE(Byte(2), kBreakByteCountedBase + 1);
        for (uint32_t expected : c.passesAtStops) {
            ASSERT_TRUE(Run(SimGo));
            EXPECT_EQ(Pc(), 2u);
            EXPECT_EQ(g_SimRam[0x20] & 0xFF, expected & 0xFF);
        }
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(BreakpointTest, CountTriggerSlotsBeyondEightHaveTheirOwnCounters)
{
    // Ten count triggers on one program take counted slots 1-10; the tenth still counts its own passes.
    Code(16, {Nop(), Nop(), Nop(), Nop(), Nop(), Nop(), Nop(), Nop(), Nop(), Nop()}, 20);
    for (int k = 0; k < 10; ++k) {
        int entry = 0;
        ASSERT_EQ(DbgToggleBreakpoint(kMain, 20 + k, &entry, 0), kToggleSet);
        g_BreakpointTable[entry - 1].type = kBreakCountTrigger;
        g_BreakpointTable[entry - 1].count = 3;
    }
    DbgReapplyBreakpoints();
    EXPECT_EQ(Byte(25), kBreakByteCountedBase + 10);
    const int slot = Byte(25) - kBreakByteCountedBase;
    EXPECT_EQ(g_CountTriggers[slot] & 0xFFFF, 9u);
    EXPECT_EQ(DbgCheckCountTrigger(slot), 0);
    EXPECT_EQ(DbgCheckCountTrigger(slot), 0);
    EXPECT_EQ(DbgCheckCountTrigger(slot), 1);
    EXPECT_EQ(g_IceBreakPools.countedSlotMask, 0x7FEu);
}

TEST_F(BreakpointTest, ReapplyDisablesRowsThatLostTheirCode)
{
    int entry = 0;
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 3, &entry, 0), kToggleSet);
    int other = 0;
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 4, &other, 0), kToggleSet);
    // A new build moved line 3's code away.
    g_SourceRecords[2].line = 5;
    DbgReapplyBreakpoints();
    EXPECT_EQ(messages, std::vector<std::string>{
                            "One or more breakpionts are not positioned on valid lines, now be removed !!"});
    EXPECT_FALSE(g_BreakpointTable[entry - 1].enabled);
    EXPECT_EQ(g_BreakpointTable[entry - 1].line, 3u);  // the row stays, disabled
    EXPECT_TRUE(g_BreakpointTable[other - 1].enabled);
    EXPECT_EQ(Byte(2), kBreakByteCode);  // the old mark is gone with the re-apply
    EXPECT_EQ(Byte(3), kBreakByteSoftware);
}

TEST_F(BreakpointTest, RemoveAllClearsRowsFilesAndBreakBytes)
{
    int a = 0, b = 0;
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 3, &a, 0), kToggleSet);
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 4, &b, 0), kToggleSet);
    DbgRemoveAllBreakpoints();
    EXPECT_TRUE(g_BreakpointFiles.empty());
    for (const BreakpointEntry& e : g_BreakpointTable)
        EXPECT_EQ(e.line, 0u);
    for (uint32_t addr = 0; addr < 4; ++addr)
        EXPECT_EQ(Byte(addr), kBreakByteCode);
}

TEST_F(BreakpointTest, LinesFollowEditsAndComeBackWhenDiscarded)
{
    g_BreakpointsUnbound = 1;
    int entry = 0;
    ASSERT_EQ(DbgToggleBreakpoint(kMain, 10, &entry, 0), kToggleSet);
    const int row = entry - 1;
    struct Step {
        int line, how;
        uint32_t wantLine, wantBase;
    };
    for (const Step& s : {Step{12, 0, 12, 10}, Step{3, 3, 10, 10}, Step{14, 1, 14, 14}, Step{0x100007, 0, 7, 14},
                          Step{99, 7, 7, 14}, Step{99, 2, 0, 14}}) {
        DbgUpdateBreakpointLine(s.line, row, s.how);
        EXPECT_EQ(g_BreakpointTable[row].line, s.wantLine) << s.how;
        EXPECT_EQ(g_BreakpointTable[row].baseLine, s.wantBase) << s.how;
    }
    DbgUpdateBreakpointLine(5, -1, 0);
    DbgUpdateBreakpointLine(5, 255, 0);

    ASSERT_EQ(DbgToggleBreakpoint(kMain, 10, &(entry = 0), 0), kToggleSet);
    EXPECT_EQ(DbgRemoveBreakpointsOfFile(kMain.c_str()), 0);
    EXPECT_EQ(g_BreakpointTable[entry - 1].line, 0u);
    EXPECT_NE(DbgRemoveBreakpointsOfFile(kSub.c_str()), 0);
}

}  // namespace
