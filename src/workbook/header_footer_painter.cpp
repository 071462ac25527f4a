// Header and footer lines are laid out by hand: runs of text in their own fonts and
// the section's picture, left, centred or right between the page margins.
#include "workbook/header_footer_painter.h"

#include <algorithm>
#include <array>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "foundation/text_conversion.h"
#include "workbook/font_map.h"
#include "workbook/header_footer_codes.h"
#include "workbook/page_picture_cache.h"
#include "workbook/sheet.h"

namespace workbook::detail {
namespace {

// Draws a page's header and footer from their coded texts. drawHeaderFooter picks the texts for
// the page, has them parsed into runs, and layOutSection measures the runs into lines of items,
// whose sizes are fixed before anything is painted. The centre may then be laid out again,
// smaller, to keep clear of the side blocks, and drawLines paints the finished lines. Measuring
// and painting both use the point device, so the positions computed here fit the glyphs drawn.
struct Item {
  QString text;
  QFont font;
  QColor color;
  QImage picture;
  double width = 0, ascent = 0, descent = 0;
};

// The largest ascent and the largest descent are kept apart, since they may come from different
// items; their sum is the height that lets all items share one baseline.
struct Line {
  std::vector<Item> items;
  double width = 0, ascent = 0, descent = 0;
  double height() const { return ascent + descent; }
};

QString fieldText(HeaderField f, const Sheet& sheet, const PageFields& fields, NumberLocale locale) {
  // Without a valid print time, the current time is used.
  const QDateTime when = fields.printed.isValid() ? fields.printed : QDateTime::currentDateTime();
  switch (f) {
    case HeaderField::PageNumber: return QString::number(fields.pageNumber);
    case HeaderField::PageCount: return QString::number(fields.pageCount);
    case HeaderField::Date:
      return when.date().toString(locale == NumberLocale::Czech ? QStringLiteral("d.M.yyyy") : QStringLiteral("M/d/yyyy"));
    case HeaderField::Time: return when.time().toString(QStringLiteral("H:mm"));
    case HeaderField::SheetName: return UTF8ToStr(sheet.name());
    case HeaderField::FileName: return UTF8ToStr(fields.fileName);
    case HeaderField::FilePath: return UTF8ToStr(fields.filePath);
    // Pictures and plain text do not come from here; layOutSection handles both itself.
    default: return {};
  }
}

std::vector<Line> layOutSection(const std::vector<HeaderRun>& runs, const HeaderImage& image, const Sheet& sheet,
                                const PageFields& fields, NumberLocale locale, double scale) {
  const Font base = sheet.styleOf(kDefaultStyle).font;
  // Starts with one line so that lines.back() is valid from the first item on.
  std::vector<Line> lines(1);
  auto add = [&](Item item) {
    Line& l = lines.back();
    l.width += item.width;
    l.ascent = std::max(l.ascent, item.ascent);
    l.descent = std::max(l.descent, item.descent);
    l.items.push_back(std::move(item));
  };
  for (const auto& run : runs) {
    Font f = base;
    if (!run.fontName.empty() && run.fontName != "-") f.name = run.fontName;
    if (run.fontSize > 0) f.size = run.fontSize;
    // Name and size fall back to the default style's font, but bold, italic and the rest are taken
    // from the run even when it leaves them off. A bold default font therefore does not make the
    // header bold.
    f.bold = run.bold;
    f.italic = run.italic;
    f.underline = run.underline;
    f.strike = run.strike;
    f.script = run.script;
    f.color = run.color;
    const QFont font = toQFont(f, f.size * scale);
    const QFontMetricsF metrics(font, &pointDevice());
    if (run.field == HeaderField::Picture) {
      if (image.empty()) continue;
      Item item;
      item.picture = decodedPicture(image.bytes);
      // Picture data that cannot be decoded is left out and takes up no room.
      if (item.picture.isNull()) continue;
      item.width = image.width * 0.75 * scale;
      // The full height counts as ascent and descent stays 0, so a picture stands on the baseline
      // of the text beside it.
      item.ascent = image.height * 0.75 * scale;
      add(std::move(item));
      continue;
    }
    const QString text = run.field == HeaderField::None ? UTF8ToStr(run.text) : fieldText(run.field, sheet, fields, locale);
    // Splitting "A\n\nB" gives three parts. The empty middle one still becomes an item with the
    // height of its font, which keeps the blank line visible.
    const QStringList parts = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
      if (i > 0) {
        if (lines.back().items.empty()) {  // an empty line keeps the height of its font
          lines.back().ascent = std::max(lines.back().ascent, metrics.ascent());
          lines.back().descent = std::max(lines.back().descent, metrics.descent());
        }
        lines.emplace_back();
      }
      Item item;
      item.text = parts[i];
      item.font = font;
      // The alpha bits are forced on, so a run's colour is painted opaque whatever alpha it
      // carries.
      item.color = run.color.isSet ? QColor::fromRgba(run.color.argb | 0xFF000000u) : QColor(Qt::black);
      item.width = metrics.horizontalAdvance(parts[i]);
      item.ascent = metrics.ascent();
      item.descent = metrics.descent();
      add(std::move(item));
    }
  }
  // A section without content returns no lines at all; the caller tests for that to skip it.
  if (lines.size() == 1 && lines.front().items.empty()) lines.clear();
  return lines;
}

double blockHeight(const std::vector<Line>& lines) {
  double h = 0;
  for (const auto& l : lines) h += l.height();
  return h;
}

double blockWidth(const std::vector<Line>& lines) {
  double w = 0;
  for (const auto& l : lines) w = std::max(w, l.width);
  return w;
}

enum class Side { Left, Center, Right };

void drawLines(QPainter& p, const std::vector<Line>& lines, Side side, double left, double right, double top) {
  double y = top;
  for (const auto& line : lines) {
    double x = side == Side::Left ? left : side == Side::Right ? right - line.width : (left + right - line.width) / 2;
    const double baseline = y + line.ascent;
    for (const auto& item : line.items) {
      if (!item.picture.isNull()) {
        p.drawImage(QRectF(x, baseline - item.ascent, item.width, item.ascent), item.picture);
      } else if (!item.text.isEmpty()) {
        // Laid out on the point device, as measured: a painter's own font would follow its device's resolution.
        QTextLayout layout(item.text, item.font, const_cast<QPaintDevice*>(&pointDevice()));
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        // Far wider than a page, so the text stays on one line; line breaks were already made in
        // layOutSection.
        textLine.setLineWidth(1e6);
        layout.endLayout();
        p.setPen(item.color);
        // QTextLayout draws from its top edge, so the ascent is taken off to put the text on the
        // shared baseline.
        layout.draw(&p, QPointF(x, baseline - textLine.ascent()));
      }
      x += item.width;
    }
    y += line.height();
  }
}

}  // namespace

