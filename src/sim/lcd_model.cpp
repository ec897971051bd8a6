/*
 * Holds the LCD model in global objects and moves its two forms to and from an archive. LCD_INFO
 * and BMP_INFO both begin with LcdSerializeHeader(), which on a load also sets the MAX COM and the
 * shift for dot indices, and then write or read their own data. The same method serves both
 * directions, so the order of the fields in its storing half must match the loading half. Sizes,
 * counts and tags from the file are checked as they are read, and a bad one ends the load with an
 * ArchiveError.
 */
#include "sim/lcd_model.h"

#include <string>

// The two values belong together and must change together, because a dot index depends on the
// shift: SEG 3, COM 5 is dot 101 with shift 5 but dot 389 with shift 7.
int g_LcdMaxCom = 32;
int g_LcdComShift = 5;
LCD_INFO g_LcdInfo;
BMP_INFO g_BmpInfo;
LcdBitmap g_LcdBaseBitmap;
int g_LcdState[2] = {0, 0};
std::string g_LcdFilePath;
std::string g_LcdPlaneChip;
std::string g_LcdPlaneTarget;

void LcdResetMaxCom()
{
    g_LcdMaxCom = 32;
    g_LcdComShift = 5;
}

// Empties the data but leaves g_LcdState and the recorded file, chip and target names as they are.
void LcdResetModel()
{
    g_LcdInfo.RemoveAllDots();
    g_LcdInfo.geometry = LcdGeometry{};
    g_BmpInfo.RemoveAllPlanes();
    g_LcdBaseBitmap = LcdBitmap{};
    LcdResetMaxCom();
}

// One matching name is enough to keep the model: the same chip with another target changes
// nothing. Just the loaded flag is cleared; the model's data stays in memory.
void LcdCheckChipSelection(const std::string& targetFileName, const std::string& chipName)
{
    if (targetFileName != g_LcdPlaneTarget && chipName != g_LcdPlaneChip)
        g_LcdState[0] = 0;
}

// The loop would give 6 for 32, so that value is handled apart. Otherwise the result is the bit
// length of MAX COM itself, not of the highest COM: 16 gives 5, 64 gives 7 and 256 gives 9.
int LcdComShiftFor(uint32_t maxCom)
{
    if (maxCom == 32)
        return 5;
    int bits = 0;
    while (maxCom) {
        ++bits;
        maxCom >>= 1;
    }
    return bits;
}

void LcdSerializeHeader(Archive& ar, LcdGeometry& g)
{
    if (ar.IsStoring()) {
        // MAX COM shares a word with the current COM: 64 with COM 5 is stored as 0x00400005. MAX
        // COM 32 is stored as a zero high half, so COM 5 is then simply 5.
        const uint32_t high = g_LcdMaxCom == 32 ? 0 : static_cast<uint32_t>(g_LcdMaxCom) << 16;
        ar << g.x << g.y << g.seg << (high | (static_cast<uint32_t>(g.com) & 0xFFFF)) << g.zoom << g.simSize;
        return;
    }
    int32_t x, y, seg, zoom, simSize;
    uint32_t comWord;
    ar >> x >> y >> seg >> comWord >> zoom >> simSize;
    if (x < 0 || y < 0 || x > kLcdMaxPictureSide || y > kLcdMaxPictureSide)
        throw ArchiveError("the LCD picture is " + std::to_string(x) + " x " + std::to_string(y) + " pixels");
    int maxCom = 32;
    int com = static_cast<int32_t>(comWord);
    // A word below 0xFFFF has no MAX COM part and keeps the default of 32; 0x00400005 splits into
    // MAX COM 64 and COM 5.
    if (comWord >= 0xFFFF) {
        maxCom = static_cast<int>(comWord >> 16);
        com = static_cast<int>(comWord & 0xFFFF);
    }
    // A dot index must fit the simulator's bit image; MAX COM 0 would leave no COM part at all.
    if (maxCom < 1 || static_cast<uint32_t>(maxCom) > kLcdMaxComLimit)
        throw ArchiveError("the LCD model has " + std::to_string(maxCom) + " COM lines");
    // The current COM line is one of them: a COM word of 0xFFFF with MAX COM 32 could not be stored again (it
    // would read back as MAX COM 0).
    if (com < 0 || com >= maxCom)
        throw ArchiveError("the LCD model's COM line " + std::to_string(com) + " is not one of its " +
                           std::to_string(maxCom) + " COM lines");
    // Nothing is assigned until the whole header has passed, so a refused header leaves the old
    // geometry, MAX COM and shift in place.
    g = LcdGeometry{x, y, seg, com, zoom, simSize};
    g_LcdMaxCom = maxCom;
    g_LcdComShift = LcdComShiftFor(static_cast<uint32_t>(maxCom));
}

