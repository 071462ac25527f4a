// Cell text through QTextLayout, measured on the point device so that the same
// layout serves every resolution.
#include "workbook/cell_text_painter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "foundation/text_conversion.h"
#include "workbook/font_map.h"

namespace workbook::detail {
namespace {

// Turns a cell's value and style into text laid out in points, then paints it or hands its glyphs
// to a batch. The CellTextLayout constructor prepares the text, takes a layout from the cache or
// makes one, and adapts what is too wide by shrinking, rounding or '#' signs; draw and addTo
// afterwards only move the lines into place. Because cells can share a cached layout, its lines
// are aligned anew before each use. oneLineShownHeight gives the height of simple texts without a
// layout per text, and GlyphBatch collects glyphs until flush paints them.
constexpr double kPadding = 1.5;       // points between a cell's edge and its text
constexpr double kIndentPoints = 7.5;  // one indent level

QColor toQColor(const Color& c, QColor fallback) {
  if (!c.isSet) return fallback;
  // The alpha byte is forced to opaque, whatever the stored colour carries.
  return QColor::fromRgba(c.argb | 0xFF000000u);
}

// What prepare hands to the layout. Empty formats mean that one font and colour hold for the whole
// text, which the caching and the glyph batch depend on.
struct Laid {
  QString text;
  QList<QTextLayout::FormatRange> formats;
  QFont font;
  QColor color;
  bool numeric = false;
};

// A formula is shown by its cached value. A colour set by the number format wins over the font's,
// and a rich text then loses its runs and is shown as plain text. fontScale applies to the fonts
// of the runs as well, so a shrunk rich text keeps its proportions.
Laid prepare(const CellValue& raw, const Style& style, NumberLocale locale, FontCache& fonts, double fontScale = 1) {
  Laid l;
  const CellValue& value = raw.kind() == CellKind::Formula ? raw.cachedValue() : raw;
  const DisplayText shown = displayText(value, style.numberFormat, locale);
  l.numeric = shown.numeric;
  // Shrunk sizes are one-offs: they stay out of the cache.
  auto fontOf = [&](const Font& f) { return fontScale == 1 ? fonts.font(f, f.size) : toQFont(f, f.size * fontScale); };
  l.font = fontOf(style.font);
  l.color = toQColor(shown.color.isSet ? shown.color : style.font.color, Qt::black);
  if (value.kind() == CellKind::RichText && !shown.color.isSet) {
    for (const auto& run : value.richText().runs) {
      const QString part = UTF8ToStr(run.text);
      if (run.font) {
        QTextLayout::FormatRange range;
        // Ranges count UTF-16 units of the converted text, not UTF-8 bytes, and the start must be
        // taken before the part is appended.
        range.start = static_cast<int>(l.text.size());
        range.length = static_cast<int>(part.size());
        range.format.setFont(fontOf(*run.font));
        range.format.setForeground(toQColor(run.font->color, l.color));
        if (run.font->script == Script::Superscript) range.format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        if (run.font->script == Script::Subscript) range.format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        l.formats.append(range);
      }
      l.text += part;
    }
  } else {
    l.text = UTF8ToStr(shown.text);
  }
  // QTextLayout breaks a line at the line separator character, not at '\n'.
  l.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  l.text.remove(QLatin1Char('\r'));
  return l;
}

struct Block {
  double width = 0;   // widest line
  double height = 0;  // all lines
};

// Lays the lines out from (0,0); each line starts at x 0. Wraps at `wrapWidth` when positive.
Block layOut(QTextLayout& layout, double wrapWidth) {
  QTextOption option;
  option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  // Design metrics are not rounded to device pixels, so widths stay in proportion at each
  // resolution.
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  Block b;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // An unwrapped line gets a width far beyond usual texts, which is why the block's width comes
    // from naturalTextWidth and not from the line's own width.
    line.setLineWidth(wrapWidth > 0 ? wrapWidth : 1e6);
    line.setPosition(QPointF(0, b.height));
    b.height += line.height();
    b.width = std::max(b.width, line.naturalTextWidth());
  }
  layout.endLayout();
  return b;
}

// Shifts each line to its place under the alignment inside `width`.
void alignLines(QTextLayout& layout, HorizontalAlignment h, double width) {
  for (int i = 0; i < layout.lineCount(); ++i) {
    QTextLine line = layout.lineAt(i);
    const double free = width - line.naturalTextWidth();
    double x = 0;
    if (h == HorizontalAlignment::Right) x = free;
    else if (h == HorizontalAlignment::Center || h == HorizontalAlignment::CenterContinuous ||
             h == HorizontalAlignment::Distributed)
      x = free / 2;
    // The place is set, not added to, so aligning a shared layout again is harmless. A line of 30
    // in a width of 50 starts at 20 when right aligned and at 10 when centred.
    line.setPosition(QPointF(x, line.position().y()));
  }
}

// Width a text has inside its cell: the cell less padding and indent.
double textRoom(const Style& style, double cellWidth) {
  // A cell 60 wide with one indent level leaves 60 - 3 - 7.5 = 49.5. The result can be negative
  // for a narrow cell, so callers guard against that.
  return cellWidth - 2 * kPadding - style.alignment.indent * kIndentPoints;
}

// A width measured apart from a layout can differ from the layout's by rounding of the
// advances: a text this close to its cell's edge is left to the layout.
constexpr double kFitMarginPoints = 1;

// Characters the style's own font lays out on one line without help: no breaks, tabs,
// marks or other scripts, whose fallback font could make the line taller.
bool plainLineCharacter(QChar c) {
  switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return false;
    default:
      return c.script() == QChar::Script_Latin || c.script() == QChar::Script_Common;
  }
}

