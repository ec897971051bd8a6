// The LCD editors' reading of a model and of a picture. Any bytes are taken as:
// - a .LCD file opened by the dot editor and by the plane editor: a load either succeeds or leaves the model as it
//   was; a loaded dot model spreads into the grid (pixels outside it only counted) and comes back as dot lists
//   that store and load again;
// - a .LCD file is never taken by both editors, unless it is empty (the dot editor refuses a plane-form file);
// - the headers of a .BMP file: anything but a compressed .BMP passes the check;
// - a small picture (two size bytes, then one byte per pixel, 0xFF white): the import takes it or refuses it with
//   a message, and every region of what it took moves to a plane and back without changing the picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_env.h"
#include "platform/archive.h"
#include "sim/lcd_model.h"
#include "tools/lcd_edit_files.h"
#include "tools/lcd_edit_grid.h"
#include "tools/lcd_edit_planes.h"

namespace {

std::string StoredModel(ArchiveObject& object)
{
    Archive ar = Archive::ForStoring();
    object.Serialize(ar);
    return ar.bytes();
}

void CheckModelFile(const fuzz::Env& env, const uint8_t* data, size_t size)
{
    const std::string path = env.work + "EDIT.LCD";
    fuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    // A known model before each load, so that a failed load can be seen to leave it alone.
    LcdResetModel();
    g_LcdInfo.geometry = LcdGeometry{3, 2, 1, 1, 4, 4};
    g_LcdInfo.dots.assign(40, std::nullopt);
    g_LcdInfo.dots[33] = std::vector<uint32_t>{(1u << 16) | 2};
    const std::string before = StoredModel(g_LcdInfo);
    const bool dots = LcdEditLoadDots(path);
    if (dots) {
        LcdEditGrid grid;
        grid.LoadDots(g_LcdInfo.dots, g_LcdComShift);
        g_LcdInfo.dots = grid.ToDots(g_LcdComShift);
        FUZZ_CHECK(g_LcdInfo.dots.size() == (static_cast<size_t>(256) << g_LcdComShift),
                   "the grid gives 256 << shift dot lists");
        const std::string saved = StoredModel(g_LcdInfo);
        LCD_INFO again;
        Archive ar = Archive::ForLoading(saved);
        again.Serialize(ar);
        FUZZ_CHECK(again.dots == g_LcdInfo.dots, "the grid's dot lists store and load again");
    } else {
        FUZZ_CHECK(StoredModel(g_LcdInfo) == before, "a failed dot-list load leaves the model as it was");
    }

    LcdResetModel();
    g_LcdBaseBitmap = LcdBlankBitmap(5, 3);
    g_LcdInfo.geometry = LcdGeometry{5, 3, 0, 0, 2, 2};
    g_BmpInfo.byteCount = 12;
    const std::string planesBefore = StoredModel(g_BmpInfo);
    if (LcdEditLoadPlanes(path)) {
        FUZZ_CHECK(g_BmpInfo.planeBitmaps.size() >= kLcdMinPlanes, "the plane array holds at least 8192 planes");
        FUZZ_CHECK(!dots || size == 0, "only an empty file opens in both editors");
    } else
        FUZZ_CHECK(StoredModel(g_BmpInfo) == planesBefore, "a failed plane load leaves the model as it was");
}

void CheckBmpHeaders(const uint8_t* data, size_t size)
{
    const LcdPictureResult result = LcdCheckBmpHeaders(data, size);
    FUZZ_CHECK(result == LcdPictureResult::kOk || result == LcdPictureResult::kCompressed,
               "the headers pass or are refused as compressed");
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        FUZZ_CHECK(result == LcdPictureResult::kOk, "a file that is no .BMP passes");
}

void CheckPicture(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    const int width = data[0] % 40, height = data[1] % 40;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> palette;
    for (size_t i = 2; i < size && pixels.size() < static_cast<size_t>(width) * height; ++i) {
        const uint32_t colour = data[i] == 0xFF ? 0xFFFFFF : data[i];
        pixels.push_back(colour);
        if (palette.size() < 3 && std::find(palette.begin(), palette.end(), colour) == palette.end())
            palette.push_back(colour);
    }
    LcdResetModel();
    const LcdPictureResult result = LcdImportPicture(width, height, palette, pixels);
    if (result != LcdPictureResult::kOk) {
        FUZZ_CHECK(!LcdPictureMessage("P", result).empty(), "a refused picture has a message");
        return;
    }
    const LcdBitmap original = g_LcdBaseBitmap;
    LcdPlaneEditor editor(g_LcdBaseBitmap, g_BmpInfo.planeBitmaps);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            editor.Assign(x, y, (x + y) % 300, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            FUZZ_CHECK(!g_LcdBaseBitmap.Dark(x, y), "every dark pixel belongs to some region");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            editor.Unassign(x, y, 0);
    FUZZ_CHECK(g_LcdBaseBitmap.bits == original.bits, "every region goes back where it was");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    fuzz::ClearBoxes();
    CheckModelFile(env, data, size);
    CheckBmpHeaders(data, size);
    CheckPicture(data, size);
    LcdResetModel();
    return 0;
}
