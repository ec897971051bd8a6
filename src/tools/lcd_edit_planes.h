// The plane editor's model: a base picture whose dark regions are not yet assigned, and per dot a plane holding
// the regions assigned to it. A region is a 4-connected area of dark pixels bounded by white; a click moves a
// whole region between the base picture and the planes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/lcd_model.h"

// The plane array is kept at least this long (256 SEG lines of 32 COM lines).
constexpr size_t kLcdMinPlanes = 8192;

// Pixel helpers of the stored layout (1 white, 0 dark).
void LcdBitmapSetDark(LcdBitmap& bitmap, int x, int y, bool dark);
LcdBitmap LcdBlankBitmap(int width, int height);

// A horizontal run of pixels [x0, x1] on row y.
struct LcdSpan {
    int y, x0, x1;
};
// Takes the 4-connected dark region of the bitmap that holds (x, y) out of it (its pixels turn white) and returns
// it as spans (empty when the pixel is not dark). The fill works span by span, so its cost follows the region's
// size, not the picture's.
std::vector<LcdSpan> LcdTakeRegion(LcdBitmap& bitmap, int x, int y);

enum class LcdPress { kNothing, kAssigned, kOwnPlane };

class LcdPlaneEditor {
public:
    LcdPlaneEditor(LcdBitmap& base, std::vector<std::optional<LcdBitmap>>& planes) : m_base(base), m_planes(planes) {}

    // The dot whose plane holds the pixel, -1 when none does.
    int PlaneAt(int x, int y) const;
    // A left press on (x, y) with the pen's dot: a base region moves to the pen's plane (created blank when
    // absent); a region of another plane moves too unless moveModes (modes 5..8) is set; a pixel of the pen's own
    // plane gives kOwnPlane and changes nothing.
    LcdPress Assign(int x, int y, int penIndex, bool moveModes);
    // A right press: the region leaves the pen's plane, or else the first other plane that holds it, and returns
    // to the base picture. true when a region moved.
    bool Unassign(int x, int y, int penIndex);

private:
    void MoveRegion(LcdBitmap& from, LcdBitmap& to, int x, int y);
    LcdBitmap& PlaneFor(int index);

    LcdBitmap& m_base;
    std::vector<std::optional<LcdBitmap>>& m_planes;
};

// ---- the picture import ------------------------------------------------------------------------------------------
enum class LcdPictureResult { kOk, kNotMono, kNoWhite, kTooLarge, kCompressed };
// The message for a refused picture: the path followed by the text.
std::string LcdPictureMessage(const std::string& path, LcdPictureResult result);
// The check a .BMP file's headers get before the picture is decoded: kCompressed for a compression other than 0
// (the plane editor reads uncompressed pictures only), kOk otherwise. `head` is the file's first bytes (at least
// 34 for the check to apply); a file that is no .BMP, or a header without a compression field, passes.
LcdPictureResult LcdCheckBmpHeaders(const uint8_t* head, std::size_t size);
// Takes a decoded picture as the model's base picture: palette is its colour table (or its distinct colours when
// it has none), pixels its colours 0xRRGGBB row by row. Exactly two colours, one of them white, are accepted;
// white is the background. On success the dot lists and planes are emptied, the geometry is the picture's (zoom
// and simulation size 2), MAX COM 32 and the plane array 8192 long.
LcdPictureResult LcdImportPicture(int width, int height, const std::vector<uint32_t>& palette,
                                  const std::vector<uint32_t>& pixels);
