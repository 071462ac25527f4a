// Name tables of the style enumerations, in enumeration order.
#include "workbook/xlsx_names.h"

#include <array>

namespace workbook::detail {

namespace {
// Translates the style enumerations to the names workbook files use and back. Each table holds its
// names in enumeration order, so a value is the index of its name: the writing side indexes the
// table, the reading side scans it here and casts the position found. With "medium" at place 2 of
// kBorder, borderStyleOf gives the enumerator of value 2. A name that is not in the table gives
// the fallback the caller passes.
template <typename E, std::size_t N>
E lookup(const std::array<std::string_view, N>& names, std::string_view name, E fallback) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  return fallback;
}

// Reordering the enumeration or this list alone changes the meaning of files; the two must move
// together, and the array size with them.
constexpr std::array<std::string_view, 19> kFill = {
    "none", "solid", "mediumGray", "darkGray", "lightGray", "darkHorizontal", "darkVertical",
    "darkDown", "darkUp", "darkGrid", "darkTrellis", "lightHorizontal", "lightVertical",
    "lightDown", "lightUp", "lightGrid", "lightTrellis", "gray125", "gray0625"};
constexpr std::array<std::string_view, 14> kBorder = {
    "none", "thin", "medium", "dashed", "dotted", "thick", "double", "hair", "mediumDashed",
    "dashDot", "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"};
constexpr std::array<std::string_view, 8> kHorizontal = {
    "general", "left", "center", "right", "fill", "justify", "centerContinuous", "distributed"};
constexpr std::array<std::string_view, 5> kVertical = {"bottom", "center", "top", "justify", "distributed"};
constexpr std::array<std::string_view, 5> kUnderline = {"none", "single", "double", "singleAccounting",
                                                        "doubleAccounting"};
}  // namespace

// No range check: a value past the last name would index outside the table.
std::string_view fillPatternName(FillPattern p) { return kFill[static_cast<int>(p)]; }
FillPattern fillPatternOf(std::string_view n) { return lookup(kFill, n, FillPattern::None); }
std::string_view borderStyleName(BorderStyle s) { return kBorder[static_cast<int>(s)]; }
BorderStyle borderStyleOf(std::string_view n) { return lookup(kBorder, n, BorderStyle::None); }
std::string_view horizontalName(HorizontalAlignment a) { return kHorizontal[static_cast<int>(a)]; }
HorizontalAlignment horizontalOf(std::string_view n) { return lookup(kHorizontal, n, HorizontalAlignment::General); }
std::string_view verticalName(VerticalAlignment a) { return kVertical[static_cast<int>(a)]; }
VerticalAlignment verticalOf(std::string_view n) { return lookup(kVertical, n, VerticalAlignment::Bottom); }
std::string_view underlineName(Underline u) { return kUnderline[static_cast<int>(u)]; }
// Falls back to Single, where fills and borders fall back to None: an underline with an unknown
// name still shows as one.
Underline underlineOf(std::string_view n) { return lookup(kUnderline, n, Underline::Single); }

}  // namespace workbook::detail
