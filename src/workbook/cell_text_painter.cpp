// Cell text through QTextLayout, measured on the point device so that the same
// layout serves every resolution.
#include "workbook/cell_text_painter.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "foundation/text_conversion.h"
#include "workbook/font_map.h"

namespace workbook::detail {
namespace {

constexpr double kPadding = 1.5;       // points between a cell's edge and its text
constexpr double kIndentPoints = 7.5;  // one indent level

QColor toQColor(const Color& c, QColor fallback) {
  if (!c.isSet) return fallback;
  return QColor::fromRgba(c.argb | 0xFF000000u);
}

struct Laid {
  QString text;
  QList<QTextLayout::FormatRange> formats;
  QFont font;
  QColor color;
  bool numeric = false;
};

Laid prepare(const CellValue& raw, const Style& style, NumberLocale locale, double fontScale = 1) {
  Laid l;
  const CellValue& value = raw.kind() == CellKind::Formula ? raw.cachedValue() : raw;
  const DisplayText shown = displayText(value, style.numberFormat, locale);
  l.numeric = shown.numeric;
  l.font = toQFont(style.font, style.font.size * fontScale);
  l.color = toQColor(shown.color.isSet ? shown.color : style.font.color, Qt::black);
  if (value.kind() == CellKind::RichText && !shown.color.isSet) {
    for (const auto& run : value.richText().runs) {
      const QString part = UTF8ToStr(run.text);
      if (run.font) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(l.text.size());
        range.length = static_cast<int>(part.size());
        range.format.setFont(toQFont(*run.font, run.font->size * fontScale));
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
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  Block b;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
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
    line.setPosition(QPointF(x, line.position().y()));
  }
}

double verticalOffset(VerticalAlignment v, double room, double height) {
  if (v == VerticalAlignment::Top) return kPadding / 2;
  if (v == VerticalAlignment::Center || v == VerticalAlignment::Justify || v == VerticalAlignment::Distributed)
    return (room - height) / 2;
  return std::max(room - height - kPadding / 2, kPadding / 2 - (height > room ? height - room : 0));
}

}  // namespace

HorizontalAlignment effectiveAlignment(const CellValue& raw, const Style& style, NumberLocale locale) {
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

double naturalTextWidth(const CellValue& value, const Style& style, NumberLocale locale) {
  Laid l = prepare(value, style, locale);
  if (l.text.isEmpty()) return 0;
  QTextLayout layout(l.text, l.font, const_cast<QPaintDevice*>(&pointDevice()));
  layout.setFormats(l.formats);
  return layOut(layout, 0).width + 2 * kPadding + style.alignment.indent * kIndentPoints;
}

void drawCellText(QPainter& painter, const CellText& cell, NumberLocale locale) {
  const Style& style = *cell.style;
  const Alignment& a = style.alignment;
  Laid l = prepare(cell.value, style, locale);
  if (l.text.isEmpty()) return;
  const HorizontalAlignment h = effectiveAlignment(cell.value, style, locale);
  const double indent = a.indent * kIndentPoints;
  double room = cell.cell.width() - 2 * kPadding - indent;
  const bool rotated = a.rotation != 0 && a.rotation != 255;
  const bool stacked = a.rotation == 255;
  const bool wrap = (a.wrapText || a.horizontal == HorizontalAlignment::Justify) && !rotated && !stacked;
  if (stacked) {
    QString s;
    for (QChar c : l.text) {
      if (!s.isEmpty()) s += QChar::LineSeparator;
      s += c;
    }
    l.text = s;
    l.formats.clear();
  }

  auto layout = std::make_unique<QTextLayout>(l.text, l.font, const_cast<QPaintDevice*>(&pointDevice()));
  layout->setFormats(l.formats);
  Block b = layOut(*layout, wrap ? std::max(room, 1.0) : 0);
  if (a.shrinkToFit && !wrap && !rotated && b.width > room && room > 0) {
    l = prepare(cell.value, style, locale, room / b.width);
    layout = std::make_unique<QTextLayout>(l.text, l.font, const_cast<QPaintDevice*>(&pointDevice()));
    layout->setFormats(l.formats);
    b = layOut(*layout, 0);
  }
  if (l.numeric && !wrap && !rotated && !stacked && b.width > room + 0.01) {
    // A number never shows cut: the cell fills with '#' instead.
    const double hash = QFontMetricsF(l.font, &pointDevice()).horizontalAdvance(QLatin1Char('#'));
    const int n = hash > 0 ? std::max(1, static_cast<int>(room / hash)) : 1;
    layout = std::make_unique<QTextLayout>(QString(n, QLatin1Char('#')), l.font,
                                           const_cast<QPaintDevice*>(&pointDevice()));
    b = layOut(*layout, 0);
  }

  painter.save();
  painter.setClipRect(cell.clip, Qt::IntersectClip);
  painter.setPen(l.color);
  if (rotated) {
    // Up to 90 turns counter-clockwise, 91..180 clockwise by the part above 90.
    const double degrees = a.rotation <= 90 ? a.rotation : -(a.rotation - 90);
    const double rad = degrees * M_PI / 180;
    const double bw = std::fabs(b.width * std::cos(rad)) + std::fabs(b.height * std::sin(rad));
    const double bh = std::fabs(b.width * std::sin(rad)) + std::fabs(b.height * std::cos(rad));
    double cx = cell.cell.left() + kPadding + indent + bw / 2;
    if (h == HorizontalAlignment::Right) cx = cell.cell.right() - kPadding - bw / 2;
    else if (h != HorizontalAlignment::Left && h != HorizontalAlignment::General) cx = cell.cell.center().x();
    const double cy = cell.cell.top() + verticalOffset(a.vertical, cell.cell.height(), bh) + bh / 2;
    painter.translate(cx, cy);
    painter.rotate(-degrees);
    alignLines(*layout, HorizontalAlignment::Center, b.width);
    layout->draw(&painter, QPointF(-b.width / 2, -b.height / 2));
    painter.restore();
    return;
  }
  const HorizontalAlignment lineAlign = stacked ? HorizontalAlignment::Center : h;
  double x = cell.cell.left() + kPadding;
  double width = room;
  if (h == HorizontalAlignment::Left || h == HorizontalAlignment::General) x += indent;
  if (!wrap && b.width > room) {
    // Overflowing text grows away from its alignment side.
    if (h == HorizontalAlignment::Right) x -= b.width - room;
    else if (h == HorizontalAlignment::Center || h == HorizontalAlignment::CenterContinuous) x -= (b.width - room) / 2;
    width = b.width;
  }
  if (stacked) {
    x += (room - b.width) / 2;
    width = b.width;
  }
  alignLines(*layout, lineAlign, width);
  const double y = cell.cell.top() + verticalOffset(a.vertical, cell.cell.height(), b.height);
  layout->draw(&painter, QPointF(x, y));
  painter.restore();
}

}  // namespace workbook::detail