namespace {

void StoreCount(Archive& ar, size_t n)
{
    // 0xFFFF marks the long form, so a count of exactly 65535 must use it too: 65534 takes two
    // bytes, 65535 takes six.
    if (n < 0xFFFF) {
        ar << static_cast<uint16_t>(n);
    } else {
        ar << static_cast<uint16_t>(0xFFFF) << static_cast<uint32_t>(n);
    }
}

// A count field, checked against the bytes left: each counted item takes at least `itemBytes` bytes.
size_t LoadCount(Archive& ar, size_t itemBytes)
{
    uint16_t n16;
    ar >> n16;
    size_t n = n16;
    if (n16 == 0xFFFF) {
        uint32_t n32;
        ar >> n32;
        n = n32;
    }
    // Dividing the remaining bytes avoids the overflow that multiplying the count could cause.
    // With 10 bytes left and items of 4, a count of 3 is refused before the caller allocates
    // anything for it.
    if (n > ar.Remaining() / itemBytes)
        throw ArchiveError("a count of " + std::to_string(n) + " runs past the end of the file");
    return n;
}

constexpr char kWordArrayClass[] = "CDWordArray";
constexpr uint16_t kTagEmpty = 0x0000;
constexpr uint16_t kTagNewClass = 0xFFFF;
constexpr uint16_t kTagFirstClass = 0x8001;  // a back-reference to the first class record of the file

}  // namespace

// A dot is stored as a 16-bit tag, followed by a pixel list unless the tag is empty. The first
// list also carries the class name and later ones refer back to it: an empty dot and two lists
// give the tags 0x0000, 0xFFFF and 0x8001.
void LCD_INFO::Serialize(Archive& ar)
{
    LcdSerializeHeader(ar, geometry);
    if (ar.IsStoring()) {
        ar << static_cast<uint32_t>(0);
        StoreCount(ar, dots.size());
        bool classWritten = false;
        for (const auto& dot : dots) {
            if (!dot) {
                ar << kTagEmpty;
                continue;
            }
            if (classWritten) {
                ar << kTagFirstClass;
            } else {
                // sizeof counts the terminating zero, so 1 is taken off; the name is stored as 11
                // characters after its length.
                ar << kTagNewClass << static_cast<uint16_t>(0) << static_cast<uint16_t>(sizeof kWordArrayClass - 1);
                ar.WriteBytes(kWordArrayClass, sizeof kWordArrayClass - 1);
                classWritten = true;
            }
            StoreCount(ar, dot->size());
            for (uint32_t pixel : *dot)
                ar << pixel;
        }
        return;
    }
    // The geometry is checked before anything is made from it: nothing of the file holds the picture of a dot-list
    // model, which the display would make in the header's size.
    if (geometry.x > kLcdDotListMaxX || geometry.y > kLcdDotListMaxY)
        throw ArchiveError("the LCD picture is " + std::to_string(geometry.x) + " x " + std::to_string(geometry.y) +
                           " pixels, more than the " + std::to_string(kLcdDotListMaxX) + " x " +
                           std::to_string(kLcdDotListMaxY) + " of a dot-list model");
    uint32_t reserved;
    ar >> reserved;
    // An empty dot takes just its tag, hence at least 2 bytes for each element.
    const size_t n = LoadCount(ar, 2);
    dots.assign(n, std::nullopt);
    bool classRead = false;
    for (size_t i = 0; i < n; ++i) {
        uint16_t tag;
        ar >> tag;
        if (tag == kTagEmpty)
            continue;
        // One class record is accepted, and it must precede the first back-reference; a second
        // record or an early reference ends in the exception below.
        if (tag == kTagNewClass && !classRead) {
            uint16_t schema, length;
            ar >> schema >> length;
            std::string name(length, '\0');
            ar.ReadBytes(name.data(), name.size());
            if (schema != 0 || name != kWordArrayClass)
                throw ArchiveError("an unknown class record in the LCD model");
            classRead = true;
        } else if (tag != kTagFirstClass || !classRead) {
            throw ArchiveError("an unknown object tag in the LCD model");
        }
        const size_t count = LoadCount(ar, 4);
        std::vector<uint32_t> pixels(count);
        for (uint32_t& pixel : pixels)
            ar >> pixel;
        dots[i] = std::move(pixels);
    }
}

