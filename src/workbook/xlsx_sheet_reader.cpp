// Reading a worksheet part. The cells (sheetData) are scanned directly from the text,
// which keeps large sheets fast and lean; the rest of the part goes through pugixml.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <unordered_map>

#include "foundation/char_classes.h"
#include "foundation/text_conversion.h"
#include "foundation/utf8_sequences.h"
#include "workbook/formula_rewrite.h"
#include "workbook/number_format.h"
#include "workbook/sheet_access.h"
#include "workbook/sheet_copier.h"
#include "workbook/units.h"
#include "workbook/workbook_data.h"
#include "workbook/xlsx_read_parts.h"
#include "workbook/xml_text.h"
#include "workbook/zip_package.h"

namespace workbook::detail {

namespace {

// Turns the XML text of one worksheet part into a filled Sheet. readWorksheet cuts out the text
// inside sheetData, parses the remainder with pugixml for layout, merges, page setup and kept
// parts, and runs CellScanner over the cut-out text last, because rows compare their heights with
// the sheet's default. The scanner pulls one tag after another, and readTag leaves the attributes
// of the latest tag in a shared array, so they must be read before the next tag is. Cell texts
// travel as views into the caller's string until they are decoded or stored, so that string has to
// stay unchanged meanwhile.
bool endsName(char c) { return IsWhiteSpace(c) || c == '/' || c == '>'; }

// Position of the '<' of the element <[prefix:]name ...> or </[prefix:]name>, from pos.
std::size_t findTag(std::string_view xml, std::string_view name, std::size_t pos, bool closing) {
  // Searches for the bare name and then looks backwards for the '<', so any namespace prefix
  // matches. In "<x:sheetData>" the name is found at 3, start moves back over "x:" to 1, and 0 is
  // returned. Hits in longer names or in plain text fail one of the checks and the search goes on
  // behind them.
  while (true) {
    pos = xml.find(name, pos);
    if (pos == std::string_view::npos) return pos;
    const std::size_t after = pos + name.size();
    // The character after the name must end it; otherwise "sheetData" would also match the start
    // of a longer element name.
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
      // An end tag needs "</" right before the name or prefix. A search for a start tag passes
      // over end tags, since there the character before is '/' and not '<'.
      if (start >= 2 && xml[start - 1] == '/' && xml[start - 2] == '<') return start - 2;
    } else if (start >= 1 && xml[start - 1] == '<') {
      return start - 1;
    }
    pos = after;
  }
}

// Appends raw text with its line ends as XML reads them: CR LF and a lone CR become LF
// (a CR written as &#13; or _x000D_ stays).
void appendLineEnds(std::string_view s, std::string& out) {
  for (std::size_t cr = s.find('\r'); cr != std::string_view::npos; cr = s.find('\r')) {
    out.append(s.substr(0, cr)).push_back('\n');
    // A CR LF pair is dropped as one, so it gives a single LF: "a\r\nb" appends "a\n", removes
    // three characters and leaves "b". The size check covers a CR that is the last character.
    s.remove_prefix(cr + 1 < s.size() && s[cr + 1] == '\n' ? cr + 2 : cr + 1);
  }
  out.append(s);
}

// Decodes the XML entities and line ends of a text value.
void decodeEntities(std::string_view s, std::string& out) {
  // The output is cleared first and then filled, so s must not be a view into out.
  out.clear();
  std::size_t amp = s.find('&');
  // Most texts hold neither an entity nor a CR and are copied in one go.
  if (amp == std::string_view::npos && s.find('\r') == std::string_view::npos) {
    out.assign(s);
    return;
  }
  out.reserve(s.size());
  std::size_t i = 0;
  while (amp != std::string_view::npos) {
    // Line ends are converted only in the raw stretches between entities. A decoded &#13; is
    // appended directly and so stays a CR.
    appendLineEnds(s.substr(i, amp - i), out);
    const std::size_t semi = s.find(';', amp);
    // Limits the distance from '&' to ';' to 10, which leaves room for the longest plain
    // references: in "&#x10FFFF;" it is 9. A stray '&' is thus refused even if a ';' follows much
    // later.
    if (semi == std::string_view::npos || semi - amp > 10) throwBrokenPackage("a broken character reference in a sheet");
    std::string_view e = s.substr(amp + 1, semi - amp - 1);
    if (e == "amp") out.push_back('&');
    else if (e == "lt") out.push_back('<');
    else if (e == "gt") out.push_back('>');
    else if (e == "quot") out.push_back('"');
    else if (e == "apos") out.push_back('\'');
    else if (!e.empty() && e[0] == '#') {
      std::uint32_t cp = 0;
      std::from_chars_result r;
      if (e.size() > 1 && (e[1] == 'x' || e[1] == 'X'))
        r = std::from_chars(e.data() + 2, e.data() + e.size(), cp, 16);
      else
        r = std::from_chars(e.data() + 1, e.data() + e.size(), cp, 10);
      // The digits must fill the whole reference, so "&#;" and "&#12z;" are refused. Zero,
      // surrogates and values above 0x10FFFF are no characters that XML allows or UTF-8 can carry.
      if (r.ec != std::errc() || r.ptr != e.data() + e.size() || cp == 0 || cp > 0x10FFFF ||
          (cp >= 0xD800 && cp <= 0xDFFF))
        throwBrokenPackage("a broken character reference in a sheet");
      AppendUTF8CodePoint(out, cp);
    } else {
      throwBrokenPackage("an unknown entity &" + std::string(e) + "; in a sheet");
    }
    i = semi + 1;
    amp = s.find('&', i);
  }
  appendLineEnds(s.substr(i), out);
}

bool isBlankText(std::string_view s) { return TrimWhiteSpace(s).empty(); }

// The whole trimmed text must be a finite number. std::from_chars takes no leading '+', so that is
// removed first, and it does accept "inf" and "nan", which the isfinite test turns down.
bool parseDouble(std::string_view s, double& value) {
  s = TrimWhiteSpace(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(value);
}

// Takes no surrounding white space and no '+'. When the text does not start with a number, value
// keeps what it had, so callers that ignore the result rely on the default they set before the
// call.
bool parseInt(std::string_view s, long long& value) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Reads the digits at pos into value; false when there are none.
bool readDigits(std::string_view s, std::size_t& pos, int& value) {
  // At most nine digits are taken, so the largest value, 999999999, still fits an int. Further
  // digits stay unread at pos, where the caller's test for a separator fails on them.
  const std::size_t start = pos;
  while (pos < s.size() && pos - start < 9 && IsDigit(s[pos])) ++pos;
  return pos > start && std::from_chars(s.data() + start, s.data() + pos, value).ec == std::errc();
}

// Seconds of "hh:mm[:ss[.fff]]" at pos; a zone that may follow is not read.
bool readTimeOfDay(std::string_view s, std::size_t& pos, double& seconds) {
  int hour = 0, minute = 0, second = 0;
  // Each s[pos++] steps over the separator while testing it, and the bounds test before it must
  // stay first. The hour has no upper limit here, so "30:00" gives 108000 seconds.
  if (!readDigits(s, pos, hour) || pos >= s.size() || s[pos++] != ':' || !readDigits(s, pos, minute)) return false;
  seconds = hour * 3600.0 + minute * 60.0;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    if (!readDigits(s, pos, second)) return false;
    seconds += second;
    if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
      // Each digit of the fraction weighs a tenth of the one before: ".250" adds 0.2, 0.05 and 0.
      // Both a point and a comma are accepted as the separator.
      double scale = 0.1;
      for (++pos; pos < s.size() && IsDigit(s[pos]); ++pos, scale /= 10)
        seconds += (s[pos] - '0') * scale;
    }
  }
  return true;
}

