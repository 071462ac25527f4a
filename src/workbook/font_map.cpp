// Font substitution and the point-measuring device.
#include "workbook/font_map.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/text_conversion.h"
#include "workbook/units.h"

namespace workbook {
namespace {

struct Substitute {
  const char* name;
  const char* family;
};

// Metric-compatible stand-ins keep the line breaks and page breaks of office programs.
constexpr std::array kSubstitutes{
    Substitute{"calibri", "Carlito"},
    Substitute{"calibri light", "Carlito"},
    Substitute{"cambria", "Caladea"},
    Substitute{"arial", "Liberation Sans"},
    Substitute{"helvetica", "Liberation Sans"},
    Substitute{"arial narrow", "Liberation Sans Narrow"},
    Substitute{"times new roman", "Liberation Serif"},
    Substitute{"times", "Liberation Serif"},
    Substitute{"courier new", "Liberation Mono"},
    Substitute{"courier", "Liberation Mono"},
    Substitute{"tahoma", "DejaVu Sans"},
    Substitute{"verdana", "DejaVu Sans"},
    Substitute{"segoe ui", "DejaVu Sans"},
};

// Draws nothing: it only tells fonts to measure at 72 dots per inch.
class PointDevice final : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return nullptr; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 72;
      case PdmWidth:
      case PdmHeight:
        return 10000;
      case PdmWidthMM:
      case PdmHeightMM:
        return 3528;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 0x7fffffff;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }
};

}  // namespace

QString substituteFontFamily(std::string_view name) {
  const QString wanted = UTF8ToStr(name).trimmed();
  const QString lower = wanted.toLower();
  for (const auto& s : kSubstitutes)
    if (lower == QLatin1String(s.name) && QFontDatabase::hasFamily(QString::fromLatin1(s.family)))
      return QString::fromLatin1(s.family);
  if (!wanted.isEmpty() && QFontDatabase::hasFamily(wanted)) return wanted;
  return QStringLiteral("Carlito");
}

QFont toQFont(const Font& font, double sizePoints) {
  // Asking the font database costs more than laying out a cell's text, and a document
  // names a handful of fonts: each thread keeps the families it looked up.
  thread_local std::unordered_map<std::string, QStringList> families;
  auto it = families.find(font.name);
  if (it == families.end()) {
    if (families.size() > 256) families.clear();
    // DejaVu Sans carries the glyphs a stand-in may lack.
    it = families.emplace(font.name, QStringList{substituteFontFamily(font.name), QStringLiteral("DejaVu Sans")}).first;
  }
  QFont f;
  f.setFamilies(it->second);
  double size = sizePoints > 0 ? sizePoints : (font.size > 0 ? font.size : 11);
  if (font.script != Script::Normal) size *= 0.65;
  f.setPointSizeF(size);
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setStrikeOut(font.strike);
  f.setUnderline(font.underline != Underline::None);
  // Unhinted outlines give the same widths at every resolution.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(true);
  // Ligatures would leave copied or searched PDF text with gaps ("Op onal"): the
  // writer maps a ligature glyph to no characters.
  f.setStyleStrategy(QFont::PreferNoShaping);
  return QFont(f, &pointDevice());
}

int maxDigitWidthPixels(const Font& font) {
  // Calibri 11 is the unit the file format counts in: no need to measure it.
  if (font == Font{} || !QGuiApplication::instance()) return kDigitWidthPixels;
  struct Known {
    std::string name;
    double size;
    bool bold, italic;
    int pixels;
  };
  thread_local std::vector<Known> known;
  for (const auto& k : known)
    if (k.size == font.size && k.bold == font.bold && k.italic == font.italic && k.name == font.name) return k.pixels;
  Font plain;
  plain.name = font.name;
  plain.size = font.size;
  plain.bold = font.bold;
  plain.italic = font.italic;
  const QFontMetricsF metrics(toQFont(plain), &pointDevice());
  double widest = 0;
  for (char d = '0'; d <= '9'; ++d) widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(d)));
  const int pixels = std::clamp(static_cast<int>(std::lround(widest * 96 / 72)), 1, 100);
  if (known.size() > 64) known.clear();
  known.push_back({font.name, font.size, font.bold, font.italic, pixels});
  return pixels;
}

const QFont& FontCache::font(const Font& font, double sizePoints) {
  for (const auto& e : fonts_)
    if (e.size == sizePoints && e.font == font) return e.qfont;
  fonts_.push_back({font, sizePoints, toQFont(font, sizePoints)});
  return fonts_.back().qfont;
}

const QPaintDevice& pointDevice() {
  static const PointDevice device;
  return device;
}

}  // namespace workbook
