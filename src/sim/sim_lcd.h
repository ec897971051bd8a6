// The target's LCD as the simulator shows it: the model loaded from the project's NAME.LCD, the bit image of the
// segments (one bit per segment), and the picture that the Run window shows, drawn from the simulated LCD RAM.
//
// The Run window is the debugger's; this layer keeps what it shows (its form, caption and the picture, a plain
// pixel buffer) so that the LCD thread never touches a window: the window copies the picture when it paints.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// ---- the picture ---------------------------------------------------------------------------------------------------
// Pixels 0xRRGGBB, rows top to bottom. The LCD thread draws into it and the window copies it; both hold the lock.
struct SimPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Fills the rectangle [x0, x1) x [y0, y1), clipped to the picture.
    void Fill(int x0, int y0, int x1, int y1, uint32_t colour);
};
constexpr uint32_t kSimColourBlack = 0x000000;
constexpr uint32_t kSimColourWhite = 0xFFFFFF;
// The base picture's background (its white pixels) in bitmap mode.
constexpr uint32_t kSimColourLcdBackground = 0xC0C0F0;

// ---- the Run window's form -----------------------------------------------------------------------------------------
enum SimLcdMode : int { kSimLcdDotLists = 0, kSimLcdBitmaps = 1 };
struct SimRunWindowState {
    std::string caption = "Run";
    int zoom = 0;               // the display zoom: the model's while the LCD is shown, 0 in the plain form
    int mode = kSimLcdDotLists;
    bool lcdButtonsHidden = false;  // buttons 1 and 1251 hidden while the LCD or a plot is shown
    bool plotButtonHidden = false;  // button 1 hidden while a plot is shown
};

struct SimLcdDisplay {
    SimRunWindowState window;
    SimPicture picture;
    // The LCD bit image: segment s of row r at bit offset b is s = b + (r << row shift), its bit in word
    // (r << (max(row shift, 5) - 5)) + b / 32, bit b & 31. The row shift is the model's COM shift.
    // The one display is a static object and starts all zero without an initializer here: with one, every start
    // of the program would write its 16 KB, a build from the command line included.
    uint32_t bits[4096];
};
extern SimLcdDisplay g_SimLcd;
// Held while the picture or the bit image is drawn or copied.
extern std::mutex g_SimLcdMutex;

// ---- the model and the window's forms ------------------------------------------------------------------------------
// The project's files beside the target (the base path is the target's path without its extension): the pin
// stimulus, then the LCD model.
void SimLoadProjectFiles(const std::string& basePath);
// Loads base + ".LCD": the bitmap-plane form first, the dot-list form second; neither (or no file) gives the
// plain Run window.
void SimLoadLcdModel(const std::string& basePath);
void SimShowLcdAsPixelLists();
void SimShowLcdAsBitmaps();
void SimShowRunWindowWithoutLcd();
// Told after the window's form changed: 1 the LCD display form (either of the two above), 0 the plain form. Left
// null, nobody is told.
struct SimLcdFormHooks {
    void (*formChanged)(int lcdOn) = nullptr;
};
extern SimLcdFormHooks g_SimLcdFormHooks;

// ---- drawing -------------------------------------------------------------------------------------------------------
// Updates the bit image (count up to 32: the count bits at the segment position take value's bits; a larger count
// clears the whole image) and draws count segments from b + (row << row shift), on where value's bit is 1 (all off
// after a clear). Bits and segments outside the image or the model are left alone.
void SimLcdWriteBits(uint32_t row, uint32_t bitOffset, uint32_t value, uint32_t count);
// The bit of segment (row, bit offset) in the bit image (0 outside it).
int SimLcdBit(uint32_t row, uint32_t bitOffset);
// All segments from the simulated LCD RAM (standard core: 0xF00-0xF7F; wide core: the four controllers).
void SimRefreshAllLcd();
// The segments of the rows below the chip's LCD size from the LCD RAM cells (emulator mode).
void SimRefreshLcdSegments();
// The whole LCD before its segments: white (dot lists) or the base picture (bitmaps).
void SimPaintLcd();