void drawHeaderFooter(QPainter& painter, const Sheet& sheet, const SheetPages& pages, int pageIndex,
                      const PageFields& fields, NumberLocale locale) {
  const HeaderFooter& hf = sheet.headerFooter();
  const std::string* header = &hf.oddHeader;
  const std::string* footer = &hf.oddFooter;
  // The first page goes by its index and takes precedence over odd and even, which go by the
  // printed number. If numbering starts at 2 and the first page is not special, that page gets the
  // even texts.
  if (hf.differentFirst && pageIndex == 0) {
    header = &hf.firstHeader;
    footer = &hf.firstFooter;
  } else if (hf.differentOddEven && fields.pageNumber % 2 == 0) {
    header = &hf.evenHeader;
    footer = &hf.evenFooter;
  }
  const Margins& m = sheet.pageSetup().margins;
  const double scale = hf.scaleWithDoc ? pages.scale : 1.0;
  // The alignment setting affects only the left and right edges; the distances from the top and
  // bottom of the paper come from the margins in either case.
  const double left = hf.alignWithMargins ? m.left * 72 : 0.7 * 72;
  const double right = pages.paper.width - (hf.alignWithMargins ? m.right * 72 : 0.7 * 72);
  // Saved because the render hint and the pens set while drawing would otherwise stay with the
  // caller's painter.
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  auto draw = [&](const std::string& text, bool isHeader) {
    if (text.empty()) return;
    const HeaderSections sections = parseHeaderFooter(text);
    const std::array<std::pair<const std::vector<HeaderRun>*, Side>, 3> parts{
        {{&sections.left, Side::Left}, {&sections.center, Side::Center}, {&sections.right, Side::Right}}};
    std::array<std::vector<Line>, 3> laidOut;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // Relies on HeaderSection listing left, centre and right of the header and then of the
      // footer: the right footer section is 3 + 2 = 5. The centre's second layout below uses 1 and
      // 4 from the same order.
      const auto section = static_cast<HeaderSection>((isHeader ? 0 : 3) + static_cast<int>(i));
      laidOut[i] = layOutSection(*parts[i].first, hf.image(section), sheet, fields, locale, scale);
    }
    // The centre keeps clear of the side blocks (such as a logo on the left):
    // centred between them when it fits at half its size or more, else in the
    // room right of the left block; smaller where it would not fit.
    double centreLeft = left, centreRight = right;
    if (!laidOut[1].empty()) {
      const double gap = 6 * scale;
      const double leftBlock = blockWidth(laidOut[0]), rightBlock = blockWidth(laidOut[2]);
      // To stay in the middle of the page, the centre must give up the wider side block's room on
      // both sides.
      const double side = std::max(leftBlock, rightBlock);
      const double widest = blockWidth(laidOut[1]);
      const double centred = right - left - 2 * (side > 0 ? side + gap : 0);
      // With left 50, right 550, gap 6 and a left block of 94, centred is 500 - 2 * 100 = 300. A
      // centre 200 wide has factor 1.5 and stays as it is; one 400 wide has 0.75 and is shrunk
      // between 150 and 450.
      double factor = widest > 0 ? centred / widest : 1;
      if (factor < 1 && factor >= 0.5) {
        centreLeft = left + side + gap;
        centreRight = right - side - gap;
      } else if (factor < 0.5) {
        // In the same example a centre 1000 wide has factor 0.3. Only the blocks that exist now
        // take room, so it gets 150 to 550 and a factor of 400 / 1000 = 0.4.
        centreLeft = left + (leftBlock > 0 ? leftBlock + gap : 0);
        centreRight = right - (rightBlock > 0 ? rightBlock + gap : 0);
        factor = widest > 0 ? (centreRight - centreLeft) / widest : 1;
      }
      // A factor of zero or less means that the side blocks leave no room; the centre then keeps
      // its first layout.
      if (factor < 1 && factor > 0) {
        const auto section = static_cast<HeaderSection>(isHeader ? 1 : 4);
        // Laid out again from the runs, so fonts, pictures and line heights shrink together and
        // the widths are measured anew.
        laidOut[1] = layOutSection(*parts[1].first, hf.image(section), sheet, fields, locale, scale * factor);
      }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const auto& lines = laidOut[i];
      if (lines.empty()) continue;
      // A header grows down from its top distance, while a footer is moved up by its own height so
      // that its last line ends at the bottom distance. The height must be taken after the centre
      // has its final size.
      const double top = isHeader ? m.header * 72 : pages.paper.height - m.footer * 72 - blockHeight(lines);
      if (i == 1)
        drawLines(painter, lines, parts[i].second, centreLeft, centreRight, top);
      else
        drawLines(painter, lines, parts[i].second, left, right, top);
    }
  };
  draw(*header, true);
  draw(*footer, false);
  painter.restore();
}

}  // namespace workbook::detail