// Up to 90 turns counter-clockwise, 91..180 clockwise by the part above 90.
double rotationDegrees(int rotation) { return rotation <= 90 ? rotation : -(rotation - 90); }

double verticalOffset(VerticalAlignment v, double room, double height) {
  if (v == VerticalAlignment::Top) return kPadding / 2;
  if (v == VerticalAlignment::Center || v == VerticalAlignment::Justify || v == VerticalAlignment::Distributed)
    return (room - height) / 2;
  // Bottom alignment. Room 20 and height 12 give 7.25. A block taller than its room overflows
  // upwards: room 10 and height 14 give 0.75 - 4 = -3.25, so the last line stays in view rather
  // than the first.
  return std::max(room - height - kPadding / 2, kPadding / 2 - (height > room ? height - room : 0));
}

}  // namespace

// Resolves General by the kind of the value, for a formula by that of its result. Fill and Justify
// come out as Left, so callers never get General, Fill or Justify back.
HorizontalAlignment effectiveAlignment(const CellValue& raw, const Style& style) {
  const HorizontalAlignment h = style.alignment.horizontal;
  if (h == HorizontalAlignment::Fill || h == HorizontalAlignment::Justify) return HorizontalAlignment::Left;
  if (h != HorizontalAlignment::General) return h;
  const CellValue& v = raw.kind() == CellKind::Formula ? raw.cachedValue() : raw;
  switch (v.kind()) {
    case CellKind::Number:
    case CellKind::Date:
      return HorizontalAlignment::Right;
    case CellKind::Boolean:
    case CellKind::Error:
      return HorizontalAlignment::Center;
    default:
      return HorizontalAlignment::Left;
  }
}

