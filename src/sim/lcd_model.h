// The LCD model of a target: which pixels of a picture of the user's LCD glass light up for each dot of the chip's
// LCD controller. A dot is named by its segment line (SEG) and its common line (COM); dots are indexed by
// (SEG << g_LcdComShift) + COM. The model has two forms, both kept in the target's NAME.LCD file:
// - dot lists (LCD_INFO, g_LcdInfo): per dot the list of pixel words (y << 16) | x;
// - bitmap planes (BMP_INFO, g_BmpInfo): a monochrome base picture (g_LcdBaseBitmap) and per dot a plane bitmap of
//   the picture's size whose dark pixels are the dot's pixels.
// Nothing in the file tells the forms apart: each reader knows which form it expects. Both share the 24-byte
// header with the picture's geometry, held in g_LcdInfo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive.h"

// The number of COM lines (MAX COM) and the width in bits of the COM part of a dot index.
extern int g_LcdMaxCom;
extern int g_LcdComShift;
// MAX COM 32, shift 5.
void LcdResetMaxCom();
// The shift for a MAX COM: 5 for 32, else the number of significant bits of MAX COM.
int LcdComShiftFor(uint32_t maxCom);

// The largest picture side a model may give, and the largest MAX COM: the display is drawn into a picture of the
// model's size, and a dot index must fit the simulator's bit image (256 segment lines of up to 512 bits).
constexpr int32_t kLcdMaxPictureSide = 4096;
constexpr uint32_t kLcdMaxComLimit = 256;
// The picture of a dot-list model is drawn on the LCD editor's grid of 640 x 128 cells, so no dot-list picture is
// larger. (A plane model's picture is as large as its bitmaps, whose bits the file holds.)
constexpr int32_t kLcdDotListMaxX = 640;
constexpr int32_t kLcdDotListMaxY = 128;

// The geometry both forms share.
struct LcdGeometry {
    int32_t x = 0;        // picture width in pixels
    int32_t y = 0;        // picture height in pixels
    int32_t seg = 0;      // the editor's current SEG
    int32_t com = 0;      // the editor's current COM (never carries MAX COM)
    int32_t zoom = 4;     // the editor's screen pixels per picture pixel
    int32_t simSize = 4;  // the simulated LCD window's screen pixels per picture pixel
};

// Stores the six header words from the geometry, or loads them and applies the MAX COM rule. A load refuses a
// picture side outside 0..kLcdMaxPictureSide and a MAX COM above kLcdMaxComLimit.
void LcdSerializeHeader(Archive& ar, LcdGeometry& geometry);

class LCD_INFO : public ArchiveObject {
public:
    LcdGeometry geometry;
    // Element i belongs to dot index i; an empty optional is an empty element.
    std::vector<std::optional<std::vector<uint32_t>>> dots;

    ~LCD_INFO() override { RemoveAllDots(); }
    void Serialize(Archive& ar) override;
    void RemoveAllDots() { dots.clear(); }
};

// A monochrome bitmap in its stored layout: rows top to bottom, each padded to a multiple of 16 bits, the most
// significant bit of a byte leftmost; a 1 bit is white (background), a 0 bit dark.
struct LcdBitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;

    static int32_t RowBytes(int32_t width) { return ((width + 15) / 16) * 2; }
    bool Dark(int32_t x, int32_t y) const
    {
        const size_t at = static_cast<size_t>(y) * RowBytes(width) + static_cast<size_t>(x / 8);
        return x >= 0 && y >= 0 && x < width && y < height && at < bits.size() && !(bits[at] & (0x80 >> (x % 8)));
    }
};

class BMP_INFO : public ArchiveObject {
public:
    int32_t byteCount = 0;     // size of one stored bits block
    int32_t planes = 1;
    int32_t bitsPerPixel = 1;
    // Element i belongs to dot index i; an empty optional is an empty element.
    std::vector<std::optional<LcdBitmap>> planeBitmaps;

    ~BMP_INFO() override { RemoveAllPlanes(); }
    void Serialize(Archive& ar) override;
    void RemoveAllPlanes() { planeBitmaps.clear(); }
};

extern LCD_INFO g_LcdInfo;
extern BMP_INFO g_BmpInfo;
extern LcdBitmap g_LcdBaseBitmap;

// [0] an LCD model is loaded, [1] the loaded model is in plane form. The editors set it after a save.
extern int g_LcdState[2];
// The path of the file that an editor opened last (the pattern source is named from it).
extern std::string g_LcdFilePath;
// The chip name and the target's file name (without folder) when the plane editor last saved a model.
extern std::string g_LcdPlaneChip;
extern std::string g_LcdPlaneTarget;
// At each chip selection: when both the target's file name and the chip name differ from the ones recorded by the
// plane editor, no model counts as loaded any more.
void LcdCheckChipSelection(const std::string& targetFileName, const std::string& chipName);

// No model: both forms empty, the header's geometry at its defaults, no base picture, MAX COM 32.
void LcdResetModel();
