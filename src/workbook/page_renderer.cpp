// A page is drawn as up to four panes: the repeated title rows and columns, and the
// page's own cells. Each pane draws fills, grid lines, borders, texts and pictures in
// that order, clipped to its own rectangle.
#include "workbook/page_renderer.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "workbook/cell_text_painter.h"
#include "workbook/header_footer_painter.h"
#include "workbook/page_picture_cache.h"
#include "workbook/sheet.h"

namespace workbook {
namespace {

// Offsets of a run of rows or columns from the pane's edge; indexes outside the run
// (merges that reach beyond the page) are measured on demand.
class Axis {
 public:
  // Records where each index starts, with one extra entry for the end of the run: rows 5 to 7 of
  // 15, 0 (hidden) and 20 points give 0, 15, 15, 35.
  Axis(const Sheet& sheet, bool rows, int first, int last) : sheet_(sheet), rows_(rows), first_(first), last_(last) {
    start_.reserve(static_cast<std::size_t>(last - first + 2));
    double at = 0;
    for (int i = first; i <= last; ++i) {
      start_.push_back(at);
      at += size(i);
    }
    start_.push_back(at);
  }
  double size(int i) const { return rows_ ? printedRowHeight(sheet_, i) : printedColumnWidth(sheet_, i); }
  // Indexes before the run give negative offsets: with rows 3 and 4 of 10 and 12 points before a
  // run that starts at row 5, row 3 is at -22.
  double pos(int i) const {
    // `last_ + 1` belongs to the stored offsets, so the far edge of the last index is found
    // without measuring.
    if (i >= first_ && i <= last_ + 1) return start_[static_cast<std::size_t>(i - first_)];
    double at = 0;
    if (i < first_) {
      for (int k = i; k < first_; ++k) at -= size(k);
      return at;
    }
    at = total();
    for (int k = last_ + 1; k < i; ++k) at += size(k);
    return at;
  }
  double total() const { return start_.back(); }
  // Whether a span from `offset` to `offset + length` after the start of index i can
  // reach into the run; measures no further than the span could reach.
  bool reaches(int i, double offset, double length) const {
    // Accepted without measuring; the caller compares the real rectangle with the pane afterwards.
    if (i >= first_ && i <= last_ + 1) return true;
    double at = 0;
    // Walking back, `at` can only fall, so once the span would end before the run even from index
    // k, it does so from i as well. With 20-point rows and a 50-point span, the third row back
    // (-60 + 50) settles it.
    if (i < first_) {
      for (int k = first_ - 1; k >= i; --k)
        if ((at -= size(k)) + offset + length <= 0) return false;
      return true;
    }
    // With an offset of zero or more the loop stops before it measures anything, as the span
    // already starts at or past the far edge; a negative offset can still pull it back into the
    // run.
    at = total();
    for (int k = last_ + 1; k < i && at + offset < total(); ++k) at += size(k);
    return at + offset < total();
  }
  int first() const { return first_; }
  int last() const { return last_; }

