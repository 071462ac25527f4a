// Hashing of styles for the shared style table.
#include "workbook/style.h"

#include <functional>

namespace workbook {

namespace {
// Folds the fields of a style one after another into a single hash, each step depending on the
// hash so far, so that equal styles give equal hashes. A field added to Style can be left out here
// at the cost of more collisions, but nothing outside its equality may be mixed in.
inline void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }
inline std::size_t colorKey(const Color& c) { return c.isSet ? c.argb : 0x1234567u; }
inline std::size_t lineKey(const BorderLine& l) { return static_cast<std::size_t>(l.style) * 31 + colorKey(l.color); }
}  // namespace

std::size_t hashStyle(const Style& s) {
  std::size_t h = std::hash<std::string>{}(s.font.name);
  mix(h, std::hash<double>{}(s.font.size));
  // Each flag or enum has its own bits: bold with a double underline gives 1 | (2 << 3) = 17.
  mix(h, (s.font.bold ? 1 : 0) | (s.font.italic ? 2 : 0) | (s.font.strike ? 4 : 0) |
             (static_cast<int>(s.font.underline) << 3) | (static_cast<int>(s.font.script) << 6));
  mix(h, colorKey(s.font.color));
  mix(h, static_cast<std::size_t>(s.fill.pattern));
  mix(h, colorKey(s.fill.foreground));
  mix(h, colorKey(s.fill.background));
  for (const auto* l : {&s.borders.left, &s.borders.right, &s.borders.top, &s.borders.bottom,
                        &s.borders.diagonal})
    mix(h, lineKey(*l));
  mix(h, (s.borders.diagonalUp ? 1 : 0) | (s.borders.diagonalDown ? 2 : 0));
  const Alignment& a = s.alignment;
  mix(h, static_cast<std::size_t>(a.horizontal) | (static_cast<std::size_t>(a.vertical) << 4) |
             (a.wrapText ? 256 : 0) | (a.shrinkToFit ? 512 : 0));
  // Rotation stays below 1000, so the two don't run together: indent 2 at 45 degrees gives 2045.
  mix(h, static_cast<std::size_t>(a.indent) * 1000 + static_cast<std::size_t>(a.rotation));
  mix(h, std::hash<std::string>{}(s.numberFormat));
  mix(h, (s.locked ? 1 : 0) | (s.hidden ? 2 : 0));
  return h;
}

}  // namespace workbook
