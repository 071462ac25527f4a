// Lays out and draws the text of one cell: its shown text in the cell's fonts (rich
// text runs included), aligned, wrapped, indented, rotated or stacked, shrunk to fit,
// numbers too wide for their cell shown as "#". Internal to the page renderer and the
// row autofit; measured on the point device, so the same layout serves any painter.
#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "workbook/cell_value.h"
#include "workbook/font_map.h"
#include "workbook/number_display.h"
#include "workbook/recent_map.h"
#include "workbook/style.h"

class QPainter;
class QTextLayout;

namespace workbook::detail {

// Texts without runs of their own laid out once per drawing job: lists repeat their
// texts (classifications, units, dates) page after page, and shaping is most of what
// a cell costs. The styles must outlive it. One thread.
// The glyph runs of a one-line layout, taken once: where its line stood then.
struct LineGlyphs {
  bool known = false;
  QList<QGlyphRun> runs;
  double lineX = 0;
};

class TextLayoutCache {
 private:
  friend class CellTextLayout;
  struct Entry {
    std::shared_ptr<QTextLayout> layout;
    double width, height;
    std::shared_ptr<LineGlyphs> glyphs;  // filled when first batched
  };
  // The style, the width the text wraps at (0: one line), the text.
  using Key = std::pair<std::pair<const Style*, double>, QString>;
  RecentMap<Key, Entry> entries_{8192};
};

// One-line texts of a pane gathered by font and colour and drawn as one glyph run
// each, at 64 times the font size under a 1/64 scale: the glyph places, multiples of
// 1/64 point, become whole numbers, and a PDF writes each in fewer bytes and the
// text state once per run instead of once per cell. Keeps the enlarged fonts between
// panes. One thread.
class GlyphBatch {
 public:
  static constexpr double kScale = 64;
  // Adds the glyphs at their places in the painter's unit.
  void add(const QRawFont& font, const QColor& color, const QList<quint32>& glyphs, const QList<QPointF>& positions,
           QPointF offset);
  // Draws what was added and empties the batch.
  void flush(QPainter& painter);
  bool empty() const { return runs_.empty(); }

 private:
  struct Run {
    QRawFont font;  // the laid-out size
    QColor color;
    QList<quint32> glyphs;
    QList<QPointF> positions;  // scaled and rounded
  };
  const QRawFont& enlarged(const QRawFont& font);
  std::vector<Run> runs_;
  QHash<QRawFont, QRawFont> enlarged_;
};

// One cell's text laid out once for a cell `cellWidth` points wide; measure it, then draw it.
class CellTextLayout {
 public:
  CellTextLayout(const CellValue& value, const Style& style, double cellWidth, NumberLocale locale, FontCache& fonts,
                 TextLayoutCache* layouts = nullptr);
  ~CellTextLayout();
  CellTextLayout(const CellTextLayout&) = delete;
  CellTextLayout& operator=(const CellTextLayout&) = delete;

  bool empty() const { return !layout_; }
  // Width the text needs on one line, padding and indent included (decides overflow).
  double naturalWidth() const;
  // Height of the laid-out text (wrapped, rotated or stacked), without padding.
  double height() const;
  // Draws into the cell (or merged area) `cell`, showing only inside `clip`.
  void draw(QPainter& painter, const QRectF& cell, const QRectF& clip) const;
  // Adds the text to the batch instead of drawing it when it is one line in one font
  // without decorations that fits inside `clip`; false when it must be drawn.
  bool addTo(GlyphBatch& batch, const QRectF& cell, const QRectF& clip) const;

 private:
  const Style& style_;
  HorizontalAlignment align_;
  std::shared_ptr<QTextLayout> layout_;
  std::shared_ptr<LineGlyphs> glyphs_;  // shared with the cache's entry
  QColor color_;
  double width_ = 0, height_ = 0;  // of the laid lines
  double room_ = 0;                // the cell's width less padding and indent
  bool rotated_ = false, stacked_ = false, wrap_ = false;
  bool ownRuns_ = false;  // rich text: runs in fonts and colours of their own
  // Where draw puts the laid lines for an unturned text; whether it needs the clip.
  QPointF placeLines(const QRectF& cell, const QRectF& clip, bool& clipped) const;
};

// What the row fit keeps between cells: per font its one-line height, and the widths
// of texts already measured. Filled from one FontCache and lives no longer than it.
class LineFitCache {
 private:
  friend std::optional<double> oneLineShownHeight(std::string_view, const Style&, double, FontCache&, LineFitCache&);
  struct FontLine {
    double height = 0;          // of one line laid out as CellTextLayout lays it
    bool printableAscii = false;  // the font itself holds every printable ASCII character
    double widestAscii = 0;       // advance of its widest printable ASCII character
  };
  QHash<const QFont*, FontLine> lines_;
  // The font of the last cell, as the cells of a row mostly share one.
  const QFont* lastFont_ = nullptr;
  FontLine lastLine_;
  RecentMap<std::pair<const QFont*, QString>, double> widths_{8192};
};

// The height CellTextLayout gives the cell's text when that text is surely one line
// in the style's own font (no line break, no rich text, no turn, fits its cell when
// wrapped); nothing when only laying it out can tell. Shaping a text costs far more
// than measuring its width, and most cells of a list hold one short line.
std::optional<double> oneLineHeight(const CellValue& value, const Style& style, double cellWidth, NumberLocale locale,
                                    FontCache& fonts, LineFitCache& cache);
// As oneLineHeight, for the text a cell shows (already formatted).
std::optional<double> oneLineShownHeight(std::string_view shown, const Style& style, double cellWidth,
                                         FontCache& fonts, LineFitCache& cache);
// A text cell of this style shows its text as it is, unformatted.
bool showsTextAsIs(const Style& style);

// Horizontal alignment a value takes under "General".
HorizontalAlignment effectiveAlignment(const CellValue& value, const Style& style);

}  // namespace workbook::detail
