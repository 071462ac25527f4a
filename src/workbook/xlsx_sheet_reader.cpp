// Reading a worksheet part. The cells (sheetData) are scanned directly from the text,
// which keeps large sheets fast and lean; the rest of the part goes through pugixml.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "foundation/char_classes.h"
#include "workbook/number_format.h"
#include "workbook/sheet_access.h"
#include "workbook/sheet_copier.h"
#include "workbook/workbook_data.h"
#include "workbook/xlsx_read_parts.h"
#include "workbook/xml_text.h"
#include "workbook/zip_package.h"

namespace workbook::detail {

namespace {

bool endsName(char c) { return IsWhiteSpace(c) || c == '/' || c == '>'; }

// Position of the '<' of the element <[prefix:]name ...> or </[prefix:]name>, from pos.
std::size_t findTag(std::string_view xml, std::string_view name, std::size_t pos, bool closing) {
  while (true) {
    pos = xml.find(name, pos);
    if (pos == std::string_view::npos) return pos;
    const std::size_t after = pos + name.size();
    if (after >= xml.size() || !endsName(xml[after])) {
      pos = after;
      continue;
    }
    std::size_t start = pos;
    if (start > 0 && xml[start - 1] == ':') {  // prefix
      --start;
      while (start > 0 && xml[start - 1] != '<' && xml[start - 1] != '/' && !IsWhiteSpace(xml[start - 1]) &&
             xml[start - 1] != '>')
        --start;
    }
    if (closing) {
      if (start >= 2 && xml[start - 1] == '/' && xml[start - 2] == '<') return start - 2;
    } else if (start >= 1 && xml[start - 1] == '<') {
      return start - 1;
    }
    pos = after;
  }
}

// Decodes the XML entities of a text or attribute value.
void decodeEntities(std::string_view s, std::string& out) {
  out.clear();
  std::size_t amp = s.find('&');
  if (amp == std::string_view::npos) {
    out.assign(s);
    return;
  }
  out.reserve(s.size());
  std::size_t i = 0;
  while (amp != std::string_view::npos) {
    out.append(s.substr(i, amp - i));
    const std::size_t semi = s.find(';', amp);
    if (semi == std::string_view::npos || semi - amp > 10) throwBrokenPackage("a broken character reference in a sheet");
    std::string_view e = s.substr(amp + 1, semi - amp - 1);
    if (e == "amp") out.push_back('&');
    else if (e == "lt") out.push_back('<');
    else if (e == "gt") out.push_back('>');
    else if (e == "quot") out.push_back('"');
    else if (e == "apos") out.push_back('\'');
    else if (!e.empty() && e[0] == '#') {
      unsigned long cp = 0;
      std::from_chars_result r;
      if (e.size() > 1 && (e[1] == 'x' || e[1] == 'X'))
        r = std::from_chars(e.data() + 2, e.data() + e.size(), cp, 16);
      else
        r = std::from_chars(e.data() + 1, e.data() + e.size(), cp, 10);
      if (r.ec != std::errc() || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        throwBrokenPackage("a broken character reference in a sheet");
      if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
      } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      }
    } else {
      throwBrokenPackage("an unknown entity &" + std::string(e) + "; in a sheet");
    }
    i = semi + 1;
    amp = s.find('&', i);
  }
  out.append(s.substr(i));
}

bool parseDouble(std::string_view s, double& value) {
  while (!s.empty() && IsWhiteSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWhiteSpace(s.back())) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(value);
}

bool parseInt(std::string_view s, long long& value) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Serial of an ISO 8601 date-time text ("2026-12-14T08:00:00").
bool parseIsoDate(std::string_view s, double& serial) {
  DateTime t;
  int fields[6] = {0, 1, 1, 0, 0, 0};
  int n = 0;
  std::size_t i = 0;
  while (i < s.size() && n < 6) {
    std::size_t j = i;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    if (j == i) break;
    std::from_chars(s.data() + i, s.data() + j, fields[n++]);
    i = j + 1;
  }
  if (n < 3 && !(n >= 2 && s.find(':') != std::string_view::npos)) return false;
  if (s.find('-') == std::string_view::npos) {  // a time only
    serial = (fields[0] * 3600.0 + fields[1] * 60.0 + fields[2]) / 86400.0;
    return true;
  }
  t = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
  serial = dateToSerial(t);
  return true;
}

struct Attr {
  std::string_view name;  // local name
  std::string_view value;
};

// A pull scanner over the sheetData text.
class CellScanner {
 public:
  CellScanner(std::string_view text, Sheet& sheet, const SheetReadContext& ctx)
      : text_(text), sheet_(sheet), store_(SheetAccess::cells(sheet)), data_(SheetAccess::data(sheet)), ctx_(ctx) {}