// The geometry lives in g_LcdInfo for this form too, so loading a plane model replaces the
// geometry of the dot-list object.
void BMP_INFO::Serialize(Archive& ar)
{
    LcdSerializeHeader(ar, g_LcdInfo.geometry);
    const LcdGeometry& g = g_LcdInfo.geometry;
    if (ar.IsStoring()) {
        ar << byteCount << planes << bitsPerPixel;
        auto storeBits = [&](const LcdBitmap& bitmap) {
            // Blocks are written with exactly byteCount bytes, cut or filled up with zeros. A
            // loaded bitmap may hold fewer, since loadBits() trims it to the picture's size.
            std::vector<uint8_t> block(static_cast<size_t>(byteCount > 0 ? byteCount : 0), 0);
            for (size_t i = 0; i < block.size() && i < bitmap.bits.size(); ++i)
                block[i] = bitmap.bits[i];
            ar.WriteBytes(block.data(), block.size());
        };
        storeBits(g_LcdBaseBitmap);
        ar << static_cast<uint32_t>(planeBitmaps.size());
        for (const auto& plane : planeBitmaps) {
            ar << static_cast<uint32_t>(plane ? 1 : 0);
            if (plane)
                storeBits(*plane);
        }
        ar << static_cast<uint32_t>(0);
        return;
    }
    int32_t count, planeCount, bpp;
    ar >> count >> planeCount >> bpp;
    // Only monochrome pictures are drawn; a bits block must hold the whole bitmap that is made from it.
    if (planeCount != 1 || bpp != 1)
        throw ArchiveError("the LCD picture is not monochrome");
    // Rows are padded to 16 bits: a picture 20 wide and 10 high needs 4 bytes a row, 40 in all. A
    // larger block is accepted and its tail dropped after reading.
    const size_t needed = static_cast<size_t>(LcdBitmap::RowBytes(g.x)) * static_cast<size_t>(g.y);
    // The sign is tested first because a negative count would turn into a huge size_t in the
    // comparisons after it.
    if (count < 0 || static_cast<size_t>(count) < needed || static_cast<size_t>(count) > ar.Remaining())
        throw ArchiveError("the LCD picture's bits do not fit its size");
    byteCount = count;
    planes = planeCount;
    bitsPerPixel = bpp;
    auto loadBits = [&]() {
        std::vector<uint8_t> block(static_cast<size_t>(count));
        ar.ReadBytes(block.data(), block.size());
        block.resize(needed);
        return LcdBitmap{g.x, g.y, std::move(block)};
    };
    g_LcdBaseBitmap = loadBits();
    uint32_t n;
    ar >> n;
    // A plane takes at least its 4-byte flag, which bounds the count before the vector is sized.
    if (n > ar.Remaining() / 4)
        throw ArchiveError("a count of " + std::to_string(n) + " runs past the end of the file");
    planeBitmaps.assign(n, std::nullopt);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t flag;
        ar >> flag;
        if (flag == 1)
            planeBitmaps[i] = loadBits();
        else if (flag != 0)
            throw ArchiveError("an unknown plane flag in the LCD model");
    }
    // Takes up the closing word that the storing half writes as 0; its value is not examined.
    uint32_t trailing;
    ar >> trailing;
}