CellTextLayout::CellTextLayout(const CellValue& value, const Style& style, double cellWidth, NumberLocale locale,
                               FontCache& fonts, TextLayoutCache* layouts)
    : style_(style), align_(effectiveAlignment(value, style)) {
  const Alignment& a = style.alignment;
  Laid l = prepare(value, style, locale, fonts);
  // An empty text gets no layout; draw, addTo, height and naturalWidth test empty() before they
  // touch it.
  if (l.text.isEmpty()) return;
  room_ = textRoom(style, cellWidth);
  // A rotation of 255 is no angle but asks for stacked text, one character below the other.
  rotated_ = a.rotation != 0 && a.rotation != 255;
  stacked_ = a.rotation == 255;
  wrap_ = (a.wrapText || a.horizontal == HorizontalAlignment::Justify) && !rotated_ && !stacked_;
  if (stacked_) {
    QString s;
    for (QChar c : l.text) {
      if (!s.isEmpty()) s += QChar::LineSeparator;
      s += c;
    }
    l.text = s;
    // The ranges index the text before the separators went in, so they no longer fit; stacked text
    // is shown in the cell's own font.
    l.formats.clear();
  }
  auto pointPaintDevice = const_cast<QPaintDevice*>(&pointDevice());
  // The style decides the font of a text without runs of its own.
  const bool plain = layouts && l.formats.isEmpty() && !rotated_ && !stacked_ && !a.shrinkToFit;
  // At least 1 point, because layOut takes a width of 0 as "do not wrap".
  const double wrapWidth = wrap_ ? std::max(room_, 1.0) : 0;
  Block b;
  // The key holds the style's address, not its contents, so an entry is right only while that
  // style stays in place and unchanged.
  const TextLayoutCache::Entry* known = plain ? layouts->entries_.find({{&style, wrapWidth}, l.text}) : nullptr;
  if (known) {
    layout_ = known->layout;
    glyphs_ = known->glyphs;
    b = {known->width, known->height};
  } else {
    layout_ = std::make_shared<QTextLayout>(l.text, l.font, pointPaintDevice);
    layout_->setFormats(l.formats);
    b = layOut(*layout_, wrapWidth);
    if (plain) {
      glyphs_ = std::make_shared<LineGlyphs>();
      // The glyph holder goes into the cache still empty. The first addTo fills it for all cells
      // that share the entry.
      layouts->entries_.insert({{&style, wrapWidth}, l.text}, {layout_, b.width, b.height, glyphs_});
    }
  }
  if (a.shrinkToFit && !wrap_ && !rotated_ && b.width > room_ && room_ > 0) {
    // A text 80 wide in a room of 60 is prepared again at 0.75 of its font size. The new layout is
    // measured afresh, since widths need not shrink in exact proportion.
    l = prepare(value, style, locale, fonts, room_ / b.width);
    layout_ = std::make_shared<QTextLayout>(l.text, l.font, pointPaintDevice);
    layout_->setFormats(l.formats);
    glyphs_.reset();
    b = layOut(*layout_, 0);
  }
  const CellValue& shown = value.kind() == CellKind::Formula ? value.cachedValue() : value;
  if (l.numeric && !wrap_ && !rotated_ && !stacked_ && b.width > room_ + 0.01 && shown.kind() == CellKind::Number &&
      isGeneralFormat(style.numberFormat)) {
    // A "General" number too wide for its cell is rounded until it fits.
    for (int chars = static_cast<int>(l.text.size()) - 1; chars > 0; --chars) {
      const QString shorter = UTF8ToStr(generalNumberText(shown.number(), locale, chars));
      // Giving up here leaves b too wide, so the '#' fill below takes over.
      if (shorter.isEmpty()) break;
      // The text can come out longer than asked for; a smaller limit is tried then.
      if (shorter.size() > chars) continue;
      // Tried in a layout of its own, since layout_ may belong to the cache and serve other cells.
      auto candidate = std::make_shared<QTextLayout>(shorter, l.font, pointPaintDevice);
      const Block fitted = layOut(*candidate, 0);
      if (fitted.width <= room_ + 0.01) {
        layout_ = std::move(candidate);
        // These glyphs belong to the layout just replaced; addTo takes new ones when there is no
        // holder.
        glyphs_.reset();
        b = fitted;
        break;
      }
    }
  }
  // A date may take the cell's padding before it gives way to '#'.
  const double numberRoom = shown.kind() == CellKind::Date ? room_ + 2 * kPadding - 0.5 : room_;
  if (l.numeric && !wrap_ && !rotated_ && !stacked_ && b.width > numberRoom + 0.01) {
    // A number never shows cut: the cell fills with '#' instead.
    const double hash = QFontMetricsF(l.font, pointPaintDevice).horizontalAdvance(QLatin1Char('#'));
    // A room of 49.5 and a '#' 6 wide give 8 signs. At least one is shown, even when the room is
    // zero or negative.
    const int n = hash > 0 ? std::max(1, static_cast<int>(room_ / hash)) : 1;
    layout_ = std::make_shared<QTextLayout>(QString(n, QLatin1Char('#')), l.font, pointPaintDevice);
    glyphs_.reset();
    b = layOut(*layout_, 0);
  }
  color_ = l.color;
  ownRuns_ = !l.formats.isEmpty();
  width_ = b.width;
  height_ = b.height;
}

CellTextLayout::~CellTextLayout() = default;

