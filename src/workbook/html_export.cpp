// HTML tables of sheets. Sizes are written in points so that the page keeps the
// proportions of the printed sheet.
#include "workbook/html_export.h"

#include <charconv>
#include <QSaveFile>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "foundation/html_text.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "workbook/header_footer_codes.h"
#include "workbook/workbook.h"

namespace workbook {
namespace {

// A cell's text: escaped, its line breaks as "<br>", carriage returns dropped.
void escapeInto(std::string& out, std::string_view text) {
  // Each pass writes one line, and a break follows only when a newline was found, so "a\r\nb"
  // becomes a, a break and b. Empty text finds none and returns after one pass.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    std::string line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    std::erase(line, '\r');
    out += HTMLEscapeUTF8(line);
    if (end == std::string_view::npos) return;
    out += "<br>";
    start = end + 1;
  }
}

std::string escaped(std::string_view text) {
  std::string out;
  escapeInto(out, text);
  return out;
}

// "12.50pt" whatever the C locale says: CSS wants a decimal point.
std::string points(double v) {
  // to_chars ignores the locale, so 7.5 gives 7.50pt everywhere. It writes no terminating zero,
  // hence the string is built up to the returned end pointer.
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b - 2, v, std::chars_format::fixed, 2);
  return std::string(b, r.ptr) + "pt";
}

std::string hex(const Color& c) {
  char b[8];
  std::snprintf(b, sizeof b, "#%06X", static_cast<unsigned>(c.rrggbb()));
  return b;
}

// None gives an empty string, so styleCss can join the four sides untested. Styles without a case
// of their own keep the solid 0.5pt line: a Double left side without a colour gives
// border-left:2pt double #000000.
std::string borderCss(const char* side, const BorderLine& line) {
  if (line.style == BorderStyle::None) return {};
  const char* kind = "solid";
  const char* width = "0.5pt";
  switch (line.style) {
    case BorderStyle::Medium: width = "1pt"; break;
    case BorderStyle::Thick: width = "1.5pt"; break;
    case BorderStyle::Double: kind = "double"; width = "2pt"; break;
    case BorderStyle::Dotted: case BorderStyle::Hair: kind = "dotted"; break;
    case BorderStyle::Dashed: case BorderStyle::DashDot: case BorderStyle::DashDotDot: kind = "dashed"; break;
    case BorderStyle::MediumDashed: case BorderStyle::MediumDashDot: case BorderStyle::MediumDashDotDot:
    case BorderStyle::SlantDashDot: kind = "dashed"; width = "1pt"; break;
    default: break;
  }
  return std::string("border-") + side + ":" + width + " " + kind + " " + (line.color.isSet ? hex(line.color) : "#000000") + ";";
}

// Returns the declarations without braces, and exportHtml wraps them in a rule. Each one ends in a
// semicolon, so parts can be left out freely.
std::string styleCss(const Style& s) {
  std::string css = "font-family:'" + escaped(s.font.name) + "';font-size:" + points(s.font.size) + ";";
  if (s.font.bold) css += "font-weight:bold;";
  if (s.font.italic) css += "font-style:italic;";
  // Underline and strike share one property, because of two text-decoration declarations only the
  // later would count. The space after underline parts the two words when both are set.
  if (s.font.underline != Underline::None || s.font.strike)
    css += std::string("text-decoration:") + (s.font.underline != Underline::None ? "underline " : "") +
           (s.font.strike ? "line-through" : "") + ";";
  if (s.font.color.isSet) css += "color:" + hex(s.font.color) + ";";
  if (s.fill.pattern != FillPattern::None)
    css += "background-color:" + (s.fill.foreground.isSet ? hex(s.fill.foreground) : std::string("#000000")) + ";";
  css += borderCss("left", s.borders.left) + borderCss("right", s.borders.right) + borderCss("top", s.borders.top) +
         borderCss("bottom", s.borders.bottom);
  switch (s.alignment.horizontal) {
    case HorizontalAlignment::Center: case HorizontalAlignment::CenterContinuous: css += "text-align:center;"; break;
    case HorizontalAlignment::Right: css += "text-align:right;"; break;
    case HorizontalAlignment::Justify: case HorizontalAlignment::Distributed: css += "text-align:justify;"; break;
    case HorizontalAlignment::Left: case HorizontalAlignment::Fill: css += "text-align:left;"; break;
    default: break;
  }
  switch (s.alignment.vertical) {
    case VerticalAlignment::Top: css += "vertical-align:top;"; break;
    case VerticalAlignment::Center: case VerticalAlignment::Justify: case VerticalAlignment::Distributed:
      css += "vertical-align:middle;"; break;
    // The bottom is written out because browsers otherwise centre the content of a table cell
    // vertically.
    default: css += "vertical-align:bottom;"; break;
  }
  css += s.alignment.wrapText ? "white-space:pre-wrap;" : "white-space:nowrap;overflow:hidden;";
  if (s.alignment.indent > 0) css += "padding-left:" + points(s.alignment.indent * 7.5) + ";";
  return css;
}

