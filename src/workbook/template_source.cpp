// Template source compiler: one statement per line, tokens separated by blanks,
// texts in double quotes with \" \\ \n escapes.
#include "workbook/template_source.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "foundation/tolva_exception.h"
#include "foundation/text_conversion.h"
#include "workbook/cell_ref.h"
#include "workbook/formula_reference.h"
#include "workbook/image_size.h"
#include "workbook/template_bands.h"
#include "workbook/template_data.h"

namespace workbook {
namespace {

// Turns the text form of a template into a Workbook. Each line is split into tokens, the first
// token picks the statement, and its handler mostly writes straight into the sheet that the latest
// sheet line opened. Styles and views are kept aside: a style is expanded where a cell names it,
// so it must be defined above that cell, and views are written to the config sheet after the last
// line. Helpers throw an error without a position, and the build loop adds the line number.
constexpr const char* kTemplateSourceStamp = "1981-01-01T00:00:00Z";

// The flags keep the written form apart from the text: a quoted "12" stays a text while a bare 12
// becomes a number. A ="..." token has both flags set, so code that tells them apart must test
// formula first.
struct Token {
  std::string text;
  bool quoted = false;
  bool formula = false;  // ="..."
};

// An error that does not know its line yet; build() turns it into the ETolvaException that callers
// are promised.
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void SourceFail(const std::string& message) { throw SourceError(message); }

// A quote opens a text only at the start of a token; inside a bare token it is an ordinary
// character. A closing quote ends its token even when no blank follows. An empty line or one with
// only a comment gives no tokens.
std::vector<Token> SplitLine(std::string_view line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // "# " starts a comment that runs to the end of the line; "#D9D9D9" is a colour.
    if (c == '#' && (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t')) break;
    Token t;
    // Only an equals sign directly before a quote starts a formula. Setting c to the quote sends
    // the formula through the quoted branch below, so its inner quotes are escaped like those of a
    // text.
    if (c == '=' && i + 1 < line.size() && line[i + 1] == '"') {
      t.formula = true;
      ++i;
      c = '"';
    }
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        // An escaped quote is consumed here and so cannot close the text. A backslash that ends
        // the line has nothing to escape: it is kept, and the text then fails as unterminated.
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          continue;
        }
        t.text += d;
      }
      if (!closed) SourceFail("unterminated text");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
}

double Number(const Token& t) {
  // Read in the source's own form whatever the C locale says (a Czech one wants "0,2").
  double d = 0;
  // from_chars takes no leading plus sign, so it is stepped over here.
  const char* first = t.text.data() + (!t.text.empty() && t.text[0] == '+' ? 1 : 0);
  const char* last = t.text.data() + t.text.size();
  const auto r = std::from_chars(first, last, d);
  // The whole token must be used up: 12pt stops at the p and is refused. A quoted number is
  // refused too, so size "11" is an error.
  if (t.quoted || t.text.empty() || r.ec != std::errc() || r.ptr != last)
    SourceFail("a number was expected, not \"" + t.text + "\"");
  return d;
}

Color ParseColor(const Token& t) {
  const std::string& s = t.text;
  if (s.size() != 7 || s[0] != '#') SourceFail("a colour is written #RRGGBB, not " + s);
  char* end = nullptr;
  // Parsing starts after the # and must reach the terminator: #12G456 stops at the G and is
  // refused.
  unsigned long v = std::strtoul(s.c_str() + 1, &end, 16);
  if (*end != '\0') SourceFail("bad colour " + s);
  return Color::rgb(static_cast<std::uint32_t>(v));
}

BorderStyle ParseBorder(const std::string& s) {
  static const std::map<std::string, BorderStyle> kStyles{
      {"none", BorderStyle::None},     {"thin", BorderStyle::Thin},     {"medium", BorderStyle::Medium},
      {"thick", BorderStyle::Thick},   {"dashed", BorderStyle::Dashed}, {"dotted", BorderStyle::Dotted},
      {"double", BorderStyle::Double}, {"hair", BorderStyle::Hair}};
  auto it = kStyles.find(s);
  if (it == kStyles.end()) SourceFail("unknown border style " + s);
  return it->second;
}

// Holds the state of one build. build() moves the book out at the end, so an instance serves a
// single call.
class SourceBuilder {
 public:
  explicit SourceBuilder(std::string baseFolder) : base_(std::move(baseFolder)) {}

