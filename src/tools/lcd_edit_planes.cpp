/*
 * Moves connected dark regions between a base picture and per-dot planes, and builds a new base
 * picture from decoded pixels. Assign and Unassign choose the source and target bitmaps, and
 * MoveRegion runs the scanline fill on the source while darkening the same spans in the target.
 * The fill erases what it visits, so taking a region and marking it as visited are one step. The
 * editor works on references to the caller's bitmaps, while the import replaces the global model
 * once its checks have passed.
 */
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
    // The bit array can be shorter than the width and height promise, so the byte index is checked
    // as well as the coordinates.
    if (at >= bitmap.bits.size())
        return;
    // The leftmost pixel of a byte is its top bit: x 10 is byte 1, mask 0x20.
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
    bitmap.bits[at] = dark ? static_cast<uint8_t>(bitmap.bits[at] & ~mask) : static_cast<uint8_t>(bitmap.bits[at] | mask);
}

LcdBitmap LcdBlankBitmap(int width, int height)
{
    return LcdBitmap{width, height,
                     std::vector<uint8_t>(static_cast<size_t>(LcdBitmap::RowBytes(width)) * height, 0xFF)};
}

namespace {

// Rows of a bitmap as byte pointers, for the fill's inner loops.
struct Rows {
    // Points into the bitmap's own vector, so a Rows must not outlive a resize or replacement of
    // those bits.
    uint8_t* bits;
    size_t rowBytes;
    int width, height;

    explicit Rows(LcdBitmap& b)
        : bits(b.bits.data()), rowBytes(static_cast<size_t>(LcdBitmap::RowBytes(b.width))), width(b.width),
          height(b.height)
    {
    }
    uint8_t* Row(int y) const { return bits + static_cast<size_t>(y) * rowBytes; }
    static bool Dark(const uint8_t* row, int x) { return !(row[x >> 3] & (0x80 >> (x & 7))); }
};

// Sets the pixels [x0, x1] of a row dark or white, a byte at a time where it can.
void SetSpan(uint8_t* row, int x0, int x1, bool dark)
{
    const int b0 = x0 >> 3, b1 = x1 >> 3;
    // For x0 3 and x1 12 the head mask is 0x1F (pixels 3..7) and the tail mask 0xF8 (pixels
    // 8..12).
    const uint8_t head = static_cast<uint8_t>(0xFF >> (x0 & 7));
    const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - (x1 & 7)));
    auto apply = [&](int b, uint8_t mask) {
        row[b] = dark ? static_cast<uint8_t>(row[b] & ~mask) : static_cast<uint8_t>(row[b] | mask);
    };
    // Both ends in one byte need the two masks combined: pixels 2..5 give 0x3F & 0xFC = 0x3C.
    if (b0 == b1) {
        apply(b0, head & tail);
        return;
    }
    apply(b0, head);
    for (int b = b0 + 1; b < b1; ++b)
        row[b] = dark ? 0x00 : 0xFF;
    apply(b1, tail);
}

// The scanline fill: takes the region out of the bitmap span by span and hands each span to `visit`.
template <typename Visit>
void TakeRegion(LcdBitmap& bitmap, int x, int y, Visit visit)
{
    // The loops below use raw row pointers without bounds checks, so the bit array must cover the
    // full height first.
    if (!bitmap.Dark(x, y) || bitmap.bits.size() < static_cast<size_t>(LcdBitmap::RowBytes(bitmap.width)) * bitmap.height)
        return;
    const Rows rows(bitmap);
    // A span turns white as it is taken, so that no pixel is found twice and no other marks are needed.
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        uint8_t* row = rows.Row(sy);
        // A seed can be stale: two runs may have pushed pixels of the same span, and the first one
        // popped has already turned it white.
        if (!Rows::Dark(row, sx))
            continue;
        int x0 = sx, x1 = sx;
        while (x0 > 0 && Rows::Dark(row, x0 - 1)) {
            // On a byte boundary a fully dark byte to the left is taken in one step: from x0 16,
            // byte 1 being 0x00 moves x0 to 8.
            if ((x0 & 7) == 0 && x0 >= 8 && row[(x0 - 8) >> 3] == 0x00)
                x0 -= 8;
            else
                --x0;
        }
        while (x1 + 1 < rows.width && Rows::Dark(row, x1 + 1)) {
            // The width test keeps the jump inside the picture, so padding bits at the end of a
            // row are not taken as pixels.
            if (((x1 + 1) & 7) == 0 && x1 + 8 < rows.width && row[(x1 + 1) >> 3] == 0x00)
                x1 += 8;
            else
                ++x1;
        }
        SetSpan(row, x0, x1, false);
        visit(sy, x0, x1);
        // Only columns x0..x1 of the two neighbouring rows are searched, which makes the region
        // 4-connected: a pixel touching only by a corner is not followed.
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= rows.height)
                continue;
            const uint8_t* next = rows.Row(ny);
            bool inRun = false;
            for (int px = x0; px <= x1;) {
                // Each dark run gets one seed, since the popped seed widens itself. inRun carries
                // across whole bytes, so a run that crosses a byte boundary is not seeded twice.
                if ((px & 7) == 0 && px + 7 <= x1) {
                    const uint8_t v = next[px >> 3];
                    if (v == 0xFF || v == 0x00) {
                        if (v == 0x00 && !inRun)
                            stack.emplace_back(px, ny);
                        inRun = v == 0x00;
                        px += 8;
                        continue;
                    }
                }
                const bool dark = Rows::Dark(next, px);
                if (dark && !inRun)
                    stack.emplace_back(px, ny);
                inRun = dark;
                ++px;
            }
        }
    }
}

}  // namespace

