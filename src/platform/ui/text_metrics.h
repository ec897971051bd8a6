// The text metrics that the editor and every text window draw with, taken from the fixed font when the main window
// is created (0 until then: each window falls back to its own font's metrics).
#pragma once

// The line height, character width and left icon margin of every editor and text window.
extern int g_EditLineHeight;
extern int g_EditCharWidth;
extern int g_EditMarginWidth;
// The character cell of the document views and the offset of the text in it.
extern int g_EditCellWidth;
extern int g_EditCellHeight;
extern int g_EditCellOffset;
