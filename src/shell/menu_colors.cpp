/*
 * Makes a shade of a colour by shifting its lightness and saturation while the hue byte stays.
 * UiAdjustColor sends the colour through UiRgbToHls, moves two bytes of the result with Moved, and
 * returns through UiHlsToRgb, which gets each channel from UiHueComponent. Fractions are cut off
 * at each packing, so a round trip need not give back the exact input.
 */
#include "shell/menu_colors.h"

#include <algorithm>

namespace {

int Red(UiColor c) { return static_cast<int>(c & 0xFF); }
int Green(UiColor c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(UiColor c) { return static_cast<int>((c >> 16) & 0xFF); }

// The result stays in 0-255 only for percents from -100 to 100; UiAdjustColor shifts it into a
// byte unmasked. From 200, 70 gives 200 + 55 * 70 / 100 = 238, and -57 gives 200 * 43 / 100 = 86.
int Moved(int value, int percent)
{
    if (percent > 0)
        return value + (255 - value) * percent / 100;
    if (percent < 0)
        return value * (percent + 100) / 100;
    return value;
}

}  // namespace

std::uint32_t UiRgbToHls(UiColor colour)
{
    const int r = Red(colour), g = Green(colour), b = Blue(colour);
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    const double lightness = (mx + mn) / 510.0;
    double hue = 0, saturation = 0;
    // A grey skips this block, which would divide by a zero difference, and keeps hue and
    // saturation 0.
    if (mx != mn) {
        const double d = mx - mn;
        saturation = lightness <= 0.5 ? d / (mx + mn) : d / (510 - mx - mn);
        if (b == mx)
            hue = 60 * (4 + (r - g) / d);
        else if (g == mx)
            hue = 60 * (2 + (b - r) / d);
        else
            hue = 60 * (6 + (g - b) / d);
        if (hue > 360)
            hue -= 360;
    }
    const auto h = static_cast<std::uint32_t>(hue * 255 / 360);
    const auto l = static_cast<std::uint32_t>(lightness * 255);
    const auto s = static_cast<std::uint32_t>(saturation * 255);
    return (h & 0xFF) | ((l & 0xFF) << 8) | ((s & 0xFF) << 16);
}

std::uint8_t UiHueComponent(double m1, double m2, double hue)
{
    if (hue < 0)
        hue += 360;
    else if (hue >= 360)
        hue -= 360;
    double v = m1;
    if (hue < 60)
        v = m1 + (m2 - m1) * hue / 60;
    else if (hue < 180)
        v = m2;
    else if (hue < 240)
        v = m1 + (m2 - m1) * (240 - hue) / 60;
    return static_cast<std::uint8_t>(std::clamp(v * 255, 0.0, 255.0));
}

UiColor UiHlsToRgb(std::uint32_t hls)
{
    const int hueByte = static_cast<int>(hls & 0xFF);
    const int lightByte = static_cast<int>((hls >> 8) & 0xFF);
    const double s = ((hls >> 16) & 0xFF) / 255.0;
    // Without saturation the hue has no effect, so all channels equal the lightness.
    if (s == 0)
        return UiRgb(lightByte, lightByte, lightByte);
    const double l = lightByte / 255.0;
    const double m2 = l > 0.5 ? l + s - l * s : l * (1 + s);
    const double m1 = 2 * l - m2;
    const double h = hueByte * 360 / 255.0;
    return UiRgb(UiHueComponent(m1, m2, h + 120), UiHueComponent(m1, m2, h), UiHueComponent(m1, m2, h - 120));
}

UiColor UiAdjustColor(UiColor colour, int lightness, int saturation)
{
    const std::uint32_t hls = UiRgbToHls(colour);
    const int l = Moved(static_cast<int>((hls >> 8) & 0xFF), lightness);
    const int s = Moved(static_cast<int>((hls >> 16) & 0xFF), saturation);
    return UiHlsToRgb((hls & 0xFF) | (static_cast<std::uint32_t>(l) << 8) | (static_cast<std::uint32_t>(s) << 16));
}