// The text a cell shows: a text under a format that shows it as it is needs no copy of its own.
static std::string_view shownText(const CellValue& value, const Style& style, NumberLocale locale,
                                  std::string& formatted) {
  if (value.kind() == CellKind::Text && showsTextAsIs(style)) return value.text();
  formatted = displayText(value, style.numberFormat, locale).text;
  // The view can point into `formatted`, so the caller must keep that string alive and unchanged
  // while it uses the view.
  return formatted;
}

// nullopt does not mean that there is no height, only that a full layout has to find it. Rich text
// is declined because its runs can bring fonts of other heights.
std::optional<double> oneLineHeight(const CellValue& raw, const Style& style, double cellWidth, NumberLocale locale,
                                    FontCache& fonts, LineFitCache& cache) {
  const Alignment& a = style.alignment;
  if (a.rotation != 0 || a.shrinkToFit) return std::nullopt;
  const CellValue& value = raw.kind() == CellKind::Formula ? raw.cachedValue() : raw;
  if (value.kind() == CellKind::RichText) return std::nullopt;
  std::string formatted;
  return oneLineShownHeight(shownText(value, style, locale, formatted), style, cellWidth, fonts, cache);
}

bool showsTextAsIs(const Style& style) {
  // The lowercase spelling is left out, so texts under it go through displayText.
  return isGeneralFormat(style.numberFormat) && style.numberFormat != "general";
}

// Returns 0 for an empty text, the font's line height when the text surely stays on one line, and
// nullopt when a layout must decide. The cell's width matters only for styles that wrap.
std::optional<double> oneLineShownHeight(std::string_view shown, const Style& style, double cellWidth,
                                         FontCache& fonts, LineFitCache& cache) {
  const Alignment& a = style.alignment;
  if (a.rotation != 0 || a.shrinkToFit) return std::nullopt;
  if (shown.empty()) return 0.0;
  const QFont& font = fonts.font(style.font, style.font.size);
  const QPaintDevice* device = &pointDevice();
  // Fonts are told apart by address, so the FontCache must keep them in place while this cache is
  // in use. Remembering the last font spares the lookup for neighbouring cells of one style.
  if (&font != cache.lastFont_) {
    auto line = cache.lines_.constFind(&font);
    if (line == cache.lines_.constEnd()) {
      LineFitCache::FontLine known;
      const QFontMetricsF metrics(font, device);
      known.printableAscii = true;
      // The scan ends at the first character the font lacks. widestAscii is then incomplete, but
      // such a font is declined below before it is used.
      for (char32_t c = 0x20; c < 0x7F && known.printableAscii; ++c) {
        known.printableAscii = metrics.inFontUcs4(c);
        known.widestAscii = std::max(known.widestAscii, metrics.horizontalAdvance(QChar(c)));
      }
      if (known.printableAscii) {
        QTextLayout probe(QStringLiteral("0"), font, const_cast<QPaintDevice*>(device));
        // Taken from a real layout, so that it agrees with the height the constructor would find.
        known.height = layOut(probe, 0).height;
      }
      line = cache.lines_.insert(&font, known);
    }
    cache.lastFont_ = &font;
    // Kept as a copy, because a later insertion into the hash can move its values.
    cache.lastLine_ = *line;
  }
  const LineFitCache::FontLine* line = &cache.lastLine_;
  if (!line->printableAscii) return std::nullopt;
  // Most list texts are printable ASCII: those need no conversion unless measured.
  const bool ascii = std::all_of(shown.begin(), shown.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  QString text;
  if (!ascii) text = UTF8ToStr(shown);
  std::optional<QFontMetricsF> metrics;
  double widest = line->widestAscii;
  for (const QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F) continue;
    if (!plainLineCharacter(c)) return std::nullopt;
    if (!metrics) metrics.emplace(font, device);
    if (!metrics->inFontUcs4(c.unicode())) return std::nullopt;
    // One wide character raises the limit for the whole text, which keeps the estimate below on
    // the high side.
    widest = std::max(widest, metrics->horizontalAdvance(c));
  }
  if (a.wrapText || a.horizontal == HorizontalAlignment::Justify) {
    // Most list texts are far shorter than their column: no character is wider than the
    // widest, so this many of them fit without measuring. Surrogates were declined above;
    // kerning narrows the widest pairs if anything.
    const double length = static_cast<double>(ascii ? shown.size() : static_cast<std::size_t>(text.size()));
    const double bound = length * widest;
    // Ten characters of at most 9 points give a bound of 90. With the margin of 1 and 90 / 64,
    // about 1.4, the room must be at least 92.4, so a cell 100 wide with 97 of room passes without
    // measuring.
    if (bound <= std::max(textRoom(style, cellWidth), 1.0) - kFitMarginPoints - bound / 64) return line->height;
    if (ascii) text = QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size()));
    // The key leaves out the cell's width, so a measured text serves columns of different widths.
    const double* width = cache.widths_.find({&font, text});
    if (!width) width = &cache.widths_.insert({&font, text}, QFontMetricsF(font, device).horizontalAdvance(text));
    // Too wide or too close to tell: the text may wrap, and only a layout knows into how many
    // lines.
    if (*width > std::max(textRoom(style, cellWidth), 1.0) - kFitMarginPoints - *width / 64) return std::nullopt;
  }
  // Without wrapping the width does not matter, as line breaks were declined above with the
  // control characters.
  return line->height;
}

