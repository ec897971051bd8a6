#include "tools/lcd_edit_grid.h"

#include <algorithm>

// Modes 5..8 step backwards here because StepOnAssign has already moved the pen past the last
// region. In kLcdModeMoveIncSeg, three regions from SEG 5 take 5, 6 and 7 and leave the pen at 8;
// the release returns it to 7. maxCom must be above 0, as StepCom divides by it.
void LcdPen::StepOnRelease(int mode, int maxCom)
{
    switch (mode) {
    case kLcdModeIncSeg: case kLcdModeMoveDecSeg: StepSeg(1); break;
    case kLcdModeDecSeg: case kLcdModeMoveIncSeg: StepSeg(-1); break;
    case kLcdModeIncCom: case kLcdModeMoveDecCom: StepCom(1, maxCom); break;
    case kLcdModeDecCom: case kLcdModeMoveIncCom: StepCom(-1, maxCom); break;
    default: break;
    }
}

void LcdPen::StepOnAssign(int mode, int maxCom)
{
    switch (mode) {
    case kLcdModeMoveIncSeg: StepSeg(1); break;
    case kLcdModeMoveDecSeg: StepSeg(-1); break;
    case kLcdModeMoveIncCom: StepCom(1, maxCom); break;
    case kLcdModeMoveDecCom: StepCom(-1, maxCom); break;
    default: break;
    }
}

LcdCellRect LcdCellRect::Between(int ax, int ay, int bx, int by)
{
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

bool LcdEditGrid::Set(int x, int y, uint32_t value)
{
    if (!Inside(x, y) || m_cells[Index(x, y)] == value)
        return false;
    m_cells[Index(x, y)] = value;
    return true;
}

// The list index is SEG << comShift | COM: with a shift of 5, index 67 is SEG 2, COM 3. A pixel
// listed under two dots keeps the one with the higher index, since that is written last.
size_t LcdEditGrid::LoadDots(const std::vector<std::optional<std::vector<uint32_t>>>& dots, int comShift)
{
    std::fill(m_cells.begin(), m_cells.end(), kLcdCellEmpty);
    size_t skipped = 0;
    const uint32_t comMask = (1u << comShift) - 1;
    for (size_t i = 0; i < dots.size(); ++i) {
        if (!dots[i])
            continue;
        const uint32_t value = LcdCell(static_cast<int>(i >> comShift), static_cast<int>(i & comMask));
        for (uint32_t pixel : *dots[i]) {
            const int x = static_cast<int>(pixel & 0xFFFF);
            const int y = static_cast<int>(pixel >> 16);
            if (Inside(x, y))
                m_cells[Index(x, y)] = value;
            else
                ++skipped;
        }
    }
    return skipped;
}

// A dot without cells stays nullopt rather than becoming an empty list. SEG must be within 0..255,
// or the index would run past the array.
std::vector<std::optional<std::vector<uint32_t>>> LcdEditGrid::ToDots(int comShift) const
{
    std::vector<std::optional<std::vector<uint32_t>>> dots(static_cast<size_t>(256) << comShift);
    for (int y = 0; y < kLcdGridHeight; ++y) {
        for (int x = 0; x < kLcdGridWidth; ++x) {
            const uint32_t v = m_cells[Index(x, y)];
            if (v == kLcdCellEmpty)
                continue;
            // A COM wider than the shift would alias another SEG's dot; MAX COM removal keeps the grid from it.
            if ((v & 0xFFFF) >> comShift)
                continue;
            const size_t index = (static_cast<size_t>(v >> 16) << comShift) + (v & 0xFFFF);
            if (!dots[index])
                dots[index].emplace();
            dots[index]->push_back(static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x));
        }
    }
    return dots;
}

void LcdEditGrid::ClearBlock(const LcdCellRect& r)
{
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
            Set(x, y, kLcdCellEmpty);
}

// The block is copied out before the source is cleared, so source and target may overlap. Empty
// cells are pasted too and erase what lies under them.
void LcdEditGrid::MoveBlock(const LcdCellRect& from, int toX, int toY)
{
    const int w = from.x1 - from.x0 + 1;
    const int h = from.y1 - from.y0 + 1;
    std::vector<uint32_t> block(static_cast<size_t>(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            block[static_cast<size_t>(j) * w + i] = At(from.x0 + i, from.y0 + j);
    ClearBlock(from);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            Set(toX + i, toY + j, block[static_cast<size_t>(j) * w + i]);
}

void LcdEditGrid::LimitFillBand(int mode, int ax, int ay, int& bx, int& by, const LcdPen& pen, int maxCom)
{
    const int segRoom = 255 - pen.seg;
    // A pen already at or above maxCom would give a negative room, and std::clamp needs its lower
    // bound not to exceed the upper one.
    const int comRoom = std::max(maxCom - 1 - pen.com, 0);
    const int xRoom = mode == kLcdModeFillXSeg ? segRoom : comRoom;
    const int yRoom = mode == kLcdModeFillXSeg ? comRoom : segRoom;
    // With the pen at SEG 250 in kLcdModeFillXSeg the room is 5, so a drag from x 100 to 120 ends
    // at 105.
    bx = std::clamp(bx, ax - xRoom, ax + xRoom);
    by = std::clamp(by, ay - yRoom, ay + yRoom);
}

void LcdEditGrid::FillBlock(int mode, int ax, int ay, int bx, int by, const LcdPen& pen, int maxCom)
{
    LimitFillBand(mode, ax, ay, bx, by, pen, maxCom);
    // Offsets count away from the anchor, so a fill to the left still counts upwards: from x 10 to
    // 8 with SEG 3, the cells at 10, 9 and 8 take SEG 3, 4 and 5.
    const int sx = bx >= ax ? 1 : -1;
    const int sy = by >= ay ? 1 : -1;
    for (int j = 0; j <= std::abs(by - ay); ++j) {
        for (int i = 0; i <= std::abs(bx - ax); ++i) {
            const uint32_t v = mode == kLcdModeFillXSeg ? LcdCell(pen.seg + i, pen.com + j)
                                                        : LcdCell(pen.seg + j, pen.com + i);
            Set(ax + i * sx, ay + j * sy, v);
        }
    }
}

size_t LcdEditGrid::CountComAtOrAbove(int maxCom) const
{
    return static_cast<size_t>(std::count_if(m_cells.begin(), m_cells.end(), [maxCom](uint32_t v) {
        // The empty value has 0xFFFF in its COM half and would count as a very high COM without
        // the first test.
        return v != kLcdCellEmpty && static_cast<int>(v & 0xFFFF) >= maxCom;
    }));
}

void LcdEditGrid::RemoveComAtOrAbove(int maxCom)
{
    for (uint32_t& v : m_cells)
        if (v != kLcdCellEmpty && static_cast<int>(v & 0xFFFF) >= maxCom)
            v = kLcdCellEmpty;
}
