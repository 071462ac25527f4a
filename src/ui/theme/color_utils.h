// Colour values of the theme (red in the lowest byte, then green, then blue;
// the highest bit set names a system colour) and the shades derived from them
// on the HLS scale of 0 to 240. Pure functions; any thread may call, except
// ColorToRGB of a system colour, which reads the application palette.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

using TColor = std::uint32_t;

// A system colour of that index (as the theme's JSON writes it).
inline constexpr TColor kSystemColorFlag = 0x80000000u;
// "No colour": the value of a frame that is not drawn.
inline constexpr TColor kColorNone = 536870911u;

struct THLS {
  int hue = 0;
  int luminance = 0;
  int saturation = 0;
};

// A system colour replaced by its current value; any other value unchanged.
TColor ColorToRGB(TColor color);
THLS ColorToHLS(TColor color);
TColor HLSToColor(const THLS& hls);
// Luminance scaled by percent / 100 (integer division), hue and saturation kept.
TColor AdjustLuminance(TColor color, int percent);
TColor DarkerColor(TColor color, int percent);
TColor LighterColor(TColor color, int percent);
// Red + green + blue at least 384.
bool IsLightColor(TColor color);
// "#RRGGBB" in upper case.
QString ColorToHtml(TColor color);

// Between the theme's colour values and Qt's colours.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