 private:
  const Sheet& sheet_;
  bool rows_;
  int first_, last_;
  // Entry k is the start of index first_ + k; the last entry is the total, so the list is never
  // empty.
  std::vector<double> start_;
};

// The stored alpha is overridden, so a colour given as 0x00FF0000 still paints as opaque red.
QColor colorOf(const Color& c, QColor fallback) {
  return c.isSet ? QColor::fromRgba(c.argb | 0xFF000000u) : fallback;
}

// `share` is the part of the foreground: black on white at 0.25 gives 0.75 in each channel, a
// light grey.
QColor mix(QColor fg, QColor bg, double share) {
  return QColor::fromRgbF(static_cast<float>(fg.redF() * share + bg.redF() * (1 - share)),
                          static_cast<float>(fg.greenF() * share + bg.greenF() * (1 - share)),
                          static_cast<float>(fg.blueF() * share + bg.blueF() * (1 - share)));
}

// Grey patterns become one flat mixed colour and line patterns a hatch. A solid fill takes the
// foreground colour; the background plays no part in it.
void paintFill(QPainter& p, const QRectF& r, const Fill& f) {
  if (f.pattern == FillPattern::None) return;
  const QColor fg = colorOf(f.foreground, Qt::black);
  const QColor bg = colorOf(f.background, Qt::white);
  switch (f.pattern) {
    case FillPattern::Solid: p.fillRect(r, fg); return;
    case FillPattern::Gray0625: p.fillRect(r, mix(fg, bg, 0.0625)); return;
    case FillPattern::Gray125: p.fillRect(r, mix(fg, bg, 0.125)); return;
    case FillPattern::LightGray: p.fillRect(r, mix(fg, bg, 0.25)); return;
    case FillPattern::MediumGray: p.fillRect(r, mix(fg, bg, 0.5)); return;
    case FillPattern::DarkGray: p.fillRect(r, mix(fg, bg, 0.75)); return;
    default: break;
  }
  // Stays in use for a pattern that neither switch names.
  Qt::BrushStyle style = Qt::Dense4Pattern;
  switch (f.pattern) {
    case FillPattern::DarkHorizontal: case FillPattern::LightHorizontal: style = Qt::HorPattern; break;
    case FillPattern::DarkVertical: case FillPattern::LightVertical: style = Qt::VerPattern; break;
    case FillPattern::DarkDown: case FillPattern::LightDown: style = Qt::FDiagPattern; break;
    case FillPattern::DarkUp: case FillPattern::LightUp: style = Qt::BDiagPattern; break;
    case FillPattern::DarkGrid: case FillPattern::LightGrid: style = Qt::CrossPattern; break;
    case FillPattern::DarkTrellis: case FillPattern::LightTrellis: style = Qt::DiagCrossPattern; break;
    default: break;
  }
  // The hatch brush covers just its lines, so the background has to be laid down first to show
  // between them.
  p.fillRect(r, bg);
  QBrush brush(fg, style);
  brush.setTransform(QTransform::fromScale(0.75, 0.75));
  p.fillRect(r, brush);
}

// Widths are in points before the page scale; the painter is already scaled, so lines shrink and
// grow with the cells.
QPen borderPen(const BorderLine& line) {
  QPen pen(colorOf(line.color, Qt::black));
  // Square caps reach half a line width past the end points, which closes the corner where two
  // solid edges meet.
  pen.setCapStyle(Qt::SquareCap);
  double w = 0.5;
  switch (line.style) {
    case BorderStyle::Hair: w = 0.25; break;
    case BorderStyle::Medium: case BorderStyle::MediumDashed: case BorderStyle::MediumDashDot:
    case BorderStyle::MediumDashDotDot: case BorderStyle::SlantDashDot: w = 1.0; break;
    case BorderStyle::Thick: w = 1.5; break;
    default: break;
  }
  pen.setWidthF(w);
  switch (line.style) {
    // Dashed and dotted lines go back to flat caps: square ones would lengthen every dash at both
    // ends and eat into the gaps.
    case BorderStyle::Dotted: case BorderStyle::Hair: pen.setStyle(Qt::DotLine); pen.setCapStyle(Qt::FlatCap); break;
    case BorderStyle::Dashed: case BorderStyle::MediumDashed: pen.setStyle(Qt::DashLine); pen.setCapStyle(Qt::FlatCap); break;
    case BorderStyle::DashDot: case BorderStyle::MediumDashDot: case BorderStyle::SlantDashDot:
      pen.setStyle(Qt::DashDotLine); pen.setCapStyle(Qt::FlatCap); break;
    case BorderStyle::DashDotDot: case BorderStyle::MediumDashDotDot:
      pen.setStyle(Qt::DashDotDotLine); pen.setCapStyle(Qt::FlatCap); break;
    default: break;
  }
  return pen;
}

// A line of style None is ignored here, so callers may pass a diagonal without testing its style.
void paintEdge(QPainter& p, const BorderLine& line, QPointF a, QPointF b) {
  if (line.style == BorderStyle::None) return;
  if (line.style == BorderStyle::Double) {
    QPen pen(colorOf(line.color, Qt::black), 0.4);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    // The two strokes lie 0.75 points to either side of the edge, 1.5 apart. Horizontal edges are
    // shifted up and down; vertical and diagonal ones sideways.
    const bool horizontal = std::fabs(a.y() - b.y()) < 1e-9;
    const QPointF d = horizontal ? QPointF(0, 0.75) : QPointF(0.75, 0);
    p.drawLine(a - d, b - d);
    p.drawLine(a + d, b + d);
    return;
  }
  p.setPen(borderPen(line));
  p.drawLine(a, b);
}

// A cell to draw in the pane. The value is empty for a cell that is present just for the format of
// its row or column.
struct PaneCell {
  int row, column;
  CellValue value;
  StyleId style;
};

// Draws one pane once: `collect` appends to the lists without clearing them, so every pane gets a
// drawer of its own. The painter, sheet, options and caches are held by reference and have to
// outlive it.
class PaneDrawer {
 public:
  PaneDrawer(QPainter& painter, const Sheet& sheet, const CellRange& cells, QPointF origin, const RenderOptions& o,
             bool gridLines, FontCache& fonts, detail::TextLayoutCache& layouts, detail::GlyphBatch* glyphs,
             detail::PictureImages& pictures)
      : p_(painter), sheet_(sheet), range_(cells), origin_(origin), options_(o), gridLines_(gridLines), fonts_(fonts),
        layouts_(layouts), glyphs_(glyphs), pictures_(pictures), columns_(sheet, false, cells.firstColumn, cells.lastColumn), rows_(sheet, true, cells.firstRow, cells.lastRow) {}

