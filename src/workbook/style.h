// Cell formats of the workbook engine: colour, font, fill, borders, alignment and
// number format, combined into one Style. A workbook keeps each distinct Style
// once in its style table and cells refer to it by StyleId.
#pragma once

#include <cstdint>
#include <string>

namespace workbook {

using StyleId = std::uint32_t;
inline constexpr StyleId kDefaultStyle = 0;

// A colour as 0xAARRGGBB; an unset colour means "automatic" (the program's default).
struct Color {
  bool isSet = false;
  std::uint32_t argb = 0xFF000000;

  static Color rgb(std::uint32_t rrggbb) { return {true, 0xFF000000u | (rrggbb & 0xFFFFFFu)}; }
  static Color fromArgb(std::uint32_t value) { return {true, value}; }
  std::uint32_t rrggbb() const { return argb & 0xFFFFFFu; }
  bool operator==(const Color&) const = default;
};

enum class Underline : std::uint8_t { None, Single, Double, SingleAccounting, DoubleAccounting };
enum class Script : std::uint8_t { Normal, Superscript, Subscript };

struct Font {
  std::string name = "Calibri";
  double size = 11;  // points
  bool bold = false;
  bool italic = false;
  bool strike = false;
  Underline underline = Underline::None;
  Script script = Script::Normal;
  Color color{};
  bool operator==(const Font&) const = default;
};

enum class FillPattern : std::uint8_t {
  None, Solid, MediumGray, DarkGray, LightGray, DarkHorizontal, DarkVertical, DarkDown,
  DarkUp, DarkGrid, DarkTrellis, LightHorizontal, LightVertical, LightDown, LightUp,
  LightGrid, LightTrellis, Gray125, Gray0625
};

struct Fill {
  FillPattern pattern = FillPattern::None;
  Color foreground;  // the colour of a solid fill
  Color background;
  static Fill solid(Color c) { return {FillPattern::Solid, c, {}}; }
  bool operator==(const Fill&) const = default;
};

enum class BorderStyle : std::uint8_t {
  None, Thin, Medium, Dashed, Dotted, Thick, Double, Hair, MediumDashed, DashDot,
  MediumDashDot, DashDotDot, MediumDashDotDot, SlantDashDot
};

struct BorderLine {
  BorderStyle style = BorderStyle::None;
  Color color;
  bool operator==(const BorderLine&) const = default;
};

struct Borders {
  BorderLine left, right, top, bottom, diagonal;
  bool diagonalUp = false;
  bool diagonalDown = false;
  bool operator==(const Borders&) const = default;
};

enum class HorizontalAlignment : std::uint8_t {
  General, Left, Center, Right, Fill, Justify, CenterContinuous, Distributed
};
enum class VerticalAlignment : std::uint8_t { Bottom, Center, Top, Justify, Distributed };

struct Alignment {
  HorizontalAlignment horizontal = HorizontalAlignment::General;
  VerticalAlignment vertical = VerticalAlignment::Bottom;
  bool wrapText = false;
  bool shrinkToFit = false;
  int indent = 0;
  int rotation = 0;  // degrees 0..180 as stored in files, 255 = vertical text
  bool operator==(const Alignment&) const = default;
};

// The whole format of a cell.
struct Style {
  Font font{};
  Fill fill{};
  Borders borders{};
  Alignment alignment{};
  std::string numberFormat = "General";
  bool locked = true;
  bool hidden = false;  // formula hidden when the sheet is protected
  bool operator==(const Style&) const = default;
};

// Hash of a style, for the style table.
std::size_t hashStyle(const Style& style);

}  // namespace workbook
