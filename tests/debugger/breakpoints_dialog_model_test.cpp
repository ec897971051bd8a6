// The Breakpoints dialog's logic on the simulator fixture's program: the list texts, the type and count fields,
// the check modes of the two checks, Remove, Remove All and Edit Code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "debugger/breakpoints.h"
#include "debugger/breakpoints_dialog_model.h"
#include "ice/breaks/ice_break_slots.h"
#include "platform/run_state.h"
#include "sim/sim_run_fixture.h"

namespace {

const std::string kMain = "/prj/MAIN.ASM";

// Every test goes the same way: Set puts rows into the global breakpoint table, model.Init reads
// them into the list, and a model call then changes the selected row. The checks compare the list
// text and State with g_BreakpointTable and with g_SourceRecords, where the armed state of each
// code address is kept. These tables are global, so both SetUp and TearDown clear them.
class BreakpointsDialogModelTest : public SimRunFixture {
protected:
    void SetUp() override
    {
        SimRunFixture::SetUp();
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        // MAIN.ASM stands second, at index 1, so a mix-up with the file at index 0 would show.
        g_AsmSourceFiles = {"/prj/LIB.ASM", kMain};
        g_DebugInfoLoaded = 1;
        g_BreakpointsUnbound = 0;
        g_Emit.highestEmitted = 0x40;
        Code(0, {Nop(), Nop(), Incms(0x20), Jmp(0)}, 1);  // lines 1-4 of MAIN.ASM
    }
    void TearDown() override
    {
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        g_AsmSourceFiles.clear();
        g_DebugInfoLoaded = 0;
        g_BreakpointsUnbound = 1;
        g_Emit.highestEmitted = 0;
        SimRunFixture::TearDown();
    }
    // Returns the table index of the new row; the toggle reports it counted from 1. A second call
    // for the same line would remove the row and fail the check, so each test sets a line once.
    static int Set(const std::string& path, int line)
    {
        int entry = 0;
        EXPECT_EQ(DbgToggleBreakpoint(path, line, &entry, 0), kToggleSet);
        return entry - 1;
    }
    CBreakpointsDlgModel model;
};

TEST_F(BreakpointsDialogModelTest, TheListShowsEachRowInItsText)
{
    Set(kMain, 3);
    const int second = Set(kMain, 4);
    // SUB.ASM is not among the source files of the build. With this flag up a row is taken without
    // being armed.
    g_BreakpointsUnbound = 1;
    const int third = Set("C:\\WORK\\SUB.ASM", 12);
    g_BreakpointTable[second].enabled = false;
    g_BreakpointTable[third].type = kBreakCountTrigger;
    g_BreakpointTable[third].hardware = true;
    // The fields above were written straight into the table, so Init has to come after them for
    // the list to show them.
    model.Init();
    // The sign is the enabled flag, S or H the hardware flag, and the folder is dropped for either
    // kind of slash. The count follows only for a count trigger; 2 is what a new row holds.
    EXPECT_EQ(model.Items(), (std::vector<std::string>{"+S {MAIN.ASM} .3", "-S {MAIN.ASM} .4",
                                                       "+H {SUB.ASM} .12 count 2"}));
    EXPECT_EQ(model.State().selection, 0);
    EXPECT_TRUE(model.State().removeEnabled);
    EXPECT_TRUE(model.State().removeAllEnabled);
    std::string path;
    int line = 0;
    model.Select(2);
    ASSERT_TRUE(model.EditCode(&path, &line));
    EXPECT_EQ(path, "C:\\WORK\\SUB.ASM");
    EXPECT_EQ(line, 12);
    EXPECT_EQ(model.State().typeIndex, 1);
    EXPECT_TRUE(model.State().countVisible);
    EXPECT_EQ(model.State().countText, "2");
}

TEST_F(BreakpointsDialogModelTest, AnEmptyListDisablesTheRowCommands)
{
    model.Init();
    EXPECT_TRUE(model.Items().empty());
    EXPECT_EQ(model.State().selection, -1);
    EXPECT_FALSE(model.State().removeEnabled);
    EXPECT_FALSE(model.State().editCodeEnabled);
    EXPECT_FALSE(model.State().removeAllEnabled);
    EXPECT_FALSE(model.State().enableEnabled);
    EXPECT_FALSE(model.State().useHwEnabled);
    EXPECT_FALSE(model.State().countVisible);
    std::string path;
    int line = 0;
    EXPECT_FALSE(model.EditCode(&path, &line));
}

// Without an emulator software breakpoints serve every line with code: "Enable" follows the row and "Use H/W" is
// off (mode 3); a line that lost its code is disabled (mode 0).
TEST_F(BreakpointsDialogModelTest, CheckModesWithoutAnEmulator)
{
    const int row = Set(kMain, 3);
    model.Init();
    EXPECT_TRUE(model.State().enableEnabled);
    EXPECT_TRUE(model.State().enableChecked);
    EXPECT_FALSE(model.State().useHwEnabled);
    EXPECT_FALSE(model.State().useHwChecked);

    g_SourceRecords[2].line = 9;  // line 3 has no code any more
    // Select does more than move the selection: it looks at the line again and clears the enabled
    // flag in the table itself.
    model.Select(0);
    EXPECT_FALSE(model.State().enableEnabled);
    EXPECT_FALSE(model.State().enableChecked);
    EXPECT_FALSE(g_BreakpointTable[row].enabled);
    EXPECT_EQ(model.Items(), std::vector<std::string>{"-S {MAIN.ASM} .3"});
}

TEST_F(BreakpointsDialogModelTest, EnableDisarmsAndArmsTheRow)
{
    const int row = Set(kMain, 3);
    model.Init();
    model.SetEnable(false);
    EXPECT_FALSE(g_BreakpointTable[row].enabled);
    // Disarming returns the address to plain code while the row stays in the table, so it can be
    // armed again below.
    EXPECT_EQ(g_SourceRecords[2].state, kBreakByteCode);
    EXPECT_EQ(model.Items(), std::vector<std::string>{"-S {MAIN.ASM} .3"});
    model.SetEnable(true);
    EXPECT_TRUE(g_BreakpointTable[row].enabled);
    EXPECT_EQ(g_SourceRecords[2].state, kBreakByteSoftware);
}

TEST_F(BreakpointsDialogModelTest, TypeAndCountOfACountTrigger)
{
    const int row = Set(kMain, 3);
    model.Init();
    model.ChooseType(kBreakCountTrigger);
    EXPECT_EQ(g_BreakpointTable[row].type, kBreakCountTrigger);
    EXPECT_TRUE(model.State().countVisible);
    EXPECT_GE(g_SourceRecords[2].state, kBreakByteCountedBase + 1);  // re-armed as a counted slot
    // The state byte of a counted breakpoint is the base plus its slot number, and slots start at
    // 1.
    const int slot = g_SourceRecords[2].state - kBreakByteCountedBase;
    EXPECT_EQ(model.Items(), std::vector<std::string>{"+S {MAIN.ASM} .3 count 2"});

    struct Case {
        const char* text;
        int count;
        const char* shown;
    };
    // The cases share one row and run in order, so a refused text leaves the count of the case
    // before: "-3" shows 5 because "5" was taken just ahead of it. Accepted counts run from 2 to
    // 256, and the field is set back to the count in force.
    for (const Case& c : {Case{"abc", 2, "2"}, Case{"1", 2, "2"}, Case{"257", 2, "2"}, Case{"", 2, "2"},
                          Case{"256", 256, "256"}, Case{"5", 5, "5"}, Case{"-3", 5, "5"}}) {
        model.EditCount(c.text);
        EXPECT_EQ(g_BreakpointTable[row].count, c.count) << c.text;
        EXPECT_EQ(model.State().countText, c.shown) << c.text;
    }
    EXPECT_EQ(model.Items(), std::vector<std::string>{"+S {MAIN.ASM} .3 count 5"});

    // An edited count starts the pass counter again.
    g_CountTriggers[slot] = static_cast<uint32_t>(row) | 3u << 16;
    // The low 16 bits of a trigger hold the row and the high 16 bits the passes so far. For row 0,
    // three passes make 0x30000, and the edit must bring that back to 0.
    model.EditCount("6");
    EXPECT_EQ(g_CountTriggers[slot].load(), static_cast<uint32_t>(row));

    model.ChooseType(kBreakSingle);
    EXPECT_FALSE(model.State().countVisible);
    EXPECT_EQ(g_SourceRecords[2].state, kBreakByteSoftware);
    // Going back to a single break must also give up the counted slot, or its bit would stay set
    // in the mask.
    EXPECT_EQ(g_IceBreakPools.countedSlotMask, 0u);
}

TEST_F(BreakpointsDialogModelTest, RemoveAndRemoveAll)
{
    Set(kMain, 2);
    Set(kMain, 3);
    const int last = Set(kMain, 4);
    model.Init();
    model.Select(2);
    model.Remove();
    EXPECT_EQ(g_BreakpointTable[last].line, 0u);
    EXPECT_EQ(g_SourceRecords[3].state, kBreakByteCode);
    EXPECT_EQ(model.Items(), (std::vector<std::string>{"+S {MAIN.ASM} .2", "+S {MAIN.ASM} .3"}));
    EXPECT_EQ(model.State().selection, 1);  // the new last entry
    model.Select(0);
    model.Remove();
    EXPECT_EQ(model.Items(), std::vector<std::string>{"+S {MAIN.ASM} .3"});
    // Removing the first of two rows keeps the selection at 0, which is now the row that followed.
    EXPECT_EQ(model.State().selection, 0);
    model.RemoveAll();
    EXPECT_TRUE(model.Items().empty());
    EXPECT_EQ(model.State().selection, -1);
    EXPECT_FALSE(model.State().removeAllEnabled);
    EXPECT_TRUE(g_BreakpointFiles.empty());
    EXPECT_EQ(g_SourceRecords[2].state, kBreakByteCode);
}

}  // namespace