// Serial of an ISO 8601 text: "2026-12-14", "2026-12-14T08:00:00.250" or a time only.
bool parseIsoDate(std::string_view s, double& serial) {
  std::size_t pos = 0;
  DateTime date;
  // Without a '-' the text can hold no date, so it is read as a share of a day: "12:00" is 43200 /
  // 86400 = 0.5.
  if (s.find('-') == std::string_view::npos) {  // a time only
    double seconds = 0;
    if (!readTimeOfDay(s, pos, seconds)) return false;
    serial = seconds / 86400.0;
    return true;
  }
  if (!readDigits(s, pos, date.year) || pos >= s.size() || s[pos++] != '-' || !readDigits(s, pos, date.month) ||
      pos >= s.size() || s[pos++] != '-' || !readDigits(s, pos, date.day))
    return false;
  // A coarse range check only; the length of the particular month is not looked at here.
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return false;
  double seconds = 0;
  if (pos < s.size() && (s[pos] == 'T' || s[pos] == ' ')) {
    ++pos;
    if (!readTimeOfDay(s, pos, seconds)) return false;
  }
  serial = dateToSerial(date);
  // The time is added only to a positive serial: "2026-12-14T06:00:00" adds 21600 / 86400 = 0.25
  // to the serial of the day.
  if (serial > 0) serial += seconds / 86400.0;
  return true;
}

