#include "sim/sim_lcd.h"

#include <algorithm>
#include <filesystem>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "chip/register_model.h"
#include "platform/archive.h"
#include "sim/lcd_model.h"
#include "sim/pin_file.h"
#include "sim/sim_state.h"

SimLcdDisplay g_SimLcd;
std::mutex g_SimLcdMutex;
SimLcdFormHooks g_SimLcdFormHooks;

void SimPicture::Fill(int x0, int y0, int x1, int y1, uint32_t colour)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    if (x0 >= x1)
        return;
    for (int y = y0; y < y1; ++y)
        std::fill(pixels.begin() + static_cast<ptrdiff_t>(y) * width + x0,
                  pixels.begin() + static_cast<ptrdiff_t>(y) * width + x1, colour);
}

namespace {

constexpr uint32_t kBitImageWords = sizeof g_SimLcd.bits / sizeof g_SimLcd.bits[0];
// The screen pixels per model pixel are kept to what a window can show.
constexpr int kMaxDisplayZoom = 16;
// The rows of the standard core's LCD RAM and of one wide-core controller.
constexpr uint32_t kLcdRowsPerController = 64;

uint32_t RowShift()
{
    return static_cast<uint32_t>(g_LcdComShift);
}

// Sizes the Run window (its picture) for the model and shows the LCD caption.
void SizeForLcd(int mode)
{
    const LcdGeometry& g = g_LcdInfo.geometry;
    int zoom = std::clamp(g.simSize, 1, kMaxDisplayZoom);
    // The picture on the screen stays within the largest picture side, whatever the model's simulation size.
    const int side = std::max({g.x, g.y, 1});
    if (side * zoom > kLcdMaxPictureSide)
        zoom = std::max(1, kLcdMaxPictureSide / side);
    std::lock_guard<std::mutex> lock(g_SimLcdMutex);
    SimRunWindowState& w = g_SimLcd.window;
    w.zoom = zoom;
    w.mode = mode;
    w.caption = "LCD Display";
    w.lcdButtonsHidden = true;
    w.plotButtonHidden = false;
    SimPicture& p = g_SimLcd.picture;
    p.width = g.x * zoom;
    p.height = g.y * zoom;
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, kSimColourWhite);
}

// Sets the count bits of the segment position from value; bits past the image are dropped.
void UpdateBitImage(uint32_t row, uint32_t b, uint32_t value, uint32_t count)
{
    const uint32_t rowWords = 1u << (std::max<uint32_t>(RowShift(), 5) - 5);
    if (row >= kBitImageWords / rowWords)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t bit = b + i;
        const uint32_t word = row * rowWords + bit / 32;
        if (bit / 32 >= rowWords || word >= kBitImageWords)
            return;
        const uint32_t mask = 1u << (bit & 31);
        g_SimLcd.bits[word] = ((value >> i) & 1) ? (g_SimLcd.bits[word] | mask) : (g_SimLcd.bits[word] & ~mask);
    }
}

void DrawDotSegment(const std::vector<uint32_t>& pixels, int zoom, bool on)
{
    const uint32_t colour = on ? kSimColourBlack : kSimColourWhite;
    for (uint32_t pixel : pixels) {
        const int x = static_cast<int>(pixel & 0xFFFF) * zoom;
        const int y = static_cast<int>(pixel >> 16) * zoom;
        g_SimLcd.picture.Fill(x, y, x + zoom, y + zoom, colour);
    }
}

// A plane's dark pixels become black (on) or white (off); its white pixels leave the picture as it is.
void DrawPlaneSegment(const LcdBitmap& plane, int zoom, bool on)
{
    const uint32_t colour = on ? kSimColourBlack : kSimColourWhite;
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            if (plane.Dark(x, y))
                g_SimLcd.picture.Fill(x * zoom, y * zoom, x * zoom + zoom, y * zoom + zoom, colour);
}

