// The character cell of the document views.
#include <gtest/gtest.h>

#include "editor/ui/editor_cell.h"

namespace {

TEST(EditorCell, ComputedFromTheFont)
{
    EditorCell c = AppDefaultEditorCell(7, 16);
    EXPECT_EQ(c.width, 8);    // 7 + 1, not above 9
    EXPECT_EQ(c.height, 15);  // 16, below 20: less 1
    c = AppDefaultEditorCell(9, 20);
    EXPECT_EQ(c.width, 12);   // 9 + 1 = 10 is above 9: plus 2
    EXPECT_EQ(c.height, 20);
}

TEST(EditorCell, SettingsAreTakenOnlyWithinTheirRanges)
{
    const EditorCell computed{10, 18, 0};
    EXPECT_EQ(AppChooseEditorCell(computed, 12, 18, 3).width, 12);
    EXPECT_EQ(AppChooseEditorCell(computed, 8, 18, 3).width, 8);
    EXPECT_EQ(AppChooseEditorCell(computed, 13, 18, 3).width, 10);
    EXPECT_EQ(AppChooseEditorCell(computed, 7, 18, 3).width, 10);
    EXPECT_EQ(AppChooseEditorCell(computed, 10, 15, 3).height, 15);
    EXPECT_EQ(AppChooseEditorCell(computed, 10, 34, 3).height, 34);
    EXPECT_EQ(AppChooseEditorCell(computed, 10, 14, 3).height, 18);
    EXPECT_EQ(AppChooseEditorCell(computed, 10, 35, 3).height, 18);
}

TEST(EditorCell, TheOffsetIsNeverNegative)
{
    const EditorCell computed{10, 18, 0};
    EXPECT_EQ(AppChooseEditorCell(computed, 10, 20, 3).offset, 2 + 3);
    EXPECT_EQ(AppChooseEditorCell(computed, 10, 16, 3).offset, 3);
    // A cell 15 high: the text starts at the top (an unsigned subtraction would put it far below).
    EXPECT_EQ(AppChooseEditorCell(computed, 10, 15, 3).offset, 3);
}

}  // namespace