  void run();

 private:
  // Reads a tag at pos (just after '<'); fills name, attributes; returns the position after '>'.
  std::size_t readTag(std::size_t pos, std::string_view& name, bool& closing, bool& selfClosing);
  std::string_view attr(std::string_view name) const {
    for (std::size_t i = 0; i < attrCount_; ++i)
      if (attrs_[i].name == name) return attrs_[i].value;
    return {};
  }
  bool hasAttr(std::string_view name) const {
    for (std::size_t i = 0; i < attrCount_; ++i)
      if (attrs_[i].name == name) return true;
    return false;
  }
  // Text up to the next '<' from pos.
  std::string_view textAt(std::size_t pos) const {
    std::size_t lt = text_.find('<', pos);
    if (lt == std::string_view::npos) throwBrokenPackage("a sheet ends inside a cell");
    return text_.substr(pos, lt - pos);
  }
  std::size_t skipElement(std::size_t pos, std::string_view name);
  void startRow();
  std::size_t readCell(std::size_t pos, bool selfClosing);
  std::size_t readInlineString(std::size_t pos, RichText& rich);

  std::string_view text_;
  Sheet& sheet_;
  CellStore& store_;
  WorkbookData& data_;
  const SheetReadContext& ctx_;
  Attr attrs_[16];
  std::size_t attrCount_ = 0;
  int row_ = 0;
  int nextColumn_ = 1;
  std::string scratch_;
  std::unordered_map<long long, std::pair<CellRef, std::string>> shared_;
};

std::size_t CellScanner::readTag(std::size_t pos, std::string_view& name, bool& closing, bool& selfClosing) {
  const std::size_t n = text_.size();
  closing = pos < n && text_[pos] == '/';
  if (closing) ++pos;
  std::size_t start = pos;
  while (pos < n && !endsName(text_[pos])) ++pos;
  name = text_.substr(start, pos - start);
  if (auto colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  attrCount_ = 0;
  selfClosing = false;
  while (true) {
    while (pos < n && IsWhiteSpace(text_[pos])) ++pos;
    if (pos >= n) throwBrokenPackage("a sheet ends inside a tag");
    const char c = text_[pos];
    if (c == '>') return pos + 1;
    if (c == '/') {
      if (pos + 1 < n && text_[pos + 1] == '>') {
        selfClosing = true;
        return pos + 2;
      }
      throwBrokenPackage("a broken tag in a sheet");
    }
    std::size_t ns = pos;
    while (pos < n && text_[pos] != '=' && !IsWhiteSpace(text_[pos]) && text_[pos] != '>') ++pos;
    std::string_view an = text_.substr(ns, pos - ns);
    while (pos < n && IsWhiteSpace(text_[pos])) ++pos;
    if (pos >= n || text_[pos] != '=') throwBrokenPackage("a broken attribute in a sheet");
    ++pos;
    while (pos < n && IsWhiteSpace(text_[pos])) ++pos;
    if (pos >= n || (text_[pos] != '"' && text_[pos] != '\'')) throwBrokenPackage("a broken attribute in a sheet");
    const char quote = text_[pos++];
    const std::size_t vs = pos;
    const std::size_t ve = text_.find(quote, pos);
    if (ve == std::string_view::npos) throwBrokenPackage("a sheet ends inside an attribute");
    pos = ve + 1;
    if (auto colon = an.find(':'); colon != std::string_view::npos) an.remove_prefix(colon + 1);
    if (attrCount_ < std::size(attrs_)) attrs_[attrCount_++] = {an, text_.substr(vs, ve - vs)};
  }
}

std::size_t CellScanner::skipElement(std::size_t pos, std::string_view name) {
  // Skips to the end tag of name (elements of the same name are not nested here).
  int depth = 1;
  while (depth > 0) {
    std::size_t lt = text_.find('<', pos);
    if (lt == std::string_view::npos) throwBrokenPackage("a sheet ends inside an element");
    std::string_view tag;
    bool closing, selfClosing;
    pos = readTag(lt + 1, tag, closing, selfClosing);
    if (tag == name && !selfClosing) depth += closing ? -1 : 1;
  }
  return pos;
}

void CellScanner::startRow() {
  long long r = 0;
  std::string_view rv = attr("r");
  if (rv.empty()) {
    r = row_ + 1;
  } else if (!parseInt(rv, r)) {
    throwBrokenPackage("a row number \"" + std::string(rv) + "\" in a sheet");
  }
  if (r < 1 || r > kMaxRows) throwBrokenPackage("row " + std::to_string(r) + " lies beyond the sheet");
  row_ = static_cast<int>(r);
  nextColumn_ = 1;
  double height = -1;
  const bool custom = attr("customHeight") == "1" || attr("customHeight") == "true";
  if (std::string_view ht = attr("ht"); !ht.empty() && parseDouble(ht, height)) {
    if (!custom && std::abs(height - sheet_.defaultRowHeight()) < 0.01) height = -1;
  }
  const bool hidden = attr("hidden") == "1" || attr("hidden") == "true";
  const bool styled = attr("customFormat") == "1" || attr("customFormat") == "true";
  long long s = 0;
  if (styled) parseInt(attr("s"), s);
  if (height < 0 && !hidden && !(styled && s > 0)) return;
  RowSlot& slot = store_.row(row_);
  if (height >= 0) slot.height = static_cast<float>(std::min(height, 409.5));
  slot.hidden = hidden;
  if (styled && ctx_.styles.style(s) != kDefaultStyle) {
    slot.hasStyle = true;
    slot.style = ctx_.styles.style(s);
  }
}

std::size_t CellScanner::readInlineString(std::size_t pos, RichText& rich) {
  // Collects <t> texts, with run fonts read through pugixml when runs carry properties.
  const std::size_t end = findTag(text_, "is", pos, true);
  if (end == std::string_view::npos) throwBrokenPackage("a sheet ends inside an inline string");
  std::string_view inner = text_.substr(pos, end - pos);
  std::string frag = "<is>" + std::string(inner) + "</is>";
  pugi::xml_document doc;
  if (!doc.load_buffer_inplace(frag.data(), frag.size())) throwBrokenPackage("a broken inline string in a sheet");
  rich = readRichText(doc.first_child(), {});
  return text_.find('>', end) + 1;
}

std::size_t CellScanner::readCell(std::size_t pos, bool selfClosing) {
  int row = row_, column = nextColumn_;
  if (std::string_view r = attr("r"); !r.empty()) {
    auto ref = parseCellName(r);
    if (!ref) throwBrokenPackage("a cell reference \"" + std::string(r.substr(0, 20)) + "\" beyond the sheet");
    row = ref->row;
    column = ref->column;
  }
  if (row < 1) row = 1;
  if (column > kMaxColumns) throwBrokenPackage("a cell lies beyond the last column");
  nextColumn_ = column + 1;
  if (ctx_.cellBudget == 0) throwBrokenPackage("the workbook has more cells than can be read");
  --ctx_.cellBudget;

  long long s = 0;
  parseInt(attr("s"), s);
  const StyleId style = ctx_.styles.style(s);
  const bool isDate = s > 0 && static_cast<std::size_t>(s) < ctx_.styles.isDate.size() && ctx_.styles.isDate[static_cast<std::size_t>(s)];
  const std::string_view type = attr("t");
  CellSlot& slot = store_.cell(row, column);
  slot.style = style;
  slot.kind = CellKind::Empty;
  slot.number = 0;
  if (selfClosing) {
    if (style == kDefaultStyle) store_.erase(row, column);
    return pos;
  }

  std::string_view value;
  bool hasValue = false, hasFormula = false;
  std::string formula;
  RichText inlineText;
  bool hasInline = false;
  long long sharedIndex = -1;
  bool sharedMaster = false;
  std::string_view name;
  bool closing, selfClose;
  while (true) {
    std::size_t lt = text_.find('<', pos);
    if (lt == std::string_view::npos) throwBrokenPackage("a sheet ends inside a cell");
    pos = readTag(lt + 1, name, closing, selfClose);
    if (closing) {
      if (name == "c") break;
      continue;
    }
    if (name == "v") {
      if (selfClose) continue;
      value = textAt(pos);
      hasValue = true;
      pos += value.size();
    } else if (name == "f") {
      hasFormula = true;
      const bool shared = attr("t") == "shared";
      if (shared) parseInt(attr("si"), sharedIndex);
      sharedMaster = shared && hasAttr("ref");
      if (!selfClose) {
        std::string_view f = textAt(pos);
        pos += f.size();
        decodeEntities(f, formula);
      }
    } else if (name == "is") {
      if (!selfClose) pos = readInlineString(pos, inlineText);
      hasInline = true;
    } else if (!selfClose) {
      pos = skipElement(pos, name);
    }
  }

  // Shared formulas: the master keeps its text, dependents get it moved to their place.
  if (hasFormula && sharedIndex >= 0) {
    if (sharedMaster && !formula.empty()) {
      shared_[sharedIndex] = {CellRef{row, column}, formula};
    } else if (formula.empty()) {
      auto it = shared_.find(sharedIndex);
      if (it != shared_.end())
        formula = shiftFormula(it->second.second, row - it->second.first.row, column - it->second.first.column);
    }
  }

  CellValue cached;
  if (hasInline) {
    bool plain = true;
    for (const auto& r : inlineText.runs) plain = plain && !r.font;
    cached = plain ? CellValue::fromText(inlineText.plainText()) : CellValue::fromRichText(std::move(inlineText));
  } else if (hasValue) {
    if (type == "s") {
      long long index = -1;
      if (!parseInt(value, index) || index < 0 || static_cast<std::size_t>(index) >= ctx_.strings.size())
        throwBrokenPackage("a cell refers to shared string " + std::string(value.substr(0, 20)) + " that does not exist");
      const SharedStringEntry& e = ctx_.strings[static_cast<std::size_t>(index)];
      if (!hasFormula) {
        slot.kind = e.rich ? CellKind::RichText : CellKind::Text;
        slot.ref = e.id;
        return pos;
      }
      cached = e.rich ? CellValue::fromRichText(data_.richTexts[e.id]) : CellValue::fromText(std::string(data_.strings.at(e.id)));
    } else if (type == "str" || type == "inlineStr") {
      decodeEntities(value, scratch_);
      cached = CellValue::fromText(decodeEscapedChars(scratch_));
    } else if (type == "b") {
      cached = CellValue::fromBoolean(value == "1" || value == "true");
    } else if (type == "e") {
      decodeEntities(value, scratch_);
      cached = CellValue::fromError(scratch_);
    } else if (type == "d") {
      double serial = 0;
      if (parseIsoDate(value, serial)) cached = CellValue::fromDate(serial);
    } else {
      double number = 0;
      if (!parseDouble(value, number)) throwBrokenPackage("a cell holds \"" + std::string(value.substr(0, 20)) + "\" as a number");
      if (isDate)
        cached = CellValue::fromDate(ctx_.date1904 ? number + kDate1904Offset : number);
      else if (!hasFormula) {
        slot.kind = CellKind::Number;
        slot.number = number;
        return pos;
      } else {
        cached = CellValue::fromNumber(number);
      }
    }
  }
  if (hasFormula && !formula.empty())
    storeValue(data_, slot, CellValue::fromFormula(std::move(formula), std::move(cached)));
  else if (!cached.isEmpty())
    storeValue(data_, slot, cached);
  else if (style == kDefaultStyle)
    store_.erase(row, column);
  return pos;
}

void CellScanner::run() {
  std::size_t pos = 0;
  const std::size_t n = text_.size();
  std::string_view name;
  bool closing, selfClosing;
  while (pos < n) {
    std::size_t lt = text_.find('<', pos);
    if (lt == std::string_view::npos) break;
    if (lt + 1 < n && (text_[lt + 1] == '!' || text_[lt + 1] == '?')) {
      std::size_t end = text_.compare(lt, 4, "<!--") == 0 ? text_.find("-->", lt) : text_.find('>', lt);
      if (end == std::string_view::npos) throwBrokenPackage("a sheet ends inside a comment");
      pos = end + 1;
      continue;
    }
    pos = readTag(lt + 1, name, closing, selfClosing);
    if (closing) continue;
    if (name == "row") {
      startRow();
    } else if (name == "c") {
      if (row_ == 0) startRow();
      pos = readCell(pos, selfClosing);
    } else if (!selfClosing) {
      pos = skipElement(pos, name);
    }
  }
}

bool asBool(pugi::xml_attribute a, bool fallback = false) { return a ? a.as_bool() : fallback; }

int clampInt(pugi::xml_attribute a, int fallback, int low, int high) {
  if (!a) return fallback;
  long long v = a.as_llong(fallback);
  return static_cast<int>(std::clamp<long long>(v, low, high));
}

double clampDouble(pugi::xml_attribute a, double fallback, double low, double high) {
  if (!a) return fallback;
  double v = a.as_double(fallback);
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, low, high);
}

void readMerges(Sheet& sheet, pugi::xml_node node) {
  std::vector<CellRange> ranges;
  for (pugi::xml_node m = node.first_child(); m; m = m.next_sibling()) {
    if (localName(m.name()) != "mergeCell") continue;
    auto r = parseRangeName(m.attribute("ref").value());
    if (r && !r->isSingleCell()) ranges.push_back(*r);
  }
  // Overlapping ranges (which spreadsheet programs refuse) are dropped, the first kept.
  std::sort(ranges.begin(), ranges.end(), [](const CellRange& a, const CellRange& b) {
    return a.firstRow != b.firstRow ? a.firstRow < b.firstRow : a.firstColumn < b.firstColumn;
  });
  std::vector<CellRange>& merges = SheetAccess::merges(sheet);
  std::vector<CellRange> open;  // kept ranges that may still overlap later ones
  for (const auto& r : ranges) {
    std::erase_if(open, [&](const CellRange& o) { return o.lastRow < r.firstRow; });
    bool overlaps = false;
    for (const auto& o : open) overlaps = overlaps || o.intersects(r);
    if (overlaps) continue;
    open.push_back(r);
    merges.push_back(r);
  }
}

}  // namespace