// One attribute of the tag read last. Both views point into the scanned text, and the value is
// raw, with its entities not decoded.
struct Attr {
  std::string_view name;  // local name
  std::string_view value;
};

// What the children of a <c> element hold.
struct CellParts {
  std::string_view value;  // the text of <v>, entities not yet decoded
  bool hasValue = false;
  bool hasFormula = false;
  std::string formula;
  long long sharedIndex = -1;  // of a shared formula
  bool sharedMaster = false;   // the cell that holds the shared formula's text
  // readCell takes shared >= 0 as the sign that this entry was filled in and that the cell's
  // formula comes from the pool.
  FormulaEntry sharedCell;     // a cell of a shared formula other than its first
  std::string_view arrayRange;  // the range of an array formula written in this cell
  bool hasInline = false;
  RichText inlineText;
};

// A pull scanner over the sheetData text.
class CellScanner {
 public:
  // Keeps references to the sheet, its stores and the context, and a view of the text; all of them
  // must outlive the scanner.
  CellScanner(std::string_view text, Sheet& sheet, const SheetReadContext& ctx)
      : text_(text), sheet_(sheet), store_(SheetAccess::cells(sheet)), data_(SheetAccess::data(sheet)), ctx_(ctx) {}

  void run();

 private:
  // Reads a tag at pos (just after '<'); fills name, attributes; returns the position after '>'.
  std::size_t readTag(std::size_t pos, std::string_view& name, bool& closing, bool& selfClosing);
  // Gives an empty view both for a missing and for an empty attribute. Where the mere presence
  // counts, hasAttr has to be asked.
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
    // The text is returned raw and ends at the next tag of any kind. A missing '<' means that the
    // cell was never closed.
    std::size_t lt = text_.find('<', pos);
    if (lt == std::string_view::npos) throwBrokenPackage("a sheet ends inside a cell");
    return text_.substr(pos, lt - pos);
  }
  std::size_t skipElement(std::size_t pos, std::string_view name);
  const SharedStringEntry& sharedString(std::string_view index) const {
    long long i = -1;
    // The index is checked before it is used, as it comes straight from the file; the message
    // quotes at most 20 characters of it.
    if (!parseInt(index, i) || i < 0 || static_cast<std::size_t>(i) >= ctx_.strings.size())
      throwBrokenPackage("a cell refers to shared string " + std::string(index.substr(0, 20)) + " that does not exist");
    return ctx_.strings[static_cast<std::size_t>(i)];
  }
  static double number(std::string_view value) {
    double n = 0;
    if (!parseDouble(value, n)) throwBrokenPackage("a cell holds \"" + std::string(value.substr(0, 20)) + "\" as a number");
    return n;
  }
  void startRow();
  std::size_t readCell(std::size_t pos, bool selfClosing);
  CellRef placeCell();
  std::size_t readCellParts(std::size_t pos, CellParts& parts);
  std::size_t readInlineString(std::size_t pos, RichText& rich);
  void resolveSharedFormula(CellParts& parts, CellRef at);
  bool storePlainValue(CellSlot& slot, const CellParts& parts, std::string_view type, NumberShape shape);
  CellValue cachedValue(CellParts& parts, std::string_view type, NumberShape shape);

  std::string_view text_;
  Sheet& sheet_;
  CellStore& store_;
  WorkbookData& data_;
  const SheetReadContext& ctx_;
  // Attributes of the latest tag only, as each readTag starts filling from the front again. The
  // first 16 are kept; further ones are still parsed for their syntax but not stored.
  Attr attrs_[16];
  std::size_t attrCount_ = 0;
  // Number of the current row, 0 until the first row starts. A row without a number of its own
  // takes the next one.
  int row_ = 0;
  // Column for a cell that gives no address; 1 at the start of each row, and one past the latest
  // placed cell after that.
  int nextColumn_ = 1;
  // Buffer for decoded texts, kept between cells so that its memory is used again.
  std::string scratch_;
  // Shared formulas by their index in the sheet: the first cell and the text's place in the pool.
  std::unordered_map<long long, std::pair<CellRef, std::int32_t>> shared_;
};