// The spans come in the order the stack yields them, not sorted by row.
std::vector<LcdSpan> LcdTakeRegion(LcdBitmap& bitmap, int x, int y)
{
    std::vector<LcdSpan> spans;
    TakeRegion(bitmap, x, y, [&](int sy, int x0, int x1) { spans.push_back({sy, x0, x1}); });
    return spans;
}

// Where planes overlap, the lowest index wins.
int LcdPlaneEditor::PlaneAt(int x, int y) const
{
    for (size_t i = 0; i < m_planes.size(); ++i)
        if (m_planes[i] && m_planes[i]->Dark(x, y))
            return static_cast<int>(i);
    return -1;
}

// Growing the array can move the planes, so references to other planes taken before this call may
// dangle. index must not be negative.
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
    // Spans found in one bitmap are written to the other through raw pointers, so both must have
    // the same layout; otherwise nothing moves.
    if (to.width != from.width || to.height != from.height || to.bits.size() < from.bits.size())
        return;
    const Rows target(to);
    TakeRegion(from, x, y, [&](int sy, int x0, int x1) { SetSpan(target.Row(sy), x0, x1, true); });
}

LcdPress LcdPlaneEditor::Assign(int x, int y, int penIndex, bool moveModes)
{
    if (penIndex < 0)
        return LcdPress::kNothing;
    // The base picture comes first: a pixel dark both there and in the pen's plane counts as
    // unassigned.
    if (m_base.Dark(x, y)) {
        MoveRegion(m_base, PlaneFor(penIndex), x, y);
        return LcdPress::kAssigned;
    }
    const size_t pen = static_cast<size_t>(penIndex);
    if (pen < m_planes.size() && m_planes[pen] && m_planes[pen]->Dark(x, y))
        return LcdPress::kOwnPlane;
    const int other = PlaneAt(x, y);
    // In the move modes the pen has stepped on after an assignment, so the region just assigned
    // now lies in another dot's plane. Without this test the next call on it would move it again.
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
    // The pen's own plane is tried before the search, so with overlapping planes the region leaves
    // the current dot. A negative penIndex goes straight to the search.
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
    case LcdPictureResult::kCompressed: return path + " is a Compress file, can't be access !!!";
    case LcdPictureResult::kTooLarge:
        return path + " is larger than " + std::to_string(kLcdMaxPictureSide) + " x " +
               std::to_string(kLcdMaxPictureSide) + " pixels !!!";
    case LcdPictureResult::kOk: break;
    }
    return {};
}

LcdPictureResult LcdCheckBmpHeaders(const uint8_t* head, std::size_t size)
{
    // File header (14 bytes) then the information header: its size at 14, its compression at 30.
    constexpr std::size_t kInfoAt = 14, kCompressionAt = 30, kInfoHeaderSize = 40;
    auto word32 = [&](std::size_t at) {
        return static_cast<uint32_t>(head[at]) | static_cast<uint32_t>(head[at + 1]) << 8 |
               static_cast<uint32_t>(head[at + 2]) << 16 | static_cast<uint32_t>(head[at + 3]) << 24;
    };
    // The size test must come first, as the other tests read head. An information header shorter
    // than 40 bytes may have no compression field at 30, so it passes.
    if (size < kCompressionAt + 4 || head[0] != 'B' || head[1] != 'M' || word32(kInfoAt) < kInfoHeaderSize)
        return LcdPictureResult::kOk;
    return word32(kCompressionAt) != 0 ? LcdPictureResult::kCompressed : LcdPictureResult::kOk;
}

LcdPictureResult LcdImportPicture(int width, int height, const std::vector<uint32_t>& palette,
                                  const std::vector<uint32_t>& pixels)
{
    // Checked before the sizes are multiplied or memory is reserved.
    if (width < 0 || height < 0 || width > kLcdMaxPictureSide || height > kLcdMaxPictureSide)
        return LcdPictureResult::kTooLarge;
    if (palette.size() != 2)
        return LcdPictureResult::kNotMono;
    if ((palette[0] & kWhite) != kWhite && (palette[1] & kWhite) != kWhite)
        return LcdPictureResult::kNoWhite;
    LcdBitmap base = LcdBlankBitmap(width, height);
    // Missing pixels stay white and surplus ones are ignored. A width of 0 gives a count of 0, so
    // the divisions by width below are not reached.
    const size_t count = std::min(pixels.size(), static_cast<size_t>(width) * height);
    for (size_t i = 0; i < count; ++i)
        if ((pixels[i] & kWhite) != kWhite)
            LcdBitmapSetDark(base, static_cast<int>(i % width), static_cast<int>(i / width), true);

    // The global model is touched only from here on, so a refused picture leaves it as it was.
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