  Workbook build(std::string_view source) {
    int lineNumber = 0;
    size_t pos = 0;
    // The <= lets an empty source, or the empty line after a final line feed, take one round;
    // substr accepts a start equal to the size.
    while (pos <= source.size()) {
      size_t end = source.find('\n', pos);
      if (end == std::string_view::npos) end = source.size();
      ++lineNumber;
      std::string_view line = source.substr(pos, end - pos);
      pos = end + 1;
      try {
        auto tokens = SplitLine(line);
        if (!tokens.empty()) statement(tokens);
      } catch (const SourceError& e) {
        throw ETolvaException(TError::Err_Template, {"Template source line " + std::to_string(lineNumber) + ": " + e.what()});
      } catch (const ETolvaException& e) {
        // Errors raised by the workbook calls are wrapped as well, so that they also tell the
        // line; their own code is replaced by Err_Template.
        throw ETolvaException(TError::Err_Template, {"Template source line " + std::to_string(lineNumber) + ": " + e.what()});
      }
      if (end == source.size()) break;
    }
    try {
      // This runs after the last line, so a SourceError from here gets a message without a line
      // number.
      finish();
    } catch (const SourceError& e) {
      throw ETolvaException(TError::Err_Template, {std::string("Template source: ") + e.what()});
    }
    // A fixed stamp (the zip entries' time) instead of the build's: the same source gives the same bytes,
    // so re-seeding changes only the templates whose source changed.
    book_.properties().created = kTemplateSourceStamp;
    book_.properties().modified = kTemplateSourceStamp;
    // A member is not moved on return by itself; without std::move this would ask for a copy of
    // the whole book.
    return std::move(book_);
  }

 private:
  // Handlers reach the sheet through here, which turns a missing sheet line into an error instead
  // of a null access. The default, style and view statements do not need a sheet and may come
  // before it.
  Sheet& sheet() {
    if (!sheet_) SourceFail("a \"sheet\" line must come first");
    return *sheet_;
  }

  void statement(const std::vector<Token>& t) {
    // The reference keeps the temporary string alive. A quoted first token becomes an empty word,
    // so "row" in quotes is not taken for the keyword and ends in the error below.
    const std::string& word = t[0].quoted ? std::string() : t[0].text;
    // The comma runs need() first; it throws when tokens are missing, so t[1] is not read before
    // its presence is known.
    if (word == "sheet") return need(t, 2), startSheet(t[1].text);
    if (word == "default") return defaultFont(t);
    if (word == "style") {
      need(t, 2);
      // The tokens are stored unread, so a mistake in a style is reported at the line of the first
      // cell that uses it. Defining the name again affects later cells only.
      styles_[t[1].text] = std::vector<Token>(t.begin() + 2, t.end());
      return;
    }
    if (word == "column") return column(t);
    if (word == "row") return row(t);
    if (word == "merge") return need(t, 2), (void)sheet().mergeCells(range(t[1].text));
    if (word == "band") return band(t);
    if (word == "view") return view(t);
    if (word == "page") return page(t);
    if (word == "header") return need(t, 2), void(sheet().headerFooter().oddHeader = t[1].text);
    if (word == "footer") return need(t, 2), void(sheet().headerFooter().oddFooter = t[1].text);
    if (word == "gridlines") return need(t, 2), sheet().setShowGridLines(t[1].text != "off");
    if (word == "print-area") return need(t, 2), void(sheet().pageSetup().printArea = range(t[1].text));
    if (word == "print-titles") return titleRows(t);
    if (word == "picture") return picture(t);
    // Keywords are tried first; what is left must start with a cell or range, such as A1 or A1:C1.
    if (auto r = parseRangeName(word); r && !t[0].quoted) return cells(*r, t);
    SourceFail("unknown statement " + t[0].text);
  }

  // n counts the keyword too: need(t, 2) asks for one argument.
  static void need(const std::vector<Token>& t, size_t n) {
    if (t.size() < n) SourceFail(t[0].text + " needs " + std::to_string(n - 1) + " argument(s)");
  }

  CellRange range(const std::string& text) {
    auto r = parseRangeName(text);
    if (!r) SourceFail("bad cell range " + text);
    return *r;
  }

  void startSheet(const std::string& name) {
    sheet_ = &book_.addSheet(name);
    // A source may write the config sheet itself; remembering it here lets finish() add the views
    // to it instead of making another.
    if (templateNameKey(name) == templateNameKey(kConfigSheetName)) config_ = sheet_;
  }