// Walks the tag character by character. Names lose their prefix, so "x:row" is reported as "row"
// and an attribute "r:id" as "id". Every way out is either a position behind '>' or an exception,
// so callers never go on from inside a tag.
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
    // The value runs to the same kind of quote that opened it, so a '>' or the other quote inside
    // a value does not end the tag.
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
  // Counts the depth for the given name only; other elements inside are passed over tag by tag.
  // Self-closing tags of that name change nothing. The caller must have read the start tag
  // already, which is why the depth begins at 1.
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
    // Rows without a number follow the one before; after row 7 the next such row is 8.
    r = row_ + 1;
  } else if (!parseInt(rv, r)) {
    throwBrokenPackage("a row number \"" + std::string(rv) + "\" in a sheet");
  }
  // Checked as a long long before the cast, so a huge number is refused and not cut down to a
  // wrong row.
  if (r < 1 || r > kMaxRows) throwBrokenPackage("row " + std::to_string(r) + " lies beyond the sheet");
  row_ = static_cast<int>(r);
  nextColumn_ = 1;
  // A height of -1 means that the row sets none.
  double height = -1;
  const bool custom = attr("customHeight") == "1" || attr("customHeight") == "true";
  if (std::string_view ht = attr("ht"); !ht.empty() && parseDouble(ht, height)) {
    // Many files write the default height on each row. Within 0.01 of the default, and not marked
    // as custom, it is treated as not given, so the row goes on following the sheet. This needs
    // the default height to be set before the scan.
    if (!custom && std::abs(height - sheet_.defaultRowHeight()) < 0.01) height = -1;
  }
  const bool hidden = attr("hidden") == "1" || attr("hidden") == "true";
  const bool styled = attr("customFormat") == "1" || attr("customFormat") == "true";
  long long s = 0;
  if (styled) parseInt(attr("s"), s);
  // A row slot is made only when the row differs from a plain one, which saves a slot for rows
  // that merely hold cells.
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
  // The in-place parse leaves the document pointing into frag, so frag must live longer than doc
  // and stay unchanged. Without parse_ws_pcdata pugixml would drop texts made of white space only,
  // such as a run with a single space.
  if (!doc.load_buffer_inplace(frag.data(), frag.size(), pugi::parse_default | pugi::parse_ws_pcdata))
    throwBrokenPackage("a broken inline string in a sheet");
  rich = readRichText(doc.first_child(), {});
  return text_.find('>', end) + 1;
}

// Where the cell lies: its address, else the next column of the row.
CellRef CellScanner::placeCell() {
  int row = row_, column = nextColumn_;
  // An address in the cell wins over the running row and column, and cells without one go on from
  // it: after C5 the next cell without an address goes to column 4. The running row itself is not
  // changed by an address.
  if (std::string_view r = attr("r"); !r.empty()) {
    auto ref = parseCellName(r);
    if (!ref) throwBrokenPackage("a cell reference \"" + std::string(r.substr(0, 20)) + "\" beyond the sheet");
    row = ref->row;
    column = ref->column;
  }
  if (row < 1) row = 1;
  if (column > kMaxColumns) throwBrokenPackage("a cell lies beyond the last column");
  nextColumn_ = column + 1;
  // The budget is counted down in the context and not in the scanner, so it is not renewed with
  // each scanner on that context. It is tested before the cell enters the store.
  if (ctx_.cellBudget == 0) throwTooLarge("it has more cells than can be read");
  --ctx_.cellBudget;
  // Runs the pause callback each time the remaining budget is a multiple of kCellsPerPause, which
  // spares most cells the call.
  if (ctx_.pause && ctx_.cellBudget % kCellsPerPause == 0) (*ctx_.pause)();
  return {row, column};
}