  // Lets texts of the pane's last columns run on over empty cells up to `column`,
  // at most `room` points beyond the pane (the rest of the printable width).
  void allowOverflow(int column, double room) {
    // Has to be set before `draw`, which builds the clip from the room and reads the column while
    // placing texts.
    overflowColumn_ = column;
    overflowRoom_ = std::max(0.0, room);
  }

  // The order is the stacking: what comes later covers what came before. `collect` goes first
  // because all the other steps read its lists.
  void draw() {
    collect();
    p_.save();
    // The clip is wider than the pane by the overflow room, so that texts can run on beside it,
    // but no taller. Intersecting keeps a clip the caller has already set.
    p_.setClipRect(QRectF(origin_, QSizeF(columns_.total() + overflowRoom_, rows_.total())), Qt::IntersectClip);
    // A merge is filled as one rectangle in the format of its first cell, which may lie on another
    // page; the cells it covers are skipped in the next loop.
    for (const auto& m : merges_) paintFill(p_, rectOf(m), sheet_.style(m.firstRow, m.firstColumn).fill);
    for (const auto& c : cells_)
      if (!mergeOf(c.row, c.column)) paintFill(p_, cellRect(c.row, c.column), sheet_.styleOf(c.style).fill);
    if (gridLines_) drawGridLines();
    drawBorders();
    for (const auto& m : merges_) drawMergeText(m);
    drawTexts();
    drawPictures();
    p_.restore();
  }

 private:
  QRectF cellRect(int row, int column) const {
    return QRectF(origin_.x() + columns_.pos(column), origin_.y() + rows_.pos(row), columns_.size(column),
                  rows_.size(row));
  }
  // The rectangle of the whole merge, including parts outside the pane: its edges may be negative
  // or beyond the total, and the clip cuts them off. The start of the index after the last one is
  // the far edge.
  QRectF rectOf(const CellRange& m) const {
    const double x0 = columns_.pos(m.firstColumn), x1 = columns_.pos(m.lastColumn + 1);
    const double y0 = rows_.pos(m.firstRow), y1 = rows_.pos(m.lastRow + 1);
    return QRectF(origin_.x() + x0, origin_.y() + y0, x1 - x0, y1 - y0);
  }
  // One number per cell, distinct while columns stay within 0 to kMaxColumns. The row is widened
  // before multiplying so that the product does not overflow an int.
  static long long key(int row, int column) { return static_cast<long long>(row) * (kMaxColumns + 1) + column; }
  // Null for a cell outside a merge and for one outside the pane, as `covered_` holds the pane's
  // cells alone. The pointer goes into `merges_`, which must not grow after `collect`.
  const CellRange* mergeOf(int row, int column) const {
    auto it = covered_.find(key(row, column));
    return it == covered_.end() ? nullptr : &merges_[it->second];
  }

