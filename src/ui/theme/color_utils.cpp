// HLS conversions on the 0 to 240 scale of the classic colour dialog, so that
// derived shades come out as the theme's designers chose them.
#include "ui/theme/color_utils.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kHlsMax = 240;
constexpr double kRgbMax = 255;
// The hue ColorToHLS gives a grey, which has none; HLSToColor does not read the hue when
// saturation is 0.
constexpr int kUndefinedHue = 160;

int Red(TColor c) { return static_cast<int>(c & 0xFF); }
int Green(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
TColor Rgb(int r, int g, int b) {
  // A channel outside 0 to 255 would spill into the bits of its neighbours.
  auto clamp = [](int v) { return static_cast<TColor>(std::clamp(v, 0, 255)); };
  return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16);
}
// Halves go to the even neighbour.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The palette role standing for a system colour index of the classic table.
QPalette::ColorRole SystemRole(int index) {
  switch (index) {
    case 5: return QPalette::Base;              // window background
    case 6: return QPalette::Mid;               // window frame
    case 8: return QPalette::Text;              // window text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 16: return QPalette::Dark;             // button shadow
    case 17: return QPalette::PlaceholderText;  // grey text
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;            // button highlight
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    case 26: return QPalette::Link;             // hot light
    default: return QPalette::Button;           // button face and the rest
  }
}

}  // namespace

TColor ColorToRGB(TColor color) {
  // kColorNone has the flag bit clear, so it too comes back unchanged.
  if ((color & kSystemColorFlag) == 0) return color;
  // Without a QGuiApplication there is no application palette to read; one built from a light grey
  // button colour answers instead.
  const QPalette palette = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                               ? QGuiApplication::palette()
                               : QPalette(QColor(240, 240, 240));
  return FromQColor(palette.color(SystemRole(static_cast<int>(color & 0xFF))));
}

// Reads the bytes as plain red, green and blue, so a system colour has to pass through ColorToRGB
// first. Pure red (255, 0, 0) gives luminance 61455 / 510, cut to 120, saturation 240 and hue 0.
THLS ColorToHLS(TColor color) {
  const int r = Red(color), g = Green(color), b = Blue(color);
  const int M = std::max({r, g, b}), m = std::min({r, g, b});
  THLS hls;
  hls.luminance = static_cast<int>(std::trunc(((M + m) * kHlsMax + kRgbMax) / (2 * kRgbMax)));
  if (M == m) {
    hls.saturation = 0;
    hls.hue = kUndefinedHue;
    return hls;
  }
  // M and m differ from here on, so diff, sum and 2 * kRgbMax - sum are all above zero and can
  // divide.
  const double sum = M + m, diff = M - m;
  if (hls.luminance <= kHlsMax / 2)
    hls.saturation = static_cast<int>(std::trunc((diff * kHlsMax + sum / 2) / sum));
  else
    hls.saturation = static_cast<int>(std::trunc((diff * kHlsMax + (2 * kRgbMax - sum) / 2) / (2 * kRgbMax - sum)));
  auto delta = [&](int c) { return static_cast<int>(std::trunc(((M - c) * (kHlsMax / 6) + diff / 2) / diff)); };
  const int rd = delta(r), gd = delta(g), bd = delta(b);
  int hue;
  // Red lies at hue 0, green at 80 and blue at 160; the two other deltas shift the hue from there.
  // On a tie the earlier test wins: magenta (255, 0, 255) counts as red, gets 0 - 40 = -40 and
  // wraps to 200 below.
  if (r == M)
    hue = bd - gd;
  else if (g == M)
    hue = static_cast<int>(kHlsMax / 3) + rd - bd;
  else
    hue = static_cast<int>(2 * kHlsMax / 3) + gd - rd;
  if (hue < 0) hue += static_cast<int>(kHlsMax);
  if (hue > kHlsMax) hue -= static_cast<int>(kHlsMax);
  hls.hue = hue;
  return hls;
}

TColor HLSToColor(const THLS& hls) {
  const double h = hls.hue, l = hls.luminance, s = hls.saturation;
  if (hls.saturation == 0) {
    const int v = RoundEven(l * kRgbMax / kHlsMax);
    return Rgb(v, v, v);
  }
  // p2 is the strongest and p1 the weakest channel on the 0 to 240 scale, with the luminance
  // halfway between. Pure red (hue 0, luminance 120, saturation 240) gives 240.5 and -0.5.
  const double p2 = l <= kHlsMax / 2 ? (l * (kHlsMax + s) + kHlsMax / 2) / kHlsMax
                                     : l + s - (l * s + kHlsMax / 2) / kHlsMax;
  const double p1 = 2 * l - p2;
  auto value = [&](double hue) {
    if (hue < 0) hue += kHlsMax;
    if (hue > kHlsMax) hue -= kHlsMax;
    double v;
    // Around the hue circle a channel climbs from p1 to p2 over the first 40 steps, stays at p2 up
    // to 120, falls back until 160 and rests at p1.
    if (hue < kHlsMax / 6)
      v = p1 + ((p2 - p1) * hue + kHlsMax / 12) / (kHlsMax / 6);
    else if (hue < kHlsMax / 2)
      v = p2;
    else if (hue < 2 * kHlsMax / 3)
      v = p1 + ((p2 - p1) * (2 * kHlsMax / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    else
      v = p1;
    return RoundEven(v);
  };
  auto channel = [&](double hue) {
    // A full channel of 240 comes to 255.5 and rounds to 256, hence the cap.
    return std::min(255, RoundEven((value(hue) * kRgbMax + kHlsMax / 2) / kHlsMax));
  };
  return Rgb(channel(h + kHlsMax / 3), channel(h), channel(h - kHlsMax / 3));
}

TColor AdjustLuminance(TColor color, int percent) {
  THLS hls = ColorToHLS(color);
  // The result may pass 240: a grey of luminance 200 at 150 percent gets 300, which HLSToColor
  // turns into 319 per channel and Rgb cuts to 255, white.
  hls.luminance = hls.luminance * percent / 100;
  return HLSToColor(hls);
}

// percent is the change, not the factor: 20 scales the luminance by 80 percent here and by 120 in
// LighterColor.
TColor DarkerColor(TColor color, int percent) { return AdjustLuminance(ColorToRGB(color), 100 - percent); }
TColor LighterColor(TColor color, int percent) { return AdjustLuminance(ColorToRGB(color), 100 + percent); }

bool IsLightColor(TColor color) {
  const TColor c = ColorToRGB(color);
  // 384 is three times 128, so the mean channel decides, without weighting green above blue.
  return Red(c) + Green(c) + Blue(c) >= 384;
}

QString ColorToHtml(TColor color) {
  // Red comes first in the text though it is the lowest byte of the value: 0x000000FF becomes
  // "#FF0000".
  return QStringLiteral("#%1%2%3")
      .arg(Red(color), 2, 16, QLatin1Char('0'))
      .arg(Green(color), 2, 16, QLatin1Char('0'))
      .arg(Blue(color), 2, 16, QLatin1Char('0'))
      .toUpper();
}

QColor ToQColor(TColor color) {
  const TColor c = ColorToRGB(color);
  return QColor(Red(c), Green(c), Blue(c));
}

TColor FromQColor(const QColor& color) { return Rgb(color.red(), color.green(), color.blue()); }