  void defaultFont(const std::vector<Token>& t) {
    if (t.size() < 4 || t[1].text != "font") SourceFail("write: default font \"Name\" size");
    // The style is read, changed and set back, so that its settings other than the font name and
    // size stay.
    Style s = book_.style(kDefaultStyle);
    s.font.name = t[2].text;
    s.font.size = Number(t[3]);
    book_.setDefaultStyle(s);
  }

  // column A width 12 / column B:D width 20 hidden
  void column(const std::vector<Token>& t) {
    need(t, 3);
    // Without a colon, substr(0, npos) takes the whole text and the range is that one column.
    auto colon = t[1].text.find(':');
    int first = columnNumber(t[1].text.substr(0, colon));
    int last = colon == std::string::npos ? first : columnNumber(t[1].text.substr(colon + 1));
    if (first == 0 || last < first) SourceFail("bad column " + t[1].text);
    for (size_t i = 2; i < t.size(); ++i) {
      if (t[i].text == "width" && i + 1 < t.size()) {
        // The ++i also steps over the value. A width with nothing after it fails the test above
        // and is reported as an unknown setting.
        double w = Number(t[++i]);
        for (int c = first; c <= last; ++c) sheet().setColumnWidth(c, w);
      } else if (t[i].text == "hidden") {
        for (int c = first; c <= last; ++c) sheet().setColumnHidden(c, true);
      } else {
        SourceFail("unknown column setting " + t[i].text);
      }
    }
  }

  // row 1 height 30 / row 2:3 hidden
  void row(const std::vector<Token>& t) {
    need(t, 3);
    auto colon = t[1].text.find(':');
    // atoi gives 0 for a text that does not start with a number, and the range test below refuses
    // it.
    int first = std::atoi(t[1].text.substr(0, colon).c_str());
    int last = colon == std::string::npos ? first : std::atoi(t[1].text.substr(colon + 1).c_str());
    if (first < 1 || last < first || last > kMaxRows) SourceFail("bad row " + t[1].text);
    for (size_t i = 2; i < t.size(); ++i) {
      if (t[i].text == "height" && i + 1 < t.size()) {
        double h = Number(t[++i]);
        for (int r = first; r <= last; ++r) sheet().setRowHeight(r, h);
      } else if (t[i].text == "hidden") {
        for (int r = first; r <= last; ++r) sheet().setRowHidden(r, true);
      } else {
        SourceFail("unknown row setting " + t[i].text);
      }
    }
  }

  // band record 4:5
  void band(const std::vector<Token>& t) {
    need(t, 3);
    auto ref = parseFormulaRef(t[2].text);
    if (!ref || ref->shape != FormulaRef::Shape::Rows) SourceFail("a band names whole rows, such as 4:5");
    // A band is stored as a defined name on its sheet: "band record 4:5" becomes __record__.
    std::string name = "__" + t[1].text + "__";
    if (!isBandName(name)) SourceFail("bad band name " + t[1].text);
    // Absolute rows and the sheet's name tie the reference to these rows, wherever the name is
    // used.
    ref->absRow1 = ref->absRow2 = true;
    ref->sheet = sheet().name();
    sheet().definedNames().push_back(DefinedName{name, formatFormulaRef(*ref), false});
  }

  // print-titles 2:3: rows printed again at the top of every page
  void titleRows(const std::vector<Token>& t) {
    need(t, 2);
    auto ref = parseFormulaRef(t[1].text);
    if (!ref || ref->shape != FormulaRef::Shape::Rows) SourceFail("print titles name whole rows, such as 2:3");
    sheet().pageSetup().titleRows = std::make_pair(ref->row1, ref->row2);
  }

  // view p_list record "Filter = 2"
  void view(const std::vector<Token>& t) {
    need(t, 3);
    // Views are only collected here, because the config sheet may still follow in the source. A
    // missing condition becomes an empty string.
    views_.push_back({t[1].text, t[2].text, t.size() > 3 ? t[3].text : std::string()});
  }