  void collect() {
    for (const auto& m : sheet_.mergedRanges()) {
      if (!m.intersects(range_)) continue;
      merges_.push_back(m);
    }
    for (std::size_t i = 0; i < merges_.size(); ++i) {
      // The loops are cut to the pane: a merge over rows 1 to 5000 enters just 50 rows on a page
      // of rows 50 to 99.
      const CellRange& m = merges_[i];
      for (int r = std::max(m.firstRow, range_.firstRow); r <= std::min(m.lastRow, range_.lastRow); ++r)
        for (int c = std::max(m.firstColumn, range_.firstColumn); c <= std::min(m.lastColumn, range_.lastColumn); ++c)
          covered_[key(r, c)] = i;
    }
    // One formatted column is enough to make empty cells visible in any row, so it decides for the
    // whole pane how rows are read.
    bool columnStyles = false;
    for (int c = range_.firstColumn; c <= range_.lastColumn && !columnStyles; ++c)
      columnStyles = sheet_.columnStyle(c) != kDefaultStyle;
    for (int r = range_.firstRow; r <= range_.lastRow; ++r) {
      // Cells of hidden rows never enter the list, so fills, borders and texts need no row test
      // later. Hidden columns do enter and are skipped where they matter.
      if (sheet_.isRowHidden(r) || rows_.size(r) <= 0) continue;
      if (columnStyles || sheet_.rowStyle(r) != kDefaultStyle) {
        std::vector<PaneCell> stored;
        sheet_.forEachCellInRow(r, [&](int column, const CellValue& v, StyleId s) {
          if (column >= range_.firstColumn && column <= range_.lastColumn) stored.push_back({r, column, v, s});
        });
        // Merges the stored cells with the gaps between them. `k` moves forward only, so this
        // relies on the sheet reporting a row's cells by ascending column. With columns 1 to 4 and
        // a stored cell in 2, the formats of 1, 3 and 4 are looked up.
        std::size_t k = 0;
        for (int c = range_.firstColumn; c <= range_.lastColumn; ++c) {
          if (k < stored.size() && stored[k].column == c) {
            cells_.push_back(std::move(stored[k++]));
          } else if (StyleId s = sheet_.cellStyle(r, c); s != kDefaultStyle) {
            cells_.push_back({r, c, CellValue(), s});
          }
        }
        continue;
      }
      // Without a row or column format an empty cell that is not stored has nothing to show, so
      // the stored ones suffice.
      sheet_.forEachCellInRow(r, [&](int column, const CellValue& v, StyleId s) {
        if (column >= range_.firstColumn && column <= range_.lastColumn) cells_.push_back({r, column, v, s});
      });
    }
  }

  void drawGridLines() {
    QPen pen(QColor(0xC0, 0xC0, 0xC0), 0.25);
    p_.setPen(pen);
    const double w = columns_.total(), h = rows_.total();
    // One line more than there are rows: the last closes the bottom edge. The columns below do the
    // same on the right.
    for (int r = range_.firstRow; r <= range_.lastRow + 1; ++r) {
      const double y = origin_.y() + rows_.pos(r);
      p_.drawLine(QPointF(origin_.x(), y), QPointF(origin_.x() + w, y));
    }
    for (int c = range_.firstColumn; c <= range_.lastColumn + 1; ++c) {
      const double x = origin_.x() + columns_.pos(c);
      p_.drawLine(QPointF(x, origin_.y()), QPointF(x, origin_.y() + h));
    }
  }

