// The character cell of the document views, from the frame font's metrics and the EDIT_X and EDIT_Y settings.
#pragma once

struct EditorCell {
    int width = 0;
    int height = 0;
    int offset = 0;  // where the text starts in the cell
};

// The cell computed from the font: width = average character width + 1, plus 2 more when that is above 9;
// height = height + external leading, less 1 when that is below 20.
EditorCell AppDefaultEditorCell(int aveCharWidth, int heightWithLeading);

// The cell in use: EDIT_X replaces the computed width when it differs from it by at most 2, EDIT_Y the height when
// it lies in 15 to 34; the offset is (height - 16) / 2, never below 0, plus the height of a dialog frame.
EditorCell AppChooseEditorCell(const EditorCell& computed, int editX, int editY, int dialogFrameHeight);