// bytes must be set, because it is dereferenced at once: headerFooterHtml asks empty() first, and
// table() skips pictures without bytes.
std::string dataUri(const ImageBytes& bytes, ImageKind kind) {
  const QByteArray raw(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
  return std::string("data:") + imageContentType(kind) + ";base64," + raw.toBase64().toStdString();
}

// The page of an HTML sheet is one page: &P shows 1 and &N 1.
std::string headerFooterHtml(const Sheet& sheet, const std::string& text, bool header, const HtmlExportOptions& o) {
  if (text.empty()) return {};
  const HeaderSections sections = parseHeaderFooter(text);
  const std::vector<HeaderRun>* parts[] = {&sections.left, &sections.center, &sections.right};
  const char* align[] = {"left", "center", "right"};
  std::string out = std::string("<table class=\"") + o.classPrefix + (header ? "h" : "f") +
                    "\" style=\"width:100%;border-collapse:collapse\"><tr>";
  for (int i = 0; i < 3; ++i) {
    out += std::string("<td style=\"width:33%;text-align:") + align[i] + ";vertical-align:" + (header ? "top" : "bottom") + "\">";
    for (const auto& run : *parts[i]) {
      std::string style;
      if (run.bold) style += "font-weight:bold;";
      if (run.italic) style += "font-style:italic;";
      if (run.fontSize > 0) style += "font-size:" + points(run.fontSize) + ";";
      if (!run.fontName.empty() && run.fontName != "-") style += "font-family:'" + escaped(run.fontName) + "';";
      std::string content;
      switch (run.field) {
        case HeaderField::None: content = escaped(run.text); break;
        case HeaderField::PageNumber: content = "1"; break;
        case HeaderField::PageCount: content = "1"; break;
        case HeaderField::SheetName: content = escaped(sheet.name()); break;
        case HeaderField::FileName: content = escaped(o.fileName); break;
        case HeaderField::Date: content = escaped(StrToUTF8(QDate::currentDate().toString(QStringLiteral("d.M.yyyy")))); break;
        case HeaderField::Time: content = escaped(StrToUTF8(QTime::currentTime().toString(QStringLiteral("H:mm")))); break;
        case HeaderField::Picture: {
          // images holds the three header sections first and then the three footer ones, so the
          // centre of the footer is 3 + 1 = 4.
          const int section = (header ? 0 : 3) + i;
          const HeaderImage& img = sheet.headerFooter().images[static_cast<std::size_t>(section)];
          if (!img.empty())
            content = "<img src=\"" + dataUri(img.bytes, img.kind) + "\" width=\"" + std::to_string(img.width) +
                      "\" height=\"" + std::to_string(img.height) + "\" alt=\"" + escaped(img.title) + "\">";
          break;
        }
        default: break;
      }
      if (content.empty()) continue;
      out += style.empty() ? content : "<span style=\"" + style + "\">" + content + "</span>";
    }
    out += "</td>";
  }
  return out + "</tr></table>";
}

// Writes one sheet as a div. The class map belongs to exportHtml and is shared by the writers of
// all its sheets, so a format used in two sheets gets one class. The writer holds only references,
// which must outlive it.
class SheetWriter {
 public:
  SheetWriter(const Sheet& sheet, const HtmlExportOptions& o, std::map<StyleId, std::string>& classes)
      : sheet_(sheet), o_(o), classes_(classes) {}

  // position counts the exported sheets from 1, whatever their index in the book, and makes the
  // div's id: flxs1 for the first with the default prefix. A sheet without a printed area still
  // gets its div.
  std::string write(int position) {
    std::string out = "<div id=\"" + o_.classPrefix + "s" + std::to_string(position) + "\" style=\"position:relative\">";
    if (o_.headersAndFooters) out += headerFooterHtml(sheet_, sheet_.headerFooter().oddHeader, true, o_);
    const auto area = printedArea(sheet_);
    if (area) out += table(*area);
    if (o_.headersAndFooters) out += headerFooterHtml(sheet_, sheet_.headerFooter().oddFooter, false, o_);
    return out + "</div>";
  }

 private:
  // Names are numbered in the order the styles are first met, across all exported sheets. The
  // map's size is read before the insertion, so with the default prefix they run flx0, flx1, flx2.
  // Only styles asked for here get a CSS rule.
  std::string className(StyleId id) {
    auto it = classes_.find(id);
    if (it == classes_.end()) it = classes_.emplace(id, o_.classPrefix + std::to_string(classes_.size())).first;
    return it->second;
  }

  // Writes the cells of the area, then its pictures. Merged ranges are sorted out first: the
  // anchor cell carries the spans, while the other cells of the range must write no td, or they
  // would push the rest of their row to the right.
  std::string table(const CellRange& area) {
    std::unordered_map<long long, const CellRange*> anchors;
    std::unordered_map<long long, bool> covered;
    // Gives each cell its own number as long as the column is at most kMaxColumns: the factor is
    // one more, so the end of one row cannot meet the start of the next.
    auto key = [](int r, int c) { return static_cast<long long>(r) * (kMaxColumns + 1) + c; };
    for (const auto& m : sheet_.mergedRanges()) {
      if (!m.intersects(area)) continue;
      anchors[key(m.firstRow, m.firstColumn)] = &m;
      for (int r = m.firstRow; r <= m.lastRow; ++r)
        for (int c = m.firstColumn; c <= m.lastColumn; ++c)
          if (r != m.firstRow || c != m.firstColumn) covered[key(r, c)] = true;
    }
    double width = 0;
    std::string cols;
    for (int c = area.firstColumn; c <= area.lastColumn; ++c) {
      // A hidden column adds neither width nor a col element, in step with the cells skipped
      // below. The sum of the others becomes the table's width, which the fixed layout works from.
      if (sheet_.isColumnHidden(c)) continue;
      const double w = printedColumnWidth(sheet_, c);
      width += w;
      cols += "<col style=\"width:" + points(w) + "\">";
    }
    std::string out = "<table class=\"" + o_.classPrefix + "t\" style=\"border-collapse:collapse;table-layout:fixed;width:" +
                      points(width) + "\"><colgroup>" + cols + "</colgroup>";
    for (int r = area.firstRow; r <= area.lastRow; ++r) {
      if (sheet_.isRowHidden(r)) continue;
      out += "<tr style=\"height:" + points(printedRowHeight(sheet_, r)) + "\">";
      for (int c = area.firstColumn; c <= area.lastColumn; ++c) {
        if (sheet_.isColumnHidden(c) || covered.count(key(r, c))) continue;
        out += "<td class=\"" + className(sheet_.cellStyle(r, c)) + "\"";
        if (auto a = anchors.find(key(r, c)); a != anchors.end()) {
          // Spans count only what is written: hidden rows and columns have no element, and those
          // past the area are cut off. A merge over rows 2 to 5 with row 3 hidden gets a rowspan
          // of 3. A span of 1 is the default and is left out.
          int rows = 0, columns = 0;
          for (int k = a->second->firstRow; k <= std::min(a->second->lastRow, area.lastRow); ++k) rows += !sheet_.isRowHidden(k);
          for (int k = a->second->firstColumn; k <= std::min(a->second->lastColumn, area.lastColumn); ++k)
            columns += !sheet_.isColumnHidden(k);
          if (columns > 1) out += " colspan=\"" + std::to_string(columns) + "\"";
          if (rows > 1) out += " rowspan=\"" + std::to_string(rows) + "\"";
        }
        out += ">";
        const CellValue v = sheet_.value(r, c);
        if (v.kind() == CellKind::RichText) {
          for (const auto& run : v.richText().runs) {
            // A run without a font of its own takes the cell's class as it is. For the others
            // bold, italic and colour go into a span, and the rest still comes from the class.
            if (!run.font) {
              escapeInto(out, run.text);
              continue;
            }
            std::string style;
            if (run.font->bold) style += "font-weight:bold;";
            if (run.font->italic) style += "font-style:italic;";
            if (run.font->color.isSet) style += "color:" + hex(run.font->color) + ";";
            out += "<span style=\"" + style + "\">" + escaped(run.text) + "</span>";
          }
        } else if (!v.isEmpty()) {
          const DisplayText shown = displayText(v, sheet_.style(r, c).numberFormat, o_.locale);
          // A colour that comes with the displayed text goes on an inner span and so wins over the
          // font colour of the class.
          if (shown.color.isSet) out += "<span style=\"color:" + hex(shown.color) + "\">";
          escapeInto(out, shown.text);
          if (shown.color.isSet) out += "</span>";
        }
        out += "</td>";
      }
      out += "</tr>";
    }
    out += "</table>";
    for (const auto& p : sheet_.pictures()) {
      // The anchor cell decides whether a picture belongs to the area. The null test must come
      // first, since the next one and dataUri dereference the bytes.
      if (!p.bytes || p.bytes->empty() || !area.contains(p.row, p.column)) continue;
      // A CSS pixel is 0.75pt, so an offset of 20 becomes 15pt. The columns and rows between the
      // area's corner and the anchor cell are then added.
      double x = p.offsetX * 0.75, y = p.offsetY * 0.75;
      for (int c = area.firstColumn; c < p.column; ++c) x += printedColumnWidth(sheet_, c);
      for (int r = area.firstRow; r < p.row; ++r) y += printedRowHeight(sheet_, r);
      out += "<img src=\"" + dataUri(p.bytes, p.kind) + "\" alt=\"" + escaped(p.description.empty() ? p.name : p.description) +
             "\" style=\"position:absolute;left:" + points(x) + ";top:" + points(y) + ";width:" + points(p.width * 0.75) +
             ";height:" + points(p.height * 0.75) + "\">";
    }
    return out;
  }

  const Sheet& sheet_;
  const HtmlExportOptions& o_;
  std::map<StyleId, std::string>& classes_;
};

}  // namespace

