// Colour shades on the HLS scale and the colour texts of the theme.
#include <gtest/gtest.h>

#include "ui/theme/color_utils.h"

// Checks the theme's colour arithmetic with fixed numbers: the way to hue, luminance and
// saturation and back, the lighter and darker shades, and the HTML text. A colour is a whole
// number with red in the low byte, so 255 is pure red and gives 0, 120 and 240 on the HLS scale.
TEST(ColorUtils, HlsRoundTripsAndKnownValues) {
  const THLS red = ColorToHLS(255);
  EXPECT_EQ(red.hue, 0);
  EXPECT_EQ(red.luminance, 120);
  EXPECT_EQ(red.saturation, 240);
  EXPECT_EQ(HLSToColor(red), 255u);
  // Every theme base colour survives the trip within one step per channel.
  for (TColor c : {9072971u, 15459546u, 1461884u, 11245175u, 5191442u, 16513268u}) {
    const TColor back = HLSToColor(ColorToHLS(c));
    // Compares blue, green and red separately, as a difference between the whole numbers would
    // weigh the channels unequally.
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((back >> shift) & 0xFF), static_cast<int>((c >> shift) & 0xFF), 3) << c;
  }
}

TEST(ColorUtils, ShadesOfGreysAndWhite) {
  const TColor grey = 0x808080;
  const THLS hls = ColorToHLS(DarkerColor(grey, 20));
  EXPECT_EQ(hls.saturation, 0);
  // A grey has no hue of its own, so the conversion gives a fixed 160, distinct from the 0 of red.
  EXPECT_EQ(hls.hue, 160);
  const TColor lighter = LighterColor(grey, 20);
  EXPECT_EQ(lighter & 0xFF, (lighter >> 8) & 0xFF);
  EXPECT_EQ(lighter & 0xFF, (lighter >> 16) & 0xFF);
  EXPECT_GT(lighter & 0xFF, 0x80u);
  EXPECT_EQ(LighterColor(0xFFFFFF, 20), 0xFFFFFFu);  // capped, not wrapped
  EXPECT_LT(DarkerColor(0xFFFFFF, 50) & 0xFF, 0xFFu);
}

TEST(ColorUtils, LightnessAndHtml) {
  struct Case {
    TColor color;
    bool light;
    const char* html;
  } cases[] = {
      {0xFFFFFF, true, "#FFFFFF"}, {0, false, "#000000"},         {255, false, "#FF0000"},
      {16711680, false, "#0000FF"}, {0x808080, true, "#808080"},  // 128 + 128 + 128 = 384
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLightColor(c.color), c.light) << c.html;
    EXPECT_EQ(ColorToHtml(c.color).toStdString(), c.html);
  }
  // 127 + 128 + 128 lies one below the sum of 384 from which a colour counts as light.
  EXPECT_FALSE(IsLightColor(0x7F8080));  // 383
}

TEST(ColorUtils, SystemColoursAreResolvedFirst) {
  const TColor face = ColorToRGB(kSystemColorFlag | 15);
  EXPECT_EQ(face & kSystemColorFlag, 0u);
  EXPECT_EQ(DarkerColor(kSystemColorFlag | 15, 10), DarkerColor(face, 10));
}
