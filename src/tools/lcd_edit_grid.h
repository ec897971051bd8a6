// The LCD editor's grid in dot mode: 640 x 128 picture pixels, each empty or naming the dot (SEG, COM) that lights
// it, and the editing operations of the dialog (pen steps, blocks, fills, MAX COM removal). The dot lists of the
// model are built from it on OK and spread into it when the editor opens.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

constexpr int kLcdGridWidth = 640;
constexpr int kLcdGridHeight = 128;
constexpr uint32_t kLcdCellEmpty = 0xFFFFFFFF;

// The dialog's modes; the values are the ids the mode table maps combo positions to.
enum LcdEditMode : int {
    kLcdModeSamePoint = 0,
    kLcdModeIncSeg = 1,
    kLcdModeIncCom = 2,
    kLcdModeDecSeg = 3,
    kLcdModeDecCom = 4,
    kLcdModeMoveIncSeg = 5,
    kLcdModeMoveDecSeg = 6,
    kLcdModeMoveIncCom = 7,
    kLcdModeMoveDecCom = 8,
    kLcdModeClearBlock = 9,
    kLcdModeMoveBlock = 10,
    kLcdModeFillXSeg = 11,
    kLcdModeFillXCom = 12,
    kLcdModeTransfer = 13,
};

// A cell value: SEG << 16 | COM.
constexpr uint32_t LcdCell(int seg, int com)
{
    return static_cast<uint32_t>(seg) << 16 | static_cast<uint32_t>(com);
}

// The pen (the current dot) and its steps. SEG wraps within 0..255, COM within 0..maxCom - 1.
struct LcdPen {
    int seg = 0;
    int com = 0;

    void StepSeg(int delta) { seg = (seg + delta + 256) % 256; }
    void StepCom(int delta, int maxCom) { com = ((com + delta) % maxCom + maxCom) % maxCom; }
    // After a left-button release: the step of modes 1..4, the step back of modes 5..8.
    void StepOnRelease(int mode, int maxCom);
    // After each region assigned while the button is held (modes 5..8).
    void StepOnAssign(int mode, int maxCom);
};

// The rectangle between two cells, corners included, in either order.
struct LcdCellRect {
    int x0, y0, x1, y1;  // x0 <= x1, y0 <= y1
    static LcdCellRect Between(int ax, int ay, int bx, int by);
};

class LcdEditGrid {
public:
    LcdEditGrid() : m_cells(static_cast<size_t>(kLcdGridWidth) * kLcdGridHeight, kLcdCellEmpty) {}

    static bool Inside(int x, int y) { return x >= 0 && y >= 0 && x < kLcdGridWidth && y < kLcdGridHeight; }
    uint32_t At(int x, int y) const { return Inside(x, y) ? m_cells[Index(x, y)] : kLcdCellEmpty; }
    // false when the cell is outside the grid or already held the value.
    bool Set(int x, int y, uint32_t value);

    // Fills the grid from dot lists indexed with the COM shift; pixels outside the grid are skipped and counted.
    size_t LoadDots(const std::vector<std::optional<std::vector<uint32_t>>>& dots, int comShift);
    // The dot lists: 256 << comShift elements, each pixel list in row order.
    std::vector<std::optional<std::vector<uint32_t>>> ToDots(int comShift) const;

    void ClearBlock(const LcdCellRect& r);
    // Cuts the cells of `from` and pastes them with their top-left corner at (toX, toY), clipped to the grid.
    void MoveBlock(const LcdCellRect& from, int toX, int toY);
    // The release point of a fill band, limited so that SEG never passes 255 and COM never passes maxCom - 1.
    static void LimitFillBand(int mode, int ax, int ay, int& bx, int& by, const LcdPen& pen, int maxCom);
    // Fill from the anchor towards (bx, by): the cell at offset (i, j) takes (SEG + i, COM + j) in
    // kLcdModeFillXSeg and (SEG + j, COM + i) in kLcdModeFillXCom. The band is limited first.
    void FillBlock(int mode, int ax, int ay, int bx, int by, const LcdPen& pen, int maxCom);

    // Cells whose COM is at or above maxCom, and their removal.
    size_t CountComAtOrAbove(int maxCom) const;
    void RemoveComAtOrAbove(int maxCom);

private:
    static size_t Index(int x, int y) { return static_cast<size_t>(y) * kLcdGridWidth + static_cast<size_t>(x); }
    std::vector<uint32_t> m_cells;
};