void DrawSegments(uint64_t first, uint32_t value, uint32_t count, bool cleared)
{
    const SimRunWindowState& w = g_SimLcd.window;
    if (w.zoom <= 0)
        return;
    auto on = [&](uint32_t i) { return !cleared && i < 32 && ((value >> i) & 1) != 0; };
    if (w.mode == kSimLcdBitmaps) {
        const auto& planes = g_BmpInfo.planeBitmaps;
        for (uint32_t i = 0; i < count && first + i < planes.size(); ++i)
            if (const auto& plane = planes[first + i])
                DrawPlaneSegment(*plane, w.zoom, on(i));
        return;
    }
    const auto& dots = g_LcdInfo.dots;
    if (dots.size() < first + count)
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (const auto& dot = dots[first + i])
            DrawDotSegment(*dot, w.zoom, on(i));
}

void BlankControllerRows(uint32_t r0);

uint32_t Cell(uint32_t address)
{
    return address < kSimRamCells ? g_SimRam[address] : 0;
}

void RefreshStandardCore()
{
    if ((g_SimRam[kRegLcdm] & 0x28) != 0x08 || !g_SimClock.lowOscillatorOn) {
        // All 64 rows are drawn off, however wide a row of the model is.
        SimLcdWriteBits(0, 0, 0, kLcdRowsPerController << RowShift());
        return;
    }
    for (uint32_t a = 0xF00; a < 0xF80; ++a)
        SimLcdWriteBits(a & 0x3F, (a & 0x40) >> 3, Cell(a) & 0xFF, 8);
}

void RefreshWideController(uint32_t c)
{
    const uint32_t r0 = (c & 0xC00) >> 4;
    const uint32_t control = Cell(c);
    if (!(g_SimRam[kRegLcdm] & 0x08) || (control & 0x09) != 0x08) {
        // A controller that is off blanks its own 64 rows only: the bits of the controllers refreshed before it
        // stay.
        BlankControllerRows(r0);
        return;
    }
    const uint32_t start = Cell(c + 2) & 0x3F;
    const uint32_t combine = (control >> 6) & 3;
    uint32_t page = start >> 3;
    uint32_t shift = start % 8;
    uint32_t n = 8 - shift;
    for (uint32_t p = 0; p < 32;) {
        const uint32_t source = c + 512 + page * 64;
        for (uint32_t j = 0; j < 64; ++j) {
            uint32_t h = Cell(source + j) & 0xFF;
            const uint32_t other = Cell((source + j) ^ 0x100) & 0xFF;
            switch (combine) {
            case 1: h = ~h & 0xFF; break;
            case 2: h |= other; break;
            case 3: h ^= other; break;
            default: break;
            }
            SimLcdWriteBits(r0 + j, p, h >> shift, n);
        }
        p += n;
        n = p > 24 ? 32 - p : 8;
        shift = 0;
        page = (page + 1) % 8;
    }
}

}  // namespace

namespace {

// Outside the picture's lock: the one told may copy the picture.
void TellFormChanged(int lcdOn)
{
    if (g_SimLcdFormHooks.formChanged)
        g_SimLcdFormHooks.formChanged(lcdOn);
}

}  // namespace

void SimShowLcdAsPixelLists()
{
    SizeForLcd(kSimLcdDotLists);
    TellFormChanged(1);
}

void SimShowLcdAsBitmaps()
{
    SizeForLcd(kSimLcdBitmaps);
    TellFormChanged(1);
}

void SimShowRunWindowWithoutLcd()
{
    {
        std::lock_guard<std::mutex> lock(g_SimLcdMutex);
        g_SimLcd.window = SimRunWindowState{};
        g_SimLcd.picture = SimPicture{};
    }
    TellFormChanged(0);
}

void SimLoadProjectFiles(const std::string& basePath)
{
    SimLoadPinFile(basePath);
    SimLoadLcdModel(basePath);
}

void SimLoadLcdModel(const std::string& basePath)
{
    // The header of each read takes effect as it is read (MAX COM, the geometry, the base picture): neither the
    // last project's model nor what a rejected read left may stay in effect.
    LcdResetModel();
    const std::string path = basePath + ".LCD";
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        // The plane form is tried quietly: a dot-list file never reads as planes, and is not an error. An empty
        // file reads as an empty model.
        if (AppLoadArchive(path, g_BmpInfo) == 0) {
            SimShowLcdAsBitmaps();
            return;
        }
        LcdResetModel();
        if (AppLoadArchiveChecked(path, g_LcdInfo)) {
            SimShowLcdAsPixelLists();
            return;
        }
        LcdResetModel();
    }
    SimShowRunWindowWithoutLcd();
}