// The body is built before the head, because writing the cells is what fills classes, and the
// style rules are made from that map. StyleId keys lead back to the styles of the same book.
std::string exportHtml(const Workbook& book, const HtmlExportOptions& o) {
  const DocumentPages doc(book, o.sheets);
  std::map<StyleId, std::string> classes;
  std::string body;
  int position = 0;
  for (int index : doc.sheets()) {
    ++position;
    if (position > 1) {
      std::string sep = o.sheetSeparator;
      // Replaces each placeholder, which is 11 characters long. The loop ends because the digits
      // put in cannot form part of a new one.
      for (std::size_t at; (at = sep.find("<#SheetPos>")) != std::string::npos;)
        sep.replace(at, 11, std::to_string(position));
      body += sep;
    }
    body += SheetWriter(book.sheet(index), o, classes).write(position);
  }
  std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escaped(o.title) + "</title><style>";
  out += "table." + o.classPrefix + "t td{padding:0 2px;overflow:hidden}";
  if (o.pageBackground) out += "body{background-color:#FFFFFF}";
  for (const auto& [id, name] : classes) out += "." + name + "{" + styleCss(book.style(id)) + "}";
  // headExtra follows the style block built here, so its rules win over equally specific ones
  // above.
  out += "</style>" + o.headExtra + "</head><body>" + o.bodyStart + body + "</body></html>";
  return out;
}

void exportHtmlFile(const Workbook& book, const std::string& path, const HtmlExportOptions& options) {
  const std::string html = "\xEF\xBB\xBF" + exportHtml(book, options);
  // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed export
  // leaves an existing file as it was. The conditions run in order, and a short write counts as a
  // failure too.
  QSaveFile file(UTF8ToStr(path));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(html.data(), static_cast<qint64>(html.size())) != static_cast<qint64>(html.size()) || !file.commit())
    throw ETolvaException(TError::Err_report_create, {path, file.errorString().toStdString()});
}

}  // namespace workbook