// The reverse of textRoom: the cell width that just holds the text, 40 + 3 + 7.5 = 50.5 for a text
// of 40 with one indent level. width_ belongs to the text as finally shown, after any shrinking,
// rounding or '#' fill.
double CellTextLayout::naturalWidth() const {
  return empty() ? 0 : width_ + 2 * kPadding + style_.alignment.indent * kIndentPoints;
}

double CellTextLayout::height() const {
  if (empty()) return 0;
  if (!rotated_) return height_;
  const double rad = rotationDegrees(style_.alignment.rotation) * M_PI / 180;
  // Height of the upright box around the turned block: 40 by 10 at 30 degrees needs 20 + 8.7,
  // about 28.7.
  return std::fabs(width_ * std::sin(rad)) + std::fabs(height_ * std::cos(rad));
}

void CellTextLayout::draw(QPainter& painter, const QRectF& cell, const QRectF& clip) const {
  if (empty()) return;
  const Alignment& a = style_.alignment;
  const HorizontalAlignment h = align_;
  const double indent = a.indent * kIndentPoints;
  if (rotated_) {
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.setPen(color_);
    const double degrees = rotationDegrees(a.rotation);
    const double rad = degrees * M_PI / 180;
    const double bw = std::fabs(width_ * std::cos(rad)) + std::fabs(height_ * std::sin(rad));
    const double bh = std::fabs(width_ * std::sin(rad)) + std::fabs(height_ * std::cos(rad));
    double cx = cell.left() + kPadding + indent + bw / 2;
    if (h == HorizontalAlignment::Right) cx = cell.right() - kPadding - bw / 2;
    else if (h != HorizontalAlignment::Left && h != HorizontalAlignment::General) cx = cell.center().x();
    const double cy = cell.top() + verticalOffset(a.vertical, cell.height(), bh) + bh / 2;
    // The origin moves to the middle of the block, so that the rotation turns it about its centre
    // and drawing starts at minus half its size. QPainter turns clockwise for positive angles,
    // hence the minus sign.
    painter.translate(cx, cy);
    painter.rotate(-degrees);
    alignLines(*layout_, HorizontalAlignment::Center, width_);
    layout_->draw(&painter, QPointF(-width_ / 2, -height_ / 2));
    painter.restore();
    return;
  }
  bool clipped = false;
  const QPointF at = placeLines(cell, clip, clipped);
  if (clipped) {
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
  }
  painter.setPen(color_);
  layout_->draw(&painter, at);
  if (clipped) painter.restore();
}

// Aligns the lines within the layout and returns the point to draw it at; `clipped` tells the
// caller whether the block reaches beyond `clip`. It has to run right before the layout is used,
// because another cell sharing the layout may have aligned it differently.
QPointF CellTextLayout::placeLines(const QRectF& cell, const QRectF& clip, bool& clipped) const {
  const Alignment& a = style_.alignment;
  const HorizontalAlignment h = align_;
  const HorizontalAlignment lineAlign = stacked_ ? HorizontalAlignment::Center : h;
  double x = cell.left() + kPadding;
  double width = room_;
  if (h == HorizontalAlignment::Left || h == HorizontalAlignment::General) x += a.indent * kIndentPoints;
  if (!wrap_ && width_ > room_) {
    // Overflowing text grows away from its alignment side.
    if (h == HorizontalAlignment::Right) x -= width_ - room_;
    else if (h == HorizontalAlignment::Center || h == HorizontalAlignment::CenterContinuous) x -= (width_ - room_) / 2;
    // The lines are now aligned inside the text's own width. With a room of 50 and a text of 70, x
    // has moved left by 20 for right alignment and by 10 for centred.
    width = width_;
  }
  if (stacked_) {
    x += (room_ - width_) / 2;
    width = width_;
  }
  alignLines(*layout_, lineAlign, width);
  const double y = cell.top() + verticalOffset(a.vertical, cell.height(), height_);
  // Most texts fit their cell: a clip for each would cost time and, in a PDF, bytes.
  clipped = !clip.contains(QRectF(x, y, width, height_));
  return {x, y};
}