  // Cell edges are gathered on the grid first: an edge two cells share is drawn once
  // (the right or lower cell's line wins, as it would be drawn last), and equal edges
  // in a row are joined into one line. Fewer, longer lines make smaller PDFs.
  struct Edge {
    int line, from;  // grid line (row or column boundary), first cell along it
    BorderLine border;
  };
  void drawBorders() {
    std::vector<Edge> horizontal, vertical;
    // Edges of style None are dropped here, so a neighbour without a border does not wipe out the
    // line of the cell beside it.
    auto put = [](std::vector<Edge>& edges, int line, int at, const BorderLine& b) {
      if (b.style != BorderStyle::None) edges.push_back({line, at, b});
    };
    // The order of `cells_`, row by row and left to right, matters: it puts the right or lower
    // cell's edge later in the list, and `drawEdges` keeps the later one.
    for (const auto& c : cells_) {
      const Borders& b = sheet_.styleOf(c.style).borders;
      if (b.left.style == BorderStyle::None && b.right.style == BorderStyle::None && b.top.style == BorderStyle::None &&
          b.bottom.style == BorderStyle::None && !b.diagonalUp && !b.diagonalDown)
        continue;
      // The two sides of a hidden column fall on the same place, so its borders would show up on
      // the edge of its neighbours.
      if (columns_.size(c.column) <= 0) continue;
      const CellRange* m = mergeOf(c.row, c.column);
      // Inside a merge only the edges on its outline show.
      const bool left = !m || c.column == m->firstColumn, right = !m || c.column == m->lastColumn;
      const bool top = !m || c.row == m->firstRow, bottom = !m || c.row == m->lastRow;
      if (top) put(horizontal, c.row, c.column, b.top);
      if (bottom) put(horizontal, c.row + 1, c.column, b.bottom);
      if (left) put(vertical, c.column, c.row, b.left);
      if (right) put(vertical, c.column + 1, c.row, b.right);
      // Diagonals are shared with no other cell and are painted at once. In a merge the first cell
      // draws them, across the whole merge.
      const QRectF d = m ? rectOf(*m) : cellRect(c.row, c.column);
      if (b.diagonalDown && (!m || (top && left))) paintEdge(p_, b.diagonal, d.topLeft(), d.bottomRight());
      if (b.diagonalUp && (!m || (top && left))) paintEdge(p_, b.diagonal, d.bottomLeft(), d.topRight());
    }
    drawEdges(horizontal, true);
    drawEdges(vertical, false);
  }

  void drawEdges(std::vector<Edge>& edges, bool horizontal) {
    // Stable: of two edges on the same place the later one is kept.
    std::stable_sort(edges.begin(), edges.end(),
                     [](const Edge& a, const Edge& b) { return a.line != b.line ? a.line < b.line : a.from < b.from; });
    std::vector<Edge> kept;
    // Edges on the same place are neighbours after the sort, so comparing with the last kept one
    // finds every duplicate.
    for (const auto& e : edges) {
      if (!kept.empty() && kept.back().line == e.line && kept.back().from == e.from) kept.back() = e;
      else kept.push_back(e);
    }
    const Axis& across = horizontal ? rows_ : columns_;
    const Axis& along = horizontal ? columns_ : rows_;
    // Each round draws one run from i to j - 1. Equal edges at cells 2, 3, 4 and 6 make two lines:
    // one from the start of 2 to the start of 5, and one for 6.
    for (std::size_t i = 0; i < kept.size();) {
      std::size_t j = i + 1;
      while (j < kept.size() && kept[j].line == kept[i].line && kept[j].from == kept[j - 1].from + 1 &&
             kept[j].border == kept[i].border)
        ++j;
      const double at = across.pos(kept[i].line);
      const double start = along.pos(kept[i].from), end = along.pos(kept[j - 1].from + 1);
      if (horizontal)
        paintEdge(p_, kept[i].border, origin_ + QPointF(start, at), origin_ + QPointF(end, at));
      else
        paintEdge(p_, kept[i].border, origin_ + QPointF(at, start), origin_ + QPointF(at, end));
      i = j;
    }
  }

  void drawMergeText(const CellRange& m) {
    // Read from the sheet and not from `cells_`, since the first cell may be on another page. The
    // text is laid out in the full merge, and each page shows its part of it.
    CellValue v = sheet_.value(m.firstRow, m.firstColumn);
    if (v.isEmpty()) return;
    const Style& st = sheet_.style(m.firstRow, m.firstColumn);
    const QRectF r = rectOf(m);
    detail::CellTextLayout(v, st, r.width(), options_.locale, fonts_, &layouts_).draw(p_, r, r);
  }

  // A cell a text may run over. A cell covered by a merge can be empty itself but still shows the
  // merge's text, so both tests are needed.
  bool blank(int row, int column) const {
    return sheet_.kind(row, column) == CellKind::Empty && !mergeOf(row, column);
  }