namespace {

// The bits and segments of one write; clearRows > 0 clears that many rows of the bit image from `row` instead.
void WriteBits(uint32_t row, uint32_t bitOffset, uint32_t value, uint32_t count, uint32_t clearRows)
{
    std::lock_guard<std::mutex> lock(g_SimLcdMutex);
    // Up to 32 bits are a row's update (the chip's LCD may be 32 bits wide); the blanking calls ask for more.
    const bool cleared = count > 32;
    if (cleared && clearRows == 0) {
        std::fill(std::begin(g_SimLcd.bits), std::end(g_SimLcd.bits), 0u);
    } else if (cleared) {
        const uint32_t rowWords = 1u << (std::max<uint32_t>(RowShift(), 5) - 5);
        const uint32_t first = std::min(row * rowWords, kBitImageWords);
        const uint32_t last = std::min((row + clearRows) * rowWords, kBitImageWords);
        std::fill(g_SimLcd.bits + first, g_SimLcd.bits + last, 0u);
    } else {
        UpdateBitImage(row, bitOffset, value, count);
    }
    DrawSegments(static_cast<uint64_t>(bitOffset) + (static_cast<uint64_t>(row) << RowShift()), value, count,
                 cleared);
}

void BlankControllerRows(uint32_t r0)
{
    WriteBits(r0, 0, 0, kLcdRowsPerController << RowShift(), kLcdRowsPerController);
}

}  // namespace

void SimLcdWriteBits(uint32_t row, uint32_t bitOffset, uint32_t value, uint32_t count)
{
    WriteBits(row, bitOffset, value, count, 0);
}

int SimLcdBit(uint32_t row, uint32_t bitOffset)
{
    const uint32_t rowWords = 1u << (std::max<uint32_t>(RowShift(), 5) - 5);
    if (bitOffset / 32 >= rowWords || row >= kBitImageWords / rowWords)
        return 0;
    std::lock_guard<std::mutex> lock(g_SimLcdMutex);
    return (g_SimLcd.bits[row * rowWords + bitOffset / 32] >> (bitOffset & 31)) & 1;
}

void SimRefreshAllLcd()
{
    if (!g_ChipRegisterModel.wideCore) {
        RefreshStandardCore();
        return;
    }
    for (uint32_t c : {0x1000u, 0x1400u, 0x1800u, 0x1C00u})
        RefreshWideController(c);
}

void SimRefreshLcdSegments()
{
    const uint32_t base = ChipAttributes::LcdStartGiven ? 0x1F00 : 0xF00;
    const uint32_t bits = static_cast<uint32_t>(std::clamp<int32_t>(ChipAttributes::LcdBits, 0, 32));
    // Rows past the simulated RAM have no cells; rows past the bit image are dropped by SimLcdWriteBits.
    const uint32_t rows = std::min<uint32_t>(ChipAttributes::LcdSize, kSimRamCells - base);
    for (uint32_t i = 0; i < rows; ++i)
        SimLcdWriteBits(i, 0, g_SimRam[base + i], bits);
}

void SimPaintLcd()
{
    std::lock_guard<std::mutex> lock(g_SimLcdMutex);
    const SimRunWindowState& w = g_SimLcd.window;
    SimPicture& p = g_SimLcd.picture;
    if (w.zoom <= 0)
        return;
    if (w.mode == kSimLcdDotLists) {
        p.Fill(0, 0, p.width, p.height, kSimColourWhite);
        return;
    }
    const LcdBitmap& base = g_LcdBaseBitmap;
    p.Fill(0, 0, p.width, p.height, kSimColourLcdBackground);
    for (int y = 0; y < base.height; ++y)
        for (int x = 0; x < base.width; ++x)
            if (base.Dark(x, y))
                p.Fill(x * w.zoom, y * w.zoom, x * w.zoom + w.zoom, y * w.zoom + w.zoom, kSimColourBlack);
}