// Places the cell, collects its children and then stores the result by one of three ways: plain
// value, formula with its cached result, or any other value. The attributes for style and type are
// taken before the children are read, since those overwrite the attribute array.
std::size_t CellScanner::readCell(std::size_t pos, bool selfClosing) {
  const CellRef at = placeCell();
  long long s = 0;
  parseInt(attr("s"), s);
  const StyleId style = ctx_.styles.style(s);
  // Style 0 and a missing style count as a plain number format, without a lookup.
  const NumberShape shape = s > 0 ? ctx_.styles.shape(s) : NumberShape::Number;
  const std::string_view type = attr("t");  // points into the text: outlives the attributes
  // The slot is reset before anything is read into it, so when an address occurs twice the later
  // cell replaces the earlier one.
  CellSlot& slot = store_.cell(at.row, at.column);
  slot.style = style;
  slot.kind = CellKind::Empty;
  slot.number = 0;
  if (selfClosing) {
    // An empty cell is worth keeping only for its style; with the default style it is taken out
    // again.
    if (style == kDefaultStyle) store_.erase(at.row, at.column);
    return pos;
  }

  CellParts parts;
  pos = readCellParts(pos, parts);
  resolveSharedFormula(parts, at);
  if (storePlainValue(slot, parts, type, shape)) return pos;
  CellValue cached = cachedValue(parts, type, shape);
  // A dependent of a shared formula stores only the pool index, its shift and the cached result.
  // The master keeps its own text and goes through the next branch like an ordinary formula.
  if (parts.sharedCell.shared >= 0) {
    parts.sharedCell.cached = std::move(cached);
    storeSharedFormula(data_, slot, std::move(parts.sharedCell));
  } else if (parts.hasFormula && !parts.formula.empty()) {
    storeValue(data_, slot, CellValue::fromFormula(std::move(parts.formula), std::move(cached)));
    // Must come after storeValue, which sets slot.ref to the new entry in the formulas. A range
    // that does not parse leaves an ordinary formula.
    if (auto range = parseRangeName(parts.arrayRange)) data_.formulas[slot.ref].arrayRange = rangeName(*range);
  }
  else if (!cached.isEmpty())
    storeValue(data_, slot, cached);
  else if (style == kDefaultStyle)
    store_.erase(at.row, at.column);
  return pos;
}

// The children of the cell up to its end tag: value, formula, inline string.
std::size_t CellScanner::readCellParts(std::size_t pos, CellParts& parts) {
  std::string_view name;
  bool closing, selfClose;
  while (true) {
    std::size_t lt = text_.find('<', pos);
    if (lt == std::string_view::npos) throwBrokenPackage("a sheet ends inside a cell");
    pos = readTag(lt + 1, name, closing, selfClose);
    if (closing) {
      if (name == "c") return pos;
      continue;
    }
    if (name == "v") {
      if (selfClose) continue;
      // Only the raw view is kept, as numbers and shared string indexes need no decoding.
      parts.value = textAt(pos);
      parts.hasValue = true;
      pos += parts.value.size();
    } else if (name == "f") {
      parts.hasFormula = true;
      const bool shared = attr("t") == "shared";
      if (shared) parseInt(attr("si"), parts.sharedIndex);
      // Within a shared formula the ref attribute marks the master. A dependent is typically
      // written as an empty f element with just the index.
      parts.sharedMaster = shared && hasAttr("ref");
      if (attr("t") == "array") parts.arrayRange = attr("ref");
      if (!selfClose) {
        std::string_view f = textAt(pos);
        pos += f.size();
        decodeEntities(f, parts.formula);
      }
    } else if (name == "is") {
      if (!selfClose) pos = readInlineString(pos, parts.inlineText);
      parts.hasInline = true;
    } else if (!selfClose) {
      pos = skipElement(pos, name);
    }
  }
}

// Shared formulas: the master keeps its text, dependents get it moved to their place.
void CellScanner::resolveSharedFormula(CellParts& parts, CellRef at) {
  if (!parts.hasFormula || parts.sharedIndex < 0) return;
  // The master is entered in the pool and remembered by its index with its own place. If an index
  // is used by a second master, later dependents follow that one. The text is copied, as readCell
  // still needs it for the master itself.
  if (parts.sharedMaster && !parts.formula.empty()) {
    shared_[parts.sharedIndex] = {at, static_cast<std::int32_t>(data_.sharedFormulas.size())};
    data_.sharedFormulas.push_back({parts.formula, formulaRefSpans(parts.formula)});
  } else if (parts.formula.empty()) {
    // The shift is the distance from the master: with the master in C2, a dependent in C5 gets
    // rowShift 3 and columnShift 0. A dependent whose master has not been read before it gets no
    // formula, and only its cached value is stored.
    auto it = shared_.find(parts.sharedIndex);
    if (it != shared_.end()) {
      parts.sharedCell.shared = it->second.second;
      parts.sharedCell.rowShift = at.row - it->second.first.row;
      parts.sharedCell.columnShift = at.column - it->second.first.column;
    }
  }
}

// Shared strings and numbers without formula go straight into the slot (most cells).
bool CellScanner::storePlainValue(CellSlot& slot, const CellParts& parts, std::string_view type, NumberShape shape) {
  // False means that the slot's value was left untouched and that the cell has to go through
  // cachedValue.
  if (parts.hasFormula || parts.hasInline || !parts.hasValue || isBlankText(parts.value)) return false;
  if (type == "s") {
    const SharedStringEntry& e = sharedString(parts.value);
    slot.kind = e.rich ? CellKind::RichText : CellKind::Text;
    // The id points into the pool of rich texts or of plain strings, depending on the kind set
    // above, so both must be set together.
    slot.ref = e.id;
    return true;
  }
  if (!type.empty() && type != "n") return false;
  // Numbers shown as dates or times take the longer way, where they become date values and may be
  // moved for the 1904 date system.
  if (shape != NumberShape::Number) return false;
  slot.kind = CellKind::Number;
  slot.number = number(parts.value);
  return true;
}