  void drawTexts() {
    for (const auto& c : cells_) {
      if (c.value.isEmpty() || mergeOf(c.row, c.column)) continue;
      if (columns_.size(c.column) <= 0) continue;
      const Style& st = sheet_.styleOf(c.style);
      const QRectF r = cellRect(c.row, c.column);
      const detail::CellTextLayout text(c.value, st, r.width(), options_.locale, fonts_, &layouts_);
      QRectF clip = r;
      // For a formula the last computed result decides whether this is a text.
      const CellValue& shown = c.value.kind() == CellKind::Formula ? c.value.cachedValue() : c.value;
      const bool isText = shown.kind() == CellKind::Text || shown.kind() == CellKind::RichText;
      // Numbers and other values stay within their own cell, as do wrapped, shrunk and rotated
      // texts; the remaining texts may run over empty neighbours.
      if (isText && !st.alignment.wrapText && !st.alignment.shrinkToFit && st.alignment.rotation == 0) {
        const double need = text.naturalWidth();
        if (need > r.width()) clip = overflow(c, st, r, need);
      }
      // A text the batch does not take is painted directly.
      if (!glyphs_ || !text.addTo(*glyphs_, r, clip)) text.draw(p_, r, clip);
    }
    // The batch is shared with the other panes and pages, so it is flushed while this pane's clip
    // is in force and before pictures are drawn on top.
    if (glyphs_) glyphs_->flush(p_);
    if (range_.firstColumn > 1) drawTextsFromTheLeft();
  }

  // Texts of cells left of the pane that run on into it: the rest of a text the
  // previous page could not hold.
  void drawTextsFromTheLeft() {
    for (int row = range_.firstRow; row <= range_.lastRow; ++row) {
      if (rows_.size(row) <= 0) continue;
      // Overwritten at each filled cell left of the pane, so the one nearest to the pane remains;
      // a text further left would be stopped by it.
      std::optional<PaneCell> last;
      sheet_.forEachCellInRow(row, [&](int column, const CellValue& v, StyleId s) {
        if (column >= range_.firstColumn || v.isEmpty()) return;
        last = PaneCell{row, column, v, s};
      });
      // A filled or merged first cell of the pane blocks the text. The merge of the source cell is
      // asked of the sheet, because `mergeOf` knows the pane's cells alone.
      if (!last || !blank(row, range_.firstColumn) || sheet_.mergedRangeAt(row, last->column)) continue;
      const Style& st = sheet_.styleOf(last->style);
      const CellValue& shown = last->value.kind() == CellKind::Formula ? last->value.cachedValue() : last->value;
      const bool isText = shown.kind() == CellKind::Text || shown.kind() == CellKind::RichText;
      if (!isText || st.alignment.wrapText || st.alignment.shrinkToFit || st.alignment.rotation != 0) continue;
      const HorizontalAlignment h = detail::effectiveAlignment(last->value, st);
      if (h != HorizontalAlignment::General && h != HorizontalAlignment::Left) continue;
      if (sheet_.isColumnHidden(last->column)) continue;
      const QRectF r = cellRect(row, last->column);
      // A generous estimate that avoids laying out texts that cannot arrive: 20 characters at size
      // 10 count as 310 points, so a cell starting 400 points left of the pane is passed over.
      if (r.left() + st.font.size * 1.5 * static_cast<double>(last->value.toText().size()) + 10 < origin_.x()) continue;
      const detail::CellTextLayout text(last->value, st, r.width(), options_.locale, fonts_, &layouts_);
      const double need = text.naturalWidth();
      if (r.left() + need <= origin_.x()) continue;
      // The clip starts at the cell itself, left of the pane, and is then cut to the pane's edge;
      // the text is still placed from its own cell, so it continues where the previous page broke
      // off.
      QRectF clip = overflow(*last, st, r, need);
      clip.setLeft(std::max(clip.left(), origin_.x()));
      if (clip.width() > 0) text.draw(p_, r, clip);
    }
  }