// False means that nothing was added and the caller has to use draw instead. An empty text returns
// true, as there is nothing left to paint.
bool CellTextLayout::addTo(GlyphBatch& batch, const QRectF& cell, const QRectF& clip) const {
  if (empty()) return true;
  if (rotated_ || stacked_ || ownRuns_ || layout_->lineCount() != 1) return false;
  bool clipped = false;
  const QPointF at = placeLines(cell, clip, clipped);
  if (clipped) return false;
  const QTextLine line = layout_->lineAt(0);
  // A kept layout's runs are taken once; alignment since then only moved the line.
  LineGlyphs own;
  // A layout outside the cache has no holder, so its glyphs go into the local one and are taken
  // anew at each call.
  LineGlyphs& glyphs = glyphs_ ? *glyphs_ : own;
  if (!glyphs.known) {
    glyphs.runs = line.glyphRuns();
    glyphs.lineX = line.position().x();
    glyphs.known = true;
  }
  // The batch carries only glyphs, places, font and colour, so the lines of underlined or struck
  // out text would be lost in it.
  for (const QGlyphRun& run : glyphs.runs)
    if (run.underline() || run.overline() || run.strikeOut() || run.isRightToLeft()) return false;
  // The kept positions include the line's x from when they were taken. Taken at 0 with the line
  // now at 20, they move by another 20.
  const QPointF offset = at + QPointF(line.position().x() - glyphs.lineX, 0);
  for (const QGlyphRun& run : glyphs.runs) batch.add(run.rawFont(), color_, run.glyphIndexes(), run.positions(), offset);
  return true;
}

// Returns a reference into the hash, good only until the next insertion; flush copies the font
// from it at once.
const QRawFont& GlyphBatch::enlarged(const QRawFont& font) {
  auto it = enlarged_.find(font);
  if (it == enlarged_.end()) {
    QRawFont large = font;
    large.setPixelSize(font.pixelSize() * kScale);
    it = enlarged_.insert(font, large);
  }
  return *it;
}

void GlyphBatch::add(const QRawFont& font, const QColor& color, const QList<quint32>& glyphs,
                     const QList<QPointF>& positions, QPointF offset) {
  // Cells of the same font and colour join one run, so flush paints them in a single call. Runs
  // are painted in the order in which their font and colour first appeared, not in the order of
  // the cells.
  auto run = std::find_if(runs_.begin(), runs_.end(), [&](const Run& r) { return r.font == font && r.color == color; });
  if (run == runs_.end()) run = runs_.insert(runs_.end(), Run{font, color, {}, {}});
  run->glyphs.append(glyphs);
  // Rounded as the painter rounds places to 1/64 of its unit.
  for (const QPointF& p : positions)
    run->positions.append(QPointF(std::round((p.x() + offset.x()) * kScale), std::round((p.y() + offset.y()) * kScale)));
}

// Paints what add has collected; until then nothing of it is visible. Fonts and positions are both
// enlarged by kScale and the painter is scaled down by the same factor, so the text keeps its size
// while its places lie on the finer grid.
void GlyphBatch::flush(QPainter& painter) {
  if (runs_.empty()) return;
  painter.save();
  painter.scale(1 / kScale, 1 / kScale);
  for (Run& r : runs_) {
    QGlyphRun glyphs;
    glyphs.setRawFont(enlarged(r.font));
    glyphs.setGlyphIndexes(r.glyphs);
    glyphs.setPositions(r.positions);
    painter.setPen(r.color);
    painter.drawGlyphRun(QPointF(0, 0), glyphs);
  }
  painter.restore();
  // Empties the batch for reuse; the enlarged fonts stay for the next flush.
  runs_.clear();
}

}  // namespace workbook::detail