// The value of the cell, or the cached result of its formula.
CellValue CellScanner::cachedValue(CellParts& parts, std::string_view type, NumberShape shape) {
  if (parts.hasInline) {
    bool plain = true;
    // Runs without a font carry nothing beyond their characters, so such a text is stored as plain
    // text.
    for (const auto& r : parts.inlineText.runs) plain = plain && !r.font;
    return plain ? CellValue::fromText(parts.inlineText.plainText()) : CellValue::fromRichText(std::move(parts.inlineText));
  }
  if (!parts.hasValue) return {};
  const std::string_view value = parts.value;
  if (type == "str" || type == "inlineStr") {
    decodeEntities(value, scratch_);
    // The order matters: entities are decoded first, then escapes such as _x000D_, because an
    // escape may itself be written with entities.
    return CellValue::fromText(decodeEscapedChars(scratch_));
  }
  if (isBlankText(value)) return {};  // <v></v>: no value
  if (type == "s") {
    const SharedStringEntry& e = sharedString(value);
    // Here the pooled string is copied into a value of its own, as a cached formula result cannot
    // go straight into the slot.
    return e.rich ? CellValue::fromRichText(data_.richTexts[e.id]) : CellValue::fromText(std::string(data_.strings.at(e.id)));
  }
  if (type == "b") return CellValue::fromBoolean(value == "1" || value == "true");
  if (type == "e") {
    decodeEntities(value, scratch_);
    return CellValue::fromError(scratch_);
  }
  if (type == "d") {
    double serial = 0;
    // An unreadable date leaves the cell without a value, whereas an unreadable number stops the
    // read with an exception.
    return parseIsoDate(value, serial) ? CellValue::fromDate(serial) : CellValue();
  }
  // Types not handled above end here as well and must therefore hold a number.
  const double n = number(value);
  // Only calendar dates move with the 1904 date system; times and durations do not.
  if (shape == NumberShape::Date) return CellValue::fromDate(ctx_.date1904 ? n + kDate1904Offset : n);
  if (shape == NumberShape::Time) return CellValue::fromDate(n);
  return CellValue::fromNumber(n);
}

void CellScanner::run() {
  std::size_t pos = 0;
  const std::size_t n = text_.size();
  std::string_view name;
  bool closing, selfClosing;
  while (pos < n) {
    std::size_t lt = text_.find('<', pos);
    if (lt == std::string_view::npos) break;
    // Comments, declarations and processing instructions are stepped over whole, so that tags
    // written inside a comment are not taken for cells.
    if (lt + 1 < n && (text_[lt + 1] == '!' || text_[lt + 1] == '?')) {
      std::size_t end = text_.compare(lt, 4, "<!--") == 0 ? text_.find("-->", lt) : text_.find('>', lt);
      if (end == std::string_view::npos) throwBrokenPackage("a sheet ends inside a comment");
      pos = end + 1;
      continue;
    }
    pos = readTag(lt + 1, name, closing, selfClosing);
    // End tags, mostly those of rows, need no action, since the next row start resets the column.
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

// A missing attribute gives the fallback, while a value out of range is moved to the nearer limit:
// a zoom of 500 with limits 10 and 400 becomes 400. Text that is no number reads as 0 in pugixml
// and is then clamped too.
int clampInt(pugi::xml_attribute a, int fallback, int low, int high) {
  if (!a) return fallback;
  long long v = a.as_llong(fallback);
  return static_cast<int>(std::clamp<long long>(v, low, high));
}

double clampDouble(pugi::xml_attribute a, double fallback, double low, double high) {
  if (!a) return fallback;
  double v = attributeNumber(a, fallback);
  // NaN has to be caught before the clamp, because std::clamp would let it through.
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, low, high);
}

// Manual page breaks: each id is the last row (column) of a page. Automatic breaks
// that some programs store too are left to the pagination.
std::vector<int> readBreaks(pugi::xml_node node, int last) {
  std::vector<int> breaks;
  for (pugi::xml_node b = node.first_child(); b; b = b.next_sibling()) {
    if (localName(b.name()) != "brk" || !asBool(b.attribute("man"))) continue;
    const int id = clampInt(b.attribute("id"), 0, 0, last);
    if (id > 0) breaks.push_back(id);
  }
  // The file may list breaks in any order and more than once; the result is ascending and without
  // repeats.
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  return breaks;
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
    // Ranges that end above the current one cannot touch it or any later one, which keeps the
    // comparisons few. With A1:B3, B2:C4 and A4:A5, the second meets the first and is dropped; at
    // the third, A1:B3 has ended in row 3 and leaves the list, so A4:A5 is kept.
    std::erase_if(open, [&](const CellRange& o) { return o.lastRow < r.firstRow; });
    bool overlaps = false;
    for (const auto& o : open) overlaps = overlaps || o.intersects(r);
    if (overlaps) continue;
    open.push_back(r);
    merges.push_back(r);
  }
}

}  // namespace