  // The clip of a text wider than its cell: it runs on over empty neighbours.
  QRectF overflow(const PaneCell& c, const Style& st, const QRectF& r, double need) {
    // Right-aligned texts grow to the left, left-aligned and general ones to the right, and others
    // both ways.
    const HorizontalAlignment h = detail::effectiveAlignment(c.value, st);
    double left = r.left(), right = r.right();
    const bool growRight = h != HorizontalAlignment::Right, growLeft = h != HorizontalAlignment::Left &&
                                                                       h != HorizontalAlignment::General;
    // What is missing on each growing side: a text of 100 points in a cell of 60 needs 40 on one
    // side, or 20 on both when centred.
    const double excess = growRight && growLeft ? (need - r.width()) / 2 : need - r.width();
    if (growRight) {
      // Whole columns are added until the excess is covered or a cell is not blank: 40 points over
      // columns of 30 take two. `overflowColumn_` is 0 unless overflow was allowed, and then the
      // pane's last column is the limit.
      const int lastColumn = std::max(range_.lastColumn, overflowColumn_);
      for (int k = c.column + 1; k <= lastColumn && right - r.right() < excess && blank(c.row, k); ++k)
        right += columns_.size(k);
      // Columns beyond the pane can be wider than the paper left beside it, so the sum is capped
      // at the room.
      right = std::min(right, origin_.x() + columns_.total() + overflowRoom_);
    }
    if (growLeft)
      for (int k = c.column - 1; k >= range_.firstColumn && r.left() - left < excess && blank(c.row, k); --k)
        left -= columns_.size(k);
    return QRectF(left, r.top(), right - left, r.height());
  }

  void drawPictures() {
    const QRectF pane(origin_, QSizeF(columns_.total(), rows_.total()));
    for (const auto& pic : sheet_.pictures()) {
      // A list has a picture on many rows: those far from the pane are passed over unmeasured.
      if (!rows_.reaches(pic.row, pic.offsetY * 0.75, pic.height * 0.75) ||
          !columns_.reaches(pic.column, pic.offsetX * 0.75, pic.width * 0.75))
        continue;
      // The factor 0.75 turns the picture's offsets and size into points: 200 wide prints as 150.
      const QRectF at(origin_.x() + columns_.pos(pic.column) + pic.offsetX * 0.75,
                      origin_.y() + rows_.pos(pic.row) + pic.offsetY * 0.75, pic.width * 0.75, pic.height * 0.75);
      // The exact test on both axes comes before the decoding, which is the costly part.
      if (!at.intersects(pane)) continue;
      // The reference may point to a picture held just until the next call, so it is drawn before
      // another one is asked for.
      const QImage& image = pictures_.of(pic.bytes);
      if (image.isNull()) continue;
      p_.drawImage(at, image);
    }
  }