  // page landscape fit 1 0 margins 0.2 0.9 0.2 0.7 paper 9 center
  void page(const std::vector<Token>& t) {
    // A reference into the sheet, so each setting takes effect as it is read and several page
    // lines add up. A word with too few values after it ends in the error below.
    PageSetup& p = sheet().pageSetup();
    for (size_t i = 1; i < t.size(); ++i) {
      const std::string& w = t[i].text;
      if (w == "landscape") p.orientation = Orientation::Landscape;
      else if (w == "portrait") p.orientation = Orientation::Portrait;
      else if (w == "center") p.centerHorizontally = true;
      else if (w == "paper" && i + 1 < t.size()) p.paperSize = static_cast<int>(Number(t[++i]));
      else if (w == "fit" && i + 2 < t.size()) {
        p.fitToPages = true;
        p.fitWidth = static_cast<int>(Number(t[++i]));
        p.fitHeight = static_cast<int>(Number(t[++i]));
      } else if (w == "margins" && i + 4 < t.size()) {
        // The order is left, top, right, bottom: margins 0.2 0.9 0.2 0.7 gives 0.9 at the top and
        // 0.7 at the bottom.
        p.margins.left = Number(t[++i]);
        p.margins.top = Number(t[++i]);
        p.margins.right = Number(t[++i]);
        p.margins.bottom = Number(t[++i]);
      } else {
        SourceFail("unknown page setting " + w);
      }
    }
  }

  // picture B2 "logo.png" [width 120 height 40]
  void picture(const std::vector<Token>& t) {
    need(t, 3);
    auto cell = parseCellName(t[1].text);
    if (!cell) SourceFail("bad cell " + t[1].text);
    if (t[2].text.find("..") != std::string::npos || (!t[2].text.empty() && t[2].text[0] == '/'))
      SourceFail("a picture file is named relative to the source, without \"..\"");
    std::ifstream in(base_ + "/" + t[2].text, std::ios::binary);
    if (!in) SourceFail("cannot read picture " + t[2].text);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Picture p;
    p.kind = detectImageKind(bytes);
    // The file's pixel size is the starting point, and the line may replace either side. Giving
    // only a width keeps the file's height, so the proportions change.
    if (auto size = imagePixelSize(bytes)) {
      p.width = size->first;
      p.height = size->second;
    }
    for (size_t i = 3; i + 1 < t.size(); i += 2) {
      if (t[i].text == "width") p.width = static_cast<int>(Number(t[i + 1]));
      else if (t[i].text == "height") p.height = static_cast<int>(Number(t[i + 1]));
      else SourceFail("unknown picture setting " + t[i].text);
    }
    if (p.width <= 0 || p.height <= 0) SourceFail("picture " + t[2].text + " needs width and height");
    // The bytes are moved away here, so the kind and size have to be read from them before.
    p.bytes = makeImageBytes(std::move(bytes));
    p.row = cell->row;
    p.column = cell->column;
    p.name = t[2].text;
    sheet().addPicture(std::move(p));
  }

  // A1 "text" attributes / A1:C1 - attributes / D4 ="B4*C4" attributes / A2 12.5
  void cells(const CellRange& r, const std::vector<Token>& t) {
    need(t, 2);
    const Token& v = t[1];
    // Only a bare - means no value; a quoted one is written as text.
    bool noValue = !v.quoted && v.text == "-";
    if (!noValue && !r.isSingleCell()) SourceFail("a value goes into one cell; use - for a range");
    if (r.rowCount() > 10000 || r.columnCount() > 1000) SourceFail("the range is too large to format cell by cell");
    Sheet& s = sheet();
    std::vector<Token> attributes(t.begin() + 2, t.end());
    for (int row = r.firstRow; row <= r.lastRow; ++row)
      for (int col = r.firstColumn; col <= r.lastColumn; ++col) {
        if (!attributes.empty()) {
          // Starting from the cell's present style lets lines add up: A1:C1 - bold followed by A1
          // "x" italic leaves A1 bold and italic.
          Style style = s.style(row, col);
          apply(attributes, style);
          s.setStyle(row, col, style);
        }
        if (noValue) continue;
        if (v.formula) {
          s.setFormula(row, col, v.text);
        } else if (v.quoted) {
          // Quoted digits stay text, so "007" keeps its zeros.
          s.setText(row, col, v.text);
        } else if (v.text == "true" || v.text == "false") {
          s.setBoolean(row, col, v.text == "true");
        } else {
          s.setNumber(row, col, Number(v));
        }
      }
  }

