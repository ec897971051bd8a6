#include "tools/lcd_edit_planes.h"

#include <algorithm>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

size_t ByteAt(const LcdBitmap& bitmap, int x, int y)
{
    return static_cast<size_t>(y) * LcdBitmap::RowBytes(bitmap.width) + static_cast<size_t>(x / 8);
}

}  // namespace

void LcdBitmapSetDark(LcdBitmap& bitmap, int x, int y, bool dark)
{
    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height)
        return;
    const size_t at = ByteAt(bitmap, x, y);
    if (at >= bitmap.bits.size())
        return;
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
    bitmap.bits[at] = dark ? static_cast<uint8_t>(bitmap.bits[at] & ~mask) : static_cast<uint8_t>(bitmap.bits[at] | mask);
}

LcdBitmap LcdBlankBitmap(int width, int height)
{
    return LcdBitmap{width, height,
                     std::vector<uint8_t>(static_cast<size_t>(LcdBitmap::RowBytes(width)) * height, 0xFF)};
}

std::vector<LcdSpan> LcdTakeRegion(LcdBitmap& bitmap, int x, int y)
{
    std::vector<LcdSpan> spans;
    if (!bitmap.Dark(x, y))
        return spans;
    // A span turns white as it is taken, so that no pixel is found twice and no other marks are needed.
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        if (!bitmap.Dark(sx, sy))
            continue;
        int x0 = sx, x1 = sx;
        while (bitmap.Dark(x0 - 1, sy))
            --x0;
        while (bitmap.Dark(x1 + 1, sy))
            ++x1;
        for (int px = x0; px <= x1; ++px)
            LcdBitmapSetDark(bitmap, px, sy, false);
        spans.push_back({sy, x0, x1});
        for (int ny : {sy - 1, sy + 1}) {
            bool inRun = false;
            for (int px = x0; px <= x1; ++px) {
                const bool dark = bitmap.Dark(px, ny);
                if (dark && !inRun)
                    stack.emplace_back(px, ny);
                inRun = dark;
            }
        }
    }
    return spans;
}

std::vector<LcdSpan> LcdDarkRegion(const LcdBitmap& bitmap, int x, int y)
{
    LcdBitmap copy = bitmap;
    return LcdTakeRegion(copy, x, y);
}

int LcdPlaneEditor::PlaneAt(int x, int y) const
{
    for (size_t i = 0; i < m_planes.size(); ++i)
        if (m_planes[i] && m_planes[i]->Dark(x, y))
            return static_cast<int>(i);
    return -1;
}

LcdBitmap& LcdPlaneEditor::PlaneFor(int index)
{
    if (m_planes.size() <= static_cast<size_t>(index))
        m_planes.resize(static_cast<size_t>(index) + 1);
    if (!m_planes[index])
        m_planes[index] = LcdBlankBitmap(m_base.width, m_base.height);
    return *m_planes[index];
}

void LcdPlaneEditor::MoveRegion(LcdBitmap& from, LcdBitmap& to, int x, int y)
{
    for (const LcdSpan& s : LcdTakeRegion(from, x, y))
        for (int px = s.x0; px <= s.x1; ++px)
            LcdBitmapSetDark(to, px, s.y, true);
}

LcdPress LcdPlaneEditor::Assign(int x, int y, int penIndex, bool moveModes)
{
    if (penIndex < 0)
        return LcdPress::kNothing;
    if (m_base.Dark(x, y)) {
        MoveRegion(m_base, PlaneFor(penIndex), x, y);
        return LcdPress::kAssigned;
    }
    const size_t pen = static_cast<size_t>(penIndex);
    if (pen < m_planes.size() && m_planes[pen] && m_planes[pen]->Dark(x, y))
        return LcdPress::kOwnPlane;
    const int other = PlaneAt(x, y);
    if (other < 0 || moveModes)
        return LcdPress::kNothing;
    // The pen's plane may be created by PlaneFor, which can grow the array: take it before the other plane.
    LcdBitmap& target = PlaneFor(penIndex);
    MoveRegion(*m_planes[static_cast<size_t>(other)], target, x, y);
    return LcdPress::kAssigned;
}

bool LcdPlaneEditor::Unassign(int x, int y, int penIndex)
{
    int from = -1;
    if (penIndex >= 0 && static_cast<size_t>(penIndex) < m_planes.size() && m_planes[penIndex] &&
        m_planes[penIndex]->Dark(x, y))
        from = penIndex;
    else
        from = PlaneAt(x, y);
    if (from < 0)
        return false;
    MoveRegion(*m_planes[static_cast<size_t>(from)], m_base, x, y);
    return true;
}

std::string LcdPictureMessage(const std::string& path, LcdPictureResult result)
{
    switch (result) {
    case LcdPictureResult::kNotMono: return path + " is not a BMP of MONO colors !!!";
    case LcdPictureResult::kNoWhite: return path + " has bad RGBQUAD !!!";
    case LcdPictureResult::kTooLarge:
        return path + " is larger than " + std::to_string(kLcdMaxPictureSide) + " x " +
               std::to_string(kLcdMaxPictureSide) + " pixels !!!";
    case LcdPictureResult::kOk: break;
    }
    return {};
}

LcdPictureResult LcdImportPicture(int width, int height, const std::vector<uint32_t>& palette,
                                  const std::vector<uint32_t>& pixels)
{
    if (width < 0 || height < 0 || width > kLcdMaxPictureSide || height > kLcdMaxPictureSide)
        return LcdPictureResult::kTooLarge;
    if (palette.size() != 2)
        return LcdPictureResult::kNotMono;
    if ((palette[0] & kWhite) != kWhite && (palette[1] & kWhite) != kWhite)
        return LcdPictureResult::kNoWhite;
    LcdBitmap base = LcdBlankBitmap(width, height);
    const size_t count = std::min(pixels.size(), static_cast<size_t>(width) * height);
    for (size_t i = 0; i < count; ++i)
        if ((pixels[i] & kWhite) != kWhite)
            LcdBitmapSetDark(base, static_cast<int>(i % width), static_cast<int>(i / width), true);

    g_LcdInfo.RemoveAllDots();
    g_LcdInfo.geometry = LcdGeometry{width, height, 0, 0, 2, 2};
    LcdResetMaxCom();
    // The stored block of each bitmap holds rows of the 4-byte stride, as the picture's own rows were laid out.
    const int stride = ((width + 7) / 8 + 3) / 4 * 4;
    g_BmpInfo.byteCount = stride * height;
    g_BmpInfo.planes = 1;
    g_BmpInfo.bitsPerPixel = 1;
    g_BmpInfo.RemoveAllPlanes();
    g_BmpInfo.planeBitmaps.resize(kLcdMinPlanes);
    g_LcdBaseBitmap = std::move(base);
    return LcdPictureResult::kOk;
}