  QPainter& p_;
  const Sheet& sheet_;
  CellRange range_;
  QPointF origin_;
  const RenderOptions& options_;
  bool gridLines_;
  FontCache& fonts_;
  detail::TextLayoutCache& layouts_;
  detail::GlyphBatch* glyphs_;
  detail::PictureImages& pictures_;
  Axis columns_, rows_;
  // 0 keeps texts within the pane's own columns.
  int overflowColumn_ = 0;
  double overflowRoom_ = 0;
  std::vector<PaneCell> cells_;
  std::vector<CellRange> merges_;
  // From the key of a covered cell to the index of its merge in `merges_`.
  std::unordered_map<long long, std::size_t> covered_;
};

// Hidden rows and columns add nothing.
double spanSize(const Sheet& sheet, int first, int last, bool rows) {
  double total = 0;
  for (int i = first; i <= last; ++i) total += rows ? printedRowHeight(sheet, i) : printedColumnWidth(sheet, i);
  return total;
}

}  // namespace

// What is worth keeping between pages: a caller that passes the same cache for several pages
// reuses fonts, text layouts and decoded pictures.
struct PageDrawCache::Kept {
  FontCache fonts;
  detail::TextLayoutCache layouts;
  std::optional<detail::GlyphBatch> glyphs;
  detail::PictureImages pictures;
};

PageDrawCache::PageDrawCache(bool textsInRuns) : kept_(std::make_unique<Kept>()) {
  // Without a batch in place every text is painted on its own.
  if (textsInRuns) kept_->glyphs.emplace();
}
// Defined here, where `Kept` is a complete type, as destroying the pointer to it requires.
PageDrawCache::~PageDrawCache() = default;

void drawPage(QPainter& painter, const Sheet& sheet, const SheetPages& pages, int index, const PageFields& fields,
              const RenderOptions& options, PageDrawCache* cache) {
  // An index outside the pages draws nothing, not even a header or footer.
  if (index < 0 || index >= pages.pageCount()) return;
  // Without a cache from the caller a temporary one serves this page and is dropped at the end.
  std::optional<PageDrawCache> own;
  if (!cache) cache = &own.emplace();
  PageDrawCache::Kept& kept = *cache->kept_;
  const CellRange& page = pages.pages[static_cast<std::size_t>(index)];
  const PageSetup& ps = sheet.pageSetup();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

  // Titles repeat only on pages that start after them: with title rows 1 to 2, a page of rows 1 to
  // 40 shows them as its own cells and a page from row 41 gets them in a pane above.
  const bool titleRows = pages.titleRows && page.firstRow > pages.titleRows->second;
  const bool titleColumns = pages.titleColumns && page.firstColumn > pages.titleColumns->second;
  const double titleHeight = titleRows ? spanSize(sheet, pages.titleRows->first, pages.titleRows->second, true) : 0;
  const double titleWidth =
      titleColumns ? spanSize(sheet, pages.titleColumns->first, pages.titleColumns->second, false) : 0;
  const double width = titleWidth + spanSize(sheet, page.firstColumn, page.lastColumn, false);
  const double height = titleHeight + spanSize(sheet, page.firstRow, page.lastRow, true);

  // The cells print at the page's scale from the top-left of the printable area, centred on request.
  double x = pages.left, y = pages.top;
  // Content is measured unscaled, so it is scaled before comparing: 400 points at 0.75 take 300 of
  // 500, which moves the page 100 to the right. Content that is too wide stays at the margin.
  if (ps.centerHorizontally) x += std::max(0.0, (pages.width - width * pages.scale) / 2);
  if (ps.centerVertically) y += std::max(0.0, (pages.height - height * pages.scale) / 2);
  painter.save();
  // Moving before scaling keeps x and y in paper points; from here on the panes work in unscaled
  // cell points.
  painter.translate(x, y);
  painter.scale(pages.scale, pages.scale);
  const bool grid = ps.printGridLines;
  FontCache& fonts = kept.fonts;
  detail::TextLayoutCache& layouts = kept.layouts;
  detail::GlyphBatch* glyphs = kept.glyphs ? &*kept.glyphs : nullptr;
  // The corner where title rows and title columns cross needs its own pane, as the other two start
  // beyond it.
  if (titleRows && titleColumns)
    PaneDrawer(painter, sheet,
               {pages.titleRows->first, pages.titleColumns->first, pages.titleRows->second, pages.titleColumns->second},
               {0, 0}, options, grid, fonts, layouts, glyphs, kept.pictures)
        .draw();
  if (titleRows)
    PaneDrawer(painter, sheet, {pages.titleRows->first, page.firstColumn, pages.titleRows->second, page.lastColumn},
               {titleWidth, 0}, options, grid, fonts, layouts, glyphs, kept.pictures)
        .draw();
  if (titleColumns)
    PaneDrawer(painter, sheet,
               {page.firstRow, pages.titleColumns->first, page.lastRow, pages.titleColumns->second},
               {0, titleHeight}, options, grid, fonts, layouts, glyphs, kept.pictures)
        .draw();
  // Named, unlike the title panes, because overflow has to be allowed before drawing. The room is
  // measured in unscaled points: 500 of paper at scale 0.5 hold 1000, so cells 700 wide leave 300.
  PaneDrawer cells(painter, sheet, page, {titleWidth, titleHeight}, options, grid, fonts, layouts, glyphs, kept.pictures);
  // Texts of the last printed column run on into the empty paper beside it, as far
  // as the print area reaches.
  if (pages.area && page.lastColumn == pages.area->lastColumn && pages.overflowColumn > page.lastColumn)
    cells.allowOverflow(pages.overflowColumn, pages.width / pages.scale - width);
  cells.draw();
  // Takes back the shift and scale of the cells, so the header and footer start from the paper's
  // own coordinates.
  painter.restore();

  detail::drawHeaderFooter(painter, sheet, pages, index, fields, options.locale);
  painter.restore();
}

}  // namespace workbook