  // Attributes are applied in order and a later one wins: border thin border-top none leaves three
  // sides.
  void apply(const std::vector<Token>& a, Style& s) {
    for (size_t i = 0; i < a.size(); ++i) {
      const std::string& w = a[i].text;
      // Moves i onto the value, so that the loop does not read it as an attribute. w still refers
      // to the attribute's own token and can be used in messages afterwards.
      auto next = [&]() -> const Token& {
        if (i + 1 >= a.size()) SourceFail(w + " needs a value");
        return a[++i];
      };
      if (w == "bold") s.font.bold = true;
      else if (w == "italic") s.font.italic = true;
      else if (w == "underline") s.font.underline = Underline::Single;
      else if (w == "strike") s.font.strike = true;
      else if (w == "wrap") s.alignment.wrapText = true;
      else if (w == "size") s.font.size = Number(next());
      else if (w == "font") s.font.name = next().text;
      else if (w == "color") s.font.color = ParseColor(next());
      else if (w == "fill") s.fill = Fill::solid(ParseColor(next()));
      else if (w == "format") s.numberFormat = next().text;
      else if (w == "indent") s.alignment.indent = static_cast<int>(Number(next()));
      else if (w == "rotate") s.alignment.rotation = static_cast<int>(Number(next()));
      else if (w == "border") {
        BorderStyle b = ParseBorder(next().text);
        s.borders.left.style = s.borders.right.style = s.borders.top.style = s.borders.bottom.style = b;
      } else if (w == "border-left") s.borders.left.style = ParseBorder(next().text);
      else if (w == "border-right") s.borders.right.style = ParseBorder(next().text);
      else if (w == "border-top") s.borders.top.style = ParseBorder(next().text);
      else if (w == "border-bottom") s.borders.bottom.style = ParseBorder(next().text);
      else if (w == "align") {
        static const std::map<std::string, HorizontalAlignment> kAlign{
            {"left", HorizontalAlignment::Left}, {"center", HorizontalAlignment::Center},
            {"right", HorizontalAlignment::Right}, {"justify", HorizontalAlignment::Justify},
            {"general", HorizontalAlignment::General}};
        auto it = kAlign.find(next().text);
        // next() has moved i, so a[i] is the rejected value here.
        if (it == kAlign.end()) SourceFail("unknown alignment " + a[i].text);
        s.alignment.horizontal = it->second;
      } else if (w == "valign") {
        static const std::map<std::string, VerticalAlignment> kAlign{
            {"top", VerticalAlignment::Top}, {"center", VerticalAlignment::Center}, {"bottom", VerticalAlignment::Bottom}};
        auto it = kAlign.find(next().text);
        if (it == kAlign.end()) SourceFail("unknown vertical alignment " + a[i].text);
        s.alignment.vertical = it->second;
      } else if (auto named = styles_.find(w); named != styles_.end() && !a[i].quoted) {
        apply(named->second, s);
      } else {
        SourceFail("unknown attribute " + w);
      }
    }
  }

  void finish() {
    if (book_.sheetCount() == 0) SourceFail("the source has no sheet");
    if (!views_.empty()) {
      // The config sheet is added only when there are views and the source did not open it itself.
      if (!config_) config_ = &book_.addSheet(kConfigSheetName);
      // The view table takes columns F to H, with headings in row 1 and one view in each row from
      // 2, in source order.
      config_->setText(1, 6, "View");
      config_->setText(1, 7, "Source");
      config_->setText(1, 8, "Condition");
      int row = 2;
      for (const auto& v : views_) {
        config_->setText(row, 6, v.name);
        config_->setText(row, 7, v.source);
        if (!v.condition.empty()) config_->setText(row, 8, v.condition);
        ++row;
      }
    }
    // The config sheet goes behind the others before sheet 1 is made active, so that the workbook
    // does not open on it when there is another sheet.
    if (config_) book_.moveSheet(book_.indexOf(*config_), book_.sheetCount());
    book_.setActiveSheet(1);
  }

  struct ViewLine {
    std::string name, source, condition;
  };

  std::string base_;
  Workbook book_;
  // Both pointers refer to sheets held by book_ and are null until one is opened or added.
  Sheet* sheet_ = nullptr;
  Sheet* config_ = nullptr;
  std::map<std::string, std::vector<Token>> styles_;
  std::vector<ViewLine> views_;
};
}  // namespace

Workbook buildTemplateSource(std::string_view source, const std::string& baseFolder) {
  return SourceBuilder(baseFolder).build(source);
}

}  // namespace workbook
