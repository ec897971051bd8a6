// The pattern source (.PAT) of the LCD editor's Transfer Code: the assembly lines that light, one bit of the
// register l per grid cell, the LCD RAM bits of a block of the grid.
#pragma once

#include <string>

#include "tools/lcd_edit_grid.h"

// The block to transfer: the first run of at least ten consecutive set cells in the topmost row that has one,
// extended downwards while the cell of its first column is set.
struct LcdTransferBlock {
    int x0 = 0, x1 = 0;  // columns x0 .. x1 - 1
    int y0 = 0, rows = 0;
};
// The block, or rows 0 when the grid has no run of ten.
LcdTransferBlock LcdFindTransferBlock(const LcdEditGrid& grid);

// The text of the pattern source for a block.
std::string LcdPatText(const LcdEditGrid& grid, const LcdTransferBlock& block);

// Transfer Code: finds the block, writes the source beside the model (lcdPath with extension .PAT) and tells the
// user; every refusal is a message. true when the file was written.
bool LcdTransferCode(const LcdEditGrid& grid, const std::string& lcdPath);