SheetReferences readWorksheet(Sheet& sheet, std::string& xml, const std::string& partName,
                              const SheetReadContext& ctx) {
  std::string_view all(xml);
  std::string rest;
  std::string_view cells;
  const std::size_t open = findTag(all, "sheetData", 0, false);
  if (open != std::string_view::npos) {
    const std::size_t gt = all.find('>', open);
    if (gt == std::string_view::npos) throwBrokenPackage(partName + " ends inside its cells");
    if (all[gt - 1] == '/') {
      rest = xml;
    } else {
      const std::size_t close = findTag(all, "sheetData", gt + 1, true);
      if (close == std::string_view::npos) throwBrokenPackage(partName + " ends inside its cells (truncated?)");
      cells = all.substr(gt + 1, close - gt - 1);
      rest.reserve(gt + 1 + (all.size() - close));
      rest.append(all.substr(0, gt + 1)).append(all.substr(close));
    }
  } else {
    rest = xml;
  }

  // Everything but the cells first: sheetFormatPr decides default heights for the rows.
  pugi::xml_document doc;
  parseXml(doc, rest, partName);
  pugi::xml_node root = doc.document_element();
  if (localName(root.name()) != "worksheet") throwBrokenPackage(partName + " is no worksheet");
  SheetReferences refs;

  PageSetup& page = sheet.pageSetup();
  page.fitToPages = asBool(attribute(child(child(root, "sheetPr"), "pageSetUpPr"), "fitToPage"));
  if (pugi::xml_node view = child(child(root, "sheetViews"), "sheetView")) {
    sheet.setShowGridLines(asBool(view.attribute("showGridLines"), true));
    if (pugi::xml_attribute z = view.attribute("zoomScale")) sheet.setZoom(clampInt(z, 100, 10, 400));
  }
  if (pugi::xml_node f = child(root, "sheetFormatPr")) {
    sheet.setDefaultRowHeight(clampDouble(f.attribute("defaultRowHeight"), 15, 0, 409.5));
    if (pugi::xml_attribute w = f.attribute("defaultColWidth"))
      sheet.setDefaultColumnWidth(clampDouble(w, 8.43, 0, 255));
    else if (pugi::xml_attribute b = f.attribute("baseColWidth"))
      sheet.setDefaultColumnWidth(clampDouble(b, 8, 0, 255) + 0.43);
  }
  for (pugi::xml_node c = child(root, "cols").first_child(); c; c = c.next_sibling()) {
    if (localName(c.name()) != "col") continue;
    const int first = clampInt(c.attribute("min"), 0, 0, kMaxColumns);
    const int last = clampInt(c.attribute("max"), 0, 0, kMaxColumns);
    if (first < 1 || last < first) continue;
    const pugi::xml_attribute width = c.attribute("width");
    const bool hidden = asBool(c.attribute("hidden"));
    const long long styleXf = c.attribute("style").as_llong(0);
    for (int col = first; col <= last; ++col) {
      if (width) sheet.setColumnWidth(col, clampDouble(width, 8.43, 0.01, 255));
      if (hidden) sheet.setColumnHidden(col, true);
      if (styleXf > 0) sheet.setColumnStyle(col, ctx.styles.style(styleXf));
    }
  }
  readMerges(sheet, child(root, "mergeCells"));
  if (pugi::xml_node p = child(root, "printOptions")) {
    page.centerHorizontally = asBool(p.attribute("horizontalCentered"));
    page.centerVertically = asBool(p.attribute("verticalCentered"));
    page.printGridLines = asBool(p.attribute("gridLines"));
    page.printHeadings = asBool(p.attribute("headings"));
  }
  if (pugi::xml_node m = child(root, "pageMargins")) {
    Margins& g = page.margins;
    g.left = clampDouble(m.attribute("left"), g.left, 0, 50);
    g.right = clampDouble(m.attribute("right"), g.right, 0, 50);
    g.top = clampDouble(m.attribute("top"), g.top, 0, 50);
    g.bottom = clampDouble(m.attribute("bottom"), g.bottom, 0, 50);
    g.header = clampDouble(m.attribute("header"), g.header, 0, 50);
    g.footer = clampDouble(m.attribute("footer"), g.footer, 0, 50);
  }
  if (pugi::xml_node p = child(root, "pageSetup")) {
    page.paperSize = clampInt(p.attribute("paperSize"), 0, 0, 255);
    page.scale = clampInt(p.attribute("scale"), 100, 10, 400);
    page.fitWidth = clampInt(p.attribute("fitToWidth"), 1, 0, 32767);
    page.fitHeight = clampInt(p.attribute("fitToHeight"), 1, 0, 32767);
    std::string_view o = p.attribute("orientation").value();
    page.orientation = o == "landscape" ? Orientation::Landscape : o == "portrait" ? Orientation::Portrait : Orientation::Default;
    page.pageOrder = std::string_view(p.attribute("pageOrder").value()) == "overThenDown" ? PageOrder::OverThenDown
                                                                                          : PageOrder::DownThenOver;
    page.blackAndWhite = asBool(p.attribute("blackAndWhite"));
    page.draft = asBool(p.attribute("draft"));
    if (asBool(p.attribute("useFirstPageNumber"))) page.firstPageNumber = clampInt(p.attribute("firstPageNumber"), 0, 0, 32767);
    page.horizontalDpi = clampInt(p.attribute("horizontalDpi"), 0, 0, 4800);
    page.verticalDpi = clampInt(p.attribute("verticalDpi"), 0, 0, 4800);
  }
  if (pugi::xml_node h = child(root, "headerFooter")) {
    HeaderFooter& hf = sheet.headerFooter();
    hf.differentOddEven = asBool(h.attribute("differentOddEven"));
    hf.differentFirst = asBool(h.attribute("differentFirst"));
    hf.scaleWithDoc = asBool(h.attribute("scaleWithDoc"), true);
    hf.alignWithMargins = asBool(h.attribute("alignWithMargins"), true);
    hf.oddHeader = child(h, "oddHeader").child_value();
    hf.oddFooter = child(h, "oddFooter").child_value();
    hf.evenHeader = child(h, "evenHeader").child_value();
    hf.evenFooter = child(h, "evenFooter").child_value();
    hf.firstHeader = child(h, "firstHeader").child_value();
    hf.firstFooter = child(h, "firstFooter").child_value();
  }
  refs.drawingId = relId(child(root, "drawing"));
  refs.headerDrawingId = relId(child(root, "legacyDrawingHF"));

  if (!cells.empty()) CellScanner(cells, sheet, ctx).run();
  return refs;
}

}  // namespace workbook::detail