namespace {

// An element over ranges, its sqref (or ref) taken out to be written anew.
bool keepRanged(std::vector<KeptRangedElement>& into, pugi::xml_node node, const char* rangeAttribute = "sqref") {
  std::vector<CellRange> ranges = parseSqref(node.attribute(rangeAttribute).value());
  if (ranges.empty()) return false;
  pugi::xml_document copy;
  pugi::xml_node e = copy.append_copy(node);
  declareNamespaces(e, node);  // the copy stands alone: its extensions keep their prefixes bound
  e.remove_attribute(rangeAttribute);
  std::string xml = keptElementXml(e);
  const std::string name = node.name();
  if (xml.size() <= name.size() + 1) return false;
  // The name is stored separately, so "<" and the name are cut from the front of the text: from
  // "<hyperlink display=..." the ten characters of "<hyperlink" go, and the rest begins with the
  // space before the first attribute.
  into.push_back({name, xml.substr(name.size() + 1), std::move(ranges), {}});
  return true;
}

// The sheet's <extLst> as it stands, with the namespaces it uses declared on it.
std::string extensionsXml(pugi::xml_node extLst) {
  pugi::xml_document copy;
  pugi::xml_node e = copy.append_copy(extLst);
  declareNamespaces(e, extLst);
  std::ostringstream out;
  e.print(out, "", pugi::format_raw);
  return out.str();
}

// Conditional formats, validations, protection, filter, hyperlinks, extensions, frozen
// panes and the macro name of the sheet, and the ids of its tables and outside links,
// which the package reader reads.
void readKeptParts(KeptSheetParts& kept, pugi::xml_node root, SheetReferences& refs) {
  kept.codeName = attribute(child(root, "sheetPr"), "codeName").value();
  if (pugi::xml_node pane = child(child(child(root, "sheetViews"), "sheetView"), "pane"))
    kept.pane = keptElementXml(pane);
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    const std::string_view name = c.name();
    if (name == "conditionalFormatting") keepRanged(kept.conditionalFormats, c);
    if (name == "dataValidations")
      for (pugi::xml_node v = c.first_child(); v; v = v.next_sibling())
        if (std::string_view(v.name()) == "dataValidation") keepRanged(kept.validations, v);
    if (name == "tableParts")
      for (pugi::xml_node t = c.first_child(); t; t = t.next_sibling())
        if (std::string id = relId(t); !id.empty()) refs.tableIds.push_back(std::move(id));
    if (name == "sheetProtection") kept.protection = keptElementXml(c);
    if (name == "autoFilter") keepRanged(kept.autoFilter, c, "ref");
    // keepRanged must run first: the id is paired with the index of the link it has just added,
    // size() - 1. A link without a usable range is dropped together with its id.
    if (name == "hyperlinks")
      for (pugi::xml_node h = c.first_child(); h; h = h.next_sibling())
        if (std::string_view(h.name()) == "hyperlink" && keepRanged(kept.hyperlinks, h, "ref"))
          if (std::string id = relId(h); !id.empty()) refs.hyperlinkIds.emplace_back(kept.hyperlinks.size() - 1, id);
    if (name == "extLst") kept.extensions = extensionsXml(c);
  }
}

}  // namespace

