// The menus' colours: lighter and paler shades of the system colours, made in hue-lightness-saturation space.
// A colour here is 0x00BBGGRR (red in the low byte); a packed HLS value holds the hue (0-360 degrees scaled to
// 0-255) in byte 0, the lightness in byte 1 and the saturation in byte 2.
#pragma once

#include <cstdint>

using UiColor = std::uint32_t;

constexpr UiColor UiRgb(int r, int g, int b)
{
    return static_cast<UiColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

std::uint32_t UiRgbToHls(UiColor colour);
UiColor UiHlsToRgb(std::uint32_t hls);
// One component (0-255) from the two levels and a hue in degrees (brought into 0-360 once).
std::uint8_t UiHueComponent(double m1, double m2, double hue);
// The colour with its lightness and saturation moved by percents: towards 255 when positive, towards 0 when
// negative; the hue stays.
UiColor UiAdjustColor(UiColor colour, int lightness, int saturation);
