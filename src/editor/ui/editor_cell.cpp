#include "editor/ui/editor_cell.h"

#include <algorithm>
#include <cstdlib>

EditorCell AppDefaultEditorCell(int aveCharWidth, int heightWithLeading)
{
    EditorCell cell;
    cell.width = aveCharWidth + 1;
    if (cell.width > 9)
        cell.width += 2;
    cell.height = heightWithLeading;
    if (cell.height < 20)
        cell.height -= 1;
    return cell;
}

EditorCell AppChooseEditorCell(const EditorCell& computed, int editX, int editY, int dialogFrameHeight)
{
    EditorCell cell = computed;
    if (std::abs(editX - computed.width) <= 2)
        cell.width = editX;
    if (editY >= 15 && editY <= 34)
        cell.height = editY;
    // Signed: a cell lower than 16 (EDIT_Y 15) puts the text at the top instead of far below it.
    cell.offset = std::max(0, (cell.height - 16) / 2) + dialogFrameHeight;
    return cell;
}