SheetReferences readWorksheet(Sheet& sheet, std::string& xml, const std::string& partName,
                              const SheetReadContext& ctx) {
  std::string_view all(xml);
  std::string rest;
  std::string_view cells;
  // Finds the cells by text search, so that this large part never has to be built as a pugixml
  // tree.
  const std::size_t open = findTag(all, "sheetData", 0, false);
  if (open != std::string_view::npos) {
    const std::size_t gt = all.find('>', open);
    if (gt == std::string_view::npos) throwBrokenPackage(partName + " ends inside its cells");
    // For "<sheetData/>" there are no cells to cut out, and the text is parsed as it is.
    if (all[gt - 1] == '/') {
      rest = xml;
    } else {
      const std::size_t close = findTag(all, "sheetData", gt + 1, true);
      if (close == std::string_view::npos) throwBrokenPackage(partName + " ends inside its cells (truncated?)");
      cells = all.substr(gt + 1, close - gt - 1);
      rest.reserve(gt + 1 + (all.size() - close));
      // Joins the text up to the '>' of the start tag with the text from the end tag on. What
      // remains is an empty <sheetData></sheetData>, so the document stays well formed for
      // pugixml.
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
    // An explicit default width goes before the base width. The base width is a count of
    // characters, to which 0.43 is added: 8 gives 8.43.
    if (pugi::xml_attribute w = f.attribute("defaultColWidth"))
      sheet.setDefaultColumnWidth(std::max(fileWidthToCharacters(clampDouble(w, 9.140625, 0, 255)), 0.0));
    else if (pugi::xml_attribute b = f.attribute("baseColWidth"))
      sheet.setDefaultColumnWidth(clampDouble(b, 8, 0, 255) + 0.43);
  }
  for (pugi::xml_node c = child(root, "cols").first_child(); c; c = c.next_sibling()) {
    if (localName(c.name()) != "col") continue;
    const int first = clampInt(c.attribute("min"), 0, 0, kMaxColumns);
    const int last = clampInt(c.attribute("max"), 0, 0, kMaxColumns);
    // A missing min or max reads as 0 here, so such an entry is passed over, as is one whose last
    // column lies before its first.
    if (first < 1 || last < first) continue;
    detail::ColumnInfo format;
    if (const pugi::xml_attribute width = c.attribute("width"))
      format.width = std::max(fileWidthToCharacters(clampDouble(width, 9.140625, 0, 255)), 0.01);
    format.hidden = asBool(c.attribute("hidden"));
    if (const long long styleXf = c.attribute("style").as_llong(0); styleXf > 0) format.style = ctx.styles.style(styleXf);
    SheetAccess::setColumns(sheet, first, last, format);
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
    // Each margin falls back on the value it already has, so attributes that are missing leave the
    // page's defaults in place.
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
    // The number counts only when the sheet asks for it to be used; otherwise the page setup keeps
    // its own value.
    if (asBool(p.attribute("useFirstPageNumber"))) page.firstPageNumber = clampInt(p.attribute("firstPageNumber"), 0, 0, 32767);
    page.horizontalDpi = clampInt(p.attribute("horizontalDpi"), 0, 0, 4800);
    page.verticalDpi = clampInt(p.attribute("verticalDpi"), 0, 0, 4800);
  }
  if (pugi::xml_node h = child(root, "headerFooter")) {
    HeaderFooter& hf = sheet.headerFooter();
    hf.differentOddEven = asBool(h.attribute("differentOddEven"));
    hf.differentFirst = asBool(h.attribute("differentFirst"));
    // This flag and the next are on when the attribute is missing, unlike the two before them.
    hf.scaleWithDoc = asBool(h.attribute("scaleWithDoc"), true);
    hf.alignWithMargins = asBool(h.attribute("alignWithMargins"), true);
    hf.oddHeader = child(h, "oddHeader").child_value();
    hf.oddFooter = child(h, "oddFooter").child_value();
    hf.evenHeader = child(h, "evenHeader").child_value();
    hf.evenFooter = child(h, "evenFooter").child_value();
    hf.firstHeader = child(h, "firstHeader").child_value();
    hf.firstFooter = child(h, "firstFooter").child_value();
  }
  // The limit is one less than the number of rows, since a break after the very last row would
  // have no page to follow it. The same goes for columns.
  page.rowBreaks = readBreaks(child(root, "rowBreaks"), kMaxRows - 1);
  page.columnBreaks = readBreaks(child(root, "colBreaks"), kMaxColumns - 1);
  refs.drawingId = relId(child(root, "drawing"));
  refs.headerDrawingId = relId(child(root, "legacyDrawingHF"));
  readKeptParts(sheet.keptParts(), root, refs);

  // The view still points into xml, which nothing above has changed. An exception from the scan
  // leaves the sheet partly filled.
  if (!cells.empty()) CellScanner(cells, sheet, ctx).run();
  return refs;
}

}  // namespace workbook::detail
